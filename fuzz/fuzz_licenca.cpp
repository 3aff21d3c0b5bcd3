// The licence file's reader and checker on any bytes. Promises besides "no crash":
// - a file the reader accepts has one spelling only: written back from its fields (the signature
//   in base64 again), it gives the input byte for byte;
// - nothing but the seed corpus's valid file opens as valid with its key (a mutation cannot carry
//   the signature along), and the queries of a file that did not open answer why it did not;
// - a file refused as malformed names a line it has (or the line after its last), and a reason.
#include "FuzzComum.h"
#include "vantoro_licenca.h"

#include <cstring>
#include <sodium.h>
#include <string>

namespace {

// The key of the corpus's valid file (fuzz/corpus/fuzz_licenca/valida), made from this seed.
const unsigned char semente[crypto_sign_SEEDBYTES] = "vantoro: fuzz_licenca key seed!";

struct Chave {
    vantoro_licenca_chave confiavel;
    unsigned char publica[crypto_sign_PUBLICKEYBYTES];
    unsigned char secreta[crypto_sign_SECRETKEYBYTES];
    Chave() {
        if (sodium_init() < 0)
            abort();
        crypto_sign_seed_keypair(publica, secreta, semente);
        vantoro_licenca_chave_de_bytes(&confiavel, publica);
    }
};

std::string Data(vantoro_licenca_data d) {
    char texto[16];
    snprintf(texto, sizeof texto, "%04d-%02d-%02d", d.ano, d.mes, d.dia);
    return texto;
}

std::string Texto(vantoro_licenca_texto t) {
    return std::string(t.inicio, t.tamanho);
}

// The file written again from what the reader took from it.
std::string Reescrito(const vantoro_licenca& l) {
    std::string s = "VANTORO-LICENCA 1\nnumero: " + std::to_string(l.numero) +
                    "\nemissao: " + Data(l.emissao) + "\nchave: " + l.chave_id +
                    "\ncliente: " + Texto(l.cliente) + "\nnome: " + Texto(l.nome) + "\n";
    vantoro_licenca_texto t;
    vantoro_licenca_data d;
    const char* posicao = nullptr;
    while (vantoro_licenca_proxima_maquina(&l, &posicao, &t))
        s += "maquina: " + Texto(t) + "\n";
    posicao = nullptr;
    while (vantoro_licenca_proximo_modulo(&l, &posicao, &t, &d))
        s += "modulo: " + Data(d) + " " + Texto(t) + "\n";
    char b64[sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, l.p_assinatura, sizeof l.p_assinatura, sodium_base64_VARIANT_ORIGINAL);
    return s + "assinatura: " + b64 + "\n";
}

// The corpus's valid file, as the issuer would write it (signatures are deterministic).
std::string ArquivoValido(const Chave& chave) {
    const std::string corpo = std::string("VANTORO-LICENCA 1\nnumero: 1\nemissao: 2026-12-18\nchave: ") +
                              chave.confiavel.id +
                              "\ncliente: 11.222.333/0001-81\nnome: ACME COMERCIO LTDA\nmaquina: SN-001\n"
                              "maquina: SN 002\nmodulo: 2027-12-18 FIN\nmodulo: 2027-06-30 EST\n";
    unsigned char assinatura[crypto_sign_BYTES];
    crypto_sign_detached(assinatura, nullptr, reinterpret_cast<const unsigned char*>(corpo.data()),
                         corpo.size(), chave.secreta);
    char b64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, assinatura, sizeof assinatura, sodium_base64_VARIANT_ORIGINAL);
    return corpo + "assinatura: " + b64 + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Chave chave;
    static const std::string valido = ArquivoValido(chave);
    const vantoro_licenca_data dia = {2027, 1, 1};
    vantoro_licenca l;

    const vantoro_licenca_resultado lida = vantoro_licenca_analisar(&l, data, size);
    if (lida == VANTORO_LICENCA_VALIDA) {
        const std::string reescrito = Reescrito(l);
        FUZZ_CHECK(reescrito.size() == size && memcmp(reescrito.data(), data, size) == 0,
                   QString::fromStdString("written again:\n" + reescrito));
        FUZZ_CHECK(vantoro_licenca_consultar(&l, "SN-001", nullptr, dia, nullptr) ==
                       VANTORO_LICENCA_ASSINATURA_INVALIDA,
                   "a file read but not checked answered a query");
    } else {
        FUZZ_CHECK(lida == VANTORO_LICENCA_MALFORMADA && l.motivo != nullptr && *l.motivo != '\0',
                   "refused without a reason");
        size_t linhas = 0;
        for (size_t i = 0; i < size; ++i)
            linhas += data[i] == '\n';
        FUZZ_CHECK(l.linha <= linhas + 1 && (l.linha > 0 || size > VANTORO_LICENCA_TAMANHO_MAXIMO),
                   QString("line %1 of %2").arg(l.linha).arg(linhas));
    }

    const vantoro_licenca_resultado aberta = vantoro_licenca_abrir(&l, data, size, &chave.confiavel, 1);
    FUZZ_CHECK((aberta == VANTORO_LICENCA_MALFORMADA) == (lida == VANTORO_LICENCA_MALFORMADA),
               "opening and reading disagree on the form");
    FUZZ_CHECK(aberta != VANTORO_LICENCA_VALIDA ||
                   (size == valido.size() && memcmp(data, valido.data(), size) == 0),
               "a changed file opened as valid");
    const vantoro_licenca_resultado resposta = vantoro_licenca_consultar(&l, "SN-001", "FIN", dia, nullptr);
    FUZZ_CHECK(aberta == VANTORO_LICENCA_VALIDA ? resposta <= VANTORO_LICENCA_MODULO_FORA
                                                : resposta == aberta,
               "a file that did not open answered a query");
    return 0;
}
