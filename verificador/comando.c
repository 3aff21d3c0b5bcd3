/* vantoro-licenca verificar: the library's answer as one Portuguese line and an exit code per
   outcome (docs/licence-file.md). It reads the licence file and the key files named, nothing
   else: no settings, no environment, no network. */
#define _POSIX_C_SOURCE 200809L

#include "vantoro_licenca.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#define USO                                                                                                  \
    "Uso: vantoro-licenca verificar ARQUIVO --chave CHAVE [--chave CHAVE ...] --serial SERIAL "              \
    "[--modulo COD] [--data AAAA-MM-DD]"

/* ERRO_DE_USO is also the exit code when a key, the licence file or today's date cannot be read,
   not only for a bad command line. */
enum { ERRO_DE_USO = 64, MAXIMO_DE_CHAVES = 64 };

/* The pointers refer to the strings of argv, so nothing is copied or freed; NULL means the
   argument was not given. */
typedef struct pedido {
    const char* arquivo;
    const char* chaves[MAXIMO_DE_CHAVES];
    size_t quantas_chaves;
    const char* serial;
    const char* modulo;
    const char* data;
} pedido;

static int erro_de_uso(const char* problema) {
    fprintf(stderr, "vantoro-licenca: %s. %s\n", problema, USO);
    return ERRO_DE_USO;
}

/* NULL, or what is wrong with the command line. */
static const char* le_pedido(pedido* p, int argc, char** argv) {
    int i;
    /* The tests below for repeated and absent arguments rely on these NULLs. */
    memset(p, 0, sizeof *p);
    if (argc < 2 || strcmp(argv[1], "verificar") != 0)
        return "o comando é verificar";
    for (i = 2; i < argc; ++i) {
        const char* a = argv[i];
        const char** destino = NULL;
        /* Whatever does not start with two hyphens is taken as the licence file, even "-x". */
        if (strncmp(a, "--", 2) != 0) {
            if (p->arquivo != NULL)
                return "só um arquivo de licença por vez";
            p->arquivo = a;
            continue;
        }
        if (strcmp(a, "--chave") == 0) {
            if (p->quantas_chaves == MAXIMO_DE_CHAVES)
                return "chaves demais";
            /* Each --chave gets a fresh slot that is still NULL, so it passes the repetition test
               below, while a second --serial, --modulo or --data fails it. The count goes up
               before the value is known, which does no harm because a missing value ends the whole
               run. */
            destino = &p->chaves[p->quantas_chaves++];
        } else if (strcmp(a, "--serial") == 0) {
            destino = &p->serial;
        } else if (strcmp(a, "--modulo") == 0) {
            destino = &p->modulo;
        } else if (strcmp(a, "--data") == 0) {
            destino = &p->data;
        } else {
            return "opção desconhecida";
        }
        /* The next argument becomes the value whatever it looks like, and ++i keeps the loop from
           reading it again as an option or a file. */
        if (i + 1 == argc)
            return "falta o valor de uma opção";
        if (*destino != NULL)
            return "opção repetida";
        *destino = argv[++i];
    }
    if (p->arquivo == NULL)
        return "falta o arquivo de licença";
    if (p->quantas_chaves == 0)
        return "falta --chave";
    if (p->serial == NULL)
        return "falta --serial";
    /* modulo and data may still be NULL here: without them the answer covers all the modules and
       uses today's date. */
    return NULL;
}

static int le_chave(vantoro_licenca_chave* chave, const char* caminho) {
    /* -1 means the file could not be read, with errno still telling why because the library
       restores it after closing the file; the remaining result means it was read but holds no key. */
    switch (vantoro_licenca_chave_de_arquivo(chave, caminho)) {
    case 0:
        return 0;
    case -1:
        fprintf(stderr, "vantoro-licenca: não foi possível ler a chave %s: %s.\n", caminho, strerror(errno));
        return -1;
    default:
        fprintf(
            stderr,
            "vantoro-licenca: %s não é uma chave pública (uma linha com os 44 caracteres base64 da chave).\n",
            caminho);
        return -1;
    }
}

static int hoje(vantoro_licenca_data* data) {
    time_t agora = time(NULL);
    struct tm local;
    /* localtime_r is POSIX, not standard C, and is declared because _POSIX_C_SOURCE is defined
       before the first include. The date is that of the machine's own time zone. */
    if (agora == (time_t)-1 || localtime_r(&agora, &local) == NULL)
        return -1;
    /* struct tm counts years from 1900 and months from 0: 125 and 2 become year 2025, month 3. */
    data->ano = local.tm_year + 1900;
    data->mes = local.tm_mon + 1;
    data->dia = local.tm_mday;
    return 0;
}

/* The answers go to stdout and the errors of the other functions to stderr, so a script can
   capture the answer alone. vencimento has a meaning only for the valid and expired results. */
static void escreve_resposta(vantoro_licenca_resultado r, const vantoro_licenca* l, const pedido* p,
                             vantoro_licenca_data vencimento) {
    switch (r) {
    case VANTORO_LICENCA_VALIDA:
        /* The customer's name is a slice of the file buffer with no closing NUL, so it is printed
           with an explicit length; the size limit of a licence keeps the cast to int in range. */
        if (p->modulo != NULL)
            printf("Licença válida: módulo %s na máquina %s, vence em %02d/%02d/%04d.\n", p->modulo,
                   p->serial, vencimento.dia, vencimento.mes, vencimento.ano);
        else
            printf("Licença válida: máquina %s no arquivo nº %llu de %.*s.\n", p->serial, l->numero,
                   (int)l->nome.tamanho, l->nome.inicio);
        break;
    /* The expiry day itself already counts as expired, since the library asks for a date before
       it. Without a module, the latest expiry in the file decides. */
    case VANTORO_LICENCA_MODULO_VENCIDO:
        if (p->modulo != NULL)
            printf("Módulo %s vencido em %02d/%02d/%04d.\n", p->modulo, vencimento.dia, vencimento.mes,
                   vencimento.ano);
        else
            printf("Todos os módulos do arquivo estão vencidos; o último venceu em %02d/%02d/%04d.\n",
                   vencimento.dia, vencimento.mes, vencimento.ano);
        break;
    case VANTORO_LICENCA_MAQUINA_FORA:
        printf("A máquina %s não está no arquivo de licença.\n", p->serial);
        break;
    case VANTORO_LICENCA_MODULO_FORA:
        printf("O módulo %s não está no arquivo de licença.\n", p->modulo);
        break;
    case VANTORO_LICENCA_ASSINATURA_INVALIDA:
        printf("Assinatura inválida: o arquivo de licença foi alterado depois de assinado.\n");
        break;
    /* The key id is the one field vantoro_licenca_abrir keeps when it clears a licence that did
       not verify. */
    case VANTORO_LICENCA_CHAVE_DESCONHECIDA:
        printf(
            "Chave desconhecida: o arquivo foi assinado pela chave %s, que não está entre as chaves dadas.\n",
            l->chave_id);
        break;
    case VANTORO_LICENCA_MALFORMADA:
        if (l->linha > 0)
            printf("Arquivo de licença malformado: linha %u: %s.\n", l->linha, l->motivo);
        else
            printf("Arquivo de licença malformado: %s.\n", l->motivo);
        break;
    }
}

int main(int argc, char** argv) {
    /* One byte more than a licence may have: a larger file is refused without reading the rest. */
    static unsigned char arquivo[VANTORO_LICENCA_TAMANHO_MAXIMO + 1];
    vantoro_licenca_chave chaves[MAXIMO_DE_CHAVES];
    vantoro_licenca_data data = {0, 0, 0}, vencimento = {0, 0, 0};
    /* Its texts point into arquivo, so that buffer must stay unchanged while licenca is in use. */
    vantoro_licenca licenca;
    vantoro_licenca_resultado r;
    size_t tamanho = 0, i;
    pedido p;
    const char* problema = le_pedido(&p, argc, argv);

    if (problema != NULL)
        return erro_de_uso(problema);
    if (p.data != NULL && vantoro_licenca_data_de_texto(&data, p.data) != 0)
        return erro_de_uso("a data não é AAAA-MM-DD");
    if (p.data == NULL && hoje(&data) != 0) {
        fprintf(stderr, "vantoro-licenca: não foi possível ler a data de hoje; dê --data.\n");
        return ERRO_DE_USO;
    }
    /* One bad key file stops the run, even if another key given would have matched. */
    for (i = 0; i < p.quantas_chaves; ++i) {
        if (le_chave(&chaves[i], p.chaves[i]) != 0)
            return ERRO_DE_USO;
    }
    /* Only a negative result is an error here. A file too large for the buffer returns 1 with
       tamanho at the full capacity, one byte over the limit, and vantoro_licenca_abrir then
       refuses it as malformed. */
    if (vantoro_licenca_ler_arquivo(p.arquivo, arquivo, sizeof arquivo, &tamanho) < 0) {
        fprintf(stderr, "vantoro-licenca: não foi possível ler o arquivo %s: %s.\n", p.arquivo,
                strerror(errno));
        return ERRO_DE_USO;
    }
    r = vantoro_licenca_abrir(&licenca, arquivo, tamanho, chaves, p.quantas_chaves);
    /* The machine and module are looked up only after the signature has verified; otherwise the
       first result stands as the answer and the exit code. */
    if (r == VANTORO_LICENCA_VALIDA)
        r = vantoro_licenca_consultar(&licenca, p.serial, p.modulo, data, &vencimento);
    escreve_resposta(r, &licenca, &p, vencimento);
    return (int)r;
}
