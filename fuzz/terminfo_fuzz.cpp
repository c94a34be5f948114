// Reads arbitrary bytes as a compiled terminfo entry, and arbitrary names as
// TERM among folders that hold entries: no input may read outside what it
// is given, take a broken entry, or find an entry through a name that could
// lead out of the folders.
#include "console/terminale/terminfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of entries, made once: TERMINFO names it, and one entry waits
// outside it where a climbing name would lead.
void preparaCartelle()
{
    static bool fatto = false;
    if (fatto)
        return;
    fatto = true;
    char modello[] = "/tmp/rubrica-terminfo-fuzz-XXXXXX";
    const char* radice = mkdtemp(modello);
    if (radice == nullptr)
        std::abort();
    const std::string r = radice;
    for (const char* sotto : {"/t", "/t/a", "/t/x", "/x"})
        mkdir((r + sotto).c_str(), 0700);
    // The smallest entry with colours: 8.
    const std::string voce("\x1a\x01\x02\x00\x00\x00\x0e\x00\x00\x00\x00\x00" "a\0"
                           "\x50\x00\x50\x00\x50\x00\x50\x00\x50\x00\x50\x00\x50\x00"
                           "\x50\x00\x50\x00\x50\x00\x50\x00\x50\x00\x50\x00\x08\x00",
                           42);
    for (const char* file : {"/t/a/a", "/t/a/ab", "/t/x/x", "/x/y"})
        std::ofstream(r + file, std::ios::binary) << voce;
    setenv("TERMINFO", (r + "/t").c_str(), 1);
    setenv("HOME", r.c_str(), 1);
    unsetenv("TERMINFO_DIRS");
}

bool nomeChePuoUscire(const std::string& nome)
{
    return nome.find('/') != std::string::npos || nome == "." || nome == "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t quanti)
{
    if (quanti == 0)
        return 0;
    const std::string resto(reinterpret_cast<const char*>(dati) + 1, quanti - 1);
    if (dati[0] % 4 != 0) {
        const int colori = quantiColoriNellaVoce(resto);
        if (colori < 0 || (colori > 0 && !voceValida(resto)))
            std::abort();
        return 0;
    }
    preparaCartelle();
    const std::string nome(resto.c_str()); // TERM ends at its first NUL
    const std::string voce = voceTerminfo(nome.c_str());
    if (!voce.empty() && (!voceValida(voce) || nomeChePuoUscire(nome)))
        std::abort();
    return 0;
}
