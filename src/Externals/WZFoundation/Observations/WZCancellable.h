#pragma once

#include <memory>

/*!
    \brief What every observation of the kit and every delayed invocation adopts.

    cancel() is idempotent and final: once cancelled, an observation never calls its block again.
    Observations are shared (std::shared_ptr): the owner's registry holds them, and their own
    timers and watches hold them only weakly.
*/
class WZCancellable
{
public:
    virtual ~WZCancellable();

    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

using WZCancellablePtr = std::shared_ptr<WZCancellable>;
