/*
 * Bridges numeric identifiers to the document's string-keyed id lookup by formatting them in
 * decimal; a null document yields null.
 */
#include "Positions/DOMDocument+VKTIdentifier.h"

#include "Platform/DOM/Document.h"

namespace VKTIdentifier {

Platform::DOM::Element *vkt_getElementByIdentifier(const Platform::DOM::Document *document,
                                                   VKTElementID identifier)
{
    return document ? document->getElementById(QString::number(identifier)) : nullptr;
}

} // namespace VKTIdentifier
