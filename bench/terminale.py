#!/usr/bin/env python3
"""What a key costs the program on a terminal: each program named runs a long
session (additions, typing with Backspace, browsing, searches found and not)
on a pseudo-terminal of each size and name, its keys sent as fast as it takes
them and its output read as fast as it comes; the CPU time the kernel counts
for it (getrusage of the ended child) over the keys it read.

Usage: bench/terminale.py [--instructions] PROGRAM [PROGRAM...]

With --instructions, each run goes under valgrind's callgrind and the figure
is the instructions a key costs (those of a session that only leaves taken
away): the same on a busy machine as on an idle one.

A benchmark, not a test: the figures depend on the machine; compare programs
in the same run.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios

CASI = [('xterm-256color', 24, 80), ('screen', 24, 80), ('xterm-256color', 50, 200), ('screen', 50, 200)]
VOLTE = 3  # runs of each case; the least CPU counts


def sessione():
    tasti = []
    for n in range(60):
        cognome = 'rossi' if n % 3 == 0 else f'cognome{chr(97 + n % 26)}x'
        tasti += ['a'] + list(cognome[:-1] + 'q\x7f' + cognome[-1]) + ['\r'] + list('mario\r') + list('333123\r') + [' ']
    tasti += ['v'] + [' '] * 60
    for n in range(20):
        tasti += ['c'] + list('rossi\r') + [' '] * 21 + ['c'] + list('nessuno\r') + [' ']
    return ''.join(tasti + ['e']).encode()


def gira(programma, nome, righe, colonne, tasti, conta=None):
    pid, master = pty.fork()
    if pid == 0:
        os.environ['TERM'] = nome
        for v in ('COLORTERM', 'TMUX', 'STY'):
            os.environ.pop(v, None)
        if conta:
            os.execvp('valgrind', ['valgrind', '-q', '--tool=callgrind', f'--callgrind-out-file={conta}', programma])
        os.execv(programma, [programma])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack('HHHH', righe, colonne, 0, 0))
    da_inviare = tasti
    while True:
        scrivibili = [master] if da_inviare else []
        pronti, pronti_w, _ = select.select([master], scrivibili, [], 5)
        if pronti_w:
            n = os.write(master, da_inviare[:64])
            da_inviare = da_inviare[n:]
        if pronti:
            try:
                if not os.read(master, 65536):
                    break
            except OSError:
                break
    _, _, uso = os.wait4(pid, 0)
    os.close(master)
    return uso.ru_utime + uso.ru_stime


def istruzioni(programma, nome, righe, colonne, tasti):
    conta = f'/tmp/rubrica-callgrind-{os.getpid()}'
    gira(programma, nome, righe, colonne, tasti, conta)
    with open(conta) as f:
        totale = next(int(r.split()[1]) for r in f if r.startswith('summary:') or r.startswith('totals:'))
    os.unlink(conta)
    return totale


def main():
    programmi = sys.argv[1:]
    tasti = sessione()
    if programmi[0] == '--instructions':
        programmi.pop(0)
        print(f'{len(tasti)} keys a session; instructions per key')
        for nome, righe, colonne in CASI:
            riga = f'{nome:>15} {colonne}x{righe}:'
            for programma in programmi:
                n = istruzioni(programma, nome, righe, colonne, tasti) - istruzioni(programma, nome, righe, colonne, b'e')
                riga += f'  {programma}: {n / (len(tasti) - 1):.0f}'
            print(riga, flush=True)
        return
    print(f'{len(tasti)} keys a session; CPU per key, the least of {VOLTE} runs')
    for nome, righe, colonne in CASI:
        riga = f'{nome:>15} {colonne}x{righe}:'
        for programma in programmi:
            cpu = min(gira(programma, nome, righe, colonne, tasti) for _ in range(VOLTE))
            riga += f'  {programma}: {cpu / len(tasti) * 1e6:.1f} us'
        print(riga, flush=True)


if __name__ == '__main__':
    main()
