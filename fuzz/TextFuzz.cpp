// Feeds arbitrary bytes to the text readers: the UTF-8 decoder, then the decoded text as a
// format string, a regular-expression pattern, a search target and a text to segment and fold.
// Nothing may crash, hang or read out of bounds.

#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/StringFormat.h"
#include "Platform/Text/TextBoundaries.h"
#include "Platform/Text/TextEncoding.h"
#include "Platform/Text/TextSearch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Platform;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decodeUtf8(bytes);
    const QString raw = decodeUtf16LittleEndian(bytes);

    stringWithFormat(text, { QString(), 1, 2.5, QByteArray("x"), QVariant() });
    const RegularExpression expression(text.left(64));
    expression.numberOfMatches(raw, { 0, raw.size() });

    for (const auto unit : { TextSegmentUnit::ComposedCharacterSequences, TextSegmentUnit::Words,
                             TextSegmentUnit::Sentences, TextSegmentUnit::Lines }) {
        textSegments(raw, unit);
    }
    composedCharacterSequencesForRange(raw, { 1, 3 });
    nextWordBoundary(raw, raw.size() / 2, true);
    compareStrings(raw, text, 193 | WidthInsensitiveSearch);
    rangeOfString(raw, text.left(4), CaseInsensitiveSearch | DiacriticInsensitiveSearch);
    rangeOfString(raw, text.left(4), BackwardsSearch | WidthInsensitiveSearch);
    encodeUtf8(raw);
    return 0;
}
