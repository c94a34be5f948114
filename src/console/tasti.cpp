// The key decoders: the bytes a terminal sends, or the codes the Windows
// console gives, turned into one key per key pressed.
#include "tasti.h"

namespace {

// The two bytes a terminal sends for Backspace, as its settings choose.
const int BYTE_DEL = 127, BYTE_BS = 8;
// The Windows console's prefixes of a key that has no character: 0 for the
// function keys, 224 for the arrows and the keys of their block.
const int PREFISSO_FUNZIONE = 0, PREFISSO_FRECCE = 224;

// Where one key's bytes come from: the source, and what the key before it left.
struct Lettura {
    FonteByte fonte;
    void* contesto;
    Sospeso& sospeso;
};

// The next byte: the one read ahead, if there is one, else from the source.
int prendi(Lettura& da, int attesaMs)
{
    if (da.sospeso.byte != NESSUN_BYTE) {
        int byte = da.sospeso.byte;
        da.sospeso.byte = NESSUN_BYTE;
        return byte;
    }
    return da.fonte(da.contesto, attesaMs);
}

// What follows a byte that is not part of the key goes back for the next key.
void rimanda(int byte, Lettura& da)
{
    if (byte >= 0)
        da.sospeso.byte = byte;
}

bool continuazioneUtf8(int byte) { return byte >= 0x80 && byte <= 0xBF; }

// The number of continuation bytes a UTF-8 lead byte announces; 0 for a byte
// that cannot start a character (a stray continuation, C0, C1, F5 to FF).
int seguitoUtf8(int primo)
{
    if (primo >= 0xC2 && primo <= 0xDF)
        return 1;
    if (primo >= 0xE0 && primo <= 0xEF)
        return 2;
    if (primo >= 0xF0 && primo <= 0xF4)
        return 3;
    return 0;
}

const long BOM = 0xFEFF;

// Reads the rest of the UTF-8 character that primo starts and returns its code
// point, or -1 when it is cut short (what cut it goes back for the next key).
long leggiUtf8(int primo, Lettura& da)
{
    int resto = seguitoUtf8(primo);
    long codice = primo & (0x3F >> resto);
    for (; resto > 0; --resto) {
        int byte = prendi(da, ATTESA_SEGUITO_MS);
        if (!continuazioneUtf8(byte)) {
            rimanda(byte, da);
            return -1;
        }
        codice = codice << 6 | (byte & 0x3F);
    }
    return codice;
}

int decodificaUtf8(int primo, Lettura& da)
{
    leggiUtf8(primo, da);
    return TASTO_SPECIALE;
}

// CSI: ESC [ , parameter and intermediate bytes (0x20 to 0x3F), one final byte
// (0x40 to 0x7E). The Linux console sends F1 to F5 as ESC [ [ and a letter.
int decodificaCsi(Lettura& da)
{
    int byte = prendi(da, ATTESA_SEGUITO_MS);
    if (byte == '[') {
        prendi(da, ATTESA_SEGUITO_MS);
        return TASTO_SPECIALE;
    }
    while (byte >= 0x20 && byte <= 0x3F)
        byte = prendi(da, ATTESA_SEGUITO_MS);
    if (!(byte >= 0x40 && byte <= 0x7E))
        rimanda(byte, da);
    return TASTO_SPECIALE;
}

int decodificaEscape(Lettura& da)
{
    int byte = prendi(da, ATTESA_SEGUITO_MS);
    if (byte < 0)
        return TASTO_ESC;
    // Some terminals send Alt+arrow as ESC ESC [ ...; two quick Escapes are one key too.
    if (byte == TASTO_ESC) {
        byte = prendi(da, ATTESA_SEGUITO_MS);
        if (byte != '[' && byte != 'O') {
            rimanda(byte, da);
            return TASTO_SPECIALE;
        }
    }
    if (byte == '[')
        return decodificaCsi(da);
    if (byte == 'O') {
        // SS3: one more byte (F1 to F4, keypad arrows); alone it was Alt+O.
        prendi(da, ATTESA_SEGUITO_MS);
        return TASTO_SPECIALE;
    }
    if (byte >= 0x80)
        return decodificaUtf8(byte, da);
    return TASTO_SPECIALE; // Alt+key
}

// At the start of a text: passes over its byte-order mark, if it has one.
// Returns NESSUN_BYTE when decoding goes on as usual; else the first key,
// read whole: another character that is no ASCII, or the end of input.
int saltaBom(Lettura& da)
{
    int byte = prendi(da, -1);
    if (byte == FINE_INGRESSO)
        return byte;
    if (byte < 0x80) {
        rimanda(byte, da);
        return NESSUN_BYTE;
    }
    return leggiUtf8(byte, da) == BOM ? NESSUN_BYTE : TASTO_SPECIALE;
}

} // namespace

int decodificaTasto(FonteByte fonte, void* contesto, Sospeso& sospeso, bool daTesto)
{
    Lettura da{fonte, contesto, sospeso};
    if (sospeso.primo) {
        sospeso.primo = false;
        int primo = daTesto ? saltaBom(da) : NESSUN_BYTE;
        if (primo != NESSUN_BYTE)
            return primo;
    }
    int byte = prendi(da, -1);
    // The LF of a CR LF ends the line the CR already ended. It is dropped only
    // when it comes, so the CR's Enter never waits to see what follows.
    if (sospeso.dopoCr && byte == '\n')
        byte = prendi(da, -1);
    sospeso.dopoCr = daTesto && byte == '\r';
    if (byte == '\r' || byte == '\n')
        return TASTO_INVIO;
    if (byte == BYTE_DEL || byte == BYTE_BS)
        return TASTO_CANCELLA;
    if (byte == TASTO_ESC)
        return decodificaEscape(da);
    if (byte >= 0x80)
        return decodificaUtf8(byte, da);
    return byte; // a plain ASCII key, or FINE_INGRESSO
}

int decodificaCodiceConsole(FonteByte fonte, void* contesto)
{
    int codice = fonte(contesto, -1);
    if (codice == PREFISSO_FUNZIONE || codice == PREFISSO_FRECCE) {
        // The second code names the key; read it so that it is not taken for one.
        if (fonte(contesto, -1) == FINE_INGRESSO)
            return FINE_INGRESSO;
        return TASTO_SPECIALE;
    }
    return codice;
}

int minuscola(int tasto)
{
    if (tasto >= 'A' && tasto <= 'Z')
        return tasto - 'A' + 'a';
    return tasto;
}
