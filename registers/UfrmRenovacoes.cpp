/*
 * Shows the licences that end within a chosen number of days, with their total and a chart, and
 * puts the same view on paper. FormCreate gives the query its connection and statement, then
 * Atualiza runs it, sums the rows and queues LeGrafico on the event loop. The flag
 * graficoPendente_ lets the chart be read once per refresh, whether the timer or a print gets
 * there first. Grid rows are used as row numbers of the query, so colours, licence files, total
 * and pages all work on the same rows. Printing takes its columns from the grid and its total from
 * the label.
 */
#include "registers/UfrmRenovacoes.h"

#include "data/UDM1.h"
#include "forms/UExportacao.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "registers/UEmitirLicenca.h"
#include "registers/UGraficoRenovacoes.h"
#include "registers/UHoje.h"
#include "registers/URenovacoesAFrente.h"
#include "util/UErro.h"
#include "util/UFormatos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TGradeRenovacoes::TGradeRenovacoes(QWidget* parent) : TDBGridEx(parent) {
    SetRowColours(&TGradeRenovacoes::CoresDaLinha);
}

// Looks the row up by number, so the dataset's current row plays no part in painting. A licence
// ending today has 0 days left and still counts as due; -1 is the first expired value.
TRowLook TGradeRenovacoes::CoresDaLinha(const TDataSet& dados, int linha) {
    const TField* dias = dados.FindField(QStringLiteral("diasRestantes"));
    // Without the column there is nothing to judge by, and the row keeps the default look.
    if (!dias)
        return {};
    // Every row listed ends within the window; those already past it are the expired ones.
    const bool vencida = dados.ValueAt(linha, *dias).toLongLong() < 0;
    return {vencida ? CorVencida() : CorAVencer(), vencida ? QColor(Qt::white) : QColor(Qt::black)};
}

void TGradeRenovacoes::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Moved by the view (the dataset is still on the row it was): the view's selection stands.
    const bool pelaVista = current.isValid() && current.row() != Model()->CurrentRow();
    // Copied before the base call, because that call can replace the selection and the rows picked
    // would be lost.
    const QItemSelection selecionadas = selectionModel()->selection();
    TDBGridEx::currentChanged(current, previous);
    if (pelaVista && selectionMode() == QAbstractItemView::ExtendedSelection)
        selectionModel()->select(selecionadas, QItemSelectionModel::ClearAndSelect);
}

// The selection holds one index per cell, so a selected row turns up once for each of its columns
// and is kept only the first time.
QList<int> TGradeRenovacoes::LinhasSelecionadas() const {
    QList<int> linhas;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (!linhas.contains(i.row()))
            linhas.append(i.row());
    // The selection model gives no row order: rows 5 and then 2 picked with Ctrl come out as 2, 5.
    std::sort(linhas.begin(), linhas.end());
    if (linhas.isEmpty() && currentIndex().isValid())
        linhas.append(currentIndex().row());
    return linhas;
}

// Builds the fields and widgets without touching the database; the query gets its connection and
// SQL only in FormCreate.
TfrmRenovacoes::TfrmRenovacoes(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("frmRenovacoes"));
    setWindowTitle(QStringLiteral("Licenças a vencer"));
    SetFormStyle(TFormStyle::fsMDIChild);
    SetWindowState(TWindowState::wsMaximized);
    resize(760, 483);

    zqRenovacoes = new TZReadOnlyQuery(this);
    zqRenovacoes->setObjectName(QStringLiteral("zqRenovacoes"));
    // The width set here serves twice: it is the grid column's width and, in LargurasDasColunas,
    // the column's share of the printed page.
    const auto campo = [this](TField* f, const QString& titulo, int largura) {
        f->SetDisplayLabel(titulo);
        f->SetDisplayWidth(largura);
    };
    // The field names from here on must match the column names and aliases in ComandoSQL.
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("razaoSocial"), 60),
          QStringLiteral("Razão Social"), 30);
    campo(zqRenovacoes->AddField(
              std::make_unique<TCampoFormatado<TStringField>>(feDocumento, QStringLiteral("cpfCnpj"), 18)),
          QStringLiteral("CNPJ/CPF"), 18);
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("codModulo"), 10), QStringLiteral("Módulo"), 8);
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("descricao"), 60), QStringLiteral("Descrição"),
          24);
    campo(zqRenovacoes->AddField<TDateField>(QStringLiteral("dtInicio")), QStringLiteral("Início"), 10);
    campo(zqRenovacoes->AddField<TDateField>(QStringLiteral("dtFim")), QStringLiteral("Vencimento"), 10);
    campo(zqRenovacoes->AddField<TLargeintField>(QStringLiteral("diasRestantes")), QStringLiteral("Dias"), 6);
    campo(zqRenovacoes->AddField(
              std::make_unique<TCampoFormatado<TLargeintField>>(feDinheiro, QStringLiteral("valorAnual"))),
          QStringLiteral("Valor Anual"), 13);
    // Hidden from the user but needed by EmitirArquivo1Click to find the customer of each selected
    // row.
    zqRenovacoes->AddField<TLargeintField>(QStringLiteral("idPessoa"))->SetVisible(false);
    dsRenovacoes = new TDataSource(this);
    dsRenovacoes->SetDataSet(zqRenovacoes);

    auto* topo = new QWidget(this);
    topo->setObjectName(QStringLiteral("Panel2"));
    edDias = new QSpinBox(topo);
    edDias->setObjectName(QStringLiteral("edDias"));
    edDias->setRange(0, 3650);
    // Set before valueChanged is connected further down; otherwise this would run Atualiza while
    // the query has no statement yet.
    edDias->setValue(30);
    lblDias = new QLabel(QStringLiteral("Dias"), topo);
    lblDias->setObjectName(QStringLiteral("lblDias"));
    lblDias->setBuddy(edDias);
    auto* linhaTopo = new QHBoxLayout(topo);
    linhaTopo->setContentsMargins(6, 4, 6, 4);
    linhaTopo->addWidget(lblDias);
    linhaTopo->addWidget(edDias);
    linhaTopo->addStretch(1);

    Grafico = new TGraficoRenovacoes(this);
    Grafico->setObjectName(QStringLiteral("Grafico"));

    DBGridEx = new TGradeRenovacoes(this);
    DBGridEx->setObjectName(QStringLiteral("DBGridEx"));
    DBGridEx->SetReadOnly(true);
    DBGridEx->SetDataSource(dsRenovacoes);
    DBGridEx->SetRowSelect(true);
    // currentChanged restores the selection only in this mode, so changing it also turns that off.
    DBGridEx->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* base = new QWidget(this);
    base->setObjectName(QStringLiteral("Panel1"));
    lblTotal = new QLabel(base);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    actImprimir =
        NovoComando(this, "actImprimir",
                    {QStringLiteral("Imprimir"), QStringLiteral("Imprimir o gráfico e a lista"), 10, {}},
                    [this] { BtnImprimirClick(); });
    // Enter and Esc leave, as "Sair" does.
    actSair = NovoComando(this, "actSair",
                          {QStringLiteral("Sair"), QStringLiteral("Sair"), -1,
                           TeclasEnter + QList<QKeySequence>{QKeySequence(Qt::Key_Escape)}},
                          [this] { Close(); });
    auto* imprimir = new TBotaoComando(actImprimir, base);
    imprimir->setObjectName(QStringLiteral("BtnImprimir"));
    auto* sair = new TBotaoComando(actSair, base);
    sair->setObjectName(QStringLiteral("BtnOk"));
    auto* linhaBase = new QHBoxLayout(base);
    linhaBase->setContentsMargins(6, 6, 6, 6);
    linhaBase->addWidget(lblTotal, 1);
    linhaBase->addWidget(imprimir);
    linhaBase->addWidget(sair);

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(topo);
    janela->addWidget(Grafico);
    // The stretch of 1 gives the grid all the height the other parts leave over.
    janela->addWidget(DBGridEx, 1);
    janela->addWidget(base);
    setTabOrder(edDias, DBGridEx);
    setTabOrder(DBGridEx, imprimir);
    setTabOrder(imprimir, sair);

    // Every change of the number runs the query again. The call is wrapped because Qt does not
    // support exceptions leaving a slot.
    connect(edDias, &QSpinBox::valueChanged, this, [this] { ExecutaProtegido([this] { Atualiza(); }); });

    const TMenuDeEmissao menu = MenuDeEmissao(*this, [this] { EmitirArquivo1Click(); });
    MainMenu1 = menu.barra;
    Opcoes1 = menu.opcoes;
    EmitirArquivo1 = menu.emitir;
}

// Collects one customer id per selected row, so two selected licences of customer 7 pass 7 twice.
// With the query closed the list is empty, and the call below is made all the same.
void TfrmRenovacoes::EmitirArquivo1Click() {
    QList<qint64> clientes;
    if (zqRenovacoes->Active()) {
        const TField& pessoa = zqRenovacoes->FieldByName(QStringLiteral("idPessoa"));
        for (const int linha : DBGridEx->LinhasSelecionadas())
            if (linha < zqRenovacoes->ViewRowCount())
                clientes.append(zqRenovacoes->ValueAt(linha, pessoa).toLongLong());
    }
    EmiteArquivosDeLicenca(this, clientes);
}

// The end date is worked out again in the WHERE because SQL does not allow a SELECT alias there. A
// start on 31/01/2024 with a validity of 1 month ends on 29/02/2024; read on 10/03/2024 that gives
// -10 days. The joins are inner, so a licence without its person or module is left out. Ordering
// by idLicenca last keeps ties in a fixed order.
QString TfrmRenovacoes::ComandoSQL() {
    return QStringLiteral(
               "SELECT p.razaoSocial, p.cpfCnpj, l.codModulo, m.descricao, l.dtInicio, "
               "DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH) AS dtFim, "
               "DATEDIFF(DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH), :hoje) AS diasRestantes, "
               "m.valorAnual, l.idPessoa FROM ") +
           LicencasEmVigor() +
           QStringLiteral(
               " l JOIN pessoas p ON p.idPessoa = l.idPessoa "
               "JOIN modulos m ON m.codModulo = l.codModulo "
               "WHERE DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH) <= DATE_ADD(:hoje, INTERVAL :dias DAY) "
               "ORDER BY dtFim, p.razaoSocial, l.idLicenca");
}

QString TfrmRenovacoes::TextoTotal(qint64 total) {
    return QStringLiteral("Total anual: ") + Reais(total);
}

// The statement goes in before Atualiza, which fills the parameters named in it.
void TfrmRenovacoes::FormCreate() {
    zqRenovacoes->SetConnection(DM1->ZConnection);
    zqRenovacoes->SQL().SetText(ComandoSQL());
    Atualiza();
    edDias->setFocus();
}

// Today is asked for on each run, so a window left open past midnight is right again at the next
// refresh.
void TfrmRenovacoes::Atualiza() {
    zqRenovacoes->Close();
    zqRenovacoes->ParamByName(QStringLiteral("hoje")).SetAsDate(Hoje());
    zqRenovacoes->ParamByName(QStringLiteral("dias")).SetAsInteger(edDias->value());
    zqRenovacoes->Open();
    // Summed from the rows already read, without a second query; a row with no annual value adds
    // 0.
    qint64 total = 0;
    const TField& valor = zqRenovacoes->FieldByName(QStringLiteral("valorAnual"));
    for (int linha = 0; linha < zqRenovacoes->ViewRowCount(); ++linha)
        total += zqRenovacoes->ValueAt(linha, valor).toLongLong();
    lblTotal->setText(TextoTotal(total));
    // The year ahead is read again right after, once the list is on screen: the list does not
    // wait for a second statement over every licence.
    graficoPendente_ = true;
    // Fires once control is back in the event loop. Several quick changes queue several calls, but
    // only the first finds the flag set. With this window as context, a call still waiting is
    // dropped if the window is destroyed.
    QTimer::singleShot(0, this, [this] { ExecutaProtegido([this] { LeGrafico(); }); });
}

void TfrmRenovacoes::LeGrafico() {
    if (!graficoPendente_)
        return;
    // Cleared before the read, so a read that throws is not repeated until the next Atualiza.
    graficoPendente_ = false;
    Grafico->SetDados(SomaRenovacoes(LeVencimentos(*DM1->ZConnection, Hoje()), Hoje()));
}

void TfrmRenovacoes::BtnImprimirClick() {
    QPrinter impressora;
    if (!DialogoDeImpressao(impressora, windowTitle(), this))
        return;
    SetScreenCursor(TCursor::crHourGlass);
    // Restores the cursor on every way out, including an exception thrown by Imprime.
    const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
    Imprime(impressora);
}

void TfrmRenovacoes::Imprime(QPagedPaintDevice& pagina) {
    // The timer may not have fired yet, and the page would then carry the chart of the previous
    // refresh.
    LeGrafico();
    QPainter p;
    if (!p.begin(&pagina))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    PintaPaginas(p, QRect(0, 0, pagina.width(), pagina.height()), [&pagina] { pagina.newPage(); });
    p.end();
}

namespace {

// The page's width shared by the columns' display widths, but never narrower than a column's
// title in bold, nor than a date or a short code (a CNPJ) whole: what those need is taken from
// the columns that can spare it, in proportion.
QList<qreal> LargurasDasColunas(const QList<TField*>& campos, const QFontMetricsF& titulos,
                                const QFontMetricsF& valores, qreal largura) {
    // Widths are found in passes: share the page by weight, pin the columns that fall short to
    // their minimum, then share what is left among the others.
    const qsizetype n = campos.size();
    QList<qreal> peso, minimo, larguras(n, 0);
    for (const TField* c : campos) {
        // The clamp keeps a very narrow or very wide column from distorting the shares.
        peso << std::clamp(c->DisplayWidth(), 4, 40);
        // Stays empty for other columns, whose minimum is then the title alone; their values may
        // be cut when drawn.
        QString inteiro;
        if (c->DataType() == ftDate)
            inteiro = QStringLiteral("00/00/0000");
        else if (c->DataType() == ftString && c->Size() <= 20)
            inteiro = QString(c->Size(), QLatin1Char('0'));
        // Text is drawn 4 units narrower than its column, so 6 leaves 2 to spare.
        minimo << std::max(titulos.horizontalAdvance(c->DisplayLabel()), valores.horizontalAdvance(inteiro)) +
                      6;
    }
    QList<bool> fixa(n, false);
    // Width 100, weights 10, 30, 10 and minimums 30, 20, 10: the first pass gives 20, 60, 20 and
    // pins the first column at 30; the second shares 70 as 52.5 and 17.5, and nothing changes.
    // Each repeat pins at least one column, so the loop ends. If the minimums add up to more than
    // the width, every column ends at its minimum and the row is wider than the page.
    for (bool mudou = true; mudou;) {
        mudou = false;
        qreal livre = largura, pesoLivre = 0;
        for (qsizetype c = 0; c < n; ++c) {
            if (fixa[c])
                livre -= minimo[c];
            else
                pesoLivre += peso[c];
        }
        for (qsizetype c = 0; c < n; ++c) {
            if (fixa[c])
                continue;
            larguras[c] = livre * peso[c] / std::max<qreal>(1, pesoLivre);
            if (larguras[c] < minimo[c]) {
                fixa[c] = true;
                larguras[c] = minimo[c];
                mudou = true;
            }
        }
    }
    return larguras;
}

} // namespace

// Needs a painter already begun. Uses only the size of the page, with the origin at 0, 0, and
// keeps y as the top of the next line.
void TfrmRenovacoes::PintaPaginas(QPainter& p, const QRect& pagina, const std::function<void()>& novaPagina) {
    QFont fonte = p.font();
    fonte.setPointSize(8);
    QFont negrito = fonte;
    negrito.setBold(true);
    QFont titulo = negrito;
    titulo.setPointSize(11);
    // Measured on the painter's own device, since a point size covers a different number of units
    // on a printer and on a screen.
    const QFontMetricsF medida(fonte, p.device());
    const qreal alturaLinha = medida.height() * 1.25;
    const QList<TField*> campos = CamposDaGrade(*DBGridEx);
    const QList<qreal> larguras =
        LargurasDasColunas(campos, QFontMetricsF(negrito, p.device()), medida, pagina.width());
    const QString dia = Hoje().toString(QStringLiteral("dd/MM/yyyy"));

    int numero = 0;
    // The caption and the date, then on the first page the chart; the column titles under them.
    const auto cabecalho = [&] {
        // The device starts on its first page, so the first call turns nothing and numbers it 1;
        // the second turns the page and numbers it 2.
        if (numero++ > 0)
            novaPagina();
        p.setPen(Qt::black);
        p.setFont(titulo);
        const qreal alturaTitulo = QFontMetricsF(titulo, p.device()).height();
        p.drawText(QRectF(0, 0, pagina.width(), alturaTitulo), Qt::AlignLeft | Qt::AlignVCenter,
                   windowTitle());
        p.setFont(fonte);
        p.drawText(QRectF(0, 0, pagina.width(), alturaTitulo), Qt::AlignRight | Qt::AlignVCenter,
                   dia + QStringLiteral("   Página %1").arg(numero));
        qreal y = alturaTitulo + alturaLinha / 2;
        if (numero == 1) {
            const qreal altura = AlturaRenovacoes(fonte, p.device());
            PintaRenovacoes(p, QRectF(0, y, pagina.width(), altura), Grafico->Dados());
            y += altura + alturaLinha / 2;
            p.setFont(fonte);
        }
        p.setFont(negrito);
        qreal x = 0;
        for (qsizetype c = 0; c < campos.size(); ++c) {
            p.drawText(QRectF(x + 2, y, larguras[c] - 4, alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                       campos[c]->DisplayLabel());
            x += larguras[c];
        }
        // The row loop sets no font of its own and relies on this one being left in place after
        // the bold titles.
        p.setFont(fonte);
        y += alturaLinha;
        p.drawLine(QPointF(0, y), QPointF(pagina.width(), y));
        return y + alturaLinha / 4;
    };

    // Drawn even with no rows, so an empty list still prints its heading, chart and total.
    qreal y = cabecalho();
    const TDataSet& dados = *zqRenovacoes;
    for (int linha = 0; linha < dados.ViewRowCount(); ++linha) {
        // A row is never split: with a height of 800, lines of 15 and y at 790, it would end at
        // 805 and moves to the next page.
        if (y + alturaLinha > pagina.height())
            y = cabecalho();
        qreal x = 0;
        for (qsizetype c = 0; c < campos.size(); ++c) {
            // Shortened to exactly the width of its rectangle, so a long name ends in an ellipsis
            // instead of being clipped.
            p.drawText(QRectF(x + 2, y, larguras[c] - 4, alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                       medida.elidedText(dados.TextAt(linha, *campos[c]), Qt::ElideRight, larguras[c] - 4));
            x += larguras[c];
        }
        y += alturaLinha;
    }
    // The total needs a line too, and may land alone on a last page under repeated column titles.
    if (y + alturaLinha > pagina.height())
        y = cabecalho();
    p.setFont(negrito);
    p.drawText(QRectF(0, y, pagina.width(), alturaLinha), Qt::AlignRight | Qt::AlignVCenter,
               lblTotal->text());
}

// The query is a child of this window, so it is closed before the window is released.
void TfrmRenovacoes::FormClose(TCloseAction& Action) {
    Action = TCloseAction::caFree;
    zqRenovacoes->Close();
    LiberaForm(this);
}
