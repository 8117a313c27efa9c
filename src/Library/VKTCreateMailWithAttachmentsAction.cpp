/*
 * Hands a mail to the desktop by one of two routes, a mail program that accepts files or a
 * "mailto:" link. With the link, files are offered in a separate window for dragging, and that
 * window comes from a process-wide presenter installed elsewhere. The mail program is called
 * directly from the performing thread, while link and window go through performUserInteraction().
 * Cancellation is polled from the run's progress monitor before the mail opens and again
 * afterwards.
 */
#include "Library/VKTCreateMailWithAttachmentsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Process/MailComposer.h"
#include "Platform/Text/StringFormat.h"

#include <QMutex>

using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

// Guards the presenter below, which may be set on one thread and read on another.
QMutex g_attachmentWindowMutex;
VKTCreateMailWithAttachmentsAction::AttachmentWindowPresenter g_attachmentWindowPresenter;

} // namespace

VKTCreateMailWithAttachmentsAction::VKTCreateMailWithAttachmentsAction(
    const QString &recipient, const QString &subject, const QString &body,
    const QList<QUrl> &attachments)
    : m_recipient(recipient)
    , m_subject(subject)
    , m_body(body)
    , m_attachments(attachments)
{
    TAVREL_ASSERT(!recipient.isEmpty(), u"email recipient not set"_s);
    TAVREL_ASSERT(!subject.isEmpty(), u"subject not set"_s);
    TAVREL_ASSERT(!body.isEmpty(), u"bodyText not set"_s);
    // An empty list passes, since a mail without files is allowed.
    for (const QUrl &attachment : attachments)
        TAVREL_ASSERT(attachment.isLocalFile(), u"attachments must be URLs"_s);
}

VKTCreateMailWithAttachmentsAction::~VKTCreateMailWithAttachmentsAction() = default;

bool VKTCreateMailWithAttachmentsAction::requiresLibrary() const
{
    return false;
}

bool VKTCreateMailWithAttachmentsAction::requiresProject() const
{
    return false;
}

QString VKTCreateMailWithAttachmentsAction::className() const
{
    return u"VKTCreateMailWithAttachmentsAction"_s;
}

// Replaces the earlier presenter; passing an empty function removes the window again.
void VKTCreateMailWithAttachmentsAction::setAttachmentWindowPresenter(
    AttachmentWindowPresenter presenter)
{
    QMutexLocker locker(&g_attachmentWindowMutex);
    g_attachmentWindowPresenter = std::move(presenter);
}

bool VKTCreateMailWithAttachmentsAction::showEmailAndAttachmentDragWindow(Error *error)
{
    // The attachment list stays empty because a link cannot carry files; they go to the window
    // instead.
    const Platform::MailMessage message { m_recipient, m_subject, m_body, {} };
    if (!Platform::MailComposer::openMailtoLink(message, error))
        return false;
    // The presenter is copied under the lock and called after it is released. It blocks until its
    // window closes, and holding the mutex that long would stall setAttachmentWindowPresenter().
    AttachmentWindowPresenter presenter;
    {
        QMutexLocker locker(&g_attachmentWindowMutex);
        presenter = g_attachmentWindowPresenter;
    }
    if (presenter) {
        QStringList paths;
        for (const QUrl &attachment : std::as_const(m_attachments))
            paths << attachment.toLocalFile();
        VKTProgressMonitor *monitor = m_monitor;
        // The callback holds the bare monitor pointer, so the monitor must outlive the window.
        // Without a monitor it answers false and only the user or the application's end closes the
        // window.
        presenter(paths, [monitor] { return monitor && monitor->isCancelled(); });
    }
    return true;
}

VKTActionResultPtr VKTCreateMailWithAttachmentsAction::performWithContext(VKTActionContext &context)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    m_monitor = monitor;
    auto cancelled = [monitor] { return monitor && monitor->isCancelled(); };

    const bool mailProgram = Platform::MailComposer::canAttachFiles();
    // Only files without a program to take them lead here. No files, or a program that attaches
    // them, go on to the shared path below.
    if (!mailProgram && !m_attachments.isEmpty()) {
        // The link cannot carry the files: the user drags them into the mail.
        m_body = Platform::stringWithFormat(
            u"(%@)\n\n\n\n%@"_s,
            { VKTLocalization::VKTLocalizedString(
                  "drag the info files from Tavrel into this mail and write your message here",
                  u"drag the info files from Tavrel into this mail and write your message here"_s),
              m_body });
        bool stopped = false;
        Error error;
        bool opened = false;
        // The block writes to locals by reference and they are read right after the call, so this
        // relies on the block having finished by then.
        context.performUserInteraction([&] {
            // Asked again inside the block, because the run may be cancelled while the block waits
            // for its turn.
            if (cancelled()) {
                stopped = true;
                return;
            }
            opened = showEmailAndAttachmentDragWindow(&error);
        });
        // Cancelling can also close the window after the link was opened, so the monitor is asked
        // once more and Cancelled wins over an error.
        if (stopped || cancelled())
            return VKTActionResult::cancelled();
        if (!opened)
            return VKTActionResult::failureWithError(error);
        return VKTActionResult::unchanged();
    }

    // The last check before a mail program is started.
    if (cancelled())
        return VKTActionResult::cancelled();
    Platform::MailMessage message { m_recipient, m_subject, m_body, {} };
    for (const QUrl &attachment : std::as_const(m_attachments))
        message.attachmentPaths << attachment.toLocalFile();
    Error error;
    if (mailProgram) {
        m_sharingServiceSucessful = Platform::MailComposer::composeWithMailProgram(message, &error);
    } else {
        bool stopped = false;
        context.performUserInteraction([&] {
            if (cancelled()) {
                stopped = true;
                return;
            }
            m_sharingServiceSucessful = Platform::MailComposer::openMailtoLink(message, &error);
        });
        // Only a stop before the link was opened counts here; otherwise a failure to open it would
        // be hidden by a later cancel.
        if (stopped)
            return VKTActionResult::cancelled();
    }
    if (!m_sharingServiceSucessful) {
        m_sharingServiceError = error;
        return VKTActionResult::failureWithError(error);
    }
    return cancelled() ? VKTActionResult::cancelled() : VKTActionResult::unchanged();
}
