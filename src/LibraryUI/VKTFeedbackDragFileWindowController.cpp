/*
 * Shows a small window whose icon can be dragged to hand a list of files to another program. The
 * widgets are built lazily, and the accessors call window() first because the widget pointers are
 * null until loadWindow() has run. A press travels from the icon or the window through
 * DragFileWindow::press() to mouseDown(), which checks it and passes it to startDrag(). Closing is
 * reported through windowWillClose(), which sets the flag that the loop in runModal() polls
 * together with the cancel callback and the application's termination.
 */
#include "LibraryUI/VKTFeedbackDragFileWindowController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Library/VKTCreateMailWithAttachmentsAction.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QMutex>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// How long one pass of the modal run may wait for an event before it asks again whether the run
// was cancelled or the application terminates.
constexpr Platform::Clock::Duration modalRunStep = 100ms;
// One size serves for the icon label and for the requested drag image, so the picture under the
// pointer matches the one pressed.
constexpr int iconSize = 64;
// How far the drag image's origin lies up and left of the press.
constexpr int dragImageOffset = 16;

// The English text is both the lookup key and the second argument, so changing a string here also
// changes its key.
QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Guards g_dragRunner, which all controllers share. It is held only while the runner is set or
// copied, not during a drag.
QMutex g_dragRunnerMutex;
VKTFeedbackDragFileWindowController::DragRunner g_dragRunner;

// The platform's image for several documents: the theme's, else the style's file icon.
QPixmap multipleDocumentsImage()
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("document-multiple"));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon.pixmap(iconSize, iconSize);
}

// The window and its icon: a press with the left button goes to the controller, in the window's
// coordinates; any other button beeps.
class DragFileWindow : public Platform::Window
{
public:
    explicit DragFileWindow(std::function<void(const QPoint &)> pressed)
        : m_pressed(std::move(pressed))
    { }

    // Both widgets report through here, so the controller gets one coordinate system. With the
    // icon at (20, 16), a press at (5, 5) inside it arrives as (25, 21). Accepting the event keeps
    // a press on the icon from travelling on to the window and being handled twice.
    void press(QWidget *widget, QMouseEvent *event)
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            m_pressed(widget->mapTo(this, event->position().toPoint()));
        else
            Platform::Application::shared().beep();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { press(this, event); }

private:
    std::function<void(const QPoint &)> m_pressed;
};

// The icon needs its own class because a plain QLabel would not call press(). It keeps a typed
// pointer to the window, which is also its parent and so outlives it.
class DragFileIconView : public QLabel
{
public:
    explicit DragFileIconView(DragFileWindow *window)
        : QLabel(window)
        , m_window(window)
    { }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_window->press(this, event); }

private:
    DragFileWindow *m_window;
};

} // namespace

VKTFeedbackDragFileWindowController::VKTFeedbackDragFileWindowController(
    const QStringList &fileList, QObject *parent)
    : VKTWindowController(QStringLiteral("VKTFeedbackDragFileWindowController"), parent)
    , m_filelist(fileList)
{
    // The named action and the button's click both lead to okPressedAction(), so either way of
    // triggering it closes the window alike.
    addActionHandler(QStringLiteral("okPressedAction:"),
                     [this](QObject *sender) { okPressedAction(sender); });
}

VKTFeedbackDragFileWindowController::~VKTFeedbackDragFileWindowController() = default;

VKTFeedbackDragFileWindowController &VKTFeedbackDragFileWindowController::sharedInstance()
{
    TAVREL_ASSERT_MAIN_THREAD();
    // Held by pointer and not as a static object, so no destructor runs at program exit, when the
    // QApplication its widgets need may already be gone.
    static VKTFeedbackDragFileWindowController *shared = new VKTFeedbackDragFileWindowController;
    return *shared;
}

void VKTFeedbackDragFileWindowController::installAttachmentWindowPresenter()
{
    // The presenter blocks until the modal run ends and drops the reason. The list is set before
    // the run, so the window opens with the new names.
    VKTCreateMailWithAttachmentsAction::setAttachmentWindowPresenter(
        [](const QStringList &paths, const std::function<bool()> &isCancelled) {
            VKTFeedbackDragFileWindowController &controller = sharedInstance();
            controller.setFilelist(paths);
            controller.runModal(isCancelled);
        });
}

void VKTFeedbackDragFileWindowController::setDragRunner(DragRunner runner)
{
    QMutexLocker locker(&g_dragRunnerMutex);
    g_dragRunner = std::move(runner);
}

void VKTFeedbackDragFileWindowController::setFilelist(const QStringList &paths)
{
    // Before the window is loaded the label does not exist. The list is just stored then, and
    // loadWindow() fills the label from it.
    m_filelist = paths;
    if (isWindowLoaded())
        updateFileListField();
}

// Builds the widgets as children of the window, so Qt deletes them with it. The members are used
// directly here, not through the accessors, which would ask for the window while it is still being
// made.
void VKTFeedbackDragFileWindowController::loadWindow()
{
    auto *window = new DragFileWindow([this](const QPoint &point) { mouseDown(point); });
    window->setWindowTitle(localized("Attachments"));
    window->setWindowFlag(Qt::WindowStaysOnTopHint);

    m_iconView = new DragFileIconView(window);
    m_iconView->setObjectName(QStringLiteral("icon"));
    m_iconView->setFixedSize(iconSize, iconSize);
    m_iconView->setToolTip(localized("Drag these files into your mail"));

    auto *message = new QLabel(localized("Drag these files into your mail:"), window);
    message->setWordWrap(true);
    m_fileListField = new QLabel(window);
    m_fileListField->setObjectName(QStringLiteral("fileList"));
    // Plain text keeps a file name containing markup characters from being rendered as rich text.
    m_fileListField->setTextFormat(Qt::PlainText);
    m_fileListField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fileListField->setWordWrap(true);

    m_okButton = new QPushButton(localized("OK"), window);
    m_okButton->setObjectName(QStringLiteral("ok"));
    QObject::connect(m_okButton, &QPushButton::clicked, this,
                     [this] { okPressedAction(m_okButton); });

    auto *layout = new QGridLayout(window);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(8);
    layout->addWidget(m_iconView, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(message, 0, 1);
    layout->addWidget(m_fileListField, 1, 1);
    layout->addWidget(m_okButton, 2, 1, Qt::AlignRight);
    window->resize(360, 140);

    setWindow(window);
    updateFileListField();
}

void VKTFeedbackDragFileWindowController::windowDidLoad()
{
    // The image is kept as a member because startDrag() uses it again as the drag image. It can
    // only be put on the label here, once loadWindow() has created m_iconView.
    m_dragImage = multipleDocumentsImage();
    m_iconView->setPixmap(m_dragImage);
}

QLabel *VKTFeedbackDragFileWindowController::iconView()
{
    window();
    return m_iconView;
}

QLabel *VKTFeedbackDragFileWindowController::fileListField()
{
    window();
    return m_fileListField;
}

QPushButton *VKTFeedbackDragFileWindowController::okButton()
{
    window();
    return m_okButton;
}

void VKTFeedbackDragFileWindowController::updateFileListField()
{
    QStringList names;
    // The label shows bare names and the tool tip full paths: "/tmp/a/notes.txt" appears as
    // "notes.txt". Files of the same name in different folders can be told apart by the tool tip.
    for (const QString &path : std::as_const(m_filelist))
        names << QFileInfo(path).fileName();
    m_fileListField->setText(names.join(u'\n'));
    m_fileListField->setToolTip(m_filelist.join(u'\n'));
}

void VKTFeedbackDragFileWindowController::mouseDown(const QPoint &point)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // Calling iconView() loads the window if needed. The icon is a direct child of the window, so
    // its geometry() is in the same coordinates as point and the two can be compared.
    QLabel *icon = iconView();
    if (m_filelist.isEmpty() || !icon->geometry().contains(point)) {
        Platform::Application::shared().beep();
        return;
    }
    // The image's centre sits near the pointer.
    startDrag(point - QPoint(dragImageOffset, dragImageOffset));
}

void VKTFeedbackDragFileWindowController::dragFiles()
{
    mouseDown(iconView()->geometry().center());
}

void VKTFeedbackDragFileWindowController::okPressedAction(QObject *sender)
{
    window()->performClose(sender);
}

void VKTFeedbackDragFileWindowController::startDrag(const QPoint &imageOrigin)
{
    // A starter set on this controller returns before the pasteboard is touched, so the drag
    // pasteboard keeps its contents.
    if (m_dragStarter) {
        m_dragStarter(m_filelist, imageOrigin);
        return;
    }
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    // Cleared first, so files of an earlier drag are not offered along with the new ones.
    pasteboard->clearContents();
    QList<QVariant> urls;
    for (const QString &path : std::as_const(m_filelist))
        urls << QVariant(QUrl::fromLocalFile(path));
    pasteboard->writeObjects(urls);

    // The runner is copied under the lock and called without it. A drag can last long, and a
    // runner that called setDragRunner() would otherwise deadlock on this non-recursive mutex.
    DragRunner runner;
    {
        QMutexLocker locker(&g_dragRunnerMutex);
        runner = g_dragRunner;
    }
    QLabel *source = iconView();
    Platform::DraggingSession session(this, pasteboard, source);
    // The real drag places the image by its hot spot, its centre under the pointer.
    if (runner)
        runner(session, source, m_dragImage);
    else
        session.run(source, m_dragImage, QPoint(m_dragImage.width() / 2, m_dragImage.height() / 2));
}

void VKTFeedbackDragFileWindowController::windowWillClose(Platform::Window *closing)
{
    VKTWindowController::windowWillClose(closing);
    // Only this controller's own window counts; the closing of another one must not end the run.
    if (closing != window())
        return;
    if (m_runningModal)
        m_closedDuringRun = true;
    // Closing ends a modal run of this window, also one begun with runModalForWindow(), with 1.
    if (Platform::RunLoop::main().modalWindow() == closing)
        Platform::RunLoop::main().stopModalWithCode(Platform::ModalResponseOK);
}

VKTFeedbackDragFileWindowController::ModalEnd
VKTFeedbackDragFileWindowController::runModal(const std::function<bool()> &isCancelled)
{
    TAVREL_ASSERT_MAIN_THREAD();
    Platform::Application &application = Platform::Application::shared();
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    // Both early checks come before window(), so a run that is already over does not even build
    // the window. Termination is tested first here, while in the loop cancelling comes first.
    if (application.isTerminationApproved())
        return ModalEnd::Terminated;
    if (cancelled())
        return ModalEnd::Cancelled;

    Platform::Window *shown = window();
    m_runningModal = true;
    // Reset for each run; a flag left from an earlier closing would end the new run on its first
    // pass.
    m_closedDuringRun = false;
    shown->makeKeyAndOrderFront();
    shown->activateWindow();

    Platform::RunLoop &runLoop = Platform::RunLoop::main();
    const Platform::RunLoop::ModalSession session = runLoop.beginModalSession(shown);
    ModalEnd end = ModalEnd::Closed;
    for (;;) {
        // A closed window is tested first, so it gives Closed even when a cancel arrives in the
        // same pass. The visibility test also catches a window that was hidden without being
        // closed.
        if (m_closedDuringRun || !shown->isVisible()) {
            end = ModalEnd::Closed;
            break;
        }
        if (cancelled()) {
            end = ModalEnd::Cancelled;
            break;
        }
        if (application.isTerminationApproved()) {
            end = ModalEnd::Terminated;
            break;
        }
        // A stop of the session (the window closing, or another stopModal) ends the run too.
        if (runLoop.runModalSession(session) != Platform::ModalResponseContinue) {
            // The stop code does not tell why the session ended, so the conditions are asked
            // again, and Closed is what remains when neither holds.
            end = cancelled()                         ? ModalEnd::Cancelled
                : application.isTerminationApproved() ? ModalEnd::Terminated
                                                      : ModalEnd::Closed;
            break;
        }
        // Waits for events for at most one step, so the callback is asked again even when the user
        // does nothing. It runs on the main thread on every pass, and a slow one would hold up the
        // window.
        runLoop.runOnceFor(Platform::RunLoopMode::ModalPanel, modalRunStep);
    }
    runLoop.endModalSession(session);
    // Cleared before closeWindow(), so the closing done here is not recorded as one that happened
    // during the run.
    m_runningModal = false;
    if (shown->isVisible())
        shown->closeWindow();
    return end;
}
