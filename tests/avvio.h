// Running the built program for the end-to-end tests: through pipes for the
// exact bytes it writes, and under a pseudo-terminal for what only a terminal shows.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

// Seconds on a clock that only moves forward.
double adesso();

struct Esito {
    std::string uscita;   // every byte written to standard output
    std::string errori;   // every byte written to standard error
    int stato = -1;       // as waitpid gives it
    double durata = 0;    // seconds from start to exit
    double silenzio = 0;  // seconds from the last byte written to exit
};

// Runs the program with tasti on a pipe as its standard input, to the end,
// with the variables of ambiente ("NAME=value") added to its environment.
// Anything written on standard error fails the test that runs it.
// prima: another program that runs it, such as strace, as for eseguiProgramma.
Esito eseguiConTubo(const std::string& tasti, double limiteSecondi = 120,
                    const std::vector<std::string>& ambiente = {},
                    const std::vector<std::string>& prima = {});

// Replaces this process with the program under test, after the words of prima
// (another program that runs it, such as strace); RUBRICA_AVVIO, if set, is
// the command that starts it instead of the program built here.
[[noreturn]] void eseguiProgramma(const std::vector<std::string>& prima = {});

// Whether strace can trace here (a container may forbid ptrace).
bool straceFunziona();

// A system call as strace -ttt records it: when the program made it (seconds,
// on the program's side of the clock), its name and the rest of the line.
struct Chiamata {
    double quando = 0;
    std::string nome;
    std::string resto;
};
std::vector<Chiamata> chiamate(const std::string& traccia);

// Whether the program under test is started by RUBRICA_AVVIO (another build,
// through an emulator).
bool sottoEmulatore();

// How many times cosa stands in dove, without overlaps.
size_t occorrenze(const std::string& dove, const std::string& cosa);

// The output cut at each clear of the screen; the first piece is what came before the first clear.
std::vector<std::string> schermi(const std::string& uscita);

// Keys for one addition: a, the three fields each ended by Enter, and the key
// that closes the confirmation.
std::string tastiAggiunta(const std::string& cognome, const std::string& nome,
                          const std::string& numero);

// The header as it stands at the top of each screen, for a given count.
// How many contacts the book holds at most, as a user is told: the tests'
// one statement of it, apart from the program's own, so that a slip there is
// seen. (Scripts and documents that state it: docs/developing.md.)
const unsigned CAPIENZA_DETTA = 1000;

std::string intestazione(unsigned presenti);

// The add screen once its three fields are typed, as schermi() cuts it.
std::string schermoNuovo(unsigned presenti, const std::string& cognome, const std::string& nome,
                         const std::string& numero);

// The record view of browsing and searching.
std::string vista(const std::string& cognome, const std::string& nome, const std::string& numero);

struct Contatto {
    std::string cognome, nome, numero;
};

// Keys that add every contact in turn.
std::string aggiungiTutti(const std::vector<Contatto>& contatti);

// The screens drawn after a number of additions: from the header that follows
// the menu of the last addition on.
std::vector<std::string> schermiDopo(const Esito& esito, size_t aggiunte);

// The menu, down to the prompt.
extern const char MENU[];

struct Terminale {
    int master = -1;
    int slave = -1;        // kept open by the test, to read the terminal's modes
    pid_t pid = -1;
    std::string visto;     // everything read from the terminal so far
    termios iniziali{};    // the terminal's modes before the program started
    bool sottoShell = false;
    // What the kernel counts: bytes read here that the processes on the
    // terminal wrote (the terminal's CR before each LF is its own), bytes of
    // keys sent since the program last settled, and its read count then.
    long ricevuti = 0;
    long daLeggere = 0;
    long lettiPrima = 0;
    // What they must have written by then: after Ctrl+Z or a resize, at
    // least the screen given back or drawn again.
    long scrittiMinimi = 0;
};

struct Avvio {
    int ingressoAlternativo = -1; // standard input from this descriptor instead of the terminal
    bool senzaIngresso = false;   // standard input closed
    int uscitaAlternativa = -1;   // standard output to this descriptor instead of the terminal
    bool sottoShell = false;      // under the small job-control shell below
    bool nonBloccante = false;    // the terminal left non-blocking before the program starts
    // NOFLSH set: Ctrl+Z does not make the kernel discard what the program
    // wrote and the test has not read yet, so every byte written is read here.
    bool senzaSvuotare = false;
    std::string traccia;          // when set, run under strace -ttt, its write calls logged here
    std::string tracciate = "write"; // the calls logged there, as strace's trace= takes them
    std::string nome = "xterm-256color"; // the terminal's name (TERM)
    unsigned short righe = 24, colonne = 80; // its size; 0 by 0 is a terminal that tells none
    bool senzaNome = false;       // TERM not set at all
    // Variables ("NAME=value") added to the program's environment, from which
    // COLORTERM, TMUX and STY are otherwise taken out: what they say of the
    // terminal must be the test's.
    std::vector<std::string> ambiente;
};

// Starts the program on a new pseudo-terminal in its usual modes (canonical,
// echo, 24 by 80), as the leader of the terminal's session, or under a small
// job-control shell that writes FERMATO when the program stops and continues
// it on a line (ends it on the line "kill", as kill %1 does).
Terminale avviaInTerminale(const Avvio& come = Avvio());
extern const char FERMATO[];

// Reads what the program has written so far, waiting at most attesaMs for the first of it.
void leggiDisponibile(Terminale& t, int attesaMs);

// The terminal's own line ends: it turns each line feed the program writes into CR LF.
std::string comeSulTerminale(const std::string& testo);

// Switches O_NONBLOCK on or off for the open terminal behind fd, as another
// program sharing the terminal might.
void nonBloccante(int fd, bool si);

// Sends a line to the small job-control shell (its "fg"), which the program never reads.
void rispondiAllaShell(Terminale& t, const std::string& riga);

// Gives the terminal a new size, as a window being resized does; the program gets SIGWINCH.
void ridimensiona(Terminale& t, unsigned short righe, unsigned short colonne);

// The sizes of the writes to standard output in a trace left by Avvio::traccia.
std::vector<long> scrittureSulloSchermo(const std::string& traccia);

// Reads until the output holds testo `volte` times, or the time is up. The
// limits here are generous: a slow, loaded or emulated machine must not fail a
// test that a hung program fails anyway.
bool attendiTesto(Terminale& t, const std::string& testo, int volte = 1, double secondi = 30);

// Keys sent to the terminal that the program has not read yet.
int nonLetti(const Terminale& t);

// Waits until the program is idle: every key sent read (its read count in
// /proc/PID/io has moved by as much), waiting for the next key with no time
// limit, and everything it wrote (its write count) read here. Whatever a key
// or a signal sent before makes it draw has then been drawn, however slow the
// machine. False if that never happens in the time given (a program that
// spins never waits). Where the kernel does not say what the program waits
// for, asleep for longer than any wait of its own stands in for it.
bool attendiInattivo(Terminale& t, double secondi = 60);

// Waits until the program waits for input with no time limit, whatever its
// output goes to: true then; false at the limit, or where the kernel does
// not say what it waits for.
bool attendiCheAspetti(const Terminale& t, double secondi = 60);

// Waits, reading nothing, until the program sleeps with output the terminal
// still holds: it has filled the terminal and waits for it to be read.
bool attendiBloccatoInScrittura(Terminale& t, double secondi = 60);

// Reading nothing, after a resize or a key sent: 1 once the program is
// blocked in a write to the terminal (it has filled it and waits for it to be
// read), 0 once it has written what it had to and waits for a key, -1 where
// the kernel does not say which, -2 when neither comes in time.
int finoAlBloccoInScrittura(Terminale& t, double secondi = 60);

// The state of a process's main thread as proc(5) gives it: 'S' asleep, 'R'
// running or ready, 'Z' ended; 0 when there is no such process.
char statoDelProcesso(pid_t pid);

// What a process's main thread has cost since it started: CPU time in clock
// ticks, and the times it went to sleep of its own accord. An emulator's
// helper threads are left out: qemu-user runs the program on its main thread.
struct Consumo {
    long tick = 0;
    long risvegli = 0;
};
Consumo consumo(pid_t pid);

// Checks that a program idle at the call costs nothing while it keeps waiting
// for a key for `secondi`: no CPU (a busy wait) and no waking up (a wait that
// polls). Waiting on a terminal costs neither, on any machine.
void attesaSenzaCosto(Terminale& t, double secondi = 1);

void digita(Terminale& t, const std::string& tasti);

// Waits for the program to end, reading what it writes meanwhile; the wait
// status, or -1 if it has not ended in time (it is then killed).
int attendiFine(Terminale& t, double secondi = 30);

void chiudi(Terminale& t);

bool stessiModi(const termios& a, const termios& b);

// Leaves with "e": the program must end with status 1 and leave the terminal's
// modes as they were before it started.
void esceERestituisce(Terminale& t, const termios& prima);

// What a terminal shows, worked out from what it was sent: a model of a
// terminal of its own, for the tests that look at the screen rather than at
// the bytes (the program sends only what changed). It follows what the
// program sends: text, CR, LF, BS, tab, moves, erases, the alternate screen;
// colours and reverse video change no character and are passed over; a line
// feed on the last row scrolls.
struct SchermoVisto {
    int righe = 24, colonne = 80;
    std::vector<std::string> testo;    // each row's characters
    int riga = 0, colonna = 0;         // colonna == colonne: waiting to wrap
    std::string sospeso;               // a sequence cut at the end of what came
    size_t letti = 0;                  // how much of a terminal's output it has followed
};
SchermoVisto schermoVuoto(int righe = 24, int colonne = 80);
void leggiSulloSchermo(SchermoVisto& s, const std::string& uscita);
// The rows shown, without their trailing blanks, joined by line feeds.
std::string testoVisto(const SchermoVisto& s);

// Reads until the screen the terminal shows holds testo, or the time is up;
// s follows the terminal's output from s.letti on.
bool attendiSulloSchermo(Terminale& t, SchermoVisto& s, const std::string& testo, double secondi = 30);
