/*
 * Turns sizes into text and back through the shared value-text helpers.
 */
#include "Platform/Foundation/Size.h"

#include "Platform/Foundation/ValueText.h"

namespace Platform {

QString Size::toString() const
{
    return formatRealPair(width, height);
}

std::optional<Size> Size::fromString(QStringView text)
{
    ValueTextScanner scanner(text);
    Size size;
    // Text left over after the pair fails the whole parse.
    if (!scanner.readPair(&size.width, &size.height) || !scanner.atEnd())
        return std::nullopt;
    return size;
}

} // namespace Platform
