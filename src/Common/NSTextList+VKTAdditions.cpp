/*
 * Compares two lists by marker format, options and starting number; only the format is lenient,
 * and only for the receiver, so argument order matters.
 */
#include "Common/NSTextList+VKTAdditions.h"

#include "Platform/Text/TextList.h"

namespace VKTAdditions {

bool vkt_isEqual(const Platform::TextList &list, const Platform::TextList *other)
{
    if (&list == other)
        return true;
    if (!other)
        return false;
    return (list.markerFormat().isEmpty() || list.markerFormat() == other->markerFormat())
        && list.listOptions() == other->listOptions()
        && list.startingItemNumber() == other->startingItemNumber();
}

} // namespace VKTAdditions
