// Reading a field key by key: each key a field takes is echoed and kept,
// Backspace takes the last one back, Enter ends a field that is not empty.
#include "campi.h"

#include "console.h"
#include "tasti.h"

#include <iostream>

namespace {

bool tastoNome(int tasto)
{
    return (tasto >= 'a' && tasto <= 'z') || (tasto >= 'A' && tasto <= 'Z') || tasto == ' ' ||
           tasto == '\'';
}

bool tastoCifra(int tasto) { return tasto >= '0' && tasto <= '9'; }

// dim must be at least 2, or no key is ever stored and Enter never ends the loop.
void leggiCampo(const char* messaggio, char* stringa, unsigned dim, bool (*accetta)(int))
{
    std::cout << messaggio;
    unsigned i = 0;
    for (;;) {
        int tasto = leggiTasto();
        // With dim 31 the thirtieth character goes to index 29, and index 30 stays free for the
        // terminator.
        if (accetta(tasto) && i + 1 < dim) {
            std::cout << static_cast<char>(tasto);
            stringa[i++] = static_cast<char>(tasto);
        } else if (tasto == TASTO_CANCELLA && i > 0) {
            // Steps back, blanks the character, and steps back again.
            std::cout << "\b \b";
            --i;
        } else if (tasto == TASTO_INVIO && i > 0) {
            break;
        }
    }
    stringa[i] = '\0';
}

} // namespace

void readNomi(const char* messaggio, char* stringa, unsigned dim)
{
    leggiCampo(messaggio, stringa, dim, tastoNome);
    for (char* c = stringa; *c != '\0'; ++c)
        *c = static_cast<char>(minuscola(*c));
}

void readCell(const char* messaggio, char* stringa, unsigned dim)
{
    leggiCampo(messaggio, stringa, dim, tastoCifra);
}
