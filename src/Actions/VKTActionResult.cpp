/*
 * Builds the outcomes of actions and folds two of them into one. Success and Unchanged carry no
 * error, so each is a single shared object, while the factories of the other types build a new one
 * per call. Combining tests for failure first, then cancelled, mixed and success, so the order of
 * the tests is the order of precedence.
 */
#include "Actions/VKTActionResult.h"

#include "Actions/NSError+VKTActions.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "ModelKit/NSError+VKTModel.h"
#include "Platform/Foundation/Assertions.h"

VKTActionResult::VKTActionResult(Type type, const Platform::Error &error)
    : m_type(type)
    , m_error(error)
{
    TAVREL_PARAMETER_ASSERT(type >= Failure && type <= Cancelled);
    if (type == Failure || type == Mixed || type == Cancelled)
        TAVREL_PARAMETER_ASSERT(error);
}

VKTActionResultPtr VKTActionResult::failureWithError(const Platform::Error &error)
{
    return std::make_shared<const VKTActionResult>(Failure, error);
}

VKTActionResultPtr VKTActionResult::success()
{
    // Built on the first call, and only once even when several threads make that call together.
    static const VKTActionResultPtr shared = std::make_shared<const VKTActionResult>(Success);
    return shared;
}

VKTActionResultPtr VKTActionResult::unchanged()
{
    static const VKTActionResultPtr shared = std::make_shared<const VKTActionResult>(Unchanged);
    return shared;
}

VKTActionResultPtr VKTActionResult::mixedWithError(const Platform::Error &error)
{
    return std::make_shared<const VKTActionResult>(Mixed, error);
}

VKTActionResultPtr VKTActionResult::cancelled()
{
    return std::make_shared<const VKTActionResult>(Cancelled,
                                                   WZUserCancelled::userCancelledError());
}

VKTActionResultPtr VKTActionResult::resultByCombiningWithResult(const VKTActionResult &other,
                                                                bool allowsMixed) const
{
    const auto combinedError = [&] { return VKTActions::combineError(m_error, other.m_error); };
    if (isFailure() || other.isFailure()) {
        if (!allowsMixed)
            return failureWithError(combinedError());
        // The side that did not fail, or the other one when both did. With mixed results allowed,
        // Failure and Success give Mixed, but Failure and Unchanged or Cancelled stay Failure.
        const VKTActionResult &rest = isFailure() ? other : *this;
        if (rest.isSuccess() || rest.isMixed())
            return mixedWithError(combinedError());
        return failureWithError(combinedError());
    }
    // Cancelled outranks finished work: with Success or Mixed it gives Cancelled, and the error of
    // a Mixed side is dropped.
    if (isCancelled() || other.isCancelled())
        return cancelled();
    if (isMixed() || other.isMixed())
        return mixedWithError(combinedError());
    if (isSuccess() || other.isSuccess())
        return success();
    // Only two Unchanged get here, so Unchanged can start a fold without affecting its final type.
    return unchanged();
}

QString VKTActionResult::description() const
{
    switch (m_type) {
    case Failure:
        return QStringLiteral("Failure{ %1 }").arg(VKTModel::safeError(m_error).debugDescription());
    case Success:
        return QStringLiteral("Success");
    case Unchanged:
        return QStringLiteral("Unchanged");
    case Mixed:
        return QStringLiteral("Mixed{ %1 }").arg(m_error.debugDescription());
    case Cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}
