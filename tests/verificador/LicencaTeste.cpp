/*
 * Builds signed licence files for the tests and wraps the verifier's calls in C++ types. A key
 * pair is made first, which also starts libsodium; the fields are then written as text under the
 * key's id, those exact bytes are signed, and the result is opened with a list of trusted keys.
 * Nothing checks the fields on the way, so a test can sign a malformed text on purpose.
 */
#include "LicencaTeste.h"

#include <sodium.h>
#include <stdexcept>

namespace licenca_teste {

Chave NovaChave() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium did not start");
    Chave c;
    crypto_sign_keypair(c.publica, c.secreta);
    unsigned char hash[32];
    // The id is the first 8 bytes of a 32-byte BLAKE2b hash, as 16 hex digits. Asking for a
    // shorter hash would give another id, since BLAKE2b mixes the output length into the result.
    crypto_generichash(hash, sizeof hash, c.publica, sizeof c.publica, nullptr, 0);
    char hex[17];
    sodium_bin2hex(hex, sizeof hex, hash, 8);
    c.id = hex;
    char b64[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, c.publica, sizeof c.publica, sodium_base64_VARIANT_ORIGINAL);
    c.arquivoPublico = std::string(b64) + "\n";
    vantoro_licenca_chave_de_bytes(&c.confiavel, c.publica);
    return c;
}

Chave* DuasChaves::a = nullptr;
Chave* DuasChaves::b = nullptr;

void DuasChaves::SetUpTestSuite() {
    a = new Chave(NovaChave());
    b = new Chave(NovaChave());
}

// The pointers are shared by every suite derived from this class, so each suite frees its pair
// before the next makes another.
void DuasChaves::TearDownTestSuite() {
    delete a;
    delete b;
    a = b = nullptr;
}

std::string Corpo(const Conteudo& c, const std::string& chaveId) {
    std::string s = "VANTORO-LICENCA 1\nnumero: " + c.numero + "\nemissao: " + c.emissao +
                    "\nchave: " + chaveId + "\ncliente: " + c.cliente + "\nnome: " + c.nome + "\n";
    for (const auto& m : c.maquinas)
        s += "maquina: " + m + "\n";
    for (const auto& m : c.modulos)
        s += "modulo: " + m + "\n";
    return s;
}

std::string Assinado(const std::string& corpo, const Chave& chave) {
    unsigned char assinatura[64];
    crypto_sign_detached(assinatura, nullptr, reinterpret_cast<const unsigned char*>(corpo.data()),
                         corpo.size(), chave.secreta);
    char b64[sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, assinatura, sizeof assinatura, sodium_base64_VARIANT_ORIGINAL);
    return corpo + "assinatura: " + b64 + "\n";
}

// A last line without LF is kept as it is, so the pieces joined give back the file: "a\nb" gives
// "a\n" and "b".
std::vector<std::string> Linhas(const std::string& arquivo) {
    std::vector<std::string> linhas;
    size_t inicio = 0;
    while (inicio < arquivo.size()) {
        size_t lf = arquivo.find('\n', inicio);
        size_t fim = lf == std::string::npos ? arquivo.size() : lf + 1;
        linhas.push_back(arquivo.substr(inicio, fim - inicio));
        inicio = fim;
    }
    return linhas;
}

vantoro_licenca_resultado Abre(vantoro_licenca& licenca, const std::string& arquivo,
                               const std::vector<Chave>& chaves) {
    std::vector<vantoro_licenca_chave> confiaveis;
    for (const auto& c : chaves)
        confiaveis.push_back(c.confiavel);
    return vantoro_licenca_abrir(&licenca, arquivo.data(), arquivo.size(), confiaveis.data(),
                                 confiaveis.size());
}

std::string Texto(vantoro_licenca_texto texto) {
    // A null start becomes an empty string, so tests can compare a field that was never filled.
    return texto.inicio ? std::string(texto.inicio, texto.tamanho) : std::string();
}

vantoro_licenca_data Data(const char* aaaaMmDd) {
    vantoro_licenca_data d{};
    // A mistyped date throws and fails the test instead of passing for day zero.
    if (vantoro_licenca_data_de_texto(&d, aaaaMmDd) != 0)
        throw std::invalid_argument(aaaaMmDd);
    return d;
}

} // namespace licenca_teste
