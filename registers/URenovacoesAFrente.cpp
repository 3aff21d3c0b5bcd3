/*
 * Reads licence end dates with their values, and sums them into expired, monthly and per-module
 * figures. LeVencimentos fetches rows up to Limite, and SomaRenovacoes distributes them; the two
 * must be given the same day, or rows near the boundaries fall out or land elsewhere. MesAbreviado
 * and Reais format the results as text.
 */
#include "registers/URenovacoesAFrente.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

#include <QLocale>
#include <QMap>
#include <algorithm>

QDate TRenovacoesAFrente::Mes(int i) const {
    return QDate(hoje.year(), hoje.month(), 1).addMonths(i);
}

QDate TRenovacoesAFrente::Limite(const QDate& hoje) {
    // For 15 March 2031: 1 March plus 12 months is 1 March 2032, less one day is 29 February 2032.
    // Starting from day 1 avoids the clamping addMonths does at short months.
    return QDate(hoje.year(), hoje.month(), 1).addMonths(Meses).addDays(-1);
}

TRenovacoesAFrente SomaRenovacoes(const QList<TVencimento>& vencimentos, const QDate& hoje) {
    TRenovacoesAFrente r;
    r.hoje = hoje;
    const QDate limite = TRenovacoesAFrente::Limite(hoje);
    QMap<QString, qint64> modulos;
    for (const TVencimento& v : vencimentos) {
        // Besides dropping undated rows, this bound keeps the month index below from passing 11;
        // the expired test keeps it from going negative.
        if (!v.fim.isValid() || v.fim > limite)
            continue;
        // An end date equal to today is not expired and goes to month 0. For the others the index
        // is a month difference: from November 2031 to February 2032 it is 12 + 2 - 11 = 3.
        if (v.fim < hoje)
            r.vencidas += v.valor;
        else
            r.porMes[(v.fim.year() - hoje.year()) * 12 + v.fim.month() - hoje.month()] += v.valor;
        modulos[v.modulo] += v.valor;
        r.total += v.valor;
    }
    // QMap yields its keys in ascending order, and the stable sort preserves that order among
    // equal values.
    for (auto m = modulos.cbegin(); m != modulos.cend(); ++m)
        r.porModulo.append({m.key(), m.value()});
    std::stable_sort(r.porModulo.begin(), r.porModulo.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return r;
}

// The value comes from an inner join with modulos, so a licence whose module has no row there is
// not counted.
QList<TVencimento> LeVencimentos(TZConnection& conexao, const QDate& hoje) {
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    // Grouped by the server: a year of a large customer base comes back as a few thousand rows.
    q.SQL().SetText(QStringLiteral("SELECT DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH) AS dtFim, "
                                   "l.codModulo, SUM(m.valorAnual) AS valor FROM ") +
                    LicencasEmVigor() +
                    QStringLiteral(" l JOIN modulos m ON m.codModulo = l.codModulo "
                                   "WHERE DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH) <= :limite "
                                   "GROUP BY dtFim, l.codModulo"));
    const TField* fim = q.AddField<TDateField>(QStringLiteral("dtFim"));
    const TField* modulo = q.AddField<TStringField>(QStringLiteral("codModulo"), 10);
    const TField* valor = q.AddField<TLargeintField>(QStringLiteral("valor"));
    q.ParamByName(QStringLiteral("limite")).SetAsDate(TRenovacoesAFrente::Limite(hoje));
    q.Open();
    QList<TVencimento> lidos;
    lidos.reserve(q.ViewRowCount());
    for (int linha = 0; linha < q.ViewRowCount(); ++linha)
        lidos.append({q.ValueAt(linha, *fim).toDate(), q.ValueAt(linha, *modulo).toString(),
                      q.ValueAt(linha, *valor).toLongLong()});
    q.Close();
    return lidos;
}

QString MesAbreviado(const QDate& dia) {
    static const char* const meses[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                        "jul", "ago", "set", "out", "nov", "dez"};
    // A chart not yet read has no months: nothing to name.
    if (!dia.isValid())
        return {};
    return QString::fromLatin1(meses[dia.month() - 1]) + QLatin1Char('/') + QString::number(dia.year());
}

QString Reais(qint64 valor) {
    return QStringLiteral("R$ ") +
           QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<double>(valor), 'f', 2);
}
