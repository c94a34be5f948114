// The terminal's compiled terminfo entry, read as ncurses reads it, for the
// one thing the program asks of it: how many colours the terminal has. TERM,
// TERMINFO, TERMINFO_DIRS and HOME come from the user's environment: what
// they name is outside input, and is read only where ncurses would read it,
// only as far as ncurses reads it, and taken only where ncurses takes it.
#pragma once

#include <string>

// ncurses reads no more of an entry's file than this, and takes no larger
// entry; nor does this reader.
const int MASSIMO_VOCE = 32768;

// How many colours the compiled entry voce gives (its "colors"): 0 when it
// gives none, or where ncurses finds no entry in these bytes. Where ncurses
// would refuse the terminal as a whole (a generic one), 0 too.
int quantiColoriNellaVoce(const std::string& voce);

// Whether ncurses takes these bytes as an entry: a header whose sizes the
// file holds, as ncurses checks them.
bool voceValida(const std::string& voce);

// The entry of a terminal called nome, looked for where this system's ncurses
// looks, in its order ($TERMINFO, ~/.terminfo, each folder of
// $TERMINFO_DIRS, an empty one standing for /etc/terminfo, then /etc,
// /lib and /usr/share/terminfo), under the name's first letter: the first
// regular file there that is an entry. Empty when there is none, or when
// the name could lead out of those folders. (POSIX only.)
std::string voceTerminfo(const char* nome);
