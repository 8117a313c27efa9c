#pragma once

#include <QList>

namespace ArchiveShapes {

// Arrays by index, each listing the arrays it holds; the first is the top one. A chain of 10
// arrays hangs below the top, and a second chain whose last array holds the first chain again,
// so that the deepest array lies \a levels deep only through the shared one.
inline QList<QList<int>> sharedReachedAt(int levels)
{
    QList<QList<int>> arrays { { 1, 11 } };
    for (int i = 1; i < 10; ++i)
        arrays.append(QList<int> { i + 1 });
    arrays.append(QList<int> {});
    const int chain = levels - 11;
    for (int i = 0; i < chain; ++i)
        arrays.append(QList<int> { i + 1 < chain ? 12 + i : 1 });
    return arrays;
}

} // namespace ArchiveShapes
