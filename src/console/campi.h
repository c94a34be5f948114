// Reading a field key by key: only the keys a field accepts are echoed and
// kept, Backspace erases, and Enter completes a field only when it is not empty.
#pragma once

// A name or a surname: letters, blank and apostrophe, at most dim - 1 of them,
// shown as typed and stored in lower case.
void readNomi(const char* messaggio, char* stringa, unsigned dim);

// A phone number: the digits 0 to 9, at most dim - 1 of them.
void readCell(const char* messaggio, char* stringa, unsigned dim);
