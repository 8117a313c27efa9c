/*
 * Packs a group and an item index into a path and reads them back, each reader asserting the
 * path's length before it indexes.
 */
#include "Interface/NSIndexPath+VKTAdditions.h"

#include "Platform/Foundation/Assertions.h"

namespace VKTAdditions {

VKTIndexPath indexPathForItem(qint64 item, qint64 group)
{
    // The arguments swap places, since the group leads: item 5 of group 2 gives { 2, 5 }.
    return VKTIndexPath { group, item };
}

qint64 group(const VKTIndexPath &path)
{
    TAVREL_ASSERT(path.length() >= 1, Platform::invalidParameterMessage("self.length >= 1"));
    return path.indexAtPosition(0);
}

qint64 item(const VKTIndexPath &path)
{
    TAVREL_ASSERT(path.length() >= 2, Platform::invalidParameterMessage("self.length >= 2"));
    return path.indexAtPosition(1);
}

quint64 firstIndex(const VKTIndexPath &path)
{
    TAVREL_ASSERT(path.length() >= 1, Platform::invalidParameterMessage("self.length >= 1"));
    // A negative position would wrap here: -1 becomes 2^64 - 1.
    return quint64(path.indexAtPosition(0));
}

} // namespace VKTAdditions
