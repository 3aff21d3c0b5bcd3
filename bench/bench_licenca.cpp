// Measures what a product pays to check its licence file: the verifier reading the file, checking
// its form and signature and answering whether a machine may use a module on a day, against
// libsodium's own crypto_sign_verify_detached on the same signed bytes after reading the file the
// same way (the signature decoded and the signed length found beforehand, unmeasured). A file of
// the usual size and the largest file a licence may be. The sides alternate within each round;
// medians of the rounds and their ratio are printed as Markdown for docs/benchmarks.md. No server.
#include "vantoro_licenca.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sodium.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRodadas = 21;
constexpr double kMeta = 1.2;

struct Chave {
    unsigned char publica[crypto_sign_PUBLICKEYBYTES];
    unsigned char secreta[crypto_sign_SECRETKEYBYTES];
    vantoro_licenca_chave confiavel;
};

std::string Assinado(const std::string& corpo, const Chave& chave,
                     unsigned char assinatura[crypto_sign_BYTES]) {
    crypto_sign_detached(assinatura, nullptr, reinterpret_cast<const unsigned char*>(corpo.data()),
                         corpo.size(), chave.secreta);
    char b64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, assinatura, crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL);
    return corpo + "assinatura: " + b64 + "\n";
}

// A customer's file: `maquinas` machines, `modulos` modules; the last machine is the one asked for.
std::string Corpo(const Chave& chave, int maquinas, int modulos) {
    std::string s = std::string("VANTORO-LICENCA 1\nnumero: 4242\nemissao: 2026-12-18\nchave: ") +
                    chave.confiavel.id + "\ncliente: 11.222.333/0001-81\nnome: ACME COMERCIO LTDA\n";
    for (int i = 0; i < maquinas; ++i)
        s += "maquina: SN-" + std::to_string(100000 + i) + "\n";
    for (int i = 0; i < modulos; ++i)
        s += "modulo: 2027-12-18 MOD" + std::to_string(i) + "\n";
    return s;
}

struct Arquivo {
    const char* descricao;
    std::string caminho;
    size_t tamanho = 0;
    size_t assinados = 0;
    unsigned char assinatura[crypto_sign_BYTES];
    std::string serial;
};

Arquivo Escreve(const char* descricao, const std::string& pasta, const Chave& chave, int maquinas,
                int modulos) {
    Arquivo a;
    a.descricao = descricao;
    const std::string corpo = Corpo(chave, maquinas, modulos);
    const std::string texto = Assinado(corpo, chave, a.assinatura);
    a.caminho = pasta + "/" + std::to_string(maquinas) + ".lic";
    a.tamanho = texto.size();
    a.assinados = corpo.size();
    a.serial = "SN-" + std::to_string(100000 + maquinas - 1);
    FILE* f = fopen(a.caminho.c_str(), "wb");
    if (f == nullptr || fwrite(texto.data(), 1, texto.size(), f) != texto.size() || fclose(f) != 0) {
        perror(a.caminho.c_str());
        exit(1);
    }
    return a;
}

unsigned char buffer[VANTORO_LICENCA_TAMANHO_MAXIMO + 1];

// The reference: read the file as the verifier does, then libsodium's check of the signed bytes.
bool Referencia(const Arquivo& a, const Chave& chave) {
    FILE* f = fopen(a.caminho.c_str(), "rb");
    if (f == nullptr)
        return false;
    const size_t lidos = fread(buffer, 1, sizeof buffer, f);
    fclose(f);
    return lidos == a.tamanho &&
           crypto_sign_verify_detached(a.assinatura, buffer, a.assinados, chave.publica) == 0;
}

bool Verificador(const Arquivo& a, const vantoro_licenca_chave* chaves, size_t quantas, vantoro_licenca& l) {
    size_t tamanho = 0;
    return vantoro_licenca_ler_arquivo(a.caminho.c_str(), buffer, sizeof buffer, &tamanho) >= 0 &&
           vantoro_licenca_abrir(&l, buffer, tamanho, chaves, quantas) == VANTORO_LICENCA_VALIDA;
}

// The product's question once the file is open: the last machine of the file, so every machine
// line is looked at.
bool Pergunta(const Arquivo& a, const vantoro_licenca& l) {
    return vantoro_licenca_consultar(&l, a.serial.c_str(), "MOD7", {2027, 1, 1}, nullptr) ==
           VANTORO_LICENCA_VALIDA;
}

template <class F> double Microssegundos(int vezes, F&& f) {
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < vezes; ++i) {
        if (!f()) {
            fprintf(stderr, "a check failed\n");
            exit(1);
        }
    }
    const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - inicio;
    return d.count() / vezes;
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    if (sodium_init() < 0)
        return 1;
    char modelo[] = "/tmp/vantoro-bench-licenca.XXXXXX";
    if (mkdtemp(modelo) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const std::string pasta = modelo;
    Chave chaves[2];
    for (auto& c : chaves) {
        crypto_sign_keypair(c.publica, c.secreta);
        vantoro_licenca_chave_de_bytes(&c.confiavel, c.publica);
    }
    // The product trusts an old key and a new one; the files are signed with the new.
    const vantoro_licenca_chave confiaveis[2] = {chaves[0].confiavel, chaves[1].confiavel};
    const Chave& assinante = chaves[1];
    // 3,427 machines bring the file to 65,534 bytes, two short of the largest a licence may be.
    const std::vector<Arquivo> arquivos = {
        Escreve("usual: 3 machines, 8 modules", pasta, assinante, 3, 8),
        Escreve("largest: 3,427 machines, 8 modules", pasta, assinante, 3427, 8)};
    if (arquivos[1].tamanho > VANTORO_LICENCA_TAMANHO_MAXIMO) {
        fprintf(stderr, "the largest file has %zu bytes\n", arquivos[1].tamanho);
        return 1;
    }

    printf("## Licence file verifier\n\n");
    printf(
        "`bench/bench_licenca` (`bash bench/run.sh bench_licenca`, no server): verifying a licence file "
        "(reading it, checking its form, finding its key among two trusted ones and checking its Ed25519 "
        "signature) against reading the file the same way and libsodium's `crypto_sign_verify_detached` on "
        "its "
        "signed bytes (the signature decoded beforehand). Then the product's question (may this machine use "
        "this module on this day?) on the opened file, the last machine of the file asked. Median of %d "
        "rounds, the sides alternating.\n\n",
        kRodadas);
    printf("| file | bytes | reference | verifier | ratio | goal | the question after it |\n"
           "|---|---|---|---|---|---|---|\n");
    bool dentro = true;
    for (const auto& a : arquivos) {
        const int vezes = a.tamanho > 10000 ? 400 : 2000;
        std::vector<double> referencia, verificador, pergunta;
        vantoro_licenca l;
        for (int r = 0; r < kRodadas; ++r) {
            const auto ref = [&] {
                referencia.push_back(Microssegundos(vezes, [&] { return Referencia(a, assinante); }));
            };
            const auto ver = [&] {
                verificador.push_back(
                    Microssegundos(vezes, [&] { return Verificador(a, confiaveis, 2, l); }));
            };
            if (r % 2 == 0) {
                ref();
                ver();
            } else {
                ver();
                ref();
            }
            pergunta.push_back(Microssegundos(vezes, [&] { return Pergunta(a, l); }));
        }
        const double ref = Mediana(referencia), ver = Mediana(verificador);
        dentro = dentro && ver / ref <= kMeta;
        printf("| %s | %zu | %.1f µs | %.1f µs | %.3f | ≤ %.1f | %.2f µs |\n", a.descricao, a.tamanho, ref,
               ver, ver / ref, kMeta, Mediana(pergunta));
    }
    for (const auto& a : arquivos)
        unlink(a.caminho.c_str());
    rmdir(pasta.c_str());
    return dentro ? 0 : 2;
}
