// The delete command: a surname asked for, each contact of that surname
// shown in turn and deleted only on the user's confirmation.
#include "comandi.h"

#include "../console/console.h"
#include "../console/menu.h"
#include "../console/tasti.h"

#include <cstring>
#include <iostream>

namespace {

// Shows one candidate and asks; only s and n answer, in either case, and
// nothing typed is echoed. True when the answer is yes.
bool confermaCandidato(const nodo* candidato)
{
    titolo();
    std::cout << "\n\n\tContatto trovato : "
              << "\n\n\tcognome : " << candidato->cognome
              << "\n\tnome : " << candidato->nome
              << "\n\tcellulare : " << candidato->cellulare;
    std::cout << "\n\n\tCancellare questa contatto (s / n) ? ";
    int scelta;
    do
        scelta = minuscola(leggiTasto());
    while (scelta != 's' && scelta != 'n');
    return scelta == 's';
}

// Offers candidato when it bears the surname sought, and counts it: true
// when the user confirms.
bool confermato(const nodo* candidato, const char* ricerca, short& conto)
{
    if (std::strcmp(candidato->cognome, ricerca) != 0)
        return false;
    ++conto;
    return confermaCandidato(candidato);
}

// A message, then any key.
void annuncia(const char* messaggio)
{
    std::cout << messaggio;
    leggiTasto();
}

} // namespace

void cancellaC(nodo*& testa)
{
    char ricerca[sizeof nodo::cognome];
    if (!chiediCognome(testa, "\n\n\tInserisci il cognome del contatto da eliminare : ", ricerca))
        return;
    short conto = 0;
    // scorri stays on the record before the one examined, so that one can be unlinked.
    for (nodo* scorri = testa; scorri->next != nullptr; scorri = scorri->next) {
        if (confermato(scorri->next, ricerca, conto)) {
            eliminaDopo(scorri);
            annuncia("\n\n\tContatto eliminato!!!");
            return;
        }
    }
    // The first record has no record before it; it is offered last.
    if (confermato(testa, ricerca, conto)) {
        eliminaPrimo(testa);
        annuncia("\n\n\tContatto eliminato!!");
    }
    if (conto == 0) {
        std::cout << "\n\n\tNessun contatto trovato con : '" << ricerca << "'";
        leggiTasto();
    }
}
