// The console layer for POSIX terminals: termios for keys without echo, ANSI
// sequences for the screen. Standard input and output are judged separately,
// so the program can be scripted through pipes: a pipe gets no terminal modes,
// and output that goes to no terminal gets no escape sequences at all, only a
// form feed where the screen is cleared.
#include "console.h"
#include "tasti.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char ENTRA_SCHERMO[] = "\x1b[?1049h";   // the alternate screen, the user's is kept
const char ESCI_SCHERMO[] = "\x1b[0m\x1b[?1049l\x1b[?25h"; // colours reset, user's screen back
const char COLORI[] = "\x1b[34;107m";         // blue on bright white
const char PULISCI[] = "\x1b[H\x1b[2J";       // cursor home, clear in the current colours
const char PAGINA_NUOVA[] = "\f";             // a clear, when the output is no screen

bool tastieraTerminale = false;
bool schermoTerminale = false;
bool coloriImpostati = false;
struct termios modiOriginali;

// Set while the terminal is ours; the signal handlers read it.
volatile sig_atomic_t terminalePreso = 0;
// Set by SIGCONT: the next read takes the terminal again and redraws.
volatile sig_atomic_t ripresa = 0;

std::stringbuf* uscita = nullptr; // what std::cout has written since the last send
std::string schermo;              // the current screen since its clear, for redrawing
long ultimaPulizia = -1;          // where in the unsent output the last clear stands

unsigned char ingresso[256];
size_t ingressoInizio = 0, ingressoFine = 0;
int sospeso = NESSUN_BYTE;

void scriviTutto(const char* dati, size_t lunghezza)
{
    while (lunghezza > 0) {
        ssize_t scritti = write(STDOUT_FILENO, dati, lunghezza);
        if (scritti < 0 && errno == EINTR)
            continue;
        if (scritti <= 0)
            return; // nobody is reading any more; nothing better to do
        dati += scritti;
        lunghezza -= static_cast<size_t>(scritti);
    }
}

void inviaUscita()
{
    std::string dati = uscita->str();
    if (dati.empty())
        return;
    uscita->str(std::string());
    scriviTutto(dati.data(), dati.size());
    if (ultimaPulizia >= 0)
        schermo = dati.substr(static_cast<size_t>(ultimaPulizia));
    else
        schermo += dati;
    ultimaPulizia = -1;
}

void entraModoTasti()
{
    struct termios modi = modiOriginali;
    modi.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modi.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    modi.c_cc[VMIN] = 1;
    modi.c_cc[VTIME] = 0;
    // TCSANOW and not TCSAFLUSH: keys typed ahead must not be lost.
    tcsetattr(STDIN_FILENO, TCSANOW, &modi);
}

// Async-signal-safe: only write and tcsetattr.
void restituisciTerminale()
{
    if (!terminalePreso)
        return;
    terminalePreso = 0;
    if (schermoTerminale)
        (void)!write(STDOUT_FILENO, ESCI_SCHERMO, sizeof ESCI_SCHERMO - 1);
    if (tastieraTerminale)
        tcsetattr(STDIN_FILENO, TCSANOW, &modiOriginali);
}

void prendiTerminale()
{
    if (tastieraTerminale)
        entraModoTasti();
    terminalePreso = 1;
}

void muoriPerSegnale(int segnale)
{
    restituisciTerminale();
    signal(segnale, SIG_DFL);
    raise(segnale); // delivered as soon as this handler returns
}

void sospendi(int)
{
    int erroreSalvato = errno;
    restituisciTerminale();
    signal(SIGTSTP, SIG_DFL);
    sigset_t insieme;
    sigemptyset(&insieme);
    sigaddset(&insieme, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &insieme, nullptr);
    raise(SIGTSTP); // stops here until the shell continues us
    struct sigaction azione {};
    azione.sa_handler = sospendi;
    sigaction(SIGTSTP, &azione, nullptr);
    errno = erroreSalvato;
}

void segnaRipresa(int) { ripresa = 1; }

void installaSegnali()
{
    const int mortali[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
    struct sigaction azione {};
    sigemptyset(&azione.sa_mask);
    azione.sa_handler = muoriPerSegnale;
    for (int segnale : mortali)
        sigaction(segnale, &azione, nullptr);
    // No SA_RESTART: a key read interrupted by SIGCONT returns, and the read loop redraws.
    azione.sa_handler = sospendi;
    sigaction(SIGTSTP, &azione, nullptr);
    azione.sa_handler = segnaRipresa;
    sigaction(SIGCONT, &azione, nullptr);
}

// Continued after a stop: the terminal is taken again, since the shell may have
// changed its modes meanwhile, and the screen is drawn as it was, in one write.
void riprendi()
{
    ripresa = 0;
    prendiTerminale();
    if (!schermoTerminale)
        return;
    std::string disegno = ENTRA_SCHERMO + std::string(coloriImpostati ? COLORI : "") + schermo;
    scriviTutto(disegno.data(), disegno.size());
}

int leggiByte(void*, int attesaMs)
{
    while (ingressoInizio == ingressoFine) {
        if (ripresa)
            riprendi();
        if (attesaMs >= 0) {
            struct pollfd attesa = {STDIN_FILENO, POLLIN, 0};
            int pronti = poll(&attesa, 1, attesaMs);
            if (pronti < 0 && errno == EINTR)
                continue;
            if (pronti == 0)
                return NESSUN_BYTE;
        }
        ssize_t letti = read(STDIN_FILENO, ingresso, sizeof ingresso);
        if (letti < 0 && errno == EINTR)
            continue;
        if (letti <= 0)
            return FINE_INGRESSO;
        ingressoInizio = 0;
        ingressoFine = static_cast<size_t>(letti);
    }
    return ingresso[ingressoInizio++];
}

void chiudiConsole()
{
    inviaUscita();
    restituisciTerminale();
}

void scriviComando(const char* comando)
{
    if (schermoTerminale)
        std::cout << comando;
}

} // namespace

void apriConsole()
{
    std::ios::sync_with_stdio(false);
    uscita = new std::stringbuf; // lives for the whole run: std::cout writes into it to the end
    std::cout.rdbuf(uscita);
    tastieraTerminale = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modiOriginali) == 0;
    schermoTerminale = isatty(STDOUT_FILENO);
    installaSegnali();
    std::atexit(chiudiConsole);
    prendiTerminale();
    scriviComando(ENTRA_SCHERMO); // goes out with the first screen
}

void impostaColori()
{
    coloriImpostati = true;
    scriviComando(COLORI);
}

void pulisciSchermo()
{
    // Nothing is sent here: the clear goes out with the screen it starts.
    ultimaPulizia = static_cast<long>(std::cout.tellp());
    std::cout << (schermoTerminale ? PULISCI : PAGINA_NUOVA);
}

int leggiTasto()
{
    inviaUscita();
    int tasto = decodificaTasto(leggiByte, nullptr, sospeso);
    if (tasto == FINE_INGRESSO)
        std::exit(1);
    return tasto;
}

void attendi(unsigned millisecondi)
{
    inviaUscita();
    struct timespec resto = {static_cast<time_t>(millisecondi / 1000),
                             static_cast<long>(millisecondi % 1000) * 1000000L};
    while (nanosleep(&resto, &resto) != 0 && errno == EINTR) {
    }
}
