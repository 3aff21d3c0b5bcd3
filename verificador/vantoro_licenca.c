/* The licence file's reader and checker (format: docs/licence-file.md). */
#include "vantoro_licenca.h"

#include <errno.h>
#include <sodium.h>
#include <stdio.h>
#include <string.h>

static const char cabecalho[] = "VANTORO-LICENCA 1";

/* The fields, in their order, and the steps of the reading: one field each up to the first
   machine, then more machines or the first module, then more modules or the signature. */
enum campo { NUMERO, EMISSAO, CHAVE, CLIENTE, NOME, MAQUINA, MODULO, ASSINATURA };
enum etapa {
    E_NUMERO,
    E_EMISSAO,
    E_CHAVE,
    E_CLIENTE,
    E_NOME,
    E_MAQUINA,
    E_MAQUINA_OU_MODULO,
    E_MODULO_OU_ASSINATURA,
    E_FIM
};

/* Each field's line starts with its name, a colon and a space. */
static const char* const prefixos[] = {
    "numero: ", "emissao: ", "chave: ", "cliente: ", "nome: ", "maquina: ", "modulo: ", "assinatura: "};
static const size_t tamanhos[] = {8, 9, 7, 9, 6, 9, 8, 12}; /* of the prefixes above */

static const char* const vazio[] = {
    "o número do arquivo está vazio", "a data de emissão está vazia", "o id da chave está vazio",
    "o campo cliente está vazio",     "o campo nome está vazio",      "o serial da máquina está vazio",
    "o campo modulo está vazio",      "a assinatura está vazia",
};

/* Why a line that is not a field allowed at its step is refused (or the file that ends there). */
static const char* const esperado[] = {
    "esperado o campo numero",
    "esperado o campo emissao",
    "esperado o campo chave",
    "esperado o campo cliente",
    "esperado o campo nome",
    "esperado o campo maquina",
    "esperado o campo maquina ou modulo",
    "esperado o campo modulo ou assinatura",
};

typedef struct linha {
    const char* inicio;
    size_t tamanho; /* without its LF */
} linha;

static vantoro_licenca_resultado malformada(vantoro_licenca* l, unsigned numero, const char* motivo) {
    memset(l, 0, sizeof *l);
    l->linha = numero;
    l->motivo = motivo;
    l->p_estado = VANTORO_LICENCA_MALFORMADA;
    return VANTORO_LICENCA_MALFORMADA;
}

/* Eight bytes of printable ASCII (0x20 to 0x7e), tested at once: the bulk of a large file, its
   machines' lines, is checked at the cost of libsodium's hash of the same bytes or less. */
static int imprimiveis(const unsigned char* s) {
    const unsigned long long um = 0x0101010101010101ull, alto = 0x8080808080808080ull;
    unsigned long long w;
    memcpy(&w, s, sizeof w);
    /* High bit of a byte below 0x20 (borrow), or of one at or above 0x7f (carry, or its own). */
    return (((w - um * 0x20) & ~w) | ((w + um) | w)) & alto ? 0 : 1;
}

/* One line from `s` (`n` bytes to the end of the file): its length up to its LF (or to the end,
   when it has none) in *tamanho, its bytes checked on the way: UTF-8, and no control character (C0,
   DEL or C1), a CR above all, since a file that went through a CRLF conversion must not pass for
   the one that was signed. NULL, or why the line is refused. */
static const char* le_linha(const unsigned char* s, size_t n, size_t* tamanho) {
    size_t i = 0;
    *tamanho = n;
    while (i < n) {
        unsigned c = s[i];
        unsigned long cp;
        size_t tam, k;
        if (n - i >= 8 && imprimiveis(s + i)) {
            i += 8;
            continue;
        }
        if (c == '\n') {
            *tamanho = i;
            return NULL;
        }
        if (c < 0x80) {
            if (c == '\r')
                return "a linha tem um CR (as linhas terminam só com LF)";
            if (c < 0x20 || c == 0x7f)
                return "a linha tem um caractere de controle";
            ++i;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf) {
            tam = 2;
            cp = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            tam = 3;
            cp = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            tam = 4;
            cp = c & 0x07u;
        } else {
            return "a linha não é texto UTF-8 válido";
        }
        if (n - i < tam)
            return "a linha não é texto UTF-8 válido";
        for (k = 1; k < tam; ++k) {
            if ((s[i + k] & 0xc0u) != 0x80u)
                return "a linha não é texto UTF-8 válido";
            cp = (cp << 6) | (s[i + k] & 0x3fu);
        }
        if ((tam == 3 && cp < 0x800) || (cp >= 0xd800 && cp <= 0xdfff) ||
            (tam == 4 && (cp < 0x10000 || cp > 0x10ffff)))
            return "a linha não é texto UTF-8 válido";
        if (cp <= 0x9f)
            return "a linha tem um caractere de controle";
        i += tam;
    }
    return NULL;
}

static int digito(char c) {
    return c >= '0' && c <= '9';
}

static int dias_do_mes(int ano, int mes) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mes == 2 && ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0))
        return 29;
    return dias[mes - 1];
}

static int le_data(vantoro_licenca_data* d, const char* s, size_t n) {
    static const char forma[] = "9999-99-99";
    size_t i;
    if (n != 10)
        return -1;
    for (i = 0; i < 10; ++i) {
        if (forma[i] == '9' ? !digito(s[i]) : s[i] != '-')
            return -1;
    }
    d->ano = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    d->mes = (s[5] - '0') * 10 + (s[6] - '0');
    d->dia = (s[8] - '0') * 10 + (s[9] - '0');
    if (d->ano < 1 || d->mes < 1 || d->mes > 12 || d->dia < 1 || d->dia > dias_do_mes(d->ano, d->mes))
        return -1;
    return 0;
}

static int compara_datas(vantoro_licenca_data a, vantoro_licenca_data b) {
    if (a.ano != b.ano)
        return a.ano < b.ano ? -1 : 1;
    if (a.mes != b.mes)
        return a.mes < b.mes ? -1 : 1;
    if (a.dia != b.dia)
        return a.dia < b.dia ? -1 : 1;
    return 0;
}

/* Whether the line starts with the `n` bytes of `prefixo`; most lines of a large file are
   machines', so the first eight bytes are compared at once. */
static int comeca_com(linha ln, const char* prefixo, size_t n) {
    size_t i = 0;
    if (ln.tamanho < n)
        return 0;
    if (n >= 8) {
        unsigned long long a, b;
        memcpy(&a, ln.inicio, sizeof a);
        memcpy(&b, prefixo, sizeof b);
        if (a != b)
            return 0;
        i = 8;
    }
    for (; i < n; ++i) {
        if (ln.inicio[i] != prefixo[i])
            return 0;
    }
    return 1;
}

/* The value of `campo: valor`, or NULL when the line is another field. */
static const char* valor(linha ln, enum campo c, size_t* tamanho) {
    const size_t n = tamanhos[c];
    if (!comeca_com(ln, prefixos[c], n))
        return NULL;
    *tamanho = ln.tamanho - n;
    return ln.inicio + n;
}

/* `campo:` alone: the field is there and empty. */
static int so_o_nome(linha ln, enum campo c) {
    const size_t n = tamanhos[c] - 1;
    return ln.tamanho == n && comeca_com(ln, prefixos[c], n);
}

static const char* le_numero(unsigned long long* numero, const char* s, size_t n) {
    size_t i;
    if (n < 1 || n > 18 || s[0] == '0')
        return "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)";
    *numero = 0;
    for (i = 0; i < n; ++i) {
        if (!digito(s[i]))
            return "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)";
        *numero = *numero * 10u + (unsigned)(s[i] - '0');
    }
    return NULL;
}

static const char* le_chave_id(char id[17], const char* s, size_t n) {
    size_t i;
    if (n != 16)
        return "id de chave inválido (16 algarismos hexadecimais minúsculos)";
    for (i = 0; i < 16; ++i) {
        if (!digito(s[i]) && !(s[i] >= 'a' && s[i] <= 'f'))
            return "id de chave inválido (16 algarismos hexadecimais minúsculos)";
    }
    memcpy(id, s, 16);
    id[16] = '\0';
    return NULL;
}

/* libsodium picks its fastest code when it starts; it fails only when it cannot take its lock or
   reach the system's random source, and checking a signature needs neither. */
static void inicia_sodium(void) {
    if (sodium_init() < 0)
        return;
}

static int digito_base64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || digito(c) || c == '+' || c == '/';
}

/* Exactly the standard, padded spelling of `tamanho_saida` bytes. The alphabet is checked here:
   libsodium 1.0.18 takes any byte from 0x80 up for "/", which would give a signature a second
   spelling (a changed file that still verifies). libsodium refuses padding bits that are not zero. */
static int base64(unsigned char* saida, size_t tamanho_saida, const char* s, size_t n) {
    const size_t enchimento = (3 - tamanho_saida % 3) % 3;
    size_t lidos = 0, i;
    const char* fim = NULL;
    if (n != (tamanho_saida + 2) / 3 * 4)
        return -1;
    for (i = 0; i < n; ++i) {
        if (i < n - enchimento ? !digito_base64(s[i]) : s[i] != '=')
            return -1;
    }
    if (sodium_base642bin(saida, tamanho_saida, s, n, NULL, &lidos, &fim, sodium_base64_VARIANT_ORIGINAL) !=
        0)
        return -1;
    return fim == s + n && lidos == tamanho_saida ? 0 : -1;
}

/* The module line's value: expiry date, one space, code (not empty). */
static const char* le_modulo(const char* s, size_t n, vantoro_licenca_data* vencimento,
                             vantoro_licenca_texto* codigo) {
    if (n < 10 || le_data(vencimento, s, 10) != 0 || (n > 10 && s[10] != ' '))
        return "data de vencimento do módulo inválida (AAAA-MM-DD, um espaço e o código)";
    if (n <= 11)
        return "o código do módulo está vazio";
    codigo->inicio = s + 11;
    codigo->tamanho = n - 11;
    return NULL;
}

/* The field a line holds among those allowed at step `e` (its value in *v, *n), or -1. */
static int campo_da_linha(linha ln, enum etapa e, const char** v, size_t* n) {
    enum campo um = (enum campo)e, outro = (enum campo)e;
    if (e == E_MAQUINA_OU_MODULO) {
        um = MAQUINA;
        outro = MODULO;
    } else if (e == E_MODULO_OU_ASSINATURA) {
        um = MODULO;
        outro = ASSINATURA;
    }
    if ((*v = valor(ln, um, n)) != NULL)
        return (int)um;
    if ((*v = valor(ln, outro, n)) != NULL)
        return (int)outro;
    if (so_o_nome(ln, um))
        return -(int)um - 2;
    if (so_o_nome(ln, outro))
        return -(int)outro - 2;
    return -1;
}

/* One line after the first, at step *e, which moves on to the next line's step. NULL, or why the
   line is refused. */
static const char* le_campo(vantoro_licenca* l, linha ln, enum etapa* e) {
    const char* v = NULL;
    size_t n = 0;
    vantoro_licenca_data vencimento;
    vantoro_licenca_texto codigo;
    int c = campo_da_linha(ln, *e, &v, &n);

    if (c == -1)
        return esperado[*e];
    if (c < 0)
        return vazio[-c - 2];
    if (n == 0)
        return vazio[c];
    switch ((enum campo)c) {
    case NUMERO:
        *e = E_EMISSAO;
        return le_numero(&l->numero, v, n);
    case EMISSAO:
        *e = E_CHAVE;
        return le_data(&l->emissao, v, n) == 0 ? NULL : "data de emissão inválida (AAAA-MM-DD)";
    case CHAVE:
        *e = E_CLIENTE;
        return le_chave_id(l->chave_id, v, n);
    case CLIENTE:
        *e = E_NOME;
        l->cliente.inicio = v;
        l->cliente.tamanho = n;
        return NULL;
    case NOME:
        *e = E_MAQUINA;
        l->nome.inicio = v;
        l->nome.tamanho = n;
        return NULL;
    case MAQUINA:
        *e = E_MAQUINA_OU_MODULO;
        if (l->p_maquinas == NULL)
            l->p_maquinas = ln.inicio;
        ++l->quantas_maquinas;
        return NULL;
    case MODULO:
        *e = E_MODULO_OU_ASSINATURA;
        if (l->p_modulos == NULL)
            l->p_modulos = ln.inicio;
        ++l->quantos_modulos;
        return le_modulo(v, n, &vencimento, &codigo);
    case ASSINATURA:
        *e = E_FIM;
        l->p_assinados = ln.inicio;
        return base64(l->p_assinatura, sizeof l->p_assinatura, v, n) == 0
                   ? NULL
                   : "a assinatura não é o base64 de 64 bytes (88 caracteres)";
    }
    return esperado[*e];
}

/* "VANTORO-LICENCA" and another number: a file of a later format, not a damaged one. */
static int outra_versao(linha ln) {
    const size_t n = sizeof cabecalho - 2;
    size_t i;
    if (ln.tamanho <= n || memcmp(ln.inicio, cabecalho, n) != 0)
        return 0;
    for (i = n; i < ln.tamanho; ++i) {
        if (!digito(ln.inicio[i]))
            return 0;
    }
    return 1;
}

vantoro_licenca_resultado vantoro_licenca_analisar(vantoro_licenca* l, const void* bytes, size_t tamanho) {
    const char* p = (const char*)bytes;
    const char* fim;
    enum etapa e = E_NUMERO;
    unsigned numero = 0;

    if (tamanho > VANTORO_LICENCA_TAMANHO_MAXIMO)
        return malformada(l, 0, "o arquivo tem mais de 65536 bytes");
    if (tamanho == 0)
        return malformada(l, 1, "o arquivo está vazio");
    memset(l, 0, sizeof *l);
    fim = p + tamanho;
    while (p < fim) {
        linha ln;
        const char* motivo;
        ln.inicio = p;
        ++numero;
        if (e == E_FIM)
            return malformada(l, numero, "há dados depois da assinatura");
        if ((motivo = le_linha((const unsigned char*)p, (size_t)(fim - p), &ln.tamanho)) != NULL)
            return malformada(l, numero, motivo);
        if (p + ln.tamanho == fim)
            return malformada(l, numero, "a linha não termina com LF");
        if (numero == 1) {
            if (ln.tamanho != sizeof cabecalho - 1 || memcmp(p, cabecalho, ln.tamanho) != 0)
                return malformada(l, 1,
                                  outra_versao(ln)
                                      ? "versão do formato desconhecida (este verificador lê a versão 1)"
                                      : "a primeira linha não é VANTORO-LICENCA 1");
        } else if ((motivo = le_campo(l, ln, &e)) != NULL) {
            return malformada(l, numero, motivo);
        }
        p += ln.tamanho + 1;
    }
    if (e != E_FIM)
        return malformada(l, numero + 1, esperado[e]);
    l->p_estado = VANTORO_LICENCA_ASSINATURA_INVALIDA; /* until the signature is checked */
    return VANTORO_LICENCA_VALIDA;
}

/* Only a file that opened, or was read, is walked. */
static int proxima_linha(const char* de, const char* ate, const char** posicao, size_t prefixo, linha* ln) {
    const char* p = *posicao == NULL ? de : *posicao;
    const char* lf;
    if (de == NULL || p >= ate)
        return 0;
    lf = (const char*)memchr(p, '\n', (size_t)(ate - p));
    ln->inicio = p + prefixo;
    ln->tamanho = (size_t)(lf - p) - prefixo;
    *posicao = lf + 1;
    return 1;
}

int vantoro_licenca_proxima_maquina(const vantoro_licenca* l, const char** posicao,
                                    vantoro_licenca_texto* serial) {
    linha ln;
    if (!proxima_linha(l->p_maquinas, l->p_modulos, posicao, sizeof "maquina: " - 1, &ln))
        return 0;
    serial->inicio = ln.inicio;
    serial->tamanho = ln.tamanho;
    return 1;
}

int vantoro_licenca_proximo_modulo(const vantoro_licenca* l, const char** posicao,
                                   vantoro_licenca_texto* codigo, vantoro_licenca_data* vencimento) {
    linha ln;
    if (!proxima_linha(l->p_modulos, l->p_assinados, posicao, sizeof "modulo: " - 1, &ln))
        return 0;
    return le_modulo(ln.inicio, ln.tamanho, vencimento, codigo) == NULL;
}

static int mesmo_texto(vantoro_licenca_texto t, const char* s, size_t n) {
    return t.tamanho == n && memcmp(t.inicio, s, n) == 0;
}

vantoro_licenca_resultado vantoro_licenca_consultar(const vantoro_licenca* l, const char* serial,
                                                    const char* modulo, vantoro_licenca_data data,
                                                    vantoro_licenca_data* vencimento) {
    const char* posicao = NULL;
    vantoro_licenca_texto texto;
    vantoro_licenca_data ate, ultimo = {0, 0, 0};
    const size_t tamanho_serial = serial != NULL ? strlen(serial) : 0;
    const size_t tamanho_modulo = modulo != NULL ? strlen(modulo) : 0;
    int achou = 0;

    if (l->p_estado != VANTORO_LICENCA_VALIDA)
        return l->p_estado;
    while (serial != NULL && !achou && vantoro_licenca_proxima_maquina(l, &posicao, &texto))
        achou = mesmo_texto(texto, serial, tamanho_serial);
    if (!achou)
        return VANTORO_LICENCA_MAQUINA_FORA;
    achou = 0;
    posicao = NULL;
    while (vantoro_licenca_proximo_modulo(l, &posicao, &texto, &ate)) {
        if (modulo != NULL && !mesmo_texto(texto, modulo, tamanho_modulo))
            continue;
        if (!achou || compara_datas(ate, ultimo) > 0)
            ultimo = ate;
        achou = 1;
    }
    if (!achou)
        return VANTORO_LICENCA_MODULO_FORA;
    if (vencimento != NULL)
        *vencimento = ultimo;
    return compara_datas(data, ultimo) < 0 ? VANTORO_LICENCA_VALIDA : VANTORO_LICENCA_MODULO_VENCIDO;
}

vantoro_licenca_resultado vantoro_licenca_abrir(vantoro_licenca* l, const void* bytes, size_t tamanho,
                                                const vantoro_licenca_chave* chaves, size_t quantas) {
    vantoro_licenca_resultado r = vantoro_licenca_analisar(l, bytes, tamanho);
    char chave_id[17];
    size_t i;

    if (r != VANTORO_LICENCA_VALIDA)
        return r;
    inicia_sodium();
    r = VANTORO_LICENCA_CHAVE_DESCONHECIDA;
    for (i = 0; i < quantas && r != VANTORO_LICENCA_VALIDA; ++i) {
        if (strcmp(chaves[i].id, l->chave_id) != 0)
            continue;
        r = crypto_sign_verify_detached(l->p_assinatura, (const unsigned char*)bytes,
                                        (size_t)(l->p_assinados - (const char*)bytes), chaves[i].publica) == 0
                ? VANTORO_LICENCA_VALIDA
                : VANTORO_LICENCA_ASSINATURA_INVALIDA;
    }
    if (r != VANTORO_LICENCA_VALIDA) {
        /* Nothing of a file that did not verify may be taken for true; its key id names the key
           that is missing, or that did not match. */
        memcpy(chave_id, l->chave_id, sizeof chave_id);
        memset(l, 0, sizeof *l);
        memcpy(l->chave_id, chave_id, sizeof chave_id);
    }
    l->p_estado = r;
    return r;
}

void vantoro_licenca_chave_de_bytes(vantoro_licenca_chave* chave, const unsigned char publica[32]) {
    unsigned char hash[32];
    inicia_sodium();
    memcpy(chave->publica, publica, sizeof chave->publica);
    crypto_generichash(hash, sizeof hash, publica, 32, NULL, 0);
    sodium_bin2hex(chave->id, sizeof chave->id, hash, 8);
}

int vantoro_licenca_chave_de_texto(vantoro_licenca_chave* chave, const char* texto, size_t tamanho) {
    unsigned char publica[32];
    if (tamanho == 45 && texto[44] == '\n')
        tamanho = 44;
    inicia_sodium();
    if (tamanho != 44 || base64(publica, sizeof publica, texto, tamanho) != 0) {
        memset(chave, 0, sizeof *chave);
        return -1;
    }
    vantoro_licenca_chave_de_bytes(chave, publica);
    return 0;
}

int vantoro_licenca_ler_arquivo(const char* caminho, void* buffer, size_t capacidade, size_t* tamanho) {
    FILE* f = fopen(caminho, "rb");
    size_t lidos;
    int resultado = 0, erro;
    char a_mais;

    if (f == NULL)
        return -1;
    lidos = fread(buffer, 1, capacidade, f);
    if (lidos == capacidade && fread(&a_mais, 1, 1, f) == 1)
        resultado = 1;
    else if (ferror(f))
        resultado = -1;
    erro = errno;
    fclose(f);
    errno = erro;
    *tamanho = lidos;
    return resultado;
}

int vantoro_licenca_chave_de_arquivo(vantoro_licenca_chave* chave, const char* caminho) {
    char texto[64];
    size_t tamanho = 0;
    int lido = vantoro_licenca_ler_arquivo(caminho, texto, sizeof texto, &tamanho);
    memset(chave, 0, sizeof *chave);
    if (lido < 0)
        return -1;
    return lido == 0 && vantoro_licenca_chave_de_texto(chave, texto, tamanho) == 0 ? 0 : -2;
}

int vantoro_licenca_data_de_texto(vantoro_licenca_data* data, const char* texto) {
    return le_data(data, texto, strlen(texto));
}

const char* vantoro_licenca_resultado_texto(vantoro_licenca_resultado resultado) {
    switch (resultado) {
    case VANTORO_LICENCA_VALIDA:
        return "válida";
    case VANTORO_LICENCA_MODULO_VENCIDO:
        return "módulo vencido";
    case VANTORO_LICENCA_MAQUINA_FORA:
        return "máquina fora do arquivo";
    case VANTORO_LICENCA_MODULO_FORA:
        return "módulo fora do arquivo";
    case VANTORO_LICENCA_ASSINATURA_INVALIDA:
        return "assinatura inválida";
    case VANTORO_LICENCA_CHAVE_DESCONHECIDA:
        return "chave desconhecida";
    case VANTORO_LICENCA_MALFORMADA:
        return "arquivo malformado";
    }
    return "resultado desconhecido";
}
