// The console layer for POSIX terminals: termios for keys without echo, ANSI
// sequences for the screen. Standard input and output are judged separately,
// so the program can be scripted through pipes: a pipe gets no terminal modes,
// and output that goes to no terminal gets no escape sequences at all, only a
// form feed where the screen is cleared.
#include "../console.h"
#include "../tasti.h"
#include "sequenze.h"
#include "terminfo.h"
#include "videata.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char PAGINA_NUOVA[] = "\f";             // a clear, when the output is no screen

// What the program found at its start and how it draws on what it found.
struct Console {
    bool tastieraTerminale = false; // the keys come from a terminal
    bool schermoTerminale = false;  // the output goes to a terminal's display
    bool coloriImpostati = false;
    std::string colori; // blue on white, as this terminal is asked for them
    // The terminal erases in its default colours: each clear is followed by
    // painting the whole screen.
    bool senzaFondo = false;
    struct termios modiOriginali {};
};

// What the signal handlers share with the rest. The signals that ask for a
// redraw or a stop are held back while the program works and let in only by
// the wait itself (pselect), atomically: one that comes just before the wait
// still wakes it, and none arrives while a screen is half built. Nothing is
// written anywhere to wake a wait, so every byte the program writes goes to
// the terminal.
struct Segnali {
    volatile sig_atomic_t terminalePreso = 0; // the terminal is ours
    volatile sig_atomic_t ripresa = 0;        // SIGCONT: take the terminal again, redraw
    volatile sig_atomic_t ridimensionato = 0; // SIGWINCH: draw again in the new size
    sigset_t mascheraAttesa {};               // the mask the wait lets them in with
};

// The output on its way: held back until the next send, and on a terminal
// the current screen, for redrawing.
struct Scrittura {
    std::stringbuf* trattenuta = nullptr; // what std::cout writes, until the next send
    std::string videata;                  // the current screen since its clear
    long ultimaPulizia = -1;              // where in the unsent output the last clear stands
};

// The bytes read from the keyboard and not yet decoded, and what one key
// leaves for the next.
struct Ingresso {
    unsigned char letti[256];
    size_t inizio = 0, fine = 0;
    Sospeso sospeso;
};

// The terminal's size; 0 by 0 where it cannot tell. It is asked of the
// terminal at the first send and again only after a resize or a resume (see
// serviSegnali): a key then costs no system call but its read and its write.
// A resize while a key is being served is drawn at the next wait, which lets
// its signal in.
struct Dimensioni {
    struct winsize lette {};
    bool daMisurare = true;
};

Console console;
Segnali segnali;
Scrittura scrittura;
Ingresso ingresso;
Dimensioni dimensioni;

bool daRiprovare() { return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK; }

// Waits are made with select rather than poll: macOS's poll does not support
// terminals.

// A terminal left non-blocking by another program that shares it answers "try
// again" rather than waiting; then we wait here, without spinning, until it
// can take more. Async-signal-safe: select only.
void attendiScrivibile(int fd)
{
    fd_set pronti;
    do {
        FD_ZERO(&pronti);
        FD_SET(fd, &pronti);
    } while (select(fd + 1, nullptr, &pronti, nullptr, nullptr) < 0 && errno == EINTR);
}

// Async-signal-safe: write and select only.
void scriviTutto(const char* dati, size_t lunghezza)
{
    while (lunghezza > 0) {
        ssize_t scritti = write(STDOUT_FILENO, dati, lunghezza);
        if (scritti < 0 && daRiprovare()) {
            if (errno != EINTR)
                attendiScrivibile(STDOUT_FILENO);
            continue;
        }
        if (scritti <= 0)
            return; // nobody is reading any more; nothing better to do
        dati += scritti;
        lunghezza -= static_cast<size_t>(scritti);
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): rows then columns, as the terminal gives its size
void misura(int& righe, int& colonne)
{
    if (dimensioni.daMisurare && ioctl(STDOUT_FILENO, TIOCGWINSZ, &dimensioni.lette) != 0)
        dimensioni.lette = winsize{};
    dimensioni.daMisurare = false;
    righe = dimensioni.lette.ws_row;
    colonne = dimensioni.lette.ws_col;
}

// Sends what has been written in one write. A screen gets only what changed
// on it, with the insertion point drawn after it when a key is awaited
// (conPunto); anything else gets the bytes as written.
void inviaUscita(bool conPunto)
{
    std::string uscita = scrittura.trattenuta->str();
    if (uscita.empty() && !(console.schermoTerminale && conPunto && !puntoSulloSchermo()))
        return;
    scrittura.trattenuta->str(std::string());
    if (console.schermoTerminale) {
        int righe = 0, colonne = 0;
        misura(righe, colonne);
        std::string invio = versoLaVideata(uscita, righe, colonne, conPunto, console.senzaFondo);
        scriviTutto(invio.data(), invio.size());
    } else {
        scriviTutto(uscita.data(), uscita.size());
    }
    if (console.schermoTerminale && scrittura.ultimaPulizia >= 0)
        scrittura.videata = uscita.substr(static_cast<size_t>(scrittura.ultimaPulizia));
    else if (console.schermoTerminale)
        scrittura.videata += uscita;
    scrittura.ultimaPulizia = -1;
}

void entraModoTasti()
{
    struct termios modi = console.modiOriginali;
    modi.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modi.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    modi.c_cc[VMIN] = 1;
    modi.c_cc[VTIME] = 0;
    // Ctrl+C and Ctrl+\ reach us as keys: the book lives only in memory, so no
    // reflex key may end the session. ISIG stays on for Ctrl+Z, which loses nothing.
    modi.c_cc[VINTR] = _POSIX_VDISABLE;
    modi.c_cc[VQUIT] = _POSIX_VDISABLE;
    // TCSANOW and not TCSAFLUSH: keys typed ahead must not be lost.
    tcsetattr(STDIN_FILENO, TCSANOW, &modi);
}

// Async-signal-safe: only write, select and tcsetattr.
void restituisciTerminale()
{
    if (!segnali.terminalePreso)
        return;
    segnali.terminalePreso = 0;
    if (console.schermoTerminale)
        scriviTutto(RESTITUISCI_SCHERMO, strlen(RESTITUISCI_SCHERMO));
    if (console.tastieraTerminale)
        tcsetattr(STDIN_FILENO, TCSANOW, &console.modiOriginali);
}

void prendiTerminale()
{
    if (console.tastieraTerminale)
        entraModoTasti();
    segnali.terminalePreso = 1;
}

// Installed with SA_RESETHAND: the signal's own action is back in place by
// the time this runs, so raising it again ends the program as it would have
// ended untouched, now with the terminal given back.
void muoriPerSegnale(int segnale)
{
    restituisciTerminale();
    if (raise(segnale) != 0) // delivered as soon as this handler returns
        _exit(128 + segnale);
}

void installaGestore(int segnale, void (*gestore)(int), int opzioni)
{
    struct sigaction azione {};
    sigemptyset(&azione.sa_mask);
    azione.sa_handler = gestore;
    azione.sa_flags = opzioni;
    sigaction(segnale, &azione, nullptr);
}

void segnaRipresa(int) { segnali.ripresa = 1; }

void segnaRidimensionamento(int) { segnali.ridimensionato = 1; }

// Installed with SA_RESETHAND too: the terminal is given back, then the stop
// is raised again with its own action, and the handler put back on resume.
void sospendi(int)
{
    int erroreSalvato = errno;
    restituisciTerminale();
    sigset_t insieme;
    sigemptyset(&insieme);
    sigaddset(&insieme, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &insieme, nullptr);
    // Stops here until the shell continues us. Where no job-control shell is
    // above the program (a tmux pane's own command, xterm -e, ssh -t), the
    // kernel discards the stop and this returns at once. Either way the
    // terminal is ours again now: taken back and redrawn as after a resume.
    (void)raise(SIGTSTP);
    // cppcheck-suppress unreachableCode ; raise returns: after the resume, or at once
    installaGestore(SIGTSTP, sospendi, SA_RESETHAND);
    segnali.ripresa = 1;
    errno = erroreSalvato;
}

void installaSegnali()
{
    for (int segnale : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        installaGestore(segnale, muoriPerSegnale, SA_RESETHAND);
    installaGestore(SIGTSTP, sospendi, SA_RESETHAND);
    installaGestore(SIGCONT, segnaRipresa, 0);
    installaGestore(SIGWINCH, segnaRidimensionamento, 0);
    sigset_t trattenuti;
    sigemptyset(&trattenuti);
    for (int segnale : {SIGTSTP, SIGCONT, SIGWINCH})
        sigaddset(&trattenuti, segnale);
    sigprocmask(SIG_BLOCK, &trattenuti, &segnali.mascheraAttesa);
    for (int segnale : {SIGTSTP, SIGCONT, SIGWINCH})
        sigdelset(&segnali.mascheraAttesa, segnale);
}

// The screen as it stands, sent again whole in one write, after what must come first.
void ridisegna(const char* prima)
{
    // Nothing to draw before the first screen, nor where the output is no
    // terminal's: the current screen is kept only for one.
    if (scrittura.videata.empty())
        return;
    int righe = 0, colonne = 0;
    misura(righe, colonne);
    std::string disegno = prima + (console.coloriImpostati ? console.colori : "") +
                          videataRidisegnata(scrittura.videata, righe, colonne, console.senzaFondo);
    scriviTutto(disegno.data(), disegno.size());
}

// What the signals asked for. Continued after a stop, the terminal is taken
// again (the shell may have changed its modes meanwhile) and the screen drawn
// as it was; after a resize the screen is drawn again, since the terminal may
// have cut or moved it. One redraw serves both.
void serviSegnali()
{
    dimensioni.daMisurare = true;
    if (segnali.ripresa) {
        segnali.ripresa = segnali.ridimensionato = 0;
        prendiTerminale();
        ridisegna(PRENDI_SCHERMO);
    }
    if (segnali.ridimensionato) {
        segnali.ridimensionato = 0;
        ridisegna("");
    }
}

long adessoMs()
{
    struct timespec ora;
    clock_gettime(CLOCK_MONOTONIC, &ora);
    return static_cast<long>(ora.tv_sec) * 1000 + ora.tv_nsec / 1000000;
}

// Waits, without spinning, until fd has something to read (true) or attesaMs
// have passed (false; attesaMs < 0 waits for ever; fd -1 waits only for the
// time), serving resizes and resumes meanwhile.
bool attendiEvento(int fd, int attesaMs)
{
    long scadenza = adessoMs() + attesaMs;
    for (;;) {
        if (segnali.ripresa || segnali.ridimensionato)
            serviSegnali();
        fd_set pronti;
        FD_ZERO(&pronti);
        if (fd >= 0)
            FD_SET(fd, &pronti);
        long restoMs = std::max(0L, scadenza - adessoMs());
        struct timespec resto = {static_cast<time_t>(restoMs / 1000), restoMs % 1000 * 1000000};
        int quanti = pselect(fd + 1, &pronti, nullptr, nullptr, attesaMs < 0 ? nullptr : &resto,
                             &segnali.mascheraAttesa);
        if (quanti == 0)
            return false;
        if (quanti > 0)
            return true;
        if (errno != EINTR)
            return fd >= 0; // let the read itself say what is wrong
    }
}

int leggiByte(void*, int attesaMs)
{
    while (ingresso.inizio == ingresso.fine) {
        if (!attendiEvento(STDIN_FILENO, attesaMs))
            return NESSUN_BYTE;
        ssize_t letti = read(STDIN_FILENO, ingresso.letti, sizeof ingresso.letti);
        // "Try again" from a non-blocking terminal is no end of input.
        if (letti < 0 && daRiprovare())
            continue;
        if (letti <= 0)
            return FINE_INGRESSO;
        ingresso.inizio = 0;
        ingresso.fine = static_cast<size_t>(letti);
    }
    return ingresso.letti[ingresso.inizio++];
}

void chiudiConsole()
{
    inviaUscita(false);
    restituisciTerminale();
}

void scriviComando(const char* comando)
{
    if (console.schermoTerminale)
        std::cout << comando;
}

} // namespace

void apriConsole()
{
    std::ios::sync_with_stdio(false);
    scrittura.trattenuta = new std::stringbuf; // lives for the whole run: std::cout writes into it to the end
    std::cout.rdbuf(scrittura.trattenuta);
    // The terminal is taken only where its undoing at exit is registered:
    // without it, the program runs as it does on pipes.
    bool restituzioneRegistrata = std::atexit(chiudiConsole) == 0;
    console.tastieraTerminale = restituzioneRegistrata && isatty(STDIN_FILENO) &&
                                tcgetattr(STDIN_FILENO, &console.modiOriginali) == 0;
    console.schermoTerminale = restituzioneRegistrata && isatty(STDOUT_FILENO);
    const char* nome = std::getenv("TERM");
    console.senzaFondo = console.schermoTerminale && senzaFondoAlCancellare(nome);
    if (console.schermoTerminale)
        console.colori = coloriDelProgramma(nome, std::getenv("COLORTERM"), quantiColoriNellaVoce(voceTerminfo(nome)),
                                    std::getenv("TMUX")  ? DENTRO_TMUX
                                    : std::getenv("STY") ? DENTRO_SCREEN
                                                         : FUORI_MULTIPLEXER);
    installaSegnali();
    prendiTerminale();
    scriviComando(PRENDI_SCHERMO); // goes out with the first screen
}

void impostaColori()
{
    console.coloriImpostati = true;
    scriviComando(console.colori.c_str());
}

void pulisciSchermo()
{
    // Nothing is sent here: the clear goes out with the screen it starts.
    scrittura.ultimaPulizia = static_cast<long>(std::cout.tellp());
    std::cout << (console.schermoTerminale ? PULISCI_SCHERMO : PAGINA_NUOVA);
}

int leggiTasto()
{
    inviaUscita(true);
    int tasto = decodificaTasto(leggiByte, nullptr, ingresso.sospeso, !console.tastieraTerminale);
    if (tasto == FINE_INGRESSO)
        std::exit(STATO_ALL_USCITA);
    return tasto;
}

void attendi(unsigned millisecondi)
{
    inviaUscita(false);
    attendiEvento(-1, static_cast<int>(millisecondi));
}
