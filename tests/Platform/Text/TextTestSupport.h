#pragma once

// Helpers of the text tests: printing of ranges, and texts with ranges marked in brackets.

#include "Platform/Foundation/Range.h"

#include <QList>
#include <QString>

#include <ostream>

namespace Platform {

inline void PrintTo(const Range &range, std::ostream *os)
{
    if (range.isNotFound())
        *os << "{NotFound, " << range.length << "}";
    else
        *os << "{" << range.location << ", " << range.length << "}";
}

} // namespace Platform

namespace TavrelTextTest {

struct MarkedText
{
    QString text;
    QList<Platform::Range> ranges;
};

// "[a] [cat] sat" gives the text "a cat sat" with the ranges {0, 1} and {2, 3}; "[]" marks an
// empty range. Brackets themselves cannot appear in the text.
inline MarkedText parseMarked(const QString &marked)
{
    MarkedText result;
    qint64 open = -1;
    for (const QChar c : marked) {
        if (c == u'[') {
            open = result.text.size();
        } else if (c == u']') {
            result.ranges.append({ open, result.text.size() - open });
            open = -1;
        } else {
            result.text += c;
        }
    }
    return result;
}

} // namespace TavrelTextTest
