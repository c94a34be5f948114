// The console layer: the only place that knows what the program runs in.
// Everything else writes with std::cout and reads keys through leggiTasto.
#pragma once

// The status the program ends with, leaving through the menu or at the end
// of input alike: a script reads it as a failure.
const int STATO_ALL_USCITA = 1;

// Takes the terminal (keys one at a time without echo, the program's own
// screen) and routes std::cout into a buffer that is sent before each key is
// awaited and before each timed wait: on a terminal as the bytes that change
// what it shows, in one write; on a pipe as written. Registers the undoing,
// so every way out gives the terminal back.
void apriConsole();

// Blue text on a bright white background, for the whole screen, from now on.
void impostaColori();

// Clears the whole screen in the current colours; the cursor goes to the top left.
void pulisciSchermo();

// Sends what has been written, then waits for one key and returns it (see
// tasti.h). When no key can ever come, the program ends here with
// STATO_ALL_USCITA.
int leggiTasto();

// A one-line request to press a key, then one key.
void pausa();

// Sends what has been written, then waits the given milliseconds.
void attendi(unsigned millisecondi);
