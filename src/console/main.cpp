// The entry point: the one place that sees both the console and the commands.
#include "../commands/comandi.h"
#include "../store/contatti.h"
#include "console.h"
#include "schermo.h"

#include <iostream>

// Draws header and menu and runs the chosen command, again and again, until
// the user leaves: that is the only way out, since the book lives only in
// memory. Returns after the farewell.
void gestisciMenu(nodo*& testa)
{
    for (;;) {
        titolo();
        char scelta = menu();
        if (scelta == 'a') {
            titolo();
            creaNodo(testa);
        } else if (scelta == 'v') {
            titolo();
            visualizza(testa);
        } else if (scelta == 'c') {
            titolo();
            cerca(testa);
        } else if (scelta == 'd') {
            titolo();
            cancellaC(testa);
        } else if (scelta == 'e') {
            titolo();
            std::cout << "\n\n\n\t\t\t   Programma terminato!!!";
            attendi(1500);
            return;
        }
    }
}

int main()
{
    apriConsole();
    impostaColori();
    nodo* testa = nullptr;
    gestisciMenu(testa);
    // Leaving through the menu ends with status 1. The records still in the book
    // go with the process.
    return 1;
}
