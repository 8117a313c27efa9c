#include "Platform/AppKit/Window.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/KeyCommands.h"
#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace Platform {

namespace {

// How long after the last resize a live resize counts as ended.
constexpr int liveResizeQuietMilliseconds = 250;

// Set on a child window that is to show when its parent shows: hidden with its parent, or added
// while the parent was hidden.
const char *const showsWithParentProperty = "tavrelShowsWithParentWindow";

// Child windows leave the screen with their parent (closed, hidden or minimised) and come back
// with it, as AppKit orders them.
void hideChildWindows(const QList<Window *> &children)
{
    for (Window *child : children) {
        if (child->isVisible()) {
            child->setProperty(showsWithParentProperty, true);
            child->hide();
        }
    }
}

void showChildWindows(const QList<Window *> &children)
{
    for (Window *child : children) {
        if (child->property(showsWithParentProperty).toBool()) {
            child->setProperty(showsWithParentProperty, QVariant());
            child->show();
            child->raise();
        }
    }
}

const QString undoSelector = QStringLiteral("undo:");
const QString redoSelector = QStringLiteral("redo:");

// The focused text widget's own undo: whether it can undo (\a redo: redo) and the step itself.
// False for a widget that is no text widget (or a read-only one), which leaves the command to
// the window.
bool textWidgetUndo(QWidget *widget, bool redo, bool perform, bool *available)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        if (line->isReadOnly())
            return false;
        *available = redo ? line->isRedoAvailable() : line->isUndoAvailable();
        if (perform && *available)
            redo ? line->redo() : line->undo();
        return true;
    }
    QTextDocument *document = nullptr;
    if (auto *text = qobject_cast<QTextEdit *>(widget); text && !text->isReadOnly())
        document = text->document();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget); plain && !plain->isReadOnly())
        document = plain->document();
    if (!document)
        return false;
    *available = redo ? document->isRedoAvailable() : document->isUndoAvailable();
    if (perform && *available)
        redo ? document->redo() : document->undo();
    return true;
}

} // namespace

// One connection to QApplication::focusChanged per application object, handing each change to
// the window that holds the newly focused widget.
void Window::followFocusChanges()
{
    static QPointer<QApplication> connected;
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || connected == application)
        return;
    connected = application;
    QObject::connect(application, &QApplication::focusChanged, application,
                     [](QWidget *, QWidget *now) {
                         if (!now)
                             return;
                         if (auto *window = qobject_cast<Window *>(now->window()))
                             window->focusWidgetDidChange(now);
                     });
}

WindowDelegate::~WindowDelegate() = default;

Window::Window(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The Close command of the File menu, as the title bar's close button.
    addActionHandler(QStringLiteral("performClose:"),
                     [this](QObject *sender) { performClose(sender); });
    followFocusChanges();
}

Window::~Window()
{
    if (m_parentWindow)
        m_parentWindow->m_childWindows.removeAll(this);
    // Child windows go with this one (QWidget deletes them after this body, when the list is
    // gone): they must not reach back.
    for (const QPointer<Window> &child : std::as_const(m_childWindows)) {
        if (child)
            child->m_parentWindow = nullptr;
    }
    m_childWindows.clear();
    if (m_sheetParent && m_sheetParent->m_attachedSheet == this)
        m_sheetParent->m_attachedSheet = nullptr;
    if (qApp)
        Application::shared().windowWillGoAway(this);
}

Responder *Window::naturalNextResponder() const
{
    return m_windowController.data();
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow() == this;
}

bool Window::isMainWindow() const
{
    return Application::shared().mainWindow() == this;
}

void Window::makeKeyWindow()
{
    Application::shared().makeKeyWindow(this);
}

void Window::makeMainWindow()
{
    Application::shared().makeMainWindow(this);
}

void Window::makeKeyAndOrderFront()
{
    orderFront();
    makeKeyWindow();
    activateWindow();
}

void Window::orderFront()
{
    show();
    raise();
    Application::shared().windowDidOrderFront(this);
}

void Window::orderOut()
{
    // The hide event does the bookkeeping, also for hide() called directly.
    hide();
}

void Window::setHidesOnDeactivate(bool hides)
{
    m_hidesOnDeactivate = hides;
    // The connection stays when the flag goes off: a window ordered out while it was on still
    // comes back with the application.
    if (hides && !m_applicationStateConnection) {
        if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            m_applicationStateConnection
                = connect(application, &QGuiApplication::applicationStateChanged, this,
                          &Window::applicationStateChanged);
    }
}

void Window::applicationStateDidChange(Qt::ApplicationState state)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget))
            window->applicationStateChanged(state);
    }
}

void Window::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (!m_hiddenByDeactivation)
            return;
        m_hiddenByDeactivation = false;
        // Back in its place, without taking key status from the window the user works in.
        const bool withoutActivating = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        orderFront();
        setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    } else if (m_hidesOnDeactivate && isVisible()) {
        m_hiddenByDeactivation = true;
        orderOut();
    }
}

WindowDelegate *Window::delegate() const
{
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void Window::setDelegate(WindowDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

WindowController *Window::windowController() const
{
    return m_windowController;
}

void Window::setWindowController(WindowController *controller)
{
    m_windowController = controller;
}

View *Window::contentView() const
{
    return m_contentView;
}

View *Window::hitTest(const QPoint &globalPoint) const
{
    // A window laid out by hand, without a content view, is searched as a whole.
    const QWidget *root = m_contentView ? static_cast<const QWidget *>(m_contentView.data()) : this;
    if (!root->isVisible())
        return nullptr;
    const QPoint local = root->mapFromGlobal(globalPoint);
    if (!root->rect().contains(local))
        return nullptr;
    for (QWidget *widget = root->childAt(local); widget && widget != root;
         widget = widget->parentWidget()) {
        if (auto *view = qobject_cast<View *>(widget))
            return view;
    }
    return m_contentView;
}

Window *Window::windowAtScreenPoint(const QPoint &globalPoint)
{
    const QList<Window *> windows = Application::shared().orderedWindows();
    for (Window *window : windows) {
        if (window->isVisible() && !window->isMinimized() && !window->ignoresMouseEvents()
            && window->frameGeometry().contains(globalPoint))
            return window;
    }
    return nullptr;
}

void Window::setContentView(View *view)
{
    if (view == m_contentView)
        return;
    if (!layout()) {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        m_contentView->removeFromSuperview();
    }
    m_contentView = view;
    if (view) {
        view->moveToParentWidget(this);
        layout()->addWidget(view);
    }
}

Responder *Window::firstResponder() const
{
    if (m_firstResponder && m_firstResponderObject)
        return m_firstResponder;
    for (QWidget *widget = focusWidget(); widget; widget = widget->parentWidget()) {
        if (Responder *responder = Responder::fromObject(widget))
            return responder;
        if (widget == this)
            break;
    }
    return const_cast<Window *>(this);
}

static void collectKeyViews(QWidget *parent, QList<QWidget *> &views)
{
    const QObjectList children = parent->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled())
            views.append(widget);
        // A widget's focus proxy takes the focus for it; its children still take their own turn.
        collectKeyViews(widget, views);
    }
}

void Window::recalculateKeyViewLoop()
{
    QList<QWidget *> views;
    collectKeyViews(this, views);
    for (qsizetype i = 1; i < views.size(); ++i)
        QWidget::setTabOrder(views.at(i - 1), views.at(i));
}

bool Window::makeFirstResponder(Responder *responder)
{
    Responder *current = firstResponder();
    if (!responder)
        responder = this;
    if (current == responder) {
        didMakeFirstResponder(current);
        return true;
    }
    if (current != this && !current->resignFirstResponder())
        return false;
    m_firstResponder = nullptr;
    m_firstResponderObject = nullptr;
    if (responder != this
        && (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder())) {
        return false;
    }
    m_firstResponder = responder;
    m_firstResponderObject = responder->responderObject();
    if (auto *widget = qobject_cast<QWidget *>(m_firstResponderObject)) {
        // The focus change this makes is reported below, once.
        const bool making = m_makingFirstResponder;
        m_makingFirstResponder = true;
        widget->setFocus(Qt::OtherFocusReason);
        m_makingFirstResponder = making;
    }
    didMakeFirstResponder(firstResponder());
    return true;
}

void Window::focusWidgetDidChange(QWidget *now)
{
    if (m_makingFirstResponder)
        return;
    // The responder the focused widget belongs to: itself or its nearest responder ancestor.
    Responder *focused = this;
    for (QWidget *widget = now; widget && widget != this; widget = widget->parentWidget()) {
        if (Responder *responder = Responder::fromObject(widget)) {
            focused = responder;
            break;
        }
    }
    if (m_firstResponder && m_firstResponderObject && m_firstResponder != focused) {
        m_firstResponder = nullptr;
        m_firstResponderObject = nullptr;
    }
    didMakeFirstResponder(firstResponder());
}

void Window::setLevel(WindowLevel level)
{
    if (m_level == level)
        return;
    const WindowLevel previous = m_level;
    m_level = level;
    if (level == WindowLevel::Overlay || previous == WindowLevel::Overlay) {
        const bool shown = isVisible();
        if (level == WindowLevel::Overlay) {
            setAttribute(Qt::WA_TranslucentBackground, true);
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput);
        } else {
            setWindowFlags(Qt::Window);
        }
        if (shown)
            show();
        if (level != WindowLevel::Floating)
            return;
    }
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, level == WindowLevel::Floating);
    applyWindowFlags(flags);
}

void Window::applyWindowFlags(Qt::WindowFlags flags)
{
    // Told to the window system without hiding the widget, which setWindowFlags() would do (and
    // with it hand key status away).
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

bool Window::ignoresMouseEvents() const
{
    return windowFlags().testFlag(Qt::WindowTransparentForInput);
}

void Window::setIgnoresMouseEvents(bool ignores)
{
    if (ignoresMouseEvents() == ignores)
        return;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowTransparentForInput, ignores);
    applyWindowFlags(flags);
}

void Window::addChildWindow(Window *child)
{
    TAVREL_PARAMETER_ASSERT(child != nullptr);
    // QWidget::isAncestorOf() stops at windows: the walk goes through them.
    bool cycle = false;
    for (QWidget *widget = this; widget && !cycle; widget = widget->parentWidget())
        cycle = widget == child;
    TAVREL_SOFT_ASSERT_MSG(!cycle, QStringLiteral("A window cannot be its own child window"),
                           return );
    if (child->m_parentWindow == this)
        return;
    if (child->m_parentWindow)
        child->m_parentWindow->removeChildWindow(child);
    const QPoint position = child->pos();
    child->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // A widget child with its own window: Qt keeps it above this one and deletes it with it.
    child->setParent(this, child->windowFlags() | Qt::Window);
    child->move(position);
    child->m_parentWindow = this;
    m_childWindows.append(child);
    if (isVisible()) {
        child->show();
        child->raise();
    } else {
        child->setProperty(showsWithParentProperty, true);
    }
}

void Window::removeChildWindow(Window *child)
{
    if (!child || child->m_parentWindow != this)
        return;
    m_childWindows.removeAll(child);
    child->m_parentWindow = nullptr;
    child->setProperty(showsWithParentProperty, QVariant());
    const bool shown = child->isVisible();
    const QPoint position = child->pos();
    child->setParent(nullptr, child->windowFlags() | Qt::Window);
    child->move(position);
    if (shown)
        child->show();
}

QList<Window *> Window::childWindows() const
{
    QList<Window *> windows;
    for (const QPointer<Window> &child : m_childWindows) {
        if (child)
            windows.append(child);
    }
    return windows;
}

void Window::post(const QString &name)
{
    NotificationCenter::defaultCenter().post(name, static_cast<const Window *>(this));
}

void Window::performClose(QObject *)
{
    close();
}

bool Window::validateUserInterfaceItem(UserInterfaceItem &item)
{
    // Not while the loop turns in the modal-panel mode either: a run waiting for work on another
    // thread (before its panel shows, or without one) still takes input, and the window it works
    // for must stay.
    if (item.action() == QLatin1String("performClose:"))
        return hasCloseButton() && RunLoop::main().currentMode() != RunLoopMode::ModalPanel;
    if ((item.action() == undoSelector || item.action() == redoSelector)
        && !Responder::respondsToAction(item.action())) {
        const bool redo = item.action() == redoSelector;
        bool available = false;
        if (textWidgetUndo(focusWidget(), redo, false, &available)) {
            item.setTitle(redo ? tr("Redo") : tr("Undo"));
            return available;
        }
        UndoManager *manager = undoManager();
        if (!manager)
            return false;
        item.setTitle(redo ? manager->redoMenuItemTitle() : manager->undoMenuItemTitle());
        return redo ? manager->canRedo() : manager->canUndo();
    }
    return Responder::validateUserInterfaceItem(item);
}

bool Window::respondsToAction(const QString &selector) const
{
    // A handler registered for the command answers it as for any other command.
    if ((selector == undoSelector || selector == redoSelector)
        && !Responder::respondsToAction(selector)) {
        // Only with something to undo in: otherwise the command goes on along the chain.
        bool available = false;
        return textWidgetUndo(focusWidget(), selector == redoSelector, false, &available)
            || undoManager() != nullptr;
    }
    return Responder::respondsToAction(selector);
}

bool Window::performAction(const QString &selector, QObject *sender)
{
    if ((selector == undoSelector || selector == redoSelector)
        && !Responder::respondsToAction(selector)) {
        const bool redo = selector == redoSelector;
        bool available = false;
        if (textWidgetUndo(focusWidget(), redo, true, &available))
            return true;
        if (UndoManager *manager = undoManager()) {
            redo ? manager->redo() : manager->undo();
            return true;
        }
        return false;
    }
    return Responder::performAction(selector, sender);
}

UndoManager *Window::undoManager() const
{
    const WindowDelegate *windowDelegate = delegate();
    return windowDelegate ? windowDelegate->windowWillReturnUndoManager(const_cast<Window *>(this))
                          : nullptr;
}

bool Window::hasCloseButton() const
{
    // A sheet has none, nor has a window without a frame. Otherwise the close-button hint
    // tells: Qt adds it with the default buttons, and leaves it out when the window chose its
    // buttons (any button or title hint, with or without Qt::CustomizeWindowHint) without it.
    const Qt::WindowFlags flags = windowFlags();
    if (isSheet() || flags.testFlag(Qt::FramelessWindowHint))
        return false;
    return flags.testFlag(Qt::WindowCloseButtonHint);
}

void Window::closeWindow()
{
    m_closeWithoutAsking = true;
    close();
    m_closeWithoutAsking = false;
}

bool Window::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        Application::shared().makeKeyWindow(this);
        break;
    case QEvent::Show:
        if (isWindow()) {
            Application::shared().windowDidOrderFront(this);
            showChildWindows(childWindows());
        }
        break;
    case QEvent::Hide:
        if (isWindow()) {
            Application::shared().windowDidOrderOut(this);
            hideChildWindows(childWindows());
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Window::closeEvent(QCloseEvent *event)
{
    WindowDelegate *windowDelegate = delegate();
    if (!m_closeWithoutAsking && windowDelegate && !windowDelegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
    // A window closed while the application was inactive stays closed.
    m_hiddenByDeactivation = false;
    if (windowDelegate)
        windowDelegate->windowWillClose(this);
    post(WindowWillCloseNotification);
    QPointer<Window> guard(this);
    RunLoop::main().perform([guard] {
        if (!guard)
            return;
        if (WindowDelegate *later = guard->delegate())
            later->windowDidClose(guard);
    });
}

void Window::keyPressEvent(QKeyEvent *event)
{
    const QString selector = commandSelectorForKey(*event);
    // A movement nobody in the chain performs is the widget's own key (no beep).
    if (selector.isEmpty()
        || (!isBasicKeyCommand(selector)
            && !Responder::searchForAction(selector, firstResponder()))) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The command runs from the event handler: an exception goes to the application's handler
    // instead of through the event loop.
    try {
        firstResponder()->doCommandBySelector(selector);
    } catch (const std::exception &exception) {
        Application::shared().reportException(selector, &exception);
    } catch (...) {
        Application::shared().reportException(selector, nullptr);
    }
}

void Window::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!isWindow())
        return;
    // Child windows keep their place over this one.
    const QPoint delta = event->pos() - event->oldPos();
    if (!delta.isNull()) {
        for (Window *child : childWindows())
            child->move(child->pos() + delta);
    }
    if (WindowDelegate *windowDelegate = delegate())
        windowDelegate->windowDidMove(this);
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isWindow() || event->size() == event->oldSize())
        return;
    if (isVisible()) {
        if (!m_liveResizeTimer) {
            m_liveResizeTimer = new QTimer(this);
            m_liveResizeTimer->setSingleShot(true);
            m_liveResizeTimer->setInterval(liveResizeQuietMilliseconds);
            connect(m_liveResizeTimer, &QTimer::timeout, this,
                    [this] { post(WindowDidEndLiveResizeNotification); });
        }
        const bool starts = !m_liveResizeTimer->isActive();
        m_liveResizeTimer->start();
        if (starts)
            post(WindowWillStartLiveResizeNotification);
    }
    if (WindowDelegate *windowDelegate = delegate())
        windowDelegate->windowDidResize(this);
}

void Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isWindow())
        return;
    // Qt reports the change once it is made: both notices come then.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const bool was = change->oldState().testFlag(Qt::WindowFullScreen);
    const bool is = windowState().testFlag(Qt::WindowFullScreen);
    if (is && !was) {
        post(WindowWillEnterFullScreenNotification);
        post(WindowDidEnterFullScreenNotification);
    } else if (was && !is) {
        post(WindowWillExitFullScreenNotification);
        post(WindowDidExitFullScreenNotification);
    }
}

void Window::noteBecameKey()
{
    if (WindowDelegate *windowDelegate = delegate())
        windowDelegate->windowDidBecomeKey(this);
    Q_EMIT didBecomeKey();
    post(WindowDidBecomeKeyNotification);
}

void Window::noteResignedKey()
{
    if (WindowDelegate *windowDelegate = delegate())
        windowDelegate->windowDidResignKey(this);
    Q_EMIT didResignKey();
    post(WindowDidResignKeyNotification);
}

void Window::noteBecameMain()
{
    if (WindowDelegate *windowDelegate = delegate())
        windowDelegate->windowDidBecomeMain(this);
    Q_EMIT didBecomeMain();
    post(WindowDidBecomeMainNotification);
}

void Window::noteResignedMain()
{
    if (WindowDelegate *windowDelegate = delegate())
        windowDelegate->windowDidResignMain(this);
    Q_EMIT didResignMain();
    post(WindowDidResignMainNotification);
}

Window *Window::innermostSheet()
{
    Window *window = this;
    while (window->m_attachedSheet)
        window = window->m_attachedSheet;
    return window;
}

void Window::beginSheet(Window *sheet, SheetHandler handler)
{
    TAVREL_PARAMETER_ASSERT(sheet != nullptr);
    TAVREL_ASSERT(!sheet->m_sheetParent && sheet != this,
                  QStringLiteral("The window is already a sheet"));
    Window *parent = innermostSheet();
    parent->m_attachedSheet = sheet;
    sheet->m_sheetParent = parent;
    sheet->m_sheetHandler = std::move(handler);
    sheet->m_sheetRunsApplicationModal = false;
    sheet->setParent(parent, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    // A sheet hangs from the top of its parent, centred: the window system would otherwise
    // place it as it places any window (without a window manager, at the screen's corner).
    if (!sheet->testAttribute(Qt::WA_Resized))
        sheet->adjustSize();
    const QRect area = parent->geometry();
    sheet->move(area.x() + (area.width() - sheet->width()) / 2, area.y());
    sheet->makeKeyAndOrderFront();
}

void Window::endSheet(Window *sheet, ModalResponse response)
{
    TAVREL_PARAMETER_ASSERT(sheet != nullptr);
    Window *parent = sheet->m_sheetParent;
    TAVREL_SOFT_ASSERT_MSG(parent != nullptr, QStringLiteral("The window is not a sheet"), return );
    // A sheet stacked on the one that ends goes with it.
    if (sheet->m_attachedSheet)
        sheet->endSheet(sheet->m_attachedSheet, ModalResponseAbort);
    parent->m_attachedSheet = nullptr;
    sheet->m_sheetParent = nullptr;
    SheetHandler handler = std::move(sheet->m_sheetHandler);
    sheet->m_sheetHandler = {};
    if (sheet->m_sheetRunsApplicationModal) {
        sheet->m_sheetRunsApplicationModal = false;
        // The sheet's own session: a sheet stacked on it may still be unwinding its loop, so
        // the innermost session is not necessarily this one.
        if (!RunLoop::main().stopModalForWindow(sheet, response))
            RunLoop::main().stopModalWithCode(response);
    }
    // The window system's focus goes back to the parent with the key status: without a window
    // manager to hand it on, keys would reach no window after the sheet.
    const bool sheetHadFocus = sheet->isActiveWindow();
    sheet->orderOut();
    sheet->setWindowModality(Qt::NonModal);
    sheet->setParent(nullptr, Qt::Window);
    if (sheetHadFocus && parent->isVisible())
        parent->activateWindow();
    callSheetHandlerLater(std::move(handler), response);
}

void Window::beginSheetApplicationModal(Window *sheet, SheetHandler handler)
{
    beginSheet(sheet, std::move(handler));
    sheet->m_sheetRunsApplicationModal = true;
    RunLoop::main().runModal(sheet);
}

} // namespace Platform
