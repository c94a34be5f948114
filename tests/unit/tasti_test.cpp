// The key decoders: tables of byte sequences in, keys out, fed from memory.
#include "console/tasti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In a script of bytes: the next byte comes that many milliseconds later.
int pausa(int ms) { return -1000 - ms; }
bool eUnaPausa(int voce) { return voce <= -1000; }
int durata(int voce) { return -1000 - voce; }

// Bytes from memory, with time between them. A read passes over a pause no
// longer than its wait, as the byte after it would arrive in time; a shorter
// wait ends with nothing and leaves the rest of the pause for the next read.
struct Copione {
    std::vector<int> voci; // bytes, and pauses between them
    size_t posizione = 0;
};

int daCopione(void* contesto, int attesaMs)
{
    Copione& copione = *static_cast<Copione*>(contesto);
    while (copione.posizione < copione.voci.size()) {
        int& voce = copione.voci[copione.posizione];
        if (!eUnaPausa(voce)) {
            ++copione.posizione;
            return voce;
        }
        if (attesaMs >= 0 && attesaMs < durata(voce)) {
            voce = pausa(durata(voce) - attesaMs);
            return NESSUN_BYTE;
        }
        ++copione.posizione;
    }
    return FINE_INGRESSO;
}

std::vector<int> tastiDi(const std::string& testo)
{
    std::vector<int> voci;
    for (unsigned char c : testo)
        voci.push_back(c);
    return voci;
}

std::vector<int> decodificaTutto(std::vector<int> voci, bool daTesto)
{
    Copione copione{std::move(voci)};
    Sospeso sospeso;
    std::vector<int> decodificati;
    for (int tasto; (tasto = decodificaTasto(daCopione, &copione, sospeso, daTesto)) != FINE_INGRESSO;)
        decodificati.push_back(tasto);
    return decodificati;
}

const int S = TASTO_SPECIALE;

enum Da { TERMINALE, TESTO, ENTRAMBI };

struct Caso {
    const char* nome;
    std::vector<int> tasti;        // the bytes the keyboard sends, and pauses
    std::vector<int> decodificati; // the keys they are
    Da da = ENTRAMBI; // where the bytes come from: a terminal, a pipe or file, or either
};

void PrintTo(const Caso& caso, std::ostream* os) { *os << caso.nome; }

class DecodificaTest : public ::testing::TestWithParam<Caso> {};

TEST_P(DecodificaTest, oneKeyPerKeyPressed)
{
    const Caso& caso = GetParam();
    if (caso.da != TESTO) {
        EXPECT_EQ(decodificaTutto(caso.tasti, false), caso.decodificati) << "from a terminal";
    }
    if (caso.da != TERMINALE) {
        EXPECT_EQ(decodificaTutto(caso.tasti, true), caso.decodificati) << "from a pipe or a file";
    }
}

std::vector<int> piu(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Sequenze, DecodificaTest,
    ::testing::Values(
        Caso{"printableKeysAsThemselves", tastiDi("aZ 9'"), {'a', 'Z', ' ', '9', '\''}},
        Caso{"enterAsCrOrLf", tastiDi("\ra\n"), {TASTO_INVIO, 'a', TASTO_INVIO}},
        Caso{"enterThenCtrlJOnATerminal", tastiDi("\r\n"), {TASTO_INVIO, TASTO_INVIO}, TERMINALE},
        // A text's lines end in LF, or in CR LF when written on Windows: one Enter each.
        Caso{"crLfIsOneEnter", tastiDi("a\r\nb\r\n"), {'a', TASTO_INVIO, 'b', TASTO_INVIO}, TESTO},
        Caso{"crLfSplitAcrossReads", piu(tastiDi("\r"), piu({pausa(1000)}, tastiDi("\nb"))),
             {TASTO_INVIO, 'b'}, TESTO},
        Caso{"loneCrsAndLfsStayEnters", tastiDi("\r\r\n\n\n\r\r"),
             {TASTO_INVIO, TASTO_INVIO, TASTO_INVIO, TASTO_INVIO, TASTO_INVIO, TASTO_INVIO}, TESTO},
        Caso{"onlyTheLfRightAfterACr", tastiDi("\rx\n\r\x1b[A\n"),
             {TASTO_INVIO, 'x', TASTO_INVIO, TASTO_INVIO, S, TASTO_INVIO}, TESTO},
        // Windows editors start a text with a byte-order mark, which no user sees.
        Caso{"byteOrderMarkStartingATextIsNoKey", tastiDi("\xef\xbb\xbf\r\na"), {TASTO_INVIO, 'a'}, TESTO},
        Caso{"byteOrderMarkFromATerminalIsAKey", tastiDi("\xef\xbb\xbf" "a"), {S, 'a'}, TERMINALE},
        Caso{"byteOrderMarkElsewhereIsAKey", tastiDi("a\xef\xbb\xbf"), {'a', S}},
        Caso{"onlyTheFirstByteOrderMark", tastiDi("\xef\xbb\xbf\xef\xbb\xbf"), {S}, TESTO},
        Caso{"byteOrderMarkCutShort", tastiDi("\xef\xbb" "a"), {S, 'a'}, TESTO},
        Caso{"backspaceAsDelOrBs", {127, 8}, {TASTO_CANCELLA, TASTO_CANCELLA}},
        Caso{"controlKeysAsThemselves", {'\t', 4, 0}, {'\t', 4, 0}},
        Caso{"arrowsAreOneKeyEach", tastiDi("\x1b[A\x1b[B\x1b[C\x1b[Dx"), {S, S, S, S, 'x'}},
        Caso{"deleteKeyIsNotAnS", tastiDi("\x1b[3~s"), {S, 's'}},
        Caso{"homeEndPageKeys", tastiDi("\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~"),
             {S, S, S, S, S, S, S}},
        Caso{"functionKeys", tastiDi("\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[24~"), {S, S, S, S, S}},
        Caso{"modifiedArrow", tastiDi("\x1b[1;5Ce"), {S, 'e'}},
        Caso{"linuxConsoleF1", tastiDi("\x1b[[Aa"), {S, 'a'}},
        Caso{"altKey", tastiDi("\x1b" "a" "\x1b" "d"), {S, S}},
        Caso{"altArrowWithDoubleEscape", tastiDi("\x1b\x1b[Ae"), {S, 'e'}},
        Caso{"loneEscapeThenKeyLater", piu(tastiDi("\x1b"), piu({pausa(1000)}, tastiDi("a"))),
             {TASTO_ESC, 'a'}},
        Caso{"escapeAtEndOfInput", tastiDi("x\x1b"), {'x', TASTO_ESC}},
        Caso{"twoQuickEscapesAreOneKey",
             piu(tastiDi("\x1b\x1b"), piu({pausa(1000)}, tastiDi("v"))), {S, 'v'}},
        Caso{"sequenceCutShort", piu(tastiDi("\x1b[1;"), piu({pausa(1000)}, tastiDi("c"))),
             {S, 'c'}},
        // Over a slow link the bytes of one key arrive apart: still one key.
        Caso{"csiSplitAcrossReads", piu(tastiDi("\x1b"), piu({pausa(10)}, tastiDi("[Ax"))), {S, 'x'}},
        Caso{"csiSplitInsideItsParameters",
             piu(tastiDi("\x1b[1"), piu({pausa(10)}, tastiDi(";5C"))), {S}},
        Caso{"ss3SplitAcrossReads", piu(tastiDi("\x1b"), piu({pausa(10)}, tastiDi("OPa"))), {S, 'a'}},
        Caso{"altKeySplitAcrossReads", piu(tastiDi("\x1b"), piu({pausa(10)}, tastiDi("d"))), {S}},
        Caso{"utf8SplitAcrossReads", piu({0xc3}, piu({pausa(10)}, {0xa8, 'e'})), {S, 'e'}},
        Caso{"utf8TwoThreeFourBytes", tastiDi("\xc3\xa8" "\xe2\x82\xac" "\xf0\x9f\x98\x80" "a"),
             {S, S, S, 'a'}},
        Caso{"utf8CutShortKeepsTheNextKey", tastiDi("\xc3" "a\xe2\x82" "b"), {S, 'a', S, 'b'}},
        Caso{"strayHighBytes", {0x80, 0xFF, 'c'}, {S, S, 'c'}},
        Caso{"altWithUtf8", tastiDi("\x1b\xc3\xa8" "d"), {S, 'd'}},
        // The first and last byte of each range: a lead byte of two, three and
        // four bytes with the continuation bytes 80 and BF, and the bytes just
        // outside (C0 and C1 lead nothing, F5 on lies beyond Unicode), each
        // of which is a key of its own, like the continuation bytes after it.
        Caso{"utf8LeadsAtTheEndsOfTheirRanges",
             {0xc2, 0x80, 0xdf, 0xbf, 0xe0, 0xa0, 0x80, 0xef, 0xbf, 0xbf, 0xf0, 0x90, 0x80, 0x80,
              0xf4, 0x8f, 0xbf, 0xbf, 'a'},
             {S, S, S, S, S, S, 'a'}},
        Caso{"bytesJustOutsideTheLeadRanges", {0xc0, 0x80, 0xc1, 0xbf, 0xf5, 0x80, 0x80, 0x80, 'a'},
             {S, S, S, S, S, S, S, S, 'a'}},
        Caso{"bytesJustOutsideTheContinuationRange", {0xc3, 0x7f, 0xc3, 0xc0, 0x80, 'a'},
             {S, TASTO_CANCELLA, S, S, S, 'a'}},
        // CSI parameters run from 0x20 to 0x3F and its final byte from 0x40 to
        // 0x7E; a control byte cuts it short and is a key of its own.
        Caso{"csiAtTheEndsOfItsRanges", tastiDi("\x1b[ ?@x\x1b[~y\x1b[0\x1f" "z"),
             {S, 'x', S, 'y', S, 0x1f, 'z'}},
        // Alt with an SS3 key, as a terminal that sends Alt as a leading Escape writes it.
        Caso{"altWithSs3", tastiDi("\x1b\x1bOAx\x1b\x1bOPy"), {S, 'x', S, 'y'}},
        // Two Escapes then a byte on either side of '[' and of 'O': the two
        // Escapes are one key, and the byte a key of its own.
        // A character ends where its lead byte says: a stray continuation
        // byte after it is a key of its own.
        Caso{"eachLeadReadsItsOwnCountOfContinuations",
             tastiDi("\xc3\xa8\x80" "a" "\xe2\x82\xac\x80" "b" "\xf0\x9f\x98\x80\x80" "c"),
             {S, S, 'a', S, S, 'b', S, S, 'c'}},
        // Alt with a character on either side of 'O' (SS3's introducer): the
        // character is part of the key, the next byte a key of its own.
        Caso{"altWithCharactersBesideO", tastiDi("\x1b" "Ax" "\x1b" "Ny" "\x1b" "1z" "\x1b" "Pw"),
             {S, 'x', S, 'y', S, 'z', S, 'w'}},
        Caso{"twoEscapesThenAByteBesideTheIntroducers", tastiDi("\x1b\x1b" "A" "\x1b\x1b" "\\" "\x1b\x1b" "N" "\x1b\x1b" "P"),
             {S, 'A', S, '\\', S, 'N', S, 'P'}},
        // A person types the next key some 200 ms after Escape, or later: it
        // is a key of its own. Over a slow link, the rest of a key follows
        // its Escape within some tens of milliseconds: still one key.
        Caso{"keyAtAPersonsPaceAfterEscape", piu(tastiDi("\x1b"), piu({pausa(200)}, tastiDi("s"))),
             {TASTO_ESC, 's'}},
        Caso{"keyAtAPersonsPaceAfterTwoEscapes",
             piu(tastiDi("\x1b\x1b"), piu({pausa(200)}, tastiDi("s"))), {S, 's'}},
        Caso{"keySplitByASlowLink", piu(tastiDi("\x1b"), piu({pausa(40)}, tastiDi("[Ax"))), {S, 'x'}},
        Caso{"utf8SplitByASlowLink", piu({0xe2, 0x82}, piu({pausa(40)}, {0xac, 'e'})), {S, 'e'}}),
    [](const ::testing::TestParamInfo<Caso>& info) { return std::string(info.param.nome); });

TEST(CodiciConsoleTest, aTwoCodeKeyIsOneKeyThatIsNoCharacter)
{
    // 224 'S' is the Delete key, 0 'D' is F10, 224 'H' the Up arrow.
    Copione copione{{224, 'S', 0, 'D', 224, 'H', 's', 13, 8}};
    std::vector<int> tasti;
    for (int tasto; (tasto = decodificaCodiceConsole(daCopione, &copione)) != FINE_INGRESSO;)
        tasti.push_back(tasto);
    EXPECT_EQ(tasti, (std::vector<int>{S, S, S, 's', TASTO_INVIO, TASTO_CANCELLA}));
}

TEST(CodiciConsoleTest, endOfInputAfterAPrefixIsEndOfInput)
{
    Copione copione{{224}};
    EXPECT_EQ(decodificaCodiceConsole(daCopione, &copione), FINE_INGRESSO);
}

TEST(MinuscolaTest, changesOnlyCapitalLetters)
{
    EXPECT_EQ(minuscola('A'), 'a');
    EXPECT_EQ(minuscola('Z'), 'z');
    EXPECT_EQ(minuscola('e'), 'e');
    EXPECT_EQ(minuscola('@'), '@');
    EXPECT_EQ(minuscola('['), '[');
    EXPECT_EQ(minuscola(TASTO_SPECIALE), TASTO_SPECIALE);
}

} // namespace
