// Compiled terminfo entries made up for the tests, in ncurses's own format.
#pragma once

#include <string>

// An entry whose "colors" is colori, in the classic format (16-bit numbers)
// or ncurses 6's extended one (32-bit); its names take an odd number of
// bytes, so that the numbers start after a padding byte, as tic lays them out.
inline std::string voceConColori(unsigned long colori, bool estesa = false)
{
    const std::string nomi = "prova|a test entry"; // 18 bytes and its NUL: 19
    const unsigned long booleani = 2, numeri = 15, indiceColori = 13;
    const size_t larghezza = estesa ? 4 : 2;
    std::string voce;
    auto numero = [&voce](unsigned long n, size_t byte) {
        for (size_t i = 0; i < byte; ++i)
            voce += static_cast<char>(n >> (8 * i) & 0xff);
    };
    for (unsigned long n : {estesa ? 01036UL : 0432UL, nomi.size() + 1, booleani, numeri, 0UL, 0UL})
        numero(n, 2);
    voce += nomi + '\0' + std::string(booleani, '\1') + '\0';
    for (unsigned long i = 0; i < numeri; ++i)
        numero(i == indiceColori ? colori : 80UL, larghezza);
    return voce;
}
