#pragma once

// The generic windows' world for a test: a scratch database with the catalog's tables and a
// small register of its own (itens: a text, a number, a date, a memo and a lookup of its group),
// the data module connected to it, the MDI manager under an MDI parent shown and active, a
// scripted message box and input box, and the register's list and record windows.

#include "data/UDM1.h"
#include "forms/UfchBase.h"
#include "forms/UlstAuxiliar.h"
#include "forms/UlstBase.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UInputBox.h"
#include "platform/ui/UMDI.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// The register's query and data source, made by the fixture.
inline TZQuery* zqItens = nullptr;
inline TDataSource* dsItens = nullptr;
inline TZReadOnlyQuery* zrqItens = nullptr;
inline TDataSource* dsrItens = nullptr;

class TfrmPaiJanelas : public TForm {
    Q_OBJECT
public:
    explicit TfrmPaiJanelas(QWidget* owner = nullptr) : TForm(owner), area_(new QMdiArea(this)) {
        SetFormStyle(TFormStyle::fsMDIForm);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(area_);
        resize(800, 600);
    }
    QMdiArea* AreaMDI() const override { return area_; }

private:
    QMdiArea* area_;
};

class TfchItens : public TfchBase {
    Q_OBJECT
public:
    explicit TfchItens(QWidget* owner = nullptr) : TfchBase(owner) {
        setWindowTitle(QStringLiteral("Ficha de Itens"));
        DefineTamanho(460, 300);
        DBENumReg->SetDataSource(dsItens);
        DBENumReg->SetDataField(QStringLiteral("idItem"));
        DBENumReg->setFocusPolicy(Qt::ClickFocus);
        edtNome = Edit("edtNome", "Nome", "nome", {95, 20, 220, 24});
        edtValor = Edit("edtValor", "Valor", "valor", {5, 65, 100, 24});
        edtData = Edit("edtData", "Data", "data", {120, 65, 100, 24});
        memoObs = new TDBMemo(Ficha);
        memoObs->setObjectName(QStringLiteral("memoObs"));
        memoObs->setGeometry(5, 110, 400, 80);
        memoObs->SetDataSource(dsItens);
        memoObs->SetDataField(QStringLiteral("obs"));
        Rotulo("Observação", memoObs);
        setTabOrder(DBENumReg, edtNome);
        setTabOrder(edtNome, edtValor);
        setTabOrder(edtValor, edtData);
        setTabOrder(edtData, memoObs);
        setTabOrder(memoObs, BtnPrint);
    }
    TDBEditEx* edtNome;
    TDBEditEx* edtValor;
    TDBEditEx* edtData;
    TDBMemo* memoObs;

private:
    TDBEditEx* Edit(const char* nome, const char* rotulo, const char* campo, QRect area) {
        auto* e = new TDBEditEx(Ficha);
        e->setObjectName(QString::fromLatin1(nome));
        e->setGeometry(area);
        e->SetDataSource(dsItens);
        e->SetDataField(QString::fromLatin1(campo));
        Rotulo(rotulo, e);
        return e;
    }
    void Rotulo(const char* texto, QWidget* controle) {
        auto* l = new QLabel(QString::fromUtf8(texto), Ficha);
        l->move(controle->x(), controle->y() - 16);
        l->setBuddy(controle);
    }
};

class TlstItens : public TlstBase {
    Q_OBJECT
public:
    explicit TlstItens(QWidget* owner = nullptr) : TlstBase(owner) {
        setWindowTitle(QStringLiteral("Lista de Itens"));
        DBGridEx->SetDataSource(dsItens);
    }

protected:
    void FormCreate() override {
        TlstBase::FormCreate();
        ClasseFicha = ClasseDe<TfchItens>();
    }
};

// The same register through a query that is only read.
class TlstItensLeitura : public TlstBase {
    Q_OBJECT
public:
    explicit TlstItensLeitura(QWidget* owner = nullptr) : TlstBase(owner) {
        DBGridEx->SetDataSource(dsrItens);
    }
};

// A list on a real query of the data module.
class TlstModulosTeste : public TlstBase {
    Q_OBJECT
public:
    explicit TlstModulosTeste(QWidget* owner = nullptr) : TlstBase(owner) {
        setWindowTitle(QStringLiteral("Lista de Módulos"));
        DBGridEx->SetDataSource(DM1->dsModulos);
    }
};

// Answers input boxes from a queue and records their titles and prompts.
class ScriptedInputBox : public IInputBoxService {
public:
    ScriptedInputBox() : previous_(SetInputBoxService(this)) {}
    ~ScriptedInputBox() override { SetInputBoxService(previous_); }
    QString InputBox(const QString& titulo, const QString& prompt, const QString& padrao) override {
        perguntas << titulo + QLatin1Char('|') + prompt + QLatin1Char('|') + padrao;
        if (respostas.empty())
            return {};
        QString r = respostas.front();
        respostas.pop_front();
        return r;
    }
    std::deque<QString> respostas;
    QStringList perguntas;

private:
    IInputBoxService* previous_;
};

class BancoJanelas : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A server of the test's own, for tests that restart it; the shared one otherwise.
    virtual bool ServidorProprio() const { return false; }
    const testsupport::ServerSettings& Servidor() const { return servidor_; }
    MYSQL* raw() { return raw_; }
    QString Banco() const { return banco_; }
    // Rows as a second connection sees them (only what was committed), columns joined by "|".
    QStringList Linhas(const QString& sql);

    // Opens the list of the class through the MDI manager and makes it the active window.
    template <class T> T* AbreLista() {
        MDI->CriarLst<T>();
        auto* lista = pai->findChild<T*>();
        Ativa();
        return lista;
    }
    template <class T> T* Janela() const { return pai->findChild<T*>(); }
    // The MDI parent active again, its active child's focus restored.
    void Ativa();
    // Frees the windows released by their close handlers.
    static void ProcessaLiberacoes();
    // The boxes' texts, for a failure's report.
    std::string Caixas() const;

    std::unique_ptr<testsupport::PrivateServer> proprio_;
    testsupport::MysqlPtr conexaoPropria_;
    std::unique_ptr<testsupport::ScratchDatabase> db_;
    testsupport::ServerSettings servidor_;
    MYSQL* raw_ = nullptr;
    QString banco_;
    testsupport::ScriptedMessageBox caixas;
    ScriptedInputBox entradas;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TfrmPaiJanelas> pai;
    TZQuery* zqGruposItem = nullptr;
};
