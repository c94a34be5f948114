// The Windows console layer seen from inside, under Wine: while the program
// holds the console, processed input is off (so Ctrl+C reaches it as a key,
// not as the signal to end), and after each way out the console's input mode
// is back as it was. No outside view can tell: a terminal never hands Ctrl+C
// to Wine as a key, and a Wine console window hands it over either way.
// And the console's colours, read back: blue on bright white while the
// program holds it, its own again after; and a screen cleared after text
// that was written before it holds only what came after.
//
// Run without arguments, it starts itself once for each way out, on the same
// console, and checks the input mode before and after. Started with a way out,
// it opens the console as the program does, checks the mode, and leaves so.
#include "console/console.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

const int LASCIATO = 1;          // the program's own status on leaving
const int ANCORA_ELABORATO = 70; // processed input was on while the console was held
const int TASTO_INATTESO = 71;   // a key came where the input was to end
const int COLORI_SBAGLIATI = 72; // the console was not blue on bright white while held
const int DISEGNATO_DUE_VOLTE = 73; // what was written before a clear came again after it

// Blue text on bright white, as the program asks for them.
const WORD BLU_SU_BIANCO = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE | BACKGROUND_INTENSITY |
                           FOREGROUND_BLUE;
// The colours the console has before the program: bright green on black,
// which the program never uses, so that giving them back shows.
const WORD COLORI_DI_PRIMA = FOREGROUND_GREEN | FOREGROUND_INTENSITY;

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

// The console's screen itself: this program's standard output may be a log
// file, and the child is given the screen as its own standard output.
HANDLE schermo()
{
    static SECURITY_ATTRIBUTES ereditabile = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    static HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &ereditabile, OPEN_EXISTING, 0, nullptr);
    return console;
}

// Whether the text is written in colori, and every cell of the console is in them.
bool tuttoIn(WORD colori)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(schermo(), &info) || info.wAttributes != colori)
        return false;
    const DWORD celle = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::vector<WORD> attributi(celle);
    DWORD letti = 0;
    const COORD origine = {0, 0};
    if (!ReadConsoleOutputAttribute(schermo(), attributi.data(), celle, origine, &letti) || letti != celle)
        return false;
    return std::all_of(attributi.begin(), attributi.end(), [colori](WORD a) { return a == colori; });
}

// The first characters of the console's top row.
std::string primaRiga(DWORD quanti)
{
    std::string testo(quanti, '\0');
    DWORD letti = 0;
    const COORD origine = {0, 0};
    ReadConsoleOutputCharacterA(schermo(), &testo[0], quanti, origine, &letti);
    testo.resize(letti);
    return testo;
}

// The colours set, then a screen written, cleared and written again, as
// every command opens on a fresh header: the console must be blue on bright
// white throughout, and the top row must hold the second screen alone.
int colori()
{
    apriConsole();
    impostaColori();
    if (!tuttoIn(BLU_SU_BIANCO))
        return COLORI_SBAGLIATI;
    std::cout << "primo";
    pulisciSchermo();
    std::cout << "secondo";
    attendi(1); // sends what was written, as before every wait
    if (primaRiga(12) != "secondo     ")
        return DISEGNATO_DUE_VOLTE;
    if (!tuttoIn(BLU_SU_BIANCO))
        return COLORI_SBAGLIATI;
    return LASCIATO;
}

int figlio(const std::string& via)
{
    if (via == "colori")
        return colori();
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
    avvio.dwFlags = STARTF_USESTDHANDLES;
    avvio.hStdInput = tastiera();
    avvio.hStdOutput = schermo();
    avvio.hStdError = GetStdHandle(STD_ERROR_HANDLE);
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
               {"controllo", LASCIATO, "a Ctrl+C event through the control handler"},
               {"colori", LASCIATO, "the colours, and a screen cleared and written again"}};
    // The console in colours of its own, which the program must give back.
    const COORD origine = {0, 0};
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(schermo(), &info);
    DWORD fatte = 0;
    FillConsoleOutputAttribute(schermo(), COLORI_DI_PRIMA,
                               static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), origine,
                               &fatte);
    SetConsoleTextAttribute(schermo(), COLORI_DI_PRIMA);
    int esito = 0;
    for (const auto& v : vie) {
        DWORD codice = avvia(v.via);
        DWORD dopo = modoTastiera();
        const bool coloriRestituiti = tuttoIn(COLORI_DI_PRIMA);
        if (codice == static_cast<DWORD>(COLORI_SBAGLIATI)) {
            std::printf("FAIL: %s: the console was not blue on bright white while the program held it\n", v.come);
            esito = 1;
        } else if (codice == static_cast<DWORD>(DISEGNATO_DUE_VOLTE)) {
            std::printf("FAIL: %s: the text written before a clear came again after it (the header drawn twice)\n",
                        v.come);
            esito = 1;
        } else if (!coloriRestituiti) {
            std::printf("FAIL: %s: the console's colours were not given back after the program ended (exit code %#lx)\n",
                        v.come, codice);
            esito = 1;
        } else if (codice == static_cast<DWORD>(ANCORA_ELABORATO)) {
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
        } else if (std::strcmp(v.via, "colori") == 0) {
            std::printf("ok - %s: blue on bright white while held, drawn once, the colours given back\n", v.come);
        } else {
            std::printf("ok - %s: processed input off while held, mode %#lx given back\n", v.come,
                        dopo);
        }
        SetConsoleMode(tastiera(), prima);
    }
    SetConsoleMode(tastiera(), iniziale);
    FillConsoleOutputAttribute(schermo(), info.wAttributes,
                               static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), origine,
                               &fatte);
    SetConsoleTextAttribute(schermo(), info.wAttributes);
    return esito;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return figlio(argv[1]);
    return genitore();
}
