// Phone numbers of people through the data module: nine-digit mobiles and eight-digit landlines,
// from the text of a masked box to the stored value and back into the box.
#include "BancoTeste.h"
#include "data/UQuery.h"
#include "platform/ui/UMascara.h"

#include <QLineEdit>

using namespace testsupport;

namespace {

class Phones : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        InserePessoa(1, "PRIMEIRA");
    }
};

struct CasoTelefone {
    const char* campo;
    const char* caixa;   // the text the masked box shows, blanks included
    const char* gravado; // the value stored in pessoas and read back
};

TEST_F(Phones, NineDigitMobileAndEightDigitLandlineAreSavedAndRead) {
    const CasoTelefone casos[] = {
        {"cel", "(11)98765-4321", "(11)98765-4321"},
        {"tel", "(11)98765-4321", "(11)98765-4321"},
        {"tel", "(11)_3804-9979", "(11)3804-9979"},
        {"cel", "(21)_8765-4321", "(21)8765-4321"},
    };
    for (const CasoTelefone& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.caixa);
        exec(raw(), "UPDATE pessoas SET tel = NULL, cel = NULL WHERE idPessoa = 1");
        dm->zqPessoas->Open();
        ASSERT_TRUE(dm->zqPessoas->Locate("idPessoa", 1));
        TField& f = dm->zqPessoas->FieldByName(c.campo);
        const QString mascara = f.EditMask();
        dm->zqPessoas->Edit();
        f.SetText(TextoParaGravar(mascara, QString::fromUtf8(c.caixa)));
        ASSERT_TRUE(sttSalvar(*dm->zqPessoas));
        dm->ZConnection->Commit();
        dm->zqPessoas->Close();

        const QString outro = QString(c.campo) == "tel" ? "cel" : "tel";
        EXPECT_EQ(Linhas(raw(),
                         QStringLiteral("SELECT %1, %2 FROM pessoas WHERE idPessoa = 1").arg(c.campo, outro)),
                  QString::fromUtf8(c.gravado) + "|<null>");

        dm->zqPessoas->Open();
        ASSERT_TRUE(dm->zqPessoas->Locate("idPessoa", 1));
        const QString lido = dm->zqPessoas->FieldByName(c.campo).AsString();
        EXPECT_EQ(lido, c.gravado);

        // The value read back, put into a box with the field's mask and saved unchanged, is the
        // same value: the optional digit left blank adds nothing.
        QLineEdit caixa;
        caixa.setInputMask(MascaraQt(mascara));
        caixa.setText(TextoParaMostrar(mascara, lido));
        EXPECT_EQ(TextoParaGravar(mascara, caixa.displayText()), c.gravado)
            << caixa.displayText().toStdString();
        dm->zqPessoas->Close();
        dm->ZConnection->Commit();
    }
}

} // namespace
