/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, in the namespace of the
 * types they print, and a failed comparison then shows a value's fields instead of its raw bytes.
 */
#pragma once

// Readable failures for the position structures.

#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTNaturalRange.h"

#include <ostream>

inline void PrintTo(const VKTNaturalRange &range, std::ostream *os)
{
    *os << VKTStringFromNaturalRange(range).toStdString();
}

inline void PrintTo(const VKTHTMLLocation &location, std::ostream *os)
{
    *os << '{' << location._elementID << ", " << location._offsetValue << '}';
}

inline void PrintTo(const VKTHTMLRange &range, std::ostream *os)
{
    PrintTo(range.startLocation, os);
    *os << " --> ";
    PrintTo(range.endLocation, os);
}
