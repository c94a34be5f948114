// Browsing and searching: the whole book, or the contacts of one surname,
// one record view at a time, a key between each.
#include "comandi.h"

#include "../console/campi.h"
#include "../console/console.h"
#include "../console/menu.h"

#include <cstring>
#include <iostream>

namespace {

void mostraContatto(const nodo* contatto)
{
    std::cout << "\n\n\tCognome : " << contatto->cognome << "\n";
    std::cout << "\tNome : " << contatto->nome << "\n";
    std::cout << "\tCellulare : " << contatto->cellulare << "\n\n\t";
}

} // namespace

void visualizza(nodo* testa)
{
    if (testa == nullptr) {
        std::cout << "\n\n\tLista vuota!!";
        leggiTasto();
        return;
    }
    int conto = 1;
    // The number shown is counted afresh on each visit, so once record 2 is deleted the old record
    // 3 appears as 2.
    for (nodo* scorri = testa; scorri != nullptr; scorri = scorri->next, ++conto) {
        titolo();
        std::cout << "\n\n\tContatto n." << conto << "\n";
        mostraContatto(scorri);
        pausa();
    }
}

bool chiediCognome(const nodo* testa, const char* messaggio, char* ricerca)
{
    if (testa == nullptr) {
        std::cout << "\n\n\tLista vuota!!!";
        leggiTasto();
        return false;
    }
    // The size is fixed here because ricerca is a bare pointer: a smaller array would be overrun.
    // readNomi lowers the letters, so 'Rossi' comes back as 'rossi', the form creaNodo stores.
    readNomi(messaggio, ricerca, sizeof nodo::cognome);
    return true;
}

void cerca(nodo* testa)
{
    char ricerca[sizeof nodo::cognome];
    if (!chiediCognome(testa, "\n\n\tInserisci il cognome del contatto : ", ricerca))
        return;
    short conto = 0;
    for (nodo* scorri = testa; scorri != nullptr; scorri = scorri->next) {
        // The whole surname must match: 'ros' does not find 'rossi'. The walk goes on after a
        // match, so namesakes are shown too.
        if (std::strcmp(scorri->cognome, ricerca) != 0)
            continue;
        titolo();
        mostraContatto(scorri);
        ++conto;
        leggiTasto();
    }
    if (conto == 0)
        std::cout << "\n\n\tContatto non in lista!!!";
    else
        std::cout << "\n\n\tContatti trovati : " << conto;
    // Output is held back until a key is awaited, so this wait also brings the closing line to the
    // screen.
    leggiTasto();
}
