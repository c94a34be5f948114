// The phone book's list: the order of two records, a record linked at its
// sorted place, a record unlinked and released; the global count kept with it.
#include "contatti.h"

#include <cstring>

unsigned attuali = 0;

bool chiaveMaggioreUguale(const nodo* a, const nodo* b)
{
    // Compares bytes, so capitals sort first: "Zeni" comes before "abate".
    int cognomi = std::strcmp(a->cognome, b->cognome);
    if (cognomi != 0)
        return cognomi > 0;
    return std::strcmp(a->nome, b->nome) >= 0;
}

void collegaNodo(nodo*& testa, nodo* nuovo)
{
    if (testa == nullptr || chiaveMaggioreUguale(testa, nuovo)) {
        nuovo->next = testa;
        testa = nuovo;
        ++attuali;
        return;
    }
    nodo* scorri = testa;
    // Stops ahead of the first equal key, so a duplicate lands before its twin.
    while (scorri->next != nullptr && !chiaveMaggioreUguale(scorri->next, nuovo))
        scorri = scorri->next;
    nuovo->next = scorri->next;
    scorri->next = nuovo;
    ++attuali;
}

void eliminaPrimo(nodo*& testa)
{
    nodo* del = testa;
    testa = del->next;
    delete del;
    --attuali;
}

void eliminaDopo(nodo* scorri)
{
    // scorri must have a successor: it is dereferenced unchecked.
    nodo* del = scorri->next;
    scorri->next = del->next;
    delete del;
    --attuali;
}
