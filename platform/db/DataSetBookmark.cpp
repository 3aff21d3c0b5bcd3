// Bookmarks: a row named by its place in the result as the server sent it.
#include "platform/db/DataSetImpl.h"

#include <algorithm>

TBookmark TDataSet::GetBookmark() const {
    const Impl& d = *d_;
    if (d.state == dsInactive || d.data.rows.empty())
        return {};
    return {static_cast<qint64>(d.ords[static_cast<size_t>(d.cur)])};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    const Impl& d = *d_;
    return !bookmark.IsNull() &&
           std::find(d.ords.begin(), d.ords.end(), static_cast<quint32>(bookmark.row)) != d.ords.end();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    Impl& d = *d_;
    d.checkBrowseMode();
    const auto it = bookmark.IsNull()
                        ? d.ords.end()
                        : std::find(d.ords.begin(), d.ords.end(), static_cast<quint32>(bookmark.row));
    if (it == d.ords.end())
        d.fail(QStringLiteral("Record not found"));
    d.cur = static_cast<int>(it - d.ords.begin());
    d.bof = d.eof = false;
    d.scrolled();
}
