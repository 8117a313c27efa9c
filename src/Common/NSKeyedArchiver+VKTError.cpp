/*
 * Wraps the keyed coders so that their failures reach the caller as errors of one domain. Both
 * functions collect the coder's error in a local variable, which lets them notice a failure even
 * when the caller passes no error pointer.
 */
#include "Common/NSKeyedArchiver+VKTError.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

namespace VKTError {

namespace {

// Nests the coder's error whole inside the new one, so its own domain and code stay available.
bool fail(Platform::Error *out, qint64 code, const Platform::Error &failure)
{
    QVariantMap userInfo { { Platform::LocalizedDescriptionKey, failure.localizedDescription() },
                           { VKTThrownExceptionErrorKey, QVariant::fromValue(failure) } };
    // The key is left out when there is no reason, so its presence means there is text to show.
    const QString reason = failure.localizedFailureReason();
    if (!reason.isEmpty())
        userInfo.insert(Platform::LocalizedFailureReasonErrorKey, reason);
    return Platform::setError(out, Platform::Error(VKTErrorDomain, code, userInfo));
}

} // namespace

std::optional<QByteArray> archivedDataWithRootObject(const QVariant &rootObject,
                                                     bool requiresSecureCoding,
                                                     Platform::Error *error)
{
    Platform::Error failure;
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        rootObject, requiresSecureCoding, &failure);
    // Empty data counts as a failure even when the coder set no error.
    if (!failure.isNull() || data.isEmpty()) {
        fail(error, VKTErrorCodeArchivingFailed, failure);
        return std::nullopt;
    }
    return data;
}

QVariant unarchiveData(const QByteArray &data, bool requiresSecureCoding,
                       const QStringList &whitelist, Platform::Error *error)
{
    Platform::Error failure;
    const QVariant object = Platform::KeyedUnarchiver::unarchivedObject(data, requiresSecureCoding,
                                                                        whitelist, &failure);
    // Only the error decides here, because an invalid object alone can also mean a missing root.
    if (!failure.isNull()) {
        fail(error, VKTErrorCodeUnarchivingFailed, failure);
        return {};
    }
    return object;
}

} // namespace VKTError
