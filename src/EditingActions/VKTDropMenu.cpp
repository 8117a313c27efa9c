/*
 * Keeps one process-wide menu handler behind a mutex, runs it for an action through the action's
 * context, and passes on its answer only when it names an item that can be chosen.
 */
#include "EditingActions/VKTDropMenu.h"

#include "Actions/VKTActionContext.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace VKTDropMenus {

namespace {

QMutex handlerMutex;
std::shared_ptr<const Handler> installedHandler;

// The shared pointer keeps the handler alive after the lock is released, so a menu can stay open
// while setMenuHandler replaces or removes it.
std::shared_ptr<const Handler> handler()
{
    QMutexLocker locker(&handlerMutex);
    return installedHandler;
}

} // namespace

void setMenuHandler(Handler newHandler)
{
    auto replacement
        = newHandler ? std::make_shared<const Handler>(std::move(newHandler)) : nullptr;
    QMutexLocker locker(&handlerMutex);
    installedHandler = std::move(replacement);
}

std::optional<qsizetype> popUp(VKTActionContext &context, const VKTDropMenu &menu)
{
    const std::shared_ptr<const Handler> present = handler();
    if (!present)
        return std::nullopt;
    std::optional<qsizetype> chosen;
    context.performUserInteraction([&] { chosen = (*present)(menu); });
    // The range check must precede at(): with three items, -1 and 3 both count as no choice.
    if (!chosen || *chosen < 0 || *chosen >= menu.items.size())
        return std::nullopt;
    const VKTDropMenuItem::Kind kind = menu.items.at(*chosen).kind;
    if (kind != VKTDropMenuItem::Kind::Choice && kind != VKTDropMenuItem::Kind::Relation)
        return std::nullopt;
    return chosen;
}

} // namespace VKTDropMenus
