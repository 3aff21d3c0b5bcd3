// The licence file's form: what opens, what is refused as malformed, and that no change of a
// single byte anywhere lets a file through.
#include "LicencaTeste.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace licenca_teste;

namespace {

// Adds nothing of its own to DuasChaves. The keys a and b are static and shared by the tests of
// the suite, so a test may read them but must not change them.
class Formato : public DuasChaves {};

// The number has 18 digits, the longest the format takes, and the file is signed by a while b
// stands first in the trusted list, so the verifier has to find the key by the file's id and not
// just try the first one. The spaces around a serial, and a serial that is a single space, have to
// come back untouched.
TEST_F(Formato, AnIssuedFileOpensWithEveryFieldAsWritten) {
    Conteudo c;
    c.numero = "999999999999999999";
    c.nome = "JOSÉ DA CONCEIÇÃO ☕ 🚀 LTDA";
    c.maquinas = {"SN-001", "SN 002", "  SN 003  ", " "}; // values are taken as written
    c.modulos = {"2027-12-18 FIN", "2028-02-29 EST ADV"};
    const std::string arquivo = Arquivo(*a, c);
    vantoro_licenca l;
    ASSERT_EQ(Abre(l, arquivo, {*b, *a}), VANTORO_LICENCA_VALIDA);

    EXPECT_EQ(l.numero, 999999999999999999ULL);
    EXPECT_EQ(l.emissao.ano, 2026);
    EXPECT_EQ(l.emissao.mes, 12);
    EXPECT_EQ(l.emissao.dia, 18);
    EXPECT_EQ(l.chave_id, a->id);
    EXPECT_EQ(Texto(l.cliente), "11.222.333/0001-81");
    EXPECT_EQ(Texto(l.nome), c.nome);
    EXPECT_EQ(l.linha, 0u);
    EXPECT_EQ(l.motivo, nullptr);

    std::vector<std::string> maquinas;
    vantoro_licenca_texto t;
    // The walk keeps its place in posicao: null asks for the first machine, and the same variable
    // must be handed back on each call until the function returns 0.
    const char* posicao = nullptr;
    while (vantoro_licenca_proxima_maquina(&l, &posicao, &t))
        maquinas.push_back(Texto(t));
    EXPECT_EQ(maquinas, c.maquinas);
    EXPECT_EQ(l.quantas_maquinas, 4u);

    std::vector<std::string> modulos;
    vantoro_licenca_data d;
    // Back to null, or the walk over the modules would start from where the walk over the machines
    // ended.
    posicao = nullptr;
    while (vantoro_licenca_proximo_modulo(&l, &posicao, &t, &d))
        modulos.push_back(std::to_string(d.ano) + "/" + std::to_string(d.mes) + "/" + std::to_string(d.dia) +
                          " " + Texto(t));
    // The date parts are numbers, so the zeros of "2028-02-29" are gone in "2028/2/29". The code
    // "EST ADV" keeps its inner space, because only the space right after the date separates the
    // two.
    EXPECT_EQ(modulos, (std::vector<std::string>{"2027/12/18 FIN", "2028/2/29 EST ADV"}));
    EXPECT_EQ(l.quantos_modulos, 2u);
}

// Each line's name for the messages of the table below.
std::string NomeDaLinha(const std::string& linha) {
    // A field line gives the text before its first colon, "numero: 42" giving "numero". The header
    // has no colon and gives itself without its LF, which is the "VANTORO-LICENCA 1" the test
    // below compares with.
    size_t dois = linha.find(':');
    return dois == std::string::npos ? linha.substr(0, linha.size() - 1) : linha.substr(0, dois);
}

// Tries 256 variants for each byte of the file: the 255 other values it could have, and the file
// with that byte removed. Each must be refused in one of the ways allowed for its line.
TEST_F(Formato, NoSingleByteChangedOrRemovedAnywhereLetsAFileThrough) {
    const std::string arquivo = Arquivo(*a);
    const auto linhas = Linhas(arquivo);
    // The default content gives the header, five single fields, two machines, two modules and the
    // signature.
    ASSERT_EQ(linhas.size(), 11u);
    const std::set<vantoro_licenca_resultado> recusas = {VANTORO_LICENCA_ASSINATURA_INVALIDA,
                                                         VANTORO_LICENCA_MALFORMADA};
    // A changed key id names a key the product does not have; that is how such a file is refused.
    const std::set<vantoro_licenca_resultado> recusasDaChave = {VANTORO_LICENCA_CHAVE_DESCONHECIDA,
                                                                VANTORO_LICENCA_MALFORMADA};
    // Offset in arquivo of the line being changed. Linhas keeps the LF in each line, so adding up
    // their sizes covers the whole file, line ends included.
    size_t inicio = 0;
    for (size_t n = 0; n < linhas.size(); ++n) {
        const std::string nome = NomeDaLinha(linhas[n]);
        SCOPED_TRACE("line " + std::to_string(n + 1) + " (" + nome + ")");
        // On the key's line, one hex digit changed for another still reads as an id and ends as an
        // unknown key, while a change in the word "chave" itself is malformed. An invalid
        // signature is not accepted there.
        const auto& aceitas = nome == "chave" ? recusasDaChave : recusas;
        std::map<vantoro_licenca_resultado, int> vistos;
        for (size_t i = inicio; i < inicio + linhas[n].size(); ++i) {
            std::vector<std::string> variantes;
            for (int v = 0; v < 256; ++v) {
                // The value the byte already has is left out, since that variant would be the
                // genuine file and would open. The cast keeps the comparison within 0 to 255 where
                // char is signed.
                if (static_cast<unsigned char>(arquivo[i]) != v) {
                    variantes.push_back(arquivo);
                    variantes.back()[i] = static_cast<char>(v);
                }
            }
            // The copy is needed because erase changes the string it is called on, and arquivo
            // must stay whole for the next variants.
            variantes.push_back(std::string(arquivo).erase(i, 1));
            for (const auto& variante : variantes) {
                vantoro_licenca l;
                const auto r = Abre(l, variante, {*a, *b});
                ++vistos[r];
                // A wrong result is recorded and the loop goes on, so one run shows every byte
                // that gets through. For a refused file, a query must also give back the same
                // refusal as the opening, not an answer about the machine or the module.
                if (!aceitas.count(r))
                    ADD_FAILURE() << "byte " << i << " changed: " << vantoro_licenca_resultado_texto(r);
                else
                    ASSERT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2027-01-01"), nullptr), r);
            }
        }
        // Every line holds bytes whose change still reads as a licence, so the signature is what
        // refuses them (the header's only such bytes are in its version number, refused by form).
        if (nome != "VANTORO-LICENCA 1") {
            EXPECT_GT(vistos[nome == "chave" ? VANTORO_LICENCA_CHAVE_DESCONHECIDA
                                             : VANTORO_LICENCA_ASSINATURA_INVALIDA],
                      0);
        }
        inicio += linhas[n].size();
    }
}

// Needs a real signature with "//" in it, so it issues files until one has it, checks that this
// file opens, and then changes only the spelling.
TEST_F(Formato, ASignatureHasOneSpellingOnly) {
    // A signature whose base64 holds "//", spelled instead with a two-byte UTF-8 character (libsodium
    // alone decodes any byte from 0x80 up as "/", so it reads the same signature).
    Conteudo c;
    std::string arquivo;
    // On the first pass arquivo is empty and nothing is found, so the body runs at least once.
    // Each new number changes the signed text and with it the signature. Some 84 pairs of
    // neighbouring digits, each "//" about once in 4096, make roughly one file in fifty suitable;
    // the limit of 100000 only keeps a fault from looping forever.
    for (int numero = 1; arquivo.find("//", arquivo.find("assinatura: ")) == std::string::npos; ++numero) {
        ASSERT_LT(numero, 100000);
        c.numero = std::to_string(numero);
        arquivo = Arquivo(*a, c);
    }
    vantoro_licenca l;
    ASSERT_EQ(Abre(l, arquivo, {*a}), VANTORO_LICENCA_VALIDA);
    // Two bytes replace two bytes, so the length stays at 88, and U+00BF is valid UTF-8 and no
    // control character. Neither the length nor the checks on the line's text can refuse the file,
    // which leaves the base64 alphabet as the reason expected below.
    arquivo.replace(arquivo.find("//", arquivo.find("assinatura: ")), 2, "\xC2\xBF");
    EXPECT_EQ(Abre(l, arquivo, {*a}), VANTORO_LICENCA_MALFORMADA);
    EXPECT_STREQ(l.motivo, "a assinatura não é o base64 de 64 bytes (88 caracteres)");
}

// One row of the table: the body goes through corpo, is signed, and the signed file goes through
// arquivo. A row changes one of the two and passes nada for the other; the empty file alone uses
// both, since signing an empty body would still add a signature line.
struct Malformado {
    const char* caso;
    // Changes the text before it is signed (so the signature is right and the form is not)...
    std::function<std::string(std::string)> corpo;
    // ...or the signed file.
    std::function<std::string(std::string)> arquivo;
    unsigned linha;
    // Compared whole, accents included, so new wording in the verifier has to be repeated here.
    const char* motivo;
};

// Changes the first occurrence only. Text that is not found throws, because a row whose change no
// longer applies, say after a new default name in Conteudo, would otherwise test an untouched
// file.
std::string Troca(std::string s, const std::string& de, const std::string& para) {
    size_t p = s.find(de);
    if (p == std::string::npos)
        throw std::invalid_argument(de);
    return s.replace(p, de.size(), para);
}

std::function<std::string(std::string)> Trocando(std::string de, std::string para) {
    // The strings are captured by value: the function is kept in the table and called long after
    // the arguments of Trocando are gone.
    return [de, para](std::string s) { return Troca(std::move(s), de, para); };
}

// Has to stand before the table, whose rows copy it while they are being initialised.
const std::function<std::string(std::string)> nada = [](std::string s) { return s; };

// The line numbers rest on the defaults of Conteudo: 1 the header, 2 numero, 3 emissao, 4 chave, 5
// cliente, 6 nome, 7 and 8 the machines, 9 and 10 the modules, 11 the signature. Another default,
// or one more machine, moves them.
const Malformado malformados[] = {
    {"another version", Trocando("LICENCA 1", "LICENCA 2"), nada, 1,
     "versão do formato desconhecida (este verificador lê a versão 1)"},
    {"header in lower case", Trocando("VANTORO-LICENCA", "vantoro-licenca"), nada, 1,
     "a primeira linha não é VANTORO-LICENCA 1"},
    {"header with a trailing space", Trocando("LICENCA 1\n", "LICENCA 1 \n"), nada, 1,
     "a primeira linha não é VANTORO-LICENCA 1"},
    {"version 10", Trocando("LICENCA 1\n", "LICENCA 10\n"), nada, 1,
     "versão do formato desconhecida (este verificador lê a versão 1)"},
    {"byte order mark", [](std::string s) { return "\xEF\xBB\xBF" + s; }, nada, 1,
     "a primeira linha não é VANTORO-LICENCA 1"},
    {"empty file", [](std::string) { return std::string(); }, [](std::string) { return std::string(); }, 1,
     "o arquivo está vazio"},
    {"CRLF line ends",
     [](std::string s) {
         std::string r;
         for (char ch : s)
             r += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
         return r;
     },
     nada, 1, "a linha tem um CR (as linhas terminam só com LF)"},
    {"CR inside a value", Trocando("ACME ", "ACME\r"), nada, 6,
     "a linha tem um CR (as linhas terminam só com LF)"},
    {"CR after the signature", nada, [](std::string s) { return s.insert(s.size() - 1, "\r"); }, 11,
     "a linha tem um CR (as linhas terminam só com LF)"},
    {"no signature", nada, [](std::string s) { return s.substr(0, s.find("assinatura: ")); }, 11,
     "esperado o campo modulo ou assinatura"},
    {"an empty line after the signature", nada, [](std::string s) { return s + "\n"; }, 12,
     "há dados depois da assinatura"},
    {"a line after the signature", nada, [](std::string s) { return s + "modulo: 2099-01-01 FIN\n"; }, 12,
     "há dados depois da assinatura"},
    {"a byte after the signature", nada, [](std::string s) { return s + "x"; }, 12,
     "há dados depois da assinatura"},
    {"no LF after the signature", nada, [](std::string s) { return s.substr(0, s.size() - 1); }, 11,
     "a linha não termina com LF"},
    {"signature without padding", nada, Trocando("==\n", "\n"), 11,
     "a assinatura não é o base64 de 64 bytes (88 caracteres)"},
    {"signature cut short", nada, Trocando("==\n", "=\n"), 11,
     "a assinatura não é o base64 de 64 bytes (88 caracteres)"},
    {"signature with a byte more", nada, Trocando("==\n", "===\n"), 11,
     "a assinatura não é o base64 de 64 bytes (88 caracteres)"},
    {"signature outside base64", nada,
     [](std::string s) { return s.replace(s.find("assinatura: ") + 20, 1, "*"); }, 11,
     "a assinatura não é o base64 de 64 bytes (88 caracteres)"},
    {"signature's padding bits set", nada,
     [](std::string s) {
         char& ultimo = s[s.size() - 4]; // the last digit before "==": 2 bits of the signature, 4 of padding
         // With four padding bits at zero that digit can only be A, Q, g or w, so the next
         // character (B, R, h or x) is still a base64 digit. The 64 bytes would decode the same;
         // only the padding differs.
         ++ultimo;
         return s;
     },
     11, "a assinatura não é o base64 de 64 bytes (88 caracteres)"},
    {"signature empty", nada,
     [](std::string s) { return s.substr(0, s.find("assinatura: ")) + "assinatura: \n"; }, 11,
     "a assinatura está vazia"},
    {"day that does not exist", Trocando("emissao: 2026-12-18", "emissao: 2026-02-30"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"29 February of a common year", Trocando("emissao: 2026-12-18", "emissao: 2100-02-29"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"month 13", Trocando("emissao: 2026-12-18", "emissao: 2026-13-01"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"day 0", Trocando("emissao: 2026-12-18", "emissao: 2026-12-00"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"year 0", Trocando("emissao: 2026-12-18", "emissao: 0000-12-18"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"date without zeros", Trocando("emissao: 2026-12-18", "emissao: 2026-1-8"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"date with slashes", Trocando("emissao: 2026-12-18", "emissao: 2026/12/18"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"date as people write it", Trocando("emissao: 2026-12-18", "emissao: 18/12/2026"), nada, 3,
     "data de emissão inválida (AAAA-MM-DD)"},
    {"module's expiry that does not exist", Trocando("2027-12-18 FIN", "2027-02-29 FIN"), nada, 9,
     "data de vencimento do módulo inválida (AAAA-MM-DD, um espaço e o código)"},
    {"module's expiry without its space", Trocando("2027-12-18 FIN", "2027-12-18FIN"), nada, 9,
     "data de vencimento do módulo inválida (AAAA-MM-DD, um espaço e o código)"},
    {"module without its code", Trocando("2027-12-18 FIN", "2027-12-18"), nada, 9,
     "o código do módulo está vazio"},
    {"module's code empty", Trocando("2027-12-18 FIN", "2027-12-18 "), nada, 9,
     "o código do módulo está vazio"},
    {"module line empty", Trocando("modulo: 2027-12-18 FIN", "modulo:"), nada, 9,
     "o campo modulo está vazio"},
    {"name empty", Trocando("nome: ACME COMERCIO LTDA", "nome: "), nada, 6, "o campo nome está vazio"},
    {"name without its space", Trocando("nome: ACME COMERCIO LTDA", "nome:"), nada, 6,
     "o campo nome está vazio"},
    {"customer empty", Trocando("cliente: 11.222.333/0001-81", "cliente: "), nada, 5,
     "o campo cliente está vazio"},
    {"serial empty", Trocando("maquina: SN-001", "maquina: "), nada, 7, "o serial da máquina está vazio"},
    {"number empty", Trocando("numero: 42", "numero: "), nada, 2, "o número do arquivo está vazio"},
    {"number with a leading zero", Trocando("numero: 42", "numero: 042"), nada, 2,
     "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)"},
    {"number zero", Trocando("numero: 42", "numero: 0"), nada, 2,
     "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)"},
    {"number with a sign", Trocando("numero: 42", "numero: +42"), nada, 2,
     "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)"},
    {"number of 19 digits", Trocando("numero: 42", "numero: 1000000000000000000"), nada, 2,
     "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)"},
    {"number with a space", Trocando("numero: 42", "numero: 4 2"), nada, 2,
     "número do arquivo inválido (1 a 18 algarismos, sem zero à esquerda)"},
    {"key id in upper case",
     [](std::string s) {
         size_t p = s.find("chave: ") + 7;
         for (size_t i = p; i < p + 16; ++i)
             s[i] = static_cast<char>(toupper(s[i]));
         // An id may happen to hold digits only, which toupper leaves as they are. Forcing an A in
         // the first place makes sure there is a capital, with the length still 16.
         return s.replace(p, 1, "A");
     },
     nada, 4, "id de chave inválido (16 algarismos hexadecimais minúsculos)"},
    {"key id short", [](std::string s) { return s.erase(s.find("chave: ") + 7, 1); }, nada, 4,
     "id de chave inválido (16 algarismos hexadecimais minúsculos)"},
    {"key id long", [](std::string s) { return s.insert(s.find("chave: ") + 7, "0"); }, nada, 4,
     "id de chave inválido (16 algarismos hexadecimais minúsculos)"},
    {"fields out of order",
     Trocando("numero: 42\nemissao: 2026-12-18\n", "emissao: 2026-12-18\nnumero: 42\n"), nada, 2,
     "esperado o campo numero"},
    {"a field the format does not have", Trocando("nome: ACME", "observacao: x\nnome: ACME"), nada, 6,
     "esperado o campo nome"},
    {"a field twice", Trocando("numero: 42\n", "numero: 42\nnumero: 43\n"), nada, 3,
     "esperado o campo emissao"},
    {"no machine", Trocando("maquina: SN-001\nmaquina: SN 002\n", ""), nada, 7, "esperado o campo maquina"},
    {"no module", Trocando("modulo: 2027-12-18 FIN\nmodulo: 2027-06-30 EST\n", ""), nada, 9,
     "esperado o campo maquina ou modulo"},
    {"a machine among the modules",
     Trocando("modulo: 2027-06-30 EST\n", "maquina: SN-003\nmodulo: 2027-06-30 EST\n"), nada, 10,
     "esperado o campo modulo ou assinatura"},
    {"a field name in capitals", Trocando("nome: ACME", "Nome: ACME"), nada, 6, "esperado o campo nome"},
    {"a tab after the colon", Trocando("nome: ACME", "nome:\tACME"), nada, 6,
     "a linha tem um caractere de controle"},
    {"a NUL", Trocando("ACME", std::string("AC\0ME", 5)), nada, 6, "a linha tem um caractere de controle"},
    {"DEL", Trocando("ACME", "AC\x7FME"), nada, 6, "a linha tem um caractere de controle"},
    {"a C1 control (U+0085)",
     Trocando("SN 002", "SN\xC2\x85"
                        "002"),
     nada, 8, "a linha tem um caractere de controle"},
    {"Latin-1 instead of UTF-8", Trocando("ACME", "A\xC7ME"), nada, 6, "a linha não é texto UTF-8 válido"},
    {"an overlong UTF-8 form", Trocando("ACME", "AC\xC0\xAF"), nada, 6, "a linha não é texto UTF-8 válido"},
    {"an overlong three-byte form", Trocando("ACME", "AC\xE0\x80\xAF"), nada, 6,
     "a linha não é texto UTF-8 válido"},
    {"an overlong four-byte form", Trocando("ACME", "AC\xF0\x80\x80\xAF"), nada, 6,
     "a linha não é texto UTF-8 válido"},
    {"a UTF-16 surrogate", Trocando("ACME", "AC\xED\xA0\x80"), nada, 6, "a linha não é texto UTF-8 válido"},
    {"a UTF-8 sequence cut at the line's end", Trocando("ACME COMERCIO LTDA\n", "ACME\xC3\n"), nada, 6,
     "a linha não é texto UTF-8 válido"},
    {"beyond U+10FFFF", Trocando("ACME", "AC\xF4\x90\x80\x80"), nada, 6, "a linha não é texto UTF-8 válido"},
};

// Runs each row with EXPECT only, so that a failing one does not hide those after it, and
// SCOPED_TRACE names it in the message.
TEST_F(Formato, MalformedFilesAreRefusedNamingTheLineAndWhy) {
    for (const auto& m : malformados) {
        SCOPED_TRACE(m.caso);
        // The order matters: a change made by corpo is covered by the signature, so the refusal
        // can only come from the form.
        const std::string arquivo = m.arquivo(Assinado(m.corpo(Corpo({}, a->id)), *a));
        vantoro_licenca l;
        EXPECT_EQ(Abre(l, arquivo, {*a}), VANTORO_LICENCA_MALFORMADA);
        EXPECT_EQ(l.linha, m.linha);
        EXPECT_STREQ(l.motivo, m.motivo);
        EXPECT_EQ(Texto(l.nome), "");
        EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2027-01-01"), nullptr),
                  VANTORO_LICENCA_MALFORMADA);
    }
}

// Padding a file's name so that the signed file has exactly `tamanho` bytes.
std::string ArquivoDeTamanho(const Chave& chave, size_t tamanho) {
    // Starts from the default file and fills it with machines, then with the name. The size asked
    // for must not be below that of the default file (305 bytes), or the subtraction at the end
    // would wrap around.
    Conteudo c;
    size_t atual = Arquivo(chave, c).size();
    // Each added line takes 23 bytes: 9 for "maquina: ", 13 for the serial and 1 for the LF
    // (sizeof counts the final NUL, hence the -1). As 23 is less than the 40 kept free, the total
    // cannot pass the target.
    for (int i = 0; atual + 40 < tamanho; ++i) {
        c.maquinas.push_back("SERIAL-" + std::to_string(100000 + i));
        atual += sizeof "maquina: " - 1 + c.maquinas.back().size() + 1;
    }
    // Fills the rest byte by byte. For 65536 the loop adds 2835 machines and reaches 65510,
    // leaving 26 letters for the name. The signature line has a fixed length, so signing again
    // does not change the sum.
    c.nome += std::string(tamanho - atual, 'X');
    return Arquivo(chave, c);
}

// Checks both sides of the limit: 65536 bytes still open, with their machines found, and one byte
// more is refused.
TEST_F(Formato, AFileLargerThan65536BytesIsRefusedBeforeItIsRead) {
    const std::string maior = ArquivoDeTamanho(*a, 65537);
    const std::string maximo = ArquivoDeTamanho(*a, 65536);
    ASSERT_EQ(maior.size(), 65537u);
    ASSERT_EQ(maximo.size(), 65536u);

    vantoro_licenca l;
    EXPECT_EQ(Abre(l, maximo, {*a}), VANTORO_LICENCA_VALIDA);
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SERIAL-100000", "FIN", Data("2027-01-01"), nullptr),
              VANTORO_LICENCA_VALIDA);

    EXPECT_EQ(Abre(l, maior, {*a}), VANTORO_LICENCA_MALFORMADA);
    EXPECT_EQ(l.linha, 0u);
    EXPECT_STREQ(l.motivo, "o arquivo tem mais de 65536 bytes");
    // Not parsed: its size alone refuses it, whatever its bytes.
    const std::string lixo(70000, '\r');
    // Had these bytes been read, the first line would be refused for its CR. Getting the reason
    // about the size instead shows that the size is checked first.
    EXPECT_EQ(vantoro_licenca_abrir(&l, lixo.data(), lixo.size(), &a->confiavel, 1),
              VANTORO_LICENCA_MALFORMADA);
    EXPECT_STREQ(l.motivo, "o arquivo tem mais de 65536 bytes");
}

// VALIDA from vantoro_licenca_analisar speaks of the form alone: it is given no keys, so it cannot
// check who signed. The fields can be shown, but a query answers as for an invalid signature until
// the file goes through vantoro_licenca_abrir.
TEST_F(Formato, AFileReadButNotVerifiedShowsItsFieldsAndAnswersNoQuery) {
    const std::string arquivo = Arquivo(*b);
    vantoro_licenca l;
    ASSERT_EQ(vantoro_licenca_analisar(&l, arquivo.data(), arquivo.size()), VANTORO_LICENCA_VALIDA);
    EXPECT_EQ(Texto(l.nome), "ACME COMERCIO LTDA");
    EXPECT_EQ(l.chave_id, b->id);
    vantoro_licenca_texto serial;
    const char* posicao = nullptr;
    EXPECT_EQ(vantoro_licenca_proxima_maquina(&l, &posicao, &serial), 1);
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2027-01-01"), nullptr),
              VANTORO_LICENCA_ASSINATURA_INVALIDA);
}

// The leap years cover each part of the rule: 2028 divides by 4, 2100 by 100 but not by 400, and
// 2000 by 400. "+027-01-10" has the ten characters of a date, so length alone is not enough, and
// the trailing space shows that the whole text has to be the date.
TEST_F(Formato, DatesAreReadAsRealCalendarDaysOnly) {
    const std::map<std::string, bool> datas = {
        {"2028-02-29", true},  {"2000-02-29", true},   {"0001-01-01", true},  {"9999-12-31", true},
        {"2100-02-29", false}, {"2027-04-31", false},  {"0000-01-01", false}, {"2027-00-10", false},
        {"2027-1-10", false},  {"2027-01-10 ", false}, {"", false},           {"+027-01-10", false},
    };
    for (const auto& [texto, valida] : datas) {
        vantoro_licenca_data d;
        // The function returns 0 for a date it accepts, hence the comparison before matching it
        // with the expected value.
        EXPECT_EQ(vantoro_licenca_data_de_texto(&d, texto.c_str()) == 0, valida) << texto;
    }
}

} // namespace
