#pragma once

#include <iosfwd>

// GoogleTest printers for the platform's value types, so that failures show them as text. Every
// test that compares these types includes this header, so one printer serves the whole suite.

namespace Platform {

struct Range;
struct Rect;
class IndexSet;
class MediaTime;
class MediaTimeRange;

void PrintTo(const Range &range, std::ostream *os);
void PrintTo(const Rect &rect, std::ostream *os);
void PrintTo(const IndexSet &set, std::ostream *os);
void PrintTo(const MediaTime &time, std::ostream *os);
void PrintTo(const MediaTimeRange &range, std::ostream *os);

} // namespace Platform
