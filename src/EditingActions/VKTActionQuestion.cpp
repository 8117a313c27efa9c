/*
 * Keeps one handler for the whole process behind a mutex and runs it through the action's context.
 * ask() gives up on a headless library before it looks for a handler; a context without a library
 * controller can still ask.
 */
#include "EditingActions/VKTActionQuestion.h"

#include "Actions/VKTActionContext.h"
#include "Library/VKTProjectLibraryController.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace VKTActionQuestions {

namespace {

QMutex handlerMutex;
std::shared_ptr<const Handler> installedHandler;

// The returned copy keeps the handler alive, so ask() can run it without the lock while another
// thread replaces it.
std::shared_ptr<const Handler> handler()
{
    QMutexLocker locker(&handlerMutex);
    return installedHandler;
}

} // namespace

void setQuestionHandler(Handler newHandler)
{
    auto replacement
        = newHandler ? std::make_shared<const Handler>(std::move(newHandler)) : nullptr;
    QMutexLocker locker(&handlerMutex);
    installedHandler = std::move(replacement);
}

std::optional<VKTActionQuestionAnswer> ask(VKTActionContext &context,
                                           const VKTActionQuestion &question)
{
    const std::shared_ptr<VKTProjectLibraryController> library = context.projectLibraryController();
    if (library && library->isHeadless())
        return std::nullopt;
    const std::shared_ptr<const Handler> present = handler();
    if (!present)
        return std::nullopt;
    VKTActionQuestionAnswer answer;
    context.performUserInteraction([&] { answer = (*present)(question); });
    return answer;
}

} // namespace VKTActionQuestions
