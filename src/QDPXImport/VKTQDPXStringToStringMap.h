#pragma once

#include "Platform/Foundation/Range.h"
#include "QDPXImport/VKTQDPXIntegerRuns.h"

#include <QString>

#include <optional>

/*!
    \brief UTF-16 positions of one text (the source: a REFI-QDA plain text in composed form) to
    those of another that holds the same letters with other white space (the target: a
    document's lookup-table text). Units are compared one by one; any two of the white-space set
    W (line feed, tab, the line and paragraph separators, U+2B7E, space, no-break space, the
    newlines U+000A–U+000D and U+0085, and every character of the categories Cc and Cf) match
    each other. A source unit of W the target lacks maps onto the target unit before; target
    units of W the source lacks are passed over; a letter the target does not hold ends the
    matching. targetContainsSource() tells whether every source unit was matched: only then is
    the map exact (an unmatched unit has no entry, and the units after it sit one place lower).
    Stretches of equal units are compared and taken a block at a time.

    Immutable once built; any thread.
*/
class VKTQDPXStringToStringMap
{
public:
    // Nothing when either string is null.
    static std::optional<VKTQDPXStringToStringMap> make(const QString &source,
                                                        const QString &target);

    bool targetContainsSource() const { return m_targetContainsSource; }
    // The number of entries.
    qint64 count() const { return m_map.count(); }
    // The target units of the source units (l, n); (NotFound, NotFound) when either end maps to
    // no unit (no entry, or before the first target unit).
    Platform::Range targetRangeForSourceRange(Platform::Range range) const;

    // Whether a unit belongs to W.
    static bool isMatchingWhitespace(QChar unit);

private:
    VKTQDPXStringToStringMap() = default;
    VKTQDPXIntegerRuns m_map;
    bool m_targetContainsSource = false;
};
