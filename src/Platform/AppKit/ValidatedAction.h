#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QAction>

namespace Platform {

class Responder;

/*!
    \brief A QAction that sends an action message: the common base of menu items and toolbar
    items, with typed access to what ActionItem keeps on the action (selector, tag, represented
    object, target, state).

    Triggering sends the selector to the target, or with none through the responder chain.

    \note Main thread.
*/
class ValidatedAction : public QAction
{
    Q_OBJECT

public:
    explicit ValidatedAction(QObject *parent = nullptr);
    ~ValidatedAction() override;

    QString selector() const;
    void setSelector(const QString &selector);
    qint64 tag() const;
    void setTag(qint64 tag);
    QVariant representedObject() const;
    void setRepresentedObject(const QVariant &object);
    // Held weakly; null sends through the responder chain.
    Responder *target() const;
    void setTarget(Responder *target);

    ControlState state() const;
    void setState(ControlState state);

private:
    ActionItem item() const;
};

} // namespace Platform
