// Keys as the rest of the program sees them, and the decoders that turn what a
// terminal or the Windows console sends into one key per key pressed.
#pragma once

const int TASTO_CANCELLA = 8;   // Backspace, whether the terminal sends BS or DEL
const int TASTO_INVIO = 13;     // Enter, whether it comes as CR or LF
const int TASTO_ESC = 27;       // Escape pressed on its own
const int TASTO_SPECIALE = 256; // a key that is no character: arrows, F-keys, Alt+key, UTF-8
const int FINE_INGRESSO = -1;   // no key can ever come again
const int NESSUN_BYTE = -2;     // nothing arrived within the time allowed

// How long the rest of an escape sequence or of a UTF-8 character may take to
// follow its first byte; past it, an ESC is the Escape key on its own.
const int ATTESA_SEGUITO_MS = 50;

// A source of bytes: the next byte (0 to 255), FINE_INGRESSO, or NESSUN_BYTE
// when attesaMs >= 0 and nothing came in that time. attesaMs < 0 waits for ever.
typedef int (*FonteByte)(void* contesto, int attesaMs);

// What one key leaves for the next: the caller keeps one from the first key
// to the last, starting from Sospeso{}.
struct Sospeso {
    int byte = NESSUN_BYTE; // a byte read ahead, which starts the next key
    bool primo = true;      // no key read yet: a text may open with a byte-order mark
    bool dopoCr = false;    // the last key was the CR of a text, whose LF may follow
};

// Reads one key from a terminal's byte stream.
// daTesto: the bytes come from a pipe or a file, not from a terminal, so CR
// LF, the line end of a text written on Windows, is one Enter; a terminal
// sends CR alone for Enter, and LF for Ctrl+J, each a key of its own. A text
// may also start with the byte-order mark that Windows editors write (EF BB
// BF): no key, there and only there.
int decodificaTasto(FonteByte fonte, void* contesto, Sospeso& sospeso, bool daTesto);

// Reads one key from the Windows console's codes, where a key that has no
// character arrives as a prefix 0 or 224 followed by a second code.
int decodificaCodiceConsole(FonteByte fonte, void* contesto);

// Lower case for A to Z only; every other key stays as it is.
int minuscola(int tasto);
