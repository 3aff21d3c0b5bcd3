/*
 * Describes two tables as column lists, one for signing keys and one for issued licence files;
 * nothing reaches the server here. Each function builds a fresh table and passes its ownership to
 * the caller. Text widths follow from the encoded size of the values.
 */
#include "schema/UDefAssinatura.h"

std::unique_ptr<TTabela> DefChavesAssinatura() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "chavesAssinatura";
    t->AddCampo("idChave", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    // Eight bytes at two hexadecimal digits each give the 16 characters.
    t->AddCampo("chave", TipoCampo::Varchar, 16, 0, "", false, ModoNulo::NaoNulo, false,
                "identificação: BLAKE2b da chave pública, 8 bytes em hexadecimal");
    t->AddCampo("criacao", TipoCampo::DateTime, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    // An Ed25519 public key has 32 bytes, which base64 with padding writes in 44 characters.
    t->AddCampo("publica", TipoCampo::Varchar, 44, 0, "", false, ModoNulo::NaoNulo, false,
                "chave pública Ed25519 em base64");
    // The 32-byte seed plus the 16-byte Poly1305 tag make 48 bytes, or 64 characters in base64,
    // well within 100.
    t->AddCampo("cifrada", TipoCampo::Varchar, 100, 0, "", false, ModoNulo::NaoNulo, false,
                "semente da chave privada cifrada (XChaCha20-Poly1305) em base64");
    t->AddCampo("nonce", TipoCampo::Varchar, 32, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("sal", TipoCampo::Varchar, 24, 0, "", false, ModoNulo::NaoNulo, false,
                "sal do Argon2id em base64");
    t->AddCampo("opslimit", TipoCampo::BigInt, 0, 0, "", true, ModoNulo::NaoNulo, false, "");
    t->AddCampo("memlimit", TipoCampo::BigInt, 0, 0, "", true, ModoNulo::NaoNulo, false, "");
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}

std::unique_ptr<TTabela> DefArquivosLicenca() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "arquivosLicenca";
    t->AddCampo("numero", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    t->AddCampo("idPessoa", TipoCampo::Int, 1, 0, "", true, ModoNulo::NaoNulo, false, "");
    // Wide enough for a CNPJ with its punctuation: 14 digits and 4 separators.
    t->AddCampo("cliente", TipoCampo::Varchar, 18, 0, "", false, ModoNulo::NaoNulo, false,
                "CPF ou CNPJ como escrito no arquivo");
    t->AddCampo("emissao", TipoCampo::Date, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("dataHora", TipoCampo::DateTime, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    // Same width as chave in chavesAssinatura, whose value it repeats; a narrower column could not
    // hold the identification.
    t->AddCampo("chave", TipoCampo::Varchar, 16, 0, "", false, ModoNulo::NaoNulo, false,
                "chave de assinatura que assinou o arquivo");
    t->AddCampo("sha256", TipoCampo::Varchar, 64, 0, "", false, ModoNulo::Nulo, false,
                "SHA-256 do arquivo em hexadecimal");
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}
