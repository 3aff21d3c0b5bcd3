#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// A list of text lines whose every change is reported to its owner. A query's SQL text and the
// three statements of an update object are kept this way: the query closes itself and parses
// its parameters again whenever its text changes, so a stale result is never shown under a new
// statement. Lines are counted from 0; the statement sent to the server is Text(), the lines
// joined by "\n".
class TSQLStrings {
public:
    TSQLStrings() = default;
    TSQLStrings(const TSQLStrings&) = delete;
    TSQLStrings& operator=(const TSQLStrings&) = delete;

    // Replaces every line (one notification).
    TSQLStrings& operator=(const QStringList& lines);

    int Count() const { return static_cast<int>(lines_.size()); }
    // The line at index; throws Exception "List index out of bounds (i)" outside 0..Count()-1.
    const QString& operator[](int index) const;
    const QString& Strings(int index) const { return (*this)[index]; }
    void SetStrings(int index, const QString& line);

    void Add(const QString& line);
    void Insert(int index, const QString& line); // index may be Count() (append)
    void Delete(int index);
    void Clear();

    // The lines joined by "\n"; SetText splits on "\n" (a "\r" before it is dropped).
    QString Text() const;
    void SetText(const QString& text);
    const QStringList& Lines() const { return lines_; }

    // Called after every change; set by the owner (a query or an update object).
    std::function<void()> OnChange;

private:
    void changed();
    QStringList lines_;
};
