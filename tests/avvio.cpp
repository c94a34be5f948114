// Running the built program for the end-to-end tests: through pipes, under a
// pseudo-terminal (with a small job-control shell above it where asked), and
// the kernel's own counts that tell when it has read, written and settled.
#include "avvio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

double adesso()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The one place that says which program the end-to-end tests start, and
// through what: RUBRICA_AVVIO, when set, is the whole command (split at
// blanks), such as an emulator and another architecture's build of the
// program: "qemu-aarch64 -L /usr/aarch64-linux-gnu build/arm64/rubrica". By
// default it is the program built beside these tests. Other program-runners
// (strace) go in front as prima.
[[noreturn]] void eseguiProgramma(const std::vector<std::string>& prima)
{
    std::vector<std::string> parole = prima;
    if (sottoEmulatore()) {
        std::istringstream comando(std::getenv("RUBRICA_AVVIO"));
        for (std::string parola; comando >> parola;)
            parole.push_back(parola);
    } else {
        parole.emplace_back(RUBRICA_BIN);
    }
    std::vector<char*> argomenti;
    for (std::string& parola : parole)
        argomenti.push_back(&parola[0]);
    argomenti.push_back(nullptr);
    execvp(argomenti[0], argomenti.data());
    _exit(127);
}

bool straceFunziona() { return std::system("strace -qq -o /dev/null true 2>/dev/null") == 0; }

std::vector<Chiamata> chiamate(const std::string& traccia)
{
    // strace -ttt writes each call as: 1797349887.123456 write(1, ""..., 523) = 523
    std::vector<Chiamata> elenco;
    std::ifstream righe(traccia);
    for (std::string riga; std::getline(righe, riga);) {
        size_t spazio = riga.find(' ');
        size_t parentesi = riga.find('(', spazio);
        if (spazio == std::string::npos || parentesi == std::string::npos)
            continue;
        elenco.push_back({std::atof(riga.substr(0, spazio).c_str()),
                          riga.substr(spazio + 1, parentesi - spazio - 1), riga.substr(parentesi)});
    }
    return elenco;
}

bool sottoEmulatore()
{
    const char* avvio = std::getenv("RUBRICA_AVVIO");
    return avvio != nullptr && *avvio != '\0';
}

const char MENU[] = "\n\t\tMENU'\n"
                    "\n\t( a ) Aggiungi contatto\n"
                    "\n\t( v ) Visualizza lista\n"
                    "\n\t( c ) Cerca contatto\n"
                    "\n\t( d ) Cancella contatto\n"
                    "\n\t( e ) Esci\n"
                    "\n\tdigita la scelta : ";

std::string intestazione(unsigned presenti)
{
    std::ostringstream testo;
    testo << "\n\t\tRubrica - elenco telefonico da terminale\n"
          << "\n\tI contatti restano in memoria fino all'uscita dal programma\n"
          << "\n\t\t\tGESTIONE DI UNA RUBRICA TELEFONICA\n"
          << "\n\t\tcontatti presenti : " << presenti
          << "\tspazio disponibile : " << CAPIENZA_DETTA - presenti << "\n";
    return testo.str();
}

std::string tastiAggiunta(const std::string& cognome, const std::string& nome,
                          const std::string& numero)
{
    return "a" + cognome + "\r" + nome + "\r" + numero + "\r" + " ";
}

std::string schermoNuovo(unsigned presenti, const std::string& cognome, const std::string& nome,
                         const std::string& numero)
{
    return intestazione(presenti) + "\n\n\tNuovo contatto : \n\n" + "\n\taggiungi cognome : " + cognome +
           "\n\taggiungi nome : " + nome + "\n\tinserisci numero telefonico : " + numero;
}

std::string vista(const std::string& cognome, const std::string& nome, const std::string& numero)
{
    return "\n\n\tCognome : " + cognome + "\n\tNome : " + nome + "\n\tCellulare : " + numero +
           "\n\n\t";
}

std::string aggiungiTutti(const std::vector<Contatto>& contatti)
{
    std::string tasti;
    for (const Contatto& c : contatti)
        tasti += tastiAggiunta(c.cognome, c.nome, c.numero);
    return tasti;
}

std::vector<std::string> schermiDopo(const Esito& esito, size_t aggiunte)
{
    std::vector<std::string> s = schermi(esito.uscita);
    // Nothing before the first clear, then the first menu, then four screens per addition.
    size_t salta = std::min(s.size(), 2 + 4 * aggiunte);
    return std::vector<std::string>(s.begin() + static_cast<long>(salta), s.end());
}

size_t occorrenze(const std::string& dove, const std::string& cosa)
{
    size_t n = 0;
    for (size_t p = dove.find(cosa); p != std::string::npos; p = dove.find(cosa, p + cosa.size()))
        ++n;
    return n;
}

std::vector<std::string> schermi(const std::string& uscita)
{
    std::vector<std::string> pezzi(1);
    for (char c : uscita) {
        if (c == '\f')
            pezzi.emplace_back();
        else
            pezzi.back() += c;
    }
    return pezzi;
}

namespace {

// RUBRICA_RIGHE=CRLF: the program under test is a Windows build, which ends
// its lines as Windows does. Its output is then the POSIX program's once the
// CR before each LF is taken out, and every LF must have one.
bool righeWindows()
{
    const char* righe = std::getenv("RUBRICA_RIGHE");
    return righe != nullptr && std::string(righe) == "CRLF";
}

std::string senzaCrPrimaDiLf(const std::string& uscita)
{
    std::string testo;
    for (size_t i = 0; i < uscita.size(); ++i) {
        if (uscita[i] == '\n' && (i == 0 || uscita[i - 1] != '\r'))
            ADD_FAILURE() << "a line feed without CR at byte " << i;
        if (uscita[i] == '\r' && i + 1 < uscita.size() && uscita[i + 1] == '\n')
            continue;
        testo += uscita[i];
    }
    return testo;
}

// As a text file written on Windows: every line end of the keys (CR, LF or
// CR LF) becomes CR LF.
std::string righeCrLf(const std::string& tasti)
{
    std::string testo;
    for (size_t i = 0; i < tasti.size(); ++i) {
        if (tasti[i] == '\r' && i + 1 < tasti.size() && tasti[i + 1] == '\n')
            continue; // its LF follows
        testo += tasti[i] == '\n' || tasti[i] == '\r' ? std::string("\r\n") : std::string(1, tasti[i]);
    }
    return testo;
}

// RUBRICA_TASTI names how the keys go in as a text file written on Windows:
// CRLF, each Enter a CR LF; BOM, after the byte-order mark that Windows
// editors write; or BOM+CRLF, both. Each must give the same screens as the
// same keys with one byte per Enter.
std::string tastiDaInviare(const std::string& tasti)
{
    const char* valore = std::getenv("RUBRICA_TASTI");
    std::string forma = valore != nullptr ? valore : "";
    std::string testo = forma == "CRLF" || forma == "BOM+CRLF" ? righeCrLf(tasti) : tasti;
    return forma == "BOM" || forma == "BOM+CRLF" ? "\xef\xbb\xbf" + testo : testo;
}

// Far more than any real session writes (a thousand additions, then a browse
// of them all, is some MB): a program past it writes without end, one that
// never sees the end of its input, say, and is stopped at once rather than
// left to fill the test's memory until the time limit.
const size_t USCITA_MASSIMA = size_t{64} << 20;

bool uscitaSenzaFine(size_t quanti)
{
    if (quanti <= USCITA_MASSIMA)
        return false;
    ADD_FAILURE() << "the program wrote more than " << (USCITA_MASSIMA >> 20)
                  << " MB: it never ends?";
    return true;
}

} // namespace

Esito eseguiConTubo(const std::string& tastiDati, double limiteSecondi,
                    const std::vector<std::string>& ambiente, const std::vector<std::string>& prima)
{
    const std::string tasti = tastiDaInviare(tastiDati);
    int verso[2], ritorno[2], errori[2];
    if (pipe(verso) != 0 || pipe(ritorno) != 0 || pipe(errori) != 0)
        return {};
    double inizio = adesso();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(verso[0], STDIN_FILENO);
        dup2(ritorno[1], STDOUT_FILENO);
        dup2(errori[1], STDERR_FILENO);
        for (int fd : {verso[0], verso[1], ritorno[0], ritorno[1], errori[0], errori[1]})
            close(fd);
        for (const std::string& variabile : ambiente)
            putenv(strdup(variabile.c_str()));
        eseguiProgramma(prima);
    }
    close(verso[0]);
    close(ritorno[1]);
    close(errori[1]);
    signal(SIGPIPE, SIG_IGN);
    fcntl(verso[1], F_SETFL, O_NONBLOCK);

    Esito esito;
    size_t scritti = 0;
    double ultimoByte = inizio;
    if (tasti.empty()) {
        close(verso[1]);
        verso[1] = -1;
    }
    // Keys and output go both ways at once, so neither pipe can fill up and stall the other.
    while (adesso() - inizio < limiteSecondi) {
        pollfd attese[3] = {{ritorno[0], POLLIN, 0}, {errori[0], POLLIN, 0}, {verso[1], POLLOUT, 0}};
        if (poll(attese, verso[1] >= 0 ? 3 : 2, 100) < 0 && errno != EINTR)
            break;
        if (attese[1].revents != 0) {
            char blocco[4096];
            ssize_t letti = read(errori[0], blocco, sizeof blocco);
            if (letti > 0)
                esito.errori.append(blocco, static_cast<size_t>(letti));
        }
        if (attese[0].revents != 0) {
            char blocco[65536];
            ssize_t letti = read(ritorno[0], blocco, sizeof blocco);
            if (letti <= 0)
                break;
            esito.uscita.append(blocco, static_cast<size_t>(letti));
            ultimoByte = adesso();
            if (uscitaSenzaFine(esito.uscita.size())) {
                kill(pid, SIGKILL);
                // Only its start is kept, so that the test's own checks fail
                // at once rather than compare megabytes.
                esito.uscita.resize(4096);
                break;
            }
        }
        if (verso[1] >= 0 && attese[2].revents != 0) {
            ssize_t n = write(verso[1], tasti.data() + scritti, tasti.size() - scritti);
            if (n > 0)
                scritti += static_cast<size_t>(n);
            if (n < 0 || scritti == tasti.size()) {
                close(verso[1]);
                verso[1] = -1;
            }
        }
    }
    if (verso[1] >= 0)
        close(verso[1]);
    close(ritorno[0]);
    while (waitpid(pid, &esito.stato, WNOHANG) == 0) {
        if (adesso() - inizio > limiteSecondi) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            esito.stato = -1;
            break;
        }
        usleep(1000);
    }
    // The program has ended: what is left on standard error can be read to its end.
    for (char blocco[4096];;) {
        ssize_t letti = read(errori[0], blocco, sizeof blocco);
        if (letti <= 0)
            break;
        esito.errori.append(blocco, static_cast<size_t>(letti));
    }
    close(errori[0]);
    double fine = adesso();
    esito.durata = fine - inizio;
    esito.silenzio = fine - ultimoByte;
    if (righeWindows())
        esito.uscita = senzaCrPrimaDiLf(esito.uscita);
    // The program writes nothing on standard error: anything there is a
    // sanitizer's report (a leak, an overflow, undefined behaviour).
    if (!esito.errori.empty())
        ADD_FAILURE() << "standard error:\n" << esito.errori;
    return esito;
}

const char FERMATO[] = "[fermato]";

namespace {

// What a job-control shell does for a program in the foreground: it runs it in
// a process group of its own, takes the terminal back when the program stops,
// and on a line typed at it (the user's "fg") hands the terminal over again and
// continues the program; on the line "kill" (the user's "kill %1") it ends the
// stopped program as a shell does, SIGTERM and then SIGCONT, keeping the
// terminal. It ends as the program ended.
[[noreturn]] void comeUnaShell()
{
    signal(SIGTTOU, SIG_IGN);
    pid_t figlio = fork();
    if (figlio == 0) {
        setpgid(0, 0);
        eseguiProgramma();
    }
    setpgid(figlio, figlio);
    tcsetpgrp(STDIN_FILENO, figlio);
    for (;;) {
        int stato = 0;
        if (waitpid(figlio, &stato, WUNTRACED) < 0)
            _exit(126);
        if (WIFEXITED(stato))
            _exit(WEXITSTATUS(stato));
        if (WIFSIGNALED(stato)) {
            signal(WTERMSIG(stato), SIG_DFL);
            kill(getpid(), WTERMSIG(stato));
            _exit(125);
        }
        tcsetpgrp(STDIN_FILENO, getpgrp());
        (void)!write(STDOUT_FILENO, FERMATO, sizeof FERMATO - 1);
        char riga[64] = {};
        (void)!read(STDIN_FILENO, riga, sizeof riga - 1);
        if (std::strncmp(riga, "kill", 4) == 0)
            kill(-figlio, SIGTERM);
        else
            tcsetpgrp(STDIN_FILENO, figlio);
        kill(-figlio, SIGCONT);
    }
}

} // namespace

Terminale avviaInTerminale(const Avvio& come)
{
    Terminale t;
    // The kernel's own defaults: lines, echo, signals, as a shell leaves a terminal.
    winsize misura{come.righe, come.colonne, 0, 0};
    if (openpty(&t.master, &t.slave, nullptr, nullptr, &misura) != 0)
        return t;
    tcgetattr(t.slave, &t.iniziali);
    if (come.senzaSvuotare) {
        t.iniziali.c_lflag |= NOFLSH;
        tcsetattr(t.slave, TCSANOW, &t.iniziali);
    }
    if (come.nonBloccante)
        fcntl(t.slave, F_SETFL, fcntl(t.slave, F_GETFL) | O_NONBLOCK);
    t.sottoShell = come.sottoShell;
    t.pid = fork();
    if (t.pid == 0) {
        setsid();
        ioctl(t.slave, TIOCSCTTY, 0);
        dup2(come.ingressoAlternativo >= 0 ? come.ingressoAlternativo : t.slave, STDIN_FILENO);
        if (come.senzaIngresso)
            close(STDIN_FILENO);
        dup2(come.uscitaAlternativa >= 0 ? come.uscitaAlternativa : t.slave, STDOUT_FILENO);
        dup2(t.slave, STDERR_FILENO);
        close(t.master);
        close(t.slave);
        if (come.senzaNome)
            unsetenv("TERM");
        else
            setenv("TERM", come.nome.c_str(), 1);
        for (const char* variabile : {"COLORTERM", "TMUX", "STY"})
            unsetenv(variabile);
        for (const std::string& variabile : come.ambiente)
            putenv(strdup(variabile.c_str()));
        if (come.sottoShell)
            comeUnaShell();
        if (!come.traccia.empty())
            eseguiProgramma({"strace", "-qq", "-ttt", "-o", come.traccia, "-e", "trace=" + come.tracciate, "-e",
                             "signal=none", "-s", "0"});
        eseguiProgramma();
    }
    return t;
}

void leggiDisponibile(Terminale& t, int attesaMs)
{
    pollfd attesa = {t.master, POLLIN, 0};
    if (poll(&attesa, 1, attesaMs) <= 0)
        return;
    char blocco[65536];
    ssize_t letti = read(t.master, blocco, sizeof blocco);
    if (letti <= 0)
        return;
    t.visto.append(blocco, static_cast<size_t>(letti));
    t.ricevuti += letti - static_cast<long>(std::count(blocco, blocco + letti, '\n'));
    if (uscitaSenzaFine(t.visto.size())) {
        kill(t.pid, SIGKILL);
        t.visto.clear(); // what the test waits for will not come: it fails at its limit
    }
}

std::string comeSulTerminale(const std::string& testo)
{
    std::string risultato;
    for (char c : testo) {
        if (c == '\n')
            risultato += '\r';
        risultato += c;
    }
    return risultato;
}

void nonBloccante(int fd, bool si)
{
    int flag = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, si ? flag | O_NONBLOCK : flag & ~O_NONBLOCK);
}

long scrittureSulTerminale(const Terminale& t);

void ridimensiona(Terminale& t, unsigned short righe, unsigned short colonne)
{
    t.scrittiMinimi = scrittureSulTerminale(t) + 1;
    winsize misura{righe, colonne, 0, 0};
    ioctl(t.master, TIOCSWINSZ, &misura);
}

std::vector<long> scrittureSulloSchermo(const std::string& traccia)
{
    // strace -s 0 writes each call as: write(1, ""..., 523)     = 523
    std::vector<long> dimensioni;
    for (const Chiamata& chiamata : chiamate(traccia)) {
        size_t uguale = chiamata.resto.rfind("= ");
        if (chiamata.nome == "write" && chiamata.resto.rfind("(1, ", 0) == 0 && uguale != std::string::npos)
            dimensioni.push_back(std::atol(chiamata.resto.c_str() + uguale + 2));
    }
    return dimensioni;
}

int nonLetti(const Terminale& t)
{
    int quanti = 0;
    ioctl(t.slave, FIONREAD, &quanti);
    return quanti;
}

namespace {

// A file of /proc about a process's main thread alone.
std::string fileDelThread(pid_t pid, const char* nome)
{
    return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/" + nome;
}

// The fields of the main thread's line in /proc after the command's name, from
// the state on (field 3 of proc(5)).
std::vector<std::string> campiDelProcesso(pid_t pid)
{
    std::ifstream file(fileDelThread(pid, "stat"));
    std::string tutto((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> campi;
    size_t parentesi = tutto.rfind(')');
    if (parentesi == std::string::npos)
        return campi;
    std::istringstream resto(tutto.substr(parentesi + 1));
    for (std::string campo; resto >> campo;)
        campi.push_back(campo);
    return campi;
}

// The program itself: under the small shell, the shell's one child.
pid_t programma(const Terminale& t)
{
    std::ifstream figli(fileDelThread(t.pid, "children"));
    pid_t figlio = 0;
    return figli >> figlio ? figlio : t.pid;
}

bool nienteDaLeggere(const Terminale& t)
{
    pollfd attesa = {t.master, POLLIN, 0};
    return poll(&attesa, 1, 0) == 0;
}

// Longer than any wait of the program's own between keys (the rest of an
// escape sequence), during which it sleeps with nothing to read or write.
const double QUIETE_PIU_LUNGA_DEL_PROGRAMMA = 0.2;

} // namespace

namespace {

// The bytes a process has read and written so far (rchar, wchar); -1 when gone.
void contatori(pid_t pid, long& letti, long& scritti)
{
    letti = scritti = -1;
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string riga; std::getline(io, riga);) {
        if (riga.rfind("rchar: ", 0) == 0)
            letti = std::atol(riga.c_str() + 7);
        else if (riga.rfind("wchar: ", 0) == 0)
            scritti = std::atol(riga.c_str() + 7);
    }
}

long lettureDelProgramma(const Terminale& t)
{
    long letti = 0, scritti = 0;
    contatori(programma(t), letti, scritti);
    return letti;
}

} // namespace

// What every process on the terminal has written: the program, and the small
// shell above it where there is one.
long scrittureSulTerminale(const Terminale& t)
{
    long letti = 0, scritti = 0, totale = 0;
    contatori(programma(t), letti, scritti);
    totale = scritti;
    if (t.sottoShell && programma(t) != t.pid) {
        contatori(t.pid, letti, scritti);
        totale += std::max(0L, scritti);
    }
    return totale;
}

namespace {

// The system call the program's main thread is in, as the kernel gives it:
// its number on x86-64 and its arguments ("running" when in none); nothing
// where the kernel does not say, or says it for another processor.
std::vector<std::string> chiamataInCorso(pid_t pid)
{
    std::ifstream file(fileDelThread(pid, "syscall"));
    std::vector<std::string> campi;
    for (std::string campo; file >> campo;)
        campi.push_back(campo);
    struct utsname sistema {};
    if (!file.eof() || uname(&sistema) != 0 || std::strcmp(sistema.machine, "x86_64") != 0)
        campi.clear();
    return campi;
}

// 1 when the program waits for input with no time limit (select or pselect6
// with a null timeout, on x86-64), 0 when not, -1 where the kernel does not say.
int inAttesaDiUnTasto(pid_t pid)
{
    const std::vector<std::string> campi = chiamataInCorso(pid);
    if (campi.empty())
        return -1;
    return campi.size() >= 6 && (campi[0] == "23" || campi[0] == "270") && campi[5] == "0x0" ? 1 : 0;
}

// Asleep with nothing unread for longer than any wait of the program's own.
bool inattivoDaUnPo(Terminale& t, double& inattivoDa)
{
    bool inattivo = statoDelProcesso(programma(t)) == 'S' && nonLetti(t) == 0 && nienteDaLeggere(t);
    if (!inattivo)
        inattivoDa = -1;
    else if (inattivoDa < 0)
        inattivoDa = adesso();
    return inattivo && adesso() - inattivoDa >= QUIETE_PIU_LUNGA_DEL_PROGRAMMA;
}

} // namespace

bool attendiInattivo(Terminale& t, double secondi)
{
    double limite = adesso() + secondi;
    double inattivoDa = -1;
    bool assestato = false;
    while (!assestato && adesso() < limite) {
        leggiDisponibile(t, 2);
        const pid_t pid = programma(t);
        char stato = statoDelProcesso(pid);
        if (stato == 0 || stato == 'Z')
            return false; // it has ended
        const int attesa = inAttesaDiUnTasto(pid);
        const long scritti = scrittureSulTerminale(t);
        if (attesa < 0)
            assestato = inattivoDaUnPo(t, inattivoDa);
        else
            assestato = attesa == 1 && lettureDelProgramma(t) - t.lettiPrima >= t.daLeggere &&
                        t.ricevuti >= scritti && scritti >= t.scrittiMinimi && inAttesaDiUnTasto(pid) == 1 && scrittureSulTerminale(t) == scritti;
    }
    if (assestato)
        t.daLeggere = 0;
    return assestato;
}

bool attendiCheAspetti(const Terminale& t, double secondi)
{
    for (double limite = adesso() + secondi; adesso() < limite;) {
        const int attesa = inAttesaDiUnTasto(programma(t));
        if (attesa != 0)
            return attesa == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool attendiBloccatoInScrittura(Terminale& t, double secondi)
{
    for (double limite = adesso() + secondi; adesso() < limite;) {
        char stato = statoDelProcesso(programma(t));
        if (stato == 0 || stato == 'Z')
            return false;
        if (stato == 'S' && !nienteDaLeggere(t))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int finoAlBloccoInScrittura(Terminale& t, double secondi)
{
    for (double limite = adesso() + secondi; adesso() < limite;) {
        const pid_t pid = programma(t);
        const std::vector<std::string> campi = chiamataInCorso(pid);
        if (campi.empty())
            return -1;
        // write(2) is system call 1 on x86-64.
        if (campi[0] == "1" && statoDelProcesso(pid) == 'S')
            return 1;
        if (inAttesaDiUnTasto(pid) == 1 && scrittureSulTerminale(t) >= t.scrittiMinimi)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -2;
}

char statoDelProcesso(pid_t pid)
{
    std::vector<std::string> campi = campiDelProcesso(pid);
    return campi.empty() || campi[0].empty() ? 0 : campi[0][0];
}

namespace {

// Whether a process has a signal waiting for it (its own or its group's):
// one that a wait lets in is about to wake it.
bool segnaliInArrivo(pid_t pid)
{
    std::ifstream stato("/proc/" + std::to_string(pid) + "/status");
    for (std::string riga; std::getline(stato, riga);)
        if ((riga.rfind("SigPnd:", 0) == 0 || riga.rfind("ShdPnd:", 0) == 0) &&
            riga.find_first_not_of("0\t ", 7) != std::string::npos)
            return true;
    return false;
}

// Whether nothing more can reach the terminal without a key: the program has
// ended and all it wrote is read here; or it waits for a key with no time
// limit, with every key sent to it read, no key queued, no signal on its way,
// and all it wrote read here, the same at two looks 50 ms apart. False
// where the kernel does not say what the program waits for.
bool nullaPiuInArrivo(Terminale& t)
{
    const pid_t pid = programma(t);
    const char stato = statoDelProcesso(pid);
    if (stato == 0 || stato == 'Z') {
        leggiDisponibile(t, 50);
        return nienteDaLeggere(t);
    }
    const auto fermo = [&t, pid]() {
        return inAttesaDiUnTasto(pid) == 1 && !segnaliInArrivo(pid) && nonLetti(t) == 0 &&
               lettureDelProgramma(t) - t.lettiPrima >= t.daLeggere && nienteDaLeggere(t) &&
               t.ricevuti >= scrittureSulTerminale(t);
    };
    if (!fermo())
        return false;
    const long scritti = scrittureSulTerminale(t), letti = lettureDelProgramma(t);
    leggiDisponibile(t, 50);
    return fermo() && scrittureSulTerminale(t) == scritti && lettureDelProgramma(t) == letti;
}

} // namespace

// Ends at the limit, or as soon as the text can no longer come: a failing
// test says so at once rather than at its limit.
bool attendiTesto(Terminale& t, const std::string& testo, int volte, double secondi)
{
    double limite = adesso() + secondi;
    while (occorrenze(t.visto, testo) < static_cast<size_t>(volte)) {
        if (adesso() > limite || nullaPiuInArrivo(t))
            return occorrenze(t.visto, testo) >= static_cast<size_t>(volte);
        leggiDisponibile(t, 50);
    }
    return true;
}

Consumo consumo(pid_t pid)
{
    Consumo c;
    std::vector<std::string> campi = campiDelProcesso(pid);
    // utime and stime are fields 14 and 15, here 11 and 12 from the state's 0.
    if (campi.size() > 12)
        c.tick = std::stol(campi[11]) + std::stol(campi[12]);
    std::ifstream stato(fileDelThread(pid, "status"));
    for (std::string riga; std::getline(stato, riga);)
        if (riga.rfind("voluntary_ctxt_switches:", 0) == 0)
            c.risvegli = std::atol(riga.c_str() + riga.find(':') + 1);
    return c;
}

void attesaSenzaCosto(Terminale& t, double secondi)
{
    ASSERT_TRUE(attendiInattivo(t, 30)) << "the program never slept waiting for a key: a busy wait?";
    Consumo prima = consumo(programma(t));
    std::this_thread::sleep_for(std::chrono::duration<double>(secondi));
    Consumo dopo = consumo(programma(t));
    // Asleep on the terminal the program is never scheduled at all; a busy
    // wait costs a share of a CPU however loaded the machine, a polling one
    // wakes up time after time.
    EXPECT_LE(dopo.tick - prima.tick, 1) << "waiting for a key must cost no CPU";
    EXPECT_LE(dopo.risvegli - prima.risvegli, 1) << "waiting for a key must not wake the program";
}

void rispondiAllaShell(Terminale& t, const std::string& riga)
{
    (void)!write(t.master, riga.data(), riga.size());
}

void digita(Terminale& t, const std::string& tasti)
{
    if (tasti.find('\x1a') != std::string::npos)
        t.scrittiMinimi = scrittureSulTerminale(t) + 1;
    if (t.daLeggere == 0)
        t.lettiPrima = lettureDelProgramma(t);
    // Ctrl+Z is the terminal's: it stops the program, which never reads it.
    t.daLeggere += static_cast<long>(tasti.size() - static_cast<size_t>(std::count(tasti.begin(), tasti.end(), '\x1a')));
    (void)!write(t.master, tasti.data(), tasti.size());
}

int attendiFine(Terminale& t, double secondi)
{
    double limite = adesso() + secondi;
    int stato = 0;
    while (waitpid(t.pid, &stato, WNOHANG) == 0) {
        if (adesso() > limite) {
            kill(t.pid, SIGKILL);
            waitpid(t.pid, nullptr, 0);
            return -1;
        }
        leggiDisponibile(t, 20);
    }
    leggiDisponibile(t, 0);
    return stato;
}

void chiudi(Terminale& t)
{
    if (t.master >= 0)
        close(t.master);
    if (t.slave >= 0)
        close(t.slave);
    t.master = t.slave = -1;
}

bool stessiModi(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void esceERestituisce(Terminale& t, const termios& prima)
{
    digita(t, "e");
    int stato = attendiFine(t);
    ASSERT_TRUE(WIFEXITED(stato)) << stato;
    EXPECT_EQ(WEXITSTATUS(stato), 1);
    termios dopo{};
    ASSERT_EQ(tcgetattr(t.slave, &dopo), 0);
    EXPECT_TRUE(stessiModi(prima, dopo));
}

SchermoVisto schermoVuoto(int righe, int colonne)
{
    SchermoVisto s;
    s.righe = righe;
    s.colonne = colonne;
    s.testo.assign(static_cast<size_t>(righe), std::string(static_cast<size_t>(colonne), ' '));
    return s;
}

namespace {

void scorriSeServe(SchermoVisto& s)
{
    if (s.riga < s.righe - 1) {
        ++s.riga;
        return;
    }
    s.testo.erase(s.testo.begin());
    s.testo.push_back(std::string(static_cast<size_t>(s.colonne), ' '));
}

void cancellaCelle(SchermoVisto& s, int riga, int da, int a)
{
    for (int c = da; c < a; ++c)
        s.testo[static_cast<size_t>(riga)][static_cast<size_t>(c)] = ' ';
}

void sequenzaVista(SchermoVisto& s, const std::string& corpo, char finale)
{
    std::vector<int> n(1, 0);
    for (char c : corpo) {
        if (c == ';')
            n.push_back(0);
        else if (c >= '0' && c <= '9')
            n.back() = n.back() * 10 + (c - '0');
    }
    const int passo = std::max(1, n[0]);
    const int qui = std::min(s.colonna, s.colonne - 1);
    switch (finale) {
    case 'H':
        s.riga = std::min(s.righe, std::max(1, n[0])) - 1;
        s.colonna = std::min(s.colonne, std::max(1, n.size() > 1 ? n[1] : 1)) - 1;
        break;
    case 'C': s.colonna = std::min(s.colonne - 1, qui + passo); break;
    case 'D': s.colonna = std::max(0, qui - passo); break;
    case 'K':
        cancellaCelle(s, s.riga, n[0] == 0 ? qui : 0, n[0] == 1 ? qui + 1 : s.colonne);
        break;
    case 'J':
        for (int r = 0; r < s.righe; ++r)
            if (n[0] == 2 || (n[0] == 0 && r > s.riga) || (n[0] == 1 && r < s.riga))
                cancellaCelle(s, r, 0, s.colonne);
        if (n[0] != 2)
            cancellaCelle(s, s.riga, n[0] == 0 ? qui : 0, n[0] == 1 ? qui + 1 : s.colonne);
        break;
    case 'h':
        if (corpo == "?1049")
            s = schermoVuoto(s.righe, s.colonne);
        break;
    default: break;
    }
}

} // namespace

void leggiSulloSchermo(SchermoVisto& s, const std::string& uscita)
{
    const std::string tutto = s.sospeso + uscita;
    s.sospeso.clear();
    for (size_t i = 0; i < tutto.size(); ++i) {
        const char c = tutto[i];
        if (c == '\x1b') {
            size_t fine = i + 2;
            while (fine < tutto.size() && (tutto[fine] < 0x40 || tutto[fine] > 0x7e))
                ++fine;
            if (fine >= tutto.size()) {
                s.sospeso = tutto.substr(i);
                return;
            }
            sequenzaVista(s, tutto.substr(i + 2, fine - i - 2), tutto[fine]);
            i = fine;
        } else if (c == '\r') {
            s.colonna = 0;
        } else if (c == '\n') {
            scorriSeServe(s);
        } else if (c == '\b') {
            s.colonna = s.colonna == s.colonne ? s.colonne - 2 : std::max(0, s.colonna - 1);
        } else if (c == '\t') {
            s.colonna = std::min(s.colonne - 1, (std::min(s.colonna, s.colonne - 1) / 8 + 1) * 8);
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            if (s.colonna == s.colonne) {
                s.colonna = 0;
                scorriSeServe(s);
            }
            s.testo[static_cast<size_t>(s.riga)][static_cast<size_t>(s.colonna)] = c;
            ++s.colonna;
        }
    }
}

std::string testoVisto(const SchermoVisto& s)
{
    std::string testo;
    for (const std::string& riga : s.testo)
        testo += riga.substr(0, riga.find_last_not_of(' ') + 1) + "\n";
    return testo;
}

bool attendiSulloSchermo(Terminale& t, SchermoVisto& s, const std::string& testo, double secondi)
{
    for (double limite = adesso() + secondi;;) {
        if (t.visto.size() < s.letti)
            return false; // the program was killed for writing without end
        leggiSulloSchermo(s, t.visto.substr(s.letti));
        s.letti = t.visto.size();
        if (testoVisto(s).find(testo) != std::string::npos)
            return true;
        if (adesso() >= limite)
            return false;
        leggiDisponibile(t, 50);
    }
}
