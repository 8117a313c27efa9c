#pragma once

// The geometry of a document of fixed lines, for the fake owners of the overlay view in tests and
// benchmarks: each line holds `lineLength` units, each unit 10 points wide and 20 points high;
// an empty range is a caret of width 0.

#include "Platform/Foundation/Rect.h"
#include "Positions/VKTNaturalRange.h"

#include <QList>
#include <QVariant>

#include <algorithm>

namespace LinedDocument {

inline QList<Platform::Rect> rectsForRange(const QVariant &range, int lineLength)
{
    const VKTNaturalRange r = VKTNaturalRangeBoxing::naturalRangeValue(range);
    const quint64 length = quint64(lineLength);
    QList<Platform::Rect> out;
    if (r.length == 0) {
        out.append(Platform::Rect(double(r.location % length) * 10,
                                  double(r.location / length) * 20, 0, 20));
        return out;
    }
    quint64 position = r.location;
    const quint64 end = r.location + r.length;
    while (position < end) {
        const quint64 lineEnd = std::min(end, (position / length + 1) * length);
        out.append(Platform::Rect(double(position % length) * 10, double(position / length) * 20,
                                  double(lineEnd - position) * 10, 20));
        position = lineEnd;
    }
    return out;
}

inline QVariant startPosition(const QVariant &range)
{
    return qint64(VKTNaturalRangeBoxing::naturalRangeValue(range).location);
}

inline QVariant endPosition(const QVariant &range)
{
    const VKTNaturalRange r = VKTNaturalRangeBoxing::naturalRangeValue(range);
    return qint64(r.location + r.length);
}

} // namespace LinedDocument
