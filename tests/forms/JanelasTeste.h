#pragma once

// The generic windows' world for a test: the program's world (support/Programa.h) under a bare
// MDI parent, with a small register of its own (itens: a text, a number, a date, a memo and a
// lookup of its group), its queries in the data module, and its list and record windows.

#include "forms/UfchBase.h"
#include "forms/UlstAuxiliar.h"
#include "forms/UlstBase.h"
#include "platform/ui/DBCtrls.h"
#include "support/Programa.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

// The register's query and data source, made by the fixture.
inline TZQuery* zqItens = nullptr;
inline TDataSource* dsItens = nullptr;
inline TZReadOnlyQuery* zrqItens = nullptr;
inline TDataSource* dsrItens = nullptr;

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

using testsupport::ProcessaLiberacoes;

class BancoJanelas : public testsupport::Programa {
protected:
    BancoJanelas()
        : Programa(
              {.janelas = Janelas::PaiDeTeste, .login = false, .pastaExecutavel = false, .operador = {}}) {}
    void SetUp() override;
    void TearDown() override;
    // The register's tables and rows.
    void Semeia() override;

    TZQuery* zqGruposItem = nullptr;
};
