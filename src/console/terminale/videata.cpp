// The screen model: what the terminal shows, cell by cell, and the bytes that
// bring it to what the program's output draws, sent as a difference where the
// model follows the output, else as written or repainted whole.
#include "videata.h"

#include "sequenze.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A cell is its character; this bit, set, says it is drawn in reverse video
// (the insertion point). The program writes plain ASCII only.
const char INVERSO = static_cast<char>(0x80);
const char VUOTA = ' ';
// A tab goes to the next of the terminal's stops, one every this many columns.
const int TABULAZIONE = 8;

// A place on the screen. A column equal to the width is the end of a row
// after its last cell was written: the next character goes to the next row
// (the terminal waits to wrap).
struct Posto {
    int riga = 0, colonna = 0;
};

// What the terminal shows: its cells row after row, the rows known blank
// through and through, its size and its cursor.
struct Mostrata {
    std::string celle;
    std::vector<char> vuote;
    int righe = 0, colonne = 0;
    Posto cursore;
    bool conosciuta = false; // false before the first screen, for a redraw, and after output not followed
    bool puntoDisegnato = false; // the insertion point is drawn on it
    bool puntoVoluto = false; // a key was awaited at the last send: a redraw draws the point again
};

// What the terminal will show once the send being built is written: the
// output drawn on the cells as a terminal draws it. Between sends its cells
// equal what the terminal shows wherever that is known, so that a send draws
// on them in place and copies back only the rows it touched: a key costs what
// it changes, not a copy of the whole screen.
struct Prossima {
    std::string celle;
    std::vector<char> vuote; // as Mostrata's; a row touched may no longer be blank
    int colonne = 0;
    Posto cursore;           // where the output being followed leaves the cursor
    // The rows the output has touched: only those can differ from what the
    // terminal shows (curses keeps the same account). The first and the last
    // of them bound the walks over the rows: a key typed touches one.
    std::vector<char> toccate;
    int primaToccata = 0, ultimaToccata = -1;
    // Whether the output, sent as written, would leave on the terminal what
    // is drawn here. Two things break that: a backspace where a terminal does
    // not go back one character (see indietroDiUno), and a scroll where the
    // terminal brings the new row in its own colours (senzaFondo).
    bool fedele = true;
    bool senzaFondo = false;
    std::string bianca; // a blank row at least as wide as the screen, to compare rows with
};

Mostrata mostrata;
Prossima prossima;

// The index of the cell at riga and colonna, on a screen colonne wide.
size_t cella(int colonne, int riga, int colonna)
{
    return static_cast<size_t>(riga) * static_cast<size_t>(colonne) + static_cast<size_t>(colonna);
}

// How many cells a screen of righe by colonne holds.
size_t celleDi(int righe, int colonne) { return static_cast<size_t>(righe) * static_cast<size_t>(colonne); }

// --- drawing the output on prossima, as a terminal draws it -----------------

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the first row, then the last
void allargaToccate(int prima, int ultima)
{
    prossima.primaToccata = std::min(prossima.primaToccata, prima);
    prossima.ultimaToccata = std::max(prossima.ultimaToccata, ultima);
}

void tocca(int riga)
{
    if (riga >= 0 && static_cast<size_t>(riga) < prossima.toccate.size()) {
        prossima.toccate[static_cast<size_t>(riga)] = 1;
        prossima.vuote[static_cast<size_t>(riga)] = 0;
        allargaToccate(riga, riga);
    }
}

void toccaTutte()
{
    prossima.toccate.assign(prossima.toccate.size(), 1);
    allargaToccate(0, static_cast<int>(prossima.toccate.size()) - 1);
}

// The rows from da to a (excluded) made blank, filling those not blank yet.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the first row, then the one after the last
void svuotaRighe(int da, int a)
{
    const size_t larghezza = static_cast<size_t>(prossima.colonne);
    for (size_t r = static_cast<size_t>(da); r < static_cast<size_t>(a); ++r) {
        if (!prossima.vuote[r])
            std::memset(&prossima.celle[r * larghezza], VUOTA, larghezza);
        prossima.vuote[r] = 1;
        prossima.toccate[r] = 1;
    }
    allargaToccate(da, a - 1);
}

int righeProssime() { return static_cast<int>(prossima.celle.size()) / prossima.colonne; }

// A line feed on the last row scrolls the screen up by one.
void aCapo()
{
    Posto& qui = prossima.cursore;
    if (qui.riga + 1 < righeProssime()) {
        ++qui.riga;
        return;
    }
    prossima.celle.erase(0, static_cast<size_t>(prossima.colonne));
    prossima.celle.append(static_cast<size_t>(prossima.colonne), VUOTA);
    prossima.vuote.erase(prossima.vuote.begin());
    prossima.vuote.push_back(1);
    toccaTutte();
    if (prossima.senzaFondo)
        prossima.fedele = false;
}

// The clear the program writes (cursor home, then the whole screen erased),
// starting at da: then da is its last byte. The only sequence the program
// writes after taking the terminal; anything else is output this model does
// not follow (false).
bool disegnaPulizia(const std::string& uscita, size_t& da)
{
    const size_t lunghezza = std::strlen(PULISCI_SCHERMO);
    if (uscita.compare(da, lunghezza, PULISCI_SCHERMO) != 0)
        return false;
    prossima.cursore = Posto();
    svuotaRighe(0, righeProssime());
    da += lunghezza - 1;
    return true;
}

// A backspace as the program means it: back over the character before the
// cursor. Where the cursor waits to wrap, that is the row's last cell; at the
// start of a row that a field wrapped into, the last cell of the row above.
// A terminal goes one cell further back from the first, and nowhere from the
// second: there the bytes as written are not what is meant.
void indietroDiUno()
{
    Posto& cursore = prossima.cursore;
    const int colonne = prossima.colonne;
    if (cursore.colonna == colonne) {
        cursore.colonna = colonne - 1;
        prossima.fedele = false;
    } else if (cursore.colonna == 0 && cursore.riga > 0) {
        --cursore.riga;
        cursore.colonna = colonne - 1;
        prossima.fedele = false;
    } else {
        cursore.colonna = std::max(0, cursore.colonna - 1);
    }
}

bool stampabile(char c) { return c >= 0x20 && c < 0x7f; }

// A run of printable characters, written row by row as the terminal wraps it.
void scriviTesto(const char* testo, size_t quanti)
{
    Posto& cursore = prossima.cursore;
    const int colonne = prossima.colonne;
    while (quanti > 0) {
        if (cursore.colonna == colonne) {
            cursore.colonna = 0;
            aCapo();
        }
        const size_t inRiga = std::min(quanti, static_cast<size_t>(colonne - cursore.colonna));
        std::memcpy(&prossima.celle[cella(colonne, cursore.riga, cursore.colonna)], testo, inRiga);
        tocca(cursore.riga);
        cursore.colonna += static_cast<int>(inRiga);
        testo += inRiga;
        quanti -= inRiga;
    }
}

// Writes uscita on prossima as a terminal does (with its own line ends: a
// line feed goes to the start of the next row), backspaces as the program
// means them; false where it holds something this model does not follow.
// The program writes text, line feeds, tabs, backspaces and its clear.
bool disegna(const std::string& uscita)
{
    for (size_t i = 0; i < uscita.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(uscita[i]);
        if (stampabile(uscita[i])) {
            size_t fine = i + 1;
            while (fine < uscita.size() && stampabile(uscita[fine]))
                ++fine;
            scriviTesto(uscita.data() + i, fine - i);
            i = fine - 1;
        } else if (c == '\n') {
            prossima.cursore.colonna = 0;
            aCapo();
        } else if (c == '\b') {
            indietroDiUno();
        } else if (c == '\t') {
            const int colonne = prossima.colonne;
            prossima.cursore.colonna =
                std::min(colonne - 1, (std::min(prossima.cursore.colonna, colonne - 1) / TABULAZIONE + 1) * TABULAZIONE);
        } else if (c != 0x1b || !disegnaPulizia(uscita, i)) {
            return false;
        }
    }
    return true;
}

// Whether what the terminal shows is known at this size: then prossima
// already holds it, and the output is drawn on it.
bool stessaMisura(int righe, int colonne)
{
    return mostrata.conosciuta && righe == mostrata.righe && colonne == mostrata.colonne;
}

// The screen after uscita and the insertion point, in prossima: from what
// the terminal shows, where that is known at this size, else from uscita's
// last clear. The point stands where the next character will go; where that
// is past the end of a row (the last cell was just written), there is none
// to draw on. False where the model cannot follow uscita.
bool bersaglio(const std::string& uscita, int righe, int colonne, bool conPunto)
{
    std::string daDisegnare = uscita;
    prossima.toccate.assign(static_cast<size_t>(righe), 0);
    prossima.primaToccata = righe;
    prossima.ultimaToccata = -1;
    prossima.fedele = true;
    if (stessaMisura(righe, colonne)) {
        prossima.cursore = mostrata.cursore;
        if (mostrata.puntoDisegnato) {
            prossima.celle[cella(colonne, prossima.cursore.riga, prossima.cursore.colonna)] = VUOTA;
            tocca(prossima.cursore.riga);
        }
    } else {
        toccaTutte();
        size_t pulizia = uscita.rfind(PULISCI_SCHERMO);
        if (pulizia == std::string::npos)
            return false;
        prossima.celle.assign(celleDi(righe, colonne), VUOTA);
        prossima.vuote.assign(static_cast<size_t>(righe), 1);
        prossima.colonne = colonne;
        prossima.cursore = Posto();
        daDisegnare.erase(0, pulizia);
    }
    if (!disegna(daDisegnare))
        return false;
    const Posto& qui = prossima.cursore;
    if (conPunto && qui.colonna < colonne) {
        prossima.celle[cella(colonne, qui.riga, qui.colonna)] = static_cast<char>(VUOTA | INVERSO);
        tocca(qui.riga);
    }
    return true;
}

// --- sending: the bytes that bring the terminal to prossima ------------------

// A send being written (its draft): its bytes, where they leave the
// terminal's cursor, and whether they leave it drawing in reverse video.
struct Stesura {
    std::string scritto;
    Posto cursore;
    bool inverso = false;
};

// The move of the terminal's cursor to dove, on a terminal colonne wide. One
// column back, before anything else is written, is a backspace: that is
// Backspace's echo. Down, it goes by line feeds (the terminal adds the
// carriage return): a screen reader hears a line end there, where the text
// of two rows would otherwise run into one word ("mariocellulare"). Where
// the cursor waits to wrap, only a move to a place is sure on every terminal.
void vaiA(Stesura& stesura, Posto dove, int colonne)
{
    Posto& qui = stesura.cursore;
    if (dove.riga == qui.riga && dove.colonna == qui.colonna)
        return;
    if (dove.riga == qui.riga && qui.colonna < colonne) {
        if (dove.colonna - qui.colonna == -1 && stesura.scritto.empty())
            stesura.scritto += '\b';
        else
            stesura.scritto += lungoLaRiga(dove.colonna - qui.colonna);
    } else if (dove.riga > qui.riga) {
        stesura.scritto.append(static_cast<size_t>(dove.riga - qui.riga), '\n');
        stesura.scritto += lungoLaRiga(dove.colonna);
    } else if (dove.riga == 0 && dove.colonna == 0) {
        stesura.scritto += CASA;
    } else {
        stesura.scritto += vaiAlPosto(dove.riga, dove.colonna);
    }
    qui = dove;
}

void cambiaInverso(Stesura& stesura, bool voluta)
{
    if (stesura.inverso != voluta)
        stesura.scritto += sgr(voluta ? SGR_PUNTO : SGR_PUNTO_VIA);
    stesura.inverso = voluta;
}

// Writes the cells of prossima from da to a (excluded) on the row that
// starts at inizioRiga, the cursor there.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where the row starts, then which of its cells
void scriviCelle(Stesura& stesura, size_t inizioRiga, int da, int a)
{
    for (int c = da; c < a; ++c) {
        const char contenuto = prossima.celle[inizioRiga + static_cast<size_t>(c)];
        cambiaInverso(stesura, (contenuto & INVERSO) != 0);
        stesura.scritto += static_cast<char>(contenuto & ~INVERSO);
        ++stesura.cursore.colonna;
    }
}

// How many cells of a and b, n long, are alike from the first on.
int ugualiDallInizio(const char* a, const char* b, int n)
{
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The cell from which a and b, n long, are alike to their end.
int ugualiFinoAllaFine(const char* a, const char* b, int n)
{
    int i = n;
    while (i > 0 && a[i - 1] == b[i - 1])
        --i;
    return i;
}

// Where riga, a row of prossima, is blank to its end, in the program's
// colours, if that is before ultimo, the end of what changed on it; else the
// row's width (then nothing is erased). Most changed rows end in text, or in
// blanks that a comparison with a blank row passes at once.
int vuotaDa(const char* riga, int ultimo)
{
    const int colonne = prossima.colonne;
    std::string& bianca = prossima.bianca;
    if (bianca.size() < static_cast<size_t>(colonne))
        bianca.assign(static_cast<size_t>(colonne), VUOTA);
    if (riga[ultimo - 1] != VUOTA ||
        std::memcmp(riga + ultimo, bianca.data(), static_cast<size_t>(colonne - ultimo)) != 0)
        return colonne;
    return ugualiFinoAllaFine(riga, bianca.data(), ultimo);
}

// The bytes that change what the terminal shows into prossima, row by row:
// on each row from its first changed cell to its last, and a blank end of a
// row erased where the terminal erases in the program's colours.
std::string differenza()
{
    const int colonne = mostrata.colonne;
    Stesura stesura;
    stesura.cursore = mostrata.cursore;
    for (int r = prossima.primaToccata; r <= prossima.ultimaToccata; ++r) {
        const size_t riga = static_cast<size_t>(r);
        if (!prossima.toccate[riga] || (prossima.vuote[riga] && mostrata.vuote[riga]))
            continue;
        const size_t inizio = cella(colonne, r, 0);
        const char* prima = mostrata.celle.data() + inizio;
        const char* dopo = prossima.celle.data() + inizio;
        // Most rows a clear touches come back as they were: compared whole first.
        if (std::memcmp(prima, dopo, static_cast<size_t>(colonne)) == 0)
            continue;
        const int primo = ugualiDallInizio(prima, dopo, colonne);
        const int ultimo = ugualiFinoAllaFine(prima, dopo, colonne);
        const int inizioBianco = vuotaDa(dopo, ultimo);
        const bool cancellaFine = !prossima.senzaFondo && ultimo > inizioBianco;
        vaiA(stesura, Posto{r, primo}, colonne);
        scriviCelle(stesura, inizio, primo, cancellaFine ? std::max(primo, inizioBianco) : ultimo);
        if (cancellaFine) {
            cambiaInverso(stesura, false);
            stesura.scritto += CANCELLA_FINE_RIGA;
        }
    }
    cambiaInverso(stesura, false);
    const Posto dove = prossima.cursore;
    if (dove.colonna == colonne) {
        // Waiting to wrap, as after the last cell of a row: that cell is written again.
        vaiA(stesura, Posto{dove.riga, colonne - 1}, colonne);
        scriviCelle(stesura, cella(colonne, dove.riga, 0), colonne - 1, colonne);
        cambiaInverso(stesura, false);
    } else {
        vaiA(stesura, dove, colonne);
    }
    return stesura.scritto;
}

// A cell written at the end of a row leaves the cursor waiting to wrap, where
// a step back would land one cell short: the cursor is put back in place.
std::string ritornaDopoUltima(Posto dove, int colonne)
{
    if (dove.colonna < colonne - 1)
        return INDIETRO;
    return vaiAlPosto(dove.riga, dove.colonna);
}

// The output as the program wrote it, after the erasing of an insertion point
// drawn before (a clear erases it itself), painted where the terminal needs
// it, and the point drawn after it: at prossima's cursor, where the model
// followed the output (seguita).
std::string comeScritta(const std::string& uscita, int righe, int colonne, bool conPunto, bool seguita)
{
    const bool daCancellare = mostrata.puntoDisegnato && uscita.rfind(PULISCI_SCHERMO, 0) != 0;
    std::string invio;
    if (daCancellare)
        invio = CANCELLA_PUNTO +
                (mostrata.conosciuta ? ritornaDopoUltima(mostrata.cursore, mostrata.colonne) : INDIETRO);
    invio += prossima.senzaFondo ? conSchermoDipinto(uscita, righe, colonne) : uscita;
    if (!conPunto || (seguita && prossima.cursore.colonna == colonne))
        return invio;
    return invio + disegnaPunto() + (seguita ? ritornaDopoUltima(prossima.cursore, colonne) : INDIETRO);
}

// What is left of the output before its last clear once the clear has wiped
// the screen: its modes and colours, which the clear keeps.
std::string soloComandi(const std::string& prima)
{
    std::string comandi;
    for (size_t i = prima.find(CSI); i != std::string::npos; i = prima.find(CSI, i + 1)) {
        const size_t fine = fineDellaSequenza(prima, i);
        if (fine < prima.size() && (prima[fine] == 'm' || prima[fine] == 'h' || prima[fine] == 'l'))
            comandi.append(prima, i, fine + 1 - i);
    }
    return comandi;
}

// prossima drawn on a cleared terminal (painted first where it erases in
// its own colours), cell by cell: where the output as written would not
// leave prossima on the terminal.
std::string ridipinta(const std::string& uscita, int righe, int colonne)
{
    const std::string pulisci = PULISCI_SCHERMO;
    std::string invio = soloComandi(uscita.substr(0, uscita.rfind(pulisci)));
    invio += prossima.senzaFondo ? conSchermoDipinto(pulisci, righe, colonne) : pulisci;
    mostrata.celle.assign(celleDi(righe, colonne), VUOTA);
    mostrata.vuote.assign(static_cast<size_t>(righe), 1);
    mostrata.righe = righe;
    mostrata.colonne = colonne;
    mostrata.cursore = Posto();
    toccaTutte();
    return invio + differenza();
}

// What the terminal shows becomes what was sent: only the touched rows where
// the rest is the same already.
void mostraProssima(bool soloToccate)
{
    if (!soloToccate || mostrata.celle.size() != prossima.celle.size()) {
        mostrata.celle = prossima.celle;
        mostrata.vuote = prossima.vuote;
        return;
    }
    const size_t colonne = static_cast<size_t>(mostrata.colonne);
    for (int riga = prossima.primaToccata; riga <= prossima.ultimaToccata; ++riga) {
        const size_t r = static_cast<size_t>(riga);
        if (prossima.toccate[r] && !(prossima.vuote[r] && mostrata.vuote[r]))
            std::memcpy(&mostrata.celle[r * colonne], &prossima.celle[r * colonne], colonne);
        mostrata.vuote[r] = prossima.vuote[r];
    }
}

// The three ways a send goes out, chosen here and nowhere else:
// - the difference, where what the terminal shows is known at this size and
//   the model followed the output: only the cells that change are written,
//   and the first byte after a key is its echo;
// - repainted, where the model followed the output but the output, written
//   as it stands, would not leave the screen meant (a backspace a terminal
//   takes otherwise, a scroll in the terminal's own colours): the screen
//   cleared and drawn cell by cell;
// - as written, where the model cannot tell what the terminal shows (the
//   first screen, a new size, output it does not follow): the program's own
//   bytes, painted where the terminal needs it, the point drawn after them.
enum Modo { DIFFERENZA, RIDIPINTA, COME_SCRITTA };

Modo modoDiInvio(bool seguita, bool stessa)
{
    if (seguita && stessa)
        return DIFFERENZA;
    if (seguita && !prossima.fedele)
        return RIDIPINTA;
    return COME_SCRITTA;
}

} // namespace

std::string versoLaVideata(const std::string& uscita, int righe, int colonne, bool conPunto, bool senzaFondo)
{
    prossima.senzaFondo = senzaFondo;
    const bool stessa = stessaMisura(righe, colonne);
    const bool seguita = righe > 0 && colonne > 0 && bersaglio(uscita, righe, colonne, conPunto);
    std::string invio;
    switch (modoDiInvio(seguita, stessa)) {
    case DIFFERENZA: invio = differenza(); break;
    case RIDIPINTA: invio = ridipinta(uscita, righe, colonne); break;
    case COME_SCRITTA: invio = comeScritta(uscita, righe, colonne, conPunto, seguita); break;
    }
    mostrata.conosciuta = seguita;
    mostrata.righe = righe;
    mostrata.colonne = colonne;
    mostraProssima(seguita && stessa);
    mostrata.cursore = prossima.cursore;
    mostrata.puntoDisegnato = conPunto && !(seguita && prossima.cursore.colonna == colonne);
    mostrata.puntoVoluto = conPunto;
    return invio;
}

std::string videataRidisegnata(const std::string& videata, int righe, int colonne, bool senzaFondo)
{
    const bool conPunto = mostrata.puntoVoluto;
    // What the terminal shows is forgotten: the screen goes whole.
    mostrata.conosciuta = false;
    mostrata.puntoDisegnato = false;
    return versoLaVideata(videata, righe, colonne, conPunto, senzaFondo);
}

bool puntoSulloSchermo() { return mostrata.puntoDisegnato; }
