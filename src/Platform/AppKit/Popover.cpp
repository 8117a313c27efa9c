/*
 * Shows a view controller's content in a frameless tool window beside a rectangle of another view,
 * and takes it down again. showRelativeToRect() builds the window when none is up and otherwise
 * only moves it. While it is up, an application-wide event filter and the application's state
 * decide when to dismiss it. User gestures go through userClose(), which asks the delegate first,
 * while a hidden window or destroyed view it was anchored to leads straight to close(). m_window
 * doubles as the flag for being shown.
 */
#include "Platform/AppKit/Popover.h"

#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace Platform {

PopoverDelegate::~PopoverDelegate() = default;

bool PopoverDelegate::popoverShouldClose(Popover &)
{
    return true;
}

void PopoverDelegate::popoverWillShow(Popover &) { }
void PopoverDelegate::popoverDidShow(Popover &) { }
void PopoverDelegate::popoverWillClose(Popover &) { }
void PopoverDelegate::popoverDidClose(Popover &) { }

namespace {

// Turns an edge in the view's own coordinates into a side on the screen. In a View that is not
// flipped y grows upwards, so MinY is its bottom edge. A plain widget counts as flipped, since
// Qt's y grows downwards.
ScreenSide sideForEdge(RectEdge edge, const QWidget *view)
{
    const auto *platformView = qobject_cast<const View *>(view);
    const bool flipped = !platformView || platformView->isFlipped();
    switch (edge) {
    case RectEdge::MinX:
        return ScreenSide::Left;
    case RectEdge::MaxX:
        return ScreenSide::Right;
    case RectEdge::MinY:
        return flipped ? ScreenSide::Top : ScreenSide::Bottom;
    case RectEdge::MaxY:
        return flipped ? ScreenSide::Bottom : ScreenSide::Top;
    }
    return ScreenSide::Right;
}

ScreenSide opposite(ScreenSide side)
{
    switch (side) {
    case ScreenSide::Left:
        return ScreenSide::Right;
    case ScreenSide::Right:
        return ScreenSide::Left;
    case ScreenSide::Top:
        return ScreenSide::Bottom;
    case ScreenSide::Bottom:
        return ScreenSide::Top;
    }
    return side;
}

// Puts the popover against one side of the anchor, centred along it. For an anchor at (100, 100)
// of 50 x 20 and a size of 200 x 100, Bottom gives x = 100 + (50 - 200) / 2 = 25 and y = 100 + 20
// = 120.
QRect placed(const QRect &anchor, const QSize &size, ScreenSide side)
{
    // QRect's right() and bottom() are the last pixels inside; a popover starts after them.
    const int centreX = anchor.left() + (anchor.width() - size.width()) / 2;
    const int centreY = anchor.top() + (anchor.height() - size.height()) / 2;
    switch (side) {
    case ScreenSide::Left:
        return QRect(QPoint(anchor.left() - size.width(), centreY), size);
    case ScreenSide::Right:
        return QRect(QPoint(anchor.left() + anchor.width(), centreY), size);
    case ScreenSide::Top:
        return QRect(QPoint(centreX, anchor.top() - size.height()), size);
    case ScreenSide::Bottom:
        return QRect(QPoint(centreX, anchor.top() + anchor.height()), size);
    }
    return QRect(anchor.topLeft(), size);
}

} // namespace

Popover::Popover(QObject *parent)
    : QObject(parent)
{ }

Popover::~Popover()
{
    // The delegate and the observers may be going too: tear down without telling anyone.
    m_delegate = nullptr;
    m_silent = true;
    // Still needed here: the window is created with the positioning window, not with this object,
    // and the content view has to be taken out of it.
    close();
}

void Popover::setContentViewController(ViewController *controller)
{
    m_contentViewController = controller;
}

Size Popover::contentSize() const
{
    if (m_contentSize)
        return *m_contentSize;
    if (m_contentViewController && m_contentViewController->isViewLoaded())
        return m_contentViewController->view()->frame().size;
    return Size();
}

void Popover::setContentSize(const Size &size)
{
    // An open window is resized where it stands; its place beside the anchor is worked out again
    // by the next showRelativeToRect().
    m_contentSize = size;
    if (m_window)
        m_window->resize(size.toQSizeF().toSize());
}

// Tries the preferred side, then the opposite one, then pushes the frame onto the screen. On a
// 1000 x 800 screen at the origin, an anchor at (950, 100) of 40 x 20 with a size of 200 x 100 and
// side Right would start at x = 990 and run off. Left gives x = 950 - 200 = 750, which fits, so
// the frame lands at (750, 60).
QRect Popover::frameForAnchor(const QRect &anchor, const QSize &size, ScreenSide side,
                              const QRect &screen)
{
    QRect frame = placed(anchor, size, side);
    if (!screen.contains(frame)) {
        const QRect other = placed(anchor, size, opposite(side));
        const bool horizontal = side == ScreenSide::Left || side == ScreenSide::Right;
        // Only the axis the side lies on decides; an overhang on the other axis is mended by the
        // clamping below.
        const bool fits = horizontal
            ? other.left() >= screen.left() && other.right() <= screen.right()
            : other.top() >= screen.top() && other.bottom() <= screen.bottom();
        if (fits)
            frame = other;
    }
    // Along the edge (and across it when neither side fits), stay on the screen.
    const int x = std::clamp(frame.left(), screen.left(),
                             std::max(screen.left(), screen.right() + 1 - frame.width()));
    // std::clamp needs its upper bound not to be below the lower one. For a popover 900 high on a
    // screen 800 high, the bound would be -100; std::max raises it to the screen's top, so the top
    // edge stays visible.
    const int y = std::clamp(frame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - frame.height()));
    frame.moveTo(x, y);
    return frame;
}

void Popover::showRelativeToRect(const Rect &rect, QWidget *positioningView, RectEdge preferredEdge)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(positioningView != nullptr);
    TAVREL_PARAMETER_ASSERT(m_contentViewController != nullptr);

    const bool showing = !m_window;
    // Sent before the content view and size are read, so a handler can still change them.
    if (showing)
        notify(&PopoverDelegate::popoverWillShow, &Popover::willShow, PopoverWillShowNotification);

    // Without the disconnect, destroying the earlier view would close a popover now attached to
    // another. The test also keeps repeated calls for one view from connecting twice.
    if (m_positioningView != positioningView) {
        if (m_positioningView)
            disconnect(m_positioningView, nullptr, this, nullptr);
        m_positioningView = positioningView;
        connect(positioningView, &QObject::destroyed, this, &Popover::close);
    }
    m_positioningWindow = positioningView->window();

    View *content = m_contentViewController->view();
    if (showing) {
        m_window = new Window(m_positioningWindow);
        m_window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        m_window->setPanel(true);
        m_window->setContentView(content);
        // A filter on the application sees events for other windows too, which is how presses
        // outside the popover are noticed.
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive && m_behavior == PopoverBehavior::Transient)
                        userClose();
                });
    }

    QRectF local = rect.toQRectF();
    // An empty rectangle stands for the whole view. A View's rectangle is in bounds coordinates
    // and is converted to the widget coordinates that mapToGlobal() expects; a plain widget's
    // needs no conversion.
    if (local.isEmpty())
        local = QRectF(positioningView->rect());
    else if (const auto *view = qobject_cast<const View *>(positioningView))
        local = view->boundsTransform().mapRect(local);
    const QRect anchor(positioningView->mapToGlobal(local.topLeft().toPoint()),
                       local.size().toSize());
    const QSize size = contentSize().toQSizeF().toSize().expandedTo(QSize(1, 1));
    QScreen *screen = positioningView->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), size);
    const QRect frame
        = frameForAnchor(anchor, size, sideForEdge(preferredEdge, positioningView), available);
    m_window->setGeometry(frame);

    if (showing) {
        if (m_animates) {
            // Set before the window is ordered front, so it does not flash at full opacity.
            m_window->setWindowOpacity(0.0);
            AnimationContext::animateProperty(m_window, "windowOpacity", 1.0);
        }
        m_window->makeKeyAndOrderFront();
        notify(&PopoverDelegate::popoverDidShow, &Popover::didShow, PopoverDidShowNotification);
    }
}

void Popover::performClose()
{
    userClose();
}

void Popover::close()
{
    if (!m_window || m_closing)
        return;
    // A handler of the will-close messages may call close() again; this flag makes that inner call
    // return.
    m_closing = true;
    notify(&PopoverDelegate::popoverWillClose, &Popover::willClose, PopoverWillCloseNotification);
    qApp->removeEventFilter(this);
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    if (m_positioningView)
        disconnect(m_positioningView, nullptr, this, nullptr);
    Window *window = m_window;
    m_window = nullptr;
    if (window->contentView()) {
        // The content stays with its controller, to be shown again.
        View *content = window->contentView();
        window->setContentView(nullptr);
        content->hide();
    }
    window->hide();
    // close() can run while this window is handling an event, such as Escape pressed in it, so the
    // window must outlive the current call.
    window->deleteLater();
    m_positioningView = nullptr;
    m_positioningWindow = nullptr;
    // Reset before the did-close messages go out, so a handler may show the popover again at once.
    m_closing = false;
    notify(&PopoverDelegate::popoverDidClose, &Popover::didClose, PopoverDidCloseNotification);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press travels through its window and then each widget that ignores it: decide
        // once per press, on the first that arrives.
        if (m_pressHandled)
            return false;
        m_pressHandled = true;
        // The zero timer fires once control is back in the event loop, ready for the next press.
        QTimer::singleShot(0, this, [this] { m_pressHandled = false; });
        if (isInsidePopover(watched))
            return false;
        if (m_behavior == PopoverBehavior::Transient
            || (m_behavior == PopoverBehavior::Semitransient && isInPositioningWindow(watched)))
            userClose();
        // The press is passed on, so the click that dismisses the popover also acts on what lies
        // under it.
        return false;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && m_behavior != PopoverBehavior::ApplicationDefined
            && isInsidePopover(watched)) {
            userClose();
            // Escape is consumed even when the delegate refuses to close.
            return true;
        }
        return false;
    }
    case QEvent::Hide:
        if (watched == m_positioningWindow)
            close();
        return false;
    default:
        return false;
    }
}

namespace {

// The top-level widget of \a object (a widget, or the window a widget is shown in).
QWidget *topLevelOf(QObject *object)
{
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->window();
    // Qt delivers input to the QWindow before the widget, so a filter on the application meets
    // both kinds of object.
    if (auto *window = qobject_cast<QWindow *>(object)) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
    }
    return nullptr;
}

} // namespace

bool Popover::isInsidePopover(QObject *object) const
{
    // Windows opened from the popover (menus, tool windows) have it up their parent chain.
    for (QWidget *top = topLevelOf(object); top;) {
        if (top == m_window)
            return true;
        // For a menu whose parent is a button in the popover, the button's window is the
        // popover's, and the walk ends there.
        QWidget *owner = top->parentWidget();
        top = owner ? owner->window() : nullptr;
    }
    return false;
}

bool Popover::isInPositioningWindow(QObject *object) const
{
    // topLevelOf() gives null for an object with no widget, which must not match a null
    // positioning window.
    return m_positioningWindow && topLevelOf(object) == m_positioningWindow;
}

void Popover::userClose()
{
    // Tested first so that the delegate is not asked about a popover that is already closed or
    // closing.
    if (!m_window || m_closing)
        return;
    if (m_delegate && !m_delegate->popoverShouldClose(*this))
        return;
    close();
}

// Gives the show and close messages one order: the delegate, then the signal's receivers, then the
// notification's observers.
void Popover::notify(void (PopoverDelegate::*call)(Popover &), void (Popover::*signal)(),
                     const QString &notification)
{
    if (m_silent)
        return;
    if (m_delegate)
        (m_delegate->*call)(*this);
    Q_EMIT(this->*signal)();
    NotificationCenter::defaultCenter().post(notification, this);
}

} // namespace Platform
