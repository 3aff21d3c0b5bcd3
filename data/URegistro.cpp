/*
 * Turns one column table into both halves of an editable query: the typed fields it reads into and
 * the three statements that write it back. MontaRegistro drives the work, making one field per
 * column and then asking the three statement builders for their text. Those share ColunasGravadas
 * for what is written, and modify and delete share one WHERE clause, so the column marks alone
 * decide which columns a statement names. Nothing here opens the query or runs a statement.
 */
#include "data/URegistro.h"

#include "platform/db/ZConnection.h"

#include <memory>

namespace {

// A field of the column's type; one with a display form carries it (TCampoFormatado).
template <class Campo, class... Args>
std::unique_ptr<TField> NovoDoTipo(TFormatoExibicao formato, Args&&... args) {
    if (formato == feTexto)
        return std::make_unique<Campo>(std::forward<Args>(args)...);
    return std::make_unique<TCampoFormatado<Campo>>(formato, std::forward<Args>(args)...);
}

std::unique_ptr<TField> NovoCampo(const TColunaRegistro& c) {
    const QString nome = QString::fromLatin1(c.nome);
    std::unique_ptr<TField> f;
    switch (c.tipo) {
    case ftLargeint:
        f = NovoDoTipo<TLargeintField>(c.formato, nome);
        break;
    case ftInteger:
        f = NovoDoTipo<TIntegerField>(c.formato, nome);
        break;
    case ftFloat:
        f = NovoDoTipo<TFloatField>(c.formato, nome);
        break;
    case ftMemo:
        f = NovoDoTipo<TMemoField>(c.formato, nome);
        break;
    case ftDate:
        f = NovoDoTipo<TDateField>(c.formato, nome);
        break;
    default:
        // A text column with a size of zero or less gets 20 characters; a type without a case
        // above lands here too and becomes a text field.
        f = NovoDoTipo<TStringField>(c.formato, nome, c.tamanho > 0 ? c.tamanho : 20);
        break;
    }
    if (c.rotulo)
        f->SetDisplayLabel(QString::fromUtf8(c.rotulo));
    f->SetVisible(!(c.marcas & mcOculta));
    if (c.mascara)
        f->SetEditMask(QString::fromUtf8(c.mascara));
    f->SetAutoIncrement(c.marcas & mcAutoInc);
    f->SetRequired(c.marcas & mcObrigatoria);
    return f;
}

// "WHERE" and one "  tabela.chave = :OLD_chave" line per key column, joined by AND: the row is
// found by the key it had when it was read.
QStringList OndeChaveAntiga(const TRegistro& r) {
    QStringList condicoes;
    for (const TColunaRegistro& c : r.colunas)
        if (c.marcas & mcChave) {
            const QString nome = QString::fromLatin1(c.nome);
            condicoes << QStringLiteral("  ") + r.tabela + QLatin1Char('.') + nome +
                             QStringLiteral(" = :OLD_") + nome;
        }
    // The last condition gets no AND: of two keys only the first line is extended, and a single
    // key is left as it is.
    for (qsizetype i = 0; i + 1 < condicoes.size(); ++i)
        condicoes[i] += QStringLiteral(" AND");
    return QStringList{QStringLiteral("WHERE")} + condicoes;
}

} // namespace

// Only the join mark is tested, so hidden, key and server-numbered columns are listed too.
QStringList ColunasGravadas(const TRegistro& registro) {
    QStringList colunas;
    for (const TColunaRegistro& c : registro.colunas)
        if (!(c.marcas & mcJuncao))
            colunas << QString::fromLatin1(c.nome);
    return colunas;
}

QStringList InsertDoRegistro(const TRegistro& registro) {
    // Names and parameters come from the same list in the same order, so each value meets its
    // column: idGrupo and log give (idGrupo, log) and (:idGrupo, :log).
    const QStringList colunas = ColunasGravadas(registro);
    QStringList parametros;
    for (const QString& c : colunas)
        parametros << QLatin1Char(':') + c;
    const QString sep = QStringLiteral(", ");
    return {QStringLiteral("INSERT INTO ") + registro.tabela,
            QStringLiteral("  (") + colunas.join(sep) + QLatin1Char(')'), QStringLiteral("VALUES"),
            QStringLiteral("  (") + parametros.join(sep) + QLatin1Char(')')};
}

QStringList ModifyDoRegistro(const TRegistro& registro) {
    const QStringList colunas = ColunasGravadas(registro);
    QStringList linhas{QStringLiteral("UPDATE ") + registro.tabela + QStringLiteral(" SET")};
    // Key columns are set as well, so an edited key is saved: the new value goes in through :chave
    // while the WHERE still finds the row by :OLD_chave.
    for (qsizetype i = 0; i < colunas.size(); ++i)
        linhas << QStringLiteral("  ") + colunas[i] + QStringLiteral(" = :") + colunas[i] +
                      (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
    return linhas + OndeChaveAntiga(registro);
}

QStringList DeleteDoRegistro(const TRegistro& registro) {
    return QStringList{QStringLiteral("DELETE FROM ") + registro.tabela} + OndeChaveAntiga(registro);
}

void MontaRegistro(TZQuery& consulta, TZUpdateSQL& atualizacao, TZConnection& conexao,
                   const TRegistro& registro) {
    consulta.SetConnection(&conexao);
    consulta.SQL() = registro.sql;
    for (const TColunaRegistro& c : registro.colunas)
        consulta.AddField(NovoCampo(c));
    atualizacao.InsertSQL() = InsertDoRegistro(registro);
    atualizacao.ModifySQL() = ModifyDoRegistro(registro);
    atualizacao.DeleteSQL() = DeleteDoRegistro(registro);
    consulta.SetUpdateObject(&atualizacao);
}
