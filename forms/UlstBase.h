#pragma once

#include "forms/DBGridEx.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UForm.h"

class QLabel;
class QMenu;
class TBarraBotoes;

// The list window of a register: an MDI child showing one query of the data module in a grid,
// with the commands "Adicionar" (Insert), "Apagar" (Delete, in the grid), "Editar" (F2), "Buscar"
// (F3) and "Sair" (Enter) on a bottom bar and on their keys (platform/ui/UAction.h). Adding
// and editing put the shared query into insert or edit state and open the register's record
// window (ClasseFicha), which then works on the very record the list shows.
//
// A register list sets its caption and the grid's data source in its constructor and, in its
// FormCreate, runs this FormCreate and then sets ClasseFicha. Closing commits the connection,
// puts the query's SQL back in its template state (no filter, default order) and closes it.
//
// The list is read progressively (TDataSet::SetProgressive): the first rows show at once and
// the rest arrive on a session of their own while the window is used, counted at the bar's left
// ("12.345 registros…"); Esc stops the read, keeping the rows read. While rows still arrive:
// "Adicionar" and "Editar" open the record window at once (rows arriving meanwhile wait until it
// is saved or cancelled); "Apagar" commits and reads the list again; "Buscar" searches the rows
// held and waits for the rest as needed; a title click reads the list in the new order (stopped
// before its first rows, the list goes back to its order); exporting and printing wait for every
// row; "Sair" and closing stop the read and kill its statement.
//
// The grid has the focus whenever the list becomes active (opened, or back from its record
// window), so that the arrow keys move through the rows at once; Ctrl+C there copies the
// selected rows as "Copiar" does.
class TlstBase : public TForm {
    Q_OBJECT
public:
    explicit TlstBase(QWidget* owner = nullptr);

    // The list's query (not owned); taken from the grid's data source when not set.
    TDataSet* ZQMestre = nullptr;
    // The record window class opened by "Adicionar" and "Editar".
    TFormClass ClasseFicha;
    // The field whose column title was clicked last: the list's order and what "Buscar" searches.
    QString CampoLocalizar;
    // A report for "Imprimir"; no list has one, so the button stays hidden.
    QObject* Relatorio = nullptr;

    TBarraBotoes* Panel1 = nullptr;
    // The rows read, and whether more are coming.
    QLabel* lblRegistros = nullptr;
    TDBGridEx* DBGridEx = nullptr;
    // The window's commands, each shown by a button of the bar: Insert adds, Delete (with the
    // focus in the grid) deletes, F2 edits, F3 searches, Enter leaves; "Imprimir" is hidden
    // without a report. Esc stops a list still being read, keeping the rows read.
    QAction* actAdicionar = nullptr;
    QAction* actApagar = nullptr;
    QAction* actEditar = nullptr;
    QAction* actBuscar = nullptr;
    QAction* actSair = nullptr;
    QAction* actRelatorio = nullptr;
    QAction* actInterromper = nullptr;
    // The grid's right-click menu: the selected rows to the clipboard (Ctrl+C in the grid), every
    // row to a CSV file, the list to a printer, the record's history.
    QMenu* MenuGrade = nullptr;
    QAction* actCopiar = nullptr;
    QAction* actExportarCSV = nullptr;
    QAction* actImprimir = nullptr;

    void actCopiarExecute();
    void actExportarCSVExecute();
    void actImprimirExecute();

    void BtnAddClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnLocalizarClick();
    void BtnOkClick();
    void DBGridExDblClick();
    void DBGridExTitleClick(TField* Column);
    void ChamaFicha();

protected:
    // After the user said Yes to deleting the current record and before it is deleted: a
    // register's second question about what goes with it, or its refusal. False deletes nothing.
    virtual bool ConfirmaApagar() { return true; }

    void FormCreate() override;
    void FormActivate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

private:
    void DefineComandos();
    void MontaBarra();
    void MontaMenuGrade();
    // The grid takes the focus, on its current row.
    void FocaGrade();
    bool Gravavel() const;
    // Waits for every row of the list; false when the user stopped the read.
    bool TodosOsRegistros();
    void AcompanhaLeitura();
    void MostraRegistros();
    void Edita();
};
