#include "forms/UExportacao.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "util/UErro.h"
#include "util/UFormatos.h"

#include <QDate>
#include <QFontMetrics>
#include <QIODevice>
#include <QItemSelectionModel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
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

void ImprimeLista(const TDataSet& dados, const QList<TField*>& campos, const QString& titulo,
                  QPagedPaintDevice& pagina) {
    QPainter p;
    if (!p.begin(&pagina))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    const QRect area(0, 0, pagina.width(), pagina.height());
    QFont fonte = p.font();
    fonte.setPointSize(8);
    p.setFont(fonte);
    const QFontMetrics medida(fonte, &pagina);
    const int alturaLinha = medida.height() + medida.height() / 4;
    int pesoTotal = 0;
    for (const TField* c : campos)
        pesoTotal += std::max(4, std::min(c->DisplayWidth(), 40));
    QList<int> larguras;
    for (const TField* c : campos)
        larguras << area.width() * std::max(4, std::min(c->DisplayWidth(), 40)) / std::max(1, pesoTotal);
    const QString data = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));

    const auto cabecalho = [&](int numero) {
        QFont negrito = fonte;
        negrito.setBold(true);
        negrito.setPointSize(11);
        p.setFont(negrito);
        const int alturaTitulo = QFontMetrics(negrito, &pagina).height();
        p.drawText(QRect(0, 0, area.width(), alturaTitulo), Qt::AlignLeft | Qt::AlignVCenter, titulo);
        p.setFont(fonte);
        p.drawText(QRect(0, 0, area.width(), alturaTitulo), Qt::AlignRight | Qt::AlignVCenter,
                   data + QStringLiteral("   Página %1").arg(numero));
        int y = alturaTitulo + alturaLinha / 2;
        QFont titulos = fonte;
        titulos.setBold(true);
        p.setFont(titulos);
        int x = 0;
        for (qsizetype c = 0; c < campos.size(); ++c) {
            p.drawText(QRect(x + 2, y, larguras[c] - 4, alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                       campos[c]->DisplayLabel());
            x += larguras[c];
        }
        p.setFont(fonte);
        y += alturaLinha;
        p.drawLine(0, y, area.width(), y);
        return y + 2;
    };

    int numero = 1;
    int y = cabecalho(numero);
    for (int linha = 0; linha < dados.ViewRowCount(); ++linha) {
        if (y + alturaLinha > area.height()) {
            pagina.newPage();
            y = cabecalho(++numero);
        }
        int x = 0;
        for (qsizetype c = 0; c < campos.size(); ++c) {
            QString v = Valor(dados, linha, *campos[c]);
            v.replace(QLatin1Char('\n'), QLatin1Char(' '));
            p.drawText(QRect(x + 2, y, larguras[c] - 4, alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                       medida.elidedText(v, Qt::ElideRight, larguras[c] - 4));
            x += larguras[c];
        }
        y += alturaLinha;
    }
    p.end();
}
