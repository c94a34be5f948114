#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: scripted sessions that reach deep states."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
os.makedirs(here, exist_ok=True)


def add(cognome, nome, numero):
    return f"a{cognome}\r{nome}\r{numero}\r "


seeds = {
    "add_browse_search_delete": add("Rossi", "Mario", "+39 333")
    + add("rossi", "anna", "0012")
    + add("D'Amico", "Rita", "5")
    + add("de luca", "Nino", "7")
    + "v    "
    + "cROSSI\r   "
    + "cros\r "
    + "drossi\rns "
    + "dnessuno\r "
    + "e",
    "equal_records": add("verdi", "luca", "1") * 3 + "dverdi\rnnn" + "dverdi\rs " + "v  e",
    "editing_keys": "a\x7fRo55\bssi\r\r\x1b[A\x1b[3~mario\x1bx\r+39-333\x7f4\r \x1bOP\x1b[21~\xc3\xa8xe",
    "empty_book": "v c d \x1b\x1b[1;5Cxe",
    # 0xFF then 9: the fuzzer starts on a book of 999 records.
    "full_book_prefilled": "\xff\x09"
    + add("ultimo", "ammesso", "1")
    + add("ultimo", "escluso", "2")
    + "cultimo\r  "
    + "dca\rs "
    + "v" + " " * 999
    + "e",
}

for nome, tasti in seeds.items():
    with open(os.path.join(here, nome), "wb") as f:
        f.write(tasti.encode("latin-1"))
