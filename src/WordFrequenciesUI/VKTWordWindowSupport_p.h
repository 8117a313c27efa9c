#pragma once

// What the word frequencies window and the word lists window do alike: their commands, the
// refresh when the project's objects change and the frame they restore.

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <functional>
#include <utility>

class VKTManagedObjectContext;

namespace Platform {
class Object;
class Window;
} // namespace Platform

namespace VKTWordWindowSupport {

// Sends each selector to its method of \a controller while the controller lives.
template<class C, std::size_t N>
void addCommandHandlers(C *controller,
                        const std::pair<QString, void (C::*)(QObject *)> (&commands)[N])
{
    QPointer<C> weak(controller);
    for (const auto &[selector, method] : commands)
        controller->addActionHandler(selector, [weak, method](QObject *sender) {
            if (weak)
                (weak.data()->*method)(sender);
        });
}

// Calls \a changed after every change of the objects of \a context, until the observations of
// \a owner under \a observationContext are removed.
void observeObjectChanges(Platform::Object *owner, const VKTManagedObjectContext &context,
                          std::function<void()> changed, const void *observationContext);

// Moves \a window to the "Frame" of \a data, kept on some screen; an empty frame leaves it.
void restoreWindowFrame(Platform::Window *window, const QVariantMap &data);

} // namespace VKTWordWindowSupport
