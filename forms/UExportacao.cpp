#include "forms/UExportacao.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/UFileDialog.h"
#include "util/UErro.h"
#include "util/UFormatos.h"

#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIODevice>
#include <QItemSelectionModel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <functional>
#include <numeric>
#include <set>

namespace {

// The value as the grid shows it: a document, a phone or a CEP written out, which a spreadsheet
// keeps as text with its leading zeros (and the program's import reads back by its digits); a
// number, money included, as the number it is.
QString Valor(const TDataSet& dados, int linha, const TField& campo) {
    if (campo.DataType() == ftMemo)
        return dados.ValueAt(linha, campo).toString();
    const QString texto = dados.TextAt(linha, campo);
    const TFormatoExibicao formato = FormatoDe(campo);
    return FormatoNumerico(formato) ? texto : FormataExibicao(formato, texto);
}

// A spreadsheet takes a cell that begins with "=", "+", "-" or "@" for a formula, and some
// read a leading tab or carriage return the same way: a company named =HYPERLINK(...) would run
// as one in whoever opens the file. An apostrophe in front makes it text, as typed in a
// spreadsheet. The numbers of numeric fields are the program's own formatting and stay numbers
// (a negative value keeps its "-").
bool ComecaComoFormula(const QString& valor) {
    static const QString inicio = QStringLiteral("=+-@\t\r");
    return !valor.isEmpty() && inicio.contains(valor.front());
}

bool CampoNumerico(const TField& campo) {
    const TFieldType tipo = campo.DataType();
    return tipo == ftLargeint || tipo == ftInteger || tipo == ftFloat;
}

QString ComoTexto(const QString& valor, const TField& campo) {
    if (CampoNumerico(campo) || !ComecaComoFormula(valor))
        return valor;
    return QLatin1Char('\'') + valor;
}

void Acrescenta(QByteArray& saida, const QString& valor) {
    const bool aspas = valor.contains(QLatin1Char(';')) || valor.contains(QLatin1Char('"')) ||
                       valor.contains(QLatin1Char('\n')) || valor.contains(QLatin1Char('\r'));
    if (!aspas) {
        saida += valor.toUtf8();
        return;
    }
    QString v = valor;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    saida += '"';
    saida += v.toUtf8();
    saida += '"';
}

void Grava(QIODevice& saida, QByteArray& bloco) {
    if (saida.write(bloco) != bloco.size())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo: ") + saida.errorString());
    bloco.clear();
}

} // namespace

QList<TField*> CamposDaGrade(const TDBGrid& grade) {
    QList<TField*> campos;
    for (int c = 1; grade.model() && c < grade.model()->columnCount(); ++c)
        if (TField* campo = grade.ColumnField(c))
            campos.append(campo);
    return campos;
}

QString TextoSelecionado(const TDBGrid& grade) {
    const TDataSet* dados = grade.DataSet();
    if (!dados || !dados->Active())
        return {};
    std::set<int> linhas;
    if (grade.selectionModel())
        for (const QModelIndex& i : grade.selectionModel()->selectedIndexes())
            linhas.insert(i.row());
    if (linhas.empty() && dados->ViewRow() >= 0)
        linhas.insert(dados->ViewRow());
    const QList<TField*> campos = CamposDaGrade(grade);
    QStringList texto;
    for (int linha : linhas) {
        if (linha >= dados->ViewRowCount())
            continue;
        QStringList valores;
        for (const TField* campo : campos) {
            QString v = ComoTexto(Valor(*dados, linha, *campo), *campo);
            v.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            v.replace(QLatin1Char('\n'), QLatin1Char(' '));
            valores << v;
        }
        texto << valores.join(QLatin1Char('\t'));
    }
    return texto.join(QLatin1Char('\n'));
}

void ExportaCSV(const TDataSet& dados, const QList<TField*>& campos, QIODevice& saida) {
    QByteArray bloco("\xEF\xBB\xBF");
    for (qsizetype c = 0; c < campos.size(); ++c) {
        if (c)
            bloco += ';';
        Acrescenta(bloco, campos[c]->DisplayLabel());
    }
    bloco += "\r\n";
    const int linhas = dados.ViewRowCount();
    for (int linha = 0; linha < linhas; ++linha) {
        for (qsizetype c = 0; c < campos.size(); ++c) {
            if (c)
                bloco += ';';
            Acrescenta(bloco, ComoTexto(Valor(dados, linha, *campos[c]), *campos[c]));
        }
        bloco += "\r\n";
        // Written in blocks: a million rows never sit in memory twice.
        if (bloco.size() > (1 << 20))
            Grava(saida, bloco);
    }
    Grava(saida, bloco);
}

namespace {

// The text of a cell and its alignment, by row and column (the columns of the list, from 0).
using TextoCelula = std::function<QString(int linha, int coluna)>;
using AlinhamentoColuna = std::function<Qt::Alignment(int coluna)>;

constexpr qreal PontosDasLinhas = 8;

// Space left and right of a value inside its column, in device pixels.
int Folga(const QPaintDevice& pagina) {
    return std::max(2, pagina.logicalDpiX() / 48);
}

int AlturaLinha(const QFontMetrics& medida) {
    return medida.height() + medida.height() / 4;
}

QFont Negrito(QFont fonte) {
    fonte.setBold(true);
    return fonte;
}

// Each column's width for its widest text, the title (in bold) included.
QList<int> LargurasNaturais(const QStringList& titulos, int linhas, const TextoCelula& texto,
                            const QFont& fonte, const QPaintDevice& pagina) {
    const QFontMetrics medida(fonte, const_cast<QPaintDevice*>(&pagina));
    const QFontMetrics medidaTitulo(Negrito(fonte), const_cast<QPaintDevice*>(&pagina));
    const int folga = Folga(pagina);
    QList<int> larguras;
    for (qsizetype c = 0; c < titulos.size(); ++c) {
        int largura = medidaTitulo.horizontalAdvance(titulos[c]);
        for (int linha = 0; linha < linhas; ++linha)
            largura = std::max(largura, medida.horizontalAdvance(texto(linha, int(c))));
        larguras << largura + 2 * folga;
    }
    return larguras;
}

int Soma(const QList<int>& valores) {
    return std::accumulate(valores.begin(), valores.end(), 0);
}

QString UmaLinha(QString valor) {
    valor.replace(QLatin1String("\r\n"), QLatin1String(" "));
    valor.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return valor;
}

DiagramaImpressao Imprime(const QStringList& titulos, int linhas, const TextoCelula& texto,
                          const AlinhamentoColuna& alinhamento, const QString& titulo,
                          QPagedPaintDevice& pagina) {
    DiagramaImpressao d;
    QFont fonte = QGuiApplication::font();
    fonte.setPointSizeF(PontosDasLinhas);
    QList<int> larguras = LargurasNaturais(titulos, linhas, texto, fonte, pagina);
    const auto larguraUtil = [&pagina] {
        return pagina.pageLayout().paintRectPixels(pagina.logicalDpiX()).width();
    };
    // A list wider than a portrait page reads better across a landscape one; a page the person
    // turned to landscape stays so.
    if (Soma(larguras) > larguraUtil() && pagina.pageLayout().orientation() == QPageLayout::Portrait)
        pagina.setPageOrientation(QPageLayout::Landscape);
    d.paisagem = pagina.pageLayout().orientation() == QPageLayout::Landscape;
    const int largura = larguraUtil();
    // Smaller type rather than a cut value. Text widths do not shrink exactly with the size
    // (hinting), so measured again until the row fits.
    for (int tentativa = 0; Soma(larguras) > largura && tentativa < 20; ++tentativa) {
        const qreal fator = std::min(0.97, 0.99 * largura / Soma(larguras));
        fonte.setPointSizeF(std::max(1.0, fonte.pointSizeF() * fator));
        larguras = LargurasNaturais(titulos, linhas, texto, fonte, pagina);
    }
    // What is left of the width goes to the columns in proportion, so the list spans the page.
    if (const int sobra = largura - Soma(larguras); sobra > 0 && Soma(larguras) > 0) {
        const int total = Soma(larguras);
        int dado = 0;
        for (qsizetype c = 0; c < larguras.size(); ++c) {
            const int parte =
                c + 1 == larguras.size() ? sobra - dado : int(qint64(sobra) * larguras[c] / total);
            larguras[c] += parte;
            dado += parte;
        }
    }
    d.fonte = fonte;
    d.larguras = larguras;
    d.larguraPagina = largura;
    for (int c = 0, x = 0; c < larguras.size(); x += larguras[c++])
        d.esquerdas << x;

    const QFontMetrics medida(fonte, &pagina);
    const int alturaLinha = AlturaLinha(medida);
    QFont fonteTitulo = Negrito(fonte);
    fonteTitulo.setPointSizeF(11);
    const int alturaTitulo = QFontMetrics(fonteTitulo, &pagina).height();
    const int topoLinhas = alturaTitulo + alturaLinha / 2 + alturaLinha + 2;
    const int altura = pagina.pageLayout().paintRectPixels(pagina.logicalDpiY()).height();
    d.linhasPorPagina = std::max(1, (altura - topoLinhas) / alturaLinha);
    d.paginas = std::max(1, (linhas + d.linhasPorPagina - 1) / d.linhasPorPagina);

    QPainter p;
    if (!p.begin(&pagina))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    const QString data = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const int folga = Folga(pagina);
    const auto celula = [&](int c, int y) {
        return QRect(d.esquerdas[c] + folga, y, d.larguras[c] - 2 * folga, alturaLinha);
    };
    const auto cabecalho = [&](int numero) {
        p.setFont(fonteTitulo);
        p.drawText(QRect(0, 0, largura, alturaTitulo), Qt::AlignLeft | Qt::AlignVCenter, titulo);
        // The date and the page in the rows' first size, however small the rows had to become.
        QFont fonteData = fonteTitulo;
        fonteData.setBold(false);
        fonteData.setPointSizeF(PontosDasLinhas);
        p.setFont(fonteData);
        p.drawText(QRect(0, 0, largura, alturaTitulo), Qt::AlignRight | Qt::AlignVCenter,
                   data + QStringLiteral("   Página %1 de %2").arg(numero).arg(d.paginas));
        const int y = alturaTitulo + alturaLinha / 2;
        p.setFont(Negrito(fonte));
        for (int c = 0; c < titulos.size(); ++c)
            p.drawText(celula(c, y), (alinhamento(c) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                       titulos[c]);
        p.setFont(fonte);
        p.drawLine(0, y + alturaLinha, largura, y + alturaLinha);
    };

    for (int numero = 1, linha = 0; numero <= d.paginas; ++numero) {
        if (numero > 1)
            pagina.newPage();
        cabecalho(numero);
        for (int y = topoLinhas, n = 0; n < d.linhasPorPagina && linha < linhas;
             ++n, ++linha, y += alturaLinha)
            for (int c = 0; c < titulos.size(); ++c)
                p.drawText(celula(c, y), (alinhamento(c) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                           texto(linha, c));
    }
    p.end();
    return d;
}

} // namespace

DiagramaImpressao ImprimeLista(const TDBGrid& grade, const QString& titulo, QPagedPaintDevice& pagina) {
    const QList<TField*> campos = CamposDaGrade(grade);
    const TDataSet* dados = grade.DataSet();
    const QAbstractItemModel* modelo = grade.model();
    // The model's column of each field (its first column is the record indicator).
    QList<int> colunas;
    for (int c = 1; modelo && c < modelo->columnCount(); ++c)
        if (grade.ColumnField(c))
            colunas << c;
    QStringList titulos;
    for (const TField* campo : campos)
        titulos << campo->DisplayLabel();
    const int linhas =
        dados && dados->Active() && modelo ? std::min(dados->ViewRowCount(), modelo->rowCount()) : 0;
    // As the grid shows it, except a memo, whose grid cell only says there is one.
    const TextoCelula texto = [&](int linha, int c) {
        if (campos[c]->DataType() == ftMemo)
            return UmaLinha(dados->ValueAt(linha, *campos[c]).toString());
        return UmaLinha(modelo->data(modelo->index(linha, colunas[c]), Qt::DisplayRole).toString());
    };
    const AlinhamentoColuna alinhamento = [&](int c) {
        const QVariant a =
            linhas ? modelo->data(modelo->index(0, colunas[c]), Qt::TextAlignmentRole) : QVariant();
        return a.isValid() ? Qt::Alignment(a.toInt()) : Qt::Alignment(Qt::AlignLeft);
    };
    return Imprime(titulos, linhas, texto, alinhamento, titulo, pagina);
}

DiagramaImpressao ImprimeLista(const TDataSet& dados, const QList<TField*>& campos, const QString& titulo,
                               QPagedPaintDevice& pagina) {
    QStringList titulos;
    for (const TField* campo : campos)
        titulos << campo->DisplayLabel();
    const TextoCelula texto = [&](int linha, int c) { return UmaLinha(Valor(dados, linha, *campos[c])); };
    const AlinhamentoColuna alinhamento = [&](int c) {
        return CampoNumerico(*campos[c]) ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft);
    };
    return Imprime(titulos, dados.ViewRowCount(), texto, alinhamento, titulo, pagina);
}

bool DialogoDeImpressao(QPrinter& impressora, const QString& nome, QWidget* pai) {
    impressora.setDocName(nome);
    // A file name makes the dialog's "print to a file" start there; the native format keeps a
    // real printer, when there is one, the first choice.
    impressora.setOutputFileName(ArquivoDeImpressao(nome));
    impressora.setOutputFormat(QPrinter::NativeFormat);
    QPrintDialog dialogo(&impressora, pai);
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    if (impressora.outputFormat() == QPrinter::PdfFormat && !impressora.outputFileName().isEmpty())
        LembraPastaDe(impressora.outputFileName());
    return true;
}
