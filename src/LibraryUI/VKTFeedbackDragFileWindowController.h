#pragma once

#include "Platform/AppKit/DragOperation.h"
#include "Platform/AppKit/DraggingSource.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

#include <QPixmap>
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
    pasteboard, the file-names type derived from them), with the multiple-documents image; a press
    elsewhere in the window, or on the icon while the list is empty, only beeps. Closing the window
    (its title-bar button or OK) ends a modal run of it.

        auto &controller = VKTFeedbackDragFileWindowController::sharedInstance();
        controller.setFilelist(paths);
        controller.runModal(isCancelled);   // until closed, cancelled or terminating

    The mail action reaches the shared instance through the presenter that
    installAttachmentWindowPresenter() installs (VKTCreateMailWithAttachmentsAction).

    \note Main thread only.
*/
class VKTFeedbackDragFileWindowController : public Platform::WindowController,
                                            public Platform::DraggingSource
{
    Q_OBJECT

public:
    // Why a modal run ended.
    enum class ModalEnd { Closed, Cancelled, Terminated };

    explicit VKTFeedbackDragFileWindowController(QObject *parent = nullptr);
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

    // The press on the icon: drags the listed files, or beeps with none.
    void dragFiles();

    // The widgets, for the window's tests.
    QLabel *iconView();
    QLabel *fileListField();
    QPushButton *okButton();

    // Starts the real drag of \a session from \a source (DraggingSession::run with QDrag) and
    // returns the operation performed; tests replace it. An empty runner restores the real one.
    using DragRunner = std::function<Platform::DragOperation(
        Platform::DraggingSession &session, QWidget *source, const QPixmap &image)>;
    static void setDragRunner(DragRunner runner);

    void windowWillClose(Platform::Window *window) override;

protected:
    void loadWindow() override;

private:
    void updateFileListField();

    QStringList m_filelist;
    QLabel *m_iconView = nullptr;
    QLabel *m_fileListField = nullptr;
    QPushButton *m_okButton = nullptr;
    QPixmap m_dragImage;
    bool m_runningModal = false;
    bool m_closedDuringRun = false;
};
