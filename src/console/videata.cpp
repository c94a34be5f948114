// The screen model: what the terminal shows, cell by cell, and the bytes that
// bring it to what the program's output draws, sent as a difference where the
// model follows the output, else as written or repainted whole.
#include "videata.h"

#include "terminale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A cell is its character; this bit, set, says it is drawn in reverse video
// (the insertion point). The program writes plain ASCII only.
const char INVERSO = static_cast<char>(0x80);
const char VUOTA = ' ';

// What the terminal shows: its cells row after row, and the cursor. A cursor
// column equal to the width is the end of a row after its last cell was
// written: the next character goes to the next row (the terminal waits to wrap).
std::string mostrata;
int righeMostrate = 0, colonneMostrate = 0;
int rigaMostrata = 0, colonnaMostrata = 0;
bool conosciuta = false;
bool puntoMostrato = false;
// What the terminal will show once the send being built is written. Between
// sends it equals mostrata wherever that is known, so that a send draws on
// it in place and copies back only the rows it touched: a key costs what it
// changes, not a copy of the whole screen.
std::string prossima;
// Whether a key was awaited at the last send: a redraw draws the insertion
// point again wherever the cursor then stands.
bool puntoVoluto = false;
// The rows that the output being followed has touched: only those can differ
// from what the terminal shows (curses keeps the same account). The first and
// the last of them bound the walks over the rows: a key typed touches one.
std::vector<char> righeToccate;
int primaToccata = 0, ultimaToccata = -1;
// The rows known to be blank through and through, of prossima and of
// mostrata: a clear fills only the rows that are not, and a row blank on
// both sides is passed over without a comparison or a copy. A row touched
// may no longer be blank.
std::vector<char> vuoteProssime, vuoteMostrate;
// Whether the output being followed, sent as written, would leave on the
// terminal what the model draws. Two things break that: a backspace where a
// terminal does not go back one character (see disegna), and a scroll where
// the terminal brings the new row in its own colours rather than the
// program's (senzaFondo).
bool fedele = true;
bool scorreSenzaFondo = false;

size_t cella(int colonne, int riga, int colonna)
{
    return static_cast<size_t>(riga) * static_cast<size_t>(colonne) + static_cast<size_t>(colonna);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the first row, then the last
void allargaToccate(int prima, int ultima)
{
    primaToccata = std::min(primaToccata, prima);
    ultimaToccata = std::max(ultimaToccata, ultima);
}

void tocca(int riga)
{
    if (riga >= 0 && static_cast<size_t>(riga) < righeToccate.size()) {
        righeToccate[static_cast<size_t>(riga)] = 1;
        vuoteProssime[static_cast<size_t>(riga)] = 0;
        allargaToccate(riga, riga);
    }
}

void toccaTutte()
{
    righeToccate.assign(righeToccate.size(), 1);
    allargaToccate(0, static_cast<int>(righeToccate.size()) - 1);
}

// The rows from da to a (excluded) made blank, filling those not blank yet.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cells, their width, then which rows
void svuotaRighe(std::string& celle, int colonne, int da, int a)
{
    const size_t larghezza = static_cast<size_t>(colonne);
    for (size_t r = static_cast<size_t>(da); r < static_cast<size_t>(a); ++r) {
        if (!vuoteProssime[r])
            std::memset(&celle[r * larghezza], VUOTA, larghezza);
        vuoteProssime[r] = 1;
        righeToccate[r] = 1;
    }
    allargaToccate(da, a - 1);
}

// A line feed on the last row scrolls the screen up by one.
void aCapo(std::string& celle, int colonne, int& riga)
{
    if (cella(colonne, riga + 1, 0) < celle.size()) {
        ++riga;
        return;
    }
    celle.erase(0, static_cast<size_t>(colonne));
    celle.append(static_cast<size_t>(colonne), VUOTA);
    vuoteProssime.erase(vuoteProssime.begin());
    vuoteProssime.push_back(1);
    toccaTutte();
    if (scorreSenzaFondo)
        fedele = false;
}

void svuota(std::string& celle, size_t da, size_t a) { celle.replace(da, a - da, a - da, VUOTA); }

// A control sequence's numbers: ESC [ 12 ; 3 H gives 12 and 3; none given is 0.
std::vector<int> parametri(const std::string& testo)
{
    std::vector<int> numeri(1, 0);
    for (char c : testo) {
        if (c == ';')
            numeri.push_back(0);
        else if (std::isdigit(static_cast<unsigned char>(c)))
            numeri.back() = std::min(9999, numeri.back() * 10 + (c - '0'));
    }
    return numeri;
}

// Only the insertion point's attribute (SGR_PUNTO) matters here: every other
// attribute the program sets is its colours, the same for every cell. 38 and
// 48 carry a colour of their own.
void selezionaGrafica(const std::vector<int>& numeri, char& penna)
{
    for (size_t i = 0; i < numeri.size(); ++i) {
        if (numeri[i] == 0 || numeri[i] == SGR_PUNTO_VIA)
            penna = 0;
        else if (numeri[i] == SGR_PUNTO)
            penna = INVERSO;
        else if ((numeri[i] == 38 || numeri[i] == 48) && i + 1 < numeri.size())
            i += numeri[i + 1] == 2 ? 4 : 2;
    }
}

// ESC [ J and ESC [ K: 0 from the cursor on, 1 up to it, 2 all.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cells, their width, then the cursor, as everywhere here
void cancella(std::string& celle, int colonne, int riga, int colonna, int modo, bool soloRiga)
{
    const int righe = static_cast<int>(celle.size()) / colonne;
    if (!soloRiga && modo == 2) {
        svuotaRighe(celle, colonne, 0, righe);
        return;
    }
    const size_t qui = cella(colonne, riga, std::min(colonna, colonne - 1));
    if (modo == 0)
        svuota(celle, qui, cella(colonne, riga + 1, 0));
    else if (modo == 1)
        svuota(celle, cella(colonne, riga, 0), qui + 1);
    else
        svuota(celle, cella(colonne, riga, 0), cella(colonne, riga + 1, 0));
    tocca(riga);
    // The rows before or after the cursor's go whole.
    if (!soloRiga && modo == 1)
        svuotaRighe(celle, colonne, 0, riga);
    if (!soloRiga && modo == 0)
        svuotaRighe(celle, colonne, riga + 1, righe);
}

// One control sequence, ESC [ parameters and a final byte, starting at da;
// false for one this model does not follow.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cells, their width, then the cursor, as everywhere here
bool sequenza(std::string& celle, int colonne, int& riga, int& colonna, char& penna,
              const std::string& byte, size_t& da)
{
    if (da + 1 >= byte.size() || byte[da + 1] != '[')
        return false;
    size_t fine = da + 2;
    while (fine < byte.size() && (byte[fine] < 0x40 || byte[fine] > 0x7e))
        ++fine;
    if (fine == byte.size())
        return false;
    const std::string testo = byte.substr(da + 2, fine - da - 2);
    const std::vector<int> n = parametri(testo);
    const int righe = static_cast<int>(celle.size()) / colonne;
    const int passo = std::max(1, n[0]);
    // A move starts from the last cell where the cursor waits to wrap.
    const int qui = std::min(colonna, colonne - 1);
    da = fine;
    switch (byte[fine]) {
    case 'H':
        riga = std::min(righe, std::max(1, n[0])) - 1;
        colonna = std::min(colonne, std::max(1, n.size() > 1 ? n[1] : 1)) - 1;
        return true;
    case 'A': riga = std::max(0, riga - passo), colonna = qui; return true;
    case 'B': riga = std::min(righe - 1, riga + passo), colonna = qui; return true;
    case 'C': colonna = std::min(colonne - 1, qui + passo); return true;
    case 'D': colonna = std::max(0, qui - passo); return true;
    case 'J': cancella(celle, colonne, riga, qui, n[0], false); return true;
    case 'K': cancella(celle, colonne, riga, qui, n[0], true); return true;
    case 'm': selezionaGrafica(n, penna); return true;
    case 'h':
    case 'l':
        // The alternate screen, the cursor shown or hidden: no cell changes
        // but for the alternate screen's, which the clear that follows wipes.
        if (testo == "?1049" && byte[fine] == 'h')
            svuotaRighe(celle, colonne, 0, righe);
        return testo.rfind('?', 0) == 0;
    default: return false;
    }
}

// A backspace as the program means it: back over the character before the
// cursor. Where the cursor waits to wrap, that is the row's last cell; at the
// start of a row that a field wrapped into, the last cell of the row above.
// A terminal goes one cell further back from the first, and nowhere from the
// second: there the bytes as written are not what is meant.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the width, then the cursor
void indietroDiUno(int colonne, int& riga, int& colonna)
{
    if (colonna == colonne) {
        colonna = colonne - 1;
        fedele = false;
    } else if (colonna == 0 && riga > 0) {
        --riga;
        colonna = colonne - 1;
        fedele = false;
    } else {
        colonna = std::max(0, colonna - 1);
    }
}

bool stampabile(char c) { return c >= 0x20 && c < 0x7f; }

// A run of printable characters, written row by row as the terminal wraps it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cells, their width, then the cursor, as everywhere here
void scriviTesto(std::string& celle, int colonne, int& riga, int& colonna, const char* testo, size_t quanti,
                 char penna)
{
    while (quanti > 0) {
        if (colonna == colonne) {
            colonna = 0;
            aCapo(celle, colonne, riga);
        }
        const size_t qui = std::min(quanti, static_cast<size_t>(colonne - colonna));
        char* prima = &celle[cella(colonne, riga, colonna)];
        std::memcpy(prima, testo, qui);
        for (size_t k = 0; penna != 0 && k < qui; ++k)
            prima[k] = static_cast<char>(prima[k] | penna);
        tocca(riga);
        colonna += static_cast<int>(qui);
        testo += qui;
        quanti -= qui;
    }
}

// Writes byte on the cells as a terminal does (with its own line ends: a
// line feed goes to the start of the next row), backspaces as the program
// means them; false where it holds something this model does not follow.
bool disegna(std::string& celle, int colonne, int& riga, int& colonna, const std::string& byte)
{
    char penna = 0;
    for (size_t i = 0; i < byte.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(byte[i]);
        if (stampabile(byte[i])) {
            size_t fine = i + 1;
            while (fine < byte.size() && stampabile(byte[fine]))
                ++fine;
            scriviTesto(celle, colonne, riga, colonna, byte.data() + i, fine - i, penna);
            i = fine - 1;
        } else if (c == '\n') {
            colonna = 0;
            aCapo(celle, colonne, riga);
        } else if (c == '\r') {
            colonna = 0;
        } else if (c == '\b') {
            indietroDiUno(colonne, riga, colonna);
        } else if (c == '\t') {
            colonna = std::min(colonne - 1, (std::min(colonna, colonne - 1) / 8 + 1) * 8);
        } else if (c != 0x1b || !sequenza(celle, colonne, riga, colonna, penna, byte, i)) {
            return false;
        }
    }
    return true;
}

// The screen after uscita and the insertion point: from what the terminal
// shows, where that is known at this size, else from uscita's last clear.
// The point stands where the next character will go; where that is past the
// end of a row (the last cell was just written), there is none to draw on.
bool bersaglio(const std::string& uscita, int righe, int colonne, bool conPunto, std::string& celle,
               int& riga, int& colonna)
{
    std::string daDisegnare = uscita;
    righeToccate.assign(static_cast<size_t>(righe), 0);
    primaToccata = righe;
    ultimaToccata = -1;
    fedele = true;
    if (conosciuta && righe == righeMostrate && colonne == colonneMostrate) {
        // celle is prossima, which already holds what the terminal shows.
        riga = rigaMostrata;
        colonna = colonnaMostrata;
        if (puntoMostrato) {
            celle[cella(colonne, riga, colonna)] = VUOTA;
            tocca(riga);
        }
    } else {
        toccaTutte();
        size_t pulizia = uscita.rfind(PULISCI_SCHERMO);
        if (pulizia == std::string::npos)
            return false;
        celle.assign(cella(colonne, righe, 0), VUOTA);
        vuoteProssime.assign(static_cast<size_t>(righe), 1);
        riga = colonna = 0;
        daDisegnare.erase(0, pulizia);
    }
    if (!disegna(celle, colonne, riga, colonna, daDisegnare))
        return false;
    if (conPunto && colonna < colonne) {
        celle[cella(colonne, riga, colonna)] = static_cast<char>(VUOTA | INVERSO);
        tocca(riga);
    }
    return true;
}

// A move of the terminal's cursor along its row.
void lungoLaRiga(std::string& invio, int passi)
{
    if (passi != 0)
        invio += "\x1b[" + (std::abs(passi) == 1 ? "" : std::to_string(std::abs(passi))) + (passi > 0 ? "C" : "D");
}

// The move of the terminal's cursor from (riga, colonna) to (r, c). One
// column back, before anything else is written, is a backspace: that is
// Backspace's echo. Down, it goes by line feeds (the terminal adds the
// carriage return): a screen reader hears a line end there, where the text
// of two rows would otherwise run into one word ("mariocellulare"). Where
// the cursor waits to wrap, only a move to a place is sure on every terminal.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): from where to where, rows before columns
void vaiA(std::string& invio, int& riga, int& colonna, int r, int c, int colonne)
{
    if (r == riga && c == colonna)
        return;
    if (r == riga && colonna < colonne) {
        if (c - colonna == -1 && invio.empty())
            invio += '\b';
        else
            lungoLaRiga(invio, c - colonna);
    } else if (r > riga) {
        invio.append(static_cast<size_t>(r - riga), '\n');
        lungoLaRiga(invio, c);
    } else if (r == 0 && c == 0) {
        invio += "\x1b[H";
    } else {
        invio += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
    }
    riga = r;
    colonna = c;
}

void cambiaPenna(std::string& invio, bool& inversa, bool voluta)
{
    if (inversa != voluta)
        invio += sgr(voluta ? SGR_PUNTO : SGR_PUNTO_VIA);
    inversa = voluta;
}

// Writes the cells of dopo from da to a (excluded) on row r, the cursor there.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): what is sent and where, then which cells
void scriviCelle(std::string& invio, bool& inversa, int& colonna, const std::string& dopo, size_t inizioRiga,
                 int da, int a)
{
    for (int c = da; c < a; ++c) {
        const char contenuto = dopo[inizioRiga + static_cast<size_t>(c)];
        cambiaPenna(invio, inversa, (contenuto & INVERSO) != 0);
        invio += static_cast<char>(contenuto & ~INVERSO);
        ++colonna;
    }
}

// Rows are long and mostly alike: their cells are compared eight at a time
// (a memcmp of eight is one load and one comparison each side).
// How many cells of a and b, n long, are alike from the first on.
int ugualiDallInizio(const char* a, const char* b, int n)
{
    int i = 0;
    while (i + 8 <= n && std::memcmp(a + i, b + i, 8) == 0)
        i += 8;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The cell from which a and b, n long, are alike to their end.
int ugualiFinoAllaFine(const char* a, const char* b, int n)
{
    int i = n;
    while (i >= 8 && std::memcmp(a + i - 8, b + i - 8, 8) == 0)
        i -= 8;
    while (i > 0 && a[i - 1] == b[i - 1])
        --i;
    return i;
}

// Where a row of dopo is blank to its end, in the program's colours, if that
// is before ultimo, the end of what changed on it; else the row's width
// (then nothing is erased). Most changed rows end in text, or in blanks that
// a comparison with a blank row passes at once.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the row where it starts, its width, where its change ends
int vuotaDa(const std::string& dopo, size_t inizioRiga, int colonne, int ultimo)
{
    static std::string bianca;
    if (bianca.size() < static_cast<size_t>(colonne))
        bianca.assign(static_cast<size_t>(colonne), VUOTA);
    const char* riga = dopo.data() + inizioRiga;
    if (riga[ultimo - 1] != VUOTA ||
        std::memcmp(riga + ultimo, bianca.data(), static_cast<size_t>(colonne - ultimo)) != 0)
        return colonne;
    return ugualiFinoAllaFine(riga, bianca.data(), ultimo);
}

// The bytes that change what the terminal shows into dopo, row by row: on
// each row from its first changed cell to its last, and a blank end of a row
// erased where the terminal erases in the program's colours.
std::string differenza(const std::string& dopo, int rigaDopo, int colonnaDopo, bool senzaFondo)
{
    const int colonne = colonneMostrate;
    std::string invio;
    int riga = rigaMostrata, colonna = colonnaMostrata;
    bool inversa = false;
    for (int r = primaToccata; r <= ultimaToccata; ++r) {
        const size_t qui = static_cast<size_t>(r);
        if (!righeToccate[qui] || (vuoteProssime[qui] && vuoteMostrate[qui]))
            continue;
        const size_t inizio = cella(colonne, r, 0);
        // Most rows a clear touches come back as they were: compared whole first.
        if (std::memcmp(mostrata.data() + inizio, dopo.data() + inizio, static_cast<size_t>(colonne)) == 0)
            continue;
        const int primo = ugualiDallInizio(mostrata.data() + inizio, dopo.data() + inizio, colonne);
        const int ultimo = ugualiFinoAllaFine(mostrata.data() + inizio, dopo.data() + inizio, colonne);
        const int vuote = vuotaDa(dopo, inizio, colonne, ultimo);
        const bool cancellaFine = !senzaFondo && ultimo > vuote;
        vaiA(invio, riga, colonna, r, primo, colonne);
        scriviCelle(invio, inversa, colonna, dopo, inizio, primo, cancellaFine ? std::max(primo, vuote) : ultimo);
        if (cancellaFine) {
            cambiaPenna(invio, inversa, false);
            invio += "\x1b[K";
        }
    }
    cambiaPenna(invio, inversa, false);
    if (colonnaDopo == colonne) {
        // Waiting to wrap, as after the last cell of a row: that cell is written again.
        vaiA(invio, riga, colonna, rigaDopo, colonne - 1, colonne);
        scriviCelle(invio, inversa, colonna, dopo, cella(colonne, rigaDopo, 0), colonne - 1, colonne);
        cambiaPenna(invio, inversa, false);
    } else {
        vaiA(invio, riga, colonna, rigaDopo, colonnaDopo, colonne);
    }
    return invio;
}

// A cell written at the end of a row leaves the cursor waiting to wrap, where
// a step back would land one cell short: the cursor is put back in place.
std::string ritornaDopoUltima(int riga, int colonna, int colonne)
{
    if (colonna < colonne - 1)
        return INDIETRO;
    return "\x1b[" + std::to_string(riga + 1) + ";" + std::to_string(colonna + 1) + "H";
}

// The output as the program wrote it, after the erasing of an insertion point
// drawn before (a clear erases it itself), painted where the terminal needs
// it, and the point drawn after it: at (riga, colonna), the cursor after the
// output, where the model followed it (seguita).
std::string comeScritta(const std::string& uscita, int righe, int colonne, bool conPunto, bool senzaFondo,
                        bool seguita, int riga, int colonna)
{
    const bool daCancellare = puntoMostrato && uscita.rfind(PULISCI_SCHERMO, 0) != 0;
    std::string invio;
    if (daCancellare)
        invio = CURSORE_CANCELLATO +
                (conosciuta ? ritornaDopoUltima(rigaMostrata, colonnaMostrata, colonneMostrate) : INDIETRO);
    invio += senzaFondo ? conSchermoDipinto(uscita, righe, colonne) : uscita;
    if (!conPunto || (seguita && colonna == colonne))
        return invio;
    return invio + cursoreDisegnato() + (seguita ? ritornaDopoUltima(riga, colonna, colonne) : INDIETRO);
}

// What is left of the output before its last clear once the clear has wiped
// the screen: its modes and colours, which the clear keeps.
std::string soloComandi(const std::string& prima)
{
    std::string comandi;
    for (size_t i = prima.find("\x1b["); i != std::string::npos; i = prima.find("\x1b[", i + 1)) {
        size_t fine = i + 2;
        while (fine < prima.size() && (prima[fine] < 0x40 || prima[fine] > 0x7e))
            ++fine;
        if (fine < prima.size() && (prima[fine] == 'm' || prima[fine] == 'h' || prima[fine] == 'l'))
            comandi.append(prima, i, fine + 1 - i);
    }
    return comandi;
}

// The screen dopo drawn on a cleared terminal (painted first where it erases
// in its own colours), cell by cell: where the output as written would not
// leave dopo on the terminal.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the output, the size, then where the cursor ends
std::string ridipinta(const std::string& uscita, int righe, int colonne, const std::string& dopo, int riga,
                      int colonna, bool senzaFondo)
{
    const std::string pulisci = PULISCI_SCHERMO;
    std::string invio = soloComandi(uscita.substr(0, uscita.rfind(pulisci)));
    invio += senzaFondo ? conSchermoDipinto(pulisci, righe, colonne) : pulisci;
    mostrata.assign(cella(colonne, righe, 0), VUOTA);
    vuoteMostrate.assign(static_cast<size_t>(righe), 1);
    righeMostrate = righe;
    colonneMostrate = colonne;
    rigaMostrata = colonnaMostrata = 0;
    toccaTutte();
    return invio + differenza(dopo, riga, colonna, senzaFondo);
}

// What the terminal shows becomes what was sent: only the touched rows where
// the rest is the same already.
void mostraProssima(bool soloToccate)
{
    if (!soloToccate || mostrata.size() != prossima.size()) {
        mostrata = prossima;
        vuoteMostrate = vuoteProssime;
        return;
    }
    const size_t colonne = static_cast<size_t>(colonneMostrate);
    for (int riga = primaToccata; riga <= ultimaToccata; ++riga) {
        const size_t r = static_cast<size_t>(riga);
        if (righeToccate[r] && !(vuoteProssime[r] && vuoteMostrate[r]))
            std::memcpy(&mostrata[r * colonne], &prossima[r * colonne], colonne);
        vuoteMostrate[r] = vuoteProssime[r];
    }
}

} // namespace

std::string versoLaVideata(const std::string& uscita, int righe, int colonne, bool conPunto, bool senzaFondo)
{
    std::string& dopo = prossima;
    int riga = 0, colonna = 0;
    scorreSenzaFondo = senzaFondo;
    const bool seguita = righe > 0 && colonne > 0 &&
                         bersaglio(uscita, righe, colonne, conPunto, dopo, riga, colonna);
    const bool stessa = conosciuta && righe == righeMostrate && colonne == colonneMostrate;
    std::string invio;
    if (seguita && stessa)
        invio = differenza(dopo, riga, colonna, senzaFondo);
    else if (seguita && !fedele)
        invio = ridipinta(uscita, righe, colonne, dopo, riga, colonna, senzaFondo);
    else
        invio = comeScritta(uscita, righe, colonne, conPunto, senzaFondo, seguita, riga, colonna);
    conosciuta = seguita;
    righeMostrate = righe;
    colonneMostrate = colonne;
    mostraProssima(seguita && stessa);
    rigaMostrata = riga;
    colonnaMostrata = colonna;
    puntoMostrato = conPunto && !(seguita && colonna == colonne);
    puntoVoluto = conPunto;
    return invio;
}

std::string videataRidisegnata(const std::string& schermo, int righe, int colonne, bool senzaFondo)
{
    const bool conPunto = puntoVoluto;
    dimenticaVideata();
    return versoLaVideata(schermo, righe, colonne, conPunto, senzaFondo);
}

bool puntoSulloSchermo() { return puntoMostrato; }

void dimenticaVideata()
{
    conosciuta = false;
    puntoMostrato = false;
}
