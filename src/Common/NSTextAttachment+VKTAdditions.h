#pragma once

#include "Platform/Text/TextAttachment.h"

namespace VKTAdditions {

// True when both are the same attachment; otherwise true when \a other is an attachment (not
// null) and the receiver has no file wrapper or the same file wrapper as \a other. A null
// receiver equals nothing. Any thread.
bool vkt_isEqual(const Platform::TextAttachmentPointer &attachment,
                 const Platform::TextAttachmentPointer &other);

} // namespace VKTAdditions
