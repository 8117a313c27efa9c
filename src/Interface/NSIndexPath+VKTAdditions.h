#pragma once

#include "Interface/VKTIndexPath.h"

/*!
    Two-level index paths of the fetched-results controller: position 0 is the group index,
    position 1 the item index within the group.
*/
namespace VKTAdditions {

// The path (group, item).
[[nodiscard]] VKTIndexPath indexPathForItem(qint64 item, qint64 group);
// Position 0; a path shorter than 1 fails the hard assertion "Invalid parameter not satisfying:
// self.length >= 1".
qint64 group(const VKTIndexPath &path);
// Position 1; a path shorter than 2 fails "Invalid parameter not satisfying: self.length >= 2".
qint64 item(const VKTIndexPath &path);
// Position 0 as an unsigned index; the same assertion as group().
quint64 firstIndex(const VKTIndexPath &path);

} // namespace VKTAdditions
