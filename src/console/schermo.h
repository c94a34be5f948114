// The header that opens every screen, the menu, and the loop that runs the
// program from the first menu to the farewell.
#pragma once

#include "../store/contatti.h"

// Clears the screen and draws the header with the count and the free space.
void titolo();

// Shows the choices and returns the key pressed, in lower case; a key that is
// no character comes back as 0, which chooses nothing.
char menu();

// Draws header and menu and runs the chosen command, again and again, until
// the user leaves; returns after the farewell.
void gestisciMenu(nodo*& testa);
