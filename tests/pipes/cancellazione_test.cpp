// Deleting a contact, through a pipe; browsing shows what is left.
#include "avvio.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// Plays whole sessions of keys through a pipe and compares the screens that come back. Each
// session adds contacts, presses "d", types a surname and answers the question; the table-driven
// test then browses, so that both the command's own screens and the records left are checked. The
// small builders here compose the expected text of the search prompt and of an offered record, and
// the cases append to it whatever the program adds to the same screen.
const char DOMANDA[] = "\n\n\tCancellare questa contatto (s / n) ? ";

// Ends with the question and nothing after it, because the answer is not echoed: a confirmed
// deletion adds its message right behind, on this same screen.
std::string candidato(unsigned presenti, const Contatto& c)
{
    return intestazione(presenti) + "\n\n\tContatto trovato : " + "\n\n\tcognome : " + c.cognome +
           "\n\tnome : " + c.nome + "\n\tcellulare : " + c.numero + DOMANDA;
}

std::string richiesta(unsigned presenti, const std::string& digitato)
{
    return intestazione(presenti) + "\n\n\tInserisci il cognome del contatto da eliminare : " +
           digitato;
}

// The numbers of the records that browsing shows, in order.
std::vector<std::string> numeriRimasti(const std::vector<std::string>& schermate)
{
    std::vector<std::string> numeri;
    for (const std::string& s : schermate) {
        // The label is 13 characters long, tab included, so the number starts at p + 13 and runs
        // to the line's end. The capital C passes over the offered records, which say "cellulare",
        // and requiring "Contatto n." keeps to browse screens.
        size_t p = s.find("\tCellulare : ");
        if (p != std::string::npos && s.find("Contatto n.") != std::string::npos)
            numeri.push_back(s.substr(p + 13, s.find('\n', p) - p - 13));
    }
    return numeri;
}

struct Cancellazione {
    const char* caso;
    std::vector<Contatto> libro;  // entered in this order; sorted they are listed by number
    std::string tasti;            // from "d" on, the search and the answers
    std::vector<std::string> schermate; // what the command shows, screen by screen
    std::vector<std::string> rimasti;   // numbers left, in order
};

void PrintTo(const Cancellazione& caso, std::ostream* os) { *os << caso.caso; }

class CancellaTest : public ::testing::TestWithParam<Cancellazione> {};

TEST_P(CancellaTest, deletesTheOneConfirmed)
{
    const Cancellazione& caso = GetParam();
    const unsigned n = static_cast<unsigned>(caso.libro.size());
    // One blank per record entered, enough even when nothing is deleted. With three entered and
    // one deleted, two blanks end the pauses and the third reaches the menu, whose redraw carries
    // no record number and so does not disturb the list of those left.
    const std::string sfoglia = "v" + std::string(n, ' ');
    Esito esito = eseguiConTubo(aggiungiTutti(caso.libro) + caso.tasti + sfoglia);
    EXPECT_EQ(WEXITSTATUS(esito.stato), 1);

    std::vector<std::string> s = schermiDopo(esito, caso.libro.size());
    // Must come before the copy below, which would otherwise run past the end when the program
    // shows fewer screens than expected.
    ASSERT_GE(s.size(), caso.schermate.size());
    std::vector<std::string> comando(s.begin(), s.begin() + static_cast<long>(caso.schermate.size()));
    EXPECT_EQ(comando, caso.schermate);
    EXPECT_EQ(numeriRimasti(s), caso.rimasti);
}

const Contatto SOLO = {"solo", "uno", "1"};
// Within each group the numbers follow the sorted order, by surname and then by name, so a list of
// numbers left also tells which positions survived.
const Contatto ALFA_X = {"alfa", "x", "1"}, ALFA_Y = {"alfa", "y", "2"}, BETA = {"beta", "z", "3"};
const Contatto AAA = {"aaa", "a", "1"}, BBB_1 = {"bbb", "a", "2"}, BBB_2 = {"bbb", "b", "3"};
const unsigned UNO = 1, TRE = 3;

// Matches are offered from the second record on, and the first record comes last. With alfa x,
// alfa y and beta, searching "alfa" offers number 2 before number 1. The message ends in two marks
// when the first record goes and in three for a later one. The blank after "s" ends the wait that
// follows the message; "n" has no such wait.
INSTANTIATE_TEST_SUITE_P(
    Casi, CancellaTest,
    ::testing::Values(
        Cancellazione{"theOnlyRecordDeletedWithTwoMarks", {SOLO}, "dsolo\rs ",
                      {richiesta(UNO, "solo"), candidato(UNO, SOLO) + "\n\n\tContatto eliminato!!",
                       intestazione(0) + MENU, intestazione(0) + "\n\n\tLista vuota!!"},
                      {}},
        Cancellazione{"theOnlyRecordDeclinedReturnsAtOnce", {SOLO}, "dSolo\rn",
                      {richiesta(UNO, "Solo"), candidato(UNO, SOLO), intestazione(1) + MENU},
                      {"1"}},
        Cancellazione{"secondOfferedBeforeFirstAndFirstNeverOffered", {ALFA_Y, BETA, ALFA_X},
                      "dalfa\rs ",
                      {richiesta(TRE, "alfa"), candidato(TRE, ALFA_Y) + "\n\n\tContatto eliminato!!!",
                       intestazione(2) + MENU},
                      {"1", "3"}},
        Cancellazione{"declineTheSecondThenDeleteTheThird", {BBB_2, AAA, BBB_1}, "dbbb\rns ",
                      {richiesta(TRE, "bbb"), candidato(TRE, BBB_1),
                       candidato(TRE, BBB_2) + "\n\n\tContatto eliminato!!!",
                       intestazione(2) + MENU},
                      {"1", "2"}},
        Cancellazione{"everyCandidateDeclined", {ALFA_X, ALFA_Y, BETA}, "dalfa\rnn",
                      {richiesta(TRE, "alfa"), candidato(TRE, ALFA_Y), candidato(TRE, ALFA_X),
                       intestazione(3) + MENU},
                      {"1", "2", "3"}},
        Cancellazione{"aSurnameNoRecordHas", {ALFA_X, BETA}, "dGAMMA\r ",
                      {richiesta(2, "GAMMA") + "\n\n\tNessun contatto trovato con : 'gamma'",
                       intestazione(2) + MENU},
                      {"1", "3"}},
        Cancellazione{"onlySAndNAnswerInEitherCase", {BETA, ALFA_X}, 
                      // Delete key, arrows, an F-key, Enter, Escape and letters: none answers.
                      std::string("dalfa\r") + "\x1b[3~\x1b[A\x1b[D\x1b[21~\r" + "\x1b" + "\x1b[5~xy" + "S ",
                      {richiesta(2, "alfa"), candidato(2, ALFA_X) + "\n\n\tContatto eliminato!!",
                       intestazione(1) + MENU},
                      {"3"}},
        Cancellazione{"capitalNDeclines", {ALFA_X}, "dalfa\rN",
                      {richiesta(UNO, "alfa"), candidato(UNO, ALFA_X), intestazione(1) + MENU},
                      {"1"}}),
    [](const ::testing::TestParamInfo<Cancellazione>& info) { return std::string(info.param.caso); });

TEST(CancellaTest, aStrayKeyAtTheQuestionLeavesItAsked)
{
    // Each key alone, then the end of the input: the question must still be
    // the last thing on the screen, nothing deleted, nothing drawn again.
    const char* rifiutati[] = {"\x1b[3~", "\x1b[A", "\x1b[D", "\x1b[21~", "\x1b[5~", "\r", "\x1b",
                               "x",        "y",      "1",      " ",        "\x03",   "\x7f", "\xc3\xa8"};
    for (const char* tasto : rifiutati) {
        Esito esito = eseguiConTubo(aggiungiTutti({BETA, ALFA_X}) + "dalfa\r" + tasto);
        // Compares the complete list, not just its beginning, so one extra redraw after the stray
        // key is enough to fail.
        EXPECT_EQ(schermiDopo(esito, 2),
                  (std::vector<std::string>{richiesta(2, "alfa"), candidato(2, ALFA_X)}))
            << "key bytes: " << ::testing::PrintToString(tasto);
    }
}

TEST(CancellaTest, emptyingTheBookOneByOneFreesEveryRecord)
{
    // Under the sanitizers a record unlinked but not released is reported as a leak.
    std::vector<Contatto> libro = {ALFA_X, ALFA_Y, BETA, AAA, BBB_1, BBB_2};
    // The order reaches different places in the sorted list: both alfa go from the middle, beta
    // from the end, aaa from the front with two records behind it. The first "dbbb" then takes the
    // second of the two left, and the last one empties the book.
    std::string tasti = aggiungiTutti(libro) + "dalfa\rs " + "dalfa\rs " + "dbeta\rs " +
                        "daaa\rs " + "dbbb\rs " + "dbbb\rs " + "v ";
    Esito esito = eseguiConTubo(tasti);
    std::vector<std::string> s = schermi(esito.uscita);
    ASSERT_GE(s.size(), 2u);
    // The last blank ends the wait on the empty list and brings the menu back, so the message is
    // on the screen before the last.
    EXPECT_EQ(s[s.size() - 2], intestazione(0) + "\n\n\tLista vuota!!");
}

} // namespace
