// The program under a real pseudo-terminal: what a pipe cannot show.
#include "avvio.h"
#include "voce_terminfo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char PULISCI[] = "\x1b[H\x1b[2J";
// Blue on white as an xterm-256color is asked for them: from the 256-colour cube.
const char COLORI[] = "\x1b[38;5;56;48;5;231m";
const std::string NOMINATI = "\x1b[34;107m";
const std::string PIENI = "\x1b[38;2;0;0;128;48;2;255;255;255m";
// The alternate screen, the terminal's cursor hidden.
const std::string PRENDI_SOLO = "\x1b[?1049h\x1b[?25l";
// Then the colours and the clear.
const std::string PRENDI = PRENDI_SOLO + COLORI + PULISCI;
// Colours back, the screen cleared in them, the user's screen and cursor back.
const char RESTITUISCI[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h";
// The insertion point the program draws where a key is awaited: a blank cell
// in reverse video, the terminal's cursor left on it; and that cell blank again.
const char PUNTO[] = "\x1b[7m \x1b[27m\x1b[D";
// The menu's prompt as the terminal gets it, with the insertion point after it.
const std::string PROMPT = std::string("digita la scelta : ") + PUNTO;

// One menu screen as the terminal receives it: the clear, the header, the
// menu and the insertion point after its prompt.
std::string menuSulTerminale(unsigned presenti)
{
    return PULISCI + comeSulTerminale(intestazione(presenti) + MENU) + PUNTO;
}

// What a field shows once typed into: each key's write is the key's echo,
// first, over the insertion point, then the point drawn after it.
std::string battuto(const std::string& testo)
{
    std::string scritto;
    for (char c : testo)
        scritto += std::string(1, c) + PUNTO;
    return scritto;
}

// The screen the terminal shows after everything it was sent.
std::string schermoVisto(const Terminale& t, int righe = 24, int colonne = 80)
{
    SchermoVisto s = schermoVuoto(righe, colonne);
    leggiSulloSchermo(s, t.visto);
    return testoVisto(s);
}

class TerminaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = avviaInTerminale();
        ASSERT_GT(t.pid, 0);
        prima = t.iniziali;
        ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    }
    void TearDown() override
    {
        if (attendiFine(t, 0.1) == -1)
            ADD_FAILURE() << "the program was still running";
        chiudi(t);
    }
    bool modiRipristinati()
    {
        termios dopo{};
        return tcgetattr(t.slave, &dopo) == 0 && stessiModi(prima, dopo);
    }
    Terminale t;
    termios prima{};
};

TEST_F(TerminaleTest, takesTheTerminalInItsColoursOnTheAlternateScreen)
{
    EXPECT_EQ(t.visto.rfind(PRENDI, 0), 0u) << t.visto;
    termios durante{};
    ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
    EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u) << "keys one at a time, without echo";
    EXPECT_NE(durante.c_lflag & ISIG, 0u) << "the terminal's signals are off: Ctrl+Z would not suspend";
    digita(t, "e");
    EXPECT_EQ(WEXITSTATUS(attendiFine(t)), 1);
}

// A key that chooses nothing draws header and menu again: the same screen,
// so nothing at all is sent, the key's echo least of all.
TEST_F(TerminaleTest, theMenuKeyIsNotEchoedAndTheSameScreenIsNotSentAgain)
{
    ASSERT_TRUE(attendiInattivo(t));
    const size_t giaVisto = t.visto.size();
    digita(t, "x");
    ASSERT_TRUE(attendiInattivo(t)) << "the key was read";
    EXPECT_EQ(t.visto.substr(giaVisto), "");
    digita(t, "e");
    attendiFine(t);
}

// A terminal sends CR for Enter and LF for Ctrl+J: two keys, however close
// together they come. (Only a text's CR LF is one Enter.) Browsing two
// contacts, the first ends the first one's pause and the second the other's.
TEST_F(TerminaleTest, enterThenCtrlJAreTwoKeys)
{
    digita(t, tastiAggiunta("Rossi", "Mario", "1") + tastiAggiunta("Verdi", "Luca", "2") + "v");
    ASSERT_TRUE(attendiInattivo(t));
    ASSERT_NE(schermoVisto(t).find("Cognome : rossi"), std::string::npos) << schermoVisto(t);
    digita(t, "\r\n");
    ASSERT_TRUE(attendiInattivo(t));
    EXPECT_NE(schermoVisto(t).find("digita la scelta :"), std::string::npos) << schermoVisto(t);
    esceERestituisce(t, prima);
}

// A screen reader names a key when the key's echo is the first thing written
// after it: the character itself, or Backspace's \b (then it names the
// character erased). So each key a field takes writes its echo first, and
// the insertion point only after it; a key the field refuses writes nothing.
TEST_F(TerminaleTest, eachKeyAFieldTakesIsEchoedFirst)
{
    const struct {
        const char* campo;
        const char* arrivo; // the keys that reach the field
        bool nome;          // a name: letters, blanks, apostrophes; else digits
    } campi[] = {{"surname", "a", true}, {"first name", "\r", true}, {"number", "\r", false}};
    const struct {
        const char* cosa;
        char tasto;
        bool inUnNome, inUnNumero;
        char eco;
    } tasti[] = {
        {"a letter", 'R', true, false, 'R'},  {"a digit", '7', false, true, '7'},
        {"an apostrophe", '\'', true, false, '\''}, {"a blank", ' ', true, false, ' '},
        {"Backspace", '\x7f', true, true, '\b'},
    };
    for (const auto& campo : campi) {
        digita(t, campo.arrivo);
        for (const auto& tasto : tasti) {
            SCOPED_TRACE(std::string(campo.campo) + ", " + tasto.cosa);
            ASSERT_TRUE(attendiInattivo(t));
            const size_t giaVisto = t.visto.size();
            digita(t, std::string(1, tasto.tasto));
            ASSERT_TRUE(attendiInattivo(t));
            const std::string scritto = t.visto.substr(giaVisto);
            if (campo.nome ? tasto.inUnNome : tasto.inUnNumero) {
                EXPECT_EQ(scritto.substr(0, 1), std::string(1, tasto.eco)) << scritto;
                EXPECT_NE(scritto.find("\x1b[7m \x1b[27m"), std::string::npos)
                    << "the point drawn after it: " << scritto;
            } else {
                EXPECT_EQ(scritto, "") << "refused, so nothing written";
            }
        }
    }
    digita(t, "1\r ");
    esceERestituisce(t, prima);
}

// The jumps of a write to a row further down than the cursor's: moves to
// a place (CUP) below the row the write's own line feeds and moves left it on.
int saltiInGiu(const std::string& scritto)
{
    int salti = 0, riga = -1; // -1: where the write started, not known
    for (size_t i = 0; i < scritto.size(); ++i) {
        if (scritto[i] == '\n' && riga >= 0) {
            ++riga;
        } else if (scritto[i] == '\x1b' && i + 1 < scritto.size() && scritto[i + 1] == '[') {
            size_t fine = i + 2;
            while (fine < scritto.size() && (scritto[fine] < 0x40 || scritto[fine] > 0x7e))
                ++fine;
            if (fine < scritto.size() && scritto[fine] == 'H') {
                const int verso = std::atoi(scritto.c_str() + i + 2);
                salti += riga >= 0 && verso > riga ? 1 : 0;
                riga = verso;
            }
            i = fine;
        }
    }
    return salti;
}

// A row further down is reached by line feeds, never by a jump: a screen
// reader hears the end of each row, where the words of two rows would
// otherwise run into one ("mariocellulare").
TEST_F(TerminaleTest, rowsFurtherDownAreReachedByLineFeeds)
{
    const struct {
        const char* passo;
        const char* prima; // the keys before the one whose write is judged
        char tasto;
    } passi[] = {
        {"the first name's prompt", "aRossi", '\r'}, {"the number's prompt", "Mario", '\r'},
        {"the message", "3331234567", '\r'},        {"the menu again", "", ' '},
        {"a contact browsed", "", 'v'},
    };
    for (const auto& passo : passi) {
        SCOPED_TRACE(passo.passo);
        digita(t, passo.prima);
        ASSERT_TRUE(attendiInattivo(t));
        const size_t giaVisto = t.visto.size();
        digita(t, std::string(1, passo.tasto));
        ASSERT_TRUE(attendiInattivo(t));
        const std::string scritto = t.visto.substr(giaVisto);
        EXPECT_EQ(saltiInGiu(scritto), 0) << scritto;
        EXPECT_NE(scritto.find('\n'), std::string::npos) << "rows further down: " << scritto;
    }
    digita(t, " e");
    EXPECT_EQ(WEXITSTATUS(attendiFine(t)), 1);
}

// Under GNU screen's name on a terminal lower than the first screen: the
// header and menu scroll, which such a terminal fills in its own colours, so
// the first screen is repainted whole; it still starts by taking the
// program's own screen (the alternate one, the cursor hidden), and the
// user's screen is left as it was.
TEST(TerminaleBasso, aFirstScreenRepaintedWholeStillTakesTheProgramsOwnScreen)
{
    Avvio come;
    come.nome = "screen";
    come.righe = 12;
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    EXPECT_EQ(t.visto.rfind(PRENDI_SOLO, 0), 0u) << "the first screen began otherwise: " << t.visto.substr(0, 40);
    esceERestituisce(t, t.iniziali);
    chiudi(t);
}

// On a narrow terminal rows wrap, and a row's first change is often in its
// first column: the move there is line feeds alone, never a move of no cell
// (ESC [ 0 D, which a terminal takes as one cell and a slow line carries).
TEST(TerminaleStretto, eachMoveMovesTheCursor)
{
    Avvio come;
    come.colonne = 20;
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    for (const char* tasti : {"a", "Rossi\r", "Mario\r", "1\r", " ", "v", " ", "x"}) {
        SCOPED_TRACE(std::string("after ") + tasti);
        const size_t giaVisto = t.visto.size();
        digita(t, tasti);
        ASSERT_TRUE(attendiInattivo(t));
        const std::string scritto = t.visto.substr(giaVisto);
        for (const char* vuota : {"\x1b[0C", "\x1b[0D", "\x1b[C\x1b[D", "\x1b[D\x1b[C"})
            EXPECT_EQ(scritto.find(vuota), std::string::npos) << "a move that goes nowhere in: " << scritto;
    }
    esceERestituisce(t, t.iniziali);
    chiudi(t);
}

TEST_F(TerminaleTest, anArrowKeyChoosesNothing)
{
    // Left arrow ends in 'D' and the Delete key in '3~': neither may act as a letter.
    ASSERT_TRUE(attendiInattivo(t));
    const size_t giaVisto = t.visto.size();
    digita(t, "\x1b[D");
    ASSERT_TRUE(attendiInattivo(t));
    digita(t, "\x1b[3~");
    ASSERT_TRUE(attendiInattivo(t));
    EXPECT_EQ(t.visto.substr(giaVisto), "") << "the menu stays as it is";
    digita(t, "e");
    EXPECT_EQ(WEXITSTATUS(attendiFine(t)), 1);
}

TEST_F(TerminaleTest, waitingForAKeyUsesNoCpu)
{
    attesaSenzaCosto(t);
    // A lone Escape waits a moment for the rest of a sequence, then is one key.
    digita(t, "\x1b");
    ASSERT_TRUE(attendiInattivo(t));
    attesaSenzaCosto(t);
    digita(t, "e");
    attendiFine(t);
}

TEST_F(TerminaleTest, leavingGivesTheTerminalBack)
{
    digita(t, "E");
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFEXITED(stato));
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_TRUE(modiRipristinati());
    EXPECT_NE(t.visto.find("Programma terminato!!!"), std::string::npos);
    EXPECT_EQ(t.visto.substr(t.visto.size() - (sizeof RESTITUISCI - 1)), RESTITUISCI);
}

// Signals sent by another process end the program by that signal, with the terminal given back.
TEST_F(TerminaleTest, signalsFromOutsideGiveTheTerminalBackAndEndTheProgram)
{
    for (int segnale : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(segnale));
        if (segnale != SIGINT) {
            chiudi(t);
            t = avviaInTerminale();
            ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
        }
        kill(t.pid, segnale);
        int stato = attendiFine(t);
        ASSERT_TRUE(WIFSIGNALED(stato)) << stato;
        EXPECT_EQ(WTERMSIG(stato), segnale);
        EXPECT_TRUE(modiRipristinati());
        // qemu-user reports a guest's core-dumping death itself, on the
        // terminal, after the program has given it back.
        size_t emulatore = t.visto.rfind("qemu: uncaught target signal");
        if (sottoEmulatore() && emulatore != std::string::npos)
            t.visto.erase(emulatore);
        EXPECT_EQ(t.visto.substr(t.visto.size() - (sizeof RESTITUISCI - 1)), RESTITUISCI);
    }
}

// What is left of testo from da on; empty, not an exception, where testo is
// shorter: one case of a table must not end the table.
std::string daQui(const std::string& testo, size_t da) { return da <= testo.size() ? testo.substr(da) : ""; }

std::string finale(const std::string& testo, size_t quanti)
{
    return testo.size() >= quanti ? testo.substr(testo.size() - quanti) : testo;
}

const std::pair<const char*, unsigned long> VOCI_DI_PROVA[] = {
    {"xterm-kitty", 256}, {"alacritty", 256}, {"xterm", 8}};

// A terminfo folder of the test's own, first where the program looks: the
// names whose colours only their entries tell get the same answer on every
// machine. Its name, and a way to remove it.
std::string terminfoDiProva()
{
    char modello[] = "/tmp/rubrica-terminfo-XXXXXX";
    if (mkdtemp(modello) == nullptr)
        return "/nonexistent";
    const std::string cartella = modello;
    for (const auto& voce : VOCI_DI_PROVA) {
        const std::string sotto = cartella + "/" + voce.first[0];
        mkdir(sotto.c_str(), 0700);
        std::ofstream(sotto + "/" + voce.first) << voceConColori(voce.second);
    }
    return cartella;
}

void rimuoviTerminfo(const std::string& cartella)
{
    for (const auto& voce : VOCI_DI_PROVA) {
        const std::string sotto = cartella + "/" + voce.first[0];
        unlink((sotto + "/" + voce.first).c_str());
        rmdir(sotto.c_str());
    }
    rmdir(cartella.c_str());
}

// Started with its standard input closed (so that the first file it opens
// is descriptor 0): the terminal's entry is still read, and the first screen
// has the colours only that entry tells; then the input's end ends it.
TEST(TerminaleNomi, withoutAnInputTheEntryIsStillRead)
{
    // A name no system has, whose 256 colours only this entry tells.
    char cartella[] = "/tmp/rubrica-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(cartella), nullptr);
    const std::string sotto = std::string(cartella) + "/r", voce = sotto + "/rubrica-prova-256";
    mkdir(sotto.c_str(), 0700);
    std::ofstream(voce) << voceConColori(256);
    Avvio come;
    come.senzaIngresso = true;
    come.nome = "rubrica-prova-256";
    come.ambiente = {std::string("TERMINFO=") + cartella};
    Terminale t = avviaInTerminale(come);
    const int stato = attendiFine(t);
    unlink(voce.c_str());
    rmdir(sotto.c_str());
    rmdir(cartella);
    ASSERT_NE(stato, -1);
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_EQ(t.visto.rfind(PRENDI_SOLO + COLORI, 0), 0u) << "the first screen began otherwise: " << t.visto.substr(0, 40);
    chiudi(t);
}

// What a terminal is sent depends on its name and COLORTERM, in two ways
// only. The colours: each terminal gets the most exact ones it can show, and
// never a 24-bit colour through GNU screen or tmux or on the Linux console.
// The painting: where the name says that a clear leaves cells in the
// terminal's own colours (GNU screen's entries), each clear is followed by
// painting every cell. No name gets any other request (an OSC would be
// printed by the Linux console, swallow text on mlterm and go unanswered and
// undone on others). The exact bytes of the first screen for each.
TEST(TerminaleNomi, eachNameGetsItsColoursAndOnlyGnuScreensGetTheirScreenPainted)
{
    std::string dipintoIntero;
    for (int riga = 1; riga <= 24; ++riga)
        dipintoIntero += "\x1b[" + std::to_string(riga) + ";1H" + std::string(80, ' ');
    dipintoIntero += "\x1b[H";
    const std::string n = NOMINATI, c = COLORI, p = PIENI;
    const struct {
        const char* nome; // nullptr: TERM not set
        bool dipinto;
        std::string colori[3]; // with COLORTERM unset, truecolor, 24bit
    } casi[] = {
        {"xterm-256color", false, {c, p, p}},
        {"xterm-kitty", false, {c, p, p}},
        {"alacritty", false, {c, p, p}},
        {"xterm", false, {n, p, p}},
        {"rxvt-unicode-256color", false, {c, p, p}},
        {"tmux-256color", false, {c, c, c}},
        {"screen", true, {n, n, n}},
        {"screen-256color", true, {c, c, c}},
        {"screen.xterm-256color", true, {c, c, c}},
        {"screen.linux", true, {n, n, n}},
        {"screen-256color-bce", false, {c, c, c}},
        {"screensaver", false, {n, p, p}},
        {"linux", false, {n, n, n}},
        {"linux-16color", false, {n, n, n}},
        {"dumb", false, {n, n, n}},
        {"", false, {n, n, n}},
        {nullptr, false, {n, n, n}},
    };
    const char* profondita[] = {nullptr, "truecolor", "24bit"};
    const std::string terminfo = terminfoDiProva();
    for (const auto& caso : casi)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string("TERM=") + (caso.nome ? caso.nome : "(unset)") +
                         " COLORTERM=" + (profondita[i] ? profondita[i] : "(unset)"));
            Avvio come;
            come.senzaNome = caso.nome == nullptr;
            come.nome = caso.nome ? caso.nome : "";
            come.ambiente = {"TERMINFO=" + terminfo};
            if (profondita[i])
                come.ambiente.push_back(std::string("COLORTERM=") + profondita[i]);
            Terminale t = avviaInTerminale(come);
            EXPECT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
            const std::string videata = (caso.dipinto ? dipintoIntero : "") +
                                        comeSulTerminale(intestazione(0) + MENU) + PUNTO;
            const std::string primo = PRENDI_SOLO + caso.colori[i] + PULISCI + videata;
            EXPECT_EQ(t.visto, primo);
            // The next screen changes only some rows: no clear, and what
            // vanished is erased with blanks where the terminal would
            // erase in its own colours.
            digita(t, "v");
            EXPECT_TRUE(attendiInattivo(t));
            const std::string secondo = daQui(t.visto, primo.size());
            EXPECT_NE(schermoVisto(t).find("        Lista vuota!!\n"), std::string::npos) << schermoVisto(t);
            EXPECT_EQ(secondo.find(PULISCI), std::string::npos) << secondo;
            EXPECT_EQ(secondo.find("\x1b[K") == std::string::npos, caso.dipinto) << secondo;
            // Ended by a signal rather than by leaving: the farewell's 1.5
            // seconds, times every case, would be a minute.
            kill(t.pid, SIGTERM);
            EXPECT_NE(attendiFine(t), -1);
            termios dopo{};
            EXPECT_TRUE(tcgetattr(t.slave, &dopo) == 0 && stessiModi(t.iniziali, dopo));
            EXPECT_EQ(finale(t.visto, sizeof RESTITUISCI - 1), RESTITUISCI);
            EXPECT_EQ(t.visto.find("\x1b]"), std::string::npos) << "no OSC at all";
            chiudi(t);
        }
    rimuoviTerminfo(terminfo);
}

// Inside GNU screen (STY set) or tmux (TMUX set), COLORTERM is what the
// server inherited from the terminal outside, not what the multiplexer can
// pass on: GNU screen cannot pass 24-bit colour at all. Each variable alone
// keeps 24-bit colour out, whatever TERM says.
TEST(TerminaleNomi, insideGnuScreenOrTmuxNoTwentyFourBitColourWhateverColortermSays)
{
    const std::string n = NOMINATI, c = COLORI, p = PIENI;
    const struct {
        const char* variabile;
        const char* nome;
        std::string colori;
    } casi[] = {
        {"STY=1234.pts-0.host", "xterm-256color", c},
        {"STY=1234.pts-0.host", "xterm", n},
        {"TMUX=/tmp/tmux-0/default,123,0", "xterm-256color", c},
        {"TMUX=/tmp/tmux-0/default,123,0", "xterm", c},
        {"RUBRICA_NESSUNO=1", "xterm-256color", p},
    };
    const std::string terminfo = terminfoDiProva();
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.variabile) + " TERM=" + caso.nome + " COLORTERM=truecolor");
        Avvio come;
        come.nome = caso.nome;
        come.ambiente = {"TERMINFO=" + terminfo, "COLORTERM=truecolor", caso.variabile};
        Terminale t = avviaInTerminale(come);
        EXPECT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
        EXPECT_EQ(t.visto.substr(0, std::string(PRENDI_SOLO).size() + caso.colori.size()),
                  PRENDI_SOLO + caso.colori);
        kill(t.pid, SIGTERM);
        EXPECT_NE(attendiFine(t), -1);
        chiudi(t);
    }
    rimuoviTerminfo(terminfo);
}

// Where no job-control shell is above the program (a tmux pane's own command,
// xterm -e, ssh -t host rubrica), the kernel discards Ctrl+Z's stop: the
// program, here its session's leader, must go on with its terminal, and the
// very next key is a command.
TEST_F(TerminaleTest, ctrlZWhoseStopNeverComesLeavesTheProgramAsItWas)
{
    if (sottoEmulatore()) {
        esceERestituisce(t, prima);
        GTEST_SKIP() << "qemu-user stops an emulated program with SIGSTOP where its own stop would "
                        "come, and the kernel never discards that one: no stop is discarded here";
    }
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE("Ctrl+Z " + std::to_string(volta));
        ASSERT_TRUE(attendiInattivo(t));
        size_t primaDellaSosta = t.visto.size();
        const int richieste = static_cast<int>(occorrenze(t.visto, PROMPT));
        digita(t, "\x1a");
        ASSERT_TRUE(attendiTesto(t, PROMPT, richieste + 1)) << t.visto;
        ASSERT_TRUE(attendiInattivo(t));
        termios durante{};
        ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
        EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u) << "single keys, not echoed";
        EXPECT_EQ(t.visto.substr(primaDellaSosta),
                  RESTITUISCI + std::string(PRENDI) + comeSulTerminale(intestazione(0) + MENU) + PUNTO)
            << "given back, then taken again and redrawn in the program's colours";
        digita(t, "v");
        ASSERT_TRUE(attendiTesto(t, "Lista vuota!!", volta)) << "the next key is a command at once";
        digita(t, " ");
    }
    esceERestituisce(t, prima);
}

// Suspended more than once: each stop gives the terminal back, each resume takes it again.
TEST(TerminaleShell, ctrlZGivesTheTerminalBackAndResumeRedraws)
{
    Avvio sottoShell;
    sottoShell.sottoShell = true;
    Terminale t = avviaInTerminale(sottoShell);
    const termios prima = t.iniziali;
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    for (int volta = 1; volta <= 3; ++volta) {
        SCOPED_TRACE("suspend " + std::to_string(volta));
        size_t primaDellaSosta = t.visto.size();
        digita(t, "\x1a");
        ASSERT_TRUE(attendiTesto(t, FERMATO, volta)) << t.visto;
        EXPECT_NE(t.visto.find(RESTITUISCI, primaDellaSosta), std::string::npos);
        termios sospeso{};
        ASSERT_EQ(tcgetattr(t.slave, &sospeso), 0);
        EXPECT_TRUE(stessiModi(prima, sospeso)) << "the shell gets its terminal as it was";

        size_t primaDellaRipresa = t.visto.size();
        rispondiAllaShell(t, "\n"); // fg
        ASSERT_TRUE(attendiTesto(t, PROMPT, volta + 1)) << t.visto;
        std::string ridisegno = t.visto.substr(primaDellaRipresa);
        EXPECT_NE(ridisegno.find(PRENDI), std::string::npos) << ridisegno;
        EXPECT_NE(ridisegno.find("contatti presenti : 0"), std::string::npos)
            << "the screen is drawn again";
        termios durante{};
        ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
        EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u);
    }
    esceERestituisce(t, prima);
    chiudi(t);
}

// The stopped program ended by the shell (kill %1: SIGTERM, then SIGCONT,
// the terminal kept by the shell): it gave the terminal back at the stop,
// and gives it back no second time. A second give-back would clear the
// user's screen under the shell's prompt and set the terminal's modes again.
TEST(TerminaleShell, theStoppedProgramEndedByTheShellGivesTheTerminalBackOnce)
{
    Avvio sottoShell;
    sottoShell.sottoShell = true;
    Terminale t = avviaInTerminale(sottoShell);
    const termios prima = t.iniziali;
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    digita(t, "\x1a");
    ASSERT_TRUE(attendiTesto(t, FERMATO)) << t.visto;
    const size_t fermato = t.visto.find(FERMATO) + strlen(FERMATO);
    ASSERT_NE(t.visto.rfind(RESTITUISCI, fermato), std::string::npos) << "not given back at the stop";
    rispondiAllaShell(t, "kill\n");
    const int stato = attendiFine(t);
    ASSERT_TRUE(WIFSIGNALED(stato)) << "the program did not end by the shell's SIGTERM: " << stato;
    EXPECT_EQ(WTERMSIG(stato), SIGTERM);
    // The terminal's own echo of the line typed at the shell, and nothing else.
    EXPECT_EQ(t.visto.substr(fermato), "kill\r\n") << "written on the user's screen after the program was stopped";
    termios dopo{};
    ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
    EXPECT_TRUE(stessiModi(prima, dopo)) << "the shell's terminal modes were changed after the stop";
    chiudi(t);
}

// Ctrl+Z while a screen is being written, the terminal full and not read: the
// stop waits for the screen. Given back halfway, the rest of that screen
// would land on the user's own screen after fg, before the program took its
// terminal again. GNU screen's screens are painted whole, at 200x60 about
// 12 KB a redraw: resizes read by nobody fill the terminal in a few. (NOFLSH:
// the kernel would otherwise discard at Ctrl+Z what was not read yet.)
TEST(TerminaleShell, ctrlZWhileAScreenIsWrittenStopsAfterIt)
{
    Avvio come;
    come.sottoShell = true;
    come.nome = "screen";
    come.senzaSvuotare = true;
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    ASSERT_TRUE(attendiInattivo(t));
    int bloccato = 0;
    for (int volta = 0; volta < 40 && bloccato == 0; ++volta) {
        ridimensiona(t, 60, static_cast<unsigned short>(200 - volta % 2));
        bloccato = finoAlBloccoInScrittura(t);
    }
    if (bloccato == -1) {
        kill(t.pid, SIGKILL);
        chiudi(t);
        GTEST_SKIP() << "the kernel does not say what the program waits for: no write was seen blocked";
    }
    ASSERT_EQ(bloccato, 1) << "40 redraws of 200x60, read by nobody, never filled the terminal";
    const size_t prima = t.visto.size();
    digita(t, "\x1a");
    ASSERT_TRUE(attendiTesto(t, FERMATO)) << t.visto.substr(prima);
    const size_t fermato = t.visto.find(FERMATO, prima);
    const size_t restituito = t.visto.rfind(RESTITUISCI, fermato);
    ASSERT_TRUE(restituito != std::string::npos && restituito >= prima) << "not given back at the stop";
    const size_t dopoRestituito = restituito + strlen(RESTITUISCI);
    EXPECT_EQ(t.visto.substr(dopoRestituito, fermato - dopoRestituito), "")
        << "written on the user's own screen after the terminal was given back";

    const size_t ripresa = t.visto.size();
    rispondiAllaShell(t, "\n"); // fg
    ASSERT_TRUE(attendiInattivo(t)) << t.visto.substr(ripresa);
    const size_t ripreso = t.visto.find(PRENDI_SOLO, ripresa);
    const std::string frammezzo =
        t.visto.substr(ripresa, ripreso == std::string::npos ? ripreso : ripreso - ripresa);
    SchermoVisto s = schermoVuoto(60, 200);
    leggiSulloSchermo(s, frammezzo);
    EXPECT_TRUE(frammezzo == "\r\n") << "after fg, before the program took its terminal again, the rest of a screen "
                                  "landed on the user's own screen, which shows:\n" << testoVisto(s);
    EXPECT_NE(ripreso, std::string::npos) << "after fg the program did not take its terminal again";
    kill(t.pid, SIGTERM);
    EXPECT_NE(attendiFine(t), -1);
    chiudi(t);
}

// Over a slow link (ssh, a serial line) the bytes of one key may arrive apart:
// the program waits a moment after Escape for the rest. Each key here is
// refused by the field it is typed into, so nothing is written; read as an
// Escape and loose keys, a letter or a digit among them would be echoed. The
// rest is sent once the program has read the Escape alone and sleeps again,
// and a try counts only if the rest went out well within the program's wait:
// a machine too slow for that says nothing about the program, and the test
// reports itself skipped.
TEST_F(TerminaleTest, aKeyWhoseBytesArriveApartIsStillOneKey)
{
    const double BEN_ENTRO_L_ATTESA = 0.03;
    std::string nonGiudicati;
    // Down arrow (CSI), F2 (SS3) and Alt+x in a name, PgDn (CSI with a
    // parameter) in the number.
    const struct {
        const char* resto;
        const char* prima; // the keys that bring the program to the field
    } casi[] = {{"[B", "a"}, {"OQ", ""}, {"x", ""}, {"[6~", "R\rM\r"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.resto);
        digita(t, caso.prima);
        bool provato = false;
        for (int prova = 0; prova < 20 && !provato; ++prova) {
            ASSERT_TRUE(attendiInattivo(t));
            const size_t giaVisto = t.visto.size();
            const long risvegli = consumo(t.pid).risvegli;
            const double inviato = adesso();
            digita(t, "\x1b");
            while (!(consumo(t.pid).risvegli > risvegli && nonLetti(t) == 0 &&
                     statoDelProcesso(t.pid) == 'S') &&
                   adesso() - inviato < BEN_ENTRO_L_ATTESA) {
            }
            digita(t, caso.resto);
            provato = adesso() - inviato < BEN_ENTRO_L_ATTESA;
            ASSERT_TRUE(attendiInattivo(t));
            if (provato) {
                EXPECT_EQ(t.visto.substr(giaVisto), "") << "one key, refused: nothing echoed";
            }
        }
        if (!provato)
            nonGiudicati += std::string(" ESC ") + caso.resto;
    }
    digita(t, "1\r ");
    esceERestituisce(t, prima);
    if (!nonGiudicati.empty())
        GTEST_SKIP() << "in 20 tries this machine never sent the rest in time for:" << nonGiudicati;
}

TEST_F(TerminaleTest, aTerminalThatGoesAwayEndsTheProgram)
{
    close(t.master);
    t.master = -1;
    int stato = attendiFine(t, 5);
    ASSERT_NE(stato, -1) << "the program must end when its terminal is gone";
    EXPECT_TRUE(WIFSIGNALED(stato) || WEXITSTATUS(stato) == 1);
}

// Keys from something that can never be read (a folder): the first read
// fails for good, which is the end of input, not a read to try again.
TEST(TerminaleIngresso, keysThatCanNeverBeReadEndTheProgram)
{
    const int cartella = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(cartella, 0);
    Avvio come;
    come.ingressoAlternativo = cartella;
    Terminale t = avviaInTerminale(come);
    close(cartella);
    const int stato = attendiFine(t, 20);
    ASSERT_NE(stato, -1) << "the program went on reading a folder for keys:\n" << t.visto;
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 1) << stato;
    EXPECT_EQ(finale(t.visto, sizeof RESTITUISCI - 1), RESTITUISCI) << "the screen was not given back";
    chiudi(t);
}

// The screens to something that takes no byte (a full disk: /dev/full), the
// keys from the terminal: every write fails for good, and the program goes
// on without its screens, leaves through the menu and gives the keyboard back.
TEST(TerminaleUscita, screensThatNothingTakesLoseNoKey)
{
    const int piena = open("/dev/full", O_WRONLY);
    if (piena < 0)
        GTEST_SKIP() << "this system has no /dev/full";
    Avvio come;
    come.uscitaAlternativa = piena;
    Terminale t = avviaInTerminale(come);
    close(piena);
    ASSERT_GT(t.pid, 0);
    digita(t, "aRossi\rMario\r1\r e");
    const int stato = attendiFine(t, 60);
    ASSERT_NE(stato, -1) << "the program did not end once its screens could not be written";
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 1) << stato;
    termios dopo{};
    ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
    EXPECT_TRUE(stessiModi(t.iniziali, dopo)) << "the keyboard's modes were not given back";
    chiudi(t);
}

// A terminal that tells no size (0 by 0): what the screen shows cannot be
// followed, so each screen goes as the program wrote it, and the insertion
// point is drawn after it all the same, a step back putting the cursor on it.
TEST(TerminaleSenzaMisura, eachScreenGoesAsWrittenWithTheInsertionPoint)
{
    Avvio come;
    come.righe = come.colonne = 0;
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    EXPECT_EQ(t.visto, PRENDI + comeSulTerminale(intestazione(0) + MENU) + PUNTO);
    digita(t, "a");
    const std::string campo = std::string("aggiungi cognome : ") + PUNTO;
    ASSERT_TRUE(attendiTesto(t, campo)) << t.visto;
    digita(t, "r");
    ASSERT_TRUE(attendiInattivo(t));
    // The point before is blanked, the cursor stepped back onto it, then the echo.
    const std::string eco = std::string(" \x1b[Dr") + PUNTO;
    EXPECT_EQ(finale(t.visto, eco.size()), eco);
    digita(t, "\rm\r1\r ");
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    esceERestituisce(t, t.iniziali);
    chiudi(t);
}

// Keys from a pipe that start only once the program waits (a script that
// starts later), its screens to a pipe too: the byte-order mark that opens
// the keys is still no key, so the menu is written once and e leaves.
TEST(TerminaleTubo, aByteOrderMarkThatComesLateIsStillNoKey)
{
    int tasti[2], schermi[2];
    // Close-on-exec: the program must hold no end of its own pipes.
    ASSERT_EQ(pipe2(tasti, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(schermi, O_CLOEXEC), 0);
    Avvio come;
    come.ingressoAlternativo = tasti[0];
    come.uscitaAlternativa = schermi[1];
    Terminale t = avviaInTerminale(come);
    close(tasti[0]);
    close(schermi[1]);
    if (!attendiCheAspetti(t)) {
        kill(t.pid, SIGKILL);
        chiudi(t);
        GTEST_SKIP() << "the kernel does not say what the program waits for";
    }
    ASSERT_EQ(write(tasti[1], "\xef\xbb\xbf" "e", 4), 4);
    close(tasti[1]);
    std::string uscita;
    char blocco[4096];
    for (ssize_t letti; (letti = read(schermi[0], blocco, sizeof blocco)) > 0;)
        uscita.append(blocco, static_cast<size_t>(letti));
    close(schermi[0]);
    const int stato = attendiFine(t);
    ASSERT_NE(stato, -1);
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_EQ(occorrenze(uscita, "digita la scelta"), 1u) << "the mark was taken for a key:\n" << uscita;
    chiudi(t);
}

TEST(TerminaleAnticipo, keysTypedBeforeTheProgramIsReadyAreNotLost)
{
    Terminale t = avviaInTerminale();
    digita(t, "xe"); // most likely before the terminal is switched to single keys
    int stato = attendiFine(t, 10);
    ASSERT_TRUE(WIFEXITED(stato)) << stato << t.visto;
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_NE(t.visto.find("Programma terminato!!!"), std::string::npos);
    chiudi(t);
}

// The end of piped keys on a terminal screen: the program ends and gives the
// screen back. Also after a resize was served (the wait interrupted by the
// resize's signal): the end is the end, whatever the wait said before.
TEST(TerminaleTubo, endOfPipedKeysOnATerminalScreenGivesTheScreenBack)
{
    for (bool ridimensionato : {false, true}) {
        SCOPED_TRACE(ridimensionato ? "after a resize" : "at once");
        int tubo[2];
        // Close-on-exec: the program must hold no writer of its own keys.
        ASSERT_EQ(pipe2(tubo, O_CLOEXEC), 0);
        Avvio daTubo;
        daTubo.ingressoAlternativo = tubo[0];
        Terminale t = avviaInTerminale(daTubo);
        close(tubo[0]);
        ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
        if (ridimensionato) {
            ASSERT_TRUE(attendiInattivo(t));
            ridimensiona(t, 30, 100);
            ASSERT_TRUE(attendiInattivo(t)) << "no redraw after the resize";
        }
        close(tubo[1]);
        int stato = attendiFine(t, 20);
        ASSERT_NE(stato, -1) << "the program went on waiting after its keys ended";
        ASSERT_TRUE(WIFEXITED(stato));
        EXPECT_EQ(WEXITSTATUS(stato), 1);
        EXPECT_EQ(t.visto.substr(t.visto.size() - (sizeof RESTITUISCI - 1)), RESTITUISCI);
        termios dopo{};
        ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
        EXPECT_TRUE(stessiModi(t.iniziali, dopo)) << "keys from a pipe leave the terminal's modes alone";
        chiudi(t);
    }
}

TEST_F(TerminaleTest, ctrlCAndCtrlBackslashAreKeysThatLoseNothing)
{
    termios durante{};
    ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
    EXPECT_EQ(durante.c_cc[VINTR], _POSIX_VDISABLE);
    EXPECT_EQ(durante.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_NE(durante.c_lflag & ISIG, 0u) << "Ctrl+Z still suspends";

    // At the menu each chooses nothing: the menu stays, and nothing is sent.
    ASSERT_TRUE(attendiInattivo(t));
    const size_t giaVisto = t.visto.size();
    digita(t, "\x03");
    ASSERT_TRUE(attendiInattivo(t));
    digita(t, "\x1c");
    ASSERT_TRUE(attendiInattivo(t));
    EXPECT_EQ(t.visto.substr(giaVisto), "");

    // In a field neither is echoed nor kept, nor ends the entry.
    digita(t, "aRo\x03ssi\x1c\rMa\x1crio\r3\x03" "33\r");
    ASSERT_TRUE(attendiTesto(t, "Contatto aggiunto!!")) << t.visto;
    for (const char* campo : {"Rossi", "Mario", "333"})
        EXPECT_NE(t.visto.find(battuto(campo)), std::string::npos) << campo << ": " << t.visto;
    // At a key wait each counts as the key: the first ends the message, the
    // next two the pauses of a browse, one per contact.
    SchermoVisto s = schermoVuoto();
    digita(t, "\x03" "aBianchi\rAnna\r1\r\x1c");
    ASSERT_TRUE(attendiSulloSchermo(t, s, "contatti presenti : 2 ")) << testoVisto(s);
    digita(t, "v");
    ASSERT_TRUE(attendiSulloSchermo(t, s, "Cognome : bianchi")) << testoVisto(s);
    digita(t, "\x03");
    ASSERT_TRUE(attendiSulloSchermo(t, s, "Cognome : rossi")) << testoVisto(s);
    digita(t, "\x1c");
    ASSERT_TRUE(attendiSulloSchermo(t, s, "digita la scelta :")) << testoVisto(s);
    esceERestituisce(t, prima);
}

// Another program sharing the terminal may leave it non-blocking, before the
// program starts or while it runs: "no data yet" must be waited on, and a
// screen the terminal cannot take at once must still arrive whole.
TEST(TerminaleNonBloccante, isWaitedOnAndLosesNothing)
{
    for (bool daPrima : {true, false}) {
        SCOPED_TRACE(daPrima ? "non-blocking from the start" : "non-blocking while running");
        Avvio come;
        come.nonBloccante = daPrima;
        Terminale t = avviaInTerminale(come);
        ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
        if (!daPrima)
            nonBloccante(t.slave, true);
        // Taking "no data yet" for the end would end it; for a key, spin.
        attesaSenzaCosto(t);
        ASSERT_EQ(waitpid(t.pid, nullptr, WNOHANG), 0) << "the program took no data for the end";

        // A round from the menu to a message and back, read as it comes: it
        // sends the same bytes every time.
        size_t giaVisto = t.visto.size();
        digita(t, "v ");
        ASSERT_TRUE(attendiInattivo(t));
        const std::string giro = t.visto.substr(giaVisto);
        ASSERT_NE(giro.find("Lista vuota!!"), std::string::npos) << giro;

        // Far more rounds than the terminal holds, while nobody reads them.
        const unsigned giri = 600;
        giaVisto = t.visto.size();
        std::string tasti, attesi;
        for (unsigned i = 0; i < giri; ++i) {
            tasti += "v ";
            attesi += giro;
        }
        digita(t, tasti);
        ASSERT_TRUE(attendiBloccatoInScrittura(t)) << "the program never waited on the terminal";
        ASSERT_TRUE(attendiTesto(t, giro, giri + 1, 60)) << "screens were lost";
        ASSERT_TRUE(attendiInattivo(t));
        EXPECT_TRUE(t.visto.substr(giaVisto) == attesi) << "every screen whole, in order";

        SchermoVisto s = schermoVuoto();
        digita(t, tastiAggiunta("Verdi", "Luca", "42") + "v");
        ASSERT_TRUE(attendiSulloSchermo(t, s, "Premere un tasto per continuare . . .")) << testoVisto(s);
        EXPECT_NE(testoVisto(s).find("Cognome : verdi\n        Nome : luca\n        Cellulare : 42"),
                  std::string::npos) << testoVisto(s);
        digita(t, " ");
        esceERestituisce(t, t.iniziali);
        chiudi(t);
    }
}

// A resize redraws the screen being shown, whole and in one write, once per
// resize, with what has been typed into a field so far.
TEST(TerminaleRidimensionato, redrawsTheCurrentScreenInOneWrite)
{
    // strace counts the writes, where it can trace; the screens are checked either way.
    const bool traccia = straceFunziona();
    char fileTraccia[] = "/tmp/rubrica-traccia-XXXXXX";
    close(mkstemp(fileTraccia));
    Avvio come;
    if (traccia)
        come.traccia = fileTraccia;
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    size_t primo = t.visto.size();
    ridimensiona(t, 30, 100);
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    ridimensiona(t, 24, 80);
    ASSERT_TRUE(attendiTesto(t, PROMPT, 3)) << t.visto;
    ASSERT_TRUE(attendiInattivo(t));
    EXPECT_EQ(occorrenze(t.visto, PROMPT), 3u) << "one redraw per resize";
    const std::string ridisegno = COLORI + menuSulTerminale(0);
    EXPECT_EQ(t.visto.substr(primo), ridisegno + ridisegno);

    digita(t, "aRos");
    ASSERT_TRUE(attendiTesto(t, battuto("Ros"))) << t.visto;
    size_t campo = t.visto.size();
    ridimensiona(t, 40, 120);
    ASSERT_TRUE(attendiTesto(t, "aggiungi cognome : Ros" + std::string(PUNTO))) << t.visto;
    const std::string schermoCampo = comeSulTerminale(
        intestazione(0) + "\n\n\tNuovo contatto : \n\n" + "\n\taggiungi cognome : ") + "Ros" + PUNTO;
    EXPECT_EQ(t.visto.substr(campo), std::string(COLORI) + PULISCI + schermoCampo);

    digita(t, "si\rMario\r1\r e");
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFEXITED(stato)) << stato;
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    chiudi(t);

    // Each redraw was one write of the whole screen, as the program wrote it.
    const std::string inizio = std::string(COLORI) + PULISCI + intestazione(0);
    const long menuIntero = static_cast<long>((inizio + MENU + PUNTO).size());
    const long campoIntero = static_cast<long>(
        (inizio + "\n\n\tNuovo contatto : \n\n" + "\n\taggiungi cognome : Ros" + PUNTO).size());
    std::vector<long> scritture = scrittureSulloSchermo(fileTraccia);
    unlink(fileTraccia);
    if (!traccia)
        GTEST_SKIP() << "strace cannot trace here: the writes were not counted";
    ASSERT_GE(scritture.size(), 8u);
    EXPECT_EQ(scritture[1], menuIntero);
    EXPECT_EQ(scritture[2], menuIntero);
    // The first screen, two redraws, the add screen and the three keys "Ros".
    EXPECT_EQ(scritture[7], campoIntero);
}

// GNU screen erases in its own colours: the redraw after a resize paints
// every cell of the new size, and the screens after it stay painted.
TEST(TerminaleRidimensionato, underGnuScreenTheRedrawPaintsTheNewSize)
{
    Avvio come;
    come.nome = "screen";
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    ASSERT_TRUE(attendiInattivo(t));
    const size_t prima = t.visto.size();
    ridimensiona(t, 40, 120);
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    ASSERT_TRUE(attendiInattivo(t));
    const std::string ridisegno = t.visto.substr(prima);
    EXPECT_NE(ridisegno.find("\x1b[40;1H" + std::string(120, ' ') + "\x1b[H"), std::string::npos) << ridisegno;
    EXPECT_EQ(ridisegno.find("\x1b[41;1H"), std::string::npos) << ridisegno;
    // What vanishes from the next screen is written blank, never erased.
    const size_t dopo = t.visto.size();
    digita(t, "v");
    ASSERT_TRUE(attendiInattivo(t));
    EXPECT_EQ(t.visto.find("\x1b[K", dopo), std::string::npos) << t.visto.substr(dopo);
    EXPECT_NE(schermoVisto(t, 40, 120).find("Lista vuota!!"), std::string::npos);
    kill(t.pid, SIGTERM);
    EXPECT_NE(attendiFine(t), -1);
    chiudi(t);
}

// Every field at its longest and every range at its ends, typed on the
// terminal: what the terminal shows is what a pipe gets.
TEST_F(TerminaleTest, fieldsAtTheirLimitsAreShownKeptFoundAndDeletedWhole)
{
    const struct {
        const char* passo;
        std::string tasti;
        const char* visto; // on the screen once the keys are taken
    } passi[] = {
        {"the surname, typed one past its 30", "aDella Rovere Montefeltro D'Urbino",
         "aggiungi cognome : Della Rovere Montefeltro D'Urb"},
        {"the first name, typed one past its 30", "\rMaria Giovanna Dell'Addolorata!e",
         "aggiungi nome : Maria Giovanna Dell'Addolorata"},
        {"the number, typed one past its 14", "\r003912345678901", "inserisci numero telefonico : 00391234567890"},
        {"the added contact", "\r", "Contatto aggiunto!!"},
        {"the ends of the letters' ranges", " a@Zanetti[\rAzzurra`{\r", "aggiungi nome : Azzurra"},
        {"the ends of the digits' range", "/0123456789:", "inserisci numero telefonico : 0123456789"},
        {"two contacts", "\r ", "contatti presenti : 2"},
        {"the long one browsed", "v", "Cognome : della rovere montefeltro d'urb"},
        {"its first name", "", "Nome : maria giovanna dell'addolorata"},
        {"its number", "", "Cellulare : 00391234567890"},
        {"the other browsed", " ", "Cognome : zanetti"},
        {"the long one searched", "  cDELLA ROVERE MONTEFELTRO D'URBINO\r", "Cognome : della rovere montefeltro d'urb"},
        {"and counted", " ", "Contatti trovati : 1"},
        {"the long one offered for deletion", " dDella Rovere Montefeltro D'Urbino\r",
         "cognome : della rovere montefeltro d'urb"},
        {"and deleted", "s", "Contatto eliminato!!"},
        {"one left", " ", "contatti presenti : 1"},
    };
    for (const auto& passo : passi) {
        SCOPED_TRACE(passo.passo);
        digita(t, passo.tasti);
        ASSERT_TRUE(attendiInattivo(t));
        EXPECT_NE(schermoVisto(t).find(passo.visto), std::string::npos)
            << "the screen must show \"" << passo.visto << "\":\n" << schermoVisto(t);
    }
    esceERestituisce(t, prima);
}

// The keys a terminal's line discipline would take for itself (Ctrl+S and
// Ctrl+Q for flow control, Ctrl+V, Ctrl+O, Ctrl+R, Ctrl+W, Ctrl+U, Ctrl+D)
// and bytes it would strip or map (8-bit characters, CR) reach the program
// as keys, which a name refuses: the screen never freezes and no key is lost.
TEST_F(TerminaleTest, keysTheLineDisciplineWouldTakeAreKeysLikeAnyOther)
{
    const struct {
        const char* nome;
        const char* byte;
    } tasti[] = {
        {"Ctrl+S", "\x13"}, {"Ctrl+Q", "\x11"}, {"Ctrl+V", "\x16"}, {"Ctrl+O", "\x0f"},
        {"Ctrl+R", "\x12"}, {"Ctrl+W", "\x17"}, {"Ctrl+U", "\x15"}, {"Ctrl+D", "\x04"},
        {"Ctrl+T", "\x14"}, {"Ctrl+Y", "\x19"}, {"a pound sign", "\xc2\xa3"}, {"an e grave", "\xc3\xa8"},
        {"a euro sign", "\xe2\x82\xac"}, {"a character of four bytes", "\xf0\x9f\x98\x80"},
    };
    digita(t, "a");
    std::string atteso;
    for (const auto& tasto : tasti) {
        SCOPED_TRACE(std::string("after ") + tasto.nome);
        digita(t, tasto.byte);
        digita(t, "x");
        atteso += "x";
        ASSERT_TRUE(attendiInattivo(t)) << "the screen froze, or the key never reached the program: the x after it was not shown";
        EXPECT_NE(schermoVisto(t).find("aggiungi cognome : " + atteso + "\n"), std::string::npos)
            << "the field must show only the x's:\n" << schermoVisto(t);
    }
    digita(t, "\r");
    ASSERT_TRUE(attendiInattivo(t));
    EXPECT_NE(schermoVisto(t).find("aggiungi nome :"), std::string::npos) << schermoVisto(t);
    digita(t, "a\r1\r ");
    esceERestituisce(t, prima);
}

// The keyboard a terminal, the screen a pipe (rubrica | cat, rubrica | head):
// the keys are still taken one at a time without echo, and the terminal is
// given back as it was found however the pipe ends.
TEST(TerminaleTubo, keysFromATerminalToAPipedScreen)
{
    for (bool chiusoPresto : {false, true}) {
        SCOPED_TRACE(chiusoPresto ? "the pipe closed after 10 bytes, as by head -c 10"
                                  : "the pipe read to the end, as by cat");
        int tubo[2];
        ASSERT_EQ(pipe2(tubo, O_CLOEXEC), 0);
        Avvio versoTubo;
        versoTubo.uscitaAlternativa = tubo[1];
        Terminale t = avviaInTerminale(versoTubo);
        close(tubo[1]);
        std::string letto;
        auto leggiFinoA = [&](const std::string& testo) {
            for (double limite = adesso() + 30; letto.find(testo) == std::string::npos && adesso() < limite;) {
                pollfd attesa = {tubo[0], POLLIN, 0};
                char blocco[4096];
                ssize_t n = poll(&attesa, 1, 100) > 0 ? read(tubo[0], blocco, sizeof blocco) : 0;
                if (n > 0)
                    letto.append(blocco, static_cast<size_t>(n));
            }
            return letto.find(testo) != std::string::npos;
        };
        if (chiusoPresto) {
            char dieci[10];
            ASSERT_EQ(read(tubo[0], dieci, sizeof dieci), 10);
            close(tubo[0]);
            digita(t, "x"); // the menu again, into a pipe nobody reads
            int stato = attendiFine(t);
            ASSERT_NE(stato, -1) << "the program must end when its screen is gone";
            EXPECT_TRUE(WIFSIGNALED(stato) && WTERMSIG(stato) == SIGPIPE) << stato;
        } else {
            ASSERT_TRUE(leggiFinoA("digita la scelta : ")) << letto;
            termios durante{};
            ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
            EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u) << "keys one at a time, without echo";
            digita(t, "a");
            EXPECT_TRUE(leggiFinoA("aggiungi cognome : ")) << "a key without Enter opens the addition: " << letto;
            digita(t, "Ro");
            EXPECT_TRUE(leggiFinoA("aggiungi cognome : Ro")) << letto;
            // The terminal resized: a screen that is a pipe is not drawn again.
            ridimensiona(t, 30, 100);
            digita(t, "s");
            EXPECT_TRUE(leggiFinoA("aggiungi cognome : Ros")) << "a resize wrote to the piped screen: " << letto;
            leggiDisponibile(t, 0);
            EXPECT_EQ(t.visto, "") << "the terminal echoed the keys or was written to";
            digita(t, "\rA\r1\r e");
            int stato = attendiFine(t);
            EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 1) << stato;
            EXPECT_TRUE(leggiFinoA("Programma terminato!!!")) << letto;
            close(tubo[0]);
        }
        termios dopo{};
        ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
        EXPECT_TRUE(stessiModi(t.iniziali, dopo)) << "the terminal was left without echo or line mode";
        chiudi(t);
    }
}

// A person who presses Escape and then a letter takes at least 0.2 s between
// them (five keys a second is fast typing): that letter is a key of its own,
// not the end of an Alt+key. The test waits so long on purpose, once the
// program has read the Escape. A loaded machine may keep the program from its
// wait for the rest of a key until the letter has come; its trace tells,
// and then the test cannot judge.
// A key typed while the farewell is on the screen does not cut it short:
// the program's own calls, as strace times them, put 1.5 s between the
// farewell's write and the terminal given back.
TEST(TerminaleTempi, aKeyTypedDuringTheFarewellDoesNotCutItShort)
{
    if (!straceFunziona())
        GTEST_SKIP() << "the program's own calls cannot be traced here";
    char traccia[] = "/tmp/rubrica-addio-XXXXXX";
    close(mkstemp(traccia));
    Avvio come;
    come.traccia = traccia;
    come.tracciate = "write";
    come.ambiente.push_back("ASAN_OPTIONS=detect_leaks=0");
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    digita(t, "e");
    ASSERT_TRUE(attendiTesto(t, "Programma terminato!!!")) << t.visto;
    digita(t, "x");
    ASSERT_NE(attendiFine(t), -1);
    std::vector<double> scritture;
    for (const Chiamata& chiamata : chiamate(traccia))
        if (chiamata.nome == "write" && chiamata.resto.rfind("(1,", 0) == 0)
            scritture.push_back(chiamata.quando);
    unlink(traccia);
    ASSERT_GE(scritture.size(), 2u) << "no farewell and give-back in the trace";
    EXPECT_GE(scritture.back() - scritture[scritture.size() - 2], 1.5) << "the key typed cut the farewell short";
    chiudi(t);
}

TEST(TerminaleTempi, aKeyTypedAtAPersonsPaceAfterEscapeIsItsOwn)
{
    if (!straceFunziona())
        GTEST_SKIP() << "the program's own waits cannot be traced here";
    char traccia[] = "/tmp/rubrica-escape-XXXXXX";
    close(mkstemp(traccia));
    Avvio come;
    come.traccia = traccia;
    come.tracciate = "pselect6";
    Terminale t = avviaInTerminale(come);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    digita(t, "aRo");
    ASSERT_TRUE(attendiInattivo(t));
    digita(t, "\x1b");
    for (double limite = adesso() + 30; nonLetti(t) > 0 && adesso() < limite;)
        leggiDisponibile(t, 1);
    ASSERT_EQ(nonLetti(t), 0) << "the Escape was never read";
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a person's pace
    digita(t, "ssi\r");
    ASSERT_TRUE(attendiInattivo(t));
    const std::string schermo = schermoVisto(t);
    digita(t, "a\r1\r e");
    EXPECT_NE(attendiFine(t), -1);
    chiudi(t);
    // The one wait with a time limit since the Escape: for the rest of a key.
    std::string attesa;
    for (const Chiamata& chiamata : chiamate(traccia))
        if (attesa.empty() && chiamata.resto.find("tv_sec=") != std::string::npos)
            attesa = chiamata.resto;
    unlink(traccia);
    if (schermo.find("aggiungi cognome : Rossi") != std::string::npos)
        return;
    const size_t sec = attesa.find("tv_sec="), nsec = attesa.find("tv_nsec=");
    ASSERT_TRUE(sec != std::string::npos && nsec != std::string::npos)
        << "the s was lost, and no wait for the rest of a key was made:\n" << schermo;
    const double secondi = std::atof(attesa.c_str() + sec + 7) + std::atof(attesa.c_str() + nsec + 8) / 1e9;
    if (secondi < 0.2 && attesa.find("= 0 (Timeout)") == std::string::npos)
        GTEST_SKIP() << "the machine kept the program from its wait of " << secondi << " s until the s had come";
    ADD_FAILURE() << "Rossi is kept as Rosi: the s typed 0.2 s after Escape was taken as part of a key (the program "
                     "waited "
                  << secondi << " s for it):\n" << schermo;
}

} // namespace
