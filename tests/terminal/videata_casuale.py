#!/usr/bin/env python3
"""Random sessions on a pseudo-terminal, judged screen by screen against the
whole output, as videata_test.py judges its table.

    videata_casuale.py PROGRAM [--seeds FIRST-LAST] [--minutes M] [--shrink]
                               [--fixed]

Each session is drawn from a seed: the terminal's name (TERM) among
xterm-256color, screen, tmux-256color, linux, vt100 and dumb; a size from
20x10 to 200x60, narrow ones more often; additions whose fields wrap and
reach a row's last column, with Backspace, Delete, refused keys and escape
sequences among the typed keys; browsing, searches found and not, deletions
confirmed and declined; and, at random points, a resize (TIOCSWINSZ) and a
real stop by Ctrl+Z, continued by SIGCONT. After each key, resize and
resume, the screen of a VT model fed with everything the program sent must
equal the screen its whole output gives for the same keys at the same size:
every character, the cursor, every cell in the program's colours, one
insertion point while a key is awaited (none past the end of a row). A
session ends at the menu and leaves with e, as a user does: the farewell is
judged too, and the program ends by itself, so that a build with coverage
counts what the session ran.

--seeds runs the seeds of a range (CI runs a fixed list); --minutes runs
seeds from 1 on until the time is up; --fixed runs the cases kept from
faults found. A failure prints its seed, TERM, size, the events and the two
screens; with --shrink, the session is cut down to the fewest events that
still fail.

Exit status: 0 when every session agrees, 1 when one does not, 77 when
pyte is missing or the kernel does not say what the program waits for.
"""
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import videata_test as v  # noqa: E402 (exits 77 where pyte is missing)

NOMI = ['xterm-256color', 'screen', 'tmux-256color', 'linux', 'vt100', 'dumb']
BS = '\x7f'
CANC = '\x1b[3~'
# Keys that no field takes: escape sequences (arrows, Delete, F1, Ctrl+Right),
# and characters of the wrong kind.
SEQUENZE = ['\x1b[A', '\x1b[D', CANC, '\x1bOP', '\x1b[1;5C', '\x1b[5~']

# Sessions kept from faults found, each as it failed: (TERM, rows, columns, events).
FISSI = {
    # A backspace from the row's last column erased the character before it.
    'backspace-at-a-rows-end': ('xterm-256color', 16, 30, ['a'] + list('abc' + BS + 'x\r') + ['m', '\r', '1', '\r']),
    # A backspace at the start of a wrapped row left the row above's last character.
    'backspace-at-a-wrapped-rows-start': ('xterm-256color', 16, 40, ['a'] + list('abcdefghijklmn' + BS + BS + 'z\r')),
    'a-character-left-behind': ('xterm-256color', 20, 28, ['a', 'b', BS, 'x', '\r']),
    # No insertion point after a resize while the cursor waited at a row's end.
    'resize-at-a-rows-end': ('xterm-256color', 20, 28, ['a', 'x', ('r', 40, 60), 'y', ('z',)]),
    # Rows a scroll brought in, left in the terminal's own colours.
    'scroll-without-background-erase': ('screen', 20, 80, ['a', 'x', BS, ('r', 12, 50), ('z',), '\r']),
    # Rows whose only change is their last cell: the free space's count.
    'change-in-a-rows-last-cell': ('xterm-256color', 60, 21, ['a', 'r', '\r', 'm', '\r', '1', '\r', ' ']
                                   + ['a', 's', '\r', 'n', '\r', '2', '\r', ' ']),
    # A clear where the screen before it filled its last row to the last cell:
    # the menu's prompt ends there, the cursor waiting to wrap.
    'clear-after-a-full-last-row': ('xterm-256color', 34, 27, ['v', ' ']),
    # A field backspaced across a row's start, then the terminal made taller:
    # the screen drawn again holds that backspace.
    'redraw-of-a-backspace-at-a-wrapped-rows-start': ('xterm-256color', 16, 40, ['a'] + list('abcdefghijklmn')
                                                      + [BS, BS, ('r', 20, 40)] + list('z\r')),
    # A resize to another shape of as many cells (50x24 to 40x30), then
    # keys on the screen drawn again.
    'resize-to-as-many-cells': ('xterm-256color', 24, 50, ['a', 'r', 'o', ('r', 30, 40), 's', 's', 'i', '\r',
                                                          'm', '\r', '1', '\r', ' ', 'v', ' ']),
    # Backspace back over a field that wrapped on a terminal of two rows:
    # from the start of the second row onto the top one.
    'backspace-into-the-second-row': ('xterm-256color', 2, 20, ['a'] + list('abcdefghijklmnopqrstuvwxyzabcd')
                                      + [BS] * 30 + list('x\r')),
}


def campo(caso, lettere, lunghezza):
    """Keys for one field and what it keeps: accepted keys, refused ones,
    Backspaces (often several, to cross a row's start), then Enter."""
    tasti, tenuto = [], ''
    voluti = caso.randint(1, lunghezza + 3) if caso.random() < 0.5 else caso.randint(1, 6)
    while len(tenuto) < voluti or not tenuto:
        r = caso.random()
        if r < 0.08:
            tasti.append(caso.choice(SEQUENZE))
        elif r < 0.13:
            tasti.append(caso.choice('-+.,/0' if lettere else 'a-x /'))
        elif r < 0.25 and tenuto:
            for _ in range(caso.randint(1, 3)):
                tasti.append(BS)
                tenuto = tenuto[:-1]
        else:
            c = caso.choice(lettere or '0123456789')
            tasti.append(c)
            if len(tenuto) < lunghezza:
                tenuto += c
        if len(tasti) > 80:
            break
    if not tenuto:
        tasti.append('q' if lettere else '5')
        tenuto = tasti[-1]
    return tasti + ['\r'], tenuto.lower()


def sessione(seme):
    """A random session: (TERM, rows, columns, events). An event is a key (a
    string), ('r', rows, columns) or ('z',). It ends at the menu."""
    caso = random.Random(seme)
    nome = caso.choice(NOMI)
    righe, colonne = dimensione(caso)
    eventi, libro = [], []
    lettere = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ \''
    for _ in range(caso.randint(4, 9)):
        scelta = caso.random()
        if scelta < 0.45 or not libro:
            cognome_tasti, cognome = campo(caso, caso.choice([lettere, 'rossi ', 'abc']), 29)
            nome_tasti, _ = campo(caso, lettere, 29)
            numero_tasti, _ = campo(caso, '', 14)
            eventi += ['a'] + cognome_tasti + nome_tasti + numero_tasti + [caso.choice(' x\r')]
            libro.append(cognome)
        elif scelta < 0.6:
            eventi += ['v'] + [caso.choice(' x')] * max(1, len(libro))
        elif scelta < 0.75:
            cercato = caso.choice(libro) if caso.random() < 0.7 else 'nessuno'
            eventi += ['c'] + list(cercato) + ['\r'] + [' '] * (libro.count(cercato) + 1)
        elif scelta < 0.9:
            cercato = caso.choice(libro) if caso.random() < 0.8 else 'nessuno'
            eventi += ['d'] + list(cercato) + ['\r']
            risposte = [caso.choice('nNs') for _ in range(libro.count(cercato))]
            for risposta in risposte:
                if caso.random() < 0.3:
                    eventi.append(caso.choice(['x', 'q', CANC]))
                eventi.append(risposta)
                if risposta == 's':
                    libro.remove(cercato)
                    eventi.append(' ')
                    break
            if not risposte:
                eventi.append(' ')
        else:
            eventi.append(caso.choice(['x', 'Z', '\r', BS] + SEQUENZE))
    # Resizes and stops at random points between keys.
    for _ in range(caso.randint(0, 4)):
        eventi.insert(caso.randint(0, len(eventi)), ('r',) + dimensione(caso))
    for _ in range(caso.randint(0, 2)):
        eventi.insert(caso.randint(0, len(eventi)), ('z',))
    return nome, righe, colonne, eventi


def dimensione(caso):
    if caso.random() < 0.6:
        return caso.randint(10, 30), caso.randint(20, 45)
    return caso.randint(10, 60), caso.randint(20, 200)


def gioca(programma, nome, righe, colonne, eventi, al_menu=False):
    """Plays a session; None when every screen agrees, else what went wrong.
    al_menu: the session ends at the menu, and leaves from there."""
    tasti = [e for e in eventi if isinstance(e, str)]
    uscite = v.uscite(programma, tasti)
    terminale = v.Programma(programma, nome, righe, colonne)
    schermo, terminale.flusso = v.schermo_modello(nome, righe, colonne)
    try:
        presi = 0
        for n, evento in enumerate([None] + eventi):
            if evento is None:
                fatto = terminale.assestato()
            elif isinstance(evento, str):
                fatto = terminale.tasto(evento.encode())
                presi += 1
            elif evento[0] == 'r':
                if (evento[1], evento[2]) == (righe, colonne):
                    continue  # the same size: no signal, nothing to judge
                righe, colonne = evento[1], evento[2]
                v.ridimensiona_modello(schermo, righe, colonne)
                fatto = terminale.ridimensiona(righe, colonne)
            else:
                fatto = terminale.fermaERiprendi()
            if not fatto:
                return n, f'the program never settled after {evento!r}', None
            testo, cursore = v.atteso(uscite[presi], righe, colonne)
            errori = v.differenze(schermo, testo, cursore, True)
            if errori:
                return n, '; '.join(errori), (list(schermo.display), testo)
        if not al_menu:
            return None
        errori = v.congedo(programma, terminale, schermo, tasti, righe, colonne)
        return (len(eventi), 'the farewell: ' + '; '.join(errori), None) if errori else None
    finally:
        terminale.chiudi()


def racconta(titolo, nome, righe, colonne, eventi, esito):
    n, errore, schermi = esito
    print(f'{titolo}: FAIL on {nome} at {colonne}x{righe} after event {n} of {len(eventi)}: {errore}')
    print(f'    events: {eventi[:n]!r}')
    if schermi:
        visto, voluto = schermi
        righe = max(y for y, (a, b) in enumerate(zip(visto, voluto)) if a.strip() or b.strip()) + 1
        print('    shown' + ' ' * (len(visto[0]) - 5) + '| expected')
        for a, b in zip(visto[:righe], voluto[:righe]):
            print(f'    {a}|{b}' + ('   <<' if a != b else ''))


def riduci(programma, nome, righe, colonne, eventi):
    """The fewest events, in order, that still fail: runs of events dropped
    where the failure stays without them, long runs first, then single ones."""
    esito = gioca(programma, nome, righe, colonne, eventi)
    eventi = eventi[:esito[0]]
    passo = max(1, len(eventi) // 2)
    while True:
        i = 0
        while i < len(eventi):
            prova = eventi[:i] + eventi[i + passo:]
            esito_prova = gioca(programma, nome, righe, colonne, prova) if prova else None
            if esito_prova is not None:
                eventi, esito = prova[:esito_prova[0]], esito_prova
            else:
                i += passo
        if passo == 1:
            return eventi, esito
        passo = max(1, passo // 2)


def main():
    argomenti = sys.argv[1:]
    programma = os.path.realpath(argomenti.pop(0))
    riduzione = '--shrink' in argomenti
    casi = []
    if '--fixed' in argomenti:
        casi += [(titolo,) + caso + (False,) for titolo, caso in FISSI.items()]
    if '--seeds' in argomenti:
        primo, _, ultimo = argomenti[argomenti.index('--seeds') + 1].partition('-')
        casi += [(f'seed {s}',) + sessione(s) + (True,) for s in range(int(primo), int(ultimo or primo) + 1)]
    fine = None
    if '--minutes' in argomenti:
        fine = time.monotonic() + 60 * float(argomenti[argomenti.index('--minutes') + 1])
    falliti = giocati = chiavi = 0
    misure, nomi = set(), set()
    seme = 1
    while casi or (fine and time.monotonic() < fine):
        titolo, nome, righe, colonne, eventi, al_menu = (casi.pop(0) if casi else
                                                         (f'seed {seme}',) + sessione(seme) + (True,))
        if not casi and fine:
            seme += 1
        try:
            esito = gioca(programma, nome, righe, colonne, eventi, al_menu)
        except v.NonGiudicabile as perche:
            print(f'skipped: {perche}')
            return 77
        giocati += 1
        chiavi += sum(isinstance(e, str) for e in eventi)
        misure.add((colonne, righe))
        nomi.add(nome)
        if esito is None:
            print(f'{titolo}: ok ({nome} at {colonne}x{righe}, {len(eventi)} events)', flush=True)
            continue
        falliti += 1
        racconta(titolo, nome, righe, colonne, eventi, esito)
        if riduzione:
            eventi, esito = riduci(programma, nome, righe, colonne, eventi)
            racconta(f'{titolo}, shrunk', nome, righe, colonne, eventi, esito)
    print(f'{giocati} sessions, {chiavi} keys, {len(misure)} sizes, TERMs {sorted(nomi)}: '
          f'{falliti} failed')
    return 1 if falliti else 0


if __name__ == '__main__':
    sys.exit(main())
