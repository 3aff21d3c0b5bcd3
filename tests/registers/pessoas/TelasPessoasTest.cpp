/*
 * Opens the people windows over 36 seeded people, checks that they show without a message box, and
 * grabs the main window as a picture. One more test checks the seeded rows themselves through SQL.
 */
#include "BancoPessoas.h"
#include "Semeadura.h"
#include "support/Pessoa.h"
#include "util/UValidadores.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>

using namespace testsupport;

namespace pessoas {
namespace {

// The people windows on a register of a few dozen people. The project's screenshots are these
// pictures: VANTORO_SCREENSHOT names the file the test writes.
class PeopleScreenshotsTest : public BancoPessoas {
protected:
    void SetUp() override {
        BancoPessoas::SetUp();
        exec(raw(), "SET FOREIGN_KEY_CHECKS = 0");
        // Truncating also restarts the automatic numbering, which a DELETE would not do, so the
        // people get the ids 1 to 36 that the tests below rely on.
        exec(raw(), "TRUNCATE TABLE pessoas");
        exec(raw(), "SET FOREIGN_KEY_CHECKS = 1");
        CarregaCidades(raw(), Banco());
        SemeiaPessoas(raw(), 36);
    }
    void Fotografa(QSize tamanho) {
        principal->resize(tamanho);
        // Lets the pending layout and paint events of the resize run before the picture is taken.
        QApplication::processEvents();
        const QPixmap tela = principal->grab();
        ASSERT_FALSE(tela.isNull());
        // Both window tests write to this same path, so run one at a time to keep its picture.
        const QString arquivo = qEnvironmentVariable("VANTORO_SCREENSHOT");
        if (!arquivo.isEmpty()) {
            EXPECT_TRUE(tela.save(arquivo, "PNG"));
        }
    }
};

TEST_F(PeopleScreenshotsTest, TheSeededPeopleHaveValidDocumentsAndRealCities) {
    // The LEFT JOIN keeps a person whose city is missing, so the failure names that row.
    const QStringList linhas = Linhas("SELECT p.tipo, p.cpfCnpj, c.cidade FROM pessoas p "
                                      "LEFT JOIN cidades c ON c.codCidade = p.codCidade");
    ASSERT_EQ(linhas.size(), 36);
    for (const QString& l : linhas) {
        const QStringList c = l.split('|');
        EXPECT_EQ(c[1].size(), c[0] == "F" ? 11 : 14) << l.toStdString();
        EXPECT_TRUE(c[0] == "F" ? ValidaCPF(c[1]) : ValidaCNPJ(c[1])) << l.toStdString();
        EXPECT_NE(c[2], "NULL") << l.toStdString();
    }
}

TEST_F(PeopleScreenshotsTest, ThePeopleList) {
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(IdsListados().size(), 36);
    Seleciona(4);
    Fotografa({1100, 640});
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(PeopleScreenshotsTest, ThePeopleRecordWindow) {
    // A carrier with a CNPJ: the document mask, the city and the vehicle tab all show.
    TfchPessoas* ficha = AbreFicha(10);
    ASSERT_NE(ficha, nullptr);
    // Person 10 is row 9 of the seeding: 9 % 5 = 4 picks T, and 9 % 3 = 0 makes it a company.
    EXPECT_EQ(ficha->cbGrupo->currentText(), "[T] transportador");
    EXPECT_FALSE(ficha->DBEditEx5->text().isEmpty());
    ficha->DBEditEx1->setFocus();
    Fotografa({900, 620});
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

} // namespace
} // namespace pessoas
