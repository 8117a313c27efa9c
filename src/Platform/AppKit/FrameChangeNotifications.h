#pragma once

#include <QString>

class QWidget;

namespace Platform {

// Posted on the default notification centre, with the widget as object and no user info, after
// each resize or move of a widget that asks for it (setPostsFrameChangedNotifications()).
inline const QString ViewFrameDidChangeNotification
    = QStringLiteral("NSViewFrameDidChangeNotification");

/*!
    Frame change notices of any widget, a View or not (a QTextEdit that grows with its text): an
    event filter on the widget posts ViewFrameDidChangeNotification once Qt has applied a new
    size or position. A hidden widget hears of its changes when it is shown, as Qt delivers them
    then. The filter goes with the widget.

    \note Main thread only.
*/
void setPostsFrameChangedNotifications(QWidget *widget, bool posts);
bool postsFrameChangedNotifications(const QWidget *widget);

} // namespace Platform
