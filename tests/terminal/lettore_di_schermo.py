#!/usr/bin/env python3
"""What a blind user hears: the real program on the Linux console, read by
Speakup, the kernel's own screen reader.

    lettore_di_schermo.py PROGRAM FOLDER [DEBIAN]

Debian's kernel boots under qemu-system-x86_64 from a small initramfs
(busybox, PROGRAM, which must be static, and the kernel's speakup and
speakup_soft modules), as for the pictures of terminali.py. Speakup's soft
synthesizer hands what it would say to /dev/softsynthu, which the guest
copies to its first serial port, a file here (FOLDER/speech.txt). Keys go in
through QMP's input-send-event, as real key presses, which Speakup hears.
Each is held down until what it made Speakup say has come: Speakup names a
typed key only while it is down, and a loaded machine may take longer to
echo a key than a finger takes to let it go.

Each key is a step. Before it, a helper in the guest (on the second serial
port) notes how far the process that takes the key has read; after it, once
that process has read on and waits for the next key with no time limit, the
helper writes a mark to /dev/synth, behind everything said so far. What lies
between two marks is what that key made Speakup say. No step waits for time
to pass: each waits for its mark, up to LIMITE seconds.

One boot: at busybox's own shell prompt the keys of the session are typed
first, for how a shell's echo is named; then the program: a contact added
(a Backspace, an apostrophe, a blank and digits among its keys, and keys
each field refuses), the menu, browsing, a search that finds nothing, a
delete declined, and leaving. Judged, each as "check (step): ok" or "FAIL":
  prompt      each prompt and message is said;
  echo        each key a field takes is named as the shell names it;
  backspace   Backspace names the character it erases;
  refused     a key a field refuses says nothing;
  once        where the title block did not change, none of it is said again.
The characters said at each step are printed, and the total. Exit status 0
when all hold, 1 when one does not, 77 (skipped) where the guest cannot boot
here.
"""
import json
import os
import re
import socket
import subprocess
import sys
import time

import terminali
from terminali import LIMITE, SALTATO, Saltato

INIT = r'''#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
insmod /moduli/speakup.ko
insmod /moduli/speakup_soft.ko start=1
stty -F /dev/ttyS0 raw -echo
stty -F /dev/ttyS1 raw -echo
cat /dev/softsynthu >/dev/ttyS0 &
export TERM=linux PATH=/bin HOME=/ PS1='$ '
setsid -c sh -i </dev/tty1 >/dev/tty1 2>&1 &
echo $! >/tmp/shell.pid
/bin/segna </dev/ttyS1 >/dev/ttyS1 2>&1 &
while :; do sleep 3600; done
'''

# The helper. For each line "N WHO [key]" from the host (WHO: rubrica or
# shell), it answers "pronto N" once it has noted where WHO stands; then,
# when WHO waits for a key with no time limit, having read on since (where a
# key was to come) or started since, or been busy then, it writes the mark
# "marcaN" to the synthesizer.
SEGNA = r'''#!/bin/sh
chi() {
  if [ "$1" = rubrica ]; then pidof rubrica; else cat /tmp/shell.pid; fi
}
letti() {
  sed -n 's/^rchar: //p' /proc/$1/io 2>/dev/null
}
# select or pselect6 with no time limit (the program); poll with none (the shell).
attende() {
  set -- $(cat /proc/$1/syscall 2>/dev/null)
  case $1 in
    23|270) [ "$6" = 0x0 ] ;;
    7) [ "$4" = 0xffffffff ] || [ "$4" = 0xffffffffffffffff ] ;;
    *) false ;;
  esac
}
echo pronto 0
while read n who tasto; do
  pid=$(chi $who)
  letto=$(letti "$pid")
  occupato=yes
  [ -n "$pid" ] && attende $pid && occupato=
  echo pronto $n
  while :; do
    ora=$(chi $who)
    if [ -n "$ora" ] && attende $ora; then
      [ -z "$tasto" ] && break
      [ "$ora" != "$pid" ] && break
      [ -n "$occupato" ] && break
      [ "$(letti $ora)" != "$letto" ] && break
    fi
    sleep 0.02
  done
  printf ' marca%s ' $n >/dev/synth
done
'''

# The title block, as it stands on every screen; its count line apart.
TITOLO = ['Rubrica - elenco telefonico da terminale',
          "I contatti restano in memoria fino all'uscita dal programma",
          'GESTIONE DI UNA RUBRICA TELEFONICA']
CONTEGGIO = 'contatti presenti :'

# Keys as QMP names them (joined by "-": held together), and what each types.
CARATTERI = {'shift-r': 'R', 'apostrophe': "'", 'spc': ' ', 'minus': '-'}

# The keys typed at the shell's prompt first: every key the session's fields
# take, a Backspace after each character the session's Backspaces erase.
ALLA_SHELL = ['shift-r', 'o', 'apostrophe', 's', 'spc', 'backspace', 'i', 'm', 'a', 'r',
              '3', 'backspace', '1', '2', 'x']

# The session: (key, who takes it, what it is, what must be said).
#   echo       the key is typed into a field: named as at the shell
#   backspace  erases the field's last character: named as that character
#   refused    taken by no field: nothing said
#   screen     said must hold each text given, and the title lines that did
#              not change must not be said (unchanged: the four lines, with
#              the count, or 'count changed': the three)
SESSIONE = [
    ('a', 'rubrica', 'screen', ['Nuovo contatto :', 'aggiungi cognome :'], 'unchanged'),
    ('shift-r', 'rubrica', 'echo'), ('o', 'rubrica', 'echo'), ('apostrophe', 'rubrica', 'echo'),
    ('3', 'rubrica', 'refused'), ('s', 'rubrica', 'echo'), ('spc', 'rubrica', 'echo'),
    ('backspace', 'rubrica', 'backspace'), ('s', 'rubrica', 'echo'), ('i', 'rubrica', 'echo'),
    ('ret', 'rubrica', 'screen', ['aggiungi nome :'], 'unchanged'),
    ('m', 'rubrica', 'echo'), ('a', 'rubrica', 'echo'), ('r', 'rubrica', 'echo'),
    ('i', 'rubrica', 'echo'), ('o', 'rubrica', 'echo'),
    ('ret', 'rubrica', 'screen', ['inserisci numero telefonico :'], 'unchanged'),
    ('minus', 'rubrica', 'refused'), ('3', 'rubrica', 'echo'), ('3', 'rubrica', 'echo'),
    ('3', 'rubrica', 'echo'), ('backspace', 'rubrica', 'backspace'), ('x', 'rubrica', 'refused'),
    ('1', 'rubrica', 'echo'), ('2', 'rubrica', 'echo'),
    ('ret', 'rubrica', 'screen', ['Contatto aggiunto!!'], 'unchanged'),
    ('spc', 'rubrica', 'screen', ['digita la scelta :'], 'count changed'),
    ('v', 'rubrica', 'screen', ['Contatto n.1', "Cognome : ro'ssi", 'Nome : mario',
                                'Cellulare : 3312', 'Premere un tasto per continuare . . .'],
     'unchanged'),
    ('spc', 'rubrica', 'screen', ['digita la scelta :'], 'unchanged'),
    ('c', 'rubrica', 'screen', ['Inserisci il cognome del contatto :'], 'unchanged'),
    ('x', 'rubrica', 'echo'),
    ('ret', 'rubrica', 'screen', ['Contatto non in lista!!!'], 'unchanged'),
    ('spc', 'rubrica', 'screen', ['digita la scelta :'], 'unchanged'),
    ('d', 'rubrica', 'screen', ['Inserisci il cognome del contatto da eliminare :'], 'unchanged'),
    ('r', 'rubrica', 'echo'), ('o', 'rubrica', 'echo'), ('apostrophe', 'rubrica', 'echo'),
    ('s', 'rubrica', 'echo'), ('s', 'rubrica', 'echo'), ('i', 'rubrica', 'echo'),
    ('ret', 'rubrica', 'screen', ['Contatto trovato :', "cognome : ro'ssi", 'nome : mario',
                                  'cellulare : 3312', 'Cancellare questa contatto (s / n) ?'],
     'unchanged'),
    ('n', 'rubrica', 'screen', ['digita la scelta :'], 'unchanged'),
    ('e', 'shell', 'screen', ['Programma terminato!!!'], 'unchanged'),
]

# The soft synthesizer's own commands (a pitch, a rate: CTRL-A, a number, a
# letter) and its flush (CTRL-X, at every key) are not speech.
COMANDI = re.compile(r'\x01[+-]?[0-9]*[A-Za-z]|\x18')


def voci(testo):
    """The words of a text, as a screen reader tells them apart."""
    return re.findall(r"\w+(?:'\w+)*", testo)


def in_ordine(cercate, dette):
    """Whether the words sought are all said, in their order. Speakup says
    some punctuation by its name, and a repeated mark once ("s slash n",
    "aggiunto!"): words, not marks, are what must be heard. Words that
    run together ("mariocellulare") are not the words sought."""
    resto = iter(dette)
    return all(any(parola == detta for detta in resto) for parola in cercate)


def parole(detto):
    """What is said, as words: commands out, blanks and line feeds as one blank."""
    return ' '.join(COMANDI.sub('', detto).split())


class Ascolto:
    """The guest, its QMP, its speech and its helper."""

    def __init__(self, programma, cartella, da_debian_qui):
        self.cartella = cartella
        self.kernel = terminali.kernel_di_debian(da_debian_qui)
        busybox = terminali.da_debian('busybox-static', 'bin/busybox', da_debian_qui)
        moduli = terminali.moduli_del_kernel(da_debian_qui, ('speakup', 'speakup_soft'))
        self.initrd = os.path.join(cartella, 'initrd.cpio')
        terminali.fai_initrd(programma, busybox, self.initrd, moduli, init=INIT,
                             altri=(('bin/segna', SEGNA),))
        self.parlato = os.path.join(cartella, 'speech.txt')
        self.qemu = None
        self.qmp = None
        self.risposte = b''
        self.aiutante = None
        self.ricevuto = b''
        self.numero = 0
        self.letto_fino = 0

    def avvia(self):
        qmp = os.path.join(self.cartella, 'qmp.sock')
        aiutante = os.path.join(self.cartella, 'helper.sock')
        for vecchio in (qmp, aiutante, self.parlato):
            if os.path.exists(vecchio):
                os.unlink(vecchio)
        log = open(os.path.join(self.cartella, 'qemu.log'), 'w')
        self.qemu = subprocess.Popen(
            ['qemu-system-x86_64', '-m', '256', '-kernel', self.kernel, '-initrd', self.initrd,
             '-append', 'quiet loglevel=0 rdinit=/init', '-display', 'none', '-vga', 'std',
             '-nic', 'none', '-no-reboot', '-qmp', f'unix:{qmp},server=on,wait=off',
             '-serial', f'file:{self.parlato}', '-serial', f'unix:{aiutante},server=on,wait=off'],
            stdout=log, stderr=log, start_new_session=True)
        self.qmp = terminali.collega_a_qemu(self.qemu, qmp, log.name, 'QMP')
        self.aiutante = terminali.collega_a_qemu(self.qemu, aiutante, log.name, 'serial port for the helper')
        if not self.comando_qmp({'execute': 'qmp_capabilities'}):
            raise Saltato('qemu-system-x86_64 took no QMP command: ' + terminali.ultime_righe(log.name))
        # A kernel under emulation may take long to boot.
        if not self.risposta('pronto 0'):
            raise Saltato(f'the guest\'s helper did not start in {LIMITE} s: '
                          + terminali.ultime_righe(log.name))
        if self.passo(None, 'shell') is None:
            raise Saltato(f'the guest\'s shell did not wait for a key in {LIMITE} s')

    def comando_qmp(self, comando):
        """Sends a QMP command and reads to its answer (past the greeting and
        any event); whether it was done."""
        self.qmp.sendall(json.dumps(comando).encode() + b'\n')
        self.qmp.settimeout(LIMITE)
        while True:
            while b'\n' in self.risposte:
                riga, self.risposte = self.risposte.split(b'\n', 1)
                risposta = json.loads(riga)
                if 'return' in risposta or 'error' in risposta:
                    return 'return' in risposta
            try:
                pezzo = self.qmp.recv(4096)
            except socket.timeout:
                return False
            if not pezzo:
                return False
            self.risposte += pezzo

    def premi(self, tasto, giu):
        """Presses (giu) or lets go of a key, and those held with it."""
        tasti = tasto.split('-') if giu else reversed(tasto.split('-'))
        eventi = [{'type': 'key', 'data': {'down': giu, 'key': {'type': 'qcode', 'data': t}}}
                  for t in tasti]
        return self.comando_qmp({'execute': 'input-send-event', 'arguments': {'events': eventi}})

    def risposta(self, attesa):
        """Reads the helper's lines until the one awaited; False if it never comes."""
        fine = time.monotonic() + LIMITE
        while time.monotonic() < fine and self.qemu.poll() is None:
            righe = self.ricevuto.split(b'\n')
            for i, riga in enumerate(righe[:-1]):
                if riga.strip() == attesa.encode():
                    self.ricevuto = b'\n'.join(righe[i + 1:])
                    return True
            self.aiutante.settimeout(max(0.1, fine - time.monotonic()))
            try:
                pezzo = self.aiutante.recv(4096)
            except socket.timeout:
                break
            if not pezzo:
                break
            self.ricevuto += pezzo
        return False

    def passo(self, tasto, chi):
        """Presses the key (None: none) and returns what was said for it; None
        when its mark never came: the one that takes it never waited again."""
        self.numero += 1
        self.aiutante.sendall(f'{self.numero} {chi}{" key" if tasto else ""}\n'.encode())
        if not self.risposta(f'pronto {self.numero}'):
            return None
        if tasto and not self.premi(tasto, True):
            return None
        detto = self.fino_al_segno(f' marca{self.numero} ')
        if tasto and not self.premi(tasto, False):
            return None
        return detto

    def fino_al_segno(self, segno):
        """What is said from the last mark to this one; None if it never comes."""
        fine = time.monotonic() + LIMITE
        while time.monotonic() < fine and self.qemu.poll() is None:
            with open(self.parlato, 'rb') as f:
                f.seek(self.letto_fino)
                nuovo = f.read().decode('utf-8', errors='replace')
            if segno in nuovo:
                detto = nuovo[:nuovo.index(segno)]
                self.letto_fino += len(nuovo[:nuovo.index(segno) + len(segno)].encode('utf-8'))
                return detto
            time.sleep(0.05)
        return None

    def chiudi(self):
        if self.qemu and self.qemu.poll() is None:
            os.killpg(self.qemu.pid, 9)
            self.qemu.wait()


class Giudice:
    def __init__(self):
        self.esiti = []

    def giudica(self, controllo, riuscito, visto):
        print(f'{controllo}: ' + ('ok' if riuscito else f'FAIL ({visto})'), flush=True)
        self.esiti.append(riuscito)


def alla_shell(a, g):
    """Each key at the shell's prompt, and what is said for it: by the key,
    and for Backspace by the character it erases."""
    nomi, riga = {}, ''
    for tasto in ALLA_SHELL:
        detto = a.passo(tasto, 'shell')
        if detto is None:
            g.giudica(f'shell ({tasto})', False, 'the shell never waited for a key again')
            return None
        if tasto == 'backspace':
            nomi[('backspace', riga[-1])] = parole(detto)
            riga = riga[:-1]
        else:
            nomi[tasto] = parole(detto)
            riga += CARATTERI.get(tasto, tasto)
    # Backspace at the shell names what it erases, as the key did that typed it.
    for (_, carattere), detto in [(k, v) for k, v in nomi.items() if isinstance(k, tuple)]:
        tasto = next(t for t in ALLA_SHELL if CARATTERI.get(t, t) == carattere)
        if detto != nomi[tasto]:
            g.giudica('shell (backspace)', False, f'erasing {carattere!r} it says {detto!r}, '
                      f'typing it {nomi[tasto]!r}: this Speakup is not the one judged here')
            return None
    a.passo('ctrl-u', 'shell')
    for tasto in 'rubrica':
        a.passo(tasto, 'shell')
    return nomi


def giudica_passo(g, passo, detto, nomi, campo):
    tasto, _, cosa = passo[:3]
    detti = parole(detto)
    nome = f'{tasto}, after {campo!r}' if cosa != 'screen' else tasto
    if cosa == 'echo':
        atteso = nomi[tasto]
        g.giudica(f'echo ({nome})', detti == atteso, f'said {detti!r}; the shell says {atteso!r}')
    elif cosa == 'backspace':
        atteso = nomi[('backspace', campo[-1])]
        g.giudica(f'backspace ({nome})', detti == atteso,
                  f'said {detti!r}; erasing {campo[-1]!r} the shell says {atteso!r}')
    elif cosa == 'refused':
        g.giudica(f'refused ({nome})', detti == '', f'said {detti!r}')
    else:
        testi, titolo = passo[3], passo[4]
        mancanti = [t for t in testi if not in_ordine(voci(t), voci(detti))]
        g.giudica(f'prompt ({tasto})', not mancanti, f'{mancanti} not said in {detti!r}')
        ripetuti = [t for t in TITOLO + ([CONTEGGIO] if titolo == 'unchanged' else []) if t in detti]
        g.giudica(f'once ({tasto})', not ripetuti, f'said again: {ripetuti}')


def ascolta(a, g):
    nomi = alla_shell(a, g)
    if nomi is None:
        return
    detto = a.passo('ret', 'rubrica')
    if detto is None:
        g.giudica('start', False, 'the program never waited for a key')
        return
    figure = [('start', len(parole(detto)))]
    print(f'start: said {parole(detto)!r}')
    campo = ''
    for passo in SESSIONE:
        tasto, chi, cosa = passo[:3]
        detto = a.passo(tasto, chi)
        if detto is None:
            g.giudica(f'step ({tasto})', False, f'{chi} never waited for a key again')
            return
        giudica_passo(g, passo, detto, nomi, campo)
        figure.append((tasto, len(parole(detto))))
        if cosa == 'echo':
            campo += CARATTERI.get(tasto, tasto)
        elif cosa == 'backspace':
            campo = campo[:-1]
        elif cosa == 'screen':
            campo = ''
            print(f'{tasto}: said {parole(detto)!r}')
    print('characters said per step: ' + ', '.join(f'{t} {n}' for t, n in figure))
    print(f'characters said in all: {sum(n for _, n in figure)}')


def main():
    if not sys.argv[1]:
        print('skipped: no static x86_64 program was built')
        return SALTATO
    programma, cartella = os.path.realpath(sys.argv[1]), sys.argv[2]
    os.makedirs(cartella, exist_ok=True)
    da_debian_qui = sys.argv[3] if len(sys.argv) > 3 else os.path.join(cartella, 'debian')
    a, g = None, Giudice()
    try:
        terminali.servono('qemu-system-x86_64', 'cpio', 'apt-get', 'dpkg-deb', 'file')
        a = Ascolto(programma, cartella, da_debian_qui)
        a.avvia()
        ascolta(a, g)
    except Saltato as motivo:
        print(f'skipped: {motivo}')
        return SALTATO
    finally:
        if a:
            a.chiudi()
    print(f'speech: {os.path.join(cartella, "speech.txt")}')
    return 0 if g.esiti and all(g.esiti) else 1


if __name__ == '__main__':
    sys.exit(main())
