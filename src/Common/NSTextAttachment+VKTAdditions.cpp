/*
 * Compares two attachments by identity, then by file wrapper; the second test is one-sided, so
 * swapping the arguments can change the answer.
 */
#include "Common/NSTextAttachment+VKTAdditions.h"

namespace VKTAdditions {

bool vkt_isEqual(const Platform::TextAttachmentPointer &attachment,
                 const Platform::TextAttachmentPointer &other)
{
    // Must precede the identity test, where two null pointers would compare equal.
    if (!attachment)
        return false;
    if (attachment == other)
        return true;
    if (!other)
        return false;
    return !attachment->fileWrapper() || attachment->fileWrapper() == other->fileWrapper();
}

} // namespace VKTAdditions
