#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class VKTProgressMonitor;

/*!
    \brief Opens a new mail with recipient, subject, body and file attachments in the user's mail
    program (Platform::MailComposer).

    With a mail program that takes attachments (xdg-email) the mail is handed over with its files,
    the body as it is. Without one, and with attachments, the body gets the note to drag the
    files into the mail, the "mailto:" link (recipient, subject and body, all encoded) is opened
    on the main thread, and the attachment window the widget layer installs shows the files until
    it is closed; headless there is none and nothing waits. Without attachments the link alone.

    Unchanged once the mail was handed over (Cancelled when the monitor was cancelled meanwhile);
    Cancelled, with no mail, when cancelled before; a failure with the composer's error when no
    mail program took the mail (the design would report the link path as done even then).

    \note Needs neither a library nor a project context. The pipeline's background thread: the
    link and the window are handed to the main thread (VKTActionContext::performUserInteraction).
*/
class VKTCreateMailWithAttachmentsAction : public VKTAction
{
public:
    // Hard assertions: "email recipient not set", "subject not set", "bodyText not set",
    // "attachments must be URLs" (an attachment that is no file URL).
    VKTCreateMailWithAttachmentsAction(const QString &recipient, const QString &subject,
                                       const QString &body, const QList<QUrl> &attachments);
    ~VKTCreateMailWithAttachmentsAction() override;

    QString recipient() const { return m_recipient; }
    QString subject() const { return m_subject; }
    QString body() const { return m_body; }
    QList<QUrl> attachments() const { return m_attachments; }
    bool sharingServiceSucessful() const { return m_sharingServiceSucessful; }
    Platform::Error sharingServiceError() const { return m_sharingServiceError; }

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The "mailto:" link and the attachment window; main thread.
    bool showEmailAndAttachmentDragWindow(Platform::Error *error = nullptr);

    // The attachment window: shows the files' paths and returns once the window is closed, the
    // run is cancelled (the callback answers true) or the application terminates. Main thread;
    // process-wide; none: no window.
    using AttachmentWindowPresenter
        = std::function<void(const QStringList &paths, const std::function<bool()> &isCancelled)>;
    static void setAttachmentWindowPresenter(AttachmentWindowPresenter presenter);

private:
    QString m_recipient;
    QString m_subject;
    QString m_body;
    QList<QUrl> m_attachments;
    bool m_sharingServiceSucessful = false;
    Platform::Error m_sharingServiceError;
    // The run's monitor, while it performs.
    VKTProgressMonitor *m_monitor = nullptr;
};
