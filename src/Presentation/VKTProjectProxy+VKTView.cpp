/*
 * Builds a project's summary line from the counts stored in its library record and names the
 * record keys that line depends on.
 */
#include "Presentation/VKTProjectProxy+VKTView.h"

#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTProjectProxy.h"

using namespace Qt::StringLiterals;

namespace VKTProjectProxyView {

QString detailText(const VKTProjectProxy &proxy)
{
    // The array order is the order of the parts in the text.
    const std::pair<const char *, quint64> counts[] = {
        { "%li Documents", proxy.numberOfDocumentsValue() },
        { "%li Quotations", proxy.numberOfQuotationsValue() },
        { "%li Codes", proxy.numberOfTagsValue() },
        { "%li Memos", proxy.numberOfMemosValue() },
    };
    QStringList parts;
    for (const auto &[format, count] : counts) {
        if (count == 0)
            continue;
        // The number goes in after the lookup, so a translation may place it anywhere. With
        // untranslated formats, counts of 3, 0, 12 and 5 give "3 Documents, 12 Codes, 5 Memos".
        parts.append(VKTLocalization::VKTLocalizedString(format, QString::fromLatin1(format))
                         .replace(u"%li"_s, QString::number(qint64(count))));
    }
    if (parts.isEmpty())
        return VKTLocalization::VKTLocalizedString("Empty Project", u"Empty Project"_s);
    return parts.join(u", "_s);
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    // These keys have to match the counts read in detailText().
    if (key == u"detailText"_s)
        return { u"numberOfDocuments"_s, u"numberOfQuotations"_s, u"numberOfTags"_s,
                 u"numberOfMemos"_s };
    return {};
}

} // namespace VKTProjectProxyView
