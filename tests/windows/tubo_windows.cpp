// Drives the Windows program through real Windows pipes (CreatePipe), as a
// script on Windows does, with the bytes of one key written apart: the up
// arrow's ESC, then "[A" 20 ms later. The program must wait for the rest of
// the sequence and take it as one key that chooses nothing; read as three
// keys, its A would open the add screen. Then e leaves.
//
// Writes everything the program wrote to standard output, for the caller to
// compare. Exit status: 0 when the program ran to its end; 2 when the halves
// left more than 30 ms apart (a busy machine), so that the try tells nothing
// and the caller tries again; 1 on any other failure.
// Usage: tubo_windows.exe RUBRICA_EXE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const char PROMPT[] = "digita la scelta : ";

HANDLE daProgramma = nullptr; // the read end of the program's standard output
std::string uscita;           // all it has written so far

// Reads the program's output until the prompt has come volte times in all,
// or to its end; false if it ended first.
bool leggiFinoAlPrompt(int volte)
{
    for (;;) {
        int visti = 0;
        for (size_t p = uscita.find(PROMPT); p != std::string::npos; p = uscita.find(PROMPT, p + 1))
            ++visti;
        if (visti >= volte)
            return true;
        char blocco[4096];
        DWORD letti = 0;
        if (!ReadFile(daProgramma, blocco, sizeof blocco, &letti, nullptr) || letti == 0)
            return false;
        uscita.append(blocco, letti);
    }
}

bool scrivi(HANDLE tubo, const char* byte, DWORD quanti)
{
    DWORD scritti = 0;
    return WriteFile(tubo, byte, quanti, &scritti, nullptr) && scritti == quanti;
}

double millisecondi()
{
    LARGE_INTEGER adesso, frequenza;
    QueryPerformanceCounter(&adesso);
    QueryPerformanceFrequency(&frequenza);
    return 1000.0 * static_cast<double>(adesso.QuadPart) / static_cast<double>(frequenza.QuadPart);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tubo_windows.exe RUBRICA_EXE\n");
        return 1;
    }
    SECURITY_ATTRIBUTES ereditabile = {sizeof ereditabile, nullptr, TRUE};
    HANDLE tastiLettura = nullptr, tastiScrittura = nullptr, uscitaScrittura = nullptr;
    if (!CreatePipe(&tastiLettura, &tastiScrittura, &ereditabile, 0) ||
        !CreatePipe(&daProgramma, &uscitaScrittura, &ereditabile, 0))
        return 1;
    // The program inherits only its own ends.
    SetHandleInformation(tastiScrittura, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(daProgramma, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA avvio = {};
    avvio.cb = sizeof avvio;
    avvio.dwFlags = STARTF_USESTDHANDLES;
    avvio.hStdInput = tastiLettura;
    avvio.hStdOutput = uscitaScrittura;
    avvio.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION processo = {};
    std::string comando = std::string("\"") + argv[1] + "\"";
    if (!CreateProcessA(nullptr, &comando[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &avvio,
                        &processo))
        return 1;
    CloseHandle(tastiLettura);
    CloseHandle(uscitaScrittura);

    // The program is waiting for a key at its menu when ESC comes.
    if (!leggiFinoAlPrompt(1))
        return 1;
    double prima = millisecondi();
    if (!scrivi(tastiScrittura, "\x1b", 1))
        return 1;
    Sleep(20);
    if (!scrivi(tastiScrittura, "[A", 2))
        return 1;
    double distanza = millisecondi() - prima;
    // The key's redraw, then leaving; the rest of the output to its end.
    bool ridisegnato = leggiFinoAlPrompt(2);
    scrivi(tastiScrittura, "e", 1);
    CloseHandle(tastiScrittura);
    leggiFinoAlPrompt(1000);
    WaitForSingleObject(processo.hProcess, INFINITE);
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
    if (distanza > 30) {
        std::fprintf(stderr, "the halves left %.0f ms apart: not judged\n", distanza);
        return 2;
    }
    return ridisegnato ? 0 : 1;
}
