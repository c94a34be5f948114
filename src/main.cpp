// The entry point: the one place that sees both the console and the commands.
#include "commands/comandi.h"
#include "console/console.h"
#include "console/schermo.h"
#include "store/contatti.h"

#include <cstring>
#include <iostream>

// Draws header and menu and runs the chosen command, again and again, until
// the user leaves: that is the only way out, since the book lives only in
// memory. Returns after the farewell.
void gestisciMenu(nodo*& testa)
{
    for (;;) {
        titolo();
        char scelta = menu();
        // Any other key only draws header and menu again.
        if (scelta == '\0' || std::strchr("avcde", scelta) == nullptr)
            continue;
        titolo(); // every command opens on a fresh header
        switch (scelta) {
        case 'a': creaNodo(testa); break;
        case 'v': visualizza(testa); break;
        case 'c': cerca(testa); break;
        case 'd': cancellaC(testa); break;
        default:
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
