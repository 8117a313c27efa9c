#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

/*!
    \brief A small window from which the user drags the support files of a feedback mail into a
    mail message, for when the mail program could not attach them itself.

    A press on the drag icon starts a drag of the listed paths (as file URLs, the form file
    managers and mail programs take); a press outside the icon, or with no files listed, beeps.
    Closing the window (its close button or OK) stops an application-modal run with code 1, so a
    caller that runs the window modally continues.

    \note Main thread. One shared instance per process; every use replaces its file list.
*/
class VKTFeedbackDragFileWindowController : public Platform::WindowController
{
    Q_OBJECT

public:
    // Starts the drag of \a paths with the image centred near \a point (window coordinates).
    using DragStarter = std::function<void(const QStringList &paths, const QPoint &point)>;

    explicit VKTFeedbackDragFileWindowController(const QStringList &fileList = {},
                                                 QObject *parent = nullptr);
    ~VKTFeedbackDragFileWindowController() override;

    static VKTFeedbackDragFileWindowController &sharedInstance();

    QStringList filelist() const { return m_filelist; }
    void setFilelist(const QStringList &paths) { m_filelist = paths; }

    void okPressedAction(QObject *sender);
    // A press at \a point in the content view's coordinates.
    void mouseDown(const QPoint &point);
    void windowWillClose(Platform::Window *window) override;

    QLabel *dragIcon() const { return m_dragIcon; }
    // Replaces the real drag (QDrag), for tests; null restores it.
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startDrag(const QStringList &paths, const QPoint &point);

    QStringList m_filelist;
    QPointer<QLabel> m_dragIcon;
    DragStarter m_dragStarter;
};
