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
        using enum TTipoItem;
        const TFichaMontada ficha = Declara(
            {
                {"DBENumReg", Edit, QStringLiteral("Registro Nº"), QStringLiteral("idItem"), 0, 9, nullptr,
                 item::SomenteLeitura | item::ForaDoTab},
                {"edtNome", Edit, QStringLiteral("Nome"), QStringLiteral("nome"), 0, 31},
                {"edtValor", Edit, QStringLiteral("Valor"), QStringLiteral("valor"), 1, 14},
                {"edtData", Edit, QStringLiteral("Data"), QStringLiteral("data"), 1, 14},
                {"memoObs", Memo, QStringLiteral("Observação"), QStringLiteral("obs"), 2, 57, nullptr,
                 item::Cresce},
            },
            dsItens);
        edtNome = ficha.Controle<TDBEditEx>("edtNome");
        edtValor = ficha.Controle<TDBEditEx>("edtValor");
        edtData = ficha.Controle<TDBEditEx>("edtData");
        memoObs = ficha.Controle<TDBMemo>("memoObs");
    }
    TDBEditEx* edtNome;
    TDBEditEx* edtValor;
    TDBEditEx* edtData;
    TDBMemo* memoObs;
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

// The people list over the data module's query.
class TlstPessoasDM : public TlstBase {
    Q_OBJECT
public:
    explicit TlstPessoasDM(QWidget* owner = nullptr) : TlstBase(owner) {
        setWindowTitle(QStringLiteral("Lista de Pessoas"));
        DBGridEx->SetDataSource(DM1->dsPessoas);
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
