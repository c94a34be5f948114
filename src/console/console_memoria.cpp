// When the bytes run out the console makes up keys from "n1\re" over and over:
// that completes any field (a letter or a digit, then Enter), declines the
// delete question, passes any key wait and at last leaves from the menu, so a
// session always ends through the program's own way out. A wait that none of
// them ends is stopped by abort after MASSIMO_INVENTATI of them, where the
// fuzzer reports it, rather than left to hang.
#include "console_memoria.h"

#include "console.h"
#include "tasti.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

const char RIEMPITIVO[] = "n1\re";
const std::size_t MASSIMO_INVENTATI = 4000;

// Made on first use rather than at start, where a failure could not be
// caught; never destroyed: std::cout may still point at it when the program ends.
std::stringbuf* registroUscita = nullptr;

std::stringbuf* registro()
{
    if (registroUscita == nullptr)
        registroUscita = new std::stringbuf;
    return registroUscita;
}
const unsigned char* tasti = nullptr;
std::size_t quanti = 0, letti = 0, inventati = 0;
Sospeso sospeso;
void (*controlloTasto)() = nullptr;

int prossimoByte(void*, int)
{
    if (letti < quanti)
        return tasti[letti++];
    if (++inventati > MASSIMO_INVENTATI)
        std::abort(); // a loop that no key can end
    return RIEMPITIVO[(inventati - 1) % (sizeof RIEMPITIVO - 1)];
}

} // namespace

void caricaTasti(const char* dati, std::size_t lunghezza)
{
    tasti = reinterpret_cast<const unsigned char*>(dati);
    quanti = lunghezza;
    letti = inventati = 0;
    sospeso = Sospeso{};
    registro()->str(std::string());
    std::cout.rdbuf(registro());
}

std::string uscitaRegistrata() { return registro()->str(); }

std::size_t tastiInventati() { return inventati; }

void controllaOgniTasto(void (*controllo)()) { controlloTasto = controllo; }

void apriConsole() { std::cout.rdbuf(registro()); }

void impostaColori() {}

void pulisciSchermo() { std::cout << '\f'; }

int leggiTasto()
{
    if (controlloTasto != nullptr)
        controlloTasto();
    return decodificaTasto(prossimoByte, nullptr, sospeso, false);
}

void attendi(unsigned) {}
