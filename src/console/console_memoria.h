// A console that lives in memory, for the tests and the fuzzer: keys come from
// a byte string decoded as a terminal's, and everything written is kept.
#pragma once

#include <cstddef>
#include <string>

// Takes the bytes that the next keys are read from, and forgets what was written.
void caricaTasti(const char* dati, std::size_t lunghezza);

// Everything written since caricaTasti, each clear as a form feed.
std::string uscitaRegistrata();

// How many bytes were made up since caricaTasti, once the given ones ran out
// (see console_memoria.cpp for which, and where they stop).
std::size_t tastiInventati();

// A check to run before every key is read (the fuzzer's invariants); null for none.
void controllaOgniTasto(void (*controllo)());
