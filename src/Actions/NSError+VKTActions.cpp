/*
 * Merges two errors into one that still carries its sources. Null inputs are settled first, then
 * both errors are copied with safeError, and a fresh user-info map is filled from the copies:
 * description, the recovery texts both agree on, source errors and conversion summaries. Errors
 * that are already combined are recognised by domain and code and unpacked, so repeated merging
 * keeps one header and one flat list.
 */
#include "Actions/NSError+VKTActions.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/NSError+VKTModel.h"

#include <QStringList>
#include <QVariantList>

namespace {

// The longest part of a combined description that one source error contributes.
constexpr qint64 combinedDescriptionPartLength = 1000;

QString multipleErrorsHeader()
{
    return QStringLiteral("Multiple errors occured.");
}

bool isCombinedError(const Platform::Error &error)
{
    return error.hasDomainAndCode(VKTErrorDomain, VKTErrorCodeMultipleErrors);
}

// The cut comes before the header is removed, so a combined text ends up shorter than the limit:
// 1,200 characters are cut to 1,000, then lose the 25 of header and line break, leaving 975.
// Matching the line break too leaves alone a text that merely begins with the same words.
QString combinedDescriptionPart(const QString &description)
{
    QString part
        = VKTAdditions::vkt_stringByTruncatingToLength(description, combinedDescriptionPartLength);
    const QString header = multipleErrorsHeader() + QLatin1Char('\n');
    if (part.startsWith(header))
        part.remove(0, header.size());
    return part;
}

// One level of unpacking is enough, because a combined error's list was itself built flat here. A
// combined error without such a list adds nothing.
void appendDetailedErrors(QList<Platform::Error> &into, const Platform::Error &error)
{
    if (isCombinedError(error))
        into.append(error.userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>());
    else
        into.append(error);
}

// Equal and present.
bool agree(const QString &first, const QString &second)
{
    return !first.isEmpty() && first == second;
}

} // namespace

namespace VKTActions {

Platform::Error combineError(const Platform::Error &first, const Platform::Error &second)
{
    // Also covers two null errors: the second, null as well, is what gets passed on.
    if (!first)
        return VKTModel::safeError(second);
    if (!second)
        return VKTModel::safeError(first);

    const Platform::Error e1 = VKTModel::safeError(first);
    const Platform::Error e2 = VKTModel::safeError(second);
    QVariantMap info;

    const QString d1 = e1.localizedDescription();
    const QString d2 = e2.localizedDescription();
    // Equal descriptions are given once, without the header and without the length cut.
    if (d1 == d2)
        info.insert(Platform::LocalizedDescriptionKey, d1);
    else
        info.insert(Platform::LocalizedDescriptionKey,
                    QStringList { multipleErrorsHeader(), combinedDescriptionPart(d1),
                                  combinedDescriptionPart(d2) }
                        .join(QLatin1Char('\n')));

    // Texts missing on both sides are equal as well, but agree() rejects empty ones, so no empty
    // entry is stored.
    if (agree(e1.localizedFailureReason(), e2.localizedFailureReason()))
        info.insert(Platform::LocalizedFailureReasonErrorKey, e1.localizedFailureReason());
    if (agree(e1.localizedRecoverySuggestion(), e2.localizedRecoverySuggestion()))
        info.insert(Platform::LocalizedRecoverySuggestionErrorKey,
                    e1.localizedRecoverySuggestion());
    const QVariant options1 = e1.userInfoValue(Platform::LocalizedRecoveryOptionsErrorKey);
    const QVariant options2 = e2.userInfoValue(Platform::LocalizedRecoveryOptionsErrorKey);
    // An invalid variant converts to an empty string list, so comparing lists alone would take
    // missing options for an empty list. Both must be present.
    if (options1.isValid() && options1.toStringList() == options2.toStringList()
        && options2.isValid())
        info.insert(Platform::LocalizedRecoveryOptionsErrorKey, options1);

    // If the first error combines A and B and the second is C, the list becomes A, B, C.
    QList<Platform::Error> detailed;
    appendDetailedErrors(detailed, e1);
    appendDetailedErrors(detailed, e2);
    info.insert(VKTDetailedErrorsKey, QVariant::fromValue(detailed));

    // A missing summary converts to an empty list, so either side may lack one.
    const QVariantList summaries = e1.userInfoValue(VKTConversionSummaryKey).toList()
        + e2.userInfoValue(VKTConversionSummaryKey).toList();
    if (!summaries.isEmpty())
        info.insert(VKTConversionSummaryKey, summaries);

    return VKTModel::safeError(Platform::Error(VKTErrorDomain, VKTErrorCodeMultipleErrors, info));
}

} // namespace VKTActions
