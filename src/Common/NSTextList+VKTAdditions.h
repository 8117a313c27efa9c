#pragma once

namespace Platform {
class TextList;
}

namespace VKTAdditions {

// True when \a other is the receiver; otherwise when \a other is a list (not null), the
// receiver's marker format is empty or equal to other's, and the list options and starting item
// numbers are equal. Any thread.
bool vkt_isEqual(const Platform::TextList &list, const Platform::TextList *other);

} // namespace VKTAdditions
