#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/RunLoop.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Platform {

class View;
class WindowController;
class WindowDelegate;

/*!
    \brief A top-level window with the AppKit window model: key and main status, a first
    responder, a delegate, a window controller, and attached sheets.

    Ordering: makeKeyAndOrderFront() shows, raises and makes the window key (and main when it
    can be); orderOut() hides it and hands key and main status on (see Application).

    Closing: a user close (the title-bar button, QWidget::close(), performClose()) first asks the
    delegate's windowShouldClose() and stays open on a refusal; closeWindow() closes without
    asking. A close tells the delegate windowWillClose() at once and windowDidClose() on the
    next pass of the event loop. Closing hides the window; it is not deleted.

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
    void setContentView(View *view);

    // The first responder: the one made first responder, else the responder of the focused
    // widget (or its nearest responder ancestor), else the window.
    Responder *firstResponder() const;
    // Asks the current first responder to resign and \a responder to become it; null makes the
    // window itself first responder. False when either refused.
    bool makeFirstResponder(Responder *responder);

    // Also the window's answer to the "performClose:" action, enabled while the window has a
    // close button and no action runs in the modal-panel mode.
    void performClose(QObject *sender = nullptr);
    void closeWindow();
    // Not for sheets and frameless windows; otherwise whether the flags carry
    // Qt::WindowCloseButtonHint (Qt adds it with the default buttons).
    bool hasCloseButton() const;

    bool validateUserInterfaceItem(UserInterfaceItem &item) override;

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
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class Application;
    void noteBecameKey();
    void noteResignedKey();
    void noteBecameMain();
    void noteResignedMain();
    Window *innermostSheet();
    void applicationStateChanged(Qt::ApplicationState state);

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
};

} // namespace Platform
