#pragma once

#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

namespace Platform {

class Popover;
class ViewController;
class Window;

// Behaviours as AppKit numbers them.
enum class PopoverBehavior : int { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };
// Edges of a rectangle as AppKit numbers them, in the positioning view's coordinates.
enum class RectEdge : int { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };
// The side of the anchor a popover opens on, on screen.
enum class ScreenSide { Left, Right, Top, Bottom };

inline const QString PopoverWillShowNotification = QStringLiteral("NSPopoverWillShowNotification");
inline const QString PopoverDidShowNotification = QStringLiteral("NSPopoverDidShowNotification");
inline const QString PopoverWillCloseNotification
    = QStringLiteral("NSPopoverWillCloseNotification");
inline const QString PopoverDidCloseNotification = QStringLiteral("NSPopoverDidCloseNotification");

/*!
    \brief Hears what a popover does. Every call has a working default.

    popoverShouldClose() is asked before a close the user caused (a click outside, Escape,
    performClose()); close() does not ask.
*/
class PopoverDelegate
{
public:
    virtual ~PopoverDelegate();
    virtual bool popoverShouldClose(Popover &popover);
    virtual void popoverWillShow(Popover &popover);
    virtual void popoverDidShow(Popover &popover);
    virtual void popoverWillClose(Popover &popover);
    virtual void popoverDidClose(Popover &popover);
};

/*!
    \brief A transient frameless window that shows a view controller's view next to a rectangle
    of a view.

    Showing: showRelativeToRect() puts the content view, at contentSize(), into a frameless tool
    window of the positioning view's window, on the preferred edge of the rectangle (converted
    from the view's coordinates: for an unflipped Platform::View minimum y is the bottom), or on
    the opposite edge when the screen has no room there, kept inside the screen's available
    area. Showing again while shown moves the popover.

    Closing rules by behaviour:
    - transient: a mouse press outside the popover (in any window of the program), Escape in
      the popover, or the program becoming inactive;
    - semi-transient: a mouse press in the positioning view's window outside the popover, or
      Escape; presses in other windows leave it open;
    - application-defined: only the program closes it (performClose() or close()).
    A press inside the popover, or in a window opened from it (a menu), never closes it. Each of
    these asks the delegate's popoverShouldClose() first and stays open on a refusal; the press
    itself still reaches what was clicked. The popover closes without asking when its
    positioning view goes or that view's window hides.

    Closing hides the window and takes the content view out of it (without a parent, so its
    controller keeps it); the window is deleted later. Will/did show and close reach the
    delegate, the Qt signals and the notification centre (object: the popover), in that
    order. A popover destroyed while shown closes without telling anyone.

    \note Main thread only. The content view controller and the delegate are not owned.
*/
class Popover : public QObject
{
    Q_OBJECT

public:
    explicit Popover(QObject *parent = nullptr);
    ~Popover() override;

    ViewController *contentViewController() const { return m_contentViewController; }
    void setContentViewController(ViewController *controller);
    // The content's size in points; by default the content view's frame size when shown.
    Size contentSize() const;
    void setContentSize(const Size &size);
    PopoverBehavior behavior() const { return m_behavior; }
    void setBehavior(PopoverBehavior behavior) { m_behavior = behavior; }
    bool animates() const { return m_animates; }
    void setAnimates(bool animates) { m_animates = animates; }
    PopoverDelegate *delegate() const { return m_delegate; }
    void setDelegate(PopoverDelegate *delegate) { m_delegate = delegate; }

    bool isShown() const { return m_window != nullptr; }
    // The window while shown, else null.
    Window *popoverWindow() const { return m_window; }
    QWidget *positioningView() const { return m_positioningView; }

    // \a rect is in \a positioningView's coordinates (bounds coordinates for a Platform::View,
    // the widget's own otherwise); an empty rect means the whole view.
    void showRelativeToRect(const Rect &rect, QWidget *positioningView, RectEdge preferredEdge);
    // Closes when the delegate agrees.
    void performClose();
    void close();

    // Where a popover of \a size opens beside \a anchor (screen coordinates) on \a side, or the
    // opposite side when \a side has no room inside \a screen, moved along the edge to stay
    // inside \a screen.
    [[nodiscard]] static QRect frameForAnchor(const QRect &anchor, const QSize &size,
                                              ScreenSide side, const QRect &screen);

Q_SIGNALS:
    void willShow();
    void didShow();
    void willClose();
    void didClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInsidePopover(QObject *object) const;
    bool isInPositioningWindow(QObject *object) const;
    void userClose();
    void notify(void (PopoverDelegate::*call)(Popover &), void (Popover::*signal)(),
                const QString &notification);

    QPointer<ViewController> m_contentViewController;
    std::optional<Size> m_contentSize;
    PopoverBehavior m_behavior = PopoverBehavior::ApplicationDefined;
    bool m_animates = true;
    PopoverDelegate *m_delegate = nullptr;
    QPointer<Window> m_window;
    QPointer<QWidget> m_positioningView;
    QPointer<QWidget> m_positioningWindow;
    bool m_closing = false;
    bool m_pressHandled = false;
    bool m_silent = false;
};

} // namespace Platform
