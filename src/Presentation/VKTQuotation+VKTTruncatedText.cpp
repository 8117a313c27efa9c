/*
 * Shortens a quotation's full text and keeps the stored copy and its flag in step, touching an
 * attribute only on a real change so that the caller learns whether anything was written.
 */
#include "Presentation/VKTQuotation+VKTTruncatedText.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTQuotation.h"

#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ValueComparison.h"

namespace VKTQuotationTruncatedText {

TruncatedText truncatedText(const QString &text)
{
    const QString cleaned = VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(text);
    // The result is empty but not null, since a null stored text stands for no original text at
    // all.
    if (cleaned.isEmpty())
        return { QStringLiteral(""), false };
    // The flag looks at the cleaned length, not at the cut text, which can end before the limit to
    // keep a composed character whole.
    return { VKTAdditions::vkt_substringFromNaturalIndex(cleaned, 0, truncatedTextMaximumLength),
             cleaned.size() > truncatedTextMaximumLength };
}

bool updateTruncatedTextContentFromOriginalText(VKTQuotation &quotation,
                                                const QVariant &originalText)
{
    bool changed = false;
    if (Platform::isNil(originalText)) {
        if (!quotation.truncatedTextContent().isNull()) {
            quotation.setTruncatedTextContent(QString());
            changed = true;
        }
        if (!Platform::isNil(quotation.truncatedTextContentIsTruncated())) {
            quotation.setTruncatedTextContentIsTruncated(QVariant());
            changed = true;
        }
        return changed;
    }
    const TruncatedText truncated = truncatedText(originalText.toString());
    const QString stored = quotation.truncatedTextContent();
    // Qt treats a null and an empty string as equal, so without the null test an empty text would
    // never replace a cleared attribute.
    if (stored.isNull() || stored != truncated.text) {
        quotation.setTruncatedTextContent(truncated.text);
        changed = true;
    }
    const QVariant flag(truncated.isTruncated);
    if (!Platform::ValueComparison::equal(quotation.truncatedTextContentIsTruncated(), flag)) {
        quotation.setTruncatedTextContentIsTruncated(flag);
        changed = true;
    }
    return changed;
}

} // namespace VKTQuotationTruncatedText
