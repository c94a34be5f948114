#include "terminale.h"

#include <cstring>

const char PRENDI_SCHERMO[] = "\x1b[?1049h\x1b[?25l";
const char RESTITUISCI_SCHERMO[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h";
const char CURSORE_DISEGNATO[] = "\x1b[7m \x1b[27m\x1b[D";
const char CURSORE_CANCELLATO[] = " \x1b[D";
const char PULISCI_SCHERMO[] = "\x1b[H\x1b[2J";

bool senzaFondoAlCancellare(const char* nome)
{
    // screen-bce and screen-256color-bce are the entries for a screen told to
    // erase in the current colours (defbce on).
    return nome != nullptr && std::strncmp(nome, "screen", 6) == 0 &&
           (nome[6] == '\0' || nome[6] == '-' || nome[6] == '.') && std::strstr(nome, "-bce") == nullptr;
}

namespace {

// Each row from its first column, so that no wrap decides where a row starts;
// the last cell of the last row leaves the cursor waiting to wrap, never
// scrolls, and the cursor goes home at once.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): rows then columns, as the terminal gives its size
std::string pittura(int righe, int colonne)
{
    std::string pittura;
    const std::string riga(static_cast<size_t>(colonne), ' ');
    for (int r = 1; r <= righe; ++r)
        pittura += "\x1b[" + std::to_string(r) + ";1H" + riga;
    return pittura + "\x1b[H";
}

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): rows then columns, as the terminal gives its size
std::string conSchermoDipinto(const std::string& uscita, int righe, int colonne)
{
    if (righe <= 0 || colonne <= 0)
        return uscita;
    const std::string pulisci = PULISCI_SCHERMO;
    const std::string dipinto = pulisci + pittura(righe, colonne);
    std::string risultato;
    size_t da = 0;
    for (size_t p = uscita.find(pulisci); p != std::string::npos; p = uscita.find(pulisci, da)) {
        risultato.append(uscita, da, p - da).append(dipinto);
        da = p + pulisci.size();
    }
    return risultato.append(uscita, da, std::string::npos);
}
