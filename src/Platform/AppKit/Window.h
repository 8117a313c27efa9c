#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/RunLoop.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace Platform {

class UndoManager;
class View;
class WindowController;
class WindowDelegate;

// Window levels as AppKit numbers them. Normal and floating windows are ordinary top-level
// windows (floating ones stay on top); the overlay level is for pictures drawn over everything
// (a drag image, an insertion marker): a frameless tool window on top that takes no input and is
// never activated.
enum class WindowLevel : int { Normal = 0, Floating = 3, Overlay = 3003 };

// Posted on the default centre with the window as object, after the change (the will-close
// notice inside the close, before windowWillClose() of the delegate returns).
inline const QString WindowDidBecomeKeyNotification
    = QStringLiteral("NSWindowDidBecomeKeyNotification");
inline const QString WindowDidResignKeyNotification
    = QStringLiteral("NSWindowDidResignKeyNotification");
inline const QString WindowDidBecomeMainNotification
    = QStringLiteral("NSWindowDidBecomeMainNotification");
inline const QString WindowDidResignMainNotification
    = QStringLiteral("NSWindowDidResignMainNotification");
inline const QString WindowWillCloseNotification = QStringLiteral("NSWindowWillCloseNotification");
inline const QString WindowWillStartLiveResizeNotification
    = QStringLiteral("NSWindowWillStartLiveResizeNotification");
inline const QString WindowDidEndLiveResizeNotification
    = QStringLiteral("NSWindowDidEndLiveResizeNotification");
inline const QString WindowWillEnterFullScreenNotification
    = QStringLiteral("NSWindowWillEnterFullScreenNotification");
inline const QString WindowDidEnterFullScreenNotification
    = QStringLiteral("NSWindowDidEnterFullScreenNotification");
inline const QString WindowWillExitFullScreenNotification
    = QStringLiteral("NSWindowWillExitFullScreenNotification");
inline const QString WindowDidExitFullScreenNotification
    = QStringLiteral("NSWindowDidExitFullScreenNotification");

/*!
    \brief A top-level window with the AppKit window model: key and main status, a first
    responder, a delegate, a window controller, and attached sheets.

    Ordering: makeKeyAndOrderFront() shows, raises and makes the window key (and main when it
    can be); orderOut() hides it and hands key and main status on (see Application).

    Closing: a user close (the title-bar button, QWidget::close(), performClose()) first asks the
    delegate's windowShouldClose() and stays open on a refusal; closeWindow() closes without
    asking. A close tells the delegate windowWillClose() at once and windowDidClose() on the
    next pass of the event loop. Closing hides the window; it is not deleted.

    First responder: makeFirstResponder() and every change of the focus widget Qt makes itself
    (a click, Tab, QApplication::focusChanged) end in didMakeFirstResponder() with the new first
    responder; a refused change calls nothing. A focus change Qt makes drops a first responder
    set explicitly unless the newly focused widget belongs to it.

    Resizing: Qt does not tell a user's drag from a program's resize. A resize of a visible
    window posts the will-start-live-resize notice when no resize came in the last quarter second,
    and the did-end notice a quarter second after the last one.

    Child windows: addChildWindow() makes a window a child of this one: it stays above this
    window, moves with it, leaves the screen and comes back with it, is never in the Windows menu
    and goes with this window's QObject tree until removeChildWindow() takes it out again.

    Sheets: beginSheet() attaches a window-modal sheet to the innermost sheet already shown on
    this window; endSheet() detaches it, orders it out, and then calls the handler from a
    zero-second timer in the default and modal-panel modes, so the sheet is gone when the handler
    runs and the handler may begin the next sheet.

    \note Main thread only.
*/
class Window : public QWidget, public Responder
{
    Q_OBJECT

public:
    using SheetHandler = std::function<void(ModalResponse response)>;

    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    QObject *responderObject() override { return this; }
    // The window controller, unless an explicit next responder was set.
    Responder *naturalNextResponder() const override;

    // A panel (utility window) never becomes main.
    bool isPanel() const { return m_panel; }
    void setPanel(bool panel) { m_panel = panel; }
    virtual bool canBecomeKeyWindow() const { return m_canBecomeKey; }
    virtual bool canBecomeMainWindow() const { return !m_panel && m_canBecomeMain; }
    void setCanBecomeKeyWindow(bool can) { m_canBecomeKey = can; }
    void setCanBecomeMainWindow(bool can) { m_canBecomeMain = can; }

    bool isKeyWindow() const;
    bool isMainWindow() const;
    void makeKeyWindow();
    void makeMainWindow();
    void makeKeyAndOrderFront();
    void orderFront();
    void orderFrontRegardless() { orderFront(); }
    void orderOut();

    // Whether the window is ordered out when the application becomes inactive; it is ordered
    // front again, without being made key, when the application becomes active, if it was
    // ordered out for this. Off by default.
    bool hidesOnDeactivate() const { return m_hidesOnDeactivate; }
    void setHidesOnDeactivate(bool hides);
    // Tells every window of the application that its state is now \a state, as
    // QGuiApplication::applicationStateChanged does; tests feed states here instead of moving
    // the focus.
    static void applicationStateDidChange(Qt::ApplicationState state);

    // Not owned. The delegate is told about closing and key/main changes.
    WindowDelegate *delegate() const;
    void setDelegate(WindowDelegate *delegate);
    WindowController *windowController() const;
    void setWindowController(WindowController *controller);

    // The content view, parented to the window and filling it.
    View *contentView() const;
    // The deepest view of the content view under \a globalPoint (a widget that is no view
    // answers its nearest view ancestor; widgets that let mouse events through are passed
    // over); null when the point is outside the content view. A window without a content view
    // is searched as a whole and answers null where no view is.
    View *hitTest(const QPoint &globalPoint) const;
    // The frontmost visible, not minimised window whose frame holds \a globalPoint, or null;
    // windows that let mouse events through (a drag image) are passed over.
    static Window *windowAtScreenPoint(const QPoint &globalPoint);
    void setContentView(View *view);

    // The first responder: the one made first responder, else the responder of the focused
    // widget (or its nearest responder ancestor), else the window.
    Responder *firstResponder() const;
    // Asks the current first responder to resign and \a responder to become it; null makes the
    // window itself first responder. False when either refused.
    bool makeFirstResponder(Responder *responder);
    // Rebuilds the tab order over the widgets that take the focus by Tab and are visible, in
    // stacking order: depth first through the content, each parent's children first to last.
    void recalculateKeyViewLoop();

    WindowLevel level() const { return m_level; }
    // Normal and floating keep the window shown; the overlay level changes the window's type,
    // which Qt does only for a hidden window (a shown one is shown again).
    void setLevel(WindowLevel level);

    // Qt::WindowTransparentForInput: clicks go to what lies below.
    bool ignoresMouseEvents() const;
    void setIgnoresMouseEvents(bool ignores);
    // Child windows are excluded always.
    bool isExcludedFromWindowsMenu() const { return m_excludedFromWindowsMenu || m_parentWindow; }
    void setExcludedFromWindowsMenu(bool excluded) { m_excludedFromWindowsMenu = excluded; }

    // Orders \a child above this window (shown when this window is) without activating it.
    // A child of another window moves here; this window itself or a null child is refused.
    void addChildWindow(Window *child);
    // Makes \a child a top-level window again, where it is; not a child: nothing happens.
    void removeChildWindow(Window *child);
    QList<Window *> childWindows() const;
    Window *parentWindow() const { return m_parentWindow; }

    // Also the window's answer to the "performClose:" action, enabled while the window has a
    // close button and no action runs in the modal-panel mode.
    void performClose(QObject *sender = nullptr);
    void closeWindow();
    // Not for sheets and frameless windows; otherwise whether the flags carry
    // Qt::WindowCloseButtonHint (Qt adds it with the default buttons).
    bool hasCloseButton() const;

    bool validateUserInterfaceItem(UserInterfaceItem &item) override;
    bool respondsToAction(const QString &selector) const override;
    bool performAction(const QString &selector, QObject *sender) override;

    // The undo manager of the delegate (windowWillReturnUndoManager()), or null. The window
    // answers "undo:" and "redo:" with it, enabled while it can undo (redo) and titled with its
    // menu item titles; a focused text field or text edit keeps its own undo instead. With
    // neither the window does not answer them, and they go on along the responder chain.
    UndoManager *undoManager() const;

    Window *attachedSheet() const { return m_attachedSheet; }
    Window *sheetParent() const { return m_sheetParent; }
    bool isSheet() const { return m_sheetParent != nullptr; }
    // Attaches \a sheet to the innermost sheet of this window. A null handler is allowed.
    void beginSheet(Window *sheet, SheetHandler handler = {});
    // Ends \a sheet, one of this window's sheets, with \a response.
    void endSheet(Window *sheet, ModalResponse response = ModalResponseStop);
    // Like beginSheet(), then runs an application-modal loop until the sheet ends; the handler
    // still runs afterwards from the zero-second timer.
    void beginSheetApplicationModal(Window *sheet, SheetHandler handler = {});

Q_SIGNALS:
    void didBecomeKey();
    void didResignKey();
    void didBecomeMain();
    void didResignMain();

protected:
    // After an accepted first-responder change, with the new first responder.
    virtual void didMakeFirstResponder(Responder *responder) { }

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class Application;
    void noteBecameKey();
    void noteResignedKey();
    void noteBecameMain();
    void noteResignedMain();
    Window *innermostSheet();
    void applicationStateChanged(Qt::ApplicationState state);
    static void followFocusChanges();
    void focusWidgetDidChange(QWidget *now);
    void post(const QString &name);
    void applyWindowFlags(Qt::WindowFlags flags);

    bool m_panel = false;
    bool m_canBecomeKey = true;
    bool m_canBecomeMain = true;
    bool m_closeWithoutAsking = false;
    WindowDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    QPointer<WindowController> m_windowController;
    QPointer<View> m_contentView;
    Responder *m_firstResponder = nullptr;
    QPointer<QObject> m_firstResponderObject;
    QPointer<Window> m_attachedSheet;
    QPointer<Window> m_sheetParent;
    SheetHandler m_sheetHandler;
    bool m_sheetRunsApplicationModal = false;
    bool m_hidesOnDeactivate = false;
    bool m_hiddenByDeactivation = false;
    QMetaObject::Connection m_applicationStateConnection;
    bool m_makingFirstResponder = false;
    WindowLevel m_level = WindowLevel::Normal;
    bool m_excludedFromWindowsMenu = false;
    QPointer<Window> m_parentWindow;
    QList<QPointer<Window>> m_childWindows;
    QTimer *m_liveResizeTimer = nullptr;
};

} // namespace Platform
