#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace Platform {

/*!
    \brief The interface builders by name: what a controller's nib name stands for here.

    Interfaces are built in code; a builder registered under a nib name makes the view or window
    for its owner (the controller, which connects its outlets in the builder).

        Platform::Nib::registerBuilder(u"VKTInspector"_s, [](QObject *owner) {
            return static_cast<VKTInspector *>(owner)->buildView();
        });

    \note Main thread only. The built widget belongs to the caller.
*/
class Nib
{
public:
    using Builder = std::function<QWidget *(QObject *owner)>;

    // Registers (or with an empty builder removes) the builder of \a name.
    static void registerBuilder(const QString &name, Builder builder);
    static bool hasBuilder(const QString &name);
    // Builds the interface \a name for \a owner; null when no builder has that name.
    static QWidget *instantiate(const QString &name, QObject *owner);
};

} // namespace Platform
