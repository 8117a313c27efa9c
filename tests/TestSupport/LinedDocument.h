#pragma once

// The geometry of a document of fixed lines, for the fake owners of the overlay view in tests and
// benchmarks: each line holds `lineLength` units, each unit 10 points wide and 20 points high;
// an empty range is a caret of width 0.

#include "Platform/Foundation/Rect.h"

#include <QList>

#include <algorithm>

namespace LinedDocument {

// The rectangles of the range at \a location of \a rangeLength units, one for each line it touches.
inline QList<Platform::Rect> rectsForRange(quint64 location, quint64 rangeLength, int lineLength)
{
    const quint64 length = quint64(lineLength);
    QList<Platform::Rect> out;
    if (rangeLength == 0) {
        out.append(
            Platform::Rect(double(location % length) * 10, double(location / length) * 20, 0, 20));
        return out;
    }
    quint64 position = location;
    const quint64 end = location + rangeLength;
    while (position < end) {
        const quint64 lineEnd = std::min(end, (position / length + 1) * length);
        out.append(Platform::Rect(double(position % length) * 10, double(position / length) * 20,
                                  double(lineEnd - position) * 10, 20));
        position = lineEnd;
    }
    return out;
}

} // namespace LinedDocument
