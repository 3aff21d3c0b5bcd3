#pragma once

#include "forms/DBGridEx.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/UAction.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QCheckBox;
class QLineEdit;
class QTimer;
class QWidget;
class TDBMemo;
class TBarraBotoes;

// ---- What a record window asks of a pick list -------------------------------------------------

// A column of the chosen row and the field of the caller's record it goes into.
struct TColunaCampo {
    QString Coluna;
    QString Campo;
};

// A pick list: its caption, its SELECT, where "%%" (inside a string literal) stands for the
// search pattern, the columns it reads but does not show, and which columns fill which fields.
struct TListaAuxiliar {
    QString Titulo;
    QStringList SQL;
    QList<TColunaCampo> Preenche;
    QStringList Ocultos;
};

// A search the calling window keeps for the next opening of the same pick list: its text, its
// in-memory order and the row it was on. Kept only when "Armazenar Consulta" was ticked at the
// last closing, and used only when the operator's stored flag for the list says so. The caller
// owns it (one for each of its pick lists) and so loses it when it closes.
struct TConsulta {
    bool Guardada = false;
    QString Texto;
    QString CampoOrdem; // the sort column between single quotes, as the query takes it
    TSortType TipoOrdem = stAscending;
    TBookmark Marcador;
};

// Shows the pick list modally over the calling window. Returns the chosen row's columns by
// name, or nothing when the user cancelled. A failing first search throws, with nothing shown.
std::optional<QVariantMap> EscolheNaLista(QWidget* chamador, const TListaAuxiliar& lista,
                                          TConsulta& consulta);

// As EscolheNaLista, then writes the chosen row's columns into the fields of registro (as text,
// the way the row shows them), as lista.Preenche says. False when the user cancelled.
bool PreencheDaLista(QWidget* chamador, const TListaAuxiliar& lista, TConsulta& consulta, TDataSet& registro);

// ---- The dialog ---------------------------------------------------------------------------------

// The modal pick list behind EscolheNaLista.
//
// Characters typed in the grid build a search text that runs 1.5 s after the last key (Enter
// runs it at once); a title click sorts the rows read, flipping the direction each time; Left
// and Right scroll the columns. The command "Ok e Sair" (Enter) chooses the current row, and is
// refused while a search is pending or when no row was found (Enter in the grid runs the search
// typed first); "Cancelar" (Esc) and the frame cancel, and wait for a pending search too. A
// double click chooses the row clicked.
class TlstAuxiliar : public QDialog {
    Q_OBJECT
public:
    TlstAuxiliar(QWidget* chamador, const TListaAuxiliar& lista, TConsulta& consulta);
    ~TlstAuxiliar() override;

    TZReadOnlyQuery* zrqAuxiliar = nullptr;
    TDataSource* dsrAuxiliar = nullptr;
    // The SELECT with "%%" still in it.
    QStringList SQLModelo;
    QString UltimaConsulta;
    QTimer* Timer1 = nullptr;

    TBarraBotoes* Panel1 = nullptr;
    QCheckBox* cbConsulta = nullptr;
    // The dialog's commands, shown by the bar's buttons.
    QAction* actOk = nullptr;
    QAction* actCancelar = nullptr;
    QLineEdit* edtConsulta = nullptr;
    TDBMemo* DBMemo = nullptr;
    TDBGridEx* DBGrid1 = nullptr;

    // The first search: the kept one when there is one and the stored flag says so.
    void CarregarConsulta();
    // Runs the search typed, the best matches first.
    void Consultar();
    // The size of its columns and rows, within the screen of the calling window.
    void AjustaTamanho();

    // The caption with blanks as "_" and no accents: the stored flag's key.
    QString ChaveTitulo() const;

    // Refused while a search is pending, and an OK when no row was found; keeps or drops the
    // caller's saved search.
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;
    // Enter and Esc are the dialog's actions, not QDialog's default button and reject.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    // The grid, the memo under it and the search typed.
    void MontaGrade();
    void DefineComandos();
    void MontaBarra();
    void OcultarCampos();
    // A typed character (or Backspace) in the grid: part of the search.
    void DBGrid1KeyPress(QChar Key);
    void DBGrid1TitleClick(TField* Column);
    void Timer1Timer();
    void cbConsultaClick();

    TConsulta& consulta_;
    QStringList ocultos_;
};
