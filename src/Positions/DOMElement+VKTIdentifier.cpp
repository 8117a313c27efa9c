/*
 * Reads and writes an element's numeric identifier through its "id" attribute, parsing by hand so
 * that trailing text is tolerated and overflow is defined.
 */
#include "Positions/DOMElement+VKTIdentifier.h"

#include "Platform/DOM/Node.h"

#include <limits>

namespace VKTIdentifier {

VKTElementID vkt_identifier(const Platform::DOM::Element *element)
{
    if (!element)
        return VKTElementID_NotFound;
    const QString text = element->attribute(QStringLiteral("id"));
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // The limit is tested before multiplying, so the signed value cannot overflow, and once
        // saturated it stays there.
        value = value > (std::numeric_limits<qint64>::max() - digit) / 10
            ? std::numeric_limits<qint64>::max()
            : value * 10 + digit;
    }
    // "-0" still counts as 0, while "-5" or a lone sign gives not found.
    if (i == firstDigit || (negative && value != 0))
        return VKTElementID_NotFound;
    // A saturated value has its low 32 bits all set and so equals VKTElementID_NotFound.
    return VKTElementID(quint64(value) & 0xFFFFFFFFu);
}

void setVkt_identifier(Platform::DOM::Element *element, VKTElementID identifier)
{
    element->setAttribute(QStringLiteral("id"), QString::number(identifier));
}

} // namespace VKTIdentifier
