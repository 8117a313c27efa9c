#pragma once

#include "Platform/Foundation/Error.h"

/*!
    Errors handed from a context's queue to another thread: safeError() copies an error so that it
    holds no managed objects. Any thread (run it on the queue the error came from, before handing
    it on).
*/
namespace VKTModel {

// A copy of \a error with the same domain and code, whose user info holds, in place of the
// platform's validation keys, object IDs: the validation object's ID under
// "VKTValidationObjectIDErrorKey", the affected objects' IDs under "VKTAffectedObjectIDsErrorKey",
// a managed validation value as its ID; detailed and underlying errors are made safe in turn.
// Other entries pass unchanged. A null error stays null.
[[nodiscard]] Platform::Error safeError(const Platform::Error &error);

} // namespace VKTModel
