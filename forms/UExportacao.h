#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QIODevice;
class QPagedPaintDevice;
class QPrinter;
class QWidget;
class TDataSet;
class TDBGrid;
class TField;

// A list as a spreadsheet or a page sees it: the grid's columns (its visible fields in order),
// every row of the dataset in the order shown, each value as the grid shows it.

// The fields of the grid's columns, left to right.
QList<TField*> CamposDaGrade(const TDBGrid& grade);

// The selected rows (the current one when none is selected), tab-separated, one line each,
// for a paste into a spreadsheet. Tabs and line breaks inside a value become blanks. A text that
// a spreadsheet would run as a formula (beginning with "=", "+", "-", "@", a tab or a carriage
// return) gets an apostrophe in front, here and in ExportaCSV; numeric fields are left as numbers.
QString TextoSelecionado(const TDBGrid& grade);

// Writes every row as CSV the way Brazilian spreadsheets read it: UTF-8 with a byte-order mark,
// ";" between values, CRLF between lines, the column titles first, a value holding ";", quotes
// or line breaks between double quotes (quotes doubled). Reads the rows in place, without moving
// the dataset's cursor. Throws Exception when the file cannot be written.
void ExportaCSV(const TDataSet& dados, const QList<TField*>& campos, QIODevice& saida);

// How a list was laid out for the page: the orientation, the font the rows were written in,
// the columns' left edges and widths (device pixels, from the printable area's left edge), the
// rows a page holds and the pages printed.
struct DiagramaImpressao {
    bool paisagem = false;
    QFont fonte;
    QList<int> esquerdas;
    QList<int> larguras;
    int larguraPagina = 0;
    int linhasPorPagina = 0;
    int paginas = 0;
};

// Lays the grid's rows out on pages, each value as the grid shows it and aligned as there: on
// top of every page the caption, the date and "Página N de M", then the column titles, then the
// rows. Each column is as wide as its widest text; a list wider than a portrait page turns the
// page to landscape, and one still wider has its font made smaller until every column fits, so
// no value is ever cut. Returns the layout used.
DiagramaImpressao ImprimeLista(const TDBGrid& grade, const QString& titulo, QPagedPaintDevice& pagina);
// The same for the rows of a dataset and the given fields, each value as the CSV export writes it.
DiagramaImpressao ImprimeLista(const TDataSet& dados, const QList<TField*>& campos, const QString& titulo,
                               QPagedPaintDevice& pagina);

// The print dialog for a document named nome: printing to a file offers "<nome>.pdf" in the
// user's documents folder (then the last folder chosen), and the folder of a file printed to is
// remembered for the next dialog. False when the user cancels.
bool DialogoDeImpressao(QPrinter& impressora, const QString& nome, QWidget* pai);
