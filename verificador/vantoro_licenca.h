/*
 * libvantoro-licenca: checks a Vantoro licence file offline (docs/licence-file.md).
 *
 * A product reads the licence file and the vendor's public key(s), opens the file against the
 * keys (format and Ed25519 signature), then asks whether its machine may use a module on a date.
 *
 * Ownership and memory: the library allocates nothing and keeps no state of its own (libsodium
 * initialises itself on the first call). Every structure is the caller's, and may live on the
 * stack. A `vantoro_licenca` refers to the bytes it was opened on: its texts point into them, so
 * those bytes must outlive it and stay unchanged. Texts it hands out are not NUL-terminated.
 * Functions are reentrant: different threads may use different structures at once, and may share
 * a structure that none of them changes.
 */
#ifndef VANTORO_LICENCA_H
#define VANTORO_LICENCA_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A larger file is refused before it is read further. */
#define VANTORO_LICENCA_TAMANHO_MAXIMO 65536u

/* Every outcome; the numbers are the exit codes of the command vantoro-licenca. */
typedef enum vantoro_licenca_resultado {
    VANTORO_LICENCA_VALIDA = 0,
    VANTORO_LICENCA_MODULO_VENCIDO = 1,
    VANTORO_LICENCA_MAQUINA_FORA = 2,
    VANTORO_LICENCA_MODULO_FORA = 3,
    VANTORO_LICENCA_ASSINATURA_INVALIDA = 4,
    VANTORO_LICENCA_CHAVE_DESCONHECIDA = 5,
    VANTORO_LICENCA_MALFORMADA = 6
} vantoro_licenca_resultado;

/* A calendar date. Dates compare as ano, then mes, then dia. */
typedef struct vantoro_licenca_data {
    int ano, mes, dia;
} vantoro_licenca_data;

/* A piece of the file's bytes: `tamanho` bytes from `inicio`, not NUL-terminated. */
typedef struct vantoro_licenca_texto {
    const char* inicio;
    size_t tamanho;
} vantoro_licenca_texto;

/* A trusted public key and its id, which is computed from the key, never read from a file. */
typedef struct vantoro_licenca_chave {
    unsigned char publica[32];
    char id[17]; /* 16 lowercase hex digits and a NUL */
} vantoro_licenca_chave;

/* An opened file. The fields are set only when it opened as VANTORO_LICENCA_VALIDA (or was read by
   vantoro_licenca_analisar), except `chave_id` (also set for an unknown key or a wrong signature)
   and `linha`/`motivo` (set for a malformed file). Members starting with `p_` are private. */
typedef struct vantoro_licenca {
    unsigned long long numero;
    vantoro_licenca_data emissao;
    char chave_id[17];
    vantoro_licenca_texto cliente;
    vantoro_licenca_texto nome;
    size_t quantas_maquinas;
    size_t quantos_modulos;
    /* Malformed file: the 1-based line at fault (0 for the file as a whole) and why, a static
       Portuguese text such as "data de emissão inválida". NULL otherwise. */
    unsigned linha;
    const char* motivo;

    vantoro_licenca_resultado p_estado;
    const char* p_maquinas;  /* first "maquina: " line */
    const char* p_modulos;   /* first "modulo: " line */
    const char* p_assinados; /* end of the signed bytes, the "assinatura: " line */
    unsigned char p_assinatura[64];
} vantoro_licenca;

/* Makes a trusted key of the 32 bytes of an Ed25519 public key, computing its id. */
void vantoro_licenca_chave_de_bytes(vantoro_licenca_chave* chave, const unsigned char publica[32]);

/* Makes a trusted key of the text of a public key file: the base64 of the 32 bytes (44 characters,
   standard alphabet, padded), then LF (which may be missing). 0 on success, -1 otherwise. */
int vantoro_licenca_chave_de_texto(vantoro_licenca_chave* chave, const char* texto, size_t tamanho);

/* Reads a public key file (see above). 0 on success; -1 when it could not be read (errno tells
   why); -2 when it is not a key file. */
int vantoro_licenca_chave_de_arquivo(vantoro_licenca_chave* chave, const char* caminho);

/* Reads a whole file into `buffer`, never more than `capacidade` bytes, and sets *tamanho to the
   bytes read. 0: the whole file; 1: the file is larger than `capacidade` (the rest is not read;
   give the library a buffer one byte larger than a licence may be, and it refuses such a file as
   malformed); -1: could not be read (errno tells why). */
int vantoro_licenca_ler_arquivo(const char* caminho, void* buffer, size_t capacidade, size_t* tamanho);

/* Opens a licence file's bytes: checks the format, finds the key whose id the file names among
   `chaves` (`quantas` of them; NULL when 0) and checks the signature with it. Returns
   VANTORO_LICENCA_VALIDA, _MALFORMADA (a file larger than VANTORO_LICENCA_TAMANHO_MAXIMO is refused
   before it is parsed), _CHAVE_DESCONHECIDA or _ASSINATURA_INVALIDA; the queries below answer that
   same outcome until the file opens as valid. */
vantoro_licenca_resultado vantoro_licenca_abrir(vantoro_licenca* licenca, const void* bytes, size_t tamanho,
                                                const vantoro_licenca_chave* chaves, size_t quantas);

/* Reads the fields without checking the signature, for showing what a file says; never for a
   decision: the queries of a file read this way answer VANTORO_LICENCA_ASSINATURA_INVALIDA.
   Returns VANTORO_LICENCA_VALIDA when the format is right, _MALFORMADA otherwise. */
vantoro_licenca_resultado vantoro_licenca_analisar(vantoro_licenca* licenca, const void* bytes,
                                                   size_t tamanho);

/* May machine `serial` use module `modulo` on `data`? Serial and module code are NUL-terminated
   and compared byte for byte with the file's. A module may be used on dates strictly before its
   expiry date; a module listed twice counts with its latest expiry date. `modulo` NULL asks
   whether the machine may use any module of the file on `data`.
   Returns VANTORO_LICENCA_VALIDA, _MODULO_VENCIDO, _MAQUINA_FORA or _MODULO_FORA, or the outcome of
   opening the file when that was not VALIDA. `vencimento` (may be NULL) receives the expiry date
   that decided, for VALIDA and MODULO_VENCIDO (with `modulo` NULL: the file's latest). */
vantoro_licenca_resultado vantoro_licenca_consultar(const vantoro_licenca* licenca, const char* serial,
                                                    const char* modulo, vantoro_licenca_data data,
                                                    vantoro_licenca_data* vencimento);

/* Walks the machines (or the modules) of an opened file: set *posicao to NULL, then each call
   gives the next one and returns 1, or returns 0 after the last (or for a file that did not open). */
int vantoro_licenca_proxima_maquina(const vantoro_licenca* licenca, const char** posicao,
                                    vantoro_licenca_texto* serial);
int vantoro_licenca_proximo_modulo(const vantoro_licenca* licenca, const char** posicao,
                                   vantoro_licenca_texto* codigo, vantoro_licenca_data* vencimento);

/* Reads a date written AAAA-MM-DD (a real calendar date, year 0001 to 9999): 0, or -1 when the
   text is not one. */
int vantoro_licenca_data_de_texto(vantoro_licenca_data* data, const char* texto);

/* The outcome in a few Portuguese words ("válida", "módulo vencido", ...); a static text. */
const char* vantoro_licenca_resultado_texto(vantoro_licenca_resultado resultado);

#ifdef __cplusplus
}
#endif

#endif
