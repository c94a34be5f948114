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

} // namespace

void cancellaC(nodo*& testa)
{
    char ricerca[sizeof nodo::cognome];
    if (!chiediCognome(testa, "\n\n\tInserisci il cognome del contatto da eliminare : ", ricerca))
        return;
    short conto = 0;
    // scorri stays on the record before the one examined, so that one can be unlinked.
    for (nodo* scorri = testa; scorri->next != nullptr; scorri = scorri->next) {
        if (std::strcmp(scorri->next->cognome, ricerca) != 0)
            continue;
        ++conto;
        if (confermaCandidato(scorri->next)) {
            eliminaDopo(scorri);
            std::cout << "\n\n\tContatto eliminato!!!";
            leggiTasto();
            return;
        }
    }
    // The first record has no record before it; it is offered last.
    if (std::strcmp(testa->cognome, ricerca) == 0) {
        ++conto;
        if (confermaCandidato(testa)) {
            eliminaPrimo(testa);
            std::cout << "\n\n\tContatto eliminato!!";
            leggiTasto();
        }
    }
    if (conto == 0) {
        std::cout << "\n\n\tNessun contatto trovato con : '" << ricerca << "'";
        leggiTasto();
    }
}
