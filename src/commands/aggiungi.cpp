// The add command: the new contact's three fields read from the keyboard,
// then the record linked at its sorted place or refused when the book is full.
#include "comandi.h"

#include "../console/campi.h"
#include "../console/console.h"
#include "../console/menu.h"

#include <iostream>

void creaNodo(nodo*& testa)
{
    titolo();
    nodo* nuovo = new nodo();
    std::cout << "\n\n\tNuovo contatto : \n\n";
    readNomi("\n\taggiungi cognome : ", nuovo->cognome, sizeof nuovo->cognome);
    readNomi("\n\taggiungi nome : ", nuovo->nome, sizeof nuovo->nome);
    readCell("\n\tinserisci numero telefonico : ", nuovo->cellulare, sizeof nuovo->cellulare);
    aggiungi(testa, nuovo);
}

// Takes over nuovo on both paths, so the caller must not use or free it afterwards.
void aggiungi(nodo*& testa, nodo* nuovo)
{
    // The last record accepted is the one that arrives when attuali is CAPIENZA - 1.
    if (attuali + 1 > CAPIENZA) {
        titolo();
        std::cout << "\n\n\tImpossibile aggiungere altri contatti. Lista gia' piena!!";
        leggiTasto();
        delete nuovo;
        return;
    }
    // The header is drawn before the record is counted: it still shows the old count.
    titolo();
    collegaNodo(testa, nuovo);
    std::cout << "\n\n\tContatto aggiunto!!";
    leggiTasto();
}
