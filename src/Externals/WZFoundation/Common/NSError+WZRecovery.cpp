/*
 * Builds error values by funnelling the convenience overloads into the one that takes a user info
 * map, which adds the recovery entries and creates the error. The overloads with a description
 * pass through the one that takes an underlying error, where the description is checked and
 * stored. Separate helpers make and recognise the user-cancelled error, and fold validation errors
 * into one flat list.
 */
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"

#include "Platform/Foundation/Assertions.h"

using Platform::Error;

namespace WZRecovery {

Error errorWithDomain(const QString &domain, qint64 code, const QString &localizedDescription)
{
    // The null Error() selects the overload with an underlying error and leaves that entry out;
    // null and empty arguments do the same for the recovery entries.
    return errorWithDomain(domain, code, Error(), localizedDescription, QString(), QStringList(),
                           RecoveryBlock());
}

Error errorWithDomain(const QString &domain, qint64 code, const QString &localizedDescription,
                      const QString &recoverySuggestion)
{
    return errorWithDomain(domain, code, Error(), localizedDescription, recoverySuggestion,
                           QStringList(), RecoveryBlock());
}

Error errorWithDomain(const QString &domain, qint64 code, const QString &localizedDescription,
                      const QString &recoverySuggestion, const QStringList &options,
                      const RecoveryBlock &block)
{
    return errorWithDomain(domain, code, Error(), localizedDescription, recoverySuggestion, options,
                           block);
}

Error errorWithDomain(const QString &domain, qint64 code, const Error &underlyingError,
                      const QString &localizedDescription, const QString &recoverySuggestion,
                      const QStringList &options, const RecoveryBlock &block)
{
    // Only null strings fail these checks; an empty but non-null domain or description passes.
    TAVREL_ASSERT(!domain.isNull(), Platform::invalidParameterMessage("domain"));
    TAVREL_ASSERT(!localizedDescription.isNull(), Platform::invalidParameterMessage("description"));
    QVariantMap userInfo;
    if (!underlyingError.isNull())
        userInfo.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(underlyingError));
    userInfo.insert(Platform::LocalizedDescriptionKey, localizedDescription);
    return errorWithDomain(domain, code, userInfo, recoverySuggestion, options, block);
}

Error errorWithDomain(const QString &domain, qint64 code, const QVariantMap &userInfo,
                      const QString &recoverySuggestion, const QStringList &options,
                      const RecoveryBlock &block)
{
    // Checked again because callers can reach this overload directly with their own map.
    TAVREL_ASSERT(!domain.isNull(), Platform::invalidParameterMessage("domain"));
    // The entries go into a copy, so the caller's map stays as it was. A suggestion, options or
    // block given here replaces an entry the map already has under the same key.
    QVariantMap info = userInfo;
    // Null means not given, so an empty but non-null suggestion is still stored.
    if (!recoverySuggestion.isNull())
        info.insert(Platform::LocalizedRecoverySuggestionErrorKey, recoverySuggestion);
    if (!options.isEmpty())
        info.insert(Platform::LocalizedRecoveryOptionsErrorKey, options);
    if (block) {
        // The variable has the base pointer type on purpose: QVariant records the static type, so
        // the entry is read back as ErrorRecoveryAttempterPtr and not as a pointer to the
        // trampoline.
        const Platform::ErrorRecoveryAttempterPtr attempter
            = std::make_shared<WZRecoveryAttempterTrampoline>(block);
        info.insert(Platform::RecoveryAttempterErrorKey, QVariant::fromValue(attempter));
    }
    return Error(domain, code, info);
}

} // namespace WZRecovery

namespace WZUserCancelled {

Error userCancelledError()
{
    return Error(Platform::CocoaErrorDomain, Platform::UserCancelledError);
}

bool isUserCancelledError(const Error &error)
{
    return error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::UserCancelledError);
}

} // namespace WZUserCancelled

namespace WZValidationMultipleErrors {

Error errorFromOriginalError(const Error &originalError, const Error &error)
{
    if (originalError.isNull())
        return error;
    QVariantMap userInfo;
    QList<Error> errors { error };
    if (originalError.code() == Platform::ValidationMultipleErrorsError) {
        // The earlier list is unpacked, not nested: adding C to a combined error that holds B, A
        // gives C, B, A.
        userInfo = originalError.userInfo();
        errors.append(originalError.detailedErrors());
    } else {
        errors.append(originalError);
    }
    // This must follow the copy of the original's user info, whose old list it replaces.
    userInfo.insert(Platform::DetailedErrorsKey, QVariant::fromValue(errors));
    return Error(Platform::CocoaErrorDomain, Platform::ValidationMultipleErrorsError, userInfo);
}

} // namespace WZValidationMultipleErrors
