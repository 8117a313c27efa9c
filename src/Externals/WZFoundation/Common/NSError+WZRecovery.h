#pragma once

#include "Externals/WZFoundation/Common/WZRecoveryAttempterTrampoline.h"
#include "Platform/Foundation/Error.h"

#include <QStringList>
#include <QVariantMap>

/*!
    Constructors of errors that carry a description, a recovery suggestion, recovery option
    titles (button titles, in order) and a block that performs the chosen recovery; the
    user-cancelled error; and the combination of validation errors.

    A null QString or QStringList stands for "not given". A domain (and, where asked, a
    description) must be given: hard assertions "Invalid parameter not satisfying: domain" /
    "... description". Any thread.
*/
namespace WZRecovery {

using RecoveryBlock = WZRecoveryAttempterTrampoline::Block;

[[nodiscard]] Platform::Error errorWithDomain(const QString &domain, qint64 code,
                                              const QString &localizedDescription);
[[nodiscard]] Platform::Error errorWithDomain(const QString &domain, qint64 code,
                                              const QString &localizedDescription,
                                              const QString &recoverySuggestion);
[[nodiscard]] Platform::Error errorWithDomain(const QString &domain, qint64 code,
                                              const QString &localizedDescription,
                                              const QString &recoverySuggestion,
                                              const QStringList &options,
                                              const RecoveryBlock &block);
// The user info holds the underlying error (when not null) and the description.
[[nodiscard]] Platform::Error
errorWithDomain(const QString &domain, qint64 code, const Platform::Error &underlyingError,
                const QString &localizedDescription, const QString &recoverySuggestion,
                const QStringList &options, const RecoveryBlock &block);
// \a userInfo, plus the suggestion, the options and a recovery attempter for \a block, each
// only when given.
[[nodiscard]] Platform::Error errorWithDomain(const QString &domain, qint64 code,
                                              const QVariantMap &userInfo,
                                              const QString &recoverySuggestion,
                                              const QStringList &options,
                                              const RecoveryBlock &block);

} // namespace WZRecovery

namespace WZUserCancelled {

// NSCocoaErrorDomain 3072, no user info.
[[nodiscard]] Platform::Error userCancelledError();
// Domain NSCocoaErrorDomain and code 3072.
bool isUserCancelledError(const Platform::Error &error);

} // namespace WZUserCancelled

namespace WZValidationMultipleErrors {

// \a error itself when \a originalError is null. Otherwise NSCocoaErrorDomain 1560 whose
// detailed errors are \a error followed by the original's detailed errors (when the original is
// a 1560 error, whose other user info is kept too) or by the original itself: newest first.
[[nodiscard]] Platform::Error errorFromOriginalError(const Platform::Error &originalError,
                                                     const Platform::Error &error);

} // namespace WZValidationMultipleErrors
