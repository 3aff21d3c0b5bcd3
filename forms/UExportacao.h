#pragma once

#include <QList>
#include <QString>

class QIODevice;
class QPagedPaintDevice;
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

// Lays the rows out on pages: the caption and the date at the top of each page, the column
// titles under them, then the rows; columns share the page width by their display widths.
void ImprimeLista(const TDataSet& dados, const QList<TField*>& campos, const QString& titulo,
                  QPagedPaintDevice& pagina);
