// The bytes that suit the terminal: taking and giving it back, the program's
// colours as this terminal is best asked for them, a screen painted where
// the terminal erases in its own colours, the insertion point.
#include "sequenze.h"

#include <cstdlib>
#include <cstring>

const char PRENDI_SCHERMO[] = "\x1b[?1049h\x1b[?25l";
const char RESTITUISCI_SCHERMO[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h";
const char CANCELLA_PUNTO[] = " ";
const char INDIETRO[] = "\x1b[D";
const char PULISCI_SCHERMO[] = "\x1b[H\x1b[2J";
const char CSI[] = "\x1b[";
const char CASA[] = "\x1b[H";
const char CANCELLA_FINE_RIGA[] = "\x1b[K";

namespace {

const char COLORI_NOMINATI[] = "\x1b[34;107m";
const char COLORI_CUBO[] = "\x1b[38;5;56;48;5;231m";
const char COLORI_24_BIT[] = "\x1b[38;2;0;0;128;48;2;255;255;255m";

// Whether nome is radice or one of its variants: radice-256color, radice.xterm...
bool dellaFamiglia(const char* nome, const char* radice)
{
    size_t lunghezza = std::strlen(radice);
    return std::strncmp(nome, radice, lunghezza) == 0 &&
           (nome[lunghezza] == '\0' || nome[lunghezza] == '-' || nome[lunghezza] == '.');
}

// The Linux console (linux, linux-16color, ...): sixteen colours of its own.
bool consoleLinux(const char* nome) { return dellaFamiglia(nome, "linux"); }

bool nomeDiMultiplexer(const char* nome) { return dellaFamiglia(nome, "screen") || dellaFamiglia(nome, "tmux"); }

bool conColori256(const char* nome, int quantiColoriTerminfo)
{
    return std::strstr(nome, "256color") != nullptr || quantiColoriTerminfo >= 256;
}

bool colori24Bit(const char* profondita)
{
    return profondita != nullptr &&
           (std::strcmp(profondita, "truecolor") == 0 || std::strcmp(profondita, "24bit") == 0);
}

// Each row from its first column, so that no wrap decides where a row starts;
// the last cell of the last row leaves the cursor waiting to wrap, never
// scrolls, and the cursor goes home at once.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): rows then columns, as the terminal gives its size
std::string dipinto(int righe, int colonne)
{
    std::string dipinto;
    const std::string riga(static_cast<size_t>(colonne), ' ');
    for (int r = 0; r < righe; ++r)
        dipinto += vaiAlPosto(r, 0) + riga;
    return dipinto + CASA;
}

} // namespace

std::string sgr(int attributo) { return CSI + std::to_string(attributo) + "m"; }

size_t fineDellaSequenza(const std::string& testo, size_t inizio)
{
    size_t fine = inizio + std::strlen(CSI);
    while (fine < testo.size() && (testo[fine] < 0x40 || testo[fine] > 0x7e))
        ++fine;
    return fine;
}

std::string vaiAlPosto(int riga, int colonna)
{
    return CSI + std::to_string(riga + 1) + ";" + std::to_string(colonna + 1) + "H";
}

// One cell is the sequence's own default, and goes without a number.
std::string lungoLaRiga(int passi)
{
    if (passi == 0)
        return std::string();
    const int quanti = std::abs(passi);
    return CSI + (quanti == 1 ? std::string() : std::to_string(quanti)) + (passi > 0 ? "C" : "D");
}

std::string disegnaPunto() { return sgr(SGR_PUNTO) + " " + sgr(SGR_PUNTO_VIA); }

bool senzaFondoAlCancellare(const char* nome)
{
    // screen-bce and screen-256color-bce are the entries for a screen told to
    // erase in the current colours (defbce on).
    return nome != nullptr && dellaFamiglia(nome, "screen") && std::strstr(nome, "-bce") == nullptr;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): rows then columns, as the terminal gives its size
std::string conSchermoDipinto(const std::string& uscita, int righe, int colonne)
{
    if (righe <= 0 || colonne <= 0)
        return uscita;
    const std::string pulisci = PULISCI_SCHERMO;
    const std::string pulitoEDipinto = pulisci + dipinto(righe, colonne);
    std::string risultato;
    size_t da = 0;
    for (size_t p = uscita.find(pulisci); p != std::string::npos; p = uscita.find(pulisci, da)) {
        risultato.append(uscita, da, p - da).append(pulitoEDipinto);
        da = p + pulisci.size();
    }
    return risultato.append(uscita, da, std::string::npos);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): TERM then COLORTERM, as a shell lists them
std::string coloriDelProgramma(const char* nome, const char* profondita, int quantiColoriTerminfo, int multiplexer)
{
    if (nome == nullptr || nome[0] == '\0' || std::strcmp(nome, "dumb") == 0 || consoleLinux(nome))
        return COLORI_NOMINATI;
    if (multiplexer == FUORI_MULTIPLEXER && !nomeDiMultiplexer(nome) && colori24Bit(profondita))
        return COLORI_24_BIT;
    return multiplexer == DENTRO_TMUX || conColori256(nome, quantiColoriTerminfo) ? COLORI_CUBO : COLORI_NOMINATI;
}
