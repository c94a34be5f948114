// The four commands of the menu. Each draws its own screens and ends on a key
// the user presses.
#pragma once

#include "../store/contatti.h"

// Add: asks surname, first name and number, then hands the record to aggiungi.
void creaNodo(nodo*& testa);

// Links nuovo at its sorted place, or releases it when the book is full.
void aggiungi(nodo*& testa, nodo* nuovo);

// Browse: every record in order, one per screen.
void visualizza(nodo* testa);

// Search: every record with exactly the typed surname, then how many there were.
void cerca(nodo* testa);

// For search and delete: on an empty book says so and waits for a key, and
// returns false; otherwise asks for the surname, into ricerca (as large as a
// record's cognome).
bool chiediCognome(const nodo* testa, const char* messaggio, char* ricerca);

// Delete: offers the records with the typed surname one at a time and deletes
// the first one confirmed.
void cancellaC(nodo*& testa);
