#pragma once

// The people register's world for a test: a scratch database with the catalog's tables, a few
// cities and six people (one of each kind the windows tell apart), the data module connected to
// it, the main window shown and active as the MDI parent (no login unless a test asks for one),
// an operator logged in, and a scripted message box.

#include "data/UDM1.h"
#include "registers/UfchPessoas.h"
#include "registers/UlstPessoas.h"
#include "shell/UPrincipal.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class QComboBox;
class TlstAuxiliar;

namespace pessoas {

// The people of the fixture, by idPessoa.
enum : int {
    ClienteJ = 1,       // customer, CNPJ, lives in São Paulo
    ClienteF = 2,       // customer, CPF
    FornecedorJ = 3,    // supplier
    TransportadorJ = 4, // carrier whose vehicle is from SP
    TransportadorF = 5, // carrier whose vehicle's state ("GB") no city has any more
    FornecedorF = 6,
};

// Valid documents, digits only.
inline const QString CpfValido = QStringLiteral("52998224725");
inline const QString CnpjValido = QStringLiteral("11222333000181");

// The CPF or CNPJ check digits for a base of 9 or 12 digits.
QString ComDigitos(const QString& base);

class BancoPessoas : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MYSQL* raw() { return db_.raw(); }
    // Rows as a second connection sees them (only what was committed), columns joined by "|".
    QStringList Linhas(const QString& sql);
    QString Valor(const QString& sql);

    // "Pessoas" of the main window; the list made active.
    TlstPessoas* AbreLista();
    TlstPessoas* Lista() const;
    TfchPessoas* Ficha() const;
    // The list's record window on a new person (Adicionar) or on the person given (Editar).
    TfchPessoas* AbreFicha(int idPessoa = 0);
    void Seleciona(int idPessoa);
    // The ids the people list holds, in its order.
    QList<int> IdsListados() const;

    // The main window active again, its active child's focus restored.
    void Ativa();
    // Clicks into the box and types over its text, as a person does.
    void Escreve(QWidget* caixa, const QString& texto);
    // Picks the item of a pick-only list with the keyboard, as a person does.
    void Escolhe(QComboBox* lista, int indice);
    // Runs the script inside the next modal lookup list, once it is shown and active.
    void NoAuxiliar(std::function<void(TlstAuxiliar*)> roteiro);
    // Frees the windows released by their close handlers.
    static void ProcessaLiberacoes();
    // The boxes' texts, for a failure's report.
    std::string Caixas() const;

    testsupport::ScratchDatabase db_;
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TfrmPrincipal> principal;
};

} // namespace pessoas
