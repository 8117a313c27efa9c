#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Platform {

// A new mail as the user's mail program should open it.
struct MailMessage
{
    QString recipient;
    QString subject;
    QString body;
    QStringList attachmentPaths;
};

/*!
    \brief Hands a new mail to the user's mail program: with its attachments through
    "xdg-email" when that is installed, else as a "mailto:" link (which cannot carry files).

    Every part of the mail is percent-encoded into one "mailto:" URL, every character but the
    unreserved ones ("A–Z a–z 0–9 - . _ ~"; "@" too in the recipient): "&", "=", "+", "?" and line
    breaks in a subject or body cannot add header fields. A recipient that is empty, holds white
    space, control characters, "," or "?", or starts with "-" is refused (CocoaErrorDomain 2048).
    The program runs with an argument list (ChildProcess), never a shell:
    "xdg-email --utf8 --attach <file> … <mailto URL>"; the URL is the last argument and starts
    with "mailto:", so it is never taken for an option.

    xdg-email may stay until the mail program it started ends: its exit is awaited for at most
    mailProgramTimeout milliseconds on a thread of its own, and a program still running then
    counts as started (it is left to run). An exit status other than 0 is a failure
    (CocoaErrorDomain 4 for a missing attachment, status 2; FileReadUnknownError 256 otherwise,
    with the program's last error line).

    The "mailto:" link goes to the URL opener: the widget layer installs the workspace's
    (Workspace::openURL, on the main thread); without one it is "xdg-open" with the URL as its
    only argument, through ChildProcess as above.

    \note Any thread, except that the installed URL opener may ask for the main thread.
*/
class MailComposer
{
public:
    static constexpr int mailProgramTimeout = 15000;

    // The "xdg-email" on the search path, empty when there is none; or the path set for tests.
    static QString mailProgramPath();
    // A fixed path (empty: no mail program); nullopt searches the path again.
    static void setMailProgramPath(std::optional<QString> path);
    // Whether files can be attached: a mail program is installed.
    static bool canAttachFiles() { return !mailProgramPath().isEmpty(); }

    // The encoded "mailto:" URL of \a message (its attachments are not part of it).
    static std::optional<QUrl> mailtoURL(const MailMessage &message, Error *error = nullptr);
    // The mail program's arguments for \a message.
    static std::optional<QStringList> mailProgramArguments(const MailMessage &message,
                                                           Error *error = nullptr);

    // Runs the mail program with \a message and its attachments (false without one).
    static bool composeWithMailProgram(const MailMessage &message, Error *error = nullptr);
    // Opens the "mailto:" link of \a message (its attachments left out).
    static bool openMailtoLink(const MailMessage &message, Error *error = nullptr);

    using URLOpener = std::function<bool(const QUrl &url)>;
    // Process-wide; an empty opener restores "xdg-open".
    static void setURLOpener(URLOpener opener);
};

} // namespace Platform
