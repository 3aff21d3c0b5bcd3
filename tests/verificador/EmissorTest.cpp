// The program's issuer and the products' verifier agree on the format: the public key file the
// program exports and its key id, and the text the issuer signs with its signature line (signed
// here with a key of the test) opening as the file they meant.
#include "LicencaTeste.h"
#include "data/UAssinatura.h"
#include "data/UEmissaoLicenca.h"

#include <sodium.h>

using namespace licenca_teste;

namespace {

class Emissor : public DuasChaves {};

TEST_F(Emissor, TheExportedPublicKeyIsTrustedUnderTheIdTheProgramWrites) {
    const QByteArrayView publica(a->publica, sizeof a->publica);
    const QByteArray texto = TextoDaChavePublica(publica);
    vantoro_licenca_chave chave;
    ASSERT_EQ(vantoro_licenca_chave_de_texto(&chave, texto.constData(), static_cast<size_t>(texto.size())),
              0);
    EXPECT_EQ(QString::fromLatin1(chave.id), IdDaChave(publica));
    EXPECT_EQ(memcmp(chave.publica, a->publica, 32), 0);
}

TEST_F(Emissor, TheProgramsFilesOpenWithEveryFieldAsIssued) {
    TConteudoLicenca c;
    c.numero = 123456789012345678;
    c.emissao = QDate(2028, 2, 29);
    c.chave = QString::fromStdString(a->id);
    c.cliente = QStringLiteral("529.982.247-25");
    c.nome = QStringLiteral("JOÃO DA CONCEIÇÃO & FILHOS – COMÉRCIO 🚀");
    c.maquinas = {QStringLiteral("SN-001"), QStringLiteral("SN 002 (balcão)")};
    c.modulos = {{QDate(2029, 1, 1), QStringLiteral("FIN")}, {QDate(2028, 3, 1), QStringLiteral("EST WEB")}};

    const QByteArray corpo = TextoParaAssinar(c);
    unsigned char assinatura[64];
    crypto_sign_detached(assinatura, nullptr, reinterpret_cast<const unsigned char*>(corpo.constData()),
                         static_cast<unsigned long long>(corpo.size()), a->secreta);
    const std::string arquivo = (corpo + LinhaDaAssinatura(assinatura)).toStdString();

    vantoro_licenca l;
    ASSERT_EQ(Abre(l, arquivo, {*b, *a}), VANTORO_LICENCA_VALIDA)
        << l.linha << ": " << (l.motivo ? l.motivo : "");
    EXPECT_EQ(l.numero, 123456789012345678ULL);
    EXPECT_EQ(l.emissao.ano * 10000 + l.emissao.mes * 100 + l.emissao.dia, 20280229);
    EXPECT_EQ(Texto(l.cliente), c.cliente.toStdString());
    EXPECT_EQ(Texto(l.nome), c.nome.toStdString());
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SN 002 (balcão)", "EST WEB", Data("2028-02-29"), nullptr),
              VANTORO_LICENCA_VALIDA);
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "EST WEB", Data("2028-03-01"), nullptr),
              VANTORO_LICENCA_MODULO_VENCIDO);
    EXPECT_EQ(vantoro_licenca_consultar(&l, "SN-001", "FIN", Data("2028-12-31"), nullptr),
              VANTORO_LICENCA_VALIDA);
}

} // namespace
