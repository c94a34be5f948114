#!/usr/bin/env python3
"""What a terminal shows after each key, on a model of a terminal (pyte),
against the screens the program writes whole.

    videata_test.py PROGRAM [SESSION [TERM]]

The program sends a terminal only what changed on it. Here each session of
a table that reaches every screen is played key by key on a pseudo-terminal,
and after each key the screen of a VT model fed with everything sent must
equal, cell by cell, the screen that the program's whole output gives for
the same keys (taken through a pipe, where each screen is written whole after
a form feed): the same characters, the cursor in the same place, every cell
in the program's colours, and one insertion point (a reverse cell) at the
cursor while a key is awaited (but past the end of a row), none while the
farewell is shown.

One session, or one session on one terminal, can be asked for (ctest runs
them side by side). Each case is played on a terminal that erases in the current colours
(xterm-256color), on one that erases in its own (GNU screen's name: the
model then leaves erased cells in its default colours, as GNU screen does)
and on the Linux console's name, at 80x24, at 200x50 and at 30x16, where
lines wrap and the screen scrolls.

Exit status: 0 when every case agrees, 1 when one does not (each named), 77
when pyte is missing.
"""
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time

try:
    import pyte
except ImportError:
    print('skipped: python3-pyte is not installed')
    sys.exit(77)

LIMITE = 60  # seconds a key's screen may take on a slow, loaded machine
QUIETE = 0.2  # longer than any wait of the program's own between keys

# Sessions, one key each. Backspace is DEL, as terminals send it.
BS = '\x7f'
SESSIONI = {
    'empty-book': ['x', 'v', ' ', 'c', ' ', 'd', ' ', '\x1b[A', 'q'],
    'add-browse-search-delete': (
        ['a'] + list('Ro' + BS + 'os3s\'i ' + BS) + ['\r'] + list('Ma' + BS + 'ario9') + ['\r']
        + list('3a3' + BS + '9 ') + ['\r', ' ']
        + ['a'] + list('Bianchi\rAnna\r12\r') + [' ']
        + ['v', ' ', ' ']
        + ['c'] + list('rossi\r') + [' ', ' ']
        + ['c'] + list('verdi\r') + [' ']
        + ['d'] + list('verdi\r') + [' ']
        + ['d'] + list('rossi\r') + ['x', 'n']
        + ['d'] + list('bianchi\r') + ['s', ' ']),
}
# (TERM, rows, columns). At 30 columns the header wraps and the screen
# scrolls, which a terminal without background-colour erase fills in its own
# colours whoever draws: GNU screen is played at the sizes that hold a screen.
CASI = [(nome, righe, colonne) for nome in ('xterm-256color', 'screen', 'linux')
        for righe, colonne in ((24, 80), (50, 200))] + [('xterm-256color', 16, 30), ('linux', 16, 30)]


class SenzaFondo(pyte.Screen):
    """A terminal that leaves what it erases, and a new line scrolled in, in
    its own default colours (no background-colour erase): GNU screen."""

    def erase_in_line(self, how=0, private=False):
        penna = self.cursor.attrs
        self.cursor.attrs = self.default_char
        super().erase_in_line(how, private)
        self.cursor.attrs = penna


class ConFondo(pyte.Screen):
    """A terminal that erases in the current colours, every cell of the
    screen (pyte's clear leaves out the cells nothing was ever written
    into), and scrolls in a line in them too."""

    def index(self):
        super().index()
        if self.cursor.y == self.lines - 1:
            riga = self.buffer[self.lines - 1]
            for x in range(self.columns):
                if x not in riga:
                    riga[x] = self.cursor.attrs

    def erase_in_display(self, how=0, *args, **kwargs):
        if how in (2, 3):
            for y in range(self.lines):
                riga = self.buffer[y]
                for x in range(self.columns):
                    riga[x] = self.cursor.attrs
            return
        super().erase_in_display(how, *args, **kwargs)


class SenzaFondoIntero(SenzaFondo):
    def erase_in_display(self, how=0, *args, **kwargs):
        penna = self.cursor.attrs
        self.cursor.attrs = self.default_char
        ConFondo.erase_in_display(self, how, *args, **kwargs)
        self.cursor.attrs = penna


def schermo_modello(nome, righe, colonne):
    classe = SenzaFondoIntero if nome.startswith('screen') else ConFondo
    schermo = classe(colonne, righe)
    return schermo, pyte.ByteStream(schermo)


# --- the screens the whole output gives ----------------------------------------

def attesi(programma, tasti, righe, colonne):
    """For each number of keys, the characters and the cursor that the
    program's last whole screen gives: its output through a pipe, after the
    last form feed, drawn on a blank model."""
    risultati = []
    for n in range(len(tasti) + 1):
        dati = ''.join(tasti[:n]).replace('\r', '\n').encode()
        uscita = subprocess.run([programma], input=dati, capture_output=True, timeout=LIMITE).stdout
        ultimo = uscita.rsplit(b'\f', 1)[-1]
        schermo = pyte.Screen(colonne, righe)
        pyte.ByteStream(schermo).feed(ultimo.replace(b'\n', b'\r\n'))
        risultati.append((list(schermo.display), (schermo.cursor.y, schermo.cursor.x)))
    return risultati


# --- the program on a pseudo-terminal --------------------------------------------

def stato(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0]
    except OSError:
        return 'Z'


def non_letti(slave):
    return struct.unpack('i', fcntl.ioctl(slave, termios.FIONREAD, b'\0\0\0\0'))[0]


def leggi(master, attesa):
    pronti, _, _ = select.select([master], [], [], attesa)
    if not pronti:
        return b''
    try:
        return os.read(master, 65536)
    except OSError:
        return b''


# select and pselect6 on x86-64, whose fifth argument is the time allowed.
ATTESE = {'23', '270'}


def attende_un_tasto(pid):
    """Whether the program is blocked in a wait for input with no time limit:
    waiting for a key, not for the rest of a sequence nor for time to pass.
    None where the kernel does not say (another processor, no permission)."""
    try:
        with open(f'/proc/{pid}/syscall') as f:
            campi = f.read().split()
    except OSError:
        return None
    if os.uname().machine != 'x86_64' or len(campi) < 6:
        return None
    return campi[0] in ATTESE and int(campi[5], 16) == 0


def inattivo(processo, master, slave, flusso):
    """Reads until the program waits for a key with every key read and
    nothing more to say (where the kernel cannot tell what it waits for:
    asleep for longer than any wait of its own); False if it never does."""
    fine = time.monotonic() + LIMITE
    da = None
    while time.monotonic() < fine:
        pezzo = leggi(master, 0.005)
        if pezzo:
            flusso.feed(pezzo)
            da = None
            continue
        if stato(processo.pid) in ('Z', 'X'):
            return False
        if stato(processo.pid) == 'S' and non_letti(slave) == 0:
            in_attesa = attende_un_tasto(processo.pid)
            if in_attesa:
                pezzo = leggi(master, 0)
                if not pezzo:
                    return True
                flusso.feed(pezzo)
                continue
            da = da or time.monotonic()
            if in_attesa is None and time.monotonic() - da >= QUIETE:
                return True
        else:
            da = None
    return False


def avvia(programma, nome, righe, colonne):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', righe, colonne, 0, 0))

    def terminale_di_controllo():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    ambiente = {k: v for k, v in os.environ.items() if k not in ('COLORTERM', 'TMUX', 'STY')}
    ambiente['TERM'] = nome
    processo = subprocess.Popen([programma], stdin=slave, stdout=slave, stderr=slave,
                                preexec_fn=terminale_di_controllo, env=ambiente)
    return processo, master, slave


# --- judging one screen --------------------------------------------------------

def differenze(schermo, atteso, cursore, con_punto):
    """What differs between the model's screen and the expected one."""
    errori = []
    righe = schermo.display
    for y, (vista, voluta) in enumerate(zip(righe, atteso)):
        if vista != voluta:
            errori.append(f'row {y + 1}: shown {vista.rstrip()!r}, expected {voluta.rstrip()!r}')
    if (schermo.cursor.y, schermo.cursor.x) != cursore:
        errori.append(f'cursor at {(schermo.cursor.y, schermo.cursor.x)}, expected {cursore}')
    colori = schermo.cursor.attrs.fg, schermo.cursor.attrs.bg
    inverse, altri_colori = [], 0
    for y in range(schermo.lines):
        for x in range(schermo.columns):
            cella = schermo.buffer[y][x]
            if (cella.fg, cella.bg) != colori:
                altri_colori += 1
            if cella.reverse:
                inverse.append((y, x))
    if altri_colori:
        errori.append(f'{altri_colori} cells not in the program\'s colours {colori}')
    # Past the end of a row (its last cell just written) there is no cell to
    # draw the point on: the next character goes to the next row.
    voluti = [cursore] if con_punto and cursore[1] < schermo.columns else []
    if inverse != voluti:
        errori.append(f'reverse cells {inverse[:5]}, expected {voluti}')
    return errori


def gioca(programma, sessione, tasti, nome, righe, colonne):
    """Plays one case; the list of what went wrong."""
    caso = f'{sessione} on {nome} at {colonne}x{righe}'
    voluti = attesi(programma, tasti, righe, colonne)
    processo, master, slave = avvia(programma, nome, righe, colonne)
    schermo, flusso = schermo_modello(nome, righe, colonne)
    errori = []
    try:
        for n in range(len(tasti) + 1):
            if n:
                os.write(master, tasti[n - 1].encode())
            if not inattivo(processo, master, slave, flusso):
                return [f'{caso}: the program never settled after key {n}']
            testo, cursore = voluti[n]
            for errore in differenze(schermo, testo, cursore, True):
                errori.append(f'{caso}, after {n} keys ({"".join(tasti[:n])[-12:]!r}): {errore}')
            if errori:
                return errori
        # The farewell: on the screen for a second and a half, without the
        # insertion point, then the terminal given back.
        os.write(master, b'e')
        uscita = b''
        fine = time.monotonic() + LIMITE
        while processo.poll() is None and time.monotonic() < fine:
            uscita += leggi(master, 0.05)
        uscita += leggi(master, 0)
        restituzione = uscita.find(b'\x1b[0m\x1b[H\x1b[2J\x1b[?1049l')
        if restituzione < 0:
            return [f'{caso}: the terminal was not given back after e']
        flusso.feed(uscita[:restituzione])
        addio = attesi(programma, tasti + ['e'], righe, colonne)[-1]
        for errore in differenze(schermo, addio[0], addio[1], False):
            errori.append(f'{caso}, the farewell: {errore}')
        return errori
    finally:
        if processo.poll() is None:
            processo.kill()
        processo.wait()
        os.close(master)
        os.close(slave)


def main():
    programma = os.path.realpath(sys.argv[1])
    sessioni = sys.argv[2:3] or list(SESSIONI)
    nomi = sys.argv[3:4] or sorted({nome for nome, _, _ in CASI})
    falliti = 0
    for sessione in sessioni:
        tasti = SESSIONI[sessione]
        for nome, righe, colonne in CASI:
            if nome not in nomi:
                continue
            errori = gioca(programma, sessione, tasti, nome, righe, colonne)
            caso = f'{sessione} on {nome} at {colonne}x{righe}'
            print(f'{caso}: ' + ('ok' if not errori else 'FAIL'), flush=True)
            for errore in errori[:5]:
                print('    ' + errore)
            falliti += bool(errori)
    return 1 if falliti else 0


if __name__ == '__main__':
    sys.exit(main())
