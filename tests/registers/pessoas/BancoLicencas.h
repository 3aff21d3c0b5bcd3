#pragma once

// The world of the modules, licences and machines windows for a test: a scratch database with
// the catalog's tables, three modules, two legal-person customers (A and B) and a supplier, a
// few licences and machines with an older operator, the data module connected to it, the main
// window shown and active as the MDI parent (no login window), operator 7 logged in, the people
// query open on customer A as the people list would leave it, "today" fixed on a day that is not
// the real one, and a scripted message box.

#include "data/UDM1.h"
#include "platform/ui/UMDI.h"
#include "registers/UfchLicencas.h"
#include "registers/UfchMaquinas.h"
#include "registers/UfchModulos.h"
#include "registers/UlstLicencas.h"
#include "registers/UlstMaquinas.h"
#include "registers/UlstModulos.h"
#include "shell/UPrincipal.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QDate>
#include <QPushButton>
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

class TlstAuxiliar;

namespace licencas {

// The people of the fixture, by idPessoa.
enum : int { ClienteA = 1, ClienteB = 2, Fornecedor = 3 };

// "Today" for the windows, and as the server stores it.
inline const QDate DiaFixo(2031, 3, 14);
inline const QString DiaFixoSql = QStringLiteral("2031-03-14");

class BancoLicencas : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MYSQL* raw() { return db_.raw(); }
    // Rows as a second connection sees them (only what was committed), columns joined by "|".
    QStringList Linhas(const QString& sql);
    QString Valor(const QString& sql);

    // Opens the window of the class through the MDI manager, as the menus do; the main window is
    // made active again.
    template <class T> T* Abre() {
        MDI->CriarLst<T>();
        Ativa();
        return Janela<T>();
    }
    template <class T> T* Janela() const { return principal->findChild<T*>(); }
    // The people query moved to that person, as a click in the people list does.
    void Seleciona(int idPessoa);
    // The list's record window on a new record (Adicionar) or on the current one (Editar).
    template <class F> F* Ficha(TlstBase* lista, bool novo) {
        lista->DBGridEx->setFocus();
        ClicaBotao(novo ? lista->BtnAdd : lista->BtnEdit);
        Ativa();
        return Janela<F>();
    }
    // The values a list's query holds in one column, in its order.
    static QStringList Coluna(TDataSet& q, const QString& campo);

    void Ativa();
    void ClicaBotao(QWidget* botao);
    // Clicks into the box and types over its text, as a person does.
    void Escreve(QWidget* caixa, const QString& texto);
    // Clicks into the box, selects its text and pastes the text over it from the clipboard.
    void Cola(QWidget* caixa, const QString& texto);
    // The edit whose label reads `rotulo`.
    static QWidget* CaixaDoRotulo(QWidget* janela, const QString& rotulo);
    // Runs the script inside the next modal lookup list, once it is shown and active.
    void NoAuxiliar(std::function<void(TlstAuxiliar*)> roteiro);
    // Picks the module in the licence window's lookup with the keyboard: ". . .", arrows down
    // to its row, Enter. Esc instead when `codigo` is empty.
    void EscolheModulo(TfchLicencas* ficha, const QString& codigo);
    // "Cancelar", and "Sim" to the question whether to leave without saving when it comes.
    void FechaSemSalvar(TfchBase* ficha);
    // Frees the windows released by their close handlers.
    static void ProcessaLiberacoes();
    // The boxes' texts, for a failure's report.
    std::string Caixas() const;
    int Vezes(const QString& texto) const;

    testsupport::ScratchDatabase db_;
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TfrmPrincipal> principal;
};

} // namespace licencas
