#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Rect.h"

#include <QAbstractScrollArea>
#include <QPointer>

class QWheelEvent;

namespace Platform {

class ClipView;
class View;

/*!
    \brief A scroll area in the platform's manner: a ClipView as the viewport shows a document
    view, scrolled by the clip view's bounds origin, with Qt's scroll bars following it
    (reflectScrolledClipView()) and moving it.

    Wheel events go to the clip view's scrollWheel() first and, unless it takes them, reach
    scrollWheel(): by default it scrolls the clip view by the event's pixel
    delta (or 20 points per wheel step) and, when the clip view cannot move that way, hands the
    event to the enclosing scroll view (nextScrollView()); subclasses that only pass it on call
    passScrollWheelToNextScrollView(). The vertical ruler slot keeps a widget beside the content
    at the left while rulers are visible.

    \note Main thread only.
*/
class ScrollView : public QAbstractScrollArea, public Responder
{
    Q_OBJECT

public:
    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    QObject *responderObject() override { return this; }
    Responder *naturalNextResponder() const override;

    ClipView *contentView() const { return m_clipView; }
    // Puts \a clipView (a subclass, owned from now on) in place of the clip view; the document
    // view moves over and the old clip view is deleted.
    void setContentView(ClipView *clipView);
    View *documentView() const;
    void setDocumentView(View *view);
    Rect documentVisibleRect() const;

    // Sets the scroll bars' ranges and positions from the clip view's bounds and its document.
    void reflectScrolledClipView(ClipView *clipView);
    // Scrolls as little as needed to show \a rect (document coordinates).
    bool scrollRectToVisible(const Rect &rect);

    // The nearest scroll view among the ancestors, or null.
    ScrollView *nextScrollView() const;
    virtual void scrollWheel(QWheelEvent *event);
    void passScrollWheelToNextScrollView(QWheelEvent *event);

    QWidget *verticalRulerView() const { return m_verticalRuler; }
    // The ruler becomes a child of the scroll view; shown only while rulersVisible().
    void setVerticalRulerView(QWidget *ruler);
    bool rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(bool visible);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void layoutRuler();

    ClipView *m_clipView = nullptr;
    QPointer<QWidget> m_verticalRuler;
    bool m_rulersVisible = false;
    bool m_reflecting = false;
};

} // namespace Platform
