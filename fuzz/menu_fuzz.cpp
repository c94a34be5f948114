// Runs the whole program, menu loop and commands, on arbitrary key bytes, and
// checks the book before every key: no sequence of keys may break it.
#include "commands/comandi.h"
#include "console/console.h"
#include "console/console_memoria.h"
#include "store/contatti.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The menu loop, defined beside the program's entry point.
void gestisciMenu(nodo*& testa);

namespace {

nodo* testa = nullptr;

bool formaNome(const char* testo)
{
    size_t lunghezza = std::strlen(testo);
    if (lunghezza < 1 || lunghezza > 30)
        return false;
    for (const char* c = testo; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || *c == ' ' || *c == '\''))
            return false;
    return true;
}

bool formaNumero(const char* testo)
{
    size_t lunghezza = std::strlen(testo);
    if (lunghezza < 1 || lunghezza > 14)
        return false;
    for (const char* c = testo; *c != '\0'; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// The order written out again rather than taken from the store, so that a
// fault in the store's comparison cannot hide itself.
bool inOrdine(const nodo* primo, const nodo* secondo)
{
    int cognomi = std::strcmp(primo->cognome, secondo->cognome);
    return cognomi < 0 || (cognomi == 0 && std::strcmp(primo->nome, secondo->nome) <= 0);
}

void rottura(const char* cosa, unsigned posizione, const nodo* n)
{
    std::fprintf(stderr, "invariant broken: %s at record %u (attuali %u)\n", cosa, posizione,
                 attuali);
    if (n != nullptr)
        std::fprintf(stderr, "record: cognome '%.31s' nome '%.31s' cellulare '%.15s'\n",
                     n->cognome, n->nome, n->cellulare);
    std::abort();
}

void controllaLibro()
{
    unsigned lunghezza = 0;
    for (const nodo* n = testa; n != nullptr; n = n->next) {
        ++lunghezza;
        if (lunghezza > CAPIENZA)
            rottura("more records than the capacity", lunghezza, n);
        if (!formaNome(n->cognome))
            rottura("cognome out of form", lunghezza, n);
        if (!formaNome(n->nome))
            rottura("nome out of form", lunghezza, n);
        if (!formaNumero(n->cellulare))
            rottura("cellulare out of form", lunghezza, n);
        if (n->next != nullptr && !inOrdine(n, n->next))
            rottura("out of order", lunghezza, n);
    }
    if (lunghezza != attuali)
        rottura("attuali differs from the length", lunghezza, nullptr);
}

// A book filled without keys, so that short inputs can reach a full book:
// typing a thousand entries takes some twelve thousand keys.
void riempi(unsigned quanti)
{
    for (unsigned n = 0; n < quanti; ++n) {
        nodo* nuovo = new nodo();
        std::snprintf(nuovo->cognome, sizeof nuovo->cognome, "c%c%c%c", 'a' + n % 26,
                      'a' + n / 26 % 26, 'a' + n / 676);
        std::strcpy(nuovo->nome, "n");
        std::strcpy(nuovo->cellulare, "1");
        collegaNodo(testa, nuovo);
    }
}

// An input that starts with this byte starts on a book of 990 to 1000 records,
// as its second byte chooses; every other input starts on an empty book.
const std::uint8_t LIBRO_PIENO = 0xFF;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t quanti)
{
    if (quanti >= 2 && dati[0] == LIBRO_PIENO) {
        riempi(CAPIENZA - 10 + dati[1] % 11);
        dati += 2;
        quanti -= 2;
    }
    caricaTasti(reinterpret_cast<const char*>(dati), quanti);
    controllaOgniTasto(controllaLibro);
    gestisciMenu(testa); // returns through the farewell once the bytes are used up
    controllaLibro();
    while (testa != nullptr)
        eliminaPrimo(testa);
    return 0;
}
