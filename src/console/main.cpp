#include "../store/contatti.h"
#include "console.h"
#include "schermo.h"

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
