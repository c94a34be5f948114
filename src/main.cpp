// The entry point: the one place that sees both the console and the commands.
#include "commands/comandi.h"
#include "console/console.h"
#include "console/menu.h"
#include "store/contatti.h"

#include <iostream>

// How long the farewell stays on the screen before the program ends.
const unsigned CONGEDO_MS = 1500;

// Draws header and menu and runs the chosen command, again and again, until
// the user leaves through the menu: the book lives only in memory, so no
// other key ends a session (the end of input ends it in the console layer).
// Returns after the farewell.
void gestisciMenu(nodo*& testa)
{
    for (;;) {
        titolo();
        const char scelta = menu();
        // Any other key only draws header and menu again.
        if (scelta == '\0')
            continue;
        titolo(); // every command opens on a fresh header
        switch (scelta) {
        case SCELTA_AGGIUNGI: creaNodo(testa); break;
        case SCELTA_VISUALIZZA: visualizza(testa); break;
        case SCELTA_CERCA: cerca(testa); break;
        case SCELTA_CANCELLA: cancellaC(testa); break;
        default:
            std::cout << "\n\n\n\t\t\t   Programma terminato!!!";
            attendi(CONGEDO_MS);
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
    // The records still in the book go with the process.
    return STATO_ALL_USCITA;
}
