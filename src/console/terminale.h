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
// reset); the program draws its own instead (cursoreDisegnato).
extern const char PRENDI_SCHERMO[];

// Giving it back: colours reset, the screen cleared in the user's colours with
// the cursor at the top, the user's screen back, the cursor shown. A terminal
// with an alternate screen shows the user's screen as it was, and the clear
// went to the program's screen; one without (the Linux console, GNU screen
// with altscreen off) shows a clean screen, none of the program's background
// left, and the shell's prompt on the first line, a line of its own.
extern const char RESTITUISCI_SCHERMO[];

// The insertion point's attribute, reverse video, switched on and off (SGR 7
// and 27): the one place it is named. The drawing writes these (the point
// below, and the screen model's cells in reverse video), and the screen model
// reads the same numbers back from the output. Changing the attribute is
// judged by the screen-model tests (tests/videata_test.py and
// videata_casuale.py, which look for one reverse cell at the cursor) and by
// terminale_test.cpp, which reads the bytes of the point as sent.
const int SGR_PUNTO = 7, SGR_PUNTO_VIA = 27;
// The sequence that sets an attribute, ESC [ n m.
std::string sgr(int attributo);

// The insertion point, drawn as a cell in SGR_PUNTO (the text's blue)
// where the terminal's cursor stands, on a cell that nothing has written yet;
// CURSORE_CANCELLATO puts the cell back blank in the current colours. Either
// leaves the cursor after the cell, and a step back (INDIETRO) puts it on the
// cell again: whatever is written next starts there.
std::string cursoreDisegnato();
extern const char CURSORE_CANCELLATO[];
extern const char INDIETRO[];

// The program's colours, blue text on a white background, as this terminal
// is asked for them. nome is TERM and profondita COLORTERM (nullptr when
// unset); coloriTerminfo is the number of colours TERM's terminfo entry gives
// (0 when unknown); multiplexer says whether tmux (TMUX is set) or GNU
// screen (STY is set) stands between the program and the terminal.
// A theme redefines the sixteen named colours for its own, usually dark,
// background, and its "blue" on its "bright white" may be light on light;
// so where the terminal takes exact colours the program asks for its own:
// - 24-bit, the blue and white of the Windows console's own palette
//   (#000080 on #ffffff, 16:1), where COLORTERM says truecolor or 24bit;
// - else, where the terminal has 256 colours, the cube's 56 (#5f00d7) on its
//   231 (#ffffff), 8.5:1: the bluest entry at 7:1 or better outside 16 to 21,
//   which base16 shell themes redefine (their 18 would be a theme's colour);
// - else the named blue on bright white.
// COLORTERM is not taken from inside tmux or GNU screen: it is what the
// server inherited, and GNU screen (4.9) cannot pass 24-bit colour on, while
// tmux turns it into the nearest cube entry, 18. The Linux console keeps the
// named colours whatever COLORTERM says: it maps 24-bit and 256-colour
// requests to the nearest of its own sixteen, and its bright blue on its grey
// is 2.1:1, where its blue is 5.6:1. Inside tmux the cube is always there,
// whatever the pane's TERM (screen, tmux's default): tmux draws it on the
// terminal outside as well as that terminal can.
const int FUORI_MULTIPLEXER = 0, DENTRO_TMUX = 1, DENTRO_SCREEN = 2;
std::string coloriDelProgramma(const char* nome, const char* profondita, int coloriTerminfo, int multiplexer);

// The clear of the screen that the program writes (cursor home, then erase).
extern const char PULISCI_SCHERMO[];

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
