#pragma once

#include "Platform/AppKit/Cursor.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <optional>

class QWidget;

namespace Platform {

/*!
    \brief Cursor rectangles of views: parts of a view that show a given cursor while the mouse
    is over them.

    A view gives a reset handler (the platform's resetCursorRects), which adds the view's
    rectangles with add(). The rectangles are rebuilt, on a later pass of the run loop, after
    invalidate() (the window's invalidate-cursor-rects-for-view), after the view's size changes
    and when the view shows; the handler runs once however often they were invalidated in
    between. Rectangles are in the view's widget coordinates (pixels, top-left origin); where
    they overlap, the one added last wins. Outside every rectangle the view shows the cursor
    it had before (QWidget::unsetCursor()).

    \note Main thread.
*/
class CursorRects
{
public:
    // Installs \a reset for \a view (an empty handler removes the view's rectangles) and
    // invalidates.
    static void setResetHandler(QWidget *view, std::function<void()> reset);

    // Adds a rectangle; meant for the reset handler, but allowed at any time.
    static void add(QWidget *view, const QRectF &rect, const Cursor &cursor);
    // Removes every rectangle of the view (without a rebuild).
    static void discard(QWidget *view);
    // Rebuilds the view's rectangles on a later pass.
    static void invalidate(QWidget *view);
    static bool isInvalid(const QWidget *view);

    struct Entry
    {
        QRectF rect;
        Cursor cursor;
    };
    static QList<Entry> rectsOfView(const QWidget *view);
    // The cursor of the rectangle at \a point, or none.
    static std::optional<Cursor> cursorAt(const QWidget *view, const QPointF &point);
};

} // namespace Platform
