// The pause between screens: the Italian request to press a key, then one key.
#include "console.h"

#include <iostream>

// The same request on every platform, in the program's own language.
void pausa()
{
    std::cout << "Premere un tasto per continuare . . . ";
    leggiTasto();
}
