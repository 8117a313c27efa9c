/*
 * Climbs from a view to its outermost ancestor, and logs the widget tree below a view in
 * depth-first order, indenting two spaces per level.
 */
#include "InterfaceUI/NSView+VKTAdditions.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Log.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace VKTAdditions {

QWidget *farthestSuperview(const QWidget *view)
{
    // The view itself is never the answer: in a chain A > B > C, both C and B give A, while A
    // gives null.
    if (!view || !view->parentWidget())
        return nullptr;
    QWidget *top = view->parentWidget();
    while (top->parentWidget())
        top = top->parentWidget();
    return top;
}

void logSubviews(const QWidget *view)
{
    logSubviewsOfView(view, 0);
}

void logSubviewsOfView(const QWidget *view, quint64 level)
{
    if (!view)
        return;
    for (QObject *child : view->children()) {
        // The child list also holds objects that are not widgets, such as layouts; these are
        // skipped with whatever lies below them.
        auto *subview = qobject_cast<QWidget *>(child);
        if (!subview)
            continue;
        // A plain widget has no platform frame, so its geometry goes through Rect to print in the
        // same format.
        const auto *platformView = qobject_cast<const Platform::View *>(subview);
        const QString frame = platformView ? platformView->frame().toString()
                                           : Platform::Rect(QRectF(subview->geometry())).toString();
        TAVREL_LOG(lcInterfaceUI, Info).noquote()
            << u"%1%2  %3"_s.arg(QString(int(2 * level), u' '),
                                 QString::fromUtf8(subview->metaObject()->className()), frame);
        logSubviewsOfView(subview, level + 1);
    }
}

} // namespace VKTAdditions
