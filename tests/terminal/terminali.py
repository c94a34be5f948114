#!/usr/bin/env python3
"""The real program in a real terminal, judged from pictures as a person would
see it.

    terminali.py PROGRAM TERMINAL PICTURES [DEBIAN]

TERMINAL names a row of TERMINALI below, or linux-console, or
linux-console-shell-as-init (the shell is init: no job of it ever stops,
the kernel discards the stop of Ctrl+Z). A terminal runs
on a virtual X display (Xvfb): keys go in through xdotool, pictures come out
through ImageMagick's import. The Linux console is Debian's kernel booted by
qemu-system-x86_64 from a small initramfs (busybox and PROGRAM, which must
be static): keys go in through the monitor's sendkey, pictures come out
through its screendump; the kernel and busybox are taken from Debian's
packages into the folder DEBIAN, without installing them. Pictures are read with Pillow and
each one judged is kept in PICTURES, named for its step.

Every judgement is printed as "check (step): ok" or "check (step): FAIL
(what was seen)", with the picture it was made on; the exit status is 0 when
all are ok, 1 when one is not, and 77 (skipped) when the terminal cannot
start here, with the reason on the last line.

What is judged, on a dark theme unless the row says otherwise:
  painted    the program's screen is its white from edge to edge;
  cursor     while a surname is typed, the cell after it is drawn, not lost
             in the white: the insertion point can be seen;
  given-back after leaving with e, after Ctrl+Z and after SIGTERM, none of
             the program's colours is left, and the shell's cursor is the
             colour it was before the program started;
  kept       what the shell writes after the program has left can be seen;
  fg         fg gives the program its screen again, whole, and keys act.
A pane whose own command is the program (no shell above it) is judged on
what Ctrl+Z leaves: the program goes on, its screen whole, keys acting.
"""
import fcntl
import glob
import select
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

SALTATO = 77
LIMITE = 90  # seconds any awaited picture may take on a slow, loaded machine
PASSO = 0.15  # seconds between pictures while waiting
# Seconds a picture may hold still, wrong, before the wait gives up: longer
# than anything here takes to settle on a slow, loaded machine (a key typed,
# a screen drawn, a kernel's console coming up), far shorter than LIMITE.
ASSESTAMENTO = 30


def xterm(*colori):
    return ['xterm', *colori, '-geometry', '80x24+0+0', '-fa', 'DejaVu Sans Mono', '-fs', '11',
            '-title', 'prova', '-e']


SCURO = ('-bg', 'black', '-fg', 'white')

# name: (the terminal's command, up to what it runs; the tool it needs; what
# runs inside: 'shell' (an interactive bash), 'tmux' or 'screen' (bash inside
# them), or 'pannello' (a tmux pane whose own command is the program)).
TERMINALI = {
    'xterm-dark': (xterm(*SCURO), 'xterm', 'shell'),
    'xterm-light': (xterm('-bg', 'white', '-fg', 'black'), 'xterm', 'shell'),
    'rxvt-unicode': (['urxvt', '-bg', 'black', '-fg', 'white', '-geometry', '80x24+0+0',
                      '-fn', 'xft:DejaVu Sans Mono:size=11', '-title', 'prova', '-e'], 'urxvt',
                     'shell'),
    'st': (['st', '-t', 'prova', '-g', '80x24+0+0', '-f', 'DejaVu Sans Mono:size=11', '-e'], 'st',
           'shell'),
    'mlterm': (['mlterm', '--bg=black', '--fg=white', '--geometry=80x24+0+0', '--title=prova',
                '-e'], 'mlterm', 'shell'),
    'xfce4-terminal': (['xfce4-terminal', '--disable-server', '--geometry=80x24+0+0',
                        '--title=prova', '--hide-menubar', '--hide-toolbar', '--hide-scrollbar',
                        '-x'], 'xfce4-terminal', 'shell'),
    'alacritty': (['alacritty', '-t', 'prova', '-o', 'window.dimensions.columns=80',
                   '-o', 'window.dimensions.lines=24', '-e'], 'alacritty', 'shell'),
    'kitty': (['kitty', '-T', 'prova', '-o', 'initial_window_width=80c',
               '-o', 'initial_window_height=24c', '-o', 'cursor_blink_interval=0',
               '-o', 'remember_window_size=no'], 'kitty', 'shell'),
    'tmux-in-xterm': (xterm(*SCURO), 'tmux', 'tmux'),
    'screen-in-xterm': (xterm(*SCURO), 'screen', 'screen'),
    'tmux-pane-command': (xterm(*SCURO), 'tmux', 'pannello'),
}


# Dark themes, each as published: blue (4), bright white (15), background
# and foreground. A theme's named colours are made for its own background:
# the program must not take its text colour from them where the terminal
# can show its own.
TEMI = {
    'catppuccin-mocha': ('#89b4fa', '#a6adc8', '#1e1e2e', '#cdd6f4'),
    'dracula': ('#bd93f9', '#ffffff', '#282a36', '#f8f8f2'),
    'solarized-dark': ('#268bd2', '#fdf6e3', '#002b36', '#839496'),
    'one-half-dark': ('#61afef', '#dcdfe4', '#282c34', '#dcdfe4'),
    'tomorrow-night': ('#81a2be', '#eaeaea', '#1d1f21', '#c5c8c6'),
}


def xterm_a_tema(tema, nome_del_terminale='xterm-256color'):
    blu, bianco, sfondo, testo = TEMI[tema]
    return xterm('-tn', nome_del_terminale, '-bg', sfondo, '-fg', testo,
                 '-xrm', f'*color4: {blu}', '-xrm', f'*color15: {bianco}')


def kitty_a_tema(tema):
    blu, bianco, sfondo, testo = TEMI[tema]
    return ['kitty', '-T', 'prova', '-o', 'initial_window_width=80c', '-o', 'initial_window_height=24c',
            '-o', 'cursor_blink_interval=0', '-o', 'remember_window_size=no', '-o', f'color4={blu}',
            '-o', f'color15={bianco}', '-o', f'background={sfondo}', '-o', f'foreground={testo}']


def xfce4_terminal():
    return ['xfce4-terminal', '--disable-server', '--geometry=80x24+0+0', '--title=prova',
            '--hide-menubar', '--hide-toolbar', '--hide-scrollbar', '-x']


for _tema in TEMI:
    TERMINALI['xterm-' + _tema] = (xterm_a_tema(_tema), 'xterm', 'colori')
TERMINALI.update({
    'kitty-dracula': (kitty_a_tema('dracula'), 'kitty', 'colori'),
    'xfce4-terminal-solarized-dark': (xfce4_terminal(), 'xfce4-terminal', 'colori'),
    'tmux-in-24-bit-xterm': (xterm_a_tema('catppuccin-mocha'), 'tmux', 'colori-tmux'),
    'screen-in-xfce4-terminal': (xfce4_terminal(), 'screen', 'colori-screen'),
    'xterm-16-colours': (xterm('-tn', 'xterm', *SCURO), 'xterm', 'colori'),
})
# Where the session itself says the terminal takes 24-bit colour (kitty,
# alacritty and VTE say so of themselves).
COLORTERM_DELLA_SESSIONE = {'tmux-in-24-bit-xterm': 'truecolor', 'screen-in-xfce4-terminal': 'truecolor'}
# Where the program has only the terminal's sixteen named colours: the
# contrast is the theme's, reported and not judged. The rows of the first
# matrix run xterm and tmux under their names of 8 colours; kitty, alacritty
# and VTE say of themselves that they take 24-bit colour.
SEDICI_COLORI = {'xterm-16-colours'}
COLORI_ESATTI = {'alacritty', 'kitty', 'xfce4-terminal'} | {
    nome for nome, riga in TERMINALI.items() if riga[2].startswith('colori') and nome not in SEDICI_COLORI}
# xfce4-terminal's palette, from a configuration of the test's own.
PALETTE_XFCE = {'xfce4-terminal-solarized-dark': 'solarized-dark',
                'screen-in-xfce4-terminal': 'solarized-dark'}


class Saltato(Exception):
    pass


def esegui(*parole, **opzioni):
    try:
        return subprocess.run(parole, check=False, capture_output=True, text=True,
                              timeout=LIMITE, **opzioni)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(parole, -1, '', 'timed out')


def ultime_righe(percorso):
    try:
        with open(percorso, errors='replace') as log:
            return ' / '.join(riga.strip() for riga in log.readlines()[-3:]) or 'nothing said'
    except OSError:
        return 'nothing said'


# --- what a picture shows ----------------------------------------------------

def conta(foto, prova):
    """The share of the picture's pixels for which prova(r, g, b) holds, over
    the picture less a margin of 4 pixels (a terminal's border)."""
    larghezza, altezza = foto.size
    return conta_tutto(foto.crop((4, 4, max(5, larghezza - 4), max(5, altezza - 4))), prova)


def conta_tutto(foto, prova):
    colori = foto.getcolors(foto.size[0] * foto.size[1])
    totale = sum(n for n, _ in colori)
    return sum(n for n, c in colori if prova(*c)) / totale


def bianco(r, g, b):
    return min(r, g, b) > 200


# The VGA text console has no bright backgrounds: the program's white is its grey.
def grigio(r, g, b):
    return 150 < min(r, g, b) and max(r, g, b) - min(r, g, b) < 20


# The program's blue text and the shell's green block, in every terminal's own
# shade of them: xterm's blue is 0000ee, alacritty's 81a2be; its green b5bd68.
def blu(r, g, b):
    return b > r + 40 and b > g + 20


def verde(r, g, b):
    return g > b + 60 and g >= r


RIGHE = 24  # the rows of text every terminal here is started with


def righe_non_dipinte(foto, sfondo, righe=RIGHE):
    """The rows of the screen (of righe, over the picture less its border)
    that are not in the program's background: a row of text is mostly
    background between its glyphs, the insertion point one cell of it; a
    row left in the terminal's own colours has none of it."""
    larghezza, altezza = foto.size
    ritaglio = foto.crop((4, 4, max(5, larghezza - 4), max(5, altezza - 4)))
    alta = ritaglio.size[1] / righe
    return [r + 1 for r in range(righe)
            if conta_tutto(ritaglio.crop((0, round(r * alta), ritaglio.size[0],
                                          max(round(r * alta) + 1, round((r + 1) * alta)))),
                           sfondo) < 0.5]


def prova_dipinto():
    """The judgement of a painted screen fails on a screen with a row left
    in the terminal's own colours, whichever row; and passes on a whole one."""
    bianca = Image.new('RGB', (808, 488), (255, 255, 255))
    esiti = [righe_non_dipinte(bianca, bianco) == []]
    for riga in (1, 12, RIGHE):
        foto = bianca.copy()
        alta = (488 - 8) / RIGHE
        foto.paste((0, 0, 0), (0, 4 + round((riga - 1) * alta), 808, 4 + round(riga * alta)))
        esiti.append(righe_non_dipinte(foto, bianco) == [riga])
    print('painted, judged row by row: ' + ('ok' if all(esiti) else f'FAIL ({esiti})'))
    return 0 if all(esiti) else 1


def cella_cambiata(prima, dopo):
    """Where two pictures differ: the cell a key was written into and the one
    the cursor moved to, side by side. Gives the left one, the cursor's cell
    in prima, or None when nothing differs."""
    if prima.size != dopo.size:
        return None
    scatola = ImageChops.difference(prima, dopo).getbbox()
    if scatola is None:
        return None
    sinistra, alto, destra, basso = scatola
    meta = sinistra + max(1, (destra - sinistra) // 2)
    return prima.crop((sinistra, alto, meta, basso))


def colore_medio(ritaglio):
    pixel = list(ritaglio.getdata())
    return tuple(sum(p[i] for p in pixel) // len(pixel) for i in range(3))


def distanza(a, b):
    return sum(abs(x - y) for x, y in zip(a, b))


def luminanza(colore):
    def lineare(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lineare(c) for c in colore)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrasto(a, b):
    """WCAG's contrast ratio of two colours."""
    chiara, scura = sorted((luminanza(a), luminanza(b)), reverse=True)
    return (chiara + 0.05) / (scura + 0.05)


def colori_del_testo(foto):
    """The program's background (the commonest colour) and its text's colour:
    of the blue colours that at least 20 pixels have, the one farthest from
    the background (a glyph's edge blends the two; its stem is the text's own)."""
    larghezza, altezza = foto.size
    ritaglio = foto.crop((4, 4, max(5, larghezza - 4), max(5, altezza - 4)))
    colori = ritaglio.getcolors(ritaglio.size[0] * ritaglio.size[1])
    sfondo = max(colori)[1]
    blu_ = [c for n, c in colori if n >= 20 and blu(*c)]
    if not blu_:
        return sfondo, None
    return sfondo, max(blu_, key=lambda c: contrasto(c, sfondo))


# --- a session: keys in, pictures out, judgements ------------------------------

class Sessione:
    """A terminal on a virtual X display."""
    sfondo = staticmethod(bianco)  # the program's background as this terminal shows it
    sfondo_rgb = (255, 255, 255)
    tolleranza = 0  # pixels two pictures may differ by and still be alike
    righe = RIGHE

    def __init__(self, programma, cartella, chiaro=False):
        self.programma = programma
        self.cartella = cartella
        self.chiaro = chiaro
        self.passi = 0
        self.esiti = []
        self.ultima = None
        self.processi = []
        self.finestra = None
        self.env = None
        self.ambiente_del_terminale = {'COLORTERM': None}
        self.sedici_colori = True

    # The terminal's own ways: starting, keys, a picture, ending.

    def avvia(self, comando):
        self.apri_display()
        log = open(os.path.join(self.cartella, 'terminal.log'), 'w')
        ambiente = dict(self.env)
        for chiave, valore in self.ambiente_del_terminale.items():
            ambiente.pop(chiave, None)
            if valore is not None:
                ambiente[chiave] = valore
        terminale = subprocess.Popen(comando, env=ambiente, stdout=log, stderr=log,
                                     start_new_session=True)
        self.processi.append(terminale)
        fine = time.monotonic() + LIMITE
        while time.monotonic() < fine:
            if terminale.poll() is not None:
                raise Saltato(f'{comando[0]} ended at once: ' + ultime_righe(log.name))
            trovate = esegui('xdotool', 'search', '--onlyvisible', '--name', '^prova$',
                             env=self.env).stdout.split()
            if trovate:
                self.finestra = trovate[0]
                # No window manager: the keyboard goes to the window under the pointer.
                esegui('xdotool', 'mousemove', '--window', self.finestra, '40', '40', env=self.env)
                return
            time.sleep(0.2)
        raise Saltato(f'{comando[0]} opened no window in {LIMITE} s: ' + ultime_righe(log.name))

    def apri_display(self):
        # Xvfb picks a free display itself and says which: tests side by
        # side never share one. It says so before a client can always open
        # it: the display is taken once xdpyinfo opens it, and one that
        # never opens is left, killed as every server here is, so that
        # nothing of it is cleaned away from under a neighbour that takes
        # the number next.
        for _ in range(5):
            server, numero = self.avvia_xvfb()
            if numero is None:
                break
            self.env = dict(os.environ, DISPLAY=':' + numero, LIBGL_ALWAYS_SOFTWARE='1')
            fine = time.monotonic() + LIMITE
            while server.poll() is None and time.monotonic() < fine:
                if esegui('xdpyinfo', env=self.env).returncode == 0:
                    return
                time.sleep(0.2)
            if server.poll() is None:
                os.killpg(server.pid, signal.SIGKILL)
                server.wait()
        raise Saltato('no virtual X display could start that a client could open')

    def avvia_xvfb(self):
        lettura, scrittura = os.pipe()
        # -noreset: an X server starts itself again whenever its last client
        # leaves, and refuses the clients that come meanwhile. xdpyinfo is
        # the first client, and leaves just before the terminal comes: about
        # one terminal in 300 found "cannot open display" there.
        server = subprocess.Popen(['Xvfb', '-displayfd', str(scrittura), '-screen', '0',
                                   '1024x768x24', '-nolisten', 'tcp', '-noreset'], pass_fds=(scrittura,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        os.close(scrittura)
        self.processi.append(server)
        numero = b''
        fine = time.monotonic() + LIMITE
        while not numero.endswith(b'\n') and time.monotonic() < fine:
            pronti, _, _ = select.select([lettura], [], [], 1)
            if pronti:
                pezzo = os.read(lettura, 16)
                if not pezzo:
                    break
                numero += pezzo
        os.close(lettura)
        numero = numero.strip().decode()
        return server, (numero if numero.isdigit() else None)

    def scrivi(self, testo):
        esegui('xdotool', 'type', '--delay', '30', testo, env=self.env)

    def tasto(self, nome):
        esegui('xdotool', 'key', nome, env=self.env)

    def foto(self):
        percorso = os.path.join(self.cartella, 'ultima.png')
        if esegui('import', '-silent', '-window', self.finestra, percorso,
                  env=self.env).returncode != 0:
            return None
        with Image.open(percorso) as foto:
            return foto.convert('RGB')

    def termina_programma(self):
        # This session's own copy of the program: other sessions may run
        # theirs side by side.
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                if os.readlink(f'/proc/{pid}/exe') == self.programma:
                    os.kill(int(pid), signal.SIGTERM)
            except OSError:
                pass

    def chiudi(self):
        for processo in reversed(self.processi):
            if processo.poll() is None:
                os.killpg(processo.pid, signal.SIGKILL)
                processo.wait()

    # What every terminal shares.

    def simili(self, a, b):
        scatola = ImageChops.difference(a, b).getbbox()
        if scatola is None:
            return True
        return (scatola[2] - scatola[0]) * (scatola[3] - scatola[1]) <= self.tolleranza

    def attendi(self, condizione, cosa, paziente=False):
        """Waits until a picture that holds still (three alike in a row) meets
        the condition, and keeps it under the step's name. None if none does
        within the limit, or as soon as it is certain that none will: the
        terminal has gone, or the picture has held still, and wrong, for
        ASSESTAMENTO seconds (but when paziente); the last one is kept all
        the same."""
        fine = time.monotonic() + LIMITE
        uguali, precedente, foto = 0, None, None
        ferma_da = time.monotonic()
        while time.monotonic() < fine and not self.finito():
            foto = self.foto()
            if foto is not None:
                uguali = uguali + 1 if precedente and self.simili(foto, precedente) else 1
                if uguali == 1:
                    ferma_da = time.monotonic()
                precedente = foto
                if uguali >= 3 and condizione(foto):
                    self.tieni(foto, cosa)
                    return foto
                # Nothing has moved for as long as anything here takes to
                # settle: what is awaited will not come.
                if not paziente and time.monotonic() - ferma_da > ASSESTAMENTO:
                    break
            time.sleep(PASSO)
        self.tieni(foto if foto is not None else Image.new('RGB', (1, 1)), cosa)
        return None

    def finito(self):
        """The terminal (or the machine) has gone: nothing more will come."""
        return bool(self.processi) and self.processi[-1].poll() is not None

    def tieni(self, foto, cosa):
        self.passi += 1
        self.ultima = f'{self.passi:02d}-{cosa}.png'
        foto.save(os.path.join(self.cartella, self.ultima))

    def giudica(self, controllo, riuscito, visto):
        print(f'{controllo}: ' + ('ok' if riuscito else f'FAIL ({visto})') + f' [{self.ultima}]',
              flush=True)
        self.esiti.append(riuscito)

    def dipinto(self, foto):
        return righe_non_dipinte(foto, self.sfondo, self.righe) == []

    def senza_programma(self, foto):
        """None of the program's colours: its blue text, and on a dark theme its white."""
        return conta(foto, blu) < 0.001 and (self.chiaro or conta(foto, self.sfondo) < 0.02)


class ConsoleLinux(Sessione):
    """The Linux console: Debian's kernel under qemu-system-x86_64, VGA text."""
    sfondo = staticmethod(grigio)
    sfondo_rgb = (170, 170, 170)
    # The console's own cursor blinks: a line two pixels high in one cell.
    tolleranza = 40
    righe = 25  # VGA text: 80 by 25

    TASTI = {' ': 'spc', '/': 'slash', '-': 'minus', '.': 'dot', '\n': 'ret'}

    def __init__(self, programma, cartella, da_debian_qui, shell_come_init=False, framebuffer=False):
        super().__init__(programma, cartella)
        self.kernel = kernel_di_debian(da_debian_qui)
        self.busybox = da_debian('busybox-static', 'bin/busybox', da_debian_qui)
        self.moduli = moduli_del_kernel(da_debian_qui, FRAMEBUFFER) if framebuffer else ()
        self.monitor = None
        self.riga = 'quiet loglevel=0 rdinit=/init' + (' rubrica.shell-as-init' if shell_come_init else '')
        if framebuffer:
            self.riga += ' rubrica.framebuffer'
            # A framebuffer's cursor is drawn by the kernel too, and blinks.
            self.tolleranza = 80

    def avvia(self, comando):
        del comando
        initrd = os.path.join(self.cartella, 'initrd.cpio')
        fai_initrd(self.programma, self.busybox, initrd, self.moduli)
        presa = os.path.join(self.cartella, 'monitor.sock')
        log = open(os.path.join(self.cartella, 'qemu.log'), 'w')
        self.processi.append(subprocess.Popen(
            ['qemu-system-x86_64', '-m', '256', '-kernel', self.kernel, '-initrd', initrd,
             '-append', self.riga, '-display', 'none', '-vga', 'std',
             '-nic', 'none', '-no-reboot', '-monitor', f'unix:{presa},server=on,wait=off'],
            stdout=log, stderr=log, start_new_session=True))
        self.monitor = collega_a_qemu(self.processi[-1], presa, log.name, 'monitor')
        self.comando_monitor('')
        # A kernel under emulation may show nothing new for long while it boots.
        foto = self.attendi(lambda f: conta(f, verde) > 0.001, 'boot', paziente=True)
        if foto is None:
            raise Saltato(f'the kernel showed no shell in {LIMITE} s')
        # Its font is 16 pixels high, on VGA text and on a framebuffer alike.
        self.righe = foto.size[1] // 16
        print(f'console: {foto.size[0] // 8}x{self.righe} ({foto.size[0]}x{foto.size[1]} pixels)')

    def comando_monitor(self, riga):
        """Sends a line to the monitor and reads to its next prompt: the command has run."""
        self.monitor.sendall(riga.encode() + b'\n')
        letto = b''
        self.monitor.settimeout(LIMITE)
        while not letto.endswith(b'(qemu) '):
            pezzo = self.monitor.recv(4096)
            if not pezzo:
                break
            letto += pezzo
        return letto.decode(errors='replace')

    def scrivi(self, testo):
        for carattere in testo:
            if carattere.isupper():
                nome = 'shift-' + carattere.lower()
            else:
                nome = self.TASTI.get(carattere, carattere)
            self.tasto(nome)

    def tasto(self, nome):
        nome = {'Return': 'ret', 'BackSpace': 'backspace', 'ctrl+z': 'ctrl-z'}.get(nome, nome)
        self.comando_monitor(f'sendkey {nome}')
        time.sleep(0.05)

    def foto(self):
        percorso = os.path.join(self.cartella, 'ultima.ppm')
        self.comando_monitor(f'screendump {percorso}')
        try:
            with Image.open(percorso) as foto:
                return foto.convert('RGB')
        except OSError:
            return None

    def termina_programma(self):
        # SysRq+E: SIGTERM to every process but init; the interactive shell
        # ignores it, the program is what it ends.
        self.tasto('alt-sysrq-e')


def collega_a_qemu(qemu, presa, log, cosa):
    """A connection to the unix socket qemu serves cosa on, once qemu has
    made it; skipped where qemu ends first or never makes it."""
    fine = time.monotonic() + LIMITE
    while time.monotonic() < fine:
        if qemu.poll() is not None:
            raise Saltato('qemu-system-x86_64 ended at once: ' + ultime_righe(log))
        collegamento = socket.socket(socket.AF_UNIX)
        try:
            collegamento.connect(presa)
            return collegamento
        except OSError:
            collegamento.close()
            time.sleep(0.2)
    raise Saltato(f'qemu-system-x86_64 gave no {cosa}: ' + ultime_righe(log))


INIT = r'''#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
echo 1 > /proc/sys/kernel/sysrq
# Asked for, the console becomes a framebuffer's, as on most machines today.
if grep -q rubrica.framebuffer /proc/cmdline; then
  for m in drm drm_kms_helper ttm drm_ttm_helper drm_vram_helper bochs; do
    insmod /moduli/$m.ko
  done
fi
export TERM=linux PATH=/bin HOME=/ PS1='$ '
# A green block says the shell is about to start: booted.
printf '\033[42m%s\033[0m\n' booted-booted >/dev/tty1
# Asked for, the shell becomes init itself: the kernel then discards the
# stop of every job it starts, as where no job-control shell is above a
# program. Otherwise it is no init: its own session, its parent this script.
grep -q rubrica.shell-as-init /proc/cmdline &&
  exec setsid -c sh -i </dev/tty1 >/dev/tty1 2>&1
setsid -c sh -i </dev/tty1 >/dev/tty1 2>&1
while :; do sleep 3600; done
'''

VERDE = """#!/bin/sh
printf '\\033[42m%s\\033[0m\\n' kept-kept-kept-kept
"""


def fai_initrd(programma, busybox, percorso, moduli=(), init=INIT, altri=()):
    """An initramfs of busybox, the program, the kernel modules given, the
    init (the one above unless given) and the other scripts given as (path,
    text), in cpio's newc form."""
    if 'statically linked' not in esegui('file', '-L', programma).stdout and \
            'static-pie linked' not in esegui('file', '-L', programma).stdout:
        raise Saltato(f'{programma} is not a static program')
    with tempfile.TemporaryDirectory() as radice:
        for cartella in ('bin', 'proc', 'sys', 'dev', 'tmp'):
            os.mkdir(os.path.join(radice, cartella))
        shutil.copy(busybox, os.path.join(radice, 'bin', 'busybox'))
        shutil.copy(programma, os.path.join(radice, 'bin', 'rubrica'))
        os.makedirs(os.path.join(radice, 'moduli'))
        for modulo in moduli:
            shutil.copy(modulo, os.path.join(radice, 'moduli'))
        for nome, testo in (('init', init), ('bin/verde', VERDE), *altri):
            with open(os.path.join(radice, nome), 'w') as f:
                f.write(testo)
            os.chmod(os.path.join(radice, nome), 0o755)
        elenco = esegui('find', '.', cwd=radice).stdout
        with open(percorso, 'wb') as uscita:
            subprocess.run(['cpio', '-o', '-H', 'newc', '--quiet'], cwd=radice, input=elenco.encode(),
                           stdout=uscita, check=True)


def da_debian(pacchetto, schema, cartella, altri=()):
    """A file of a Debian package, unpacked into cartella without installing
    the package: apt-get download, then dpkg-deb; with it, the files of the
    schemas altri. Taken once, then kept; one test at a time takes them."""
    os.makedirs(cartella, exist_ok=True)
    with open(os.path.join(cartella, '.lock'), 'w') as chiave:
        fcntl.flock(chiave, fcntl.LOCK_EX)
        return da_debian_solo(pacchetto, schema, cartella, altri)


def da_debian_solo(pacchetto, schema, cartella, altri=()):
    trovati = sorted(glob.glob(os.path.join(cartella, schema)))
    if trovati and all(glob.glob(os.path.join(cartella, altro)) for altro in altri):
        return trovati[-1]
    # apt's download user must be able to write there.
    os.chmod(cartella, os.stat(cartella).st_mode | stat.S_IROTH | stat.S_IWOTH | stat.S_IXOTH)
    scaricato = esegui('apt-get', 'download', pacchetto, cwd=cartella)
    debs = glob.glob(os.path.join(cartella, pacchetto + '_*.deb'))
    if not debs:
        raise Saltato(f'apt-get download {pacchetto} failed: {scaricato.stderr.strip()[-200:]}')
    tar = subprocess.Popen(['dpkg-deb', '--fsys-tarfile', debs[0]], stdout=subprocess.PIPE)
    subprocess.run(['tar', '-x', '-C', cartella, '--wildcards', './' + schema,
                    *('./' + altro for altro in altri)], stdin=tar.stdout, check=False)
    tar.wait()
    os.unlink(debs[0])
    trovati = sorted(glob.glob(os.path.join(cartella, schema)))
    if not trovati:
        raise Saltato(f'{pacchetto} held no {schema}')
    return trovati[-1]


def kernel_di_debian(cartella):
    """The kernel of this machine's Debian release, as its linux-image-amd64 names it."""
    dipendenze = esegui('apt-cache', 'depends', 'linux-image-amd64').stdout.split()
    pacchetti = [p for p in dipendenze if p.startswith('linux-image-') and p != 'linux-image-amd64']
    if not pacchetti:
        raise Saltato('apt knows no linux-image-amd64 to take Debian\'s kernel from')
    return da_debian(pacchetti[0], 'boot/vmlinuz-*', cartella, altri=(MODULI_DRM, MODULI_SPEAKUP))


# The kernel's modules for qemu's standard display as a framebuffer (the
# bochs DRM driver), in the order each needs the ones before it.
MODULI_DRM = 'lib/modules/*/kernel/drivers/gpu/drm/*'
# The kernel's own screen reader, and its synthesizer in software.
MODULI_SPEAKUP = 'lib/modules/*/kernel/drivers/accessibility/speakup/*'
FRAMEBUFFER = ('drm', 'drm_kms_helper', 'ttm', 'drm_ttm_helper', 'drm_vram_helper', 'bochs')


def moduli_del_kernel(cartella, nomi):
    """The kernel package's modules of these names, unpacked in cartella, in
    the order given."""
    percorsi = []
    for modulo in nomi:
        trovati = glob.glob(os.path.join(cartella, 'lib/modules/*/kernel/**', modulo + '.ko'),
                            recursive=True)
        if not trovati:
            raise Saltato(f'Debian\'s kernel package held no {modulo}.ko')
        percorsi.append(trovati[0])
    return percorsi


# --- the scenes ----------------------------------------------------------------

def cursore_della_shell(s, cosa):
    """The shell's cursor as drawn at its prompt: x is typed and erased, and
    the cell it went into is the cursor's in the picture before."""
    prima = s.attendi(lambda f: True, cosa)
    s.scrivi('x')
    dopo = s.attendi(lambda f: prima is not None and not s.simili(f, prima), cosa + '-x')
    s.tasto('BackSpace')
    s.attendi(lambda f: prima is not None and s.simili(f, prima), cosa + '-back')
    cella = cella_cambiata(prima, dopo) if prima and dopo else None
    return colore_medio(cella) if cella else None


def punto_nel_campo(s, cosa):
    """At the menu: a, then "ro" into the surname, a picture, then "s"; the
    cell "s" went into held the insertion point. The addition is completed."""
    s.scrivi('a')
    s.attendi(lambda f: True, cosa + '-add')
    s.scrivi('ro')
    prima = s.attendi(s.dipinto, cosa + '-ro')
    if prima is not None and s.tolleranza:
        # A cursor that blinks is seen in either phase: each pixel as
        # darkest in a second of pictures (the console's cursor is the
        # text's blue on the grey).
        for _ in range(8):
            time.sleep(PASSO)
            foto = s.foto()
            if foto is not None:
                prima = ImageChops.darker(prima, foto)
        s.tieni(prima, cosa + '-ro-blinking')
    s.scrivi('s')
    dopo = s.attendi(lambda f: prima is not None and not s.simili(f, prima), cosa + '-ros')
    cella = cella_cambiata(prima, dopo) if prima and dopo else None
    # Before "s" is typed its cell holds nothing but the cursor: seen where
    # a good part of it stands out from the background (an underline is an
    # eighth of a cell, a block all of it).
    quota = conta_tutto(cella, lambda *c: distanza(c, s.sfondo_rgb) > 150) if cella else None
    # And it stands out as far as WCAG asks of what is not text: 3:1, its
    # colour (a tenth of the cell at least) against the screen's background.
    rapporto = None
    if cella:
        sfondo = colori_del_testo(prima)[0]
        colori = cella.getcolors(cella.size[0] * cella.size[1])
        soglia = sum(n for n, _ in colori) / 10
        rapporto = max(contrasto(c, sfondo) for n, c in colori if n >= soglia)
        print(f'cursor contrast ({cosa}): {rapporto:.1f}:1')
    s.giudica(f'cursor ({cosa})', quota is not None and quota >= 0.1 and rapporto >= 3,
              f'{quota:.0%} of the cell after "ro" stands out from the background, at {rapporto:.1f}:1'
              if quota is not None else 'typing changed nothing that could be seen')
    for tasti in ('\n', 'm\n', '1\n'):
        s.scrivi(tasti[:-1])
        s.tasto('Return')
    s.attendi(lambda f: True, cosa + '-added')
    s.scrivi(' ')


def menu_dipinto(s, cosa):
    foto = s.attendi(lambda f: conta(f, blu) > 0.002, cosa)
    if cosa == 'menu':
        giudica_contrasto(s, foto, cosa, s.sedici_colori)
    giudica_dipinto(s, foto, cosa)


def giudica_dipinto(s, foto, cosa):
    righe = righe_non_dipinte(foto, s.sfondo, s.righe) if foto else None
    s.giudica(f'painted ({cosa})', righe == [],
              f'rows {righe} not in the program\'s background' if foto else 'no menu came')


def restituito(s, cosa, cursore_prima):
    foto = s.attendi(s.senza_programma, cosa)
    if foto is None:
        with Image.open(os.path.join(s.cartella, s.ultima)) as ultima:
            quota = conta(ultima.convert('RGB'), s.sfondo)
        s.giudica(f'given-back ({cosa})', False,
                  f'{quota:.0%} of it still in the program\'s background, or its blue text left')
        return
    cursore = cursore_della_shell(s, cosa + '-cursor')
    if cursore_prima is None:
        s.giudica(f'given-back ({cosa})', True, '')
    else:
        s.giudica(f'given-back ({cosa})',
                  cursore is not None and distanza(cursore, cursore_prima) <= 60,
                  f'the shell\'s cursor is {cursore}, was {cursore_prima}')
    s.scrivi('verde')
    s.tasto('Return')
    foto = s.attendi(lambda f: conta(f, verde) > 0.001, cosa + '-kept')
    s.giudica(f'kept ({cosa})', foto is not None, 'what the shell wrote after it is not there')
    pulisci(s)


def pulisci(s):
    """clear typed at the shell, and waited for: a shell may drop keys typed
    while a command runs (busybox's does); a person would not type them."""
    s.scrivi('clear')
    s.tasto('Return')
    s.attendi(lambda f: conta(f, verde) == 0, 'clear')


def con_shell(s, cursore_misurabile=True):
    s.attendi(lambda f: True, 'shell')
    pulisci(s)
    cursore_prima = None
    if cursore_misurabile:
        cursore_prima = cursore_della_shell(s, 'shell-cursor')
        if cursore_prima is None:
            raise Saltato('the shell\'s cursor could not be found in the pictures')

    s.scrivi('rubrica')
    s.tasto('Return')
    menu_dipinto(s, 'menu')
    punto_nel_campo(s, 'typing')
    s.scrivi('e')
    restituito(s, 'after-e', cursore_prima)

    s.scrivi('rubrica')
    s.tasto('Return')
    menu_dipinto(s, 'menu-again')
    s.tasto('ctrl+z')
    restituito(s, 'after-ctrl-z', cursore_prima)
    s.scrivi('fg')
    s.tasto('Return')
    menu_dipinto(s, 'fg')
    punto_nel_campo(s, 'after-fg')

    s.termina_programma()
    restituito(s, 'after-sigterm', cursore_prima)


def pannello(s):
    menu_dipinto(s, 'menu')
    s.tasto('ctrl+z')
    s.scrivi('x')
    menu_dipinto(s, 'after-ctrl-z-and-x')
    punto_nel_campo(s, 'after-ctrl-z')
    menu_dipinto(s, 'after-ctrl-z-added')


def giudica_contrasto(s, foto, cosa, sedici):
    """The text's contrast on its background, from a picture: 7:1 or better
    where the program chose its own colours, only reported where the
    terminal has nothing but its sixteen."""
    sfondo, testo = colori_del_testo(foto) if foto else (None, None)
    if testo is None:
        s.giudica(f'contrast ({cosa})', False, 'no menu in blue came')
    else:
        rapporto = contrasto(testo, sfondo)
        visto = f'text #{bytes(testo).hex()} on #{bytes(sfondo).hex()}, {rapporto:.1f}:1'
        if sedici:
            print(f'contrast ({cosa}): {visto}, the terminal\'s own sixteen colours [{s.ultima}]')
        else:
            print(f'contrast ({cosa}): {visto}')
            s.giudica(f'contrast ({cosa})', rapporto >= 7, visto)


def colori(s, cosa, sedici):
    """The menu: its contrast, and the screen painted whole; then the
    insertion point while a surname is typed, and e."""
    foto = s.attendi(lambda f: conta(f, blu) > 0.002, cosa)
    giudica_contrasto(s, foto, cosa, sedici)
    if not sedici:
        giudica_dipinto(s, foto, cosa)
    punto_nel_campo(s, cosa + '-typing')
    s.scrivi('e')


def con_colori(s, cosa, sedici, dentro):
    s.attendi(lambda f: True, 'shell')
    if dentro != 'colori':
        # The multiplexer is started from the shell, as a person starts it.
        s.scrivi('tmux_prova' if dentro == 'colori-tmux' else 'screen_prova')
        s.tasto('Return')
        s.attendi(lambda f: True, 'multiplexer')
    s.scrivi('rubrica')
    s.tasto('Return')
    colori(s, cosa, sedici)


def interno(dentro, programma, cartella):
    """What the terminal runs: an interactive bash, alone or in tmux or screen,
    with the program and a command that writes a green block on its PATH;
    or the program as a pane's own command."""
    bin_ = os.path.join(cartella, 'bin')
    os.makedirs(bin_, exist_ok=True)
    copia = os.path.join(bin_, 'rubrica')
    if os.path.lexists(copia):
        os.unlink(copia)
    shutil.copy(programma, copia)
    rc = os.path.join(cartella, 'bashrc')
    with open(rc, 'w') as f:
        f.write(f"PS1='$ '\nunset PROMPT_COMMAND\nPATH={bin_}:$PATH\n"
                f"tmux_prova() {{ tmux -L prova-{os.getpid()} -f {os.path.join(cartella, 'tmux.conf')}"
                f" new-session 'bash --noprofile --rcfile {rc} -i'; }}\n"
                f"screen_prova() {{ screen -c /dev/null -S prova-{os.getpid()}"
                f" bash --noprofile --rcfile {rc} -i; }}\n"
                "verde() { printf '\\033[42m%s\\033[0m\\n' kept-kept-kept-kept; }\n")
    shell = ['bash', '--noprofile', '--rcfile', rc, '-i']
    # No status line: its colours and its clock are not the program's.
    conf = os.path.join(cartella, 'tmux.conf')
    with open(conf, 'w') as f:
        f.write('set -g status off\n')
    tmux = ['tmux', '-L', 'prova-' + str(os.getpid()), '-f', conf, 'new-session']
    if dentro.startswith('colori'):
        return shell
    return {
        'shell': shell,
        'tmux': tmux + [' '.join(shell)],
        'screen': ['screen', '-c', '/dev/null', '-S', 'prova-' + str(os.getpid())] + shell,
        'pannello': tmux + [os.path.join(bin_, 'rubrica')],
    }[dentro]


def ambiente_del_terminale(nome, cartella):
    """What the terminal is started with besides the display: COLORTERM as
    the session has it (most terminals set their own), and xfce4-terminal's
    palette in a configuration of the test's own."""
    ambiente = {'COLORTERM': COLORTERM_DELLA_SESSIONE.get(nome)}
    if nome in PALETTE_XFCE:
        blu, bianco, sfondo, testo = TEMI[PALETTE_XFCE[nome]]
        # VTE's default palette (Tango), but for the theme's blue and bright white.
        tavolozza = ['#2e3436', '#cc0000', '#4e9a06', '#c4a000', blu, '#75507b', '#06989a', '#d3d7cf',
                     '#555753', '#ef2929', '#8ae234', '#fce94f', '#729fcf', '#ad7fa8', '#34e2e2', bianco]
        configurazione = os.path.join(cartella, 'config')
        os.makedirs(os.path.join(configurazione, 'xfce4', 'terminal'), exist_ok=True)
        with open(os.path.join(configurazione, 'xfce4', 'terminal', 'terminalrc'), 'w') as f:
            f.write('[Configuration]\n'
                    f'ColorForeground={testo}\nColorBackground={sfondo}\n'
                    f'ColorPalette={";".join(tavolozza)}\n')
        ambiente['XDG_CONFIG_HOME'] = configurazione
    return ambiente


def servono(*comandi):
    for comando in comandi:
        if shutil.which(comando) is None:
            raise Saltato(f'{comando} is not installed')


def main():
    if sys.argv[1:2] == ['--prove']:
        return prova_dipinto()
    if not sys.argv[1]:
        print('skipped: no static x86_64 program was built')
        return SALTATO
    programma, nome, cartella = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3]
    os.makedirs(cartella, exist_ok=True)
    for vecchia in glob.glob(os.path.join(cartella, '*.png')):
        os.unlink(vecchia)
    s = None
    try:
        if nome.startswith('linux-console'):
            servono('qemu-system-x86_64', 'cpio', 'apt-get', 'dpkg-deb', 'file')
            da_debian_qui = sys.argv[4] if len(sys.argv) > 4 else os.path.join(cartella, 'debian')
            senza_stop = nome == 'linux-console-shell-as-init'
            s = ConsoleLinux(programma, cartella, da_debian_qui, shell_come_init=senza_stop,
                             framebuffer=nome == 'linux-console-framebuffer')
            s.avvia(None)
            if senza_stop:
                s.scrivi('rubrica')
                s.tasto('Return')
                pannello(s)
            else:
                # The console's cursor blinks, and its colour is no program's to set.
                con_shell(s, cursore_misurabile=False)
        else:
            comando, serve, dentro = TERMINALI[nome]
            servono('Xvfb', 'xdotool', 'import', 'xdpyinfo', comando[0], serve)
            dentro_il_terminale = interno(dentro, programma, cartella)
            s = Sessione(os.path.join(cartella, 'bin', 'rubrica'), cartella,
                         chiaro=nome.endswith('light'))
            s.ambiente_del_terminale = ambiente_del_terminale(nome, cartella)
            s.sedici_colori = nome not in COLORI_ESATTI
            s.avvia(comando + dentro_il_terminale)
            if dentro == 'pannello':
                pannello(s)
            elif dentro.startswith('colori'):
                con_colori(s, 'menu', nome in SEDICI_COLORI, dentro)
            else:
                con_shell(s)
    except Saltato as motivo:
        print(f'skipped: {motivo}')
        return SALTATO
    finally:
        if s:
            s.chiudi()
        esegui('tmux', '-L', 'prova-' + str(os.getpid()), 'kill-server')
        # GNU screen detaches when its terminal is killed, and its session
        # lives on: it is ended by name too.
        if shutil.which('screen'):
            esegui('screen', '-S', 'prova-' + str(os.getpid()), '-X', 'quit')
    print(f'pictures: {cartella}')
    return 0 if all(s.esiti) else 1


if __name__ == '__main__':
    sys.exit(main())
