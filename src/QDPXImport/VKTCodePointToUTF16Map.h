#pragma once

#include "Platform/Foundation/Range.h"
#include "QDPXImport/VKTQDPXIntegerRuns.h"

#include <QString>

/*!
    \brief Code-point positions of a text to its UTF-16 units, as REFI-QDA files count text
    positions: entry k is the index of the last unit of the k-th code point. A surrogate pair is
    one code point (its entry the low surrogate); a lone surrogate of either kind counts as one,
    as the export's map counts it. The entries are runs: a text without surrogate pairs is one.
    Built in one pass that skips from surrogate to surrogate.

    Immutable once built; any thread.
*/
class VKTCodePointToUTF16Map
{
public:
    explicit VKTCodePointToUTF16Map(const QString &documentString);

    const QString &documentString() const { return m_documentString; }
    // The number of code points.
    qint64 count() const { return m_map.count(); }
    // The UTF-16 units that hold the code points (k, n): an empty range at the first unit of k
    // when n is 0; (NotFound, NotFound) when k or its end has no entry.
    Platform::Range UTF16RangeForSelectionRange(Platform::Range range) const;

private:
    QString m_documentString;
    VKTQDPXIntegerRuns m_map;
};
