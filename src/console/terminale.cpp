#include "terminale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

const char PRENDI_SCHERMO[] = "\x1b[?1049h\x1b[?25l";
const char RESTITUISCI_SCHERMO[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h";
const char CURSORE_DISEGNATO[] = "\x1b[7m \x1b[27m";
const char CURSORE_CANCELLATO[] = " ";
const char INDIETRO[] = "\x1b[D";
const char PULISCI_SCHERMO[] = "\x1b[H\x1b[2J";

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

bool conColori256(const char* nome, int coloriTerminfo)
{
    return std::strstr(nome, "256color") != nullptr || coloriTerminfo >= 256;
}

bool colori24Bit(const char* profondita)
{
    return profondita != nullptr &&
           (std::strcmp(profondita, "truecolor") == 0 || std::strcmp(profondita, "24bit") == 0);
}

// A compiled entry's numbers: 16-bit in the classic format, 32-bit in
// ncurses 6's extended one; little-endian in both.
int numeroDellaVoce(const std::string& voce, size_t posizione, size_t larghezza)
{
    if (posizione + larghezza > voce.size())
        return -1;
    unsigned long valore = 0;
    for (size_t i = larghezza; i-- > 0;)
        valore = valore << 8 | static_cast<unsigned char>(voce[posizione + i]);
    if (larghezza == 2)
        return valore >= 0x8000 ? -1 : static_cast<int>(valore);
    return valore >= 0x80000000UL ? -1 : static_cast<int>(std::min(valore, 0x7fffffffUL));
}

bool nomeSicuro(const char* nome)
{
    return nome != nullptr && nome[0] != '\0' && nome[0] != '.' && std::strchr(nome, '/') == nullptr &&
           std::strlen(nome) < 256;
}

std::string leggiFile(const std::string& percorso)
{
    std::ifstream file(percorso, std::ios::binary);
    if (!file)
        return std::string();
    std::string contenuto;
    char blocco[4096];
    // An entry is a few kilobytes; a larger file is no entry.
    while (contenuto.size() < 65536 && file.read(blocco, sizeof blocco).gcount() > 0)
        contenuto.append(blocco, static_cast<size_t>(file.gcount()));
    return contenuto;
}

// The entry of nome in one terminfo folder: under its first letter, or under
// that letter's code in hexadecimal, as ncurses writes it where file names
// ignore case.
std::string voceNellaCartella(const std::string& cartella, const char* nome)
{
    if (cartella.empty())
        return std::string();
    const char* cifre = "0123456789abcdef";
    const unsigned char iniziale = static_cast<unsigned char>(nome[0]);
    const std::string esadecimale = {cifre[iniziale >> 4], cifre[iniziale & 0xf]};
    for (const std::string& sotto : {std::string(1, nome[0]), esadecimale}) {
        std::string percorso = cartella;
        percorso.append("/").append(sotto).append("/").append(nome);
        std::string voce = leggiFile(percorso);
        if (!voce.empty())
            return voce;
    }
    return std::string();
}

const char* const CARTELLE_DI_SISTEMA[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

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
    const std::string dipinto = pulisci + pittura(righe, colonne);
    std::string risultato;
    size_t da = 0;
    for (size_t p = uscita.find(pulisci); p != std::string::npos; p = uscita.find(pulisci, da)) {
        risultato.append(uscita, da, p - da).append(dipinto);
        da = p + pulisci.size();
    }
    return risultato.append(uscita, da, std::string::npos);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): TERM then COLORTERM, as a shell lists them
std::string coloriDelProgramma(const char* nome, const char* profondita, int coloriTerminfo, int multiplexer)
{
    if (nome == nullptr || nome[0] == '\0' || std::strcmp(nome, "dumb") == 0 || consoleLinux(nome))
        return COLORI_NOMINATI;
    if (multiplexer == FUORI_MULTIPLEXER && !nomeDiMultiplexer(nome) && colori24Bit(profondita))
        return COLORI_24_BIT;
    return multiplexer == DENTRO_TMUX || conColori256(nome, coloriTerminfo) ? COLORI_CUBO : COLORI_NOMINATI;
}

int coloriNellaVoce(const std::string& voce)
{
    const int CLASSICA = 0432, ESTESA = 01036, INDICE_COLORI = 13;
    int magia = numeroDellaVoce(voce, 0, 2);
    if (magia != CLASSICA && magia != ESTESA)
        return 0;
    int nomi = numeroDellaVoce(voce, 2, 2), booleani = numeroDellaVoce(voce, 4, 2);
    int numeri = numeroDellaVoce(voce, 6, 2);
    if (nomi < 0 || booleani < 0 || numeri <= INDICE_COLORI)
        return 0;
    // The numbers start on an even byte, after the names and the booleans.
    size_t inizio = 12 + static_cast<size_t>(nomi) + static_cast<size_t>(booleani);
    inizio += inizio % 2;
    size_t larghezza = magia == ESTESA ? 4 : 2;
    return std::max(0, numeroDellaVoce(voce, inizio + INDICE_COLORI * larghezza, larghezza));
}

std::string voceTerminfo(const char* nome)
{
    if (!nomeSicuro(nome))
        return std::string();
    std::string cartelle[2];
    if (const char* propria = std::getenv("TERMINFO"))
        cartelle[0] = propria;
    if (const char* casa = std::getenv("HOME"))
        cartelle[1] = std::string(casa) + "/.terminfo";
    for (const std::string& cartella : cartelle) {
        std::string voce = voceNellaCartella(cartella, nome);
        if (!voce.empty())
            return voce;
    }
    // TERMINFO_DIRS: folders separated by colons, an empty one standing for the system's.
    const char* cartelleDate = std::getenv("TERMINFO_DIRS");
    std::string elenco = cartelleDate ? cartelleDate : "";
    for (size_t da = 0; !elenco.empty() && da <= elenco.size();) {
        size_t a = std::min(elenco.find(':', da), elenco.size());
        std::string voce = voceNellaCartella(elenco.substr(da, a - da), nome);
        if (!voce.empty())
            return voce;
        da = a + 1;
    }
    for (const char* cartella : CARTELLE_DI_SISTEMA) {
        std::string voce = voceNellaCartella(cartella, nome);
        if (!voce.empty())
            return voce;
    }
    return std::string();
}
