#pragma once

// Licence files made the way the issuer makes them: keys from libsodium, the fields in their
// order, the Ed25519 signature over every byte before the signature line.
#include "vantoro_licenca.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace licenca_teste {

struct Chave {
    unsigned char publica[32];
    unsigned char secreta[64];
    vantoro_licenca_chave confiavel; // as a product holds it
    std::string id;                  // the key id written in the files
    std::string arquivoPublico;      // the public key file's text
};

Chave NovaChave();

// Two keys made once for a suite (making them for every case would be most of its time).
class DuasChaves : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static Chave* a;
    static Chave* b;
};

// The fields of a file; `Corpo` writes them with a key's id, `Assinado` appends the signature.
struct Conteudo {
    std::string numero = "42";
    std::string emissao = "2026-12-18";
    std::string cliente = "11.222.333/0001-81";
    std::string nome = "ACME COMERCIO LTDA";
    std::vector<std::string> maquinas = {"SN-001", "SN 002"};
    std::vector<std::string> modulos = {"2027-12-18 FIN", "2027-06-30 EST"};
};

std::string Corpo(const Conteudo& conteudo, const std::string& chaveId);
std::string Assinado(const std::string& corpo, const Chave& chave);
inline std::string Arquivo(const Chave& chave, const Conteudo& conteudo = {}) {
    return Assinado(Corpo(conteudo, chave.id), chave);
}

// The file's lines, each with its LF.
std::vector<std::string> Linhas(const std::string& arquivo);

vantoro_licenca_resultado Abre(vantoro_licenca& licenca, const std::string& arquivo,
                               const std::vector<Chave>& chaves);
std::string Texto(vantoro_licenca_texto texto);
vantoro_licenca_data Data(const char* aaaaMmDd);

} // namespace licenca_teste
