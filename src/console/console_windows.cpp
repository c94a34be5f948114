// The console layer for the Windows console: _getch for keys, the console API
// for clearing and colours. Output that goes to no console (a file, a pipe)
// gets a form feed where the screen is cleared, as on POSIX, with the
// platform's CR LF line ends. Input that comes from no console (a pipe, a
// file) is read as bytes and decoded as a terminal's, as on POSIX, so that a
// session can be scripted: `type keys.txt | rubrica.exe`, whose lines end in
// CR LF, one Enter each.
#include "console.h"
#include "tasti.h"

#include <conio.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <windows.h>

namespace {

const WORD BLU_SU_BIANCO = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE |
                           BACKGROUND_INTENSITY | FOREGROUND_BLUE;

// The console's display, or the file or pipe the output goes to instead.
struct Schermo {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool diConsole = false;
    WORD attributiOriginali = 0;          // the console's own colours, given back at the end
    volatile LONG attributiCambiati = 0;  // set once the program's colours are on it
};

// The console's keyboard, or the file or pipe the keys come from instead:
// those bytes read ahead, and what one key leaves for the next.
struct Tastiera {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool diConsole = false;
    DWORD modoOriginale = 0;
    unsigned char letti[256];
    DWORD inizio = 0, fine = 0;
    Sospeso sospeso;
};

Schermo schermo;
Tastiera tastiera;
std::stringbuf* trattenuta = nullptr; // holds what std::cout writes until the next send

void inviaUscita()
{
    std::string uscita = trattenuta->str();
    if (uscita.empty())
        return;
    trattenuta->str(std::string());
    // A console or pipe that takes no more output has no one left reading it:
    // there is nothing better to do than go on, as on POSIX.
    (void)std::fwrite(uscita.data(), 1, uscita.size(), stdout);
    (void)std::fflush(stdout);
}

const COORD ORIGINE = {0, 0};

// The number of cells in the console buffer and the attributes text is
// written in; false when the output is no console.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a DWORD& cannot bind to a WORD, nor the other way
bool misuraSchermo(DWORD& quanteCelle, WORD& attributi)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(schermo.handle, &info))
        return false;
    quanteCelle = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    attributi = info.wAttributes;
    return true;
}

// Every cell of the console buffer, and the text written from now on, in the given attributes.
void coloraTutto(WORD attributi)
{
    DWORD quanteCelle = 0, fatte = 0;
    WORD correnti = 0;
    if (!misuraSchermo(quanteCelle, correnti))
        return;
    FillConsoleOutputAttribute(schermo.handle, attributi, quanteCelle, ORIGINE, &fatte);
    SetConsoleTextAttribute(schermo.handle, attributi);
}

// The console as the program found it: its colours and its input mode.
void restituisciConsole()
{
    if (InterlockedExchange(&schermo.attributiCambiati, 0) != 0)
        coloraTutto(schermo.attributiOriginali);
    if (tastiera.diConsole)
        SetConsoleMode(tastiera.handle, tastiera.modoOriginale);
}

void chiudiConsole()
{
    inviaUscita();
    restituisciConsole();
}

// The book lives only in memory, so Ctrl+C is a key like any other and never
// the signal to end. Without processed input the console puts it in the input
// as code 3, whenever it is pressed: while a key is awaited, while a screen is
// written, during the farewell.
void ctrlCComeTasto()
{
    if (tastiera.diConsole)
        SetConsoleMode(tastiera.handle, tastiera.modoOriginale & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
}

// Ctrl+C that still comes as an event (sent to the whole console by another
// program, say) is swallowed. Ctrl+Break, closing the window, logging off: the
// console is given back before the default handler ends the process.
BOOL WINAPI gestoreControllo(DWORD evento)
{
    if (evento == CTRL_C_EVENT)
        return TRUE;
    restituisciConsole();
    return FALSE;
}

int leggiCodice(void*, int)
{
    int codice = _getch();
    return (codice < 0 || codice == 0xFFFF) ? FINE_INGRESSO : codice;
}

// Whether a byte can be read from a pipe within attesaMs. Windows has no wait
// on an anonymous pipe, so it is looked at every millisecond; this happens
// only for the rest of an escape sequence, a few tens of milliseconds at
// most. A file, or a pipe whose writer is gone, says so at the read itself.
bool arrivaEntro(int attesaMs)
{
    for (int passati = 0;; ++passati) {
        DWORD pronti = 0;
        if (!PeekNamedPipe(tastiera.handle, nullptr, 0, nullptr, &pronti, nullptr) || pronti > 0)
            return true;
        if (passati >= attesaMs)
            return false;
        Sleep(1);
    }
}

// Bytes from a pipe or a file, as the terminal decoder reads them; the end of
// the input, or a read that fails, is the end.
int leggiByte(void*, int attesaMs)
{
    if (tastiera.inizio == tastiera.fine) {
        if (attesaMs >= 0 && !arrivaEntro(attesaMs))
            return NESSUN_BYTE;
        DWORD letti = 0;
        if (!ReadFile(tastiera.handle, tastiera.letti, sizeof tastiera.letti, &letti, nullptr) || letti == 0)
            return FINE_INGRESSO;
        tastiera.inizio = 0;
        tastiera.fine = letti;
    }
    return tastiera.letti[tastiera.inizio++];
}

} // namespace

void apriConsole()
{
    std::ios::sync_with_stdio(false);
    trattenuta = new std::stringbuf; // lives for the whole run: std::cout writes into it to the end
    std::cout.rdbuf(trattenuta);
    // Without a buffer of its own stdout still works, only in more writes.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    schermo.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    tastiera.handle = GetStdHandle(STD_INPUT_HANDLE);
    tastiera.diConsole = GetConsoleMode(tastiera.handle, &tastiera.modoOriginale) != 0;
    // The console is changed only where its undoing at exit is registered:
    // without it, the program runs as it does on pipes.
    if (std::atexit(chiudiConsole) != 0)
        return;
    DWORD quanteCelle = 0;
    schermo.diConsole = misuraSchermo(quanteCelle, schermo.attributiOriginali);
    ctrlCComeTasto();
    SetConsoleCtrlHandler(gestoreControllo, TRUE);
}

void impostaColori()
{
    if (!schermo.diConsole)
        return;
    coloraTutto(BLU_SU_BIANCO);
    InterlockedExchange(&schermo.attributiCambiati, 1);
}

void pulisciSchermo()
{
    if (!schermo.diConsole) {
        std::cout << '\f';
        return;
    }
    inviaUscita();
    DWORD quanteCelle = 0, fatte = 0;
    WORD attributi = 0;
    if (!misuraSchermo(quanteCelle, attributi))
        return;
    FillConsoleOutputCharacterA(schermo.handle, ' ', quanteCelle, ORIGINE, &fatte);
    FillConsoleOutputAttribute(schermo.handle, attributi, quanteCelle, ORIGINE, &fatte);
    SetConsoleCursorPosition(schermo.handle, ORIGINE);
}

int leggiTasto()
{
    inviaUscita();
    int tasto = tastiera.diConsole ? decodificaCodiceConsole(leggiCodice, nullptr)
                                : decodificaTasto(leggiByte, nullptr, tastiera.sospeso, true);
    if (tasto == FINE_INGRESSO)
        std::exit(STATO_ALL_USCITA);
    return tasto;
}

void attendi(unsigned millisecondi)
{
    inviaUscita();
    Sleep(millisecondi);
}
