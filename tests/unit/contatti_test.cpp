// The store: tables of contacts in, the sorted list and the count out.
#include "store/contatti.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs contacts through the store's insertion and removal calls and compares the resulting list
// and count with what is expected. Records built by nuovoNodo go in through collegaNodo, and
// elenco turns the list into lines of text, so one comparison checks order and contents together.
// The count attuali is shared by all the tests, so each sets it to zero before its first
// insertion.
struct Voce {
    const char* cognome;
    const char* nome;
    const char* cellulare;
};

nodo* nuovoNodo(const Voce& voce)
{
    nodo* n = new nodo();
    std::strcpy(n->cognome, voce.cognome);
    std::strcpy(n->nome, voce.nome);
    std::strcpy(n->cellulare, voce.cellulare);
    return n;
}

// The book as "cognome|nome|cellulare" lines, first to last.
std::vector<std::string> elenco(const nodo* testa)
{
    std::vector<std::string> righe;
    for (const nodo* n = testa; n != nullptr; n = n->next)
        righe.push_back(std::string(n->cognome) + "|" + n->nome + "|" + n->cellulare);
    return righe;
}

// Takes the head by reference: each eliminaPrimo moves the caller's own pointer on, which is what
// ends the loop and leaves it null.
void svuota(nodo*& testa)
{
    while (testa != nullptr)
        eliminaPrimo(testa);
}

struct Ordinamento {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* caso;
    // Inserted in this order; the differing numbers tell apart records whose names are equal.
    std::vector<Voce> inseriti;
    std::vector<std::string> atteso;
};

class OrdineTest : public ::testing::TestWithParam<Ordinamento> {};

TEST_P(OrdineTest, sortedPlace)
{
    const Ordinamento& caso = GetParam();
    attuali = 0;
    nodo* testa = nullptr;
    for (const Voce& voce : caso.inseriti)
        collegaNodo(testa, nuovoNodo(voce));
    EXPECT_EQ(elenco(testa), caso.atteso);
    EXPECT_EQ(attuali, caso.inseriti.size());
    svuota(testa);
    // Removal must count down once per record: the three "verdi" go from 3 back to 0.
    EXPECT_EQ(attuali, 0u);
}

// The order follows character codes: "del monte" and "de luca" first differ at the third
// character, where the blank (0x20) comes before 'l' (0x6C).
INSTANTIATE_TEST_SUITE_P(
    Casi, OrdineTest,
    ::testing::Values(
        Ordinamento{"firstNameBreaksSurnameTie",
                    {{"rossi", "mario", "1"}, {"rossi", "anna", "2"}},
                    {"rossi|anna|2", "rossi|mario|1"}},
        Ordinamento{"blankBeforeLetters",
                    {{"del monte", "a", "1"}, {"de luca", "a", "2"}},
                    {"de luca|a|2", "del monte|a|1"}},
        Ordinamento{"apostropheBeforeLetters",
                    {{"da silva", "a", "1"}, {"d'amico", "a", "2"}},
                    {"d'amico|a|2", "da silva|a|1"}},
        Ordinamento{"prefixBeforeLongerText",
                    {{"rossini", "a", "1"}, {"rossi", "a", "2"}},
                    {"rossi|a|2", "rossini|a|1"}},
        Ordinamento{"equalKeyGoesBeforeItsEquals",
                    {{"verdi", "luca", "1"}, {"verdi", "luca", "2"}, {"verdi", "luca", "3"}},
                    {"verdi|luca|3", "verdi|luca|2", "verdi|luca|1"}},
        Ordinamento{"equalKeyInTheMiddle",
                    {{"bianchi", "a", "1"}, {"neri", "a", "2"}, {"zeta", "a", "3"},
                     {"neri", "a", "4"}},
                    {"bianchi|a|1", "neri|a|4", "neri|a|2", "zeta|a|3"}},
        Ordinamento{"smallerKeyBecomesFirst",
                    {{"moro", "a", "1"}, {"alba", "a", "2"}},
                    {"alba|a|2", "moro|a|1"}},
        Ordinamento{"largerKeyBecomesLast",
                    {{"moro", "a", "1"}, {"zanna", "a", "2"}},
                    {"moro|a|1", "zanna|a|2"}},
        Ordinamento{"numberTakesNoPartInTheOrder",
                    {{"gallo", "pia", "9"}, {"gallo", "pia", "0"}},
                    {"gallo|pia|0", "gallo|pia|9"}}),
    [](const ::testing::TestParamInfo<Ordinamento>& info) { return std::string(info.param.caso); });

// Starts each test from a, b, c, d with a count of 4, so one removal must leave 3.
class ScollegaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attuali = 0;
        for (const char* cognome : {"a", "b", "c", "d"})
            collegaNodo(testa, nuovoNodo({cognome, "x", "1"}));
    }
    void TearDown() override { svuota(testa); }
    nodo* testa = nullptr;
};

TEST_F(ScollegaTest, unlinksTheFirstRecord)
{
    eliminaPrimo(testa);
    EXPECT_EQ(elenco(testa), (std::vector<std::string>{"b|x|1", "c|x|1", "d|x|1"}));
    EXPECT_EQ(attuali, 3u);
}

// The links run forward only, so the call is given the record before the one to remove, and the
// head stays as it is.
TEST_F(ScollegaTest, unlinksAMiddleRecordThroughTheOneBefore)
{
    eliminaDopo(testa); // the record after "a"
    EXPECT_EQ(elenco(testa), (std::vector<std::string>{"a|x|1", "c|x|1", "d|x|1"}));
    EXPECT_EQ(attuali, 3u);
}

TEST_F(ScollegaTest, unlinksTheLastRecord)
{
    // Two steps from "a" is "c", so "d" is the one removed.
    eliminaDopo(testa->next->next);
    EXPECT_EQ(elenco(testa), (std::vector<std::string>{"a|x|1", "b|x|1", "c|x|1"}));
    EXPECT_EQ(attuali, 3u);
    // "e" sorts after all that remain, so it has to be linked behind "c", now the end of the list.
    collegaNodo(testa, nuovoNodo({"e", "x", "1"}));
    EXPECT_EQ(elenco(testa).back(), "e|x|1"); // the new last record is linked properly
}

TEST(CapienzaTest, unlinkingTheOnlyRecordEmptiesTheBook)
{
    attuali = 0;
    nodo* testa = nullptr;
    collegaNodo(testa, nuovoNodo({"solo", "uno", "1"}));
    eliminaPrimo(testa);
    // With no second record the head must become null, the condition svuota's loop stops on.
    EXPECT_EQ(testa, nullptr);
    EXPECT_EQ(attuali, 0u);
}

} // namespace
