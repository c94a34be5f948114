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

HANDLE schermo = INVALID_HANDLE_VALUE;
bool schermoConsole = false;
WORD coloriOriginali = 0;
volatile LONG coloriCambiati = 0;
HANDLE tastiera = INVALID_HANDLE_VALUE;
bool tastieraConsole = false;
DWORD modoTastieraOriginale = 0;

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

// The number of cells in the console buffer and the colours text is written
// in; false when the output is no console.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a DWORD& cannot bind to a WORD, nor the other way
bool misuraSchermo(DWORD& celle, WORD& colori)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(schermo, &info))
        return false;
    celle = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    colori = info.wAttributes;
    return true;
}

// Every cell of the console buffer, and the text written from now on, in the given colours.
void coloraTutto(WORD colori)
{
    DWORD celle = 0, fatte = 0;
    WORD correnti = 0;
    if (!misuraSchermo(celle, correnti))
        return;
    FillConsoleOutputAttribute(schermo, colori, celle, ORIGINE, &fatte);
    SetConsoleTextAttribute(schermo, colori);
}

// The console as the program found it: its colours and its input mode.
void restituisciConsole()
{
    if (InterlockedExchange(&coloriCambiati, 0) != 0)
        coloraTutto(coloriOriginali);
    if (tastieraConsole)
        SetConsoleMode(tastiera, modoTastieraOriginale);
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
    if (tastieraConsole)
        SetConsoleMode(tastiera, modoTastieraOriginale & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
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

unsigned char ingresso[256];
DWORD ingressoInizio = 0, ingressoFine = 0;
Sospeso sospeso;

// Whether a byte can be read from a pipe within attesaMs. Windows has no wait
// on an anonymous pipe, so it is looked at every millisecond; this happens
// only for the rest of an escape sequence, a few tens of milliseconds at
// most. A file, or a pipe whose writer is gone, says so at the read itself.
bool arrivaEntro(int attesaMs)
{
    for (int passati = 0;; ++passati) {
        DWORD pronti = 0;
        if (!PeekNamedPipe(tastiera, nullptr, 0, nullptr, &pronti, nullptr) || pronti > 0)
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
    if (ingressoInizio == ingressoFine) {
        if (attesaMs >= 0 && !arrivaEntro(attesaMs))
            return NESSUN_BYTE;
        DWORD letti = 0;
        if (!ReadFile(tastiera, ingresso, sizeof ingresso, &letti, nullptr) || letti == 0)
            return FINE_INGRESSO;
        ingressoInizio = 0;
        ingressoFine = letti;
    }
    return ingresso[ingressoInizio++];
}

} // namespace

void apriConsole()
{
    std::ios::sync_with_stdio(false);
    trattenuta = new std::stringbuf; // lives for the whole run: std::cout writes into it to the end
    std::cout.rdbuf(trattenuta);
    // Without a buffer of its own stdout still works, only in more writes.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    schermo = GetStdHandle(STD_OUTPUT_HANDLE);
    tastiera = GetStdHandle(STD_INPUT_HANDLE);
    tastieraConsole = GetConsoleMode(tastiera, &modoTastieraOriginale) != 0;
    // The console is changed only where its undoing at exit is registered:
    // without it, the program runs as it does on pipes.
    if (std::atexit(chiudiConsole) != 0)
        return;
    DWORD celle = 0;
    schermoConsole = misuraSchermo(celle, coloriOriginali);
    ctrlCComeTasto();
    SetConsoleCtrlHandler(gestoreControllo, TRUE);
}

void impostaColori()
{
    if (!schermoConsole)
        return;
    coloraTutto(BLU_SU_BIANCO);
    InterlockedExchange(&coloriCambiati, 1);
}

void pulisciSchermo()
{
    if (!schermoConsole) {
        std::cout << '\f';
        return;
    }
    inviaUscita();
    DWORD celle = 0, fatte = 0;
    WORD colori = 0;
    if (!misuraSchermo(celle, colori))
        return;
    FillConsoleOutputCharacterA(schermo, ' ', celle, ORIGINE, &fatte);
    FillConsoleOutputAttribute(schermo, colori, celle, ORIGINE, &fatte);
    SetConsoleCursorPosition(schermo, ORIGINE);
}

int leggiTasto()
{
    inviaUscita();
    int tasto = tastieraConsole ? decodificaCodiceConsole(leggiCodice, nullptr)
                                : decodificaTasto(leggiByte, nullptr, sospeso, true);
    if (tasto == FINE_INGRESSO)
        std::exit(STATO_ALL_USCITA);
    return tasto;
}

void attendi(unsigned millisecondi)
{
    inviaUscita();
    Sleep(millisecondi);
}
