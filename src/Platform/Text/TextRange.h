#pragma once

#include "Platform/Foundation/Range.h"

namespace Platform {

// Older spellings of Range and NotFound, kept for code written against them; the text facilities
// themselves take and answer Range.
using TextRange = Range;
inline constexpr qint64 TextNotFound = NotFound;

} // namespace Platform
