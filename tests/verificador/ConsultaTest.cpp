// What a product asks an opened file (machine, module, date) and which keys it trusts.
#include "LicencaTeste.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace licenca_teste;

namespace {

class Consulta : public DuasChaves {};

// One query and its expected answer. A null vencimento means that the query must leave the
// caller's date untouched.
struct Pergunta {
    const char* serial;
    const char* modulo; // nullptr: any module
    const char* data;
    vantoro_licenca_resultado resposta;
    const char* vencimento; // for VALIDA and MODULO_VENCIDO
};

// Serials and modules must match whole and exactly: "FI", "fin" and "FIN " are all outside the
// file, and so is "FOLHA" although "FOLHA WEB" is listed. The machine is looked at before the
// module, so SN-009 with XYZ is answered with the machine. Without a module the latest expiry
// decides: on 2027-12-31 FIN and EST are over, yet FOLHA WEB keeps the answer valid until
// 2028-03-01.
TEST_F(Consulta, MachineModuleAndDateAgainstTheFile) {
    Conteudo c;
    c.maquinas = {"SN-001", "SN 002"};
    // CTB is listed twice (the later expiry counts); its second expiry crosses a year.
    c.modulos = {"2027-12-18 FIN", "2027-06-30 EST", "2026-01-01 CTB", "2028-01-01 CTB",
                 "2028-03-01 FOLHA WEB"};
    const std::string arquivo = Arquivo(*a, c);
    vantoro_licenca l;
    // Fatal, because each query below reads what this call put into l.
    ASSERT_EQ(Abre(l, arquivo, {*a}), VANTORO_LICENCA_VALIDA);

    const Pergunta perguntas[] = {
        {"SN-001", "FIN", "2026-12-18", VANTORO_LICENCA_VALIDA, "2027-12-18"},
        {"SN-001", "FIN", "2027-12-17", VANTORO_LICENCA_VALIDA, "2027-12-18"},
        {"SN-001", "FIN", "2027-12-18", VANTORO_LICENCA_MODULO_VENCIDO, "2027-12-18"},
        {"SN-001", "FIN", "2031-01-01", VANTORO_LICENCA_MODULO_VENCIDO, "2027-12-18"},
        {"SN 002", "EST", "2027-06-29", VANTORO_LICENCA_VALIDA, "2027-06-30"},
        {"SN 002", "EST", "2027-06-30", VANTORO_LICENCA_MODULO_VENCIDO, "2027-06-30"},
        {"SN 002", "CTB", "2027-12-31", VANTORO_LICENCA_VALIDA, "2028-01-01"},
        {"SN 002", "CTB", "2028-01-01", VANTORO_LICENCA_MODULO_VENCIDO, "2028-01-01"},
        {"SN-001", "FOLHA WEB", "2028-02-29", VANTORO_LICENCA_VALIDA, "2028-03-01"},
        {"SN-001", "FOLHA", "2027-01-01", VANTORO_LICENCA_MODULO_FORA, nullptr},
        {"SN-001", "FI", "2027-01-01", VANTORO_LICENCA_MODULO_FORA, nullptr},
        {"SN-001", "fin", "2027-01-01", VANTORO_LICENCA_MODULO_FORA, nullptr},
        {"SN-001", "FIN ", "2027-01-01", VANTORO_LICENCA_MODULO_FORA, nullptr},
        {"SN-001", "", "2027-01-01", VANTORO_LICENCA_MODULO_FORA, nullptr},
        {"SN-002", "FIN", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {"sn-001", "FIN", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {"SN-00", "FIN", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {"SN-0011", "FIN", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {"", "FIN", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {"SN-009", "XYZ", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {nullptr, "FIN", "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
        {"SN-001", nullptr, "2027-12-31", VANTORO_LICENCA_VALIDA, "2028-03-01"},
        {"SN-001", nullptr, "2028-03-01", VANTORO_LICENCA_MODULO_VENCIDO, "2028-03-01"},
        {"SN-009", nullptr, "2027-01-01", VANTORO_LICENCA_MAQUINA_FORA, nullptr},
    };
    for (const auto& p : perguntas) {
        SCOPED_TRACE(std::string(p.serial ? p.serial : "(null)") + " / " + (p.modulo ? p.modulo : "(any)") +
                     " / " + p.data);
        // Starts with values no date has, so the comparison below shows whether the query wrote a
        // date. It must do so for a valid or expired module and must not when the machine or
        // module is absent.
        vantoro_licenca_data vencimento{-1, -1, -1};
        EXPECT_EQ(vantoro_licenca_consultar(&l, p.serial, p.modulo, Data(p.data), &vencimento), p.resposta);
        const vantoro_licenca_data esperado =
            p.vencimento ? Data(p.vencimento) : vantoro_licenca_data{-1, -1, -1};
        EXPECT_EQ(vencimento.ano, esperado.ano);
        EXPECT_EQ(vencimento.mes, esperado.mes);
        EXPECT_EQ(vencimento.dia, esperado.dia);
    }
}

TEST_F(Consulta, AFileOpensOnlyWithTheKeyItNames) {
    vantoro_licenca l;
    // Another key only: unknown, and nothing of the file is given out but the key it names.
    EXPECT_EQ(Abre(l, Arquivo(*a), {*b}), VANTORO_LICENCA_CHAVE_DESCONHECIDA);
    // The id is filled in even though the key was not among those given, so a product can say
    // which key it lacks.
    EXPECT_EQ(l.chave_id, a->id);
    EXPECT_EQ(Texto(l.nome), "");
    EXPECT_EQ(l.quantas_maquinas, 0u);
    const char* posicao = nullptr;
    vantoro_licenca_texto serial;
    EXPECT_EQ(vantoro_licenca_proxima_maquina(&l, &posicao, &serial), 0);
    // A query on a file that did not open repeats the result of the opening, even for a machine
    // and module that the file lists. A caller that skips the first result therefore still gets no
    // valid answer.
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2027-01-01"), nullptr),
              VANTORO_LICENCA_CHAVE_DESCONHECIDA);
    EXPECT_EQ(Abre(l, Arquivo(*a), {}), VANTORO_LICENCA_CHAVE_DESCONHECIDA);

    // Signed by b but naming a: a's key checks it, and the signature is not a's.
    EXPECT_EQ(Abre(l, Assinado(Corpo({}, a->id), *b), {*a, *b}), VANTORO_LICENCA_ASSINATURA_INVALIDA);
    EXPECT_EQ(l.chave_id, a->id);
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2027-01-01"), nullptr),
              VANTORO_LICENCA_ASSINATURA_INVALIDA);
}

TEST_F(Consulta, ASetOfTwoKeysOpensTheFilesOfEither) {
    vantoro_licenca l;
    // Both keys are offered in each round, so the one to use has to be found through the id named
    // in the file and not by its place in the set.
    for (const Chave* assinante : {a, b}) {
        const std::string arquivo = Arquivo(*assinante); // the opened file refers to its bytes
        EXPECT_EQ(Abre(l, arquivo, {*a, *b}), VANTORO_LICENCA_VALIDA);
        EXPECT_EQ(l.chave_id, assinante->id);
        EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2027-01-01"), nullptr),
                  VANTORO_LICENCA_VALIDA);
    }
}

TEST_F(Consulta, KeysAreTakenFromTheirFilesAndIdentifiedByTheirBytes) {
    // The id is the first 8 bytes of the key's 32-byte BLAKE2b hash, in lowercase hex.
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, a->publica, sizeof a->publica, nullptr, 0);
    // Eight bytes make 16 hex digits, and sodium_bin2hex adds a terminating zero, hence 17.
    char hex[17];
    sodium_bin2hex(hex, sizeof hex, hash, 8);
    vantoro_licenca_chave chave;
    ASSERT_EQ(vantoro_licenca_chave_de_texto(&chave, a->arquivoPublico.data(), a->arquivoPublico.size()), 0);
    EXPECT_STREQ(chave.id, hex);
    EXPECT_EQ(memcmp(chave.publica, a->publica, 32), 0);

    // The key's 32 bytes take 44 base64 characters: eleven groups of four hold 33 bytes, and the
    // final "=" takes one off. Replacing that "=" with "A", as a case below does, makes it 33
    // bytes.
    const std::string b64 = a->arquivoPublico.substr(0, 44);
    EXPECT_EQ(vantoro_licenca_chave_de_texto(&chave, b64.data(), b64.size()), 0) << "without its LF";
    // One line feed at the end is optional, and anything else around the 44 characters is refused.
    // In the case ending in "B=", the last letter before the "=" carries four bits of data and two
    // of padding; B is 000001, so the padding is not zero and the same key would have a second
    // spelling.
    const std::string recusados[] = {
        "",
        b64.substr(0, 43) + "\n",
        b64 + "\r\n",
        b64 + "\n\n",
        " " + b64 + "\n",
        b64.substr(0, 43) + "A\n", // 33 bytes' worth
        "*" + b64.substr(1) + "\n",
        b64.substr(0, 42) + "B=\n", // padding bits that are not zero
        "\x80" + b64.substr(1) + "\n",
        a->arquivoPublico + a->arquivoPublico,
    };
    // The key variable still holds the good key from the call above when the loop starts, so the
    // empty id shows that a refusal clears it and leaves no earlier id behind.
    for (const auto& texto : recusados) {
        EXPECT_EQ(vantoro_licenca_chave_de_texto(&chave, texto.data(), texto.size()), -1) << texto;
        EXPECT_STREQ(chave.id, "");
    }
}

} // namespace
