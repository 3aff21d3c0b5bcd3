// A CPF/CNPJ another person already has: the save asks first, No by default, and nothing the
// record window accepted before is refused.
#include "BancoPessoas.h"
#include "support/Pessoa.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace testsupport;

namespace pessoas {
namespace {

class RepeatedDocumentTest : public BancoPessoas {};

TEST_F(RepeatedDocumentTest, ARepeatedDocumentAsksBeforeSaving) {
    const QString pergunta = QStringLiteral("Já existe uma pessoa com este CPF/CNPJ: ALFA SISTEMAS LTDA.\r"
                                            "Salvar assim mesmo?");
    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->DBEditEx1, QStringLiteral("ALFA FILIAL"));
    Clica(ficha->dbrgTipo->Button(1));
    Escreve(ficha->DBEditEx3, CnpjValido);

    // No (the default): nothing saved, the record still typed.
    caixas.answer(mb::IDNO);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, pergunta);
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2);
    EXPECT_EQ(Ficha(), ficha);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM pessoas WHERE cpfCnpj = '%1'").arg(CnpjValido)),
              "1");

    // Yes: saved as typed.
    caixas.answer(mb::IDYES);
    caixas.answer(mb::IDNO); // "Deseja inserir outro registro?"
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM pessoas WHERE cpfCnpj = '%1'").arg(CnpjValido)),
              "2");

    // The person's own document is no repetition.
    caixas.boxes.clear();
    ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    Clica(ficha->DBEditEx3);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(Ficha(), nullptr);
}

} // namespace
} // namespace pessoas
