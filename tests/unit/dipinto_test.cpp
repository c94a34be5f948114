// Painting the screen where the terminal erases in its own colours: every
// clear followed by every cell of the screen written in the program's.
#include "console/terminale/sequenze.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string PULISCI = "\x1b[H\x1b[2J";
// A screen of 2 rows by 3 columns, every cell written blank, the cursor home.
const std::string DUE_PER_TRE = "\x1b[1;1H   \x1b[2;1H   \x1b[H";

// Where a clear leaves the terminal's own colours, each clear in a write is
// followed by the whole screen written blank; nothing else changes, and
// without a size nothing is added.
TEST(SchermoDipinto, eachClearIsFollowedByEveryCellAndNothingElseChanges)
{
    const struct {
        std::string uscita;
        int righe, colonne;
        std::string atteso;
    } casi[] = {
        {PULISCI + "menu", 2, 3, PULISCI + DUE_PER_TRE + "menu"},
        {"a" + PULISCI + "b" + PULISCI + "c", 2, 3,
         "a" + PULISCI + DUE_PER_TRE + "b" + PULISCI + DUE_PER_TRE + "c"},
        {"Ros", 2, 3, "Ros"},
        {PULISCI + "menu", 0, 0, PULISCI + "menu"},
        {PULISCI + "menu", 24, 0, PULISCI + "menu"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita);
        EXPECT_EQ(conSchermoDipinto(caso.uscita, caso.righe, caso.colonne), caso.atteso);
    }
}

} // namespace
