#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class VKTProgressMonitor;
class QStringDecoder;

namespace Platform {
class ChildProcess;
} // namespace Platform

// The user defaults the bridge reads each time it prepares a child.
inline const QString VKTMonoLoggingDefaultsKey = QStringLiteral("VKTMonoLogging");
inline const QString VKTConverterTimeLimitDefaultsKey = QStringLiteral("VKTConverterTimeLimit");
// How long the program's warm office waits for its next document, in seconds (unset: 120; 0:
// none, each office document has an office of its own).
inline const QString VKTConverterOfficeIdleTimeDefaultsKey
    = QStringLiteral("VKTConverterOfficeIdleTime");
// Where tests put the converter program; else it is "VKTConverter" beside the application.
inline const char VKTConverterPathEnvironmentVariable[] = "VKT_CONVERTER_PATH";

/*!
    \brief The bridge to the converter program (tools/VKTConverter): one child per request, the
    request as an argument list, the child's standard output as reply lines; the base of the
    importers and writers.

    A run: prepareChild() (a new child, its environment, its pipes, empty buffers), then
    launchAndWait() with the request's arguments, which blocks the calling thread until the child
    has exited while the reply handlers run on it (processOutput() with the decoded standard
    output as it arrives, processErrorOutput() with the standard error). The exit status never
    decides: the replies do.

    Every file request has a request folder of its own (beginRequest(): a fresh private folder,
    mode 0700, the "temporary folder" argument, the child's working folder and TMPDIR); result
    files the child names are taken only from inside it (acceptsResultFile()). The folder goes at
    the next beginRequest(), endRequest() or with the bridge: callers store or move the result
    files before.

    The child's environment holds exactly XDG_CACHE_HOME (the font cache folder, created when
    missing), FONTCONFIG_FILE (a fonts.conf in that folder that includes the system's and keeps the
    cache there), HOME, PATH, LANG=C.UTF-8, TMPDIR (the request folder), VKT_OFFICE_IDLE_SECONDS
    (the idle time of the program's warm office: the user default "VKTConverterOfficeIdleTime", else
    120; 0 switches it off) and, only when the user default "VKTMonoLogging" is on,
    MONO_LOG_LEVEL=debug (the program then logs at debug level). The child leads a process group of
    its own, so that a cancel or the time limit ends what it started too. A run lasts at most its
    time limit (the user default "VKTConverterTimeLimit" in seconds when set above 0, else the
    subclass's default: 20 minutes for office documents and reports, 10 for sheets); a run past it
    is terminated and fails with 262 "Could not convert document.".

    The state of a run (documentState, errorCode, errorUserInfo, warnings) is written by the reply
    handlers and by the cancellation link (a monitor's Cancel, on the thread that presses it)
    under one lock, stateLock(); subclasses take it around their writes, but never while they
    wait for another thread (a prompt on the main thread, whose Cancel needs the lock).

    \note A bridge serves one run at a time, runs one after the other; launchAndWait() on any
    thread but the one that must stay responsive (the launch chain's version request is the
    exception the shell makes).
*/
class VKTConverter
{
public:
    // Values of documentState().
    enum DocumentState : quint64 {
        DocumentStateOpen = 0,
        DocumentStateFailed = 1,
        DocumentStateCancelled = 2,
        DocumentStateRunAgain = 3,
        DocumentStateFinished = 4,
        DocumentStateFinishedWithReturnOne = 5,
    };
    enum ErrorCode : quint64 {
        ErrorCodeConversionFailed = 262,
        ErrorCodePasswordRequired = 263,
    };
    // Default time limits of a run, in seconds.
    static constexpr qint64 DocumentTimeLimitSeconds = 20 * 60;
    static constexpr qint64 SheetTimeLimitSeconds = 10 * 60;
    // The version request runs while the application launches: a converter that does not
    // answer it at once must not hold the launch for a document's time.
    static constexpr qint64 VersionRequestTimeLimitSeconds = 10;
    // A reply line longer than this is dropped (logged once).
    static constexpr qsizetype MaximumLineBytes = 1 << 20;

    VKTConverter();
    virtual ~VKTConverter();
    VKTConverter(const VKTConverter &) = delete;
    VKTConverter &operator=(const VKTConverter &) = delete;

    // $VKT_CONVERTER_PATH when set, else "VKTConverter" in the application's folder.
    static QString converterPath();
    // The font cache folder (the user's cache folder for the application); not created here.
    static QString fontCacheFolderPath();
    // "Logs" in the application-support folder, the importers' "logpath".
    static QString logFolderPath();

    // The version request ("-showVersion"): runs it and waits; its output is logged. A program
    // that cannot start is logged as a warning ("Exception occurred: %1").
    void showVersion();
    // Starts the font-cache build ("-buildfontcache") and hands it to the installed holder,
    // unless the holder holds one already (running or ended) or there is no holder.
    void checkFontCache();
    // Ends the warm office the program keeps between runs ("-endWarmOffice"), when its state
    // file is there, and waits for it; the application calls it as it quits.
    void endWarmOffice();
    // The warm office's idle time the child is given, in seconds (0: none).
    static qint64 warmOfficeIdleSeconds();
    static constexpr qint64 DefaultWarmOfficeIdleSeconds = 120;
    static constexpr qint64 EndWarmOfficeTimeLimitSeconds = 30;

    quint64 documentState() const;
    quint64 errorCode() const;
    QVariantMap errorUserInfo() const;
    QStringList warnings() const;

    // The progress monitor of the run; not owned (weak).
    VKTProgressMonitor *monitor() const { return m_monitor; }
    void setMonitor(VKTProgressMonitor *monitor) { m_monitor = monitor; }
    // The caller's list that result files are added to; not owned (weak).
    QList<QUrl> *images() const { return m_images; }
    void setImages(QList<QUrl> *images) { m_images = images; }

    // The folder of the current request; empty before beginRequest().
    QString requestFolderPath() const { return m_requestFolder; }
    // A fresh request folder (the previous one goes). False with the error when none could be
    // made.
    bool beginRequest(Platform::Error *error = nullptr);
    // Removes the request folder with everything in it.
    void endRequest();
    // Whether \a path (relative paths are taken in the request folder) names a regular file,
    // not a link, whose canonical path lies inside the request folder. A refused path is logged.
    bool acceptsResultFile(const QString &path) const;

    // --- The argument forms of the requests ---

    // The target path of a spreadsheet or report request: percent-encoded with the characters
    // allowed in URL paths, then every "'" as "%27".
    static QString encodedTargetPath(const QString &path);
    // An import: the input, the request folder, "logpath='…'", the mode (alone, "mode=," or
    // "mode=;" for a comma or semicolon separator), the encoding argument, "password=-" (the
    // password itself goes on standard input), "originalFile='…'", "application='MacOS'",
    // "applicationVersion='…'".
    static QStringList importArguments(const QString &inputPath, const QString &requestFolder,
                                       const QString &logFolder, const QString &mode,
                                       QChar separator, const QString &encodingArgument,
                                       bool withPassword, const QString &originalFileName,
                                       const QString &applicationVersion);
    // A spreadsheet file: format 0 "writeExcelXML='…'", 1 "writeCSV='…'" and "delimiter=<c>",
    // 2 "writeOpenOffice='…'", any other none (the two positional arguments only).
    static QStringList spreadsheetArguments(const QString &workbookPath,
                                            const QString &requestFolder, quint64 format,
                                            const QString &targetPath, QChar delimiter);
    // A report: format 0 "exportDOC", 1 "exportDOCX", 2 "exportPDF", 3 "exportOpenOffice",
    // 4 "exportHTML" with the encoded target, 5 or more none.
    static QStringList reportArguments(const QString &reportPath, const QString &requestFolder,
                                       quint64 format, const QString &targetPath);
    // HTML to DOCX: "convertHTMLTo='…'" with the target as it is.
    static QStringList htmlToDocxArguments(const QString &htmlPath, const QString &requestFolder,
                                           const QString &targetPath);

    // --- Reading replies ---

    // Where \a marker stands in \a line, or -1.
    static qsizetype markerPosition(const QString &line, const QString &marker);
    // The text after the first \a marker of \a line; nothing when the line has none.
    static std::optional<QString> markerValue(const QString &line, const QString &marker);
    // A decimal integer after optional white space and an optional sign; 0 for anything else.
    static qint64 numberValue(const QString &text);
    // The percent-decoded path of a "url:" value; nothing when the encoding is not valid.
    static std::optional<QString> decodedPath(const QString &value);

protected:
    // A new child with the environment above, the program path, the request folder as its
    // working folder, empty output buffers and an empty rest.
    // A child bounded by timeLimitMilliseconds(), or by \a timeLimit when given.
    void prepareChild(std::optional<qint64> timeLimit = std::nullopt);
    // The time limit the last prepared child was given (0: none).
    qint64 preparedTimeLimitMilliseconds() const { return m_preparedTimeLimitMilliseconds; }
    // Launches the prepared child with \a arguments (never logged; \a standardInput written to
    // the child and closed, never logged) and waits for its exit while the handlers run. False,
    // with \a error filled, when it could not start. A run past its time limit answers true
    // with runTimedOut() set and the state failed with 262.
    bool launchAndWait(const QStringList &arguments,
                       const std::optional<QByteArray> &standardInput = std::nullopt,
                       Platform::Error *error = nullptr);
    bool runTimedOut() const { return m_timedOut; }
    // The time limit of this bridge's runs when the user default sets none.
    void setDefaultTimeLimitMilliseconds(qint64 milliseconds)
    {
        m_defaultTimeLimitMilliseconds = milliseconds;
    }
    qint64 timeLimitMilliseconds() const;
    void setVersionRequestTimeLimitMilliseconds(qint64 milliseconds)
    {
        m_versionRequestTimeLimitMilliseconds = milliseconds;
    }

    // Standard-output text as it arrives (UTF-8, a character cut by a read completed by the
    // next, bytes that are not UTF-8 as U+FFFD). The base logs it at info level.
    virtual void processOutput(const QString &text);
    // Standard-error text; the base drops it.
    virtual void processErrorOutput(const QString &text);

    // Line assembly: the rest of the last text in front of \a text, split at line feeds; the
    // complete lines in order (a "\r" before the line feed removed). What follows the last line
    // feed becomes the new rest, so a last reply without a line feed is never handled. A line
    // longer than MaximumLineBytes is dropped with a warning.
    QStringList completeLines(const QString &text);
    QString rest() const { return m_rest; }
    void clearRest();

    // The font-cache wait of every file request: checkFontCache(); when the held build is
    // running, the monitor's task is named "initial (re)building caches, this may take some
    // time" and the call waits for it; when it has ended, the holder's task is cleared. Answers
    // the task name shown before the wait (to restore), or nothing when it did not wait.
    std::optional<QString> waitForFontCache();

    // The cancellation link: when the monitor's cancel flag turns on, under the lock: state 2,
    // the monitor's task ended when units are open, error 262 "Import cancelled by user. (Error
    // code: 262)", the child terminated.
    void startObservationOfProgressMonitor();
    void stopObservationOfProgressMonitor();
    // Terminates the running child (its group). Any thread.
    void terminateChild();

    QRecursiveMutex &stateLock() const { return m_stateLock; }

    // The run state; written under stateLock().
    QString m_inputFile;
    quint64 m_documentState = DocumentStateOpen;
    quint64 m_errorCode = 0;
    QVariantMap m_errorUserInfo;
    QStringList m_warnings;
    quint64 m_unitsToFinish = 0;
    QString m_completeOutput;
    QString m_completeErrorOutput;

private:
    QStringList childEnvironment() const;
    void cancelRun();

    mutable QRecursiveMutex m_stateLock;
    std::unique_ptr<Platform::ChildProcess> m_child;
    std::unique_ptr<QStringDecoder> m_outputDecoder;
    std::unique_ptr<QStringDecoder> m_errorDecoder;
    QString m_rest;
    bool m_droppingLongLine = false;
    bool m_timedOut = false;
    qint64 m_defaultTimeLimitMilliseconds = DocumentTimeLimitSeconds * 1000;
    qint64 m_versionRequestTimeLimitMilliseconds = VersionRequestTimeLimitSeconds * 1000;
    qint64 m_preparedTimeLimitMilliseconds = 0;
    QString m_requestFolder;
    VKTProgressMonitor *m_monitor = nullptr;
    QList<QUrl> *m_images = nullptr;
    VKTProgressMonitor *m_observedMonitor = nullptr;
    quint64 m_monitorObservation = 0;
    // What the monitor's observer reaches; cut (under its lock) when the observation goes, so
    // that a cancel already on its way to the bridge finds nothing once that has returned.
    struct CancellationLink;
    std::shared_ptr<CancellationLink> m_cancellationLink;
};
