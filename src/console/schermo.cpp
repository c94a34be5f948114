// The header that opens every screen (the count and the free space) and the
// menu with its prompt.
#include "schermo.h"

#include "../store/contatti.h"
#include "console.h"
#include "tasti.h"

#include <iostream>

// The free space is worked out afresh at each call, so a header drawn before a command does not
// show what that command changes.
void titolo()
{
    pulisciSchermo();
    std::cout << "\n\t\tRubrica - elenco telefonico da terminale\n";
    std::cout << "\n\tI contatti restano in memoria fino all'uscita dal programma\n";
    std::cout << "\n\t\t\tGESTIONE DI UNA RUBRICA TELEFONICA\n";
    std::cout << "\n\t\tcontatti presenti : " << attuali
              << "\tspazio disponibile : " << CAPIENZA - attuali << "\n";
}

// Reads one key and never asks again: an 'x' is returned as it is, matches no branch in
// gestisciMenu, and the loop there redraws.
char menu()
{
    std::cout << "\n\t\tMENU'\n"
              << "\n\t( a ) Aggiungi contatto\n"
              << "\n\t( v ) Visualizza lista\n"
              << "\n\t( c ) Cerca contatto\n"
              << "\n\t( d ) Cancella contatto\n"
              << "\n\t( e ) Esci\n"
              << "\n\tdigita la scelta : ";
    int tasto = leggiTasto();
    // Checked before the cast, which could turn a wider code into a letter; TASTO_SPECIALE (256)
    // stops here.
    if (tasto < 0 || tasto > 255)
        return '\0';
    return static_cast<char>(minuscola(tasto));
}
