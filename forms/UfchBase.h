#pragma once

#include "forms/DBEditEx.h"
#include "forms/ULeiauteFicha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UForm.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <map>

class QLabel;
class QScrollArea;
class TBarraBotoes;

// The record window of a register: an MDI child editing the current record of a shared query,
// which the list window has already put into insert or edit state. "Salvar" checks the required
// fields, posts and commits, and after an insert offers another record; "Cancelar" asks before
// throwing changes to an existing record away. Closing the window by any other way discards
// what is pending.
//
// A register's window sets its caption and first size, and declares its controls (DBENumReg on
// its query's key field among them) as a table that Declara lays out on Ficha, the area above
// the buttons, which scrolls when the window is smaller than its rows need. It may replace
// BtnOkClick, the handler of "Salvar", with one that fills fields and then runs this one.
class TfchBase : public TForm {
    Q_OBJECT
public:
    explicit TfchBase(QWidget* owner = nullptr);

    // The query being edited (not owned): the dataset of DBENumReg's data source.
    TDataSet* ZQMestre = nullptr;
    // The state the query had when the window opened (insert or edit); browse after a save that
    // closes the window.
    TDataSetState State = dsInactive;
    // A report for "Imprimir"; no register has one, so the button stays hidden.
    QObject* Relatorio = nullptr;

    QWidget* Ficha = nullptr;
    QLabel* Label1 = nullptr;
    TDBEditEx* DBENumReg = nullptr;
    TBarraBotoes* Panel1 = nullptr;
    // The window's commands, shown by the bar's buttons: "Salvar" (Enter), "Cancelar" (Esc) and
    // "Imprimir", hidden without a report.
    QAction* actSalvar = nullptr;
    QAction* actCancelar = nullptr;
    QAction* actImprimir = nullptr;

    // The record has changes not saved: a data field whose value differs from the one read.
    bool HouveAlteracao() const;

    // Sender: the command that asked for the save (actSalvar); a disabled or hidden one saves
    // nothing.
    virtual void BtnOkClick(QObject* Sender);
    void BtnCancelClick();

protected:
    // The window's first size at 100 % (the bar of buttons included); the layout decides how
    // small it may become.
    void DefineTamanho(int largura, int altura);
    // Builds the declared controls on Ficha, on the record of `fonte`, in the table's tab order
    // followed by the bar's buttons. An item named DBENumReg places the base's own box and its
    // label Label1 (giving them the register's caption and key field). A lookup button opens its
    // pick list over this window and fills the record from the row chosen; the search it keeps
    // for the next opening is this window's, one for each button.
    TFichaMontada Declara(std::initializer_list<TItemFicha> itens, TDataSource* fonte);

    void FormCreate() override;
    // The first control in tab order takes the focus, as a window that opens gives it.
    void FormShow() override;
    void FormCloseQuery(bool& CanClose) override;
    void FormClose(TCloseAction& Action) override;

    // The control being typed into hands its text over to its field, as it does when the focus
    // leaves it (the focus goes to "Salvar").
    void EntregaTexto();
    // The first of the bar's buttons in tab order, which follow the window's own controls.
    QWidget* PrimeiroBotao() const { return botaoImprimir_; }

private:
    void DefineComandos();
    void MontaBarra();
    void FocaPrimeiroControle();

    QScrollArea* rolagem_ = nullptr;
    QWidget* botaoImprimir_ = nullptr;
    QWidget* botaoCancelar_ = nullptr;
    QWidget* botaoSalvar_ = nullptr;
    std::map<QString, TConsulta> consultas_; // the kept search of each lookup button
};

// The focus chain's first control of a window that can take the focus by Tab.
QWidget* PrimeiroControle(QWidget* janela);
