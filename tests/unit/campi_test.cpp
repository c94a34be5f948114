// Field input on the in-memory console: which keys each field takes, echoes
// and keeps, Backspace, and Enter on an empty field.
#include "console/campi.h"
#include "console/console_memoria.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plays a script of keys to a field reader and checks what it echoed, what it stored and that it
// ended on the script's own keys. A single parameterized test runs the whole table, choosing the
// name or the number reader by a flag. Keys and recorded output belong to the shared in-memory
// console, so the keys must be loaded before a reader is called. A separate test reads two fields
// from one script.
struct Campo {
    const char* nome;
    bool numero;      // readCell rather than readNomi
    std::string tasti;
    std::string eco;  // the bytes written after the prompt, each key's echo
    std::string valore;
};

void PrintTo(const Campo& caso, std::ostream* os) { *os << caso.nome; }

std::string ripeti(char c, int volte) { return std::string(static_cast<size_t>(volte), c); }

class CampoTest : public ::testing::TestWithParam<Campo> {};

TEST_P(CampoTest, keepsWhatItAccepts)
{
    const Campo& caso = GetParam();
    caricaTasti(caso.tasti.data(), caso.tasti.size());
    // Room for thirty characters and the closing null; a number is told 15 and so keeps fourteen
    // digits.
    char valore[31];
    if (caso.numero)
        readCell("> ", valore, 15);
    else
        readNomi("> ", valore, 31);
    // Compared whole, prompt included, so a refused key or the final Enter that wrote even one
    // byte would fail.
    EXPECT_EQ(uscitaRegistrata(), "> " + caso.eco);
    EXPECT_EQ(std::string(valore), caso.valore);
    EXPECT_EQ(tastiInventati(), 0u) << "the field needed keys the script did not give";
}

// These sequences contain characters a field accepts, A in the first, 3 in the second, 21 in the
// third, so one read byte by byte would leave a trace in the value.
const char FRECCIA[] = "\x1b[A";
const char CANC[] = "\x1b[3~";
const char F10[] = "\x1b[21~";

// An erasure echoes as back, blank, back: "abc", Backspace, "d" shows "abc\b \bd" and stores
// "abd". With 31 letters typed, the last is refused; Backspace leaves 29, b makes 30 and c is
// refused. Literals are split after \x7f because a following b or d would be read as part of the
// hex number.
INSTANTIATE_TEST_SUITE_P(
    Tasti, CampoTest,
    ::testing::Values(
        Campo{"nameShownAsTypedStoredLower", false, "Rossi\r", "Rossi", "rossi"},
        Campo{"nameRefusesDigitsAndPunctuation", false, "Ro55ss-i.\t\r", "Rossi", "rossi"},
        Campo{"nameKeepsBlankAndApostrophe", false, "D'Amico De\r", "D'Amico De", "d'amico de"},
        Campo{"nameOfBlanksOnly", false, "   \r", "   ", "   "},
        Campo{"nameOfALoneApostrophe", false, "'\r", "'", "'"},
        Campo{"enterOnEmptyFieldIsIgnored", false, "\r\r\nA\r", "A", "a"},
        Campo{"backspaceOnEmptyFieldWritesNothing", false, "\x7f\bab\r", "ab", "ab"},
        Campo{"backspaceErasesTheLastCharacter", false, "abc\x7f" "d\r", "abc\b \bd", "abd"},
        Campo{"backspaceInTheMiddleThenEmptyThenEnterIgnored", false, "ab\b\b\rz\r",
              "ab\b \b\b \bz", "z"},
        Campo{"nameStopsAtThirtyCharacters", false, ripeti('a', 32) + "\r", ripeti('a', 30),
              ripeti('a', 30)},
        Campo{"backspaceMakesRoomAgain", false, ripeti('a', 31) + "\x7f" "bc\r",
              ripeti('a', 30) + "\b \bb", ripeti('a', 29) + "b"},
        Campo{"specialKeysInANameDoNothing", false,
              std::string("a") + FRECCIA + CANC + F10 + "\x1bx" "\xc3\xa8" "b\r", "ab", "ab"},
        Campo{"ctrlCAndCtrlBackslashAreNeitherShownNorKept", false, "\x03\x1c\rR\x03o\x1c\r",
              "Ro", "ro"},
        // The first and last character of each range a field takes, among
        // the characters just outside it.
        Campo{"nameTakesTheEndsOfEachRangeOfLetters", false, "@A[Z`a{z\r", "AZaz", "azaz"},
        Campo{"nameTakesBlankAndApostropheAndNotTheirNeighbours", false, "\x1f !&'(x\r", " 'x", " 'x"},
        Campo{"numberTakesZeroAndNineAndNotTheirNeighbours", true, "/0:9\r", "09", "09"},
        Campo{"numberKeepsOnlyDigits", true, "+39 333-1234567\r", "393331234567", "393331234567"},
        Campo{"numberKeepsLeadingZeros", true, "0039\r", "0039", "0039"},
        Campo{"numberRefusesLetters", true, "a1B2\r", "12", "12"},
        Campo{"numberStopsAtFourteenDigits", true, "1234567890123456\r", "12345678901234",
              "12345678901234"},
        Campo{"numberBackspaceMakesRoomAgain", true, "12345678901234\b9\r",
              "12345678901234\b \b9", "12345678901239"},
        Campo{"specialKeysInANumberDoNothing", true, std::string(FRECCIA) + "7" + CANC + "\r",
              "7", "7"}),
    [](const ::testing::TestParamInfo<Campo>& info) { return std::string(info.param.nome); });

TEST(CampoTest, eachFieldStartsFromNothing)
{
    // The first Enter must leave "Luca" unread for the second field. Being shorter than "Verdi",
    // it would also show a length carried over.
    const std::string tasti = "Verdi\rLuca\r";
    caricaTasti(tasti.data(), tasti.size());
    char cognome[31], nome[31];
    readNomi("", cognome, sizeof cognome);
    readNomi("", nome, sizeof nome);
    EXPECT_STREQ(cognome, "verdi");
    EXPECT_STREQ(nome, "luca");
}

} // namespace
