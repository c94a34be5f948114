// Faults in the system calls the console layer makes, preloaded into the
// program (LD_PRELOAD) by the end-to-end tests. On a schedule drawn from
// RUBRICA_GUASTI_SEME, calls on standard input and output fail the ways a
// shared or busy terminal makes them fail:
//   read on standard input: "try again" (EAGAIN), even though select has just
//     said a key is there, or interrupted (EINTR); else short, a few bytes;
//   write on standard output: "try again", interrupted, or short;
//   select and pselect: interrupted.
// The program must come out with the same screens and the same book. At exit
// the counts of each fault go to the file RUBRICA_GUASTI_CONTO names, so a
// test can tell that faults really happened.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

unsigned long long stato = 0;
bool attivo = false;
unsigned long letturaRiprova = 0, letturaInterrotta = 0;
unsigned long scritturaRiprova = 0, scritturaInterrotta = 0, scritturaCorta = 0;
unsigned long attesaInterrotta = 0;

// xorshift64*: a small generator whose sequence the seed alone decides.
unsigned caso(unsigned quanti)
{
    stato ^= stato >> 12;
    stato ^= stato << 25;
    stato ^= stato >> 27;
    return static_cast<unsigned>((stato * 2685821657736338717ULL) >> 33) % quanti;
}

template <typename Funzione> Funzione originale(const char* nome)
{
    return reinterpret_cast<Funzione>(dlsym(RTLD_NEXT, nome));
}

__attribute__((constructor)) void inizia()
{
    const char* seme = std::getenv("RUBRICA_GUASTI_SEME");
    if (seme == nullptr)
        return;
    stato = std::strtoull(seme, nullptr, 10) * 0x9E3779B97F4A7C15ULL + 1;
    attivo = true;
}

__attribute__((destructor)) void conta()
{
    const char* file = std::getenv("RUBRICA_GUASTI_CONTO");
    if (!attivo || file == nullptr)
        return;
    if (FILE* f = std::fopen(file, "w")) {
        std::fprintf(f, "read-EAGAIN %lu\nread-EINTR %lu\nwrite-EAGAIN %lu\nwrite-EINTR %lu\n"
                        "write-short %lu\nselect-EINTR %lu\n",
                     letturaRiprova, letturaInterrotta, scritturaRiprova, scritturaInterrotta,
                     scritturaCorta, attesaInterrotta);
        std::fclose(f);
    }
}

ssize_t fallisce(int errore, unsigned long& conto)
{
    ++conto;
    errno = errore;
    return -1;
}

} // namespace

extern "C" ssize_t read(int fd, void* dati, size_t quanti)
{
    static auto vero = originale<ssize_t (*)(int, void*, size_t)>("read");
    if (attivo && fd == STDIN_FILENO) {
        switch (caso(6)) {
        case 0: return fallisce(EAGAIN, letturaRiprova);
        case 1: return fallisce(EINTR, letturaInterrotta);
        default: break;
        }
        // A few bytes at a time, as keys typed by hand arrive, so that the
        // faults fall between the keys and inside escape sequences.
        if (quanti > 1)
            quanti = 1 + caso(3);
    }
    return vero(fd, dati, quanti);
}

extern "C" ssize_t write(int fd, const void* dati, size_t quanti)
{
    static auto vero = originale<ssize_t (*)(int, const void*, size_t)>("write");
    if (attivo && fd == STDOUT_FILENO && quanti > 0) {
        switch (caso(8)) {
        case 0: return fallisce(EAGAIN, scritturaRiprova);
        case 1: return fallisce(EINTR, scritturaInterrotta);
        case 2:
        case 3:
            if (quanti > 1) {
                ++scritturaCorta;
                return vero(fd, dati, 1 + caso(static_cast<unsigned>(quanti - 1)));
            }
            break;
        default: break;
        }
    }
    return vero(fd, dati, quanti);
}

extern "C" int select(int n, fd_set* lettura, fd_set* scrittura, fd_set* eccezioni,
                      struct timeval* attesa)
{
    static auto vero =
        originale<int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*)>("select");
    if (attivo && caso(8) == 0) {
        ++attesaInterrotta;
        errno = EINTR;
        return -1;
    }
    return vero(n, lettura, scrittura, eccezioni, attesa);
}

extern "C" int pselect(int n, fd_set* lettura, fd_set* scrittura, fd_set* eccezioni,
                       const struct timespec* attesa, const sigset_t* maschera)
{
    static auto vero = originale<int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*,
                                         const sigset_t*)>("pselect");
    if (attivo && caso(8) == 0) {
        ++attesaInterrotta;
        errno = EINTR;
        return -1;
    }
    return vero(n, lettura, scrittura, eccezioni, attesa, maschera);
}

// Fortified builds may call the checking variant of read instead.
extern "C" ssize_t __read_chk(int fd, void* dati, size_t quanti, size_t)
{
    return read(fd, dati, quanti);
}
