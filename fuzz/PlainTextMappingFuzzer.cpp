// Feeds two texts that differ only in white space to the QHTML1-to-QHTML2 position mapping: the
// bytes are a text and a white-space pattern. The mapping must be made, and every range of the
// first text must map into the second, onto the same characters apart from white space.

#include "Conversion/VKTQHTMLPlainTextMapping.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/CharacterSet.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString withoutWhitespace(const QString &text)
{
    const Platform::CharacterSet &space = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    QString result;
    for (char32_t c : text.toUcs4()) {
        if (!space.contains(c))
            result += QString::fromUcs4(&c, 1);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 2)
        return 0;
    // Letters and white space from the bytes: the low bits choose, the pattern of the second
    // text takes one, two or no spaces where the first has white space.
    QString first;
    QString second;
    for (size_t i = 0; i + 1 < size && i < 400; i += 2) {
        const uint8_t letter = bytes[i];
        const uint8_t pattern = bytes[i + 1];
        if (letter % 4 == 0) {
            first += QLatin1Char(' ');
            second += QString(pattern % 3, QLatin1Char(' '));
        } else {
            const QChar c = QChar(u'a' + letter % 26);
            first += c;
            second += c;
        }
    }
    const QString html1 = QStringLiteral("<html><body><p><span>") + escaped(first)
        + QStringLiteral("</span></p></body></html>");
    const QString html2 = QStringLiteral("<!DOCTYPE html>\n<html><head></head><body id=\"0\"><p "
                                         "id=\"1\"><span id=\"2\">")
        + escaped(second) + QStringLiteral("</span></p></body></html>");
    VKTNativeTextLoader loader1;
    loader1.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeEDR);
    VKTNativeTextLoader loader2;
    if (!loader1.loadHTMLString(html1) || !loader2.loadHTMLString(html2))
        return 0;
    const auto table1 = loader1.lookupTable();
    const auto table2 = std::static_pointer_cast<VKTHTMLLookupTable>(loader2.lookupTable());
    if (withoutWhitespace(table1->string()) != withoutWhitespace(table2->string()))
        return 0;
    Platform::Error error;
    const auto mapping = VKTQHTMLPlainTextMapping::mapping(table1, table2, {}, &error);
    if (!mapping)
        std::abort();
    const quint64 length1 = table1->naturalLength();
    for (quint64 location = 0; location <= length1; location += 1 + length1 / 16) {
        for (quint64 length = 0; location + length <= length1; length += 1 + length1 / 8) {
            bool changed = false;
            const VKTTextLocator locator = mapping->QHTML2LocatorForQHTML1Locator(
                VKTQHTML1TextLocator(VKTNaturalRange { location, length }), &changed);
            const VKTNaturalRange mapped = locator.naturalRange();
            if (changed || mapped.location + mapped.length > table2->naturalLength())
                std::abort();
            const QString before = withoutWhitespace(
                table1->substringWithNaturalRange(VKTNaturalRange { location, length }));
            const QString after = withoutWhitespace(table2->substringWithNaturalRange(mapped));
            if (!before.isEmpty() && before != after)
                std::abort();
        }
    }
    return 0;
}
