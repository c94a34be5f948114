// Finding the terminal's entry among the terminfo folders, as this system's
// ncurses finds it, without opening anything that can hold up the start.
#include "terminfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ncurses' rule: no folder separator, which would lead out of the folders,
// and no list separator. ("." and ".." need no rule of their own: after the
// letter's folder they name a folder, which is no entry.)
bool nomeSicuro(const char* nome)
{
    return nome != nullptr && nome[0] != '\0' && std::strchr(nome, '/') == nullptr &&
           std::strchr(nome, ':') == nullptr;
}

// The first MASSIMO_VOCE bytes of a regular file. Opened without blocking:
// a FIFO (or a terminal, a device) named here would otherwise wait for a
// writer before the program has drawn anything; it is passed over as a
// missing file is.
std::string leggiFile(const std::string& percorso)
{
    const int fd = open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    struct stat stato {};
    std::string contenuto;
    if (fstat(fd, &stato) == 0 && S_ISREG(stato.st_mode)) {
        char blocco[4096];
        const size_t massimo = static_cast<size_t>(MASSIMO_VOCE);
        while (contenuto.size() < massimo) {
            const ssize_t letti = read(fd, blocco, std::min(sizeof blocco, massimo - contenuto.size()));
            if (letti < 0 && errno == EINTR)
                continue;
            if (letti <= 0)
                break;
            contenuto.append(blocco, static_cast<size_t>(letti));
        }
    }
    close(fd);
    return contenuto;
}

// The entry of nome in one folder, under its first letter; empty where there
// is none that ncurses takes.
std::string voceNellaCartella(const std::string& cartella, const char* nome)
{
    if (cartella.empty())
        return std::string();
    std::string voce = leggiFile(cartella + "/" + nome[0] + "/" + nome);
    return voceValida(voce) ? voce : std::string();
}

// This system's ncurses was built with these: the folder an empty component
// of TERMINFO_DIRS stands for, and the folders it looks in after the user's.
const char CARTELLA_PREDEFINITA[] = "/etc/terminfo";
const char* const CARTELLE_DI_SISTEMA[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// The folders of TERMINFO_DIRS, in order, until one holds the entry.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where to look, then for what, as voceNellaCartella
std::string voceNellElenco(const char* elenco, const char* nome)
{
    if (elenco == nullptr || elenco[0] == '\0')
        return std::string();
    const std::string cartelle = elenco;
    for (size_t da = 0; da <= cartelle.size();) {
        size_t a = cartelle.find(':', da);
        if (a == std::string::npos)
            a = cartelle.size();
        std::string cartella = cartelle.substr(da, a - da);
        std::string voce = voceNellaCartella(cartella.empty() ? CARTELLA_PREDEFINITA : cartella, nome);
        if (!voce.empty())
            return voce;
        da = a + 1;
    }
    return std::string();
}

} // namespace

std::string voceTerminfo(const char* nome)
{
    if (!nomeSicuro(nome))
        return std::string();
    std::string voce;
    if (const char* propria = std::getenv("TERMINFO"))
        voce = voceNellaCartella(propria, nome);
    if (const char* casa = std::getenv("HOME"); voce.empty() && casa != nullptr && casa[0] != '\0')
        voce = voceNellaCartella(std::string(casa) + "/.terminfo", nome);
    if (voce.empty())
        voce = voceNellElenco(std::getenv("TERMINFO_DIRS"), nome);
    for (const char* cartella : CARTELLE_DI_SISTEMA)
        if (voce.empty())
            voce = voceNellaCartella(cartella, nome);
    return voce;
}
