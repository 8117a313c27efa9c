/*
 * Turns platform values into text for GoogleTest, which finds these overloads by
 * argument-dependent lookup, so they must stay in the namespace of the types they print.
 */
#include "ValuePrinters.h"

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Foundation/Rect.h"

#include <ostream>

namespace Platform {

// The text passes through toStdString(), which encodes it as UTF-8, because std::ostream has no
// inserter for QString.
void PrintTo(const Range &range, std::ostream *os)
{
    *os << range.toString().toStdString();
}

void PrintTo(const Rect &rect, std::ostream *os)
{
    *os << rect.toString().toStdString();
}

void PrintTo(const IndexSet &set, std::ostream *os)
{
    *os << set.debugDescription().toStdString();
}

void PrintTo(const MediaTime &time, std::ostream *os)
{
    *os << time.debugDescription().toStdString();
}

void PrintTo(const MediaTimeRange &range, std::ostream *os)
{
    *os << range.debugDescription().toStdString();
}

} // namespace Platform
