// The header that opens every screen, and the menu with its choices.
#pragma once

// The menu's choices, each the key that picks it (in either case); the menu
// shows these letters and the entry point acts on them.
const char SCELTA_AGGIUNGI = 'a', SCELTA_VISUALIZZA = 'v', SCELTA_CERCA = 'c', SCELTA_CANCELLA = 'd',
           SCELTA_ESCI = 'e';

// Clears the screen and draws the header with the count and the free space.
void titolo();

// Shows the choices and returns the one whose key was pressed; any other key
// (a key that is no character among them) comes back as 0, which chooses nothing.
char menu();
