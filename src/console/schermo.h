// The header that opens every screen, and the menu.
#pragma once

// Clears the screen and draws the header with the count and the free space.
void titolo();

// Shows the choices and returns the key pressed, in lower case; a key that is
// no character comes back as 0, which chooses nothing.
char menu();
