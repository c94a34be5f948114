#!/usr/bin/env python3
"""The terminfo reader against ncurses itself.

    terminfo_test.py COLORI_TERMINFO PROGRAM [--write-seeds FOLDER]
    terminfo_test.py --cartella-predefinita COLORI_TERMINFO

(--write-seeds leaves some of the cases in FOLDER, as the fuzzer's seeds.
--cartella-predefinita plays only what an empty component of TERMINFO_DIRS
stands for, in a mount namespace of its own: root only, skipped elsewhere.)

COLORI_TERMINFO answers, for each name on its standard input, the colours the
program finds for it (0 for none); ncurses answers with `tput -T NAME colors`
(a failure, or a number below 0, is none). On every case where ncurses
answers, the two must agree:

- every compiled entry installed on this machine, by every name it has;
- entries made wrong on purpose: each header field at its limits and past
  them, each magic, cut short by one to three bytes and at every boundary
  of its parts, names and string tables of wrong sizes, the extended part's
  header at its limits; generic entries with every mix of the strings that
  let ncurses use one (clear, cup, cud1, home), and the hardcopy flag;
- the places an entry is looked for: TERMINFO, ~/.terminfo, TERMINFO_DIRS
  with empty and several components, a bad first file before a good one,
  the hexadecimal folder form, a symbolic link to a folder, /dev/zero, a
  file larger than ncurses reads;
- names that climb out of the folders, each with a file where it would lead.

Where ncurses hangs (a FIFO in the entry's place), the reader must pass over
the file as if it were missing, and the program must draw its first screen.

RUBRICA_SEME and RUBRICA_CASI choose the seed and the number of the random
entries (2026 and 600 by default).

Exit status: 0 when every case agrees, 1 when one does not (each named), 77
when tput is missing.
"""
import concurrent.futures
import itertools
import os
import pty
import random
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CARTELLE = ['/etc/terminfo', '/lib/terminfo', '/usr/share/terminfo']
LIMITE = 60  # seconds; only a hang reaches it
CLASSICA, ESTESA = 0o432, 0o1036


def ambiente(casa, **variabili):
    env = {k: v for k, v in os.environ.items() if k not in ('TERMINFO', 'TERMINFO_DIRS', 'TERM')}
    env['HOME'] = casa
    env.update(variabili)
    return env


CADE = 'crashes'


def ncurses(nome, env, cwd=None):
    """tput's colours for nome; None where it hangs, CADE where a signal
    kills it (a broken entry it takes and then falls over)."""
    try:
        r = subprocess.run(['tput', '-T', nome, 'colors'], env=env, capture_output=True, timeout=LIMITE / 4,
                           cwd=cwd)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode < 0:
        return CADE
    if r.returncode != 0:
        return 0
    return max(0, int(r.stdout))


def nostri(aiuto, nomi, env, limite=LIMITE * 4, cwd=None):
    r = subprocess.run([aiuto], input=''.join(n + '\n' for n in nomi).encode(), env=env,
                       capture_output=True, timeout=limite, cwd=cwd)
    if r.returncode != 0 or r.stderr:
        raise RuntimeError(f'{aiuto} failed ({r.returncode}): {r.stderr.decode()[-2000:]}')
    return [int(riga) for riga in r.stdout.split()]


# --- entries made wrong on purpose ----------------------------------------------

def corto(voce, posizione):
    return struct.unpack_from('<H', voce, posizione)[0]


def con_corto(voce, posizione, valore):
    voce = bytearray(voce)
    struct.pack_into('<H', voce, posizione, valore & 0xffff)
    return bytes(voce)


def parti(voce):
    """Where each part of an entry starts: names, booleans, numbers, string
    offsets, string table, extended header, and its end."""
    larghezza = 4 if corto(voce, 0) == ESTESA else 2
    nomi, booleani, numeri, stringhe, tabella = (corto(voce, 2 + 2 * i) for i in range(5))
    p = [12, 12 + nomi]
    p.append(p[-1] + booleani + (nomi + booleani) % 2)
    p.append(p[-1] + numeri * larghezza)
    p.append(p[-1] + stringhe * 2)
    p.append(p[-1] + tabella + tabella % 2)
    return p + [len(voce)]


def sbagliate(basi):
    """(what, bytes) for each entry made wrong on purpose."""
    casi = []
    for nome, voce in basi:
        casi.append((f'{nome} as it is', voce))
        for indice, campo in enumerate(['names size', 'booleans', 'numbers', 'strings', 'string table size']):
            attuale = corto(voce, 2 + 2 * indice)
            for valore in sorted({0, 1, 12, 13, 14, attuale - 1, attuale + 1, attuale + 2, 38, 39, 40, 43, 44, 45,
                                  413, 414, 415, 511, 512, 513, 16383, 16384, 32767, 0x8000, 0xfffe, 0xffff}):
                if 0 <= valore <= 0xffff and valore != attuale:
                    casi.append((f'{nome} with {campo} {valore}', con_corto(voce, 2 + 2 * indice, valore)))
        for magia in (CLASSICA, ESTESA, CLASSICA + 1, ESTESA + 1, 0, 0xffff, 0x1a01):
            casi.append((f'{nome} with magic {magia:#o}', con_corto(voce, 0, magia)))
        confini = parti(voce)
        tagli = {len(voce) - n for n in (1, 2, 3)} | {c + d for c in confini for d in (-3, -2, -1, 1, 2, 3)}
        tagli |= {confini[-2] + d for d in range(1, 12)}  # inside the extended header
        for taglio in sorted(t for t in tagli if 0 <= t < len(voce)):
            casi.append((f'{nome} cut to {taglio} bytes', voce[:taglio]))
        esteso = confini[-2]
        if len(voce) >= esteso + 10:
            for indice, campo in enumerate(['ext booleans', 'ext numbers', 'ext strings', 'ext usage', 'ext limit']):
                attuale = corto(voce, esteso + 2 * indice)
                for valore in sorted({0, attuale - 1, attuale + 1, 8191, 8192, 16383, 16384, 32767, 0x8000, 0xffff}):
                    if 0 <= valore <= 0xffff and valore != attuale:
                        casi.append((f'{nome} with {campo} {valore}', con_corto(voce, esteso + 2 * indice, valore)))
        casi.append((f'{nome} padded past 32768 bytes', voce + bytes(40000 - len(voce))))
        casi.append((f'{nome} padded to 32768 bytes', voce + bytes(32768 - len(voce))))
        casi.append((f'{nome} padded to 32769 bytes', voce + bytes(32769 - len(voce))))
        # The generic flag set: ncurses opens a generic terminal only where it can move and clear.
        booleani = parti(voce)[1]
        if corto(voce, 4) > 6:
            casi.append((f'{nome} marked generic', voce[:booleani + 6] + b'\x01' + voce[booleani + 7:]))
    # Seeded random ones: a 16-bit value of the header or of the extended
    # header, or any byte, changed; cut anywhere.
    caso = random.Random(int(os.environ.get('RUBRICA_SEME', '2026')))
    for _ in range(int(os.environ.get('RUBRICA_CASI', '600'))):
        nome, voce = caso.choice(basi)
        confini = parti(voce)
        scelta = caso.random()
        if scelta < 0.4:
            posizione = caso.choice([2 * caso.randrange(6), confini[-2] + 2 * caso.randrange(5)])
            if posizione + 2 <= len(voce):
                valore = caso.choice([caso.randrange(0x10000), caso.randrange(64),
                                      corto(voce, posizione) + caso.randint(-3, 3)])
                casi.append((f'{nome} with the value at {posizione} {valore & 0xffff} (random)',
                             con_corto(voce, posizione, valore)))
        elif scelta < 0.8:
            posizione = caso.randrange(len(voce))
            casi.append((f'{nome} with byte {posizione} changed (random)',
                         voce[:posizione] + bytes([caso.randrange(256)]) + voce[posizione + 1:]))
        else:
            taglio = caso.randrange(len(voce))
            casi.append((f'{nome} cut to {taglio} bytes (random)', voce[:taglio]))
    # Every length of a small entry.
    nome, voce = basi[-1]
    casi += [(f'{nome} cut to {n} bytes', voce[:n]) for n in range(len(voce))]
    return casi


def voce_piccola(colori, numeri=15, estesa=False, nomi=b'prova|a test entry', booleani=b'\1\1', stringhe=0,
                 tabella=b'', parte_estesa=None):
    """An entry laid out as tic lays it out: colori as its "colors" (the
    14th number); stringhe string capabilities all absent, or a list of
    their offsets (-1 absent) into tabella; and the part that ncurses 6
    adds where parte_estesa gives its counts."""
    larghezza = 4 if estesa else 2
    scarti = [-1] * stringhe if isinstance(stringhe, int) else stringhe
    testa = struct.pack('<6H', ESTESA if estesa else CLASSICA, len(nomi) + 1, len(booleani), numeri, len(scarti),
                        len(tabella))
    voce = testa + nomi + b'\0' + booleani
    voce += b'\0' * ((len(nomi) + 1 + len(booleani)) % 2)
    for i in range(numeri):
        voce += (colori if i == 13 else 80).to_bytes(larghezza, 'little', signed=colori < 0 and i == 13)
    voce += struct.pack(f'<{len(scarti)}h', *scarti) + tabella + b'\0' * (len(tabella) % 2)
    if parte_estesa:
        voce += estensione(larghezza, *parte_estesa)
    return voce


def estensione(larghezza, booleani, numeri, stringhe, riempimento=0):
    """The extended part: its header (booleans, numbers, strings, offsets,
    table size), then each capability, its string's offset, its name's
    offset, and the table of strings then names, riempimento NULs after.
    Strings and names are empty: ncurses takes them so, which lets the
    counts reach their limits while the table stays below its own."""
    scarti = list(range(stringhe)) + list(range(booleani + numeri + stringhe))
    tabella = b'\0' * (stringhe + booleani + numeri + stringhe + riempimento)
    parte = struct.pack('<5H', booleani, numeri, stringhe, len(scarti), len(tabella))
    parte += b'\1' * booleani + b'\0' * (booleani % 2)
    parte += (1).to_bytes(larghezza, 'little') * numeri
    return parte + struct.pack(f'<{len(scarti)}H', *scarti) + tabella


def ai_limiti():
    """(what, bytes) for entries whose counts are at a limit of ncurses'
    checks and one past it, with every byte the counts ask for there: only
    the check itself can refuse them."""
    casi = [
        ('2047 strings', voce_piccola(256, stringhe=2047)),
        ('2048 strings', voce_piccola(256, stringhe=2048)),
        # ncurses 6's own format holds its counts below its larger limit.
        ('2048 strings, extended numbers', voce_piccola(256, estesa=True, stringhe=2048)),
        ('16383 strings, extended numbers', voce_piccola(256, estesa=True, stringhe=16383)),
        ('16384 strings, extended numbers', voce_piccola(256, estesa=True, stringhe=16384)),
        ('generic, cannot move the cursor', voce_piccola(256, booleani=b'\0' * 6 + b'\1')),
        ('not generic, cannot move the cursor', voce_piccola(256, booleani=b'\0' * 7)),
    ]
    # A generic entry that can clear (clear, the 6th string) and move (cup,
    # the 11th), or whose cup has no NUL before the table ends: a string
    # that does not end is not there.
    pulisce_e_muove = [-1] * 5 + [0] + [-1] * 4 + [5]
    for cosa, fine in (('can clear and move', b'\0'), ('cup without its NUL', b'')):
        casi.append((f'generic, {cosa}', voce_piccola(256, booleani=b'\0' * 6 + b'\1', stringhe=pulisce_e_muove,
                                                      tabella=b'\x1b[J\0\x1b[%i%p1%d;%p2%dH' + fine)))
    for booleani, numeri, stringhe in ((2047, 0, 0), (2048, 0, 0), (0, 2047, 0), (0, 2048, 0), (0, 0, 1023),
                                       (0, 0, 1024), (1, 0, 1023), (2, 0, 1023), (1, 1, 1022), (1, 1, 1023)):
        casi.append((f'{booleani} extended booleans, {numeri} numbers, {stringhe} strings',
                     voce_piccola(256, parte_estesa=(booleani, numeri, stringhe))))
    parte = estensione(2, 1, 1, 1)
    for tabella in (4094, 4095, 4096, 4097):
        casi.append((f'an extended string table of {tabella} bytes',
                     voce_piccola(256, parte_estesa=(1, 1, 1, tabella - corto(parte, 8)))))
    voce = voce_piccola(256, parte_estesa=(1, 1, 1))
    for uso in (4095, 4096, 4097):
        casi.append((f'an extended part saying {uso} offsets', con_corto(voce, len(voce) - len(parte) + 6, uso)))
    # Extended parts laid out by hand. A string "ab", then a boolean's name
    # that ends past the table, in the file: its name is looked for after
    # the strings, as far past them as the table is long. And a table of one
    # byte that the file does not hold.
    scarti = struct.pack('<3H', 0, 3, 0)
    tardi = struct.pack('<5H', 1, 0, 1, 3, 7) + b'\1\0' + scarti + b'ab\0wxyz' + b'uv\0'
    casi.append(('an extended boolean whose name ends past the table', voce_piccola(256) + tardi))
    casi.append(('an extended table of one byte, cut', voce_piccola(256) + struct.pack('<5H', 0, 0, 0, 0, 1)))
    # An entry of nothing but its header and names: cut anywhere, its
    # counts read as nothing missing.
    vuota = voce_piccola(0, numeri=0, booleani=b'')
    return casi + [(f'no capabilities, cut to {n} bytes', vuota[:n]) for n in range(len(vuota) + 1)]


# Where the strings that let a generic entry be used stand: clear, cup, cud1, home.
MOSSE = {'clear': (5, b'\x1b[H\x1b[J'), 'cup': (10, b'\x1b[%i%p1%d;%p2%dH'), 'cud1': (11, b'\n'),
         'home': (12, b'\x1b[H')}


def con_flag(gn=0, hc=0, stringhe=(), **valori):
    """An entry with the generic (gn) and hardcopy (hc) flags as given and
    the strings of MOSSE named: each with its usual value, or the one given
    (None: cancelled, as tic writes a string a later entry takes away)."""
    scarti, tabella = [-1] * 13, b''
    for nome in stringhe:
        posto, valore = MOSSE[nome]
        valore = valori.get(nome, valore)
        if valore is None:
            scarti[posto] = -2
        else:
            scarti[posto] = len(tabella)
            tabella += valore + b'\0'
    return voce_piccola(256, booleani=b'\0' * 6 + bytes([gn, hc]), stringhe=scarti, tabella=tabella)


def generiche():
    """A generic entry is opened only where it can clear and move: by cup,
    or by cud1 and home together. Every mix of the four, the flag's other
    values, strings empty or cancelled, and the hardcopy flag beside it."""
    casi = []
    for n in range(len(MOSSE) + 1):
        for stringhe in itertools.combinations(MOSSE, n):
            casi.append((f'generic with {"+".join(stringhe) or "no moves"}', con_flag(gn=1, stringhe=stringhe)))
    for valore in (2, 0x80, 0xfe, 0xff):
        casi.append((f'the generic flag {valore:#x}, no moves', con_flag(gn=valore)))
    casi += [
        ('generic with clear, cud1, home all empty',
         con_flag(gn=1, stringhe=('clear', 'cud1', 'home'), clear=b'', cud1=b'', home=b'')),
        ('generic with clear and a cancelled cup', con_flag(gn=1, stringhe=('clear', 'cup'), cup=None)),
        ('generic with clear, cud1 and a cancelled home',
         con_flag(gn=1, stringhe=('clear', 'cud1', 'home'), home=None)),
        ('hardcopy, no moves', con_flag(hc=1)),
        ('hardcopy and generic, clear and cup', con_flag(gn=1, hc=1, stringhe=('clear', 'cup'))),
        ('hardcopy and generic, no moves', con_flag(gn=1, hc=1)),
    ]
    # Six booleans, so no generic flag, the byte after them 1 (names of an
    # even length leave no padding: the first number's low byte).
    sei = voce_piccola(256, nomi=b'prova|a test entry.', booleani=b'\0' * 6)
    casi.append(('six booleans, the byte after them 1', con_corto(sei, 12 + 20 + 6, 1)))
    return casi


def basi_di_prova():
    basi = []
    for nome in ('xterm-256color', 'linux', 'vt100'):
        for cartella in CARTELLE:
            percorso = os.path.join(cartella, nome[0], nome)
            if os.path.isfile(percorso):
                with open(percorso, 'rb') as f:
                    basi.append((nome, f.read()))
                break
    basi.append(('13 numbers', voce_piccola(256, numeri=13)))
    basi.append(('14 numbers', voce_piccola(256, numeri=14)))
    basi.append(('extended 16777216', voce_piccola(16777216, estesa=True)))
    basi.append(('names of 600 bytes', voce_piccola(88, nomi=b'lunga|' + b'x' * 594)))
    basi.append(('small', voce_piccola(256)))
    return basi


# --- the cases -----------------------------------------------------------------

def tutti(aiuto, nomi, cose, env, riserva=0):
    """Ours and ncurses' answer for each name; what disagrees, as each cosa.
    Where tput falls over on an entry, that entry is broken: ours must pass
    over it and find what the search finds after it, riserva."""
    ours = nostri(aiuto, nomi, env)
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        theirs = list(pool.map(lambda n: ncurses(n, env), nomi))
    errori = []
    for cosa, nostro, loro in zip(cose, ours, theirs):
        if loro == CADE and nostro != riserva:
            errori.append(f'{cosa}: ours {nostro}, where tput falls over and the search goes on to {riserva}')
        elif loro not in (None, CADE) and nostro != loro:
            errori.append(f'{cosa}: ours {nostro}, ncurses {loro}')
    cadute = sum(loro == CADE for loro in theirs)
    if cadute:
        print(f'    tput falls over on {cadute} of these entries; ours passes over them')
    return errori


def installate(aiuto, casa):
    """Every compiled entry of the machine, by every name."""
    nomi = sorted({f for c in CARTELLE if os.path.isdir(c) for _, _, fs in os.walk(c) for f in fs})
    return len(nomi), tutti(aiuto, nomi, [f'installed {nome}' for nome in nomi], ambiente(casa))


def fatte_male(aiuto, radice):
    """Each entry made wrong, in TERMINFO, with a good one of 7 colours
    behind it in ~/.terminfo: an entry ncurses refuses is no entry and the
    search goes on to that one, where an entry it takes stops the search,
    colours or none."""
    casi = sbagliate(basi_di_prova()) + ai_limiti() + generiche()
    cartella, casa = os.path.join(radice, 'fatte-male'), os.path.join(radice, 'casa-di-riserva')
    os.makedirs(os.path.join(cartella, 'q'))
    os.makedirs(os.path.join(casa, '.terminfo', 'q'))
    scrivi(os.path.join(casa, 'riserva'), voce_piccola(7))
    nomi = []
    for i, (_, voce) in enumerate(casi):
        nomi.append(f'q{i}')
        scrivi(os.path.join(cartella, 'q', f'q{i}'), voce)
        os.symlink(os.path.join(casa, 'riserva'), os.path.join(casa, '.terminfo', 'q', f'q{i}'))
    errori = tutti(aiuto, nomi, [cosa for cosa, _ in casi], ambiente(casa, TERMINFO=cartella), riserva=7)
    return len(casi), errori, casi


def scrivi(percorso, voce):
    os.makedirs(os.path.dirname(percorso), exist_ok=True)
    with open(percorso, 'wb') as f:
        f.write(voce)


def luoghi(aiuto, radice):
    """(what, name, variables, expected where ncurses hangs) for each place."""
    buona = voce_piccola(22)
    altra = voce_piccola(33)
    r = radice
    scrivi(f'{r}/ti/p/prova', buona)
    scrivi(f'{r}/casa/.terminfo/p/prova', altra)
    scrivi(f'{r}/casa/.terminfo/s/solo-casa', altra)
    for n in (1, 2, 3):
        os.makedirs(f'{r}/d{n}/n', exist_ok=True)
    scrivi(f'{r}/d2/n/nel-secondo', voce_piccola(44))
    scrivi(f'{r}/d3/n/nel-terzo', voce_piccola(55))
    scrivi(f'{r}/corta/p/prova', buona[:-1])
    scrivi(f'{r}/magia/p/prova', con_corto(buona, 0, 0o433))
    scrivi(f'{r}/esa/70/prova', voce_piccola(66))
    for fifo in ('fifo', 'piena'):
        os.makedirs(f'{r}/{fifo}/p')
        os.mkfifo(f'{r}/{fifo}/p/prova')
    os.makedirs(f'{r}/zero/p')
    os.symlink('/dev/zero', f'{r}/zero/p/prova')
    os.makedirs(f'{r}/cartella/p/prova')
    os.symlink(f'{r}/ti', f'{r}/collegata')
    scrivi(f'{r}/grande/p/prova', buona)
    with open(f'{r}/grande/p/prova', 'r+b') as f:
        f.truncate(64 << 20)  # sparse: the reader must stop long before its end
    # Where a name that climbs out would lead, an entry that would be taken.
    scrivi(f'{r}/x/y', voce_piccola(99))
    scrivi(f'{r}/ti/etc/passwd', voce_piccola(99))
    scrivi(f'{r}/ti/./.nascosta', voce_piccola(77))
    scrivi(f'{r}/ti/p/p:rova', voce_piccola(99))
    os.makedirs(f'{r}/vuota')
    casa, vuota = f'{r}/casa', f'{r}/vuota'
    # Folders named from where the program starts (CWD), whose name's first
    # byte is above 0x7F: a value is empty only where that byte is 0.
    scrivi(f'{r}/\u00e8casa/.terminfo/p/prova', voce_piccola(88))
    scrivi(f'{r}/\u00e8d/p/prova', voce_piccola(89))
    # A folder whose name is one byte, and a name whose first byte is 1.
    scrivi(f'{r}/e/p/prova', voce_piccola(87))
    scrivi(f'{r}/ti/q/q', voce_piccola(85))
    scrivi(f'{r}/ti/\x01/\x01uno', voce_piccola(86))
    # What each finds: ncurses' answer, and ours (where ncurses hangs, the
    # answer without the file it hangs on).
    return [
        ('TERMINFO', 'prova', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 22),
        ('TERMINFO before ~/.terminfo', 'prova', dict(HOME=casa, TERMINFO=f'{r}/ti'), 22),
        ('~/.terminfo', 'prova', dict(HOME=casa), 33),
        ('TERMINFO set and empty: on to ~/.terminfo', 'prova', dict(HOME=casa, TERMINFO=''), 33),
        ('~/.terminfo alone', 'solo-casa', dict(HOME=casa, TERMINFO=f'{r}/ti'), 33),
        ('TERMINFO_DIRS, the second of three', 'nel-secondo',
         dict(HOME=vuota, TERMINFO_DIRS=f'{r}/d1:{r}/d2:{r}/d3'), 44),
        ('TERMINFO_DIRS, the third of three', 'nel-terzo',
         dict(HOME=vuota, TERMINFO_DIRS=f'{r}/d1:{r}/d2:{r}/d3'), 55),
        ('TERMINFO_DIRS with empty components', 'nel-terzo',
         dict(HOME=vuota, TERMINFO_DIRS=f':{r}/d1::{r}/d3:'), 55),
        ('HOME whose first byte is 0xC3, from where it starts', 'prova', dict(HOME='\u00e8casa', CWD=r), 88),
        ('TERMINFO_DIRS whose first byte is 0xC3, from where it starts', 'prova',
         dict(HOME=vuota, TERMINFO_DIRS='\u00e8d', CWD=r), 89),
        ('TERMINFO_DIRS a folder of one letter, from where it starts', 'prova',
         dict(HOME=vuota, TERMINFO_DIRS='e', CWD=r), 87),
        ('TERM whose first byte is 1', '\x01uno', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 86),
        ('TERM of one letter', 'q', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 85),
        ('TERMINFO_DIRS empty, a system entry', 'xterm-256color', dict(HOME=vuota, TERMINFO_DIRS=''), 256),
        ('TERMINFO_DIRS of one empty component', 'xterm-256color', dict(HOME=vuota, TERMINFO_DIRS=':'), 256),
        ('a cut first file, a good one after', 'prova', dict(HOME=casa, TERMINFO=f'{r}/corta'), 33),
        ('a first file of a wrong magic, a good one after', 'prova',
         dict(HOME=casa, TERMINFO=f'{r}/magia'), 33),
        ('the hexadecimal folder in TERMINFO', 'prova', dict(HOME=casa, TERMINFO=f'{r}/esa'), 33),
        ('a FIFO first, a good one after', 'prova', dict(HOME=casa, TERMINFO=f'{r}/fifo'), 33),
        ('a FIFO holding an entry first, a good one after', 'prova', dict(HOME=casa, TERMINFO=f'{r}/piena'), 33,
         f'{r}/piena/p/prova'),
        ('/dev/zero first, a good one after', 'prova', dict(HOME=casa, TERMINFO=f'{r}/zero'), 33),
        ('a folder in the entry\'s place', 'prova', dict(HOME=casa, TERMINFO=f'{r}/cartella'), 33),
        ('TERMINFO a symbolic link to a folder', 'prova', dict(HOME=vuota, TERMINFO=f'{r}/collegata'), 22),
        ('a file of 64 MiB', 'prova', dict(HOME=vuota, TERMINFO=f'{r}/grande'), 22),
        ('TERM climbing out: ../x/y', '../x/y', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 0),
        ('TERM climbing out: ../../x/y', '../../x/y', dict(HOME=vuota, TERMINFO=f'{r}/ti/p'), 0),
        ('TERM a path: /etc/passwd', '/etc/passwd', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 0),
        ('TERM ..', '..', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 0),
        ('TERM .', '.', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 0),
        ('TERM a hidden name, inside the folder', '.nascosta', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 77),
        ('TERM with a colon', 'p:rova', dict(HOME=vuota, TERMINFO=f'{r}/ti'), 0),
    ]


def nei_luoghi(aiuto, radice):
    """Each place's case; where it names a FIFO, a writer holds it open with
    an entry in it (99 colours) while the case runs: only a regular file
    is an entry, whatever a FIFO or a device would give."""
    errori = []
    casi = luoghi(aiuto, radice)
    for cosa, nome, variabili, atteso, *fifo in casi:
        cartella = variabili.pop('CWD', None)
        env = ambiente(variabili.pop('HOME'), **variabili)
        scrittore = None
        if fifo:
            # Read and write: the FIFO opens at once, with no reader yet.
            scrittore = os.open(fifo[0], os.O_RDWR | os.O_NONBLOCK)
            os.write(scrittore, voce_piccola(99))
        try:
            inizio = time.monotonic()
            nostro = nostri(aiuto, [nome], env, limite=LIMITE, cwd=cartella)[0]
            durata = time.monotonic() - inizio
            loro = ncurses(nome, env, cwd=cartella)
        except subprocess.TimeoutExpired:
            errori.append(f'{cosa}: ours hangs (no answer in {LIMITE} s)')
            continue
        finally:
            if scrittore is not None:
                os.close(scrittore)
        if loro is None:
            print(f'    {cosa}: ncurses hangs; ours took {durata:.3f} s')
        errori += giudica(cosa, nostro, loro, atteso)
    return len(casi), errori


def giudica(cosa, nostro, loro, atteso):
    """A case made to find atteso: ncurses must find it (where it answers),
    and so must ours."""
    errori = []
    if loro is not None and loro != atteso:
        errori.append(f'{cosa}: ncurses finds {loro}, where the case was made for {atteso}')
    if nostro != atteso:
        errori.append(f'{cosa}: ours {nostro}, expected {atteso}' + ('' if loro is None else f' (ncurses {loro})'))
    return errori


def parte_con_fifo(programma, radice):
    """The program on a terminal, its entry a FIFO no one writes to: it must
    draw its first screen (a blocking open would wait for ever)."""
    env = ambiente(f'{radice}/vuota', TERMINFO=f'{radice}/fifo', TERM='prova')
    pid, master = pty.fork()
    if pid == 0:
        os.execve(programma, [programma], env)
    visto, inizio = b'', time.monotonic()
    try:
        while b'digita la scelta : ' not in visto and time.monotonic() - inizio < LIMITE:
            pronti, _, _ = select.select([master], [], [], 1)
            if pronti:
                try:
                    visto += os.read(master, 65536)
                except OSError:
                    break
        durata = time.monotonic() - inizio
        if b'digita la scelta : ' not in visto:
            return ['with its entry a FIFO, the program never drew its first screen']
        print(f'    with its entry a FIFO, the program drew its menu in {durata:.3f} s')
        return []
    finally:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.close(master)


def cartella_predefinita(aiuto):
    """An empty component of TERMINFO_DIRS stands for /etc/terminfo, which
    holds no entry on this system: seen only with entries there, so this
    runs in a mount namespace of its own, with a folder of the test's over
    /etc/terminfo. The machine's own /etc/terminfo is never touched."""
    if os.environ.get('RUBRICA_NAMESPACE') != '1':
        prova = subprocess.run(['unshare', '--mount', '--propagation', 'private', 'true'], capture_output=True)
        if prova.returncode != 0:
            print('skipped: no mount namespace can be made here (unshare needs root):',
                  prova.stderr.decode().strip())
            return 77
        return subprocess.run(['unshare', '--mount', '--propagation', 'private', sys.executable,
                               os.path.realpath(__file__), '--cartella-predefinita', aiuto],
                              env=dict(os.environ, RUBRICA_NAMESPACE='1')).returncode
    r = tempfile.mkdtemp(prefix='rubrica-terminfo-')
    try:
        scrivi(f'{r}/etc/p/prova', voce_piccola(11))
        scrivi(f'{r}/etc/s/solo-etc', voce_piccola(11))
        scrivi(f'{r}/d1/p/prova', voce_piccola(44))
        os.makedirs(f'{r}/casa')
        subprocess.run(['mount', '--bind', f'{r}/etc', '/etc/terminfo'], check=True)
        casi = [
            ('an empty component first', 'prova', f':{r}/d1', 11),
            ('an empty component last', 'prova', f'{r}/d1:', 44),
            ('an empty component between', 'prova', f'{r}/vuota::{r}/d1', 11),
            ('no empty component', 'prova', f'{r}/d1', 44),
            ('TERMINFO_DIRS empty: the system folders', 'prova', '', 11),
            ('an entry in /etc/terminfo alone, after TERMINFO_DIRS', 'solo-etc', f'{r}/d1', 11),
        ]
        errori = []
        for cosa, nome, cartelle, atteso in casi:
            env = ambiente(f'{r}/casa', TERMINFO_DIRS=cartelle)
            errori += giudica(cosa, nostri(aiuto, [nome], env)[0], ncurses(nome, env), atteso)
        print(f'TERMINFO_DIRS with /etc/terminfo holding entries: {len(casi)} cases, {len(errori)} disagree')
    finally:
        subprocess.run(['umount', '/etc/terminfo'])
        shutil.rmtree(r)
    for errore in errori:
        print('FAIL: ' + errore)
    return 1 if errori else 0


def main():
    if not shutil.which('tput'):
        print('skipped: tput (ncurses-bin) is missing')
        return 77
    if sys.argv[1] == '--cartella-predefinita':
        return cartella_predefinita(os.path.realpath(sys.argv[2]))
    aiuto, programma = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    radice = tempfile.mkdtemp(prefix='rubrica-terminfo-')
    try:
        os.makedirs(f'{radice}/casa-vuota')
        quanti, errori = installate(aiuto, f'{radice}/casa-vuota')
        print(f'installed entries: {quanti} names, {len(errori)} disagree')
        n, e, casi = fatte_male(aiuto, radice)
        print(f'entries made wrong: {n} cases, {len(e)} disagree')
        errori += e
        if '--write-seeds' in sys.argv:
            cartella = sys.argv[sys.argv.index('--write-seeds') + 1]
            os.makedirs(cartella, exist_ok=True)
            # The fuzzer's first byte chooses: an entry (1), or a name (0).
            # Every fifteenth entry made wrong, and each at a limit of the
            # checks (some are both: each is written once).
            semi = dict.fromkeys(voce for _, voce in casi[::15] + ai_limiti() + generiche())
            for i, voce in enumerate(semi):
                with open(os.path.join(cartella, f'voce-{i:03d}'), 'wb') as f:
                    f.write(b'\1' + voce[:32768])
            for i, nome in enumerate([b'a', b'ab', b'x', b'../x/y', b'..', b'.', b'/x/y', b'.a', b'a:b']):
                with open(os.path.join(cartella, f'nome-{i:03d}'), 'wb') as f:
                    f.write(b'\0' + nome)
        n, e = nei_luoghi(aiuto, radice)
        print(f'places and names: {n} cases, {len(e)} disagree')
        errori += e
        errori += parte_con_fifo(programma, radice)
    finally:
        shutil.rmtree(radice)
    for errore in errori[:40]:
        print('FAIL: ' + errore)
    if len(errori) > 40:
        print(f'... and {len(errori) - 40} more')
    return 1 if errori else 0


if __name__ == '__main__':
    sys.exit(main())
