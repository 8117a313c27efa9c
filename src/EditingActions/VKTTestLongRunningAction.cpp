/*
 * Runs a long loop of timed pauses that the user or the progress monitor can stop part way. A pass
 * sleeps first, then looks for cancellation, and only afterwards counts itself as done. The pause
 * goes through one process-wide function guarded by a mutex, so a replacement set on another
 * thread takes effect from the next pause.
 */
#include "EditingActions/VKTTestLongRunningAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Platform/Foundation/Log.h"

#include <QThread>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

std::mutex sleepMutex;
std::shared_ptr<const VKTTestLongRunningAction::SleepFunction> sleepFunction;

void sleepFor(double seconds)
{
    std::shared_ptr<const VKTTestLongRunningAction::SleepFunction> sleep;
    {
        // The lock covers only the copy of the pointer. The pause itself runs unlocked, so
        // setSleepFunction does not have to wait for a sleeping pass, and the copy keeps the
        // function alive if it is replaced meanwhile.
        const std::lock_guard lock(sleepMutex);
        sleep = sleepFunction;
    }
    if (sleep && *sleep)
        (*sleep)(seconds);
    else
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

} // namespace

VKTTestLongRunningAction::VKTTestLongRunningAction() = default;
VKTTestLongRunningAction::~VKTTestLongRunningAction() = default;

void VKTTestLongRunningAction::setSleepFunction(SleepFunction sleep)
{
    auto replacement = sleep ? std::make_shared<const SleepFunction>(std::move(sleep)) : nullptr;
    const std::lock_guard lock(sleepMutex);
    sleepFunction = std::move(replacement);
}

QString VKTTestLongRunningAction::className() const
{
    return u"VKTTestLongRunningAction"_s;
}

VKTActionResultPtr VKTTestLongRunningAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), passes, Support::localized("Running…"));
    for (int pass = 0; pass < passes; ++pass) {
        TAVREL_LOG(lcEditingActions, Info).noquote() << u"Task: %1"_s.arg(pass);
        sleepFor(pause);
        // Pass 10 is reached after eleven pauses, 0 to 10, with ten units advanced. No answer lets
        // the run go on; button 0 is "OK", and button 1 cancels the monitor, which the check below
        // turns into Cancelled.
        if (pass == questionPass && !task.isCancelled()) {
            const VKTActionQuestion question { Support::localized("Continue?"),
                                               Support::localized("Do you want to continue?"),
                                               { Support::localized("OK"),
                                                 Support::localized("Cancel") },
                                               {} };
            const std::optional<VKTActionQuestionAnswer> answer
                = VKTActionQuestions::ask(context, question);
            if (answer && answer->button != 0 && task.monitor())
                task.monitor()->cancel();
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(Support::localized("Test Action"));
    return VKTActionResult::success();
}
