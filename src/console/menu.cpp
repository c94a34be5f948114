// The header that opens every screen (the count and the free space) and the
// menu with its prompt.
#include "menu.h"

#include "../store/contatti.h"
#include "console.h"
#include "tasti.h"

#include <algorithm>
#include <iostream>
#include <iterator>

void titolo()
{
    pulisciSchermo();
    std::cout << "\n\t\tRubrica - elenco telefonico da terminale\n";
    std::cout << "\n\tI contatti restano in memoria fino all'uscita dal programma\n";
    std::cout << "\n\t\t\tGESTIONE DI UNA RUBRICA TELEFONICA\n";
    std::cout << "\n\t\tcontatti presenti : " << attuali
              << "\tspazio disponibile : " << CAPIENZA - attuali << "\n";
}

namespace {

void voce(char scelta, const char* testo) { std::cout << "\n\t( " << scelta << " ) " << testo << "\n"; }

// The choice a key picks; 0 for a key that picks none.
char sceltaDi(int tasto)
{
    const char scelte[] = {SCELTA_AGGIUNGI, SCELTA_VISUALIZZA, SCELTA_CERCA, SCELTA_CANCELLA, SCELTA_ESCI};
    const char* trovata = std::find(std::begin(scelte), std::end(scelte), tasto);
    return trovata == std::end(scelte) ? '\0' : *trovata;
}

} // namespace

char menu()
{
    std::cout << "\n\t\tMENU'\n";
    voce(SCELTA_AGGIUNGI, "Aggiungi contatto");
    voce(SCELTA_VISUALIZZA, "Visualizza lista");
    voce(SCELTA_CERCA, "Cerca contatto");
    voce(SCELTA_CANCELLA, "Cancella contatto");
    voce(SCELTA_ESCI, "Esci");
    std::cout << "\n\tdigita la scelta : ";
    return sceltaDi(minuscola(leggiTasto()));
}
