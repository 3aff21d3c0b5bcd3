/*
 * Converts field values between the server's text bytes and typed or displayed values. A read asks
 * the dataset for the raw bytes and passes them to FromRaw or textFromRaw; a write goes through
 * ToRaw or rawFromText and then setRaw, so a value that is refused throws before the dataset is
 * touched. The number, text and date classes override these conversions, and the accessors in
 * TField work on top of them. An empty optional stands for null throughout.
 */
#include "platform/db/Fields.h"

#include "platform/db/DataSet.h"
#include "util/UErro.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace {

const QString kDateText = QStringLiteral("dd/MM/yyyy");

// The whole text must be a number: 12abc gives nullopt. The leading plus is skipped because
// from_chars does not accept one.
std::optional<qint64> parseInt(const char* data, qsizetype len) {
    qint64 v = 0;
    const char* end = data + len;
    if (len > 0 && *data == '+')
        ++data;
    const auto [p, ec] = std::from_chars(data, end, v);
    if (ec == std::errc() && p == end)
        return v;
    // A text with decimals or an exponent fails as an integer and is read as a double, then
    // rounded with halves away from zero: 12.50 gives 13.
    double d = 0;
    const auto [p2, ec2] = std::from_chars(data, end, d);
    if (ec2 == std::errc() && p2 == end && std::isfinite(d))
        return static_cast<qint64>(std::llround(d));
    return std::nullopt;
}

// from_chars ignores the locale, so the decimal separator here is the point; 1,5 gives nullopt.
std::optional<double> parseFloat(const char* data, qsizetype len) {
    double d = 0;
    const char* end = data + len;
    if (len > 0 && *data == '+')
        ++data;
    const auto [p, ec] = std::from_chars(data, end, d);
    if (ec == std::errc() && p == end)
        return d;
    return std::nullopt;
}

// A text cut to at most n Unicode code points (a surrogate pair is one character).
QString cutToCharacters(const QString& s, int n) {
    // size() counts UTF-16 units, which are never fewer than the characters, so a text with size()
    // up to n needs no counting. A limit of 0 or less means no limit.
    if (n <= 0 || s.size() <= n)
        return s;
    // i advances in units and count in characters. For a letter, an emoji and a letter (4 units)
    // with n = 2, i goes 1, 3 and the cut keeps 3 units, never half a pair.
    qsizetype i = 0;
    for (int count = 0; i < s.size() && count < n; ++count)
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return s.left(i);
}

// Text form for fields without a conversion of their own. A date comes out as dd/MM/yyyy here, not
// in the server's form, which TDateField produces itself.
QString variantText(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(kDateText);
    return v.toString();
}

} // namespace

// ---- TField ------------------------------------------------------------------------------------

TField::TField(QString fieldName, TFieldType type) : fieldName_(std::move(fieldName)), type_(type) {}

void TField::SetVisible(bool v) {
    if (visible_ == v)
        return;
    visible_ = v;
    if (dataSet_)
        dataSet_->fieldLayoutChanged();
}

// data and len may be read only after a true result; false means null. The bytes are a view, not a
// copy owned by the caller.
bool TField::rawView(const char** data, qsizetype* len) const {
    if (!dataSet_)
        throw Exception(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    return dataSet_->rawView(*this, data, len);
}

void TField::setRaw(std::optional<QByteArray> v) {
    if (!dataSet_)
        throw Exception(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    dataSet_->setRaw(*this, std::move(v));
}

bool TField::IsNull() const {
    const char* d;
    qsizetype n;
    return !rawView(&d, &n);
}

void TField::Clear() {
    setRaw(std::nullopt);
}

QVariant TField::Value() const {
    const char* d;
    qsizetype n;
    return rawView(&d, &n) ? FromRaw(d, n) : QVariant();
}

void TField::SetValue(const QVariant& v) {
    setRaw(ToRaw(v));
}

// Unlike Value(), this returns null instead of throwing when the field has no dataset.
QVariant TField::OldValue() const {
    if (!dataSet_)
        return {};
    return dataSet_->oldValue(*this);
}

QString TField::AsString() const {
    const char* d;
    qsizetype n;
    return rawView(&d, &n) ? textFromRaw(d, n) : QString();
}

// The text is parsed according to the field's type, so a date field takes it as a typed date and a
// number field checks its range.
void TField::SetAsString(const QString& v) {
    setRaw(rawFromText(v));
}

qint64 TField::AsLargeInt() const {
    const char* d;
    qsizetype n;
    if (!rawView(&d, &n))
        return 0;
    if (const auto v = parseInt(d, n))
        return *v;
    // invalid() does not return, which is why no value follows it.
    invalid(QString::fromUtf8(d, n), "integer value");
}

// Goes through SetValue, so the field's own ToRaw applies: a TIntegerField still refuses a number
// beyond 32 bits.
void TField::SetAsLargeInt(qint64 v) {
    SetValue(QVariant::fromValue<qlonglong>(v));
}

double TField::AsFloat() const {
    const char* d;
    qsizetype n;
    if (!rawView(&d, &n))
        return 0;
    if (const auto v = parseFloat(d, n))
        return *v;
    invalid(QString::fromUtf8(d, n), "floating point value");
}

void TField::SetAsFloat(double v) {
    SetValue(v);
}

QDate TField::AsDate() const {
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.isNull())
        return {};
    // Other field types are read as text. The server's form is tried first on ten characters, so
    // 2024-03-05 10:00:00 gives 2024-03-05; then the whole text is tried as dd/MM/yyyy.
    const QString t = v.toString();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, kDateText);
    if (!d.isValid())
        invalid(t, "date");
    return d;
}

// An invalid date is stored as null.
void TField::SetAsDate(const QDate& v) {
    SetValue(v.isValid() ? QVariant(v) : QVariant());
}

// Null, blank and unrecognised texts count as false and raise no error. Numbers are true unless
// zero: 0.0 is false, 2 is true.
bool TField::AsBoolean() const {
    const QString t = AsString().trimmed();
    if (t.isEmpty())
        return false;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

QString TField::Text() const {
    return AsString();
}

void TField::SetText(const QString& text) {
    SetAsString(text);
}

std::optional<QByteArray> TField::ToRaw(const QVariant& v) const {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return variantText(v).toUtf8();
}

QVariant TField::FromRaw(const char* data, qsizetype len) const {
    return QString::fromUtf8(data, len);
}

QString TField::RawToText(const char* data, qsizetype len) const {
    return textFromRaw(data, len);
}

QString TField::textFromRaw(const char* data, qsizetype len) const {
    return QString::fromUtf8(data, len);
}

// Goes through the virtual ToRaw, so the length cut of TStringField applies to typed texts as
// well.
std::optional<QByteArray> TField::rawFromText(const QString& text) const {
    return ToRaw(text);
}

// kind is compared by its exact text: anything other than date or integer value gets the general
// number message.
void TField::invalid(const QString& text, const char* kind) const {
    const QLatin1String tipo(kind);
    const QString oQue = tipo == QLatin1String("date")            ? QStringLiteral("uma data válida")
                         : tipo == QLatin1String("integer value") ? QStringLiteral("um número inteiro válido")
                                                                  : QStringLiteral("um número válido");
    throw Exception(QStringLiteral("'%1' não é %2 para o campo %3.").arg(text, oQue, DisplayLabel()));
}

void TField::outOfRange(const QString& value, const QString& min, const QString& max) const {
    throw Exception(QStringLiteral("O valor %1 está fora da faixa do campo %2 (de %3 a %4).")
                        .arg(value.trimmed(), DisplayLabel(), min, max));
}

// ---- Numbers -----------------------------------------------------------------------------------

std::optional<QByteArray> TLargeintField::ToRaw(const QVariant& v) const {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Rounded only when the result is a number of this field: llround of a value beyond
        // 64 bits gives no defined number at all.
        const double d = v.toDouble();
        // The upper test is >= because 2^63 is exact as a double but one above the largest qint64,
        // while -2^63 itself is allowed. This guards llround; the field's own narrower range is
        // tested by checked().
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            outOfRange(QString::number(d, 'g', 17), QString::number(minimum()), QString::number(maximum()));
        // The range is tested after rounding: 2147483647.6 becomes 2147483648, which a
        // TIntegerField refuses.
        return checked(std::llround(d), QString::number(d, 'g', 17));
    }
    case QMetaType::Bool:
        // Written as 1 or 0, since the True and False of variantText would not read back as
        // numbers.
        return QByteArray(v.toBool() ? "1" : "0");
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return rawFromText(v.toString());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Compared while still unsigned: cast first, 18446744073709551615 would become -1 and pass
        // the range test.
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(maximum()))
            outOfRange(QString::number(u), QString::number(minimum()), QString::number(maximum()));
        return checked(static_cast<qint64>(u), QString::number(u));
    }
    default: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            invalid(v.toString(), "integer value");
        return checked(n, QString::number(n));
    }
    }
}

// Bytes that are not a number give a null value here, whereas AsLargeInt() throws for them.
QVariant TLargeintField::FromRaw(const char* data, qsizetype len) const {
    const auto v = parseInt(data, len);
    return v ? QVariant::fromValue<qlonglong>(*v) : QVariant();
}

// Blank text means null. Typed decimals are refused: 12.5 is neither a valid integer nor digits
// alone, so it ends in invalid().
std::optional<QByteArray> TLargeintField::rawFromText(const QString& text) const {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return checked(n, t);
    // Digits that do not fit in 64 bits are a number out of range, not a typing error.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (digits.match(t).hasMatch())
        outOfRange(t, QString::number(minimum()), QString::number(maximum()));
    invalid(text, "integer value");
}

// shown is the value as the caller gave it, for the message. What is stored is the plain number:
// +007 becomes 7.
QByteArray TLargeintField::checked(qint64 v, const QString& shown) const {
    if (v < minimum() || v > maximum())
        outOfRange(shown, QString::number(minimum()), QString::number(maximum()));
    return QByteArray::number(v);
}

QVariant TIntegerField::FromRaw(const char* data, qsizetype len) const {
    const auto v = parseInt(data, len);
    return v ? QVariant(static_cast<int>(*v)) : QVariant();
}

std::optional<QByteArray> TFloatField::ToRaw(const QVariant& v) const {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    // Texts take the typed route, so a decimal comma is accepted here too.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        return rawFromText(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        invalid(v.toString(), "floating point value");
    // 17 significant digits are enough to read back the same double; the price is that 0.1 is
    // stored as 0.10000000000000001.
    return QByteArray::number(d, 'g', 17);
}

QVariant TFloatField::FromRaw(const char* data, qsizetype len) const {
    const auto v = parseFloat(data, len);
    return v ? QVariant(*v) : QVariant();
}

std::optional<QByteArray> TFloatField::rawFromText(const QString& text) const {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Typed in the Brazilian form, the decimal separator is a comma.
    if (!t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    double d = 0;
    const char* end = bytes.constData() + bytes.size();
    const char* from = bytes.startsWith('+') ? bytes.constData() + 1 : bytes.constData();
    const auto [p, ec] = std::from_chars(from, end, d);
    // p == end tells a number that is too large from a malformed one: 1e400 is out of range,
    // 1e400x is invalid.
    if (ec == std::errc::result_out_of_range && p == end)
        outOfRange(text, QStringLiteral("-1.7976931348623157e308"), QStringLiteral("1.7976931348623157e308"));
    // The isfinite test is needed because from_chars also accepts inf and nan.
    if (ec != std::errc() || p != end || !std::isfinite(d))
        invalid(text, "floating point value");
    return QByteArray::number(d, 'g', 17);
}

// ---- Texts -------------------------------------------------------------------------------------

TStringField::TStringField(QString name, int size) : TField(std::move(name), ftString) {
    // A size of 0 or less becomes 20; passed on as it is, it would switch the cut off.
    SetSize(size > 0 ? size : 20);
}

std::optional<QByteArray> TStringField::ToRaw(const QVariant& v) const {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    // The cut comes before the conversion, so Size() limits characters and the UTF-8 bytes may be
    // more.
    return cutToCharacters(variantText(v), Size()).toUtf8();
}

// ---- Dates -------------------------------------------------------------------------------------

std::optional<QByteArray> TDateField::ToRaw(const QVariant& v) const {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    QDate d;
    // A date and time loses its time part, an invalid date becomes null, and any other type is
    // parsed as typed text.
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        return rawFromText(v.toString());
    if (!d.isValid())
        return std::nullopt;
    return checked(d);
}

// The server's DATE holds years 1 to 9999; outside them it would store a zero date, or refuse.
QByteArray TDateField::checked(const QDate& d) const {
    static const QDate first(1, 1, 1), last(9999, 12, 31);
    if (d < first || d > last)
        outOfRange(d.toString(kDateText), first.toString(kDateText), last.toString(kDateText));
    return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

// Ten characters cover the date, so a time after it is ignored. A zero date such as 0000-00-00 is
// not a valid QDate and gives null.
QVariant TDateField::FromRaw(const char* data, qsizetype len) const {
    const QDate d = QDate::fromString(QString::fromLatin1(data, std::min<qsizetype>(len, 10)),
                                      QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QVariant(d) : QVariant();
}

// Bytes that are no valid date show as empty text, although IsNull() is false for them.
QString TDateField::textFromRaw(const char* data, qsizetype len) const {
    const QVariant v = FromRaw(data, len);
    return v.isNull() ? QString() : v.toDate().toString(kDateText);
}

std::optional<QByteArray> TDateField::rawFromText(const QString& text) const {
    QString t = text;
    // Underscores are the blanks of an edit mask. An untouched __/__/____ is left with slashes
    // alone, which counts as empty and gives null.
    t.remove(QLatin1Char('_'));
    t = t.trimmed();
    QString digits = t;
    digits.remove(QLatin1Char('/')).remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return std::nullopt;
    // The forms are tried in turn: 05/03/2024, then 5/3/2024, then 2024-03-05. A half-filled
    // 05/03/20__ fits none and is refused, with the original text in the message.
    QDate d = QDate::fromString(t, kDateText);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        invalid(text, "date");
    return checked(d);
}
