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
import signal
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


def ridimensiona_modello(schermo, righe, colonne):
    """A terminal of a new size, its tab stops every eight columns across it."""
    schermo.resize(righe, colonne)
    schermo.tabstops = set(range(8, colonne, 8))


# --- the screens the whole output gives ----------------------------------------

class Inteso(pyte.Screen):
    """The whole output drawn as the program means it: a backspace goes back
    over the character before the cursor, which is the row's last cell where
    the cursor waits to wrap (a terminal lands one cell short of it) and the
    row above's last cell at the start of a row a field wrapped into (a
    terminal stays put)."""

    def backspace(self):
        if self.cursor.x == self.columns:
            self.cursor.x = self.columns - 1
        elif self.cursor.x == 0 and self.cursor.y > 0:
            self.cursor.y -= 1
            self.cursor.x = self.columns - 1
        else:
            super().backspace()


def uscite(programma, tasti):
    """For each number of keys, the program's whole output through a pipe."""
    risultati = []
    for n in range(len(tasti) + 1):
        dati = ''.join(tasti[:n]).replace('\r', '\n').encode()
        risultati.append(subprocess.run([programma], input=dati, capture_output=True, timeout=LIMITE).stdout)
    return risultati


def atteso(uscita, righe, colonne):
    """The characters and the cursor that the program's last whole screen
    gives: its output after the last form feed, drawn on a blank model."""
    ultimo = uscita.rsplit(b'\f', 1)[-1]
    schermo = Inteso(colonne, righe)
    pyte.ByteStream(schermo).feed(ultimo.replace(b'\n', b'\r\n'))
    return list(schermo.display), (schermo.cursor.y, schermo.cursor.x)


def attesi(programma, tasti, righe, colonne):
    return [atteso(uscita, righe, colonne) for uscita in uscite(programma, tasti)]


# --- the program on a pseudo-terminal --------------------------------------------
#
# Nothing here waits for time to pass. A key written to the master reaches the
# program later, through the kernel's flip buffer, and so does what the program
# writes on its way back: the kernel's own counts of what the program has read
# and written (/proc/PID/io) tell when each has happened.

# select and pselect6 on x86-64, whose fifth argument is the time allowed.
ATTESE = {'23', '270'}


def stato(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0]
    except OSError:
        return 'Z'


def attende_un_tasto(pid):
    """Whether the program is blocked in a wait for input with no time limit:
    waiting for a key, not for the rest of a sequence nor for time to pass.
    None where the kernel does not say (another processor, no permission)."""
    try:
        with open(f'/proc/{pid}/syscall') as f:
            campi = f.read().split()
    except OSError:
        return None
    if os.uname().machine != 'x86_64':
        return None
    # "running", or "-1 sp pc" when stopped outside a system call
    return len(campi) >= 6 and campi[0] in ATTESE and int(campi[5], 16) == 0


def contatori(pid):
    """The bytes the program has read and written so far (rchar, wchar)."""
    try:
        with open(f'/proc/{pid}/io') as f:
            valori = dict(riga.split(': ') for riga in f.read().splitlines())
        return int(valori['rchar']), int(valori['wchar'])
    except (OSError, KeyError, ValueError):
        return None


class NonGiudicabile(Exception):
    """The kernel does not say what the program waits for: the test cannot judge."""


class Programma:
    """The program on a new pseudo-terminal, under a small job-control shell
    (a session leader that puts it in a process group of its own, in the
    foreground), so that Ctrl+Z really stops it."""

    def __init__(self, programma, nome, righe, colonne):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack('HHHH', righe, colonne, 0, 0))
        ambiente = {k: v for k, v in os.environ.items() if k not in ('COLORTERM', 'TMUX', 'STY')}
        ambiente['TERM'] = nome
        self.shell = os.fork()
        if self.shell == 0:
            self._shell(programma, ambiente)
        self.pid = self._figlio()
        self.ricevuti = 0  # bytes of the program's own that the master has given
        self.flusso = None

    def _shell(self, programma, ambiente):
        try:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(self.slave, fd)
            os.close(self.master)
            os.close(self.slave)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            figlio = os.fork()
            if figlio == 0:
                os.setpgid(0, 0)
                os.tcsetpgrp(0, os.getpid())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                os.execve(programma, [programma], ambiente)
            _, fine = os.waitpid(figlio, 0)  # stops are the test's to continue
            os._exit(os.waitstatus_to_exitcode(fine) & 0xff)
        except BaseException:
            os._exit(127)

    def _figlio(self):
        limite = time.monotonic() + LIMITE
        while time.monotonic() < limite:
            try:
                with open(f'/proc/{self.shell}/task/{self.shell}/children') as f:
                    figli = f.read().split()
                if figli and os.readlink(f'/proc/{figli[0]}/exe') == os.readlink(f'/proc/{self.shell}/exe'):
                    figli = []  # not yet the program
            except OSError:
                figli = []
            if figli:
                return int(figli[0])
            time.sleep(0.001)
        raise NonGiudicabile('the program never started')

    def leggi(self, attesa):
        pronti, _, _ = select.select([self.master], [], [], attesa)
        if not pronti:
            return b''
        try:
            pezzo = os.read(self.master, 65536)
        except OSError:
            return b''
        # The terminal turns each line feed the program writes into CR LF.
        self.ricevuti += len(pezzo) - pezzo.count(b'\n')
        if self.flusso is not None:
            self.flusso.feed(pezzo)
        return pezzo

    def contatori(self):
        return contatori(self.pid)

    def assestato(self, letti=0, scritti=0, fermo=False):
        """Reads until the program has read at least `letti` bytes and
        written at least `scritti` (counts of /proc/PID/io), then waits for a
        key with no time limit (or is stopped, when fermo) with everything it
        wrote read here. False if that never comes."""
        limite = time.monotonic() + LIMITE
        while time.monotonic() < limite:
            self.leggi(0.002)
            conti = self.contatori()
            if conti is None or stato(self.pid) in ('Z', 'X'):
                return False
            if conti[0] < letti or conti[1] < scritti or self.ricevuti < conti[1]:
                continue
            if fermo:
                if stato(self.pid) == 'T' and self.contatori() == conti:
                    return True
                continue
            in_attesa = attende_un_tasto(self.pid)
            if in_attesa is None:
                raise NonGiudicabile('the kernel does not say what the program waits for')
            if in_attesa and self.contatori() == conti:
                return True
        return False

    def tasto(self, byte):
        letti, _ = self.contatori()
        os.write(self.master, byte)
        return self.assestato(letti=letti + len(byte))

    def ridimensiona(self, righe, colonne):
        _, scritti = self.contatori()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack('HHHH', righe, colonne, 0, 0))
        return self.assestato(scritti=scritti + 1)

    def fermaERiprendi(self):
        """Ctrl+Z, as typed: the program gives the terminal back and stops;
        then SIGCONT, as a shell's fg sends it."""
        _, scritti = self.contatori()
        os.write(self.master, b'\x1a')
        if not self.assestato(scritti=scritti + 1, fermo=True):
            return False
        _, scritti = self.contatori()
        os.kill(self.pid, signal.SIGCONT)
        return self.assestato(scritti=scritti + 1)

    def addio(self):
        """Everything written up to the end, after e."""
        uscita = b''
        os.write(self.master, b'e')
        limite = time.monotonic() + LIMITE
        while time.monotonic() < limite:
            uscita += self.leggi(0.05)
            try:
                if os.waitpid(self.shell, os.WNOHANG)[0]:
                    self.shell = None
                    break
            except ChildProcessError:
                break
        while True:
            pezzo = self.leggi(0)
            if not pezzo:
                return uscita
            uscita += pezzo

    def chiudi(self):
        if self.shell:
            for pid in (self.pid, self.shell):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            os.waitpid(self.shell, 0)
        os.close(self.master)
        os.close(self.slave)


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
    # The program draws its own insertion point and hides the terminal's
    # cursor while it holds the terminal: shown, it would blink beside the point.
    if not schermo.cursor.hidden:
        errori.append('the terminal\'s own cursor is shown (hidden-cursor mode not in force)')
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
    terminale = Programma(programma, nome, righe, colonne)
    schermo, terminale.flusso = schermo_modello(nome, righe, colonne)
    errori = []
    try:
        for n in range(len(tasti) + 1):
            if not (terminale.tasto(tasti[n - 1].encode()) if n else terminale.assestato()):
                return [f'{caso}: the program never settled after key {n}']
            testo, cursore = voluti[n]
            for errore in differenze(schermo, testo, cursore, True):
                errori.append(f'{caso}, after {n} keys ({"".join(tasti[:n])[-12:]!r}): {errore}')
            if errori:
                return errori
        return [f'{caso}, the farewell: {errore}'
                for errore in congedo(programma, terminale, schermo, tasti, righe, colonne)]
    finally:
        terminale.chiudi()


def congedo(programma, terminale, schermo, tasti, righe, colonne):
    """Leaves through the menu with e, as a user does, after tasti: the
    farewell on the screen for a second and a half, without the insertion
    point, then the terminal given back and the program ended by itself.
    What went wrong."""
    terminale.flusso = None
    uscita = terminale.addio()
    restituzione = uscita.find(b'\x1b[0m\x1b[H\x1b[2J\x1b[?1049l')
    if restituzione < 0:
        return ['the terminal was not given back after e']
    pyte.ByteStream(schermo).feed(uscita[:restituzione])
    addio = attesi(programma, tasti + ['e'], righe, colonne)[-1]
    errori = differenze(schermo, addio[0], addio[1], False)
    if terminale.shell is not None:
        errori.append('the program did not end after the farewell')
    return errori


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
            try:
                errori = gioca(programma, sessione, tasti, nome, righe, colonne)
            except NonGiudicabile as perche:
                print(f'skipped: {perche}')
                return 77
            caso = f'{sessione} on {nome} at {colonne}x{righe}'
            print(f'{caso}: ' + ('ok' if not errori else 'FAIL'), flush=True)
            for errore in errori[:5]:
                print('    ' + errore)
            falliti += bool(errori)
    return 1 if falliti else 0


if __name__ == '__main__':
    sys.exit(main())
