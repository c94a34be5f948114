// The phone book: one record per contact, kept in a singly linked list that is
// always sorted by surname and then by first name, and the global count.
#pragma once

// How many contacts the book holds at most; the header's free space and the
// check before linking both read it, so the two can never disagree.
const unsigned CAPIENZA = 1000;

struct nodo {
    char nome[31];       // lower-case letters, blanks, apostrophes; 1 to 30 of them
    char cognome[31];    // the same form as nome
    char cellulare[15];  // 1 to 14 digits, leading zeros kept
    nodo* next;          // the following record in sorted order; null on the last
};

// Number of records linked into the book; always the length of the list.
extern unsigned attuali;

// True when the key (cognome, nome) of a is greater than or equal to that of b.
bool chiaveMaggioreUguale(const nodo* a, const nodo* b);

// Links nuovo before the first record whose key is greater than or equal to its
// own (so it goes before its equals), or at the end; counts it.
void collegaNodo(nodo*& testa, nodo* nuovo);

// Unlinks the first record, releases it and uncounts it.
void eliminaPrimo(nodo*& testa);

// Unlinks the record after scorri, releases it and uncounts it.
void eliminaDopo(nodo* scorri);
