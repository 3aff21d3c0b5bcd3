// Writing a dataset's records: the update object's statements filled with current and old
// values, the statements generated when there is none, Post, Delete and ExecSQL.
#include "platform/db/DataSetImpl.h"
#include "platform/db/ZUpdateSQL.h"
#include "util/UErro.h"

#include <QRegularExpression>
#include <mysql.h>
#include <mysqld_error.h>

using namespace dataset;

namespace {

// `database`.`table`, or `table` when the database is not known.
QString QualifiedTable(const QString& database, const QString& table) {
    return (database.isEmpty() ? QString() : TZConnection::QuotedIdentifier(database) + QLatin1Char('.')) +
           TZConnection::QuotedIdentifier(table);
}

} // namespace

// NULL and empty text stay distinct: a missing raw value becomes the bare word NULL, while an
// empty one is still converted by the field and written as a literal.
QString TDataSet::Impl::Posting::literal(const TField& f, const RawValue& v) const {
    if (!v)
        return QStringLiteral("NULL");
    return d_.conn->Literal(f.FromRaw(v->constData(), v->size()));
}

// In a join the first column that belongs to a primary key decides which table is written. Without
// any key column the first column that comes from a table decides, and a result made only of
// expressions ends in the error.
QString TDataSet::Impl::Posting::mainTable(QString* database) const {
    for (const Column& c : d_.store.columns())
        if (c.primaryKey && !c.table.isEmpty()) {
            *database = c.database;
            return c.table;
        }
    for (const Column& c : d_.store.columns())
        if (!c.table.isEmpty()) {
            *database = c.database;
            return c.table;
        }
    d_.fail(QStringLiteral("No table to update"));
}

// Columns of other joined tables, calculated fields and expressions are left out. The original
// name is required because an alias from the SELECT means nothing to an INSERT or UPDATE.
std::vector<const TField*> TDataSet::Impl::Posting::writable(const QString& table) const {
    std::vector<const TField*> out;
    for (const auto& f : d_.fields)
        if (f->FieldKind() == fkData && f->ColumnBinding().table == table &&
            !f->ColumnBinding().originalName.isEmpty())
            out.push_back(f.get());
    return out;
}

// Names the row by its old key values, so an edit that changes the key still finds the record.
// When no key column is among cols, all of them form the condition, and LIMIT 1 keeps identical
// rows from being changed together.
QString TDataSet::Impl::Posting::whereOld(const std::vector<const TField*>& cols, char** oldRow) const {
    std::vector<const TField*> keys;
    for (const TField* f : cols)
        if (f->ColumnBinding().primaryKey)
            keys.push_back(f);
    const bool limit = keys.empty();
    if (limit)
        keys = cols;
    QStringList conds;
    // The <=> operator is true for NULL against NULL; with a plain = a NULL column would never
    // match and the row would not be found.
    for (const TField* f : keys)
        conds << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName) + QStringLiteral(" <=> ") +
                     literal(*f, d_.rowRaw(oldRow, *f));
    return QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")) +
           (limit ? QStringLiteral(" LIMIT 1") : QString());
}

// Builds INSERT for dsInsert and UPDATE for dsEdit; any other mode gives DELETE, which is why
// Delete passes dsBrowse. The values are already literals in the text, so the result can go
// straight to write.
QByteArray TDataSet::Impl::Posting::generated(TDataSetState mode) const {
    QString db;
    const QString table = mainTable(&db);
    const QString target = QualifiedTable(db, table);
    const auto cols = writable(table);
    if (mode == dsInsert) {
        // An empty field is sent as NULL, as the update statements send it: left out, the
        // server would store the column's default while the record shows it empty.
        QStringList names, values;
        for (const TField* f : cols) {
            names << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName);
            values << literal(*f, d_.bufRaw(*f));
        }
        return (QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") +
                names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + values.join(QLatin1Char(',')) +
                QLatin1Char(')'))
            .toUtf8();
    }
    if (mode == dsEdit) {
        QStringList sets;
        char** editRow = d_.edit.editRow();
        // Only columns whose raw value differs from the row under edit are sent, so columns the
        // user left alone are not overwritten.
        for (const TField* f : cols)
            if (d_.bufRaw(*f) != d_.rowRaw(editRow, *f))
                sets << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName) +
                            QStringLiteral(" = ") + literal(*f, d_.bufRaw(*f));
        // An edit that changed nothing yields an empty statement. write answers it with -1, which
        // writeRecord does not mistake for the 0 of a row that was not found.
        if (sets.isEmpty())
            return {};
        return (QStringLiteral("UPDATE ") + target + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                whereOld(cols, editRow))
            .toUtf8();
    }
    return (QStringLiteral("DELETE FROM ") + target + whereOld(cols, d_.store.row(d_.cur))).toUtf8();
}

// The result has three meanings for the callers: -1 when there was nothing to run, 0 when the
// statement touched no row, and a positive count otherwise.
qint64 TDataSet::Impl::Posting::write(const QByteArray& stmt) const {
    if (stmt.trimmed().isEmpty())
        return -1;
    return d_.connection()->Execute(stmt);
}

namespace {

// The server gives the arguments of a refusal (the column, the key, the kind of value) only
// inside its message, laid out by the error's number: read out of it with that layout. Empty
// texts when the message is laid out otherwise.
QStringList ArgumentosDoServidor(const QString& msg, const QString& leiaute) {
    const QRegularExpression re(leiaute);
    // The list is sized by the pattern, not by the match, so callers may index [0] or [1] even
    // when the message did not fit.
    QStringList argumentos(re.captureCount());
    const QRegularExpressionMatch m = re.match(msg);
    for (qsizetype i = 0; m.hasMatch() && i < argumentos.size(); ++i)
        argumentos[i] = m.captured(static_cast<int>(i + 1));
    return argumentos;
}

// A column as the server names it: 'col', or `db`.`table`.`col`.
QString NomeDaColuna(QString coluna) {
    // Only the part after the last dot is kept, then the quotes go: `db`.`maquinas`.`nome` and
    // 'nome' both end as nome.
    const qsizetype ponto = coluna.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0)
        coluna = coluna.mid(ponto + 1);
    coluna.remove(QLatin1Char('`'));
    coluna.remove(QLatin1Char('\''));
    return coluna;
}

} // namespace

// Must be called from inside a catch block, since the bare throw at the end passes on the
// exception being handled. A case that cannot find the column in the message breaks out to that
// throw, so the server's own error is kept rather than replaced by a vague one.
void TDataSet::Impl::Posting::rethrowWriteError(const std::exception& e) const {
    const QString msg = MensagemDe(e);
    // The server reports the table's column name, but an update object's SQL may involve a field
    // known by another name, so both names are tried, ignoring case.
    const auto campo = [this](const QString& coluna) -> const TField* {
        for (const auto& f : d_.fields)
            if (f->FieldKind() == fkData &&
                (f->ColumnBinding().originalName.compare(coluna, Qt::CaseInsensitive) == 0 ||
                 f->FieldName().compare(coluna, Qt::CaseInsensitive) == 0))
                return f.get();
        return nullptr;
    };
    // A column without a field in the dataset is shown under the server's name for it.
    const auto rotulo = [&](const QString& coluna) {
        const TField* f = campo(coluna);
        return f ? f->DisplayLabel() : coluna;
    };
    // In the program's words, with the server's number still on it for the code above.
    const unsigned numero = NumeroDoErro(e);
    const auto recusa = [numero](const QString& texto) { return EBancoDeDados(texto, numero); };
    switch (numero) {
    // "Column 'nome' cannot be null" gives nome, which is then shown by its field's label.
    case ER_BAD_NULL_ERROR: {
        const QString coluna =
            NomeDaColuna(ArgumentosDoServidor(msg, QStringLiteral("Column '([^']+)' cannot be null"))[0]);
        if (!coluna.isEmpty())
            throw recusa(QStringLiteral("O campo ") + rotulo(coluna) + QStringLiteral(" está vazio!"));
        break;
    }
    case ER_DUP_ENTRY: {
        // The key's visible fields, with what the record holds in them: the user typed those.
        QStringList nomes, valores;
        for (const auto& f : d_.fields)
            if (f->FieldKind() == fkData && f->ColumnBinding().primaryKey && f->Visible()) {
                nomes << f->DisplayLabel();
                valores << f->Text();
            }
        // The first group is greedy, so a value that itself contains quotes is captured whole. For
        // "Duplicate entry '7' for key 'maquinas.PRIMARY'" the parts are 7 and maquinas.PRIMARY.
        const QStringList entrada =
            ArgumentosDoServidor(msg, QStringLiteral("Duplicate entry '(.*)' for key '([^']*)'"));
        // MySQL names the key after its table ('maquinas.PRIMARY').
        if (!nomes.isEmpty() && entrada[1].section(QLatin1Char('.'), -1) == QLatin1String("PRIMARY"))
            throw recusa(QStringLiteral("%1 \"%2\" já existe.")
                             .arg(nomes.join(QStringLiteral(" / ")), valores.join(QStringLiteral(" / "))));
        // Reached for a unique key other than the primary one, or when no key field is visible:
        // the value comes from the server, because the key's fields are not known here.
        throw recusa(QStringLiteral("O valor \"%1\" já existe.").arg(entrada[0]));
    }
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:
    case ER_TRUNCATED_WRONG_VALUE: {
        // The kind of value is optional and the column may come in either style of quotes.
        // "Incorrect string value: '...' for column 'obs' at row 1" gives string and 'obs'; when
        // the message does not begin that way the kind stays empty and the general text is used.
        const QStringList valor = ArgumentosDoServidor(
            msg, QStringLiteral("(?:^Incorrect (\\w+) value: )?.*?for column ('[^']+'|`[^ ]+`)"));
        const QString coluna = NomeDaColuna(valor[1]);
        if (coluna.isEmpty())
            break;
        if (valor[0] == QLatin1String("string"))
            throw recusa(QStringLiteral("O campo %1 tem caracteres que o banco de dados não aceita (como "
                                        "emojis); apague-os e salve de novo.")
                             .arg(rotulo(coluna)));
        throw recusa(
            QStringLiteral("O campo %1 tem um valor que o banco de dados não aceita.").arg(rotulo(coluna)));
    }
    // "Data too long for column 'nome' at row 1" gives nome; the row number is ignored.
    case ER_DATA_TOO_LONG: {
        const QString coluna =
            NomeDaColuna(ArgumentosDoServidor(msg, QStringLiteral("for column '([^']+)'"))[0]);
        if (!coluna.isEmpty())
            throw recusa(QStringLiteral("O texto do campo %1 é maior do que o banco de dados aceita.")
                             .arg(rotulo(coluna)));
        break;
    }
    default:
        break;
    }
    throw;
}

// Rebuilds the statement by alternating the fixed texts with literals. With the names A and OLD_A
// there are three texts, and the result is text 0, the current A, text 1, the old A, text 2. The
// two functions decide where the values come from, so insert, edit and delete share this code.
QByteArray TDataSet::Impl::Posting::fillStatement(const TSQLStrings& lines,
                                                  const std::function<RawValue(const TField&)>& current,
                                                  const std::function<RawValue(const TField&)>& old) const {
    const TParsedSQL p = TParsedSQL::Parse(lines.Text());
    QString out = p.texts.value(0);
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        const QString& n = p.names[i];
        // The prefix is recognized in any case and its four characters are cut off before the
        // field is looked up, so OLD_CODIGO reads the old value of CODIGO.
        const bool isOld = n.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const TField& f = d_.q->FieldByName(isOld ? n.mid(4) : n);
        out += literal(f, isOld ? old(f) : current(f));
        out += p.texts[i + 1];
    }
    return out.toUtf8();
}

QString TDataSet::Impl::Posting::changedByOthers() {
    return QStringLiteral(
        "O registro não foi encontrado no banco de dados: foi alterado ou apagado por outro usuário.");
}

// Goes through the stored columns rather than the fields, so a key column counts even when the
// dataset has no field for it. The values come from the row given, which holds them as they were
// before the edit.
QStringList TDataSet::Impl::Posting::keyConditions(const QString& table, char** row) const {
    const dataset::Store& store = d_.store;
    TZConnection* c = d_.connection();
    QStringList keys;
    for (int i = 0; i < store.ncols(); ++i) {
        const Column& col = store.columns()[static_cast<size_t>(i)];
        if (col.table != table || !col.primaryKey || col.origName.isEmpty())
            continue;
        const char* p;
        qsizetype len;
        keys << TZConnection::QuotedIdentifier(col.origName) + QStringLiteral(" <=> ") +
                    (rowstore::cell(row, i, store.ncols(), &p, &len)
                         ? c->QuotedString(QString::fromUtf8(p, len))
                         : QStringLiteral("NULL"));
    }
    return keys;
}

// Runs just before an edit is written, and compares the row as it was read, not the edited values.
// A row that cannot be identified passes, leaving the statement's own row count as the remaining
// check.
void TDataSet::Impl::Posting::checkUnchanged() const {
    char** editRow = d_.edit.editRow();
    // A row this program wrote in a transaction it then rolled back shows values the server
    // never kept: only its existence can be checked.
    const auto posted = d_.store.writtenIn(editRow);
    const bool existenceOnly = posted && d_.connection()->TransactionUndone(*posted);
    switch (compareWithServer(editRow, true, existenceOnly)) {
    case OnServer::Missing:
    case OnServer::Different:
        d_.fail(changedByOthers());
    case OnServer::NoKey:
    case OnServer::Same:
        break;
    }
}

// Reads the row again by its key and tells whether it still holds what the given row shows. With
// existenceOnly the values are not compared, and any single row found counts as Same.
TDataSet::Impl::Posting::OnServer TDataSet::Impl::Posting::compareWithServer(char** row, bool lock,
                                                                             bool existenceOnly) const {
    QString table, database;
    const dataset::Store& store = d_.store;
    for (const Column& c : store.columns())
        if (c.primaryKey && !c.table.isEmpty()) {
            table = c.table;
            database = c.database;
            break;
        }
    if (table.isEmpty())
        return OnServer::NoKey; // without the table's key in the result the row cannot be named
    TZConnection* c = d_.connection();
    const QStringList keys = keyConditions(table, row);
    std::vector<const TField*> compared;
    QStringList names;
    // compared and names grow together, so column i of the answer belongs to compared[i]; the loop
    // at the end depends on this.
    for (const auto& f : d_.fields)
        if (f->FieldKind() == fkData && f->ColumnBinding().table == table &&
            !f->ColumnBinding().originalName.isEmpty()) {
            compared.push_back(f.get());
            names << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName);
        }
    if (compared.empty())
        return OnServer::NoKey;
    const QString target = QualifiedTable(database, table);
    // Locked until the transaction ends, so nobody changes the row between this look and the
    // write that follows.
    c->RealQuery((QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                  target + QStringLiteral(" WHERE ") + keys.join(QStringLiteral(" AND ")) +
                  (lock ? QStringLiteral(" FOR UPDATE") : QString()))
                     .toUtf8());
    const ResultPtr r = StoreResult(c->Handle());
    if (!r)
        c->RaiseError();
    if (mysql_num_rows(r.get()) > 1)
        return OnServer::NoKey; // the key columns read name more than one row: no one row to compare
    MYSQL_ROW now = mysql_fetch_row(r.get());
    if (!now)
        return OnServer::Missing;
    if (existenceOnly)
        return OnServer::Same;
    // The lengths belong to the row just fetched, so they are asked for after the fetch. They are
    // needed because a value may contain zero bytes.
    const unsigned long* lengths = mysql_fetch_lengths(r.get());
    for (size_t i = 0; i < compared.size(); ++i) {
        const TField& f = *compared[i];
        const RawValue before = d_.rowRaw(row, f);
        // Compared as the field reads them, so that a number this program wrote reads the same
        // as the server's own rendering of it.
        const QVariant server = now[i] ? f.FromRaw(now[i], static_cast<qsizetype>(lengths[i])) : QVariant();
        const QVariant read = before ? f.FromRaw(before->constData(), before->size()) : QVariant();
        // NULL on one side and a value on the other is a difference, whatever the value is.
        if (server.isNull() != read.isNull() || server != read)
            return OnServer::Different;
    }
    return OnServer::Same;
}

// False while editing, on an empty dataset, and also when the row is gone or cannot be identified:
// true means that the server was asked and agreed. No lock is taken, so the answer may be out of
// date right after.
bool TDataSet::StoredAsCurrent() {
    Impl& d = *d_;
    d.checkActive();
    if (d.editing() || d.store.empty())
        return false;
    return d.posting.compareWithServer(d.store.row(d.cur), false) == Impl::Posting::OnServer::Same;
}

// Builds the statement first, so that an edit with nothing to write skips the check on the server.
// The check comes before the write and outside the try, so only errors of the write itself are
// reworded.
void TDataSet::Impl::Posting::writeRecord(TZUpdateSQL* update, bool inserting) {
    QByteArray stmt;
    QString written; // the table of generated statements
    if (update) {
        auto current = [this](const TField& f) { return d_.bufRaw(f); };
        // A new record has no earlier values, so an OLD_ name in an insert statement becomes NULL.
        auto old = [this, inserting](const TField& f) {
            return inserting ? RawValue() : d_.rowRaw(d_.edit.editRow(), f);
        };
        stmt = fillStatement(inserting ? update->InsertSQL() : update->ModifySQL(), current, old);
    } else {
        stmt = generated(inserting ? dsInsert : dsEdit);
        QString database;
        written = mainTable(&database);
    }
    if (!inserting && !stmt.trimmed().isEmpty())
        checkUnchanged();
    qint64 n = 0;
    try {
        n = write(stmt);
    } catch (const std::exception& e) {
        rethrowWriteError(e);
    }
    // Zero rows after an edit means the statement found no row to change. The -1 of an empty
    // statement passes, so Post still completes.
    if (n == 0 && !inserting)
        d_.fail(changedByOthers());
    if (inserting && n > 0)
        takeNewKey(written);
}

// Copies the number the server generated into the record. It has to run right after the insert,
// since the next statement on the connection replaces that number, and before Post stores the
// edited values.
void TDataSet::Impl::Posting::takeNewKey(const QString& writtenTable) {
    const my_ulonglong id = mysql_insert_id(d_.conn->Handle());
    if (!id)
        return;
    for (const auto& f : d_.fields) {
        const int col = f->ColumnBinding().column;
        // A key that already has a value is kept. In a join, only the auto-increment column of the
        // table just written receives the number; with an update object writtenTable is empty, so
        // only fields marked AutoIncrement do.
        if (f->FieldKind() == fkData && !d_.bufRaw(*f) &&
            (f->AutoIncrement() || (!writtenTable.isEmpty() && f->ColumnBinding().table == writtenTable &&
                                    d_.store.autoIncrement(col))))
            d_.edit.written(col, QByteArray::number(id));
    }
}

// ---- TDataSet ----------------------------------------------------------------------------------

qint64 TDataSet::ExecSQL() {
    Impl& d = *d_;
    const qint64 n = d.posting.write(d.statement());
    // An empty statement gives -1, which is reported as 0 rows affected.
    d.posting.rowsAffected = n < 0 ? 0 : n;
    return d.posting.rowsAffected;
}

qint64 TDataSet::RowsAffected() const {
    return d_->posting.rowsAffected;
}

void TDataSet::Post() {
    Impl& d = *d_;
    d.checkActive();
    if (!d.editing())
        return;
    // The notification and the hook come before the required-field check, so values they fill in
    // are the ones checked and written.
    d.notify(Event::UpdateData);
    d.hook(BeforePost);
    for (const auto& f : d.fields)
        if (f->Required() && f->FieldKind() == fkData && f->IsNull())
            throw Exception(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    const bool inserting = d.state == dsInsert;
    // The server is written before the local store. If it refuses, the exception leaves here with
    // the dataset still in edit or insert state and the typed values in place.
    if (updatable())
        d.posting.writeRecord(updateObject(), inserting);
    // The row is stored with the transaction it was written in, which checkUnchanged later uses to
    // recognize a rollback. Without a connection there is no transaction to record.
    d.store.put(d.edit.values(), d.conn ? std::optional(d.conn->Transaction()) : std::nullopt,
                inserting ? d.edit.insertPos() : d.cur, inserting);
    if (inserting)
        d.cur = d.edit.insertPos();
    d.leaveEdit();
    d.bof = d.eof = false;
    d.calcFields();
    d.notify(Event::State);
    d.notify(Event::Data);
    d.hook(AfterPost);
    d.afterEditEnded();
}

void TDataSet::Delete() {
    Impl& d = *d_;
    d.checkActive();
    d.checkModify();
    // A record still being inserted is not stored yet, so cancelling it is the whole deletion.
    if (d.state == dsInsert) {
        Cancel();
        return;
    }
    // The edit is dropped first, so the deletion uses the values as stored, not those half typed.
    if (d.state == dsEdit)
        Cancel();
    if (d.store.empty())
        d.fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d.hook(BeforeDelete);
    char** row = d.store.row(d.cur);
    QByteArray stmt;
    if (TZUpdateSQL* u = updateObject()) {
        // With no edit in progress current and old values are the same, so a name in the delete
        // statement gives the same value with or without OLD_.
        auto values = [&d, row](const TField& f) { return d.rowRaw(row, f); };
        stmt = d.posting.fillStatement(u->DeleteSQL(), values, values);
    } else {
        stmt = d.posting.generated(dsBrowse);
    }
    // A row another program deleted first is not reported as deleted by this one: the record
    // stays in the list and the error says why.
    if (d.posting.write(stmt) == 0)
        d.fail(Impl::Posting::changedByOthers());
    d.store.erase(d.cur);
    // Deleting the last of three rows leaves a count of 2 and moves cur from 2 to 1. When no row
    // is left, the inner max keeps the upper bound at 0, as clamp needs a bound not below the
    // lower one.
    d.cur = std::clamp(d.cur, 0, std::max(d.store.count() - 1, 0));
    d.bof = d.eof = d.store.empty();
    // Calculated after the cursor has settled, so that listeners and hooks find the values of the
    // record that is now current.
    d.calcFields();
    d.notify(Event::Data);
    d.hook(AfterDelete);
    d.hook(AfterScroll);
}
