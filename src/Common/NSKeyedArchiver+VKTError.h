#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <optional>

// The domain of the program's own archiving failures.
inline const QString VKTErrorDomain = QStringLiteral("VKTErrorDomain");
// Codes of VKTErrorDomain.
enum VKTErrorCode : qint64 {
    VKTErrorCodeArchivingFailed = 139,
    VKTErrorCodeUnarchivingFailed = 140,
};
// User-info key of the archiver's own failure, kept whole under the archiving errors.
inline const QString VKTThrownExceptionErrorKey = QStringLiteral("VKTThrownExceptionErrorKey");

/*!
    Keyed archiving and unarchiving that report every failure of the coders as an error: code
    139 (archiving) or 140 (unarchiving, also for data that is no archive) of VKTErrorDomain, with
    the failure's description, its reason (when it has one) and the failure itself under
    VKTThrownExceptionErrorKey. Nothing escapes to the caller. Any thread.
*/
namespace VKTError {

// The archive of \a rootObject under "root"; nothing, with error 139, when it cannot be encoded.
std::optional<QByteArray> archivedDataWithRootObject(const QVariant &rootObject,
                                                     bool requiresSecureCoding,
                                                     Platform::Error *error = nullptr);

// The root object of \a data. With secure coding, classes outside the 14 standard value classes
// and \a whitelist are refused. Nil (an invalid QVariant) with error 140 on failure; nil without
// an error when the archive has no "root" key.
QVariant unarchiveData(const QByteArray &data, bool requiresSecureCoding,
                       const QStringList &whitelist, Platform::Error *error = nullptr);

} // namespace VKTError
