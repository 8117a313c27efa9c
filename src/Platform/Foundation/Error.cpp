/*
 * Builds immutable error values, reads typed entries out of their user info and derives changed
 * copies. An Error is one shared pointer to const Data; a null pointer means no error, and the
 * readers then answer with empty values or 0. Changes go through a copied user-info map that ends
 * in a new Error, so other holders of the old data see nothing. Errors nest through the underlying
 * error and the detailed errors, so mapping and comparison recurse into both, while the log text
 * follows just the underlying error.
 */
#include "Platform/Foundation/Error.h"

#include <QDebug>

#include <cstring>

namespace Platform {

ErrorRecoveryAttempter::~ErrorRecoveryAttempter() = default;

struct Error::Data
{
    QString domain;
    qint64 code = 0;
    QVariantMap userInfo;
};

Error::Error() = default;

// The result is non-null whatever the arguments are, even with an empty domain and code 0; only
// the default constructor gives the null state.
Error::Error(const QString &domain, qint64 code, const QVariantMap &userInfo)
    : d(std::make_shared<const Data>(Data { domain, code, userInfo }))
{ }

Error Error::make(const QString &domain, qint64 code, const QString &description,
                  const QVariantMap &userInfo)
{
    QVariantMap info = userInfo;
    // An empty description leaves a description already present in userInfo in place; a non-empty
    // one replaces it.
    if (!description.isEmpty())
        info.insert(LocalizedDescriptionKey, description);
    return Error(domain, code, info);
}

Error Error::posix(int errnoValue, const QString &path)
{
    QVariantMap info;
    // strerror() returns text in the locale's encoding, in storage that a later call may
    // overwrite, so it is converted to a QString at once.
    info.insert(LocalizedDescriptionKey, QString::fromLocal8Bit(std::strerror(errnoValue)));
    if (!path.isEmpty())
        info.insert(FilePathErrorKey, path);
    return Error(POSIXErrorDomain, errnoValue, info);
}

Error Error::multipleErrors(const QList<Error> &errors)
{
    if (errors.isEmpty())
        return {};
    if (errors.size() == 1)
        return errors.first();
    // From two errors on, the list is kept as given: an entry that itself stands for several
    // errors is not flattened.
    QVariantMap info;
    info.insert(DetailedErrorsKey, QVariant::fromValue(errors));
    info.insert(LocalizedDescriptionKey, QStringLiteral("Multiple validation errors occurred."));
    return Error(CocoaErrorDomain, ValidationMultipleErrorsError, info);
}

Error Error::userCancelled()
{
    return make(CocoaErrorDomain, UserCancelledError,
                QStringLiteral("The operation was cancelled."));
}

QString Error::domain() const
{
    return d ? d->domain : QString();
}

qint64 Error::code() const
{
    return d ? d->code : 0;
}

QVariantMap Error::userInfo() const
{
    return d ? d->userInfo : QVariantMap();
}

QVariant Error::userInfoValue(const QString &key) const
{
    return d ? d->userInfo.value(key) : QVariant();
}

// A null error matches nothing, not even an empty domain with code 0, which is what domain() and
// code() report for it.
bool Error::hasDomainAndCode(const QString &domain, qint64 code) const
{
    return d && d->code == code && d->domain == domain;
}

QString Error::localizedDescription() const
{
    if (!d)
        return {};
    const QString description = d->userInfo.value(LocalizedDescriptionKey).toString();
    if (!description.isEmpty())
        return description;
    const QString prefix = QStringLiteral("The operation couldn’t be completed.");
    const QString reason = localizedFailureReason();
    if (!reason.isEmpty())
        return prefix + u' ' + reason;
    // Reached with neither a description nor a reason: domain NSPOSIXErrorDomain and code 2 end
    // the text with "(NSPOSIXErrorDomain error 2.)".
    return prefix + QStringLiteral(" (%1 error %2.)").arg(d->domain).arg(d->code);
}

QString Error::localizedFailureReason() const
{
    return userInfoValue(LocalizedFailureReasonErrorKey).toString();
}

QString Error::localizedRecoverySuggestion() const
{
    return userInfoValue(LocalizedRecoverySuggestionErrorKey).toString();
}

QStringList Error::localizedRecoveryOptions() const
{
    return userInfoValue(LocalizedRecoveryOptionsErrorKey).toStringList();
}

ErrorRecoveryAttempterPtr Error::recoveryAttempter() const
{
    // The entry has to be stored as an ErrorRecoveryAttempterPtr, the type asked for here; without
    // an entry the result is a null pointer.
    return userInfoValue(RecoveryAttempterErrorKey).value<ErrorRecoveryAttempterPtr>();
}

Error Error::underlyingError() const
{
    return userInfoValue(UnderlyingErrorKey).value<Error>();
}

QList<Error> Error::detailedErrors() const
{
    return userInfoValue(DetailedErrorsKey).value<QList<Error>>();
}

Error Error::withUserInfoValue(const QString &key, const QVariant &value) const
{
    QVariantMap info = userInfo();
    if (value.isValid())
        info.insert(key, value);
    else
        info.remove(key);
    return Error(domain(), code(), info);
}

Error Error::withUnderlyingError(const Error &underlying) const
{
    // A null underlying error becomes an invalid QVariant, which makes withUserInfoValue() remove
    // the entry instead of storing a null error.
    return withUserInfoValue(UnderlyingErrorKey,
                             underlying ? QVariant::fromValue(underlying) : QVariant());
}

Error Error::mapUserInfoValues(
    const std::function<QVariant(const QString &, const QVariant &)> &map) const
{
    if (!d)
        return {};
    QVariantMap mapped;
    for (auto it = d->userInfo.cbegin(); it != d->userInfo.cend(); ++it) {
        QVariant value;
        // Only values that are directly an Error or a QList<Error> are recursed into; errors
        // inside other containers reach the map function as part of that container.
        if (it.value().metaType() == QMetaType::fromType<Error>()) {
            value = QVariant::fromValue(it.value().value<Error>().mapUserInfoValues(map));
        } else if (it.value().metaType() == QMetaType::fromType<QList<Error>>()) {
            // This is a copy of the list, so assigning to its elements leaves the original error's
            // data unchanged.
            QList<Error> errors = it.value().value<QList<Error>>();
            for (Error &error : errors)
                error = error.mapUserInfoValues(map);
            value = QVariant::fromValue(errors);
        } else {
            value = map(it.key(), it.value());
        }
        if (value.isValid())
            mapped.insert(it.key(), value);
    }
    return Error(d->domain, d->code, mapped);
}

bool Error::operator==(const Error &other) const
{
    // Covers copies that share their data as well as two null errors; past the next check both
    // pointers can be dereferenced.
    if (d == other.d)
        return true;
    if (!d || !other.d)
        return false;
    // With equal sizes, finding each of this error's keys in the other map proves that the key
    // sets are the same, so no second pass is needed.
    if (d->domain != other.d->domain || d->code != other.d->code
        || d->userInfo.size() != other.d->userInfo.size())
        return false;
    for (auto it = d->userInfo.cbegin(); it != d->userInfo.cend(); ++it) {
        const auto found = other.d->userInfo.constFind(it.key());
        if (found == other.d->userInfo.cend())
            return false;
        const QVariant &a = it.value();
        const QVariant &b = found.value();
        if (a.metaType() == QMetaType::fromType<Error>()) {
            // The types are compared first because value<Error>() on a variant of an unrelated
            // type gives a null error, which would equal a stored null error.
            if (b.metaType() != a.metaType() || a.value<Error>() != b.value<Error>())
                return false;
        } else if (a.metaType() == QMetaType::fromType<QList<Error>>()) {
            if (b.metaType() != a.metaType() || a.value<QList<Error>>() != b.value<QList<Error>>())
                return false;
        } else if (a.metaType() == QMetaType::fromType<ErrorRecoveryAttempterPtr>()) {
            // Attempters compare by pointer: two separate objects of the same class make the
            // errors unequal.
            if (b.metaType() != a.metaType()
                || a.value<ErrorRecoveryAttempterPtr>() != b.value<ErrorRecoveryAttempterPtr>())
                return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

QString Error::debugDescription() const
{
    if (!d)
        return QStringLiteral("(no error)");
    QString text = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
                       .arg(d->domain)
                       .arg(d->code)
                       .arg(localizedDescription());
    const Error underlying = underlyingError();
    // The underlying error prints its own underlying error in turn, so a chain appears as nested
    // parentheses.
    if (underlying)
        text += QStringLiteral(" UnderlyingError=(") + underlying.debugDescription() + u')';
    return text;
}

bool setError(Error *out, const Error &error)
{
    if (out)
        *out = error;
    return false;
}

} // namespace Platform
