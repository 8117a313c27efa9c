#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/DragOperation.h"
#include "Platform/AppKit/DraggingSource.h"
#include "Platform/AppKit/Window.h"

#include <QPixmap>
#include <QPoint>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace Platform {
class DraggingSession;
} // namespace Platform

/*!
    \brief The small window from which the user drags the attachments of a new mail into the mail
    program, when the mail program was opened with a "mailto:" link that cannot carry files.

    The window shows an icon standing for the files, the names of the files and an OK button. A
    mouse press on the icon drags the listed files as file URLs (one item per file on the "drag"
    pasteboard, the file-names type derived from them), with the multiple-documents image centred
    near the pointer; a press elsewhere in the window, or on the icon while the list is empty, only
    beeps. Closing the window (its title-bar button or OK) ends a modal run of it, a loop of
    Application::runModalForWindow() with code 1 (ModalResponseOK).

        auto &controller = VKTFeedbackDragFileWindowController::sharedInstance();
        controller.setFilelist(paths);
        controller.runModal(isCancelled);   // until closed, cancelled or terminating

    The mail action reaches the shared instance through the presenter that
    installAttachmentWindowPresenter() installs (VKTCreateMailWithAttachmentsAction).

    \note Main thread only.
*/
class VKTFeedbackDragFileWindowController : public VKTWindowController,
                                            public Platform::DraggingSource
{
    Q_OBJECT

public:
    // Why a modal run ended.
    enum class ModalEnd { Closed, Cancelled, Terminated };

    // The interface name (windowNibName()) is the class name; the window is built in code.
    explicit VKTFeedbackDragFileWindowController(const QStringList &fileList = {},
                                                 QObject *parent = nullptr);
    ~VKTFeedbackDragFileWindowController() override;

    // The one drag window of the program; made on first use, never deleted.
    static VKTFeedbackDragFileWindowController &sharedInstance();
    // Makes the shared instance the attachment window of VKTCreateMailWithAttachmentsAction.
    static void installAttachmentWindowPresenter();

    QStringList filelist() const { return m_filelist; }
    // The paths offered for dragging, in this order; the window shows their file names.
    void setFilelist(const QStringList &paths);

    /*!
        Shows the window in front, makes it key and runs it modally until the first of: the window
        closes, \a isCancelled answers true, or the application's termination is approved (the
        run loop wakes at least every 0.1 s to ask). A window still open at the end is closed. When
        the run is cancelled or termination is approved already, the window is not shown.
    */
    ModalEnd runModal(const std::function<bool()> &isCancelled = {});
    bool isRunningModal() const { return m_runningModal; }

    // A press at \a point in the window's coordinates: on the icon it drags the listed files, with
    // none listed or outside the icon it beeps.
    void mouseDown(const QPoint &point);
    // The press on the icon's centre.
    void dragFiles();
    // Closes the window (the OK button).
    void okPressedAction(QObject *sender);

    // The widgets, for the window's tests.
    QLabel *iconView();
    QLabel *dragIcon() { return iconView(); }
    QLabel *fileListField();
    QPushButton *okButton();

    // Starts the real drag of \a session from \a source (DraggingSession::run with QDrag) and
    // returns the operation performed; tests replace it. An empty runner restores the real one.
    using DragRunner = std::function<Platform::DragOperation(
        Platform::DraggingSession &session, QWidget *source, const QPixmap &image)>;
    static void setDragRunner(DragRunner runner);
    // Replaces the whole drag, pasteboard included, for this controller: gets the listed paths and
    // the image's origin, the press moved by (-16, -16). An empty starter restores the real drag.
    using DragStarter = std::function<void(const QStringList &paths, const QPoint &point)>;
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }

    void windowWillClose(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void updateFileListField();
    void startDrag(const QPoint &imageOrigin);

    QStringList m_filelist;
    QLabel *m_iconView = nullptr;
    QLabel *m_fileListField = nullptr;
    QPushButton *m_okButton = nullptr;
    QPixmap m_dragImage;
    DragStarter m_dragStarter;
    bool m_runningModal = false;
    bool m_closedDuringRun = false;
};
