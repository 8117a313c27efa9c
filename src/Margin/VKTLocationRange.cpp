/*
 * Turns a location range into text, minimum first, as in {0.000000, 100.000000}.
 */
#include "Margin/VKTLocationRange.h"

#include "Platform/Text/StringFormat.h"

using namespace Qt::StringLiterals;

QString NSStringFromVKTLocationRange(VKTLocationRange range)
{
    return Platform::stringWithFormat(u"{%f, %f}"_s, { range.minimum, range.maximum });
}
