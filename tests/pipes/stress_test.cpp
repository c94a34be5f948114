// Thousands of random but valid operations played against the real program
// through a pipe, with a model of the book kept here: a sorted list in which
// the newest of equal keys comes first. Every browse must show the model,
// record by record; every search and delete must end as the model says.
#include "avvio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Modello {
    std::vector<Contatto> libro;
    std::vector<std::vector<Contatto>> sfogliati; // the book at each browse of a non-empty book
    unsigned sfogliatiVuoti = 0;
    std::vector<std::string> ricerche;            // how each search on a non-empty book ends
    unsigned rifiutati = 0, eliminatiPrimi = 0, eliminatiAltri = 0;
    std::string tasti;
};

std::mt19937 caso;

int aCaso(int da, int a) { return std::uniform_int_distribution<int>(da, a)(caso); }

// Few letters, so that surnames repeat; blank and apostrophe to test the order.
std::string nomeACaso(int lunghezzaMassima)
{
    static const char lettere[] = "ab '";
    std::string nome;
    for (int i = aCaso(1, lunghezzaMassima); i > 0; --i)
        nome += lettere[aCaso(0, 3)];
    return nome;
}

// When set, the keys carry what a real user's fingers add and the program must
// take as nothing: Ctrl+C and Ctrl+\ in fields, at the menu and at the delete
// question, stray keys where they choose nothing, and Ctrl+C or Ctrl+\ as the
// key that ends a key wait.
bool disturbi = false;

// Zero to two keys, each from the given ones, that the program at this point must ignore.
std::string rumore(const std::string& ignorati)
{
    std::string tasti;
    for (int i = disturbi ? aCaso(-3, 2) : 0; i > 0; --i)
        tasti += ignorati[static_cast<size_t>(aCaso(0, static_cast<int>(ignorati.size()) - 1))];
    return tasti;
}

const char RUMORE_CAMPO[] = "\x03\x1c";
const char RUMORE_MENU[] = "\x03\x1cx";
const char RUMORE_DOMANDA[] = "\x03\x1cx\r";

// A menu choice, after keys that choose nothing.
std::string allaScelta(char tasto) { return rumore(RUMORE_MENU) + tasto; }

// The keys that end `quante` key waits or pauses.
std::string attese(size_t quante)
{
    std::string tasti;
    for (size_t i = 0; i < quante; ++i)
        tasti += disturbi ? " \x03\x1c"[aCaso(0, 2)] : ' ';
    return tasti;
}

// As a user might type it: some letters in capitals.
std::string digitato(const std::string& nome)
{
    std::string testo;
    for (char c : nome) {
        if (c >= 'a' && c <= 'z' && aCaso(0, 2) == 0)
            c = static_cast<char>(c - 'a' + 'A');
        testo += rumore(RUMORE_CAMPO) + c;
    }
    return testo + rumore(RUMORE_CAMPO);
}

bool primaDi(const Contatto& nuovo, const Contatto& esistente)
{
    if (esistente.cognome != nuovo.cognome)
        return esistente.cognome > nuovo.cognome;
    return esistente.nome >= nuovo.nome;
}

void aggiungi(Modello& m)
{
    std::string numero;
    for (int i = aCaso(1, 14); i > 0; --i)
        numero += static_cast<char>('0' + aCaso(0, 9));
    Contatto nuovo{nomeACaso(3), nomeACaso(2), numero};
    // One statement per step: the random draws come in the same order with every compiler.
    m.tasti += allaScelta('a');
    m.tasti += digitato(nuovo.cognome) + "\r";
    m.tasti += digitato(nuovo.nome) + "\r";
    m.tasti += digitato(numero) + "\r";
    m.tasti += attese(1);
    if (m.libro.size() >= CAPIENZA_DETTA) {
        ++m.rifiutati;
        return;
    }
    auto posto = m.libro.begin();
    while (posto != m.libro.end() && !primaDi(nuovo, *posto))
        ++posto;
    m.libro.insert(posto, nuovo);
}

std::string cognomeDaCercare(const Modello& m)
{
    if (!m.libro.empty() && aCaso(0, 3) != 0)
        return m.libro[static_cast<size_t>(aCaso(0, static_cast<int>(m.libro.size()) - 1))].cognome;
    return nomeACaso(3);
}

void sfoglia(Modello& m)
{
    m.tasti += allaScelta('v') + attese(std::max<size_t>(m.libro.size(), 1));
    if (m.libro.empty())
        ++m.sfogliatiVuoti;
    else
        m.sfogliati.push_back(m.libro);
}

void cerca(Modello& m)
{
    if (m.libro.empty()) {
        m.tasti += allaScelta('c') + attese(1);
        return;
    }
    std::string cognome = cognomeDaCercare(m);
    size_t trovati = 0;
    for (const Contatto& c : m.libro)
        trovati += c.cognome == cognome;
    m.tasti += allaScelta('c');
    m.tasti += digitato(cognome) + "\r";
    m.tasti += attese(trovati + 1);
    m.ricerche.push_back(trovati == 0 ? "\n\n\tContatto non in lista!!!"
                                      : "\n\n\tContatti trovati : " + std::to_string(trovati));
}

void cancella(Modello& m)
{
    if (m.libro.empty()) {
        m.tasti += allaScelta('d') + attese(1);
        return;
    }
    std::string cognome = cognomeDaCercare(m);
    m.tasti += allaScelta('d');
    m.tasti += digitato(cognome) + "\r";
    // Offered: the matches from the second record on, then the first record.
    std::vector<size_t> candidati;
    for (size_t i = 1; i < m.libro.size(); ++i)
        if (m.libro[i].cognome == cognome)
            candidati.push_back(i);
    if (m.libro[0].cognome == cognome)
        candidati.push_back(0);
    if (candidati.empty()) {
        m.tasti += attese(1);
        return;
    }
    for (size_t i : candidati) {
        if (aCaso(0, 1) == 0) {
            m.tasti += rumore(RUMORE_DOMANDA);
            m.tasti += aCaso(0, 1) ? "n" : "N";
            continue;
        }
        m.tasti += rumore(RUMORE_DOMANDA);
        m.tasti += aCaso(0, 1) ? "s" : "S";
        m.tasti += attese(1);
        (i == 0 ? m.eliminatiPrimi : m.eliminatiAltri) += 1;
        m.libro.erase(m.libro.begin() + static_cast<long>(i));
        return;
    }
}

void operazioneACaso(Modello& m)
{
    // A small book grows; a larger one shrinks, so that browsing stays affordable.
    int pesoAggiunta = m.libro.size() < 40 ? 45 : 20;
    int scelta = aCaso(0, pesoAggiunta + 25 + 20 + 10 - 1);
    if (scelta < pesoAggiunta)
        aggiungi(m);
    else if (scelta < pesoAggiunta + 25)
        cancella(m);
    else if (scelta < pesoAggiunta + 45)
        cerca(m);
    else
        sfoglia(m);
}

std::string campo(const std::string& schermo, const std::string& etichetta)
{
    size_t p = schermo.find(etichetta);
    if (p == std::string::npos)
        return "?";
    p += etichetta.size();
    return schermo.substr(p, schermo.find('\n', p) - p);
}

// The contact a browse screen shows.
Contatto contattoMostrato(const std::string& schermo)
{
    return {campo(schermo, "\n\n\tCognome : "), campo(schermo, "\n\tNome : "),
            campo(schermo, "\n\tCellulare : ")};
}

std::string senzaBianchiInFondo(const std::string& testo)
{
    return testo.substr(0, testo.find_last_not_of(' ') + 1);
}

// A record as a model of the terminal shows it: each tab became blanks, and
// the blanks a name ends with cannot be told from the screen's.
Contatto contattoVisto(const SchermoVisto& s)
{
    std::string righe;
    for (const std::string& riga : s.testo)
        righe += "\n" + riga;
    const std::string tab(8, ' ');
    return {senzaBianchiInFondo(campo(righe, "\n" + tab + "Cognome : ")),
            senzaBianchiInFondo(campo(righe, "\n" + tab + "Nome : ")),
            senzaBianchiInFondo(campo(righe, "\n" + tab + "Cellulare : "))};
}

// A browse as shown, record by record, against the model's book at that moment.
void confrontaSfoglio(const std::vector<Contatto>& visti, const std::vector<Contatto>& attesi)
{
    ASSERT_EQ(visti.size(), attesi.size());
    for (size_t j = 0; j < visti.size(); ++j) {
        const Contatto &visto = visti[j], &atteso = attesi[j];
        ASSERT_TRUE(visto.cognome == atteso.cognome && visto.nome == atteso.nome &&
                    visto.numero == atteso.numero)
            << "record " << j + 1 << ": shown '" << visto.cognome << "' '" << visto.nome << "' "
            << visto.numero << ", expected '" << atteso.cognome << "' '" << atteso.nome << "' "
            << atteso.numero;
    }
}

// Plays the keys and checks the program's screens against the model.
void verifica(const Modello& m)
{
    Esito esito = eseguiConTubo(m.tasti, 300);
    ASSERT_TRUE(WIFEXITED(esito.stato) && WEXITSTATUS(esito.stato) == 1) << esito.stato;
    std::vector<std::string> s = schermi(esito.uscita);

    std::vector<std::vector<Contatto>> sfogliati;
    std::vector<std::string> ricerche;
    unsigned vuoti = 0;
    for (const std::string& schermo : s) {
        if (schermo.find("\n\n\tContatto n.") != std::string::npos) {
            if (campo(schermo, "\n\n\tContatto n.") == "1")
                sfogliati.emplace_back();
            sfogliati.back().push_back(contattoMostrato(schermo));
        }
        for (const char* fine : {"\n\n\tContatto non in lista!!!", "\n\n\tContatti trovati : "}) {
            size_t p = schermo.find(fine);
            if (p != std::string::npos)
                ricerche.push_back(schermo.substr(p));
        }
        const std::string vuota = "\n\n\tLista vuota!!";
        vuoti += schermo.size() >= vuota.size() &&
                 schermo.compare(schermo.size() - vuota.size(), vuota.size(), vuota) == 0;
    }
    ASSERT_EQ(sfogliati.size(), m.sfogliati.size());
    for (size_t i = 0; i < sfogliati.size(); ++i) {
        SCOPED_TRACE("browse " + std::to_string(i));
        confrontaSfoglio(sfogliati[i], m.sfogliati[i]);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(vuoti, m.sfogliatiVuoti);
    EXPECT_EQ(ricerche, m.ricerche);
    EXPECT_EQ(occorrenze(esito.uscita, "Lista gia' piena!!"), m.rifiutati);
    EXPECT_EQ(occorrenze(esito.uscita, "\n\n\tContatto eliminato!!!"), m.eliminatiAltri);
    EXPECT_EQ(occorrenze(esito.uscita, "\n\n\tContatto eliminato!!") - m.eliminatiAltri, m.eliminatiPrimi);
    // The header of the last screen counts what the model holds.
    EXPECT_NE(s.back().find("contatti presenti : " + std::to_string(m.libro.size()) + "\t"),
              std::string::npos);
}

TEST(StressTest, randomOperationsAgreeWithTheModel)
{
    for (unsigned seme : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seme));
        caso.seed(seme);
        Modello m;
        for (int i = 0; i < 2500; ++i)
            operazioneACaso(m);
        verifica(m);
    }
}

TEST(StressTest, aFullBookRefusesAndStillAgreesWithTheModel)
{
    caso.seed(1000);
    Modello m;
    while (m.libro.size() < 1000)
        aggiungi(m);
    for (int i = 0; i < 5; ++i)
        aggiungi(m);
    EXPECT_EQ(m.rifiutati, 5u);
    sfoglia(m);
    for (int i = 0; i < 300; ++i)
        operazioneACaso(m);
    while (m.libro.size() < 1000)
        aggiungi(m);
    aggiungi(m);
    sfoglia(m);
    verifica(m);
}

const char PROMPT[] = "digita la scelta : ";
const char ENTRA_SCHERMO[] = "\x1b[?1049h";

// Ctrl+Z at a moment when every key sent has been read (else the shell would
// read them), then the shell's "fg", then the program's redraw.
void sospendiERiprendi(Terminale& t, int& sospensioni)
{
    nonBloccante(t.slave, false); // the shell reads its line from the same terminal
    ASSERT_TRUE(attendiInattivo(t)) << "the program never settled";
    digita(t, "\x1a");
    ASSERT_TRUE(attendiTesto(t, FERMATO, ++sospensioni)) << "no stop";
    rispondiAllaShell(t, "\n"); // fg
    ASSERT_TRUE(attendiTesto(t, ENTRA_SCHERMO, sospensioni + 1)) << "no resume";
}

// A random session of adds, searches, deletes and browses with stray keys,
// Ctrl+C and Ctrl+\ among the keys, played on a real terminal that meanwhile
// is resized, switched to non-blocking and back, suspended and continued, and
// not read for a while. At the end a browse must show the model's book.
TEST(StressTest, aTerminalSessionWithEverythingATerminalDoes)
{
    caso.seed(2026);
    disturbi = true;
    Modello m;
    for (int i = 0; i < 800; ++i)
        operazioneACaso(m);
    disturbi = false;

    Avvio come;
    come.sottoShell = true;
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    // A hang, not a slow machine: the session takes seconds here and under qemu.
    const double limite = adesso() + 240;
    int sospensioni = 0, ridimensionamenti = 0, pause = 0;
    bool nb = false;
    for (size_t inviati = 0; inviati < m.tasti.size();) {
        ASSERT_LT(adesso(), limite) << "the session took too long; sent " << inviati;
        switch (aCaso(0, 9)) {
        case 0:
            ridimensiona(t, static_cast<unsigned short>(aCaso(20, 50)),
                         static_cast<unsigned short>(aCaso(60, 160)));
            ++ridimensionamenti;
            break;
        case 1:
            nb = !nb;
            nonBloccante(t.slave, nb);
            break;
        case 2:
            usleep(static_cast<useconds_t>(aCaso(20, 200)) * 1000); // nobody reads meanwhile
            ++pause;
            break;
        case 3:
            if (sospensioni < 8) {
                sospendiERiprendi(t, sospensioni);
                nb = false;
            }
            break;
        default:
            break;
        }
        size_t pezzo = std::min<size_t>(static_cast<size_t>(aCaso(1, 60)), m.tasti.size() - inviati);
        digita(t, m.tasti.substr(inviati, pezzo));
        inviati += pezzo;
        for (size_t prima = 0; prima != t.visto.size();) {
            prima = t.visto.size();
            leggiDisponibile(t, 2);
        }
    }
    nonBloccante(t.slave, false);
    ASSERT_TRUE(attendiInattivo(t)) << "the program never settled";
    std::printf("session: %zu keys, %d resizes, %d suspends, %d pauses in reading\n",
                m.tasti.size(), ridimensionamenti, sospensioni, pause);
    EXPECT_GE(sospensioni, 3);
    EXPECT_GE(ridimensionamenti, 20);
    EXPECT_GE(pause, 20);

    // The closing browse, alone on the terminal, one key at a time, read on
    // a model of the terminal: the program sends only what changes. A resize
    // first draws the screen whole, from which the model starts: to a size
    // the session never gave it, so that it is a change.
    ridimensiona(t, 51, 161);
    ASSERT_TRUE(attendiInattivo(t)) << "the program never settled";
    const size_t intero = t.visto.rfind("\x1b[H\x1b[2J");
    ASSERT_NE(intero, std::string::npos);
    SchermoVisto s = schermoVuoto(51, 161);
    s.letti = intero;
    ASSERT_TRUE(attendiSulloSchermo(t, s, "digita la scelta :"));
    ASSERT_NE(testoVisto(s).find("contatti presenti : " + std::to_string(m.libro.size()) + " "),
              std::string::npos) << testoVisto(s);
    std::vector<Contatto> visti;
    digita(t, "v");
    for (size_t n = 1; n <= m.libro.size(); ++n) {
        ASSERT_TRUE(attendiSulloSchermo(t, s, "Contatto n." + std::to_string(n) + "\n")) << testoVisto(s);
        ASSERT_TRUE(attendiInattivo(t)) << "the program never settled"; // the whole screen is read
        ASSERT_TRUE(attendiSulloSchermo(t, s, "Premere un tasto")) << testoVisto(s);
        visti.push_back(contattoVisto(s));
        digita(t, " ");
    }
    if (m.libro.empty())
        digita(t, " ");
    ASSERT_TRUE(attendiSulloSchermo(t, s, "digita la scelta :")) << "no menu after the browse";
    std::vector<Contatto> libro = m.libro;
    for (Contatto& c : libro)
        c = {senzaBianchiInFondo(c.cognome), senzaBianchiInFondo(c.nome), c.numero};
    confrontaSfoglio(visti, libro);

    esceERestituisce(t, t.iniziali);
    chiudi(t);
}

} // namespace
