// Bookmarks: a row named by its place in the result as the server sent it.
#include "platform/db/DataSetImpl.h"

TBookmark TDataSet::GetBookmark() const {
    const Impl& d = *d_;
    if (d.state == dsInactive || d.store.empty())
        return {};
    return {static_cast<qint64>(d.store.placeOf(d.cur))};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    return !bookmark.IsNull() && d_->store.rowOfPlace(static_cast<quint32>(bookmark.row)) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    Impl& d = *d_;
    d.checkBrowseMode();
    const auto place = static_cast<quint32>(bookmark.row);
    // A row of the read still under way may be yet to come.
    if (!bookmark.IsNull())
        d.waitUntil([&d, place] { return d.store.rowOfPlace(place) >= 0; });
    const int r = bookmark.IsNull() ? -1 : d.store.rowOfPlace(place);
    if (r < 0)
        d.fail(QStringLiteral("Record not found"));
    d.moveTo(r);
}
