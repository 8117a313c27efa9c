/*
 * Turns a widget's resize and move events into notifications through an event filter object that
 * is a child of the widget. That child's presence is the only record of whether posting is on:
 * switching on creates it, switching off deletes it, and the query looks for it.
 */
#include "Platform/AppKit/FrameChangeNotifications.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace Platform {

namespace {

class FramePoster final : public QObject
{
public:
    explicit FramePoster(QWidget *widget)
        : QObject(widget)
    {
        setObjectName(objectNameForPoster());
        widget->installEventFilter(this);
    }

    static QString objectNameForPoster() { return QStringLiteral("Platform.FramePoster"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()
            && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            NotificationCenter::defaultCenter().post(ViewFrameDidChangeNotification,
                                                     static_cast<const void *>(watched));
        // The event is never consumed. Filters run before the widget's own handler, so observers
        // are notified before its resizeEvent() or moveEvent().
        return false;
    }
};

FramePoster *posterOf(const QWidget *widget)
{
    // FramePoster declares no Q_OBJECT, so the type alone would match any QObject child; the
    // object name singles it out.
    return widget ? widget->findChild<FramePoster *>(FramePoster::objectNameForPoster(),
                                                     Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

void setPostsFrameChangedNotifications(QWidget *widget, bool posts)
{
    if (!widget)
        return;
    FramePoster *poster = posterOf(widget);
    // Asking twice adds no second filter, which would post each change twice.
    if (posts && !poster)
        new FramePoster(widget);
    else if (!posts && poster)
        delete poster;
}

bool postsFrameChangedNotifications(const QWidget *widget)
{
    return posterOf(widget) != nullptr;
}

} // namespace Platform
