#pragma once

#include <QString>

#include <functional>

namespace Platform {
class ManagedObjectContext;
}

/*!
    \brief Where an agreement session runs its background work: one run at a time, in a private
    child of the project's main context, with a progress monitor current on the work's thread.

    start() cancels the run before it. The work runs on the background queue; onStart, onProgress
    (with the monitor's progress from 0 to 1, every 0.1 s), onFinish and the completion run on the
    main thread. cancel() ends the current run at once: its monitor is cancelled, onFinish is
    called and its completion never runs. The widget side supplies the runner over the project's
    background worker.
*/
class VKTAgreementSessionRunner
{
public:
    using Work = std::function<void(Platform::ManagedObjectContext &projectChild)>;
    struct Callbacks
    {
        std::function<void()> onStart;
        std::function<void(double progress)> onProgress;
        std::function<void()> onFinish;
    };

    virtual ~VKTAgreementSessionRunner() = default;

    virtual void start(const QString &name, Work work, std::function<void()> completion,
                       Callbacks callbacks)
        = 0;
    virtual void cancel() = 0;
};
