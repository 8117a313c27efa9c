// The project search's matching: the first byte chooses literal or pattern, case and the unit a
// hit is widened to; the rest up to the first NUL is the search string, after it the text. The
// text is searched line by line as the search pane searches it. Whatever comes in: no crash, every
// hit lies inside the text, and a pattern that runs away ends at the engine's step limit.

#include "Common/NSString+VKTAdditions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/RegularExpression.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QString searchString = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    const QString text = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));
    if (searchString.isEmpty())
        return 0;
    const bool useGrep = flags & 1;
    Platform::RegularExpression::Options options = Platform::RegularExpression::AnchorsMatchLines;
    if (flags & 2)
        options |= Platform::RegularExpression::CaseInsensitive;
    const QString pattern
        = useGrep ? searchString : Platform::RegularExpression::escapedPattern(searchString);
    Platform::Error error;
    const Platform::RegularExpression expression(pattern, options, &error);
    if (!expression.isValid()) {
        // A literal string always compiles.
        if (!useGrep)
            std::abort();
        return 0;
    }
    const unsigned extension = (flags >> 2) % 7;
    // Lines are the context: a hit never spans a line break.
    VKTAdditions::vkt_enumerateRangesForRegularExpression(
        text, &expression, 2, extension,
        [&text](Platform::Range range) {
            if (range.location < 0 || range.length < 0
                || range.location + range.length > text.size())
                std::abort();
        },
        &error);
    return 0;
}
