// What the terminal shows, kept cell by cell, so that each write sends only
// what changed. A screen reader speaks every character written, even one
// written again over itself, and a sighted user sees nothing move: a header
// sent again on every screen would be heard again on every screen. A slow
// line carries less, too. Nothing here touches a terminal: the POSIX console
// layer writes what these give.
#pragma once

#include <string>

// The bytes that bring a terminal of righe by colonne cells from what it
// shows to what uscita (the program's output since the last send) draws on
// it, with the insertion point drawn after it when conPunto. Only the cells
// that change are written, and the first byte after a key is that key's echo
// (a typed character, or the \b that starts Backspace's \b \b), which is how
// a screen reader knows it was typed. Where what the terminal shows is not known (the first screen,
// an unknown size, output this model does not follow) the output goes as the
// program wrote it, painted whole after each clear where senzaFondo says the
// terminal erases in its own colours.
std::string versoLaVideata(const std::string& uscita, int righe, int colonne, bool conPunto,
                           bool senzaFondo);

// The screen drawn again whole, as after a resize or a resume, where what
// the terminal shows is no longer known: videata is the program's output
// since its last clear, and the insertion point is drawn again if it was.
std::string videataRidisegnata(const std::string& videata, int righe, int colonne, bool senzaFondo);

// Whether the insertion point is drawn on the terminal now.
bool puntoSulloSchermo();
