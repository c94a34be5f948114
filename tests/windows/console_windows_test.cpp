// The Windows console layer seen from inside, under Wine: while the program
// holds the console, processed input is off (so Ctrl+C reaches it as a key,
// not as the signal to end), and after each way out the console's input mode
// is back as it was. No outside view can tell: a terminal never hands Ctrl+C
// to Wine as a key, and a Wine console window hands it over either way.
//
// Run without arguments, it starts itself once for each way out, on the same
// console, and checks the input mode before and after. Started with a way out,
// it opens the console as the program does, checks the mode, and leaves so.
#include "console/console.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int LASCIATO = 1;          // the program's own status on leaving
const int ANCORA_ELABORATO = 70; // processed input was on while the console was held
const int TASTO_INATTESO = 71;   // a key came where the input was to end

HANDLE tastiera() { return GetStdHandle(STD_INPUT_HANDLE); }

DWORD modoTastiera()
{
    DWORD modo = 0;
    GetConsoleMode(tastiera(), &modo);
    return modo;
}

bool elaborato() { return (modoTastiera() & ENABLE_PROCESSED_INPUT) != 0; }

// A key pressed and released, put in the console's input as a user would type it.
void digita(char carattere)
{
    INPUT_RECORD eventi[2] = {};
    for (int i = 0; i < 2; ++i) {
        eventi[i].EventType = KEY_EVENT;
        eventi[i].Event.KeyEvent.bKeyDown = i == 0;
        eventi[i].Event.KeyEvent.wRepeatCount = 1;
        eventi[i].Event.KeyEvent.uChar.AsciiChar = carattere;
        eventi[i].Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(VkKeyScanA(carattere) & 0xff);
    }
    DWORD scritti = 0;
    WriteConsoleInputA(tastiera(), eventi, 2, &scritti);
}

// The input ends under the reader: the wait for a key is cancelled, as when
// the console goes away.
DWORD WINAPI togliIngresso(LPVOID filo)
{
    Sleep(500);
    CancelSynchronousIo(static_cast<HANDLE>(filo));
    return 0;
}

int figlio(const std::string& via)
{
    apriConsole();
    if (elaborato())
        std::_Exit(ANCORA_ELABORATO);
    if (via == "esci") {
        // A key read on the way, as at the menu: reading must not turn processed input back on.
        digita('e');
        leggiTasto();
        if (elaborato())
            std::_Exit(ANCORA_ELABORATO);
        return LASCIATO;
    }
    if (via == "fine") {
        HANDLE filo = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &filo, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        CreateThread(nullptr, 0, togliIngresso, filo, 0, nullptr);
        leggiTasto(); // ends the program with status 1 when no key can come
        return TASTO_INATTESO;
    }
    // "controllo": a Ctrl+C event to every process on the console, as another
    // program may send it (the parent only counts it). The control handler
    // swallows it: the program goes on with its console as it was, then leaves.
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(1000);
    if (elaborato())
        std::_Exit(ANCORA_ELABORATO);
    return LASCIATO;
}

// Starts this program for one way out and returns its exit code.
DWORD avvia(const std::string& via)
{
    char programma[MAX_PATH];
    GetModuleFileNameA(nullptr, programma, MAX_PATH);
    std::string riga = "\"" + std::string(programma) + "\" " + via;
    STARTUPINFOA avvio = {};
    avvio.cb = sizeof avvio;
    PROCESS_INFORMATION processo = {};
    if (!CreateProcessA(programma, &riga[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &avvio, &processo))
        return 0xFFFFFFFF;
    WaitForSingleObject(processo.hProcess, 30000);
    DWORD codice = 0xFFFFFFFF;
    GetExitCodeProcess(processo.hProcess, &codice);
    TerminateProcess(processo.hProcess, 0);
    CloseHandle(processo.hProcess);
    CloseHandle(processo.hThread);
    return codice;
}

volatile LONG eventiRicevuti = 0;

// The parent shares the console: it counts the events its child sends and lives on.
BOOL WINAPI conta(DWORD)
{
    InterlockedIncrement(&eventiRicevuti);
    return TRUE;
}

int genitore()
{
    SetConsoleCtrlHandler(conta, TRUE);
    DWORD iniziale = 0;
    if (!GetConsoleMode(tastiera(), &iniziale)) {
        std::printf("FAIL: standard input is no console\n");
        return 1;
    }
    // Processed input on to begin with, as a console starts, so that turning it off shows.
    DWORD prima = iniziale | ENABLE_PROCESSED_INPUT;
    SetConsoleMode(tastiera(), prima);
    struct {
        const char* via;
        DWORD atteso;
        const char* come;
    } vie[] = {{"esci", LASCIATO, "leaving"},
               {"fine", LASCIATO, "end of input"},
               {"controllo", LASCIATO, "a Ctrl+C event through the control handler"}};
    int esito = 0;
    for (const auto& v : vie) {
        DWORD codice = avvia(v.via);
        DWORD dopo = modoTastiera();
        if (codice == static_cast<DWORD>(ANCORA_ELABORATO)) {
            std::printf("FAIL: %s: processed input was on while the console was held\n", v.come);
            esito = 1;
        } else if (codice != v.atteso) {
            std::printf("FAIL: %s: exit code %#lx, not %#lx\n", v.come, codice, v.atteso);
            esito = 1;
        } else if (std::strcmp(v.via, "controllo") == 0 && eventiRicevuti == 0) {
            std::printf("FAIL: %s: the console delivered no event\n", v.come);
            esito = 1;
        } else if (dopo != prima) {
            std::printf("FAIL: %s: input mode %#lx after, %#lx before\n", v.come, dopo, prima);
            esito = 1;
        } else {
            std::printf("ok - %s: processed input off while held, mode %#lx given back\n", v.come,
                        dopo);
        }
        SetConsoleMode(tastiera(), prima);
    }
    SetConsoleMode(tastiera(), iniziale);
    return esito;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return figlio(argv[1]);
    return genitore();
}
