// The colours a terminal is asked for, from what it says of itself, and the
// terminfo entries that say how many colours a terminal has.
#include "console/terminale/sequenze.h"
#include "console/terminale/terminfo.h"
#include "voce_terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string NOMINATI = "\x1b[34;107m";
const std::string CUBO = "\x1b[38;5;56;48;5;231m";
const std::string PIENI = "\x1b[38;2;0;0;128;48;2;255;255;255m";

// Every branch of the rule: each name a terminal goes by, with COLORTERM
// unset, truecolor and 24bit, as a terminal with no terminfo entry (0); then
// what an entry's colours, tmux's or GNU screen's variables add.
TEST(ColoriDelProgramma, eachTerminalGetsTheMostExactColoursItCanShow)
{
    const std::string* n = &NOMINATI;
    const std::string* c = &CUBO;
    const std::string* p = &PIENI;
    const struct {
        const char* nome; // nullptr: TERM unset
        const std::string* atteso[3]; // with COLORTERM unset, truecolor, 24bit
    } casi[] = {
        {"xterm-256color", {c, p, p}},
        {"xterm-kitty", {n, p, p}},
        {"alacritty", {n, p, p}},
        {"xterm", {n, p, p}},
        {"rxvt-unicode-256color", {c, p, p}},
        // GNU screen and tmux: COLORTERM is whatever their server inherited.
        {"screen", {n, n, n}},
        {"screen-256color", {c, c, c}},
        {"screen.xterm-256color", {c, c, c}},
        {"tmux-256color", {c, c, c}},
        {"tmux", {n, n, n}},
        // The Linux console takes any exact colour to the nearest of its own.
        {"linux", {n, n, n}},
        {"linux-16color", {n, n, n}},
        {"dumb", {n, n, n}},
        {"", {n, n, n}},
        {nullptr, {n, n, n}},
    };
    const char* profondita[] = {nullptr, "truecolor", "24bit"};
    for (const auto& caso : casi)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string("TERM=") + (caso.nome ? caso.nome : "(unset)") +
                         " COLORTERM=" + (profondita[i] ? profondita[i] : "(unset)"));
            EXPECT_EQ(coloriDelProgramma(caso.nome, profondita[i], 0, FUORI_MULTIPLEXER), *caso.atteso[i]);
        }

    const struct {
        const char* nome;
        const char* profondita;
        int terminfo;
        int multiplexer;
        const std::string* atteso;
    } altri[] = {
        // Their terminfo entries give 256 colours.
        {"xterm-kitty", nullptr, 256, FUORI_MULTIPLEXER, c},
        {"alacritty", nullptr, 256, FUORI_MULTIPLEXER, c},
        {"xterm-direct", nullptr, 16777216, FUORI_MULTIPLEXER, c},
        {"xterm", nullptr, 8, FUORI_MULTIPLEXER, n},
        {"linux", nullptr, 256, FUORI_MULTIPLEXER, n},
        // Other values of COLORTERM promise nothing.
        {"xterm-256color", "yes", 0, FUORI_MULTIPLEXER, c},
        {"xterm", "1", 0, FUORI_MULTIPLEXER, n},
        // tmux or GNU screen under a terminal's name, seen from TMUX or STY;
        // tmux has the cube whatever the pane's name.
        {"xterm-256color", "truecolor", 0, DENTRO_TMUX, c},
        {"xterm-256color", "truecolor", 0, DENTRO_SCREEN, c},
        {"xterm", "truecolor", 0, DENTRO_SCREEN, n},
        {"screen", "truecolor", 8, DENTRO_TMUX, c},
        {"screen", "truecolor", 8, DENTRO_SCREEN, n},
    };
    for (const auto& caso : altri) {
        SCOPED_TRACE(std::string("TERM=") + caso.nome + " COLORTERM=" +
                     (caso.profondita ? caso.profondita : "(unset)") + " terminfo " +
                     std::to_string(caso.terminfo) + " multiplexer " + std::to_string(caso.multiplexer));
        EXPECT_EQ(coloriDelProgramma(caso.nome, caso.profondita, caso.terminfo, caso.multiplexer),
                  *caso.atteso);
    }
}

// base16 shell themes redefine the cube's entries 16 to 21 (its darkest
// blues among them): a colour taken from there would be a theme's again.
TEST(ColoriDelProgramma, theCubesColoursAreNoneThatBase16ThemesRedefine)
{
    const std::string cubo = coloriDelProgramma("xterm-256color", nullptr, 0, FUORI_MULTIPLEXER);
    std::vector<int> voci;
    for (size_t p = cubo.find(";5;"); p != std::string::npos; p = cubo.find(";5;", p + 3))
        voci.push_back(std::stoi(cubo.substr(p + 3)));
    ASSERT_EQ(voci.size(), 2u) << cubo;
    for (int voce : voci) {
        EXPECT_TRUE(voce < 16 || voce > 21) << voce;
        EXPECT_GE(voce, 16) << "a cube entry, not one of the sixteen a theme sets";
    }
}

TEST(ColoriNellaVoce, readsTheColoursOfEitherFormatAndNothingOfAnythingElse)
{
    const std::string classica = voceConColori(256, false);
    const struct {
        const char* cosa;
        std::string voce;
        int colori;
    } casi[] = {
        {"classic format, 256", voceConColori(256, false), 256},
        {"classic format, 8", voceConColori(8, false), 8},
        {"extended format, 16777216", voceConColori(16777216, true), 16777216},
        {"colours absent (-1)", voceConColori(0xffff, false), 0},
        {"extended format, colours absent (-1)", voceConColori(0xffffffffUL, true), 0},
        {"cut before the colours", classica.substr(0, classica.size() - 3), 0},
        {"cut inside the header", classica.substr(0, 7), 0},
        {"not an entry", std::string("#!/bin/sh\necho hello\n"), 0},
        {"empty", std::string(), 0},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.cosa);
        EXPECT_EQ(quantiColoriNellaVoce(caso.voce), caso.colori);
    }
}

// The entry is found where ncurses looks first, under its first letter (this
// system's ncurses reads no hexadecimal folder); a name that could lead out
// of the folders finds nothing, though an entry waits where it would lead.
TEST(VoceTerminfo, isFoundWhereNcursesLooksAndNeverOutsideItsFolders)
{
    char cartella[] = "/tmp/rubrica-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(cartella), nullptr);
    const std::string radice = cartella;
    for (const char* sotto : {"/t", "/t/p", "/t/71", "/x"})
        ASSERT_EQ(mkdir((radice + sotto).c_str(), 0700), 0);
    std::ofstream(radice + "/t/p/prova-256") << voceConColori(256, false);
    std::ofstream(radice + "/t/71/qprova") << voceConColori(88, true);
    // Where ../x/segreto leads from the folder t: t/./../x/segreto.
    std::ofstream(radice + "/x/segreto") << voceConColori(16, false);
    const char* prima = std::getenv("TERMINFO");
    const std::string salvato = prima ? prima : "";
    setenv("TERMINFO", (radice + "/t").c_str(), 1);

    const struct {
        const char* nome;
        int colori;
    } casi[] = {
        {"prova-256", 256}, {"qprova", 0}, {"nessuno-tale", 0},
        {"../x/segreto", 0}, {"..", 0}, {"", 0}, {nullptr, 0},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome ? caso.nome : "(unset)");
        EXPECT_EQ(quantiColoriNellaVoce(voceTerminfo(caso.nome)), caso.colori);
    }
    if (prima)
        setenv("TERMINFO", salvato.c_str(), 1);
    else
        unsetenv("TERMINFO");
    for (const char* file : {"/t/p/prova-256", "/t/71/qprova", "/x/segreto"})
        unlink((radice + file).c_str());
    for (const char* sotto : {"/t/p", "/t/71", "/t", "/x", ""})
        rmdir((radice + sotto).c_str());
}

} // namespace
