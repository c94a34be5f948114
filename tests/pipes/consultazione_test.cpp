// Browsing and searching, through a pipe.
#include "avvio.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// Checks the screens of the browse and search commands against complete expected lists, so that a
// missing, extra or misplaced screen fails. Contacts are typed in first, and their screens are
// skipped by passing the number of additions. The keys after a command must match its waits, since
// a surplus key would reach the menu and draw it again.
const char PAUSA[] = "Premere un tasto per continuare . . . ";

TEST(VisualizzaTest, browsesTheWholeBookInOrderOneRecordPerScreen)
{
    // Entered out of order; blank and apostrophe sort before letters, a prefix first.
    const std::vector<Contatto> inseriti = {
        {"Del Monte", "Aldo", "1"}, {"Rossini", "Gioacchino", "2"}, {"Rossi", "Mario", "3"},
        {"Da Silva", "Ana", "4"},   {"De Luca", "Nino", "5"},       {"D'Amico", "Rita", "6"},
        {"Rossi", "Anna", "007"}};
    // Names come back in lower case, while numbers stay text: "007" keeps its zeros. "de luca"
    // precedes "del monte" because the blank sorts before "l".
    const std::vector<Contatto> ordinati = {
        {"d'amico", "rita", "6"},  {"da silva", "ana", "4"},  {"de luca", "nino", "5"},
        {"del monte", "aldo", "1"}, {"rossi", "anna", "007"}, {"rossi", "mario", "3"},
        {"rossini", "gioacchino", "2"}};
    Esito esito = eseguiConTubo(aggiungiTutti(inseriti) + "v" + std::string(7, ' '));
    EXPECT_EQ(WEXITSTATUS(esito.stato), 1);

    // Browsing draws a bare header first, then seven records, then the menu: nine screens for
    // seven blanks.
    std::vector<std::string> atteso = {intestazione(7)};
    for (size_t i = 0; i < ordinati.size(); ++i)
        atteso.push_back(intestazione(7) + "\n\n\tContatto n." + std::to_string(i + 1) + "\n" +
                         vista(ordinati[i].cognome, ordinati[i].nome, ordinati[i].numero) + PAUSA);
    atteso.push_back(intestazione(7) + MENU);
    EXPECT_EQ(schermiDopo(esito, inseriti.size()), atteso);
}

TEST(VisualizzaTest, aSpecialKeyAtThePauseIsOneKey)
{
    // Down arrow and Page Down send three and four bytes, yet each must end just one pause. Bytes
    // left over would reach the menu and add screens to the four expected.
    Esito esito = eseguiConTubo(tastiAggiunta("a", "a", "1") + tastiAggiunta("b", "b", "2") +
                                "v\x1b[B\x1b[6~");
    std::vector<std::string> s = schermiDopo(esito, 2);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s.back(), intestazione(2) + MENU);
}

TEST(CercaTest, findsEverySurnameTypedInCapitalsInListOrderAndCountsThem)
{
    const std::vector<Contatto> inseriti = {{"bianchi", "carla", "1"}, {"neri", "ugo", "2"},
                                            {"bianchi", "aldo", "3"},  {"bianco", "ezio", "4"},
                                            {"bianchi", "bruno", "5"}};
    // Four keys for three matches: one after each record and one more after the total. Delete,
    // though several bytes long, counts as the first.
    Esito esito = eseguiConTubo(aggiungiTutti(inseriti) + "cBIANCHI\r" + "\x1b[3~   ");
    EXPECT_EQ(WEXITSTATUS(esito.stato), 1);
    const std::vector<std::string> atteso = {
        intestazione(5) + "\n\n\tInserisci il cognome del contatto : BIANCHI",
        intestazione(5) + vista("bianchi", "aldo", "3"),
        intestazione(5) + vista("bianchi", "bruno", "5"),
        intestazione(5) + vista("bianchi", "carla", "1") + "\n\n\tContatti trovati : 3",
        intestazione(5) + MENU};
    EXPECT_EQ(schermiDopo(esito, inseriti.size()), atteso);
}

TEST(CercaTest, theBeginningOfASurnameFindsNothing)
{
    // Only a whole surname matches, so "bian" does not find "bianchi"; the single blank ends the
    // wait after the message.
    Esito esito = eseguiConTubo(tastiAggiunta("bianchi", "carla", "1") + "cbian\r ");
    const std::vector<std::string> atteso = {
        intestazione(1) + "\n\n\tInserisci il cognome del contatto : bian" +
            "\n\n\tContatto non in lista!!!",
        intestazione(1) + MENU};
    EXPECT_EQ(schermiDopo(esito, 1), atteso);
}

} // namespace
