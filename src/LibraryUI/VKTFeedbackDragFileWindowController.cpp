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
constexpr int iconSize = 64;

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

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

// The window: a press anywhere but on the icon and the button beeps.
class DragFileWindow : public Platform::Window
{
protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        Platform::Application::shared().beep();
        event->accept();
    }
};

// The icon: a press starts the drag.
class DragFileIconView : public QLabel
{
public:
    DragFileIconView(std::function<void()> pressed, QWidget *parent)
        : QLabel(parent)
        , m_pressed(std::move(pressed))
    { }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            m_pressed();
        else
            Platform::Application::shared().beep();
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

VKTFeedbackDragFileWindowController::VKTFeedbackDragFileWindowController(QObject *parent)
    : Platform::WindowController(nullptr, parent)
{ }

VKTFeedbackDragFileWindowController::~VKTFeedbackDragFileWindowController() = default;

VKTFeedbackDragFileWindowController &VKTFeedbackDragFileWindowController::sharedInstance()
{
    TAVREL_ASSERT_MAIN_THREAD();
    static VKTFeedbackDragFileWindowController *shared = new VKTFeedbackDragFileWindowController;
    return *shared;
}

void VKTFeedbackDragFileWindowController::installAttachmentWindowPresenter()
{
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
    m_filelist = paths;
    if (isWindowLoaded())
        updateFileListField();
}

void VKTFeedbackDragFileWindowController::loadWindow()
{
    auto *window = new DragFileWindow;
    window->setWindowTitle(localized("Attachments"));
    window->setWindowFlag(Qt::WindowStaysOnTopHint);

    m_dragImage = multipleDocumentsImage();
    m_iconView = new DragFileIconView([this] { dragFiles(); }, window);
    m_iconView->setObjectName(QStringLiteral("icon"));
    m_iconView->setFixedSize(iconSize, iconSize);
    m_iconView->setPixmap(m_dragImage);
    m_iconView->setToolTip(localized("Drag these files into your mail"));

    auto *message = new QLabel(localized("Drag these files into your mail:"), window);
    message->setWordWrap(true);
    m_fileListField = new QLabel(window);
    m_fileListField->setObjectName(QStringLiteral("fileList"));
    m_fileListField->setTextFormat(Qt::PlainText);
    m_fileListField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fileListField->setWordWrap(true);

    m_okButton = new QPushButton(localized("OK"), window);
    m_okButton->setObjectName(QStringLiteral("ok"));
    QObject::connect(m_okButton, &QPushButton::clicked, window,
                     [window] { window->performClose(); });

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
    for (const QString &path : std::as_const(m_filelist))
        names << QFileInfo(path).fileName();
    m_fileListField->setText(names.join(u'\n'));
    m_fileListField->setToolTip(m_filelist.join(u'\n'));
}

void VKTFeedbackDragFileWindowController::dragFiles()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_filelist.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    pasteboard->clearContents();
    QList<QVariant> urls;
    for (const QString &path : std::as_const(m_filelist))
        urls << QVariant(QUrl::fromLocalFile(path));
    pasteboard->writeObjects(urls);

    DragRunner runner;
    {
        QMutexLocker locker(&g_dragRunnerMutex);
        runner = g_dragRunner;
    }
    QWidget *source = iconView();
    Platform::DraggingSession session(this, pasteboard, source);
    if (runner)
        runner(session, source, m_dragImage);
    else
        session.run(source, m_dragImage, QPoint(iconSize / 2, iconSize / 2));
}

void VKTFeedbackDragFileWindowController::windowWillClose(Platform::Window *closing)
{
    if (closing != window())
        return;
    if (m_runningModal)
        m_closedDuringRun = true;
    // Closing ends a modal run of this window, also one begun with runModalForWindow().
    if (Platform::RunLoop::main().modalWindow() == closing)
        Platform::RunLoop::main().stopModal();
}

VKTFeedbackDragFileWindowController::ModalEnd
VKTFeedbackDragFileWindowController::runModal(const std::function<bool()> &isCancelled)
{
    TAVREL_ASSERT_MAIN_THREAD();
    Platform::Application &application = Platform::Application::shared();
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    if (application.isTerminationApproved())
        return ModalEnd::Terminated;
    if (cancelled())
        return ModalEnd::Cancelled;

    Platform::Window *shown = window();
    m_runningModal = true;
    m_closedDuringRun = false;
    shown->makeKeyAndOrderFront();
    shown->activateWindow();

    Platform::RunLoop &runLoop = Platform::RunLoop::main();
    const Platform::RunLoop::ModalSession session = runLoop.beginModalSession(shown);
    ModalEnd end = ModalEnd::Closed;
    for (;;) {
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
            end = cancelled()                         ? ModalEnd::Cancelled
                : application.isTerminationApproved() ? ModalEnd::Terminated
                                                      : ModalEnd::Closed;
            break;
        }
        runLoop.runOnceFor(Platform::RunLoopMode::ModalPanel, modalRunStep);
    }
    runLoop.endModalSession(session);
    m_runningModal = false;
    if (shown->isVisible())
        shown->closeWindow();
    return end;
}
