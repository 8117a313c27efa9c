/*
 * Hands a mail to the desktop, either by running the mail program with attachments or by opening a
 * mailto link. Both ways build the link in mailtoURL(), which refuses unusable recipients and
 * percent-encodes the text. Programs run in runMailProgram(), on a detached thread with a bounded
 * wait, so a caller is not held up for as long as a mail window stays open. The replaceable
 * program path and link opener are process-wide and share one mutex.
 */
#include "Platform/Process/MailComposer.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Process/ChildProcess.h"

#include <QMutex>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Guards the two overrides below and is held only to copy or replace them, not while a program or
// an opener runs.
QMutex g_mailComposerMutex;
// Without a value the program is searched for; a value that is an empty path makes
// composeWithMailProgram() report that none is installed.
std::optional<QString> g_mailProgramPathOverride;
MailComposer::URLOpener g_mailURLOpener;

// A filter, not a full address check: no "@" is required. Comma and question mark are refused
// because in a mailto link they separate recipients and start the header fields, so "a,b" fails.
bool isAcceptableMailRecipient(const QString &recipient)
{
    if (recipient.isEmpty() || recipient.startsWith(u'-'))
        return false;
    for (const QChar c : recipient)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u',' || c == u'?')
            return false;
    return true;
}

// The result of one run of a program, shared with the thread that waits for it.
struct MailProgramRun
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool launched = false;
    Error launchError;
    int status = 0;
    bool bySignal = false;
    QByteArray lastErrorLine;
};

// Runs \a program with \a arguments on a thread of its own and waits for its exit, at most
// MailComposer::mailProgramTimeout ms; a program still running then counts as started.
bool runMailProgram(const QString &program, const QStringList &arguments, Error *error)
{
    // Shared ownership keeps the result alive for the thread when the caller has stopped waiting
    // and returned.
    auto run = std::make_shared<MailProgramRun>();
    std::thread([run, program, arguments] {
        ChildProcess child;
        child.setExecutablePath(program);
        child.setArguments(arguments);
        // Called from within waitUntilExit() on this same thread, before the lock below is taken,
        // so locking here cannot deadlock.
        child.setStandardErrorLineHandler([&run](const QByteArray &line) {
            std::lock_guard lock(run->mutex);
            // Blank lines are skipped so that a trailing one does not replace the message shown to
            // the user.
            if (!line.trimmed().isEmpty())
                run->lastErrorLine = line;
        });
        Error launchError;
        const bool launched = child.launch(&launchError);
        if (launched)
            child.waitUntilExit();
        std::lock_guard lock(run->mutex);
        run->launched = launched;
        run->launchError = launchError;
        // After a failed launch these are the defaults, status 0 and a normal exit, which look
        // like success; the waiting side therefore tests launched first.
        run->status = child.terminationStatus();
        run->bySignal
            = child.terminationReason() == ChildProcess::TerminationReason::UncaughtSignal;
        run->done = true;
        run->finished.notify_all();
    }).detach();

    // The predicate is checked under the lock before sleeping, so a program that has already
    // finished is not missed and a spurious wakeup does not end the wait.
    std::unique_lock lock(run->mutex);
    if (!run->finished.wait_for(lock, std::chrono::milliseconds(MailComposer::mailProgramTimeout),
                                [&] { return run->done; })) {
        // A failure after this point no longer reaches the caller. The message is below the
        // category's default level and shows only when info is enabled.
        TAVREL_LOG(lcPlatformSystem, Info) << program << "is still running; taken as started";
        return true;
    }
    if (!run->launched)
        return setError(error, run->launchError);
    if (run->status == 0 && !run->bySignal)
        return true;
    const QString message = QString::fromUtf8(run->lastErrorLine).trimmed();
    // Gives, for example, "/usr/bin/xdg-email failed with status 3: no client". The three values
    // are substituted together, so a "%1" inside the error line is left alone.
    const QString description = u"%1 failed with status %2%3"_s.arg(
        program, QString::number(run->status), message.isEmpty() ? QString() : u": "_s + message);
    // For a child ended by a signal the status is the signal number, so the choice of error code
    // below also tests bySignal: signal 2 must not read as a missing file.
    TAVREL_LOG(lcPlatformSystem, Warning).noquote() << description;
    // xdg-email's status 2: a file to attach does not exist.
    return setError(
        error,
        Error::make(CocoaErrorDomain,
                    run->status == 2 && !run->bySignal ? FileNoSuchFileError : FileReadUnknownError,
                    description, { { FilePathErrorKey, program } }));
}

} // namespace

QString MailComposer::mailProgramPath()
{
    {
        QMutexLocker locker(&g_mailComposerMutex);
        if (g_mailProgramPathOverride)
            return *g_mailProgramPathOverride;
    }
    // Searched anew on each call, outside the lock, so a program installed meanwhile is found.
    return QStandardPaths::findExecutable(u"xdg-email"_s);
}

void MailComposer::setMailProgramPath(std::optional<QString> path)
{
    QMutexLocker locker(&g_mailComposerMutex);
    g_mailProgramPathOverride = std::move(path);
}

void MailComposer::setURLOpener(URLOpener opener)
{
    QMutexLocker locker(&g_mailComposerMutex);
    g_mailURLOpener = std::move(opener);
}

std::optional<QUrl> MailComposer::mailtoURL(const MailMessage &message, Error *error)
{
    if (!isAcceptableMailRecipient(message.recipient)) {
        setError(
            error,
            Error::make(CocoaErrorDomain, FormattingError,
                        u"“%1” is not a mail address that can be used."_s.arg(message.recipient)));
        return std::nullopt;
    }
    // "@" stays readable; other reserved characters are encoded, such as "+" as "%2B".
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(message.recipient, "@");
    // Encoding each value keeps its own "&" from splitting the fields: the subject "A & B" becomes
    // "subject=A%20%26%20B". Empty values add no field, and without any the link has no "?".
    QByteArrayList fields;
    if (!message.subject.isEmpty())
        fields << "subject=" + QUrl::toPercentEncoding(message.subject);
    if (!message.body.isEmpty())
        fields << "body=" + QUrl::toPercentEncoding(message.body);
    if (!fields.isEmpty())
        encoded += '?' + fields.join('&');
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid()) {
        setError(
            error,
            Error::make(CocoaErrorDomain, FormattingError,
                        u"The mail to “%1” cannot be written as a link."_s.arg(message.recipient)));
        return std::nullopt;
    }
    return url;
}

std::optional<QStringList> MailComposer::mailProgramArguments(const MailMessage &message,
                                                              Error *error)
{
    // Validated first, so a refused recipient yields no argument list at all, and error is already
    // filled.
    const auto url = mailtoURL(message, error);
    if (!url)
        return std::nullopt;
    QStringList arguments = { u"--utf8"_s };
    for (const QString &path : message.attachmentPaths)
        arguments << u"--attach"_s << path;
    // The link comes last, after one "--attach" and path pair per file. FullyEncoded keeps the
    // escapes made in mailtoURL() intact.
    arguments << url->toString(QUrl::FullyEncoded);
    return arguments;
}

bool MailComposer::composeWithMailProgram(const MailMessage &message, Error *error)
{
    const QString program = mailProgramPath();
    if (program.isEmpty())
        return setError(error,
                        Error::make(CocoaErrorDomain, FileNoSuchFileError,
                                    u"No mail program is installed (xdg-email)."_s));
    const auto arguments = mailProgramArguments(message, error);
    if (!arguments)
        return false;
    return runMailProgram(program, *arguments, error);
}

// The link carries recipient, subject and body only; attachmentPaths is not read here.
bool MailComposer::openMailtoLink(const MailMessage &message, Error *error)
{
    const auto url = mailtoURL(message, error);
    if (!url)
        return false;
    URLOpener opener;
    {
        // Copied so that the opener runs unlocked and may itself call setURLOpener().
        QMutexLocker locker(&g_mailComposerMutex);
        opener = g_mailURLOpener;
    }
    // An installed opener replaces xdg-open entirely: when it returns false, that is the error,
    // with no fallback to the program.
    if (opener) {
        if (opener(*url))
            return true;
        return setError(
            error,
            Error::make(CocoaErrorDomain, FileReadUnknownError,
                        u"No mail program opened the link to “%1”."_s.arg(message.recipient)));
    }
    const QString program = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (program.isEmpty())
        return setError(error,
                        Error::make(CocoaErrorDomain, FileNoSuchFileError,
                                    u"No program opens mail links (xdg-open)."_s));
    return runMailProgram(program, { url->toString(QUrl::FullyEncoded) }, error);
}

} // namespace Platform
