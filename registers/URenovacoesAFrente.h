#pragma once

#include "data/UVigencia.h" // LicencasEmVigor

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <array>

class TZConnection;

// The renewals ahead in figures, as the chart of "Licenças a vencer" draws them and its print
// shows them. Widget-free: the sums are made here and only painted elsewhere.

// One licence end read from the database: the day it ends, its module and the module's annual
// value (already summed when several licences of a module end on one day).
struct TVencimento {
    QDate fim;
    QString modulo;
    qint64 valor = 0;
};

// The annual values falling due: those already expired (ended before today) and not renewed,
// then each calendar month from the current one (from today on) to the eleventh after it, and
// the same value split by module. Ends after the last month count nowhere.
struct TRenovacoesAFrente {
    static constexpr int Meses = 12;

    QDate hoje;
    qint64 vencidas = 0;
    std::array<qint64, Meses> porMes{};
    // Largest first, equal values in the order of their codes.
    QList<QPair<QString, qint64>> porModulo;
    qint64 total = 0; // vencidas plus every month, and the sum of porModulo

    // The first day of month `i` of the chart (0 is the current month).
    QDate Mes(int i) const;
    // The last day the chart counts: the end of the eleventh month after today's.
    static QDate Limite(const QDate& hoje);
};

TRenovacoesAFrente SomaRenovacoes(const QList<TVencimento>& vencimentos, const QDate& hoje);

// The licence ends up to Limite(hoje), grouped by day and module, read through a query of its
// own on the connection. Counts each licence as the renewals list lists it: a licence superseded
// by a later one of the same customer and module is not due.
QList<TVencimento> LeVencimentos(TZConnection& conexao, const QDate& hoje);

// "mar/2031": the month's Portuguese abbreviation and the year.
QString MesAbreviado(const QDate& dia);
// "R$ 1.234,00", as a Brazilian reads a value in reais.
QString Reais(qint64 valor);
