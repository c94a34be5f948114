// The colours the program finds for each terminal name, one name per line on
// standard input and one answer per line on standard output: what it looks
// up and reads for TERM, with this process's TERMINFO, TERMINFO_DIRS and
// HOME. The tests hold it against ncurses' own answer (tput colors).
#include "console/terminale/terminfo.h"

#include <iostream>
#include <string>

int main()
{
    for (std::string nome; std::getline(std::cin, nome);)
        std::cout << quantiColoriNellaVoce(voceTerminfo(nome.c_str())) << '\n' << std::flush;
    return 0;
}
