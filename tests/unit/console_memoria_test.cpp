// The console in memory once its keys run out: the keys it makes up end
// every session through the program's own way out, and a loop that no key
// can end is stopped rather than left to hang (the fuzzer counts on both).
#include "console/console.h"
#include "console/console_memoria.h"
#include "store/contatti.h"

#include <gtest/gtest.h>

#include <string>

// The menu loop, compiled here from beside the program's entry point.
void gestisciMenu(nodo*& testa);

namespace {

struct Finale {
    const char* nome;
    std::string tasti;     // the keys given; the console makes up the rest
    std::string contatti;  // the book at the end, "cognome/nome/cellulare;" each
    std::string ultimo;    // what the last screen says before the farewell
};

void PrintTo(const Finale& caso, std::ostream* os) { *os << caso.nome; }

std::string libro(const nodo* testa)
{
    std::string contatti;
    for (; testa != nullptr; testa = testa->next)
        contatti += std::string(testa->cognome) + "/" + testa->nome + "/" + testa->cellulare + ";";
    return contatti;
}

class FinaleTest : public ::testing::TestWithParam<Finale> {};

// The made-up keys are n, 1, Enter, e, over and over: a name field takes the
// n and ends on Enter, a number field takes the 1, the delete question takes
// the n as no, a key wait takes any, and the menu leaves on the e.
TEST_P(FinaleTest, madeUpKeysEndTheSessionThroughTheFarewell)
{
    const Finale& caso = GetParam();
    nodo* testa = nullptr;
    caricaTasti(caso.tasti.data(), caso.tasti.size());
    gestisciMenu(testa);
    const std::string uscita = uscitaRegistrata();
    const std::string addio = "\n\n\n\t\t\t   Programma terminato!!!";
    ASSERT_GE(uscita.size(), addio.size());
    EXPECT_EQ(uscita.substr(uscita.size() - addio.size()), addio) << "the session did not end through the farewell";
    EXPECT_NE(uscita.find(caso.ultimo), std::string::npos) << "the screens were:\n" << uscita;
    EXPECT_EQ(libro(testa), caso.contatti);
    EXPECT_LE(tastiInventati(), 16u) << "the made-up keys wandered before leaving";
    while (testa != nullptr)
        eliminaPrimo(testa);
}

INSTANTIATE_TEST_SUITE_P(
    Memoria, FinaleTest,
    ::testing::Values(
        Finale{"atTheMenu", "", "", "digita la scelta : "},
        Finale{"inTheSurname", "aRo", "ron/en/1;", "Contatto aggiunto!!"},
        Finale{"inTheNumber", "aRossi\rMario\r33", "rossi/mario/331;", "Contatto aggiunto!!"},
        Finale{"atTheDeleteQuestion", "aRossi\rMario\r1\r drossi\r", "rossi/mario/1;",
               "Cancellare questa contatto (s / n) ? "},
        Finale{"searchingAnEmptyBook", "c", "", "Lista vuota!!!"},
        Finale{"browsingOneContact", "aRossi\rMario\r1\r v", "rossi/mario/1;", "Contatto n.1"}),
    [](const ::testing::TestParamInfo<Finale>& info) { return std::string(info.param.nome); });

// A wait that no key could end (a key read again and again) is ended by the
// console itself, so that the fuzzer reports it rather than hanging.
TEST(FinaleTest, aLoopThatNoKeyEndsIsStopped)
{
    EXPECT_DEATH(
        {
            caricaTasti("", 0);
            for (;;)
                leggiTasto();
        },
        "");
}

} // namespace
