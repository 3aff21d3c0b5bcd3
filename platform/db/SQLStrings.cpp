/*
 * Edits a list of lines and calls the owner's hook after each edit, when the list already holds
 * its new content; a bad index throws first, leaving the list unchanged and the hook uncalled.
 */
#include "platform/db/SQLStrings.h"

#include "util/UErro.h"

TSQLStrings& TSQLStrings::operator=(const QStringList& lines) {
    lines_ = lines;
    changed();
    return *this;
}

const QString& TSQLStrings::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return lines_.at(index);
}

// The discarded operator[] call is there for its bounds check.
void TSQLStrings::SetStrings(int index, const QString& line) {
    (void)(*this)[index];
    lines_[index] = line;
    changed();
}

void TSQLStrings::Add(const QString& line) {
    lines_.append(line);
    changed();
}

void TSQLStrings::Insert(int index, const QString& line) {
    if (index < 0 || index > Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    lines_.insert(index, line);
    changed();
}

void TSQLStrings::Delete(int index) {
    (void)(*this)[index];
    lines_.removeAt(index);
    changed();
}

void TSQLStrings::Clear() {
    lines_.clear();
    changed();
}

QString TSQLStrings::Text() const {
    return lines_.join(QLatin1Char('\n'));
}

void TSQLStrings::SetText(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The newline that ends the text starts no line of its own: "a\r\nb\n" splits into "a", "b"
    // and "", and two lines stay.
    if (!lines.isEmpty() && lines.last().isEmpty() && text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    // Splitting an empty text yields one empty piece, which would count as a line.
    lines_ = text.isEmpty() ? QStringList() : lines;
    changed();
}

void TSQLStrings::changed() {
    if (OnChange)
        OnChange();
}
