// Adding contacts, through a pipe.
#include "avvio.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// A surname of letters only, different for every n.
std::string cognomeNumero(unsigned n)
{
    // Base 26, lowest digit first: 0 gives "ca", 25 "cz", 26 "cab". The do-while gives 0 its
    // letter too; past 0 the last letter is never 'a', so no two values share a name.
    std::string testo = "c";
    do {
        testo += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return testo;
}

TEST(AggiuntaTest, theFirstContactScreenByScreen)
{
    Esito esito = eseguiConTubo(tastiAggiunta("Rossi", "Mario", "+39 333-1234567"));
    // The number is shown with digits only: the plus, space and hyphen typed are gone. The
    // confirmation still stands under the old count, 0, and the menu after it shows 1.
    EXPECT_EQ(esito.uscita,
              "\f" + intestazione(0) + MENU +
              "\f" + intestazione(0) +
              "\f" + schermoNuovo(0, "Rossi", "Mario", "393331234567") +
              "\f" + intestazione(0) + "\n\n\tContatto aggiunto!!" +
              "\f" + intestazione(1) + MENU);
    EXPECT_EQ(WEXITSTATUS(esito.stato), 1);
}

TEST(AggiuntaTest, anEntryEqualToAnExistingOneIsAcceptedAndStandsFirst)
{
    // The surnames and names differ only in case, so the numbers tell the two records apart. After
    // v, each space leaves one record, the second returning to the menu.
    Esito esito = eseguiConTubo(tastiAggiunta("verdi", "luca", "111") +
                                tastiAggiunta("Verdi", "Luca", "222") + "v  ");
    std::vector<std::string> s = schermi(esito.uscita);
    // An assertion that stops the test, since with fewer screens the unsigned subtractions below
    // would wrap round.
    ASSERT_GE(s.size(), 3u);
    EXPECT_NE(s[s.size() - 3].find("\tCellulare : 222"), std::string::npos) << s[s.size() - 3];
    EXPECT_NE(s[s.size() - 2].find("\tCellulare : 111"), std::string::npos) << s[s.size() - 2];
    EXPECT_EQ(s.back(), intestazione(2) + MENU);
}

TEST(AggiuntaTest, theThousandAndFirstEntryIsTypedThenRefused)
{
    std::string tasti;
    for (unsigned n = 0; n < CAPIENZA_DETTA; ++n)
        tasti += tastiAggiunta(cognomeNumero(n), "nome", "1");
    tasti += tastiAggiunta("Ultimo", "Escluso", "999");
    // Searches for the refused surname, to show it was not stored; the space closes the message.
    tasti += "cultimo\r ";
    Esito esito = eseguiConTubo(tasti);
    EXPECT_EQ(WEXITSTATUS(esito.stato), 1) << "a leak or a crash changes the status";

    std::vector<std::string> s = schermi(esito.uscita);
    // From the end: the search that finds nothing, its header, the menu and the refusal.
    ASSERT_GT(s.size(), 10u);
    // An addition draws four screens: bare header, filled fields, outcome, menu. The refused one
    // thus spans ultimo - 5 to ultimo - 2, its bare header left unchecked.
    size_t ultimo = s.size() - 1;
    EXPECT_EQ(s[ultimo], intestazione(CAPIENZA_DETTA) + MENU);
    EXPECT_EQ(s[ultimo - 1], intestazione(CAPIENZA_DETTA) +
                                 "\n\n\tInserisci il cognome del contatto : ultimo"
                                 "\n\n\tContatto non in lista!!!");
    EXPECT_EQ(s[ultimo - 2], intestazione(CAPIENZA_DETTA) + MENU);
    EXPECT_EQ(s[ultimo - 3], intestazione(CAPIENZA_DETTA) +
                                 "\n\n\tImpossibile aggiungere altri contatti. Lista gia' piena!!");
    EXPECT_EQ(s[ultimo - 4], schermoNuovo(CAPIENZA_DETTA, "Ultimo", "Escluso", "999"));
    // The last entry that fits: accepted under the old count, then all held and 0 free.
    EXPECT_EQ(s[ultimo - 6], intestazione(CAPIENZA_DETTA) + MENU);
    EXPECT_EQ(s[ultimo - 7], intestazione(CAPIENZA_DETTA - 1) + "\n\n\tContatto aggiunto!!");
}

} // namespace
