#!/usr/bin/env python3
"""The session README shows moving, replayed through a pipe: its keys
(docs/sessione.tasti) must still give the screens written beside the picture
(docs/sessione.schermi). When one differs the program has changed what a
user sees there, and the picture shows a program that no longer exists: make
it again with docs/sessione.sh, which writes both.

Usage: sessione_test.py RUBRICA            judges
       sessione_test.py RUBRICA --scrivi   writes docs/sessione.schermi anew
"""
import os
import subprocess
import sys

DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'docs')
TASTI = os.path.join(DOCS, 'sessione.tasti')
SCHERMI = os.path.join(DOCS, 'sessione.schermi')
NOMI = {'Enter': '\r', 'Space': ' '}


def tasti():
    """The session's keys as bytes, in order."""
    scritti = []
    with open(TASTI, encoding='ascii') as righe:
        for riga in righe:
            if riga.startswith('#') or not riga.strip():
                continue
            pausa, tasto = riga.rstrip('\n').split(' ', 1)
            int(pausa)  # every line names its pause
            scritti.append(NOMI.get(tasto, tasto))
            if len(scritti[-1]) != 1:
                sys.exit(f'{TASTI}: {tasto!r} is no key')
    return ''.join(scritti).encode('ascii')


def schermi(programma):
    """The screens the keys give through a pipe, as written beside the picture:
    each clear starts one, under a line with its number."""
    esito = subprocess.run([programma], input=tasti(), stdout=subprocess.PIPE, timeout=60, check=False)
    if esito.returncode != 1:
        sys.exit(f'FAIL: the session did not end by leaving (status {esito.returncode})')
    pezzi = esito.stdout.decode('ascii').split('\f')
    return ''.join(f'--- {n} ---\n{testo}\n' for n, testo in enumerate(pezzi[1:], 1))


def main():
    visti = schermi(sys.argv[1])
    if sys.argv[2:] == ['--scrivi']:
        with open(SCHERMI, 'w', encoding='ascii') as file:
            file.write(visti)
        return 0
    with open(SCHERMI, encoding='ascii') as file:
        attesi = file.read()
    if visti == attesi:
        print(f'ok - README\'s session gives the {attesi.count("--- ")} screens written beside its picture')
        return 0
    vs, at = visti.split('--- '), attesi.split('--- ')
    n = next((i for i in range(max(len(vs), len(at))) if i >= len(vs) or i >= len(at) or vs[i] != at[i]), 0)
    print('FAIL: README\'s session no longer gives the screens of its picture: make the picture again '
          'with docs/sessione.sh')
    print(f'first screen that differs, as written beside the picture:\n--- {at[n] if n < len(at) else "(none)"}')
    print(f'and as the program draws it now:\n--- {vs[n] if n < len(vs) else "(none)"}')
    return 1


if __name__ == '__main__':
    sys.exit(main())
