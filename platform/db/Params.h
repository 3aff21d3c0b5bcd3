#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

// A parameter of a statement: a name written in the SQL as ":name" and a value that is bound
// as an SQL literal through the connection's quoting (never pasted). An unset parameter is
// NULL, so "WHERE TABLE_SCHEMA= :schema" with no value yet gives an empty result.
class TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }

    // The value as a variant: null, bool, int/qlonglong, double, QDate, QString or QByteArray.
    const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& v) { value_ = v; }
    bool IsNull() const { return value_.isNull(); }
    void Clear() { value_ = QVariant(); }

    void SetAsString(const QString& v) { value_ = v; }
    void SetAsInteger(int v) { value_ = v; }
    void SetAsLargeInt(qint64 v) { value_ = static_cast<qlonglong>(v); }
    void SetAsFloat(double v) { value_ = v; }
    void SetAsDate(const QDate& v) { value_ = v; }
    QString AsString() const { return value_.toString(); }

private:
    QString name_;
    QVariant value_;
};

// The parameters of one statement, in order of first appearance, each name once.
class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& Items(int i) { return items_.at(static_cast<size_t>(i)); }
    const TParam& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    // Case-insensitive; nullptr when absent.
    TParam* FindParam(const QString& name);
    // Throws Exception "Parameter 'name' not found" when absent.
    TParam& ParamByName(const QString& name);

    // Rebuilds the list from names, keeping the value of every name that was already there.
    void Rebuild(const QStringList& names);

private:
    std::vector<TParam> items_;
};

// A statement split at its parameters: text pieces and parameter names alternate, so that
// Text(0) + literal(Name(0)) + Text(1) + ... + Text(n) is the statement to send.
//
// ":name" is a parameter where name is a letter, digit or "_" sequence; it is recognised
// outside '...', "..." and `...` quoted text and outside -- , # and /* */ comments. "::" stands
// for one literal ":", and a ":" not followed by a name character (as in ":=") stays as it is.
struct TParsedSQL {
    QStringList texts; // names.size() + 1 pieces
    QStringList names; // one per occurrence, as written (case kept)

    static TParsedSQL Parse(const QString& sql);
    // The distinct names in order of first appearance (case-insensitive).
    QStringList DistinctNames() const;
};
