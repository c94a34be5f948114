// The program under a real pseudo-terminal: what a pipe cannot show.
#include "avvio.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the program on a pseudo-terminal, types keys into it and judges the bytes it wrote,
// gathered in t.visto, the terminal modes read from the slave side, and the way the process ended.
// The fixture waits for the first menu prompt before a test begins and expects the program to have
// ended before it closes the terminal. Tests that need another start (a shell, piped keys, keys
// sent at once) stand outside the fixture and close their terminal themselves.
const char PROMPT[] = "digita la scelta : ";
const char PULISCI[] = "\x1b[H\x1b[2J";
const char RESTITUISCI[] = "\x1b[0m\x1b[?1049l\x1b[?25h";

class TerminaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = avviaInTerminale();
        ASSERT_GT(t.pid, 0);
        // Kept apart from t because the SIGTERM test puts a second terminal in t; modiRipristinati
        // still compares with the modes of the first.
        prima = t.iniziali;
        ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    }
    void TearDown() override
    {
        // The wait gives -1 while the program runs, so a test must end it itself; the failure is
        // not fatal and chiudi still runs.
        if (attendiFine(t, 0.1) == -1)
            ADD_FAILURE() << "the program was still running";
        chiudi(t);
    }
    bool modiRipristinati()
    {
        termios dopo{};
        return tcgetattr(t.slave, &dopo) == 0 && stessiModi(prima, dopo);
    }
    // What the terminal received after the n-th menu prompt.
    std::string dopoPrompt(int n)
    {
        size_t p = 0;
        // Skips the prompt's 19 characters, sizeof less the closing null. At least n prompts must
        // have arrived: otherwise npos + 19 wraps round to 18 and the search starts over.
        for (int i = 0; i < n; ++i)
            p = t.visto.find(PROMPT, p) + sizeof PROMPT - 1;
        return t.visto.substr(p);
    }
    Terminale t;
    termios prima{};
};

TEST_F(TerminaleTest, takesTheTerminalInItsColoursOnTheAlternateScreen)
{
    // rfind from position 0 tries only the start, so not a byte may come before the switch to the
    // alternate screen.
    EXPECT_EQ(t.visto.rfind("\x1b[?1049h\x1b[34;107m\x1b[H\x1b[2J", 0), 0u) << t.visto;
    termios durante{};
    ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
    EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u) << "keys one at a time, without echo";
    EXPECT_NE(durante.c_lflag & ISIG, 0u) << "Ctrl+C still interrupts";
    invia(t, "e");
    EXPECT_EQ(WEXITSTATUS(attendiFine(t)), 1);
}

TEST_F(TerminaleTest, theMenuKeyIsNotEchoed)
{
    invia(t, "x");
    // The count covers the whole output, so a second prompt shows that the key was consumed and
    // the menu drawn again.
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    EXPECT_EQ(dopoPrompt(1).rfind(PULISCI, 0), 0u) << "the next clear follows the prompt directly";
    invia(t, "e");
    attendiFine(t);
}

TEST_F(TerminaleTest, anArrowKeyChoosesNothing)
{
    // Left arrow ends in 'D' and the Delete key in '3~': neither may act as a letter.
    invia(t, "\x1b[D");
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    invia(t, "\x1b[3~");
    ASSERT_TRUE(attendiTesto(t, PROMPT, 3)) << t.visto;
    EXPECT_EQ(t.visto.find("Lista vuota"), std::string::npos);
    invia(t, "e");
    EXPECT_EQ(WEXITSTATUS(attendiFine(t)), 1);
}

// CPU ticks (user and system) the process has used, from /proc.
long tickUsati(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string tutto((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name, in brackets, may itself hold blanks or brackets, so splitting starts after
    // the last one: "12 (a b) S 1" leaves "S 1", whose first word is field 3. The process must
    // still exist, since substr throws on an empty text.
    std::istringstream campi(tutto.substr(tutto.rfind(')') + 2));
    std::string campo;
    long utime = 0, stime = 0;
    for (int i = 3; campi >> campo; ++i) {
        if (i == 14)
            utime = std::stol(campo);
        if (i == 15) {
            stime = std::stol(campo);
            break;
        }
    }
    return utime + stime;
}

TEST_F(TerminaleTest, waitingForAKeyUsesNoCpu)
{
    long prima = tickUsati(t.pid);
    usleep(1000000);
    EXPECT_LE(tickUsati(t.pid) - prima, 1) << "a second of waiting must cost no CPU";
    // A lone Escape waits a moment for the rest of a sequence, then is one key.
    invia(t, "\x1b");
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    // Measured afresh, so that the work of redrawing the menu is not counted as waiting.
    prima = tickUsati(t.pid);
    usleep(1000000);
    EXPECT_LE(tickUsati(t.pid) - prima, 1);
    invia(t, "e");
    attendiFine(t);
}

TEST_F(TerminaleTest, leavingGivesTheTerminalBack)
{
    invia(t, "E");
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFEXITED(stato));
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_TRUE(modiRipristinati());
    EXPECT_NE(t.visto.find("Programma terminato!!!"), std::string::npos);
    // Takes the last 18 bytes, the length of the sequence: even the farewell must come before it,
    // or it would be lost with the alternate screen.
    EXPECT_EQ(t.visto.substr(t.visto.size() - (sizeof RESTITUISCI - 1)), RESTITUISCI);
}

TEST_F(TerminaleTest, ctrlCGivesTheTerminalBackAndDiesBySigint)
{
    invia(t, "\x03");
    int stato = attendiFine(t);
    // Death by the signal itself, not an exit with a status, is what tells a parent shell that the
    // program was interrupted.
    ASSERT_TRUE(WIFSIGNALED(stato)) << stato;
    EXPECT_EQ(WTERMSIG(stato), SIGINT);
    EXPECT_TRUE(modiRipristinati());
    EXPECT_EQ(t.visto.substr(t.visto.size() - (sizeof RESTITUISCI - 1)), RESTITUISCI);
}

TEST_F(TerminaleTest, sigtermAndSighupGiveTheTerminalBack)
{
    kill(t.pid, SIGTERM);
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFSIGNALED(stato)) << stato;
    EXPECT_EQ(WTERMSIG(stato), SIGTERM);
    EXPECT_TRUE(modiRipristinati());

    chiudi(t);
    t = avviaInTerminale();
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    kill(t.pid, SIGHUP);
    stato = attendiFine(t);
    ASSERT_TRUE(WIFSIGNALED(stato)) << stato;
    EXPECT_EQ(WTERMSIG(stato), SIGHUP);
    EXPECT_TRUE(modiRipristinati());
}

TEST(TerminaleShell, ctrlZGivesTheTerminalBackAndResumeRedraws)
{
    Terminale t = avviaInTerminale(-1, true);
    const termios prima = t.iniziali;
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    invia(t, "\x1a");
    ASSERT_TRUE(attendiTesto(t, FERMATO)) << t.visto;
    EXPECT_NE(t.visto.find(RESTITUISCI), std::string::npos);
    termios sospeso{};
    ASSERT_EQ(tcgetattr(t.slave, &sospeso), 0);
    EXPECT_TRUE(stessiModi(prima, sospeso)) << "the shell gets its terminal as it was";

    // The first drawing holds the same sequences, so only what arrives after this point can prove
    // a redraw.
    size_t primaDellaRipresa = t.visto.size();
    invia(t, "\n"); // fg
    ASSERT_TRUE(attendiTesto(t, PROMPT, 2)) << t.visto;
    std::string ridisegno = t.visto.substr(primaDellaRipresa);
    EXPECT_NE(ridisegno.find("\x1b[?1049h\x1b[34;107m\x1b[H\x1b[2J"), std::string::npos) << ridisegno;
    EXPECT_NE(ridisegno.find("contatti presenti : 0"), std::string::npos) << "the screen is drawn again";
    termios durante{};
    ASSERT_EQ(tcgetattr(t.slave, &durante), 0);
    EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u);
    invia(t, "e");
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFEXITED(stato)) << stato;
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    termios dopo{};
    ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
    EXPECT_TRUE(stessiModi(prima, dopo));
    chiudi(t);
}

TEST_F(TerminaleTest, aTerminalThatGoesAwayEndsTheProgram)
{
    close(t.master);
    t.master = -1;
    int stato = attendiFine(t, 5);
    ASSERT_NE(stato, -1) << "the program must end when its terminal is gone";
    // The hangup signal may kill the program, or it may notice the lost input first and leave with
    // 1.
    EXPECT_TRUE(WIFSIGNALED(stato) || WEXITSTATUS(stato) == 1);
}

TEST(TerminaleAnticipo, keysTypedBeforeTheProgramIsReadyAreNotLost)
{
    Terminale t = avviaInTerminale();
    // No wait for the prompt here. A change of modes that discards pending input, as TCSAFLUSH
    // does, would lose the e and the program would never leave.
    invia(t, "xe"); // most likely before the terminal is switched to single keys
    int stato = attendiFine(t, 10);
    ASSERT_TRUE(WIFEXITED(stato)) << stato << t.visto;
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_NE(t.visto.find("Programma terminato!!!"), std::string::npos);
    chiudi(t);
}

TEST(TerminaleTubo, endOfPipedKeysOnATerminalScreenGivesTheScreenBack)
{
    int tubo[2];
    // Close-on-exec keeps the write end out of the program: with a copy of its own open there,
    // closing tubo[1] below would not bring end of input.
    ASSERT_EQ(pipe2(tubo, O_CLOEXEC), 0);
    Terminale t = avviaInTerminale(tubo[0]);
    close(tubo[0]);
    ASSERT_TRUE(attendiTesto(t, PROMPT)) << t.visto;
    close(tubo[1]);
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFEXITED(stato));
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    EXPECT_EQ(t.visto.substr(t.visto.size() - (sizeof RESTITUISCI - 1)), RESTITUISCI);
    termios dopo{};
    ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
    EXPECT_TRUE(stessiModi(t.iniziali, dopo)) << "keys from a pipe leave the terminal's modes alone";
    chiudi(t);
}

} // namespace
