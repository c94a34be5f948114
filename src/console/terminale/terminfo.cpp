// The compiled terminfo entry read as ncurses reads it: the header's sizes
// checked against the file in ncurses' order, the extended part, and the one
// number the program asks for (colors).
#include "terminfo.h"

#include <algorithm>
#include <cstdint>

namespace {

const int MAGIA_CLASSICA = 0432, MAGIA_ESTESA = 01036;
// ncurses reads no more of an entry's names than this (of the file, no more
// than MASSIMO_VOCE). Its checks of the sizes in a header hold them below a
// limit of each format's: MASSIMO_VOCE for the extended one.
const int MASSIMO_NOMI = 512, MASSIMO_CLASSICO = 4096;
// Where the capabilities this reader needs stand in their tables.
const int GENERICO = 6, COLORS = 13;
const int CLEAR = 5, CUP = 10, CUD1 = 11, HOME = 12;

// An entry's parts after its names, in the file's order: where each starts
// and how many items it holds (bytes, for the string table).
enum Parte { BOOLEANI, NUMERI, STRINGHE, TABELLA, PARTI };

// A 16-bit little-endian value, signed as ncurses takes it.
int corto(const std::string& voce, size_t posizione)
{
    const unsigned basso = static_cast<unsigned char>(voce[posizione]);
    const unsigned alto = static_cast<unsigned char>(voce[posizione + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(basso | alto << 8));
}

// A number of the entry: 16-bit in the classic format, 32-bit in ncurses 6's
// extended one, both signed (-1 absent, -2 cancelled).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where, then how wide, as everywhere here
int numero(const std::string& voce, size_t posizione, size_t larghezza)
{
    if (larghezza == 2)
        return corto(voce, posizione);
    uint32_t valore = 0;
    for (size_t i = larghezza; i-- > 0;)
        valore = valore << 8 | static_cast<unsigned char>(voce[posizione + i]);
    return static_cast<int32_t>(valore);
}

// Moves posizione past quanti bytes, or past as many as there are: true when
// all were there. A short read is what ncurses checks, where it checks.
bool salta(const std::string& voce, size_t& posizione, long quanti)
{
    const size_t resto = voce.size() > posizione ? voce.size() - posizione : 0;
    const size_t voluti = static_cast<size_t>(std::max(0L, quanti));
    posizione += std::min(voluti, resto);
    return voluti <= resto;
}

// The length of the string at offset scarto of a table of dimensione bytes
// starting at inizio, with its NUL; 0 where it is absent, outside the table,
// or without a NUL inside it (ncurses then takes it as absent). The end is
// where the table would end, within what was read.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the table, then the string in it
size_t lunghezzaStringa(const std::string& voce, size_t inizio, long dimensione, int scarto)
{
    const size_t fine = std::min(voce.size(), inizio + static_cast<size_t>(std::max(0L, dimensione)));
    if (scarto < 0 || inizio + static_cast<size_t>(scarto) >= fine)
        return 0;
    const auto da = voce.begin() + static_cast<long>(inizio) + scarto;
    const auto a = voce.begin() + static_cast<long>(fine);
    const auto nul = std::find(da, a, '\0');
    return nul == a ? 0 : static_cast<size_t>(nul - da) + 1;
}

// The extended part's strings and names: the names follow the strings that
// are there, the booleans' first. Where a boolean's name is missing, the
// entry is broken: ncurses reads it, and then its own programs fall over on
// the name that is not there (tput dies of it); here it is passed over, and
// the search goes on. ncurses looks for the end of a name as far past the
// strings as the table is long.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): counts and places as the header gives them
bool nomiEstesi(const std::string& voce, size_t scarti, int booleani, int stringhe, size_t tabella, int limite)
{
    size_t base = 0;
    for (int i = 0; i < stringhe; ++i)
        base += lunghezzaStringa(voce, tabella, limite, corto(voce, scarti + 2 * static_cast<size_t>(i)));
    for (int i = 0; i < booleani; ++i) {
        const int scarto = corto(voce, scarti + 2 * static_cast<size_t>(stringhe + i));
        if (lunghezzaStringa(voce, tabella + base, limite, scarto) == 0)
            return false;
    }
    return true;
}

// The part after the standard capabilities that ncurses 6 adds (the user's
// own capabilities); where its header is not all there, there is none.
bool parteEstesa(const std::string& voce, size_t posizione, size_t larghezza)
{
    const int massimo = larghezza == 4 ? MASSIMO_VOCE : MASSIMO_CLASSICO;
    if (voce.size() < posizione + 10)
        return true;
    const int booleani = corto(voce, posizione), numeri = corto(voce, posizione + 2);
    const int stringhe = corto(voce, posizione + 4), uso = corto(voce, posizione + 6);
    const int limite = corto(voce, posizione + 8);
    posizione += 10;
    if (uso >= massimo || limite >= massimo || std::min({booleani, numeri, stringhe, uso, limite}) < 0)
        return false;
    if (booleani != 0 && !salta(voce, posizione, booleani))
        return false;
    salta(voce, posizione, booleani % 2);
    if (numeri != 0 && !salta(voce, posizione, numeri * static_cast<long>(larghezza)))
        return false;
    // Each capability has a name, and each string its value too.
    const long nomi = static_cast<long>(booleani) + numeri + stringhe;
    if (stringhe + nomi >= massimo / 2)
        return false;
    const size_t scarti = posizione;
    if (nomi != 0 && !salta(voce, posizione, (stringhe + nomi) * 2))
        return false;
    if (limite != 0 && !salta(voce, posizione, limite))
        return false;
    return nomiEstesi(voce, scarti, booleani, stringhe, posizione - static_cast<size_t>(limite), limite);
}

// Reads the header and checks every size in it against the file, in
// ncurses' order; false where ncurses finds no entry. larghezza is a
// number's, in bytes.
bool disponi(const std::string& voce, size_t (&inizio)[PARTI], int (&quanti)[PARTI], size_t& larghezza)
{
    if (voce.size() < 12)
        return false;
    const int magia = corto(voce, 0);
    if (magia != MAGIA_CLASSICA && magia != MAGIA_ESTESA)
        return false;
    larghezza = magia == MAGIA_ESTESA ? 4 : 2;
    const int nomi = corto(voce, 2);
    for (int parte = BOOLEANI; parte < PARTI; ++parte)
        quanti[parte] = corto(voce, 4 + 2 * static_cast<size_t>(parte));
    if (std::min({nomi, quanti[BOOLEANI], quanti[NUMERI], quanti[STRINGHE], quanti[TABELLA]}) < 0 ||
        quanti[STRINGHE] * 2 >= (larghezza == 4 ? MASSIMO_VOCE : MASSIMO_CLASSICO))
        return false;
    size_t posizione = 12;
    // Names cut short are no fault; past the first 512 bytes they are not skipped.
    salta(voce, posizione, std::min(nomi, MASSIMO_NOMI));
    inizio[BOOLEANI] = posizione;
    if (!salta(voce, posizione, quanti[BOOLEANI]))
        return false;
    salta(voce, posizione, (nomi + quanti[BOOLEANI]) % 2); // numbers start on an even byte
    inizio[NUMERI] = posizione;
    if (!salta(voce, posizione, quanti[NUMERI] * static_cast<long>(larghezza)))
        return false;
    inizio[STRINGHE] = posizione;
    if (quanti[STRINGHE] != 0 && !salta(voce, posizione, quanti[STRINGHE] * 2L))
        return false;
    inizio[TABELLA] = posizione;
    if (quanti[STRINGHE] != 0 && !salta(voce, posizione, quanti[TABELLA]))
        return false;
    salta(voce, posizione, quanti[TABELLA] % 2);
    return parteEstesa(voce, posizione, larghezza);
}

// Whether string capability i is there.
bool stringaPresente(const std::string& voce, const size_t (&inizio)[PARTI], const int (&quanti)[PARTI], int i)
{
    return i < quanti[STRINGHE] &&
           lunghezzaStringa(voce, inizio[TABELLA], quanti[TABELLA],
                            corto(voce, inizio[STRINGHE] + static_cast<size_t>(i) * 2)) != 0;
}

// A generic entry ("gn") that cannot move the cursor and clear: ncurses asks
// for something more specific and opens no terminal with it.
bool soloGenerica(const std::string& voce, const size_t (&inizio)[PARTI], const int (&quanti)[PARTI])
{
    const bool generica = quanti[BOOLEANI] > GENERICO && voce[inizio[BOOLEANI] + GENERICO] == 1;
    const bool muove = stringaPresente(voce, inizio, quanti, CUP) ||
                       (stringaPresente(voce, inizio, quanti, CUD1) && stringaPresente(voce, inizio, quanti, HOME));
    return generica && !(muove && stringaPresente(voce, inizio, quanti, CLEAR));
}

} // namespace

bool voceValida(const std::string& voce)
{
    size_t inizio[PARTI] = {}, larghezza = 2;
    int quanti[PARTI] = {};
    return voce.size() <= static_cast<size_t>(MASSIMO_VOCE) && disponi(voce, inizio, quanti, larghezza);
}

int quantiColoriNellaVoce(const std::string& voce)
{
    size_t inizio[PARTI] = {}, larghezza = 2;
    int quanti[PARTI] = {};
    if (voce.size() > static_cast<size_t>(MASSIMO_VOCE) || !disponi(voce, inizio, quanti, larghezza) ||
        soloGenerica(voce, inizio, quanti) || quanti[NUMERI] <= COLORS)
        return 0;
    return std::max(0, numero(voce, inizio[NUMERI] + COLORS * larghezza, larghezza));
}
