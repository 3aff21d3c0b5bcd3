#pragma once

#include <QByteArray>
#include <memory>
#include <mysql.h>
#include <optional>
#include <vector>

// Rows are kept in the client library's own layout for a stored result: an array of
// ncols + 1 pointers, each value followed by a NUL, a null pointer for NULL, and the last
// pointer marking the end of the last value. A value's length is the distance to the next
// non-null pointer minus one, so the result can be indexed without a second copy; rows written
// by the program are built in the same layout.
namespace rowstore {

inline bool cell(char** row, int col, int ncols, const char** data, qsizetype* len) {
    const char* p = row[col];
    if (!p)
        return false;
    int j = col + 1;
    while (j < ncols && !row[j])
        ++j;
    *data = p;
    *len = row[j] - p - 1;
    return true;
}

// A row owned by the program, in the layout above, in one allocation.
inline std::unique_ptr<char* []> build(const std::vector<std::optional<QByteArray>>& values) {
    const size_t n = values.size();
    size_t bytes = 0;
    for (const auto& v : values)
        bytes += v ? static_cast<size_t>(v->size()) + 1 : 0;
    const size_t pointerSlots = n + 1 + (bytes + sizeof(char*)) / sizeof(char*);
    std::unique_ptr<char*[]> block(new char*[pointerSlots]);
    char* to = reinterpret_cast<char*>(block.get() + n + 1);
    for (size_t i = 0; i < n; ++i) {
        if (!values[i]) {
            block[i] = nullptr;
            continue;
        }
        block[i] = to;
        memcpy(to, values[i]->constData(), static_cast<size_t>(values[i]->size()));
        to += values[i]->size();
        *to++ = 0;
    }
    block[n] = to;
    return block;
}

} // namespace rowstore
