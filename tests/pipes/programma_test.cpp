// The program through a pipe: the exact bytes of its screens, key by key.
#include "avvio.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string INIZIO = "\f" + intestazione(0) + MENU;
const std::string ADDIO = "\n\n\n\t\t\t   Programma terminato!!!";

int statoUscita(const Esito& esito)
{
    return WIFEXITED(esito.stato) ? WEXITSTATUS(esito.stato) : -1;
}

TEST(AvvioTest, startsOnTheHeaderAndMenuAndEndsWithTheInput)
{
    Esito esito = eseguiConTubo("");
    EXPECT_EQ(esito.uscita, INIZIO);
    EXPECT_EQ(statoUscita(esito), 1);
}

TEST(AvvioTest, aKeyThatChoosesNothingRedrawsHeaderAndMenuOnce)
{
    const char* rifiutati[] = {"x", "\r", "\n", "7", "\x1b[A", "\x1b[D", "\x1b[21~", "\x1b[3~",
                               "\x1b", "\t", "\xc3\xa8", "\x7f", "\x03", "\x1c"};
    for (const char* tasto : rifiutati) {
        Esito esito = eseguiConTubo(tasto);
        EXPECT_EQ(esito.uscita, INIZIO + INIZIO) << "key bytes: " << ::testing::PrintToString(tasto);
        EXPECT_EQ(statoUscita(esito), 1);
    }
}

TEST(AvvioTest, leavesWithTheFarewellAfterAPauseAndStatusOne)
{
    for (const char* tasto : {"e", "E"}) {
        Esito esito = eseguiConTubo(std::string(tasto) + "xyz");
        EXPECT_EQ(esito.uscita, INIZIO + "\f" + intestazione(0) + ADDIO) << tasto;
        EXPECT_EQ(statoUscita(esito), 1);
    }
}

// How long the program took between its last write, or its last read, and its
// end, by its own clock: the times strace records as the program makes each
// call, which a test process that wakes late cannot shorten.
struct Pausa {
    double dopoScrittura = -1;
    double dopoLettura = -1;
};

Pausa pausaFinale(const std::string& tasti)
{
    char traccia[] = "/tmp/rubrica-tempi-XXXXXX";
    close(mkstemp(traccia));
    // LeakSanitizer, in a sanitizer build, cannot work under strace.
    eseguiConTubo(tasti, 120, {"ASAN_OPTIONS=detect_leaks=0"},
                  {"strace", "-qq", "-ttt", "-o", traccia, "-e", "trace=read,write,exit_group",
                   "-e", "signal=none", "-s", "0"});
    double scrittura = -1, lettura = -1;
    Pausa pausa;
    for (const Chiamata& chiamata : chiamate(traccia)) {
        if (chiamata.nome == "write" && chiamata.resto.rfind("(1,", 0) == 0)
            scrittura = chiamata.quando;
        if (chiamata.nome == "read" && chiamata.resto.rfind("(0,", 0) == 0)
            lettura = chiamata.quando;
        if (chiamata.nome == "exit_group" && scrittura >= 0 && lettura >= 0)
            pausa = {chiamata.quando - scrittura, chiamata.quando - lettura};
    }
    unlink(traccia);
    return pausa;
}

TEST(TempiTest, theFarewellStaysOneAndAHalfSecondsWhileEndOfInputEndsAtOnce)
{
    if (!straceFunziona())
        GTEST_SKIP() << "strace cannot trace here: the program's own times cannot be read";
    Pausa addio = pausaFinale("e");
    ASSERT_GE(addio.dopoScrittura, 0) << "no write, read and end in the trace";
    EXPECT_GE(addio.dopoScrittura, 1.5) << "the farewell stays on the screen for 1.5 seconds";
    // Far longer than the farewell's wait, so that only a wrong wait (a
    // unit off) fails here, never a loaded machine.
    EXPECT_LT(addio.dopoScrittura, 6.0);

    Pausa fine = pausaFinale("");
    ASSERT_GE(fine.dopoLettura, 0) << "no write, read and end in the trace";
    EXPECT_LT(fine.dopoLettura, 1.0) << "end of input ends the program at once, with no farewell's wait";
}

TEST(AvvioTest, eachCommandStartsOnAFreshHeader)
{
    // On an empty book each command says so and waits for a key.
    struct {
        const char* tasti;
        const char* messaggio;
    } casi[] = {{"v ", "\n\n\tLista vuota!!"},
                {"C ", "\n\n\tLista vuota!!!"},
                {"d ", "\n\n\tLista vuota!!!"}};
    for (const auto& caso : casi) {
        Esito esito = eseguiConTubo(caso.tasti);
        EXPECT_EQ(esito.uscita, INIZIO + "\f" + intestazione(0) + caso.messaggio + INIZIO)
            << caso.tasti;
    }
}

} // namespace
