#pragma once

#include "forms/DBGridEx.h"
#include "platform/ui/UForm.h"

#include <QDate>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPagedPaintDevice;
class QPainter;
class QSpinBox;
class TDataSource;
class TGraficoRenovacoes;
class TZReadOnlyQuery;

// The renewals grid: a licence already expired on a dark red with white text, one that ends
// within the days asked for on a light amber with black text; both read apart in grey too. A
// selected row shows the selection as in every list.
class TGradeRenovacoes : public TDBGridEx {
    Q_OBJECT
public:
    explicit TGradeRenovacoes(QWidget* parent = nullptr);

    static QColor CorVencida() { return {150, 20, 20}; }
    static QColor CorAVencer() { return {255, 224, 140}; }
    // The colours of a row of the renewals' query, by its days left.
    static TRowLook CoresDaLinha(const TDataSet& dados, int linha);

    // The rows selected (Ctrl and Shift with a click or the arrows add to the selection), each
    // once, in order; the current one when none is.
    QList<int> LinhasSelecionadas() const;

protected:
    // A click or a key that moves the current row keeps the rows selected as the view selected
    // them: the grid's following of the dataset would select the current row alone.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// "Licenças a vencer": every licence whose end (start plus validity in months, the day clamped to
// the month's end) falls on or before today plus the days of the "Dias" box, expired ones
// included, in order of end; with its customer, module, days left and annual value, and the sum
// of the annual values at the bottom; its "Opções" menu issues the licence files of the customers
// of the rows selected. A licence superseded by a later one of the same customer
// and module (see LicencasEmVigor) is not due and not listed. Over the list, a chart of the year
// ahead whatever the days asked for: the value expired, each month's, and by module. Reads with
// queries of its own, never the data module's.
class TfrmRenovacoes : public TForm {
    Q_OBJECT
public:
    explicit TfrmRenovacoes(QWidget* owner = nullptr);

    TZReadOnlyQuery* zqRenovacoes = nullptr;
    TDataSource* dsRenovacoes = nullptr;
    TGradeRenovacoes* DBGridEx = nullptr;
    QLabel* lblDias = nullptr;
    QSpinBox* edDias = nullptr;
    QLabel* lblTotal = nullptr;
    TGraficoRenovacoes* Grafico = nullptr;
    // "Opções", shown in the main window's menu bar while the window is the active child.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Opcoes1 = nullptr;
    QAction* EmitirArquivo1 = nullptr;
    // The window's commands, shown by its buttons: "Imprimir", and "Sair" on Enter and Esc.
    QAction* actImprimir = nullptr;
    QAction* actSair = nullptr;

    // The query read again for today and the days of the box; the total follows, and the chart
    // of the year ahead right after (LeGrafico).
    void Atualiza();
    // The chart's figures read again, when a re-read of the list asked for them and they have not
    // been read since; before printing too.
    void LeGrafico();
    // The licence files of the customers of the rows selected, one each, into a folder
    // (registers/UEmitirLicenca.h).
    void EmitirArquivo1Click();
    // Asks for a printer and prints on it (Imprime).
    void BtnImprimirClick();
    // The window on paper: the caption and the date on top of each page, the chart on the first,
    // then the rows listed with the grid's columns and the total. Throws Exception when the
    // device cannot be painted on.
    void Imprime(QPagedPaintDevice& pagina);
    // The same pages on any painter of a `pagina`-sized device; novaPagina turns the page.
    void PintaPaginas(QPainter& p, const QRect& pagina, const std::function<void()>& novaPagina);
    // "Total anual: R$ 1.234,00" for a sum of annual values.
    static QString TextoTotal(qint64 total);
    // The statement, today as :hoje and the days ahead as :dias.
    static QString ComandoSQL();

protected:
    void FormCreate() override;
    void FormClose(TCloseAction& Action) override;

private:
    bool graficoPendente_ = false;
};
