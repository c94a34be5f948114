// Every field at its limits, through a pipe: names of 30 characters with
// blanks and apostrophes and a number of 14 digits, typed past their end,
// then browsed, found and deleted by what was typed; and the first and last
// character of every range a field takes, among the characters just outside.
#include "avvio.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

const char PAUSA[] = "Premere un tasto per continuare . . . ";

// Typed one character past each field's end: the last is not taken.
const char COGNOME_DIGITATO[] = "Della Rovere Montefeltro D'Urbino";
const char COGNOME_VISTO[] = "Della Rovere Montefeltro D'Urb";
const char NOME_DIGITATO[] = "Maria Giovanna Dell'Addolorata!e";
const char NOME_VISTO[] = "Maria Giovanna Dell'Addolorata";
const char NUMERO_DIGITATO[] = "003912345678901";
const char NUMERO_VISTO[] = "00391234567890";
const Contatto LUNGO = {"della rovere montefeltro d'urb", "maria giovanna dell'addolorata", "00391234567890"};

// The ends of each range, with their neighbours: @ [ ` { around the letters,
// / : around the digits.
const char ESTREMI_COGNOME[] = "@Zanetti[";
const char ESTREMI_NOME[] = "Azzurra`{";
const char ESTREMI_NUMERO[] = "/0123456789:";
const Contatto ESTREMI = {"zanetti", "azzurra", "0123456789"};

std::vector<std::string> aggiunta(unsigned presenti, const std::string& cognome, const std::string& nome,
                                  const std::string& numero)
{
    return {intestazione(presenti), schermoNuovo(presenti, cognome, nome, numero),
            intestazione(presenti) + "\n\n\tContatto aggiunto!!", intestazione(presenti + 1) + MENU};
}

std::string sfogliato(unsigned presenti, unsigned n, const Contatto& c)
{
    return intestazione(presenti) + "\n\n\tContatto n." + std::to_string(n) + "\n" +
           vista(c.cognome, c.nome, c.numero) + PAUSA;
}

void accoda(std::vector<std::string>& a, const std::vector<std::string>& b) { a.insert(a.end(), b.begin(), b.end()); }

// What a user would see differ, screen by screen.
void confronta(const std::vector<std::string>& visti, const std::vector<std::string>& attesi)
{
    for (size_t i = 0; i < std::max(visti.size(), attesi.size()); ++i) {
        const std::string visto = i < visti.size() ? visti[i] : "(no screen)";
        const std::string atteso = i < attesi.size() ? attesi[i] : "(no screen)";
        EXPECT_EQ(visto, atteso) << "screen " << i;
    }
}

TEST(LimitiTest, namesOfThirtyAndFourteenDigitsAreKeptFoundAndDeletedWhole)
{
    const std::string tasti = "a" + std::string(COGNOME_DIGITATO) + "\r" + NOME_DIGITATO + "\r" + NUMERO_DIGITATO +
                              "\r " + "a" + ESTREMI_COGNOME + "\r" + ESTREMI_NOME + "\r" + ESTREMI_NUMERO + "\r " +
                              "v  " + "cDELLA ROVERE MONTEFELTRO D'URBINO\r  " + "d" + COGNOME_DIGITATO + "\rs " +
                              "v ";
    Esito esito = eseguiConTubo(tasti);
    EXPECT_EQ(WEXITSTATUS(esito.stato), 1);

    std::vector<std::string> attesi = {"", intestazione(0) + MENU};
    accoda(attesi, aggiunta(0, COGNOME_VISTO, NOME_VISTO, NUMERO_VISTO));
    accoda(attesi, aggiunta(1, "Zanetti", "Azzurra", "0123456789"));
    accoda(attesi, {intestazione(2), sfogliato(2, 1, LUNGO), sfogliato(2, 2, ESTREMI), intestazione(2) + MENU});
    accoda(attesi, {intestazione(2) + "\n\n\tInserisci il cognome del contatto : DELLA ROVERE MONTEFELTRO D'URB",
                    intestazione(2) + vista(LUNGO.cognome, LUNGO.nome, LUNGO.numero) + "\n\n\tContatti trovati : 1",
                    intestazione(2) + MENU});
    accoda(attesi, {intestazione(2) + "\n\n\tInserisci il cognome del contatto da eliminare : " + COGNOME_VISTO,
                    intestazione(2) + "\n\n\tContatto trovato : \n\n\tcognome : " + LUNGO.cognome + "\n\tnome : " +
                        LUNGO.nome + "\n\tcellulare : " + LUNGO.numero +
                        "\n\n\tCancellare questa contatto (s / n) ? \n\n\tContatto eliminato!!",
                    intestazione(1) + MENU});
    accoda(attesi, {intestazione(1), sfogliato(1, 1, ESTREMI), intestazione(1) + MENU});
    confronta(schermi(esito.uscita), attesi);
}

} // namespace
