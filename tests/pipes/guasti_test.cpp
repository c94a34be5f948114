// Faults injected into the console layer's system calls (see guasti.cpp):
// with reads and writes that say "try again", are interrupted or write short,
// a scripted session must give exactly the screens and the book it gives
// undisturbed.
#include "avvio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every command: additions out of order, a refused key, browsing, a search,
// a declined and a confirmed deletion, browsing what is left, leaving.
std::string sessione()
{
    std::vector<Contatto> libro = {{"Rossi", "Mario", "3331234567"},
                                   {"Bianchi", "Anna", "021234"},
                                   {"D'Amico", "Luca", "0612"},
                                   {"Rossi", "Anna", "3470001"}};
    return aggiungiTutti(libro) + "x\x1b[A" + "v    " + "crossi\r   " + "drossi\rns " +
           "dbianchi\rs " + "v   " + "e";
}

std::map<std::string, unsigned long> leggiConti(const std::string& file)
{
    std::map<std::string, unsigned long> conti;
    std::ifstream righe(file);
    std::string nome;
    for (unsigned long quanti; righe >> nome >> quanti;)
        conti[nome] = quanti;
    return conti;
}

TEST(GuastiTest, faultsInReadsAndWritesChangeNoScreenAndLoseNoKey)
{
    const std::string tasti = sessione();
    Esito indisturbato = eseguiConTubo(tasti);
    ASSERT_TRUE(WIFEXITED(indisturbato.stato));
    ASSERT_NE(indisturbato.uscita.find("Contatto n.3"), std::string::npos)
        << "the session must end with three contacts browsed";

    std::string conto = testing::TempDir() + "guasti-" + std::to_string(getpid());
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* opzioni = std::getenv("ASAN_OPTIONS"))
        asan += std::string(":") + opzioni;
    for (const char* seme : {"1", "2", "3", "2026"}) {
        Esito disturbato = eseguiConTubo(tasti, 120,
                                         {std::string("LD_PRELOAD=") + RUBRICA_GUASTI,
                                          std::string("RUBRICA_GUASTI_SEME=") + seme,
                                          "RUBRICA_GUASTI_CONTO=" + conto, asan});
        EXPECT_EQ(disturbato.uscita, indisturbato.uscita) << "seed " << seme;
        EXPECT_EQ(disturbato.stato, indisturbato.stato) << "seed " << seme;
        // Each kind of fault happened, or the run proves nothing about it.
        auto conti = leggiConti(conto);
        for (const char* tipo : {"read-EAGAIN", "read-EINTR", "write-EAGAIN", "write-EINTR",
                                 "write-short", "select-EINTR"})
            EXPECT_GT(conti[tipo], 0u) << tipo << ", seed " << seme;
        std::remove(conto.c_str());
    }
}

} // namespace
