#pragma once

// The program's world for a test of its windows, set up as the program sets itself up: a fresh
// database on the scratch server (or on a server of the test's own) holding the catalog's tables,
// the data module connected to it, the MDI manager under the real main window or under a bare
// MDI parent, shown and active, and the scripted services in place of the user (message box,
// input box, today's date). A register's fixture derives from it and adds its rows (Semeia) and
// the steps its tests share.

#include "data/UDM1.h"
#include "platform/ui/UForm.h"
#include "platform/ui/UMDI.h"
#include "shell/UPrincipal.h"
#include "support/Impressao.h"
#include "support/ScriptedInputBox.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class QMdiArea;
class TlstAuxiliar;

namespace testsupport {

// Frees the windows released by their close handlers, as the event loop does once the handler
// has returned.
void ProcessaLiberacoes();

// The text as an SQL literal, escaped for the connection; NULL for a null text.
QString Literal(MYSQL* m, const QString& texto);

// The values a query holds in one column, in its order; its current record stays.
QStringList Coluna(TDataSet& q, const QString& campo);

// An MDI parent without the main window's menus, for the tests of the generic windows.
class TfrmPaiTeste : public TForm {
    Q_OBJECT
public:
    explicit TfrmPaiTeste(QWidget* owner = nullptr);
    QMdiArea* AreaMDI() const override { return area_; }

private:
    QMdiArea* area_;
};

class Programa : public ::testing::Test {
protected:
    // The window the MDI children open in.
    enum class Janelas {
        Nenhuma,    // none yet: the test opens the main window itself
        Principal,  // the program's main window, opening no login unless `login`
        PaiDeTeste, // a bare MDI parent
    };
    struct Opcoes {
        Janelas janelas = Janelas::Principal;
        // The main window opens the login window when it is shown, as the program's does.
        bool login = false;
        // A temporary folder stands for the executable's (Log/ and Imagens/ are looked for there).
        bool pastaExecutavel = false;
        // The operator logged in (IdOperadorLogado); nobody when empty.
        QString operador;
    };

    Programa();
    explicit Programa(Opcoes opcoes);

    void SetUp() override;
    void TearDown() override;

    // A server of the test's own, for tests that restart it; the shared scratch server otherwise.
    virtual bool ServidorProprio() const { return false; }
    // The script's variables for that server (e.g. VANTORO_DB_TLS=require).
    virtual QHash<QString, QString> AmbienteDoServidor() const { return {}; }
    // The fixture's rows (and tables of its own), written before the data module connects.
    virtual void Semeia() {}

    // The test's database and a raw, autocommitting connection to it.
    MYSQL* raw() const { return raw_; }
    const QString& Banco() const { return banco_; }
    const ServerSettings& Servidor() const { return servidor_; }
    // The folder standing for the executable's, with its closing '/'; empty without one.
    QString PastaExe() const;

    // Rows as a second connection sees them (only what was committed), columns joined by "|".
    QStringList Linhas(const QString& sql);
    // The first column of the first row as a second connection sees it; null when there is none.
    QString Valor(const QString& sql);
    // The text as an SQL literal, escaped for the test's connection; NULL for a null text.
    QString Literal(const QString& texto) const { return testsupport::Literal(raw_, texto); }
    // Rows written straight to the server (committed); a null text is NULL, idGrupo 0 is NULL.
    void InsereGrupo(int idGrupo, const QString& descricao, const QString& dados);
    void InsereOperador(int idOperador, const QString& log, const QString& pas, const QString& senhaHash = {},
                        int idGrupo = 0);

    // The window the MDI children open in: the main window or the bare parent.
    TForm* Pai() const;
    // The open window of the class, or nullptr.
    template <class T> T* Janela() const { return Pai() ? Pai()->findChild<T*>() : nullptr; }
    // Opens the window of the class through the MDI manager, as the menus do; the parent is made
    // active again.
    template <class T> T* Abre() {
        MDI->CriarLst<T>();
        Ativa();
        return Janela<T>();
    }
    // The parent active again, its active child's focus restored.
    void Ativa();
    // Every main-menu sub-item's enabled state, in menu order.
    QList<bool> Habilitados() const;

    // A click on the button (or any control), its effects run before it returns.
    void ClicaBotao(QWidget* botao);
    // Clicks into the box and types over its text, as a person does.
    void Escreve(QWidget* caixa, const QString& texto);
    // Clicks into the box, selects its text and pastes the text over it from the clipboard.
    void Cola(QWidget* caixa, const QString& texto);
    // The control whose label reads `rotulo`.
    static QWidget* CaixaDoRotulo(QWidget* janela, const QString& rotulo);
    // Runs the script inside the next modal lookup list, once it is shown and active.
    void NoAuxiliar(std::function<void(TlstAuxiliar*)> roteiro);
    // The people query moved to that person, as a click in the people list does.
    void Seleciona(int idPessoa);
    // "Today" for the windows until the test ends.
    static void FixaHoje(QDate dia);

    // The boxes' texts, for a failure's report.
    std::string Caixas() const;
    // How many boxes said exactly this.
    int Vezes(const QString& texto) const;

    ScriptedMessageBox caixas;
    ScriptedInputBox entradas;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TfrmPrincipal> principal;
    std::unique_ptr<TfrmPaiTeste> pai;
    // The server of the test's own, when ServidorProprio().
    std::unique_ptr<PrivateServer> proprio_;

private:
    void AbreBanco();

    Opcoes opcoes_;
    QTemporaryDir pasta_;
    MysqlPtr conexaoPropria_;
    std::unique_ptr<ScratchDatabase> db_;
    ServerSettings servidor_;
    MYSQL* raw_ = nullptr;
    QString banco_;
};

} // namespace testsupport
