// The program through a pipe: the exact bytes of its screens, key by key.
#include "avvio.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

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
    // At once: no farewell and no pause like the farewell's 1.5 seconds. The
    // silence after the last screen is measured, not the whole run, which a
    // slow or emulated machine stretches at the start.
    EXPECT_LT(esito.silenzio, 1.5) << "end of input must end the program at once";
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
        EXPECT_GE(esito.silenzio, 1.5) << "the farewell stays on the screen for 1.5 seconds";
        // Far longer than the farewell's wait, so that only a wrong wait (a
        // unit off) fails here, never a loaded machine.
        EXPECT_LT(esito.silenzio, 6.0);
    }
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
