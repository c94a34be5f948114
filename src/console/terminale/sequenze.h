// What the program knows of the terminal it draws on, and the bytes that suit
// it: taken and given back, its screen painted, its insertion point drawn.
// Nothing here touches a terminal; the POSIX console layer writes what these
// give, and the tests read them as they stand.
#pragma once

#include <string>

// Taking the terminal: the alternate screen, and the terminal's own cursor
// hidden. A dark theme draws that cursor white, which the white screen would
// swallow, and no request for its colour is both understood and undone by
// every terminal (some print it, some drop the text after it, some ignore the
// reset); the program draws its own insertion point instead (disegnaPunto).
extern const char PRENDI_SCHERMO[];

// Giving it back: colours reset, the screen cleared in the user's colours with
// the cursor at the top, the user's screen back, the cursor shown. A terminal
// with an alternate screen shows the user's screen as it was, and the clear
// went to the program's screen; one without (the Linux console, GNU screen
// with altscreen off) shows a clean screen, none of the program's background
// left, and the shell's prompt on the first line, a line of its own.
extern const char RESTITUISCI_SCHERMO[];

// The insertion point's attribute, reverse video, switched on and off (SGR 7
// and 27): the one place the program names it. The drawing writes these (the
// point below, and the screen model's cells in reverse video). The tests
// write 7 and 27 themselves, on purpose: a test that read these could not
// catch a wrong one.
// Changing the attribute is judged by the screen-model tests
// (tests/terminal/videata_test.py and videata_casuale.py, which look for one
// reverse cell at the cursor) and by tests/terminal/terminale_test.cpp, which
// reads the bytes of the point as sent.
const int SGR_PUNTO = 7, SGR_PUNTO_VIA = 27;
// The sequence that sets an attribute, ESC [ n m.
std::string sgr(int attributo);

// The insertion point, drawn as a cell in SGR_PUNTO (the text's blue)
// where the terminal's cursor stands, on a cell that nothing has written yet;
// CANCELLA_PUNTO puts the cell back blank in the current colours. Either
// leaves the cursor after the cell, and a step back (INDIETRO) puts it on the
// cell again: whatever is written next starts there.
std::string disegnaPunto();
extern const char CANCELLA_PUNTO[];
extern const char INDIETRO[];

// The program's colours, blue text on a white background, as this terminal
// is asked for them. nome is TERM and profondita COLORTERM (nullptr when
// unset); quantiColoriTerminfo is the number of colours TERM's terminfo entry gives
// (0 when unknown); multiplexer says whether tmux (TMUX is set) or GNU
// screen (STY is set) stands between the program and the terminal. A theme
// redefines the named colours for its own background, so where the terminal
// takes exact ones the program asks for its own: 24-bit where COLORTERM says
// so (never inside tmux or GNU screen, nor on the Linux console), else the
// 256-colour cube's 56 on 231 where TERM or terminfo has 256 colours (inside
// tmux always), else the named blue on bright white. Why each, with the
// contrast of each: docs/terminals.md, *Colours*.
const int FUORI_MULTIPLEXER = 0, DENTRO_TMUX = 1, DENTRO_SCREEN = 2;
std::string coloriDelProgramma(const char* nome, const char* profondita, int quantiColoriTerminfo, int multiplexer);

// The clear of the screen that the program writes (cursor home, then erase).
extern const char PULISCI_SCHERMO[];

// The start of a control sequence (ESC [), and where the one that starts at
// inizio, a CSI found in testo, ends: at its final byte (0x40 to 0x7E), or
// at the size of testo where testo ends first.
extern const char CSI[];
size_t fineDellaSequenza(const std::string& testo, size_t inizio);

// Moves of the terminal's cursor, for the screen model: home (the top left),
// to a place (rows and columns from 0), along its row by passi cells (right
// where positive; none for 0). And the erasing of its row from the cursor
// to the end, in the current colours.
extern const char CASA[];
std::string vaiAlPosto(int riga, int colonna);
std::string lungoLaRiga(int passi);
extern const char CANCELLA_FINE_RIGA[];

// Whether a terminal of this name (TERM; nullptr when unset) leaves the cells
// a clear erases in its default colours rather than in the current ones: it
// lacks background-colour erase. GNU screen's names (screen, screen-256color,
// screen.xterm-256color...) say so in their terminfo entries, but for the
// -bce ones, made for a screen told to paint them; the terminals
// that call themselves xterm, linux, tmux, rxvt and the like paint them.
bool senzaFondoAlCancellare(const char* nome);

// The output as a terminal without background-colour erase must get it:
// after each clear, every cell of a screen righe by colonne written blank in
// the current colours, then the cursor home, as the clear leaves it. Without
// a size (0) nothing is added.
std::string conSchermoDipinto(const std::string& uscita, int righe, int colonne);
