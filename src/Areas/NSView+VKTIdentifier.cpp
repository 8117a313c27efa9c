/*
 * Names widgets through Qt's own string properties, skipping null views.
 */
#include "Areas/NSView+VKTIdentifier.h"

#include <QString>
#include <QWidget>

namespace VKTIdentifier {

void vkt_setIdentifier(QWidget *view, const QString &identifier)
{
    if (view)
        view->setObjectName(identifier);
}

void vkt_setLabel(QWidget *view, const QString &label)
{
    // Assistive technology reads this name; the object name stays unchanged.
    if (view)
        view->setAccessibleName(label);
}

} // namespace VKTIdentifier
