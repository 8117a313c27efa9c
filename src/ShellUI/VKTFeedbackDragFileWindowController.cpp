/*
 * Lets the user carry a list of files into another program by dragging an icon in a small window
 * of fixed size. loadWindow() builds the widgets and makes the controller the event filter of both
 * window and icon, so a press goes from eventFilter() to mouseDown(), which beeps or hands the
 * list to startDrag(). The list is read at the press, so it can be replaced while the window is
 * loaded. OK and the close button both end in windowWillClose(), which stops the modal run.
 */
#include "ShellUI/VKTFeedbackDragFileWindowController.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString feedbackDragText(const char *text)
{
    return QCoreApplication::translate("VKTFeedbackDragFileWindowController", text);
}

QPixmap feedbackDragImage()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(64, 64);
}

} // namespace

VKTFeedbackDragFileWindowController::VKTFeedbackDragFileWindowController(
    const QStringList &fileList, QObject *parent)
    : Platform::WindowController(u"VKTFeedbackDragFileWindowController"_s, parent)
    , m_filelist(fileList)
{
    addActionHandler(u"okPressedAction:"_s, [this](QObject *s) { okPressedAction(s); });
}

VKTFeedbackDragFileWindowController::~VKTFeedbackDragFileWindowController() = default;

VKTFeedbackDragFileWindowController &VKTFeedbackDragFileWindowController::sharedInstance()
{
    // Made once (thread-safe static initialisation) and kept for the process: its window must
    // not outlive the application object at exit.
    static auto *shared = new VKTFeedbackDragFileWindowController;
    return *shared;
}

void VKTFeedbackDragFileWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(feedbackDragText("Attach Files"));
    auto *explanation = new QLabel(
        feedbackDragText("Drag the files into your mail message to attach them."), window);
    explanation->setWordWrap(true);
    m_dragIcon = new QLabel(window);
    m_dragIcon->setObjectName(u"dragIcon"_s);
    m_dragIcon->setFixedSize(64, 64);
    m_dragIcon->setAlignment(Qt::AlignCenter);
    auto *ok = new QPushButton(feedbackDragText("OK"), window);
    connect(ok, &QPushButton::clicked, this, [this, ok] { okPressedAction(ok); });

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(explanation);
    layout->addWidget(m_dragIcon, 0, Qt::AlignHCenter);
    layout->addWidget(ok, 0, Qt::AlignRight);
    window->setFixedSize(320, 200);
    window->installEventFilter(this);
    m_dragIcon->installEventFilter(this);
    setWindow(window);
}

void VKTFeedbackDragFileWindowController::windowDidLoad()
{
    m_dragIcon->setPixmap(feedbackDragImage());
}

bool VKTFeedbackDragFileWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isWindowLoaded()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto *press = static_cast<QMouseEvent *>(event);
        if (widget && (widget == window() || widget == m_dragIcon)) {
            // A press on the icon arrives in the icon's own coordinates and is converted to the
            // window's, in which geometry() is given. The 64-pixel icon is centred in a width of
            // 320, so its left edge is at 128 and a press at x = 10 inside it becomes 138.
            mouseDown(widget->mapTo(window(), press->position().toPoint()));
            return true;
        }
    }
    return Platform::WindowController::eventFilter(watched, event);
}

void VKTFeedbackDragFileWindowController::mouseDown(const QPoint &point)
{
    // Called only for its effect: it loads the window if need be, because m_dragIcon is null until
    // loadWindow() has run.
    window();
    if (m_filelist.isEmpty() || !m_dragIcon->geometry().contains(point)) {
        Platform::Application::shared().beep();
        return;
    }
    // The image's centre sits near the pointer.
    startDrag(m_filelist, point - QPoint(16, 16));
}

void VKTFeedbackDragFileWindowController::startDrag(const QStringList &paths, const QPoint &point)
{
    // A replacement starter ends the method here. The point serves it alone, since QDrag follows
    // the pointer by itself.
    if (m_dragStarter) {
        m_dragStarter(paths, point);
        return;
    }
    auto *mimeData = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mimeData->setUrls(urls);
    // Neither object is deleted here: the drag takes over the data, and Qt disposes of the drag.
    auto *drag = new QDrag(window());
    drag->setMimeData(mimeData);
    drag->setPixmap(feedbackDragImage());
    drag->setHotSpot(QPoint(16, 16));
    // Blocks in an event loop of its own until the drop or its cancellation. Copy is the only
    // action offered, so a target is not invited to move the files away.
    drag->exec(Qt::CopyAction);
}

void VKTFeedbackDragFileWindowController::okPressedAction(QObject *sender)
{
    window()->performClose(sender);
}

void VKTFeedbackDragFileWindowController::windowWillClose(Platform::Window *)
{
    Platform::Application::shared().stopModalWithCode(Platform::ModalResponseOK);
}
