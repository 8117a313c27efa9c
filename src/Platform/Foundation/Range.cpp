/*
 * Converts a range to text and back. Parsing goes left to right through one scanner and stops at
 * the first mismatch; both numbers land in locals, so a failure never yields half a range.
 */
#include "Platform/Foundation/Range.h"

#include "Platform/Foundation/ValueText.h"

namespace Platform {

QString Range::toString() const
{
    return u'{' + QString::number(location) + u", " + QString::number(length) + u'}';
}

std::optional<Range> Range::fromString(QStringView text)
{
    ValueTextScanner scanner(text);
    qint64 location = 0;
    qint64 length = 0;
    if (!scanner.expect(u'{') || !scanner.readCount(&location) || !scanner.expect(u',')
        || !scanner.readCount(&length) || !scanner.expect(u'}') || !scanner.atEnd())
        return std::nullopt;
    return Range(location, length);
}

} // namespace Platform
