// Thousands of random but valid operations played against the real program
// through a pipe, with a model of the book kept here: a sorted list in which
// the newest of equal keys comes first. Every browse must show the model,
// record by record; every search and delete must end as the model says.
#include "avvio.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>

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

// As a user might type it: some letters in capitals.
std::string digitato(const std::string& nome)
{
    std::string testo = nome;
    for (char& c : testo)
        if (c >= 'a' && c <= 'z' && aCaso(0, 2) == 0)
            c = static_cast<char>(c - 'a' + 'A');
    return testo;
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
    m.tasti += tastiAggiunta(digitato(nuovo.cognome), digitato(nuovo.nome), numero);
    if (m.libro.size() >= 1000) {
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
    m.tasti += "v" + std::string(std::max<size_t>(m.libro.size(), 1), ' ');
    if (m.libro.empty())
        ++m.sfogliatiVuoti;
    else
        m.sfogliati.push_back(m.libro);
}

void cerca(Modello& m)
{
    if (m.libro.empty()) {
        m.tasti += "c ";
        return;
    }
    std::string cognome = cognomeDaCercare(m);
    size_t trovati = 0;
    for (const Contatto& c : m.libro)
        trovati += c.cognome == cognome;
    m.tasti += "c" + digitato(cognome) + "\r" + std::string(trovati + 1, ' ');
    m.ricerche.push_back(trovati == 0 ? "\n\n\tContatto non in lista!!!"
                                      : "\n\n\tContatti trovati : " + std::to_string(trovati));
}

void cancella(Modello& m)
{
    if (m.libro.empty()) {
        m.tasti += "d ";
        return;
    }
    std::string cognome = cognomeDaCercare(m);
    m.tasti += "d" + digitato(cognome) + "\r";
    // Offered: the matches from the second record on, then the first record.
    std::vector<size_t> candidati;
    for (size_t i = 1; i < m.libro.size(); ++i)
        if (m.libro[i].cognome == cognome)
            candidati.push_back(i);
    if (m.libro[0].cognome == cognome)
        candidati.push_back(0);
    if (candidati.empty()) {
        m.tasti += " ";
        return;
    }
    for (size_t i : candidati) {
        if (aCaso(0, 1) == 0) {
            m.tasti += aCaso(0, 1) ? "n" : "N";
            continue;
        }
        m.tasti += aCaso(0, 1) ? "s " : "S ";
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
            sfogliati.back().push_back({campo(schermo, "\n\n\tCognome : "),
                                        campo(schermo, "\n\tNome : "),
                                        campo(schermo, "\n\tCellulare : ")});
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
        ASSERT_EQ(sfogliati[i].size(), m.sfogliati[i].size()) << "browse " << i;
        for (size_t j = 0; j < sfogliati[i].size(); ++j) {
            const Contatto &visto = sfogliati[i][j], &atteso = m.sfogliati[i][j];
            ASSERT_TRUE(visto.cognome == atteso.cognome && visto.nome == atteso.nome &&
                        visto.numero == atteso.numero)
                << "browse " << i << ", record " << j + 1 << ": shown '" << visto.cognome << "' '"
                << visto.nome << "' " << visto.numero << ", expected '" << atteso.cognome << "' '"
                << atteso.nome << "' " << atteso.numero;
        }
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

} // namespace
