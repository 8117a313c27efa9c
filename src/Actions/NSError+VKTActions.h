#pragma once

#include "Platform/Foundation/Error.h"
#include "Shell/VKTConstants.h"

#include <QString>

// The user-info keys of combined errors (VKTDetailedErrorsKey, VKTConversionSummaryKey) are the
// shell's constants.

// Codes of VKTErrorDomain that the action framework gives.
enum VKTActionsErrorCode : qint64 {
    VKTErrorCodeParallelAction = 128,
    VKTErrorCodeConversionFailed = 142,
    VKTErrorCodeMultipleErrors = 158,
};

/*!
    Several errors merged into one. Any thread; every error returned is a thread-safe copy
    (VKTModel::safeError), so it may outlive the contexts its sources came from.
*/
namespace VKTActions {

// One error standing for \a first and \a second, either of which may be null:
// - one null: the thread-safe copy of the other (its own domain and code); both null: null;
// - else VKTErrorDomain 158, described by the common description, or by "Multiple errors occured."
//   followed by both descriptions (each cut to 1,000 characters, a combined error's own header not
//   repeated) on lines of their own; failure reason, recovery suggestion and recovery options of
//   \a first where both agree; the flat list of source errors under VKTDetailedErrorsKey (a
//   combined source contributes its own list); the conversion summaries of both, in order, under
//   VKTConversionSummaryKey when there is at least one.
[[nodiscard]] Platform::Error combineError(const Platform::Error &first,
                                           const Platform::Error &second);

} // namespace VKTActions
