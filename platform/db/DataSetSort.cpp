// The in-memory sort of the rows read, by one field.
#include "platform/db/DataSetImpl.h"

#include <algorithm>
#include <numeric>

using namespace dataset;

TField* TDataSet::Impl::sortFieldPtr() const {
    QString n = sortField.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('\'')) && n.endsWith(QLatin1Char('\'')))
        n = n.mid(1, n.size() - 2);
    return n.isEmpty() ? nullptr : q->FindField(n);
}

void TDataSet::Impl::applySort(bool keepCurrent) {
    TField* f = sortFieldPtr();
    if (data.rows.size() < 2)
        return;
    char** current = keepCurrent && cur < count() ? data.rows[static_cast<size_t>(cur)] : nullptr;
    const size_t n = data.rows.size();
    std::vector<size_t> idx(n);
    std::iota(idx.begin(), idx.end(), size_t{0});
    const bool desc = sortType == stDescending;
    const int col = f ? f->ColumnBinding().column : -1;
    if (!f || sortType == stIgnored || col < 0) {
        // Back to the order the server sent.
        if (std::is_sorted(ords.begin(), ords.end()))
            return;
        std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ords[a] < ords[b]; });
    } else if (isNumeric(*f)) {
        std::vector<std::optional<double>> keys(n);
        for (size_t i = 0; i < n; ++i)
            if (const RawValue v = rowRaw(data.rows[i], *f)) {
                bool ok = false;
                const double d = v->toDouble(&ok);
                keys[i] = ok ? std::optional<double>(d) : std::nullopt;
            }
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return desc ? keys[b] < keys[a] : keys[a] < keys[b]; });
    } else if (isText(*f)) {
        std::vector<std::optional<QString>> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const char* d;
            qsizetype len;
            if (rowstore::cell(data.rows[i], col, ncols(), &d, &len))
                keys[i] = QString::fromUtf8(d, len);
        }
        auto less = [&](size_t a, size_t b) {
            if (!keys[a] || !keys[b])
                return !keys[a] && keys[b];
            return keys[a]->compare(*keys[b], Qt::CaseInsensitive) < 0;
        };
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return desc ? less(b, a) : less(a, b); });
    } else {
        std::vector<RawValue> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = rowRaw(data.rows[i], *f);
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return desc ? keys[b] < keys[a] : keys[a] < keys[b]; });
    }
    std::vector<char**> rows(n);
    std::vector<quint32> o(n);
    for (size_t i = 0; i < n; ++i) {
        rows[i] = data.rows[idx[i]];
        o[i] = ords[idx[i]];
    }
    data.rows.swap(rows);
    ords.swap(o);
    if (current)
        cur = static_cast<int>(std::find(data.rows.begin(), data.rows.end(), current) - data.rows.begin());
}

// ---- TDataSet ----------------------------------------------------------------------------------

QString TDataSet::SortedFields() const {
    return d_->sortField;
}

void TDataSet::SetSortedFields(const QString& fieldName) {
    d_->sortField = fieldName;
    if (d_->state == dsBrowse) {
        d_->applySort(true);
        d_->notify(Event::Data);
    }
}

TSortType TDataSet::SortType() const {
    return d_->sortType;
}

void TDataSet::SetSortType(TSortType type) {
    d_->sortType = type;
    if (d_->state == dsBrowse) {
        d_->applySort(true);
        d_->notify(Event::Data);
    }
}
