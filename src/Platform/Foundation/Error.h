#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// Error domains of the platform layer.
inline const QString CocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
inline const QString POSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

// Codes of CocoaErrorDomain in use.
enum CocoaErrorCode : qint64 {
    FileNoSuchFileError = 4,
    FileLockingError = 255,
    FileReadUnknownError = 256,
    FileReadNoPermissionError = 257,
    FileReadCorruptFileError = 259,
    FileReadNoSuchFileError = 260,
    FileWriteUnknownError = 512,
    FileWriteNoPermissionError = 513,
    FileWriteFileExistsError = 516,
    FileWriteOutOfSpaceError = 640,
    ValidationMultipleErrorsError = 1560,
    ValidationMissingMandatoryPropertyError = 1570,
    ValidationRelationshipLacksMinimumCountError = 1580,
    // A format or pattern that cannot be used: an invalid regular expression, a malformed format
    // string.
    FormattingError = 2048,
    UserCancelledError = 3072,
    PropertyListReadCorruptError = 3840,
    PropertyListWriteInvalidError = 3852,
    CoderReadCorruptError = 4864,
    CoderValueNotFoundError = 4865,
    PersistentStoreIncompatibleVersionHashError = 134100,
};

// User-info keys.
inline const QString LocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
inline const QString LocalizedFailureReasonErrorKey = QStringLiteral("NSLocalizedFailureReason");
inline const QString LocalizedRecoverySuggestionErrorKey
    = QStringLiteral("NSLocalizedRecoverySuggestion");
inline const QString LocalizedRecoveryOptionsErrorKey
    = QStringLiteral("NSLocalizedRecoveryOptions");
inline const QString RecoveryAttempterErrorKey = QStringLiteral("NSRecoveryAttempter");
inline const QString UnderlyingErrorKey = QStringLiteral("NSUnderlyingError");
inline const QString DetailedErrorsKey = QStringLiteral("NSDetailedErrors");
inline const QString ValidationObjectErrorKey = QStringLiteral("NSValidationErrorObject");
inline const QString ValidationKeyErrorKey = QStringLiteral("NSValidationErrorKey");
inline const QString ValidationValueErrorKey = QStringLiteral("NSValidationErrorValue");
inline const QString AffectedObjectsErrorKey = QStringLiteral("NSAffectedObjectsErrorKey");
inline const QString FilePathErrorKey = QStringLiteral("NSFilePath");
inline const QString URLErrorKey = QStringLiteral("NSURL");
inline const QString HelpAnchorErrorKey = QStringLiteral("NSHelpAnchor");

class Error;

/*!
    \brief Offers recovery from an error: one call per recovery option the user chose.

    Stored in an error's user info under RecoveryAttempterErrorKey as a
    std::shared_ptr<ErrorRecoveryAttempter>.
*/
class ErrorRecoveryAttempter
{
public:
    virtual ~ErrorRecoveryAttempter();
    // Tries the recovery option at \a optionIndex (an index into the error's recovery options).
    // Returns true when recovery succeeded and the failed operation may be retried.
    virtual bool attemptRecovery(const Error &error, int optionIndex) = 0;
};
using ErrorRecoveryAttempterPtr = std::shared_ptr<ErrorRecoveryAttempter>;

/*!
    \brief An error value: domain, code and user info.

    Cheap to copy (shared, immutable data). A default-constructed Error is null: isNull() is true
    and it stands for "no error". Errors are values that may cross threads; user info must then hold
    only thread-neutral values (object IDs in place of stored objects): mapUserInfoValues() makes
    such a copy.

    Functions that can fail take a `Platform::Error *error` out-parameter, which may be null; they
    fill it only on failure.
*/
class Error
{
public:
    Error();
    Error(const QString &domain, qint64 code, const QVariantMap &userInfo = {});

    // A convenience for the common case of a described error.
    [[nodiscard]] static Error make(const QString &domain, qint64 code, const QString &description,
                                    const QVariantMap &userInfo = {});
    // The POSIX error for errno value \a errnoValue, with the path when given.
    [[nodiscard]] static Error posix(int errnoValue, const QString &path = {});
    // The error that stands for several errors: CocoaErrorDomain 1560 with DetailedErrorsKey.
    // Given one error, returns it unchanged; given none, returns a null error.
    [[nodiscard]] static Error multipleErrors(const QList<Error> &errors);
    // CocoaErrorDomain 3072.
    [[nodiscard]] static Error userCancelled();

    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }

    QString domain() const;
    qint64 code() const;
    QVariantMap userInfo() const;
    QVariant userInfoValue(const QString &key) const;
    bool hasDomainAndCode(const QString &domain, qint64 code) const;

    // The description: LocalizedDescriptionKey, else the failure reason after "The operation
    // couldn’t be completed.", else "The operation couldn’t be completed. (<domain> error
    // <code>.)".
    QString localizedDescription() const;
    QString localizedFailureReason() const;
    QString localizedRecoverySuggestion() const;
    QStringList localizedRecoveryOptions() const;
    ErrorRecoveryAttempterPtr recoveryAttempter() const;
    Error underlyingError() const;
    QList<Error> detailedErrors() const;

    bool isUserCancelled() const { return hasDomainAndCode(CocoaErrorDomain, UserCancelledError); }

    // Copies with one user-info entry set (an invalid QVariant removes it).
    [[nodiscard]] Error withUserInfoValue(const QString &key, const QVariant &value) const;
    [[nodiscard]] Error withUnderlyingError(const Error &underlying) const;

    // A copy in which every user-info value is replaced by what \a map returns for it, also in the
    // underlying error and the detailed errors (which are mapped themselves, not passed to \a map).
    // An invalid result removes the entry.
    [[nodiscard]] Error mapUserInfoValues(
        const std::function<QVariant(const QString &key, const QVariant &value)> &map) const;

    // Same domain, code and user-info keys with equal values (errors compare recursively).
    bool operator==(const Error &other) const;
    bool operator!=(const Error &other) const { return !(*this == other); }

    // "Error Domain=<domain> Code=<code> \"<description>\"" for logs.
    QString debugDescription() const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

// Stores \a error in \a out when \a out is not null. Returns false, so that a failing function can
// end with `return setError(error, ...);`.
bool setError(Error *out, const Error &error);

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Error)
Q_DECLARE_METATYPE(Platform::ErrorRecoveryAttempterPtr)
