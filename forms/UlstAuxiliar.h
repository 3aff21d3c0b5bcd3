#pragma once

#include "forms/DBGridEx.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/UForm.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TDBMemo;
class TBarraBotoes;

// A search kept for the next time the same calling window opens the same lookup: its text,
// its in-memory order and the row it was on. Owned by the calling window, never shown.
class TConsulta : public QObject {
    Q_OBJECT
public:
    TConsulta(QObject* owner, const QString& nome);

    QString CampoOrdem; // the sort column between single quotes, as the query takes it
    TSortType TipoOrdem = stAscending;
    QString Texto;
    TBookmark Marcador;
};

// The saved search of the lookup being shown; null when there is none, or once its calling
// window is gone.
extern QPointer<TConsulta> ConsultaAtual;

// Modal results of a window shown with ShowModal.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The modal pick list of the record windows. The caller sets the caption and the SELECT of
// zrqAuxiliar (where "%%" stands for the search pattern), opens it and calls ShowModal; after
// mrOk it reads the chosen row's columns from zrqAuxiliar, then frees the window.
//
// Characters typed in the grid build a search text that runs 1.5 s after the last key (Enter
// runs it at once); a title click sorts the rows read, flipping the direction each time. With
// "Armazenar Consulta" ticked at close, the search (text, order, row) is kept for the next
// opening from the same calling window, if the operator's stored flag says so.
class TlstAuxiliar : public TForm {
    Q_OBJECT
public:
    explicit TlstAuxiliar(QWidget* owner = nullptr);
    ~TlstAuxiliar() override;

    TZReadOnlyQuery* zrqAuxiliar = nullptr;
    TDataSource* dsrAuxiliar = nullptr;
    QStringList SQLModelo;
    QStringList CamposOcultos;
    QString UltimaConsulta;
    QTimer* Timer1 = nullptr;

    TBarraBotoes* Panel1 = nullptr;
    QCheckBox* cbConsulta = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    QLineEdit* edtConsulta = nullptr;
    TDBMemo* DBMemo = nullptr;
    TDBGridEx* DBGrid1 = nullptr;

    // Shows the window modally and returns how it ended (mrOk or mrCancel).
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // Ends the modal window with this result once the current event has been handled, if its
    // close query lets it.
    void SetModalResult(int resultado);

    void Consultar();
    void OcultarCampos();
    void CarregarConsulta();

    void BtnCancelClick();
    void cbConsultaClick();
    void DBGrid1DblClick();
    void DBGrid1KeyDown(int& Key);
    void DBGrid1KeyPress(QChar Key);
    void DBGrid1TitleClick(TField* Column);
    void Timer1Timer();

    // The caption with blanks as "_" and no accents: part of the saved search's name and of
    // the stored flag's key.
    QString ChaveTitulo() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void FormCloseQuery(bool& CanClose) override;
    void FormClose(TCloseAction& Action) override;

    void closeEvent(QCloseEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    void fechaModal();
    // The grid's key handlers, before the grid's own; true when the key was consumed.
    bool TeclaNaGrade(class QKeyEvent* tecla);

    int modalResult_ = mrNone;
    class QEventLoop* laco_ = nullptr;
};
