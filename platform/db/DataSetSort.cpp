// The in-memory sort of the rows read, by one field.
#include "platform/db/DataSetImpl.h"

#include <algorithm>
#include <numeric>

using namespace dataset;

// Accepts the name bare or in single quotes: 'nome' gives nome. One outer pair is removed, and
// blanks inside it stay.
QString Ordering::fieldName() const {
    QString n = field_.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('\'')) && n.endsWith(QLatin1Char('\'')))
        n = n.mid(1, n.size() - 2);
    return n;
}

// Sorts a list of positions, hands it to Store::reorder() and returns where the current row ended
// up. With fewer than two rows, or no valid current row, the given position comes back unchanged.
int Ordering::apply(Store& store, const TField* f, int current) const {
    if (store.count() < 2)
        return current;
    // The row is remembered by its pointer, which reordering does not change, and found again by
    // it at the end.
    char** currentRow = current >= 0 && current < store.count() ? store.row(current) : nullptr;
    const size_t n = static_cast<size_t>(store.count());
    std::vector<size_t> idx(n);
    std::iota(idx.begin(), idx.end(), size_t{0});
    const bool desc = type_ == stDescending;
    const int col = f ? f->ColumnBinding().column : -1;
    if (!f || type_ == stIgnored || col < 0) {
        // Back to the order the server sent.
        if (store.inServerOrder())
            return current;
        std::sort(idx.begin(), idx.end(),
                  [&](size_t a, size_t b) { return store.serverPlace(a) < store.serverPlace(b); });
    } else if (isNumeric(*f)) {
        // Keys are converted once per row, not at each comparison. An empty optional orders below
        // any number, so nulls and texts that are not numbers come first ascending and last
        // descending.
        std::vector<std::optional<double>> keys(n);
        for (size_t i = 0; i < n; ++i)
            if (const RawValue v = store.raw(store.row(static_cast<int>(i)), col)) {
                bool ok = false;
                const double d = v->toDouble(&ok);
                keys[i] = ok ? std::optional<double>(d) : std::nullopt;
            }
        // Descending swaps the operands instead of reversing the result, so rows with equal keys
        // keep their present order both ways.
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return desc ? keys[b] < keys[a] : keys[a] < keys[b]; });
    } else if (isText(*f)) {
        std::vector<std::optional<QString>> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const char* d;
            qsizetype len;
            if (store.cell(static_cast<int>(i), col, &d, &len))
                keys[i] = QString::fromUtf8(d, len);
        }
        // Null sorts before any text; two nulls compare equal. The case-insensitive comparison
        // makes Ana and ANA equal too.
        auto less = [&](size_t a, size_t b) {
            if (!keys[a] || !keys[b])
                return !keys[a] && keys[b];
            return keys[a]->compare(*keys[b], Qt::CaseInsensitive) < 0;
        };
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return desc ? less(b, a) : less(a, b); });
    } else {
        // Remaining types compare as raw bytes, which puts dates in yyyy-MM-dd form in calendar
        // order.
        std::vector<RawValue> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = store.raw(store.row(static_cast<int>(i)), col);
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return desc ? keys[b] < keys[a] : keys[a] < keys[b]; });
    }
    store.reorder(idx);
    if (!currentRow)
        return current;
    for (int r = 0; r < store.count(); ++r)
        if (store.row(r) == currentRow)
            return r;
    return store.count();
}

// With keepCurrent the cursor follows its row to the new position; otherwise cur is left as it is.
void TDataSet::Impl::applySort(bool keepCurrent) {
    const QString name = ordering.fieldName();
    const TField* f = name.isEmpty() ? nullptr : q->FindField(name);
    const int moved = ordering.apply(store, f, keepCurrent ? cur : -1);
    if (keepCurrent)
        cur = moved;
}

// ---- TDataSet ----------------------------------------------------------------------------------

QString TDataSet::SortedFields() const {
    return d_->ordering.field();
}

// Outside browse state only the setting is stored: the rows keep their order until applySort()
// next runs, for example when a new result is installed.
void TDataSet::SetSortedFields(const QString& fieldName) {
    d_->ordering.setField(fieldName);
    if (d_->state == dsBrowse) {
        d_->applySort(true);
        d_->notify(Event::Data);
    }
}

TSortType TDataSet::SortType() const {
    return d_->ordering.type();
}

void TDataSet::SetSortType(TSortType type) {
    d_->ordering.setType(type);
    if (d_->state == dsBrowse) {
        d_->applySort(true);
        d_->notify(Event::Data);
    }
}
