/*
 * Builds two small tables and the datasets over them before each test, then leaves the test to
 * drive them. SetUp opens only the city query; the main query gets its fields, labels, mask and
 * lookup declared by hand and is handed to the data source without being opened here. Controls are
 * put on a form by the row helper, and what they saved is read back by SQL, apart from the dataset
 * under test.
 */
#pragma once

#include "db/DbFixture.h"
#include "support/ScriptedMessageBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>
#include <memory>

// A small register of the tests' own: a text, a number, a date, a memo, a document number
// stored without its mask's literals, a kind, and a city shown through a lookup field.
class RegistroTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE cidades (idCidade BIGINT PRIMARY KEY, nome VARCHAR(30))"));
        exec(QStringLiteral("INSERT INTO cidades VALUES (1, 'Curitiba'), (2, 'Londrina')"));
        exec(QStringLiteral(
            "CREATE TABLE registros (id BIGINT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(10), "
            "valor INT, data DATE, obs TEXT, cpf VARCHAR(11), tipo CHAR(1), idCidade BIGINT)"));
        // Row 1 has every column filled. Row 2 is NULL from valor to cpf, and row 3 has an empty
        // obs, which is not NULL, and no city.
        exec(QStringLiteral("INSERT INTO registros VALUES "
                            "(1, 'ana', 10, '2024-01-31', 'primeira\\nlinha', '12345678901', 'F', 1), "
                            "(2, 'bruno', NULL, NULL, NULL, NULL, 'J', 2), "
                            "(3, 'carla', 30, '2023-12-01', '', '98765432100', 'X', NULL)"));

        cidades = query<TZReadOnlyQuery>({QStringLiteral("SELECT * FROM cidades ORDER BY idCidade")});
        cidades->setObjectName(QStringLiteral("zqCidades"));
        cidades->Open();

        zq = query({QStringLiteral("SELECT * FROM registros ORDER BY id")});
        zq->setObjectName(QStringLiteral("zqRegistros"));
        zq->AddField<TLargeintField>(QStringLiteral("id"))->SetDisplayLabel(QStringLiteral("Código"));
        zq->AddField<TStringField>(QStringLiteral("nome"), 10)->SetDisplayLabel(QStringLiteral("Nome"));
        zq->AddField<TIntegerField>(QStringLiteral("valor"))->SetDisplayLabel(QStringLiteral("Valor"));
        zq->AddField<TDateField>(QStringLiteral("data"))->SetDisplayLabel(QStringLiteral("Data"));
        zq->AddField<TMemoField>(QStringLiteral("obs"))->SetDisplayLabel(QStringLiteral("Observação"));
        // The column holds 11 characters, just the digits: 12345678901 is shown as 123.456.789-01.
        auto* cpf = zq->AddField<TStringField>(QStringLiteral("cpf"), 11);
        cpf->SetDisplayLabel(QStringLiteral("CPF"));
        cpf->SetEditMask(QStringLiteral("000\\.000\\.000\\-00;0;_"));
        zq->AddField<TStringField>(QStringLiteral("tipo"), 1)->SetDisplayLabel(QStringLiteral("Tipo"));
        zq->AddField<TLargeintField>(QStringLiteral("idCidade"));
        // Not a column of registros: the name is found in cidades through idCidade, so row 1 gives
        // Curitiba, while row 3 has no key to look up.
        auto* cidade = zq->AddField<TStringField>(QStringLiteral("cidade"), 30);
        cidade->SetFieldKind(fkLookup);
        cidade->SetDisplayLabel(QStringLiteral("Cidade"));
        cidade->SetKeyFields(QStringLiteral("idCidade"));
        cidade->SetLookupDataSet(cidades.get());
        cidade->SetLookupKeyFields(QStringLiteral("idCidade"));
        cidade->SetLookupResultField(QStringLiteral("nome"));
        ds.SetDataSet(zq.get());
    }

    // A labelled row of a form: the label is the control's buddy, as on the program's windows.
    template <class W> W* linha(QFormLayout* form, const QString& rotulo, W* controle) {
        auto* label = new QLabel(rotulo);
        label->setBuddy(controle);
        form->addRow(label, controle);
        return controle;
    }

    // The committed value of one column of one row.
    QString gravado(const QString& coluna, int id) {
        // The column name is pasted in as SQL text, so an expression over the columns works as
        // well.
        return scalar(QStringLiteral("SELECT %1 FROM registros WHERE id = %2").arg(coluna).arg(id));
    }

    // Members are destroyed in reverse order: ds goes before zq, and zq before the cidades it
    // looks names up in.
    std::unique_ptr<TZReadOnlyQuery> cidades;
    std::unique_ptr<TZQuery> zq;
    TDataSource ds;
    testsupport::ScriptedMessageBox caixas;
};
