#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <limits>
#include <optional>

class TDataSet;

enum TFieldType { ftUnknown, ftLargeint, ftInteger, ftFloat, ftString, ftMemo, ftDate };
// Data fields read a result column; calculated fields are filled by the dataset's OnCalcFields
// hook; lookup fields show LookupResultField of the LookupDataSet row whose LookupKeyFields
// equal this dataset's KeyFields.
enum TFieldKind { fkData, fkCalculated, fkLookup };

// One column of a dataset's current record.
//
// A field belongs to one dataset (which owns it) and reads the dataset's current record: the
// row under the cursor in browse state, the edit buffer in edit and insert state. Values are
// kept as the server's text bytes and converted on access, so reading a field never allocates
// for fields that are not read.
//
// Reading a field of a closed dataset throws "<dataset>: Cannot perform this operation on a
// closed dataset"; setting one outside edit or insert state throws "<dataset>: Dataset not in
// edit or insert mode"; a text the field cannot take (a bad number or date) throws
// "'text' is not a valid <kind>" and leaves the value unchanged.
class TField {
public:
    TField(QString fieldName, TFieldType type);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // ---- Definition (set before the dataset opens) ------------------------------------------
    const QString& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    void SetFieldKind(TFieldKind k) { kind_ = k; }
    // Text fields: the most characters the value may hold (20 when not given).
    int Size() const { return size_; }
    void SetSize(int v) { size_ = v; }
    // The column title; the field name when none is given.
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString& v) { displayLabel_ = v; }
    // In the masked-edit notation "mask;1|0;blank" (e.g. "!\(99\)0000-0000;1;_"); the GUI
    // translates it. Stored as given.
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& v) { editMask_ = v; }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : defaultDisplayWidth(); }
    void SetDisplayWidth(int v) { displayWidth_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Required() const { return required_; }
    void SetRequired(bool v) { required_ = v; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool AutoIncrement() const { return autoIncrement_; }
    void SetAutoIncrement(bool v) { autoIncrement_ = v; }
    // Lookup fields.
    QString KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString& v) { keyFields_ = v; }
    TDataSet* LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet* v) { lookupDataSet_ = v; }
    QString LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const QString& v) { lookupKeyFields_ = v; }
    QString LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const QString& v) { lookupResultField_ = v; }

    TDataSet* DataSet() const { return dataSet_; }
    // Position in the dataset's field list.
    int Index() const { return index_; }

    // ---- Value of the current record --------------------------------------------------------
    bool IsNull() const;
    void Clear(); // sets null
    // Null, qlonglong, int, double, QString or QDate according to the type.
    QVariant Value() const;
    void SetValue(const QVariant& v);
    QVariant OldValue() const; // the value when the record was read; null for a new record
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant& v) { SetValue(v); }

    QString AsString() const; // empty for null
    void SetAsString(const QString& v);
    qint64 AsLargeInt() const; // 0 for null; throws for a text that is not a number
    void SetAsLargeInt(qint64 v);
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    void SetAsInteger(int v) { SetAsLargeInt(v); }
    double AsFloat() const;
    void SetAsFloat(double v);
    QDate AsDate() const; // invalid for null
    void SetAsDate(const QDate& v);
    bool AsBoolean() const;

    // The text a user sees and types: dates as dd/mm/yyyy, numbers in decimal, texts as they
    // are. SetText of an empty (or blank-only) text sets null for non-text fields.
    virtual QString Text() const;
    virtual void SetText(const QString& text);
    QString DisplayText() const { return Text(); }

    // ---- Internals shared with the dataset --------------------------------------------------
    // The field's value converted to the server's text form; nullopt for null.
    virtual std::optional<QByteArray> ToRaw(const QVariant& v) const;
    virtual QVariant FromRaw(const char* data, qsizetype len) const;
    QString RawToText(const char* data, qsizetype len) const; // Text() of a raw value

    struct Binding {
        int column = -1; // result column, -1 when the field has none (calculated, lookup)
        QString table;   // original table and column, for generated statements
        QString originalName;
        bool primaryKey = false;
    };
    const Binding& ColumnBinding() const { return binding_; }

protected:
    virtual int defaultDisplayWidth() const { return 10; }
    virtual QString textFromRaw(const char* data, qsizetype len) const;
    virtual std::optional<QByteArray> rawFromText(const QString& text) const;
    [[noreturn]] void invalid(const QString& text, const char* kind) const;
    // A value the field cannot hold: "O valor <value> está fora da faixa do campo <label> (de
    // <min> a <max>)." Never a different value in its place.
    [[noreturn]] void outOfRange(const QString& value, const QString& min, const QString& max) const;

private:
    friend class TDataSet;
    bool rawView(const char** data, qsizetype* len) const; // false for null
    void setRaw(std::optional<QByteArray> v);

    QString fieldName_;
    TFieldType type_;
    TFieldKind kind_ = fkData;
    int size_ = 0;
    QString displayLabel_;
    QString editMask_;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool required_ = false;
    bool readOnly_ = false;
    bool autoIncrement_ = false;
    QString keyFields_, lookupKeyFields_, lookupResultField_;
    TDataSet* lookupDataSet_ = nullptr;
    TDataSet* dataSet_ = nullptr;
    int index_ = -1;
    Binding binding_;
};

// Signed 64-bit integer. A value beyond the field's range (a text of too many digits, a double
// beyond it, an unsigned number above it) is refused at assignment with the field's name.
class TLargeintField : public TField {
public:
    explicit TLargeintField(QString name) : TField(std::move(name), ftLargeint) {}
    std::optional<QByteArray> ToRaw(const QVariant& v) const override;
    QVariant FromRaw(const char* data, qsizetype len) const override;

protected:
    TLargeintField(QString name, TFieldType type) : TField(std::move(name), type) {}
    int defaultDisplayWidth() const override { return 15; }
    std::optional<QByteArray> rawFromText(const QString& text) const override;
    virtual qint64 minimum() const { return std::numeric_limits<qint64>::min(); }
    virtual qint64 maximum() const { return std::numeric_limits<qint64>::max(); }

private:
    QByteArray checked(qint64 v, const QString& shown) const;
};

// Signed 32-bit integer: 99999999999 is refused, never kept as another number.
class TIntegerField : public TLargeintField {
public:
    explicit TIntegerField(QString name) : TLargeintField(std::move(name), ftInteger) {}
    QVariant FromRaw(const char* data, qsizetype len) const override;

protected:
    qint64 minimum() const override { return std::numeric_limits<qint32>::min(); }
    qint64 maximum() const override { return std::numeric_limits<qint32>::max(); }
};

// Double-precision number. A text beyond the double range is refused as out of range.
class TFloatField : public TField {
public:
    explicit TFloatField(QString name) : TField(std::move(name), ftFloat) {}
    std::optional<QByteArray> ToRaw(const QVariant& v) const override;
    QVariant FromRaw(const char* data, qsizetype len) const override;

protected:
    std::optional<QByteArray> rawFromText(const QString& text) const override;
};

// Text of at most Size() characters (Unicode code points). A longer text is cut to Size()
// characters when it is put into the record, since the server refuses texts longer than the
// column.
class TStringField : public TField {
public:
    explicit TStringField(QString name, int size = 20);
    std::optional<QByteArray> ToRaw(const QVariant& v) const override;

protected:
    int defaultDisplayWidth() const override { return Size(); }
};

// Text of any length.
class TMemoField : public TField {
public:
    explicit TMemoField(QString name) : TField(std::move(name), ftMemo) {}
};

// Calendar date without time; its text is dd/mm/yyyy (the Brazilian form), both shown and typed.
// Dates outside 01/01/0001 to 31/12/9999 (the server's DATE) are refused.
class TDateField : public TField {
public:
    explicit TDateField(QString name) : TField(std::move(name), ftDate) {}
    std::optional<QByteArray> ToRaw(const QVariant& v) const override;
    QVariant FromRaw(const char* data, qsizetype len) const override;

protected:
    QString textFromRaw(const char* data, qsizetype len) const override;
    std::optional<QByteArray> rawFromText(const QString& text) const override;

private:
    QByteArray checked(const QDate& d) const;
};
