/*
 * Runs the converter program for one target file and turns the lines it prints into a result.
 * runWriter() resets what the last run left, opens a request, launches the child and waits. Output
 * passes through processOutput(), which cuts it into lines, to handleLine(), which records each
 * reply in the document state, the error fields and the count of open units. Once the wait is
 * over, runWriter() weighs those fields under stateLock(), hands back true or an error, and closes
 * the monitor task and the request on every path.
 */
#include "Conversion/VKTConverterWriter.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/ConversionLogging.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

VKTConverterWriter::VKTConverterWriter() = default;

VKTConverterWriter::~VKTConverterWriter() = default;

QUrl VKTConverterWriter::outputFile() const
{
    QMutexLocker locker(&stateLock());
    return m_outputFile;
}

void VKTConverterWriter::setOutputFile(const QUrl &url)
{
    QMutexLocker locker(&stateLock());
    m_outputFile = url;
}

// An "exception:" reply without a description sets the error code but adds nothing to the error
// info, so it does not fail the run by itself.
QString VKTConverterWriter::exceptionDescription(quint64) const
{
    return {};
}

bool VKTConverterWriter::acceptsOutputFile(const QString &path) const
{
    // Both sides are made absolute the same way before they are compared. Symbolic links are not
    // resolved, so the target reached through a link counts as another file.
    return QFileInfo(path).absoluteFilePath() == m_targetPath;
}

void VKTConverterWriter::runEnded(bool, const Platform::Error &, const QStringList &) { }

bool VKTConverterWriter::runWriter(const WriterRun &run, Platform::Error *error)
{
    clearRest();
    setMonitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                   ? VKTProgressMonitor::currentProgressMonitor()
                   : nullptr);
    // This one-unit task frames the whole run. A "max:" reply opens a second task inside it, and
    // each needs its own endTask().
    if (monitor())
        monitor()->beginTask(1);
    {
        // An entry left in the error info or the warnings from an earlier run would alone make
        // this one fail.
        QMutexLocker locker(&stateLock());
        m_errorUserInfo.clear();
        m_warnings.clear();
        m_errorCode = 0;
        m_unitsToFinish = 0;
        m_outputFile.clear();
        m_completeOutput.clear();
        m_completeErrorOutput.clear();
    }
    if (const std::optional<QString> shown = waitForFontCache();
        shown && monitor() && run.restoresTaskName)
        monitor()->setTaskName(*shown);
    {
        QMutexLocker locker(&stateLock());
        m_documentState = DocumentStateOpen;
    }

    // Set before the launch, because the argument builder may ask for targetPath() and
    // acceptsOutputFile() compares each "url:" reply with it.
    m_targetPath = QFileInfo(run.targetURL.toLocalFile()).absoluteFilePath();
    m_exceptionLogFormat = run.exceptionLogFormat;
    QStringList arguments;
    Platform::Error runError;
    bool launched = beginRequest(&runError);
    if (launched) {
        // The arguments need the request folder, so they wait for beginRequest(). If that fails,
        // the list stays empty and runEnded() receives it so.
        arguments = run.arguments(requestFolderPath());
        prepareChild();
        startObservationOfProgressMonitor();
        launched = launchAndWait(arguments, std::nullopt, &runError);
        stopObservationOfProgressMonitor();
    }

    Platform::Error handedBack;
    bool written = false;
    {
        QMutexLocker locker(&stateLock());
        if (!launched) {
            const QString description = runError.localizedDescription();
            m_errorCode = ErrorCodeConversionFailed;
            TAVREL_LOG(lcConversion, Warning).noquote() << m_exceptionLogFormat.arg(description);
            m_errorUserInfo.insert(VKTThrownExceptionErrorKey, description);
            // What the user reads: without it the alert shows only the domain and the code.
            m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, description);
        }
        // A finished run must have written its file: a "return: 0" alone is no document.
        if (m_documentState == DocumentStateFinished && m_errorUserInfo.isEmpty()
            && QFileInfo(m_targetPath).size() <= 0) {
            // size() is 0 for a file that does not exist, so one test covers a missing and an
            // empty target. The entry added here sends a finished run into the failure branch
            // below.
            m_errorCode = ErrorCodeConversionFailed;
            m_errorUserInfo.insert(
                Platform::LocalizedDescriptionKey,
                VKTLocalization::VKTLocalizedString("Could not convert document.",
                                                    u"Could not convert document."_s));
        }
        // What the user reads of a failure the program described in words ("exceptionInfo:"):
        // those words with the code, where nothing else described it (in one substitution, so
        // that a "%1" among the words stays).
        if (!m_errorUserInfo.contains(Platform::LocalizedDescriptionKey)) {
            // The words " Bad file " with code 262 give "Bad file (Error code: 262)" in the
            // untranslated format.
            const QString said = m_errorUserInfo.value(kVKTAsposeExceptionKey).toString().trimmed();
            if (!said.isEmpty())
                m_errorUserInfo.insert(Platform::LocalizedDescriptionKey,
                                       VKTLocalization::VKTLocalizedString("%@ (Error code: %llu)",
                                                                           u"%1 (Error code: %2)"_s)
                                           .arg(said, QString::number(m_errorCode)));
        }
        // The order of these branches decides the outcome: warnings come first, then error info,
        // and only then the finished state. A run with warnings therefore returns false even after
        // "return: 0".
        if (!m_warnings.isEmpty()) {
            QVariantMap info = m_errorUserInfo;
            info.insert(Platform::URLErrorKey, run.targetURL);
            info.insert(u"WARNINGS"_s, m_warnings);
            handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), info);
        } else if (!m_errorUserInfo.isEmpty()) {
            // A "return: 0" after an "exceptionInfo:" sets the state to finished again, but the
            // recorded info still fails the run here.
            QVariantMap info = m_errorUserInfo;
            info.insert(Platform::URLErrorKey, run.targetURL);
            handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), info);
        } else if (m_documentState == DocumentStateFinished) {
            written = true;
        } else {
            // The program ended without a conclusive reply (it crashed or said nothing).
            handedBack = Platform::Error(
                VKTErrorDomain, qint64(m_errorCode),
                { { Platform::LocalizedDescriptionKey,
                    VKTLocalization::VKTLocalizedString("Could not convert document.",
                                                        u"Could not convert document."_s) },
                  { Platform::URLErrorKey, run.targetURL } });
        }
    }
    // On success the caller's error is left untouched.
    if (!written)
        Platform::setError(error, handedBack);

    {
        // Units remain when the program stops short: "max: 5" and three "done: 1" replies leave 2,
        // so the inner task is ended here, before the outer one.
        QMutexLocker locker(&stateLock());
        // A cancel ended the task of the "max:" reply itself.
        if (m_unitsToFinish != 0 && monitor() && m_documentState != DocumentStateCancelled)
            monitor()->endTask();
        m_unitsToFinish = 0;
    }
    if (monitor())
        monitor()->endTask();
    setMonitor(nullptr);
    // Also reached when beginRequest() failed, as no path returns early.
    endRequest();
    // Called last, so an override finds no monitor and the request already ended.
    runEnded(written, handedBack, arguments);
    return written;
}

void VKTConverterWriter::processOutput(const QString &text)
{
    if (collectsOutput()) {
        QMutexLocker locker(&stateLock());
        m_completeOutput += text;
    }
    // handleLine() takes the lock itself for each line, so it is not held around the loop.
    for (const QString &line : completeLines(text))
        handleLine(line);
}

void VKTConverterWriter::processErrorOutput(const QString &text)
{
    // Error output is only kept as text; no replies are looked for in it.
    QMutexLocker locker(&stateLock());
    m_completeErrorOutput += text;
}

void VKTConverterWriter::handleLine(const QString &line)
{
    // Indexed by the value of Reply, so the order must match the enumeration: Reply::URL is 3 and
    // markers[3] is "url:". A new reply needs its marker at the same position.
    static const QString markers[]
        = { u"done:"_s, u"exception:"_s, u"exceptionInfo:"_s, u"url:"_s, u"return:"_s, u"max:"_s };
    QMutexLocker locker(&stateLock());
    // The first marker that matches takes the line. A line with none of the writer's own markers
    // is dropped.
    for (const Reply reply : replies()) {
        const std::optional<QString> value = markerValue(line, markers[int(reply)]);
        if (!value)
            continue;
        switch (reply) {
        case Reply::Done:
            // Each accepted reply counts as one unit, so "done: 5" also advances by one. After
            // "max: 2" the second "done: 1" ends the task and a third is ignored; the test for 0
            // also keeps the unsigned count from wrapping.
            if (numberValue(*value) >= 1 && monitor() && m_unitsToFinish != 0) {
                monitor()->updateTask(1);
                // A cancel on the way (from this very update, too) has ended the task.
                if (m_documentState == DocumentStateCancelled)
                    m_unitsToFinish = 0;
                else if (--m_unitsToFinish == 0)
                    monitor()->endTask();
            }
            break;
        case Reply::Exception: {
            // The document state stays as it is; the description stored below is what fails the
            // run. It also takes precedence over "exceptionInfo:" words, which are kept under a
            // key of their own.
            m_errorCode = ErrorCodeConversionFailed;
            const QString description = exceptionDescription(quint64(numberValue(*value)));
            if (!description.isEmpty()) {
                TAVREL_LOG(lcConversion, Warning).noquote()
                    << u"Exception occurred: %1"_s.arg(description);
                m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, description);
            }
            break;
        }
        case Reply::ExceptionInfo: {
            // With an offset of 1, the value " Disk full" gives "Disk full".
            const QString text = value->mid(exceptionInfoOffset());
            m_documentState = DocumentStateFailed;
            m_errorCode = ErrorCodeConversionFailed;
            TAVREL_LOG(lcConversion, Warning).noquote() << m_exceptionLogFormat.arg(text);
            m_errorUserInfo.insert(kVKTAsposeExceptionKey, text);
            break;
        }
        case Reply::URL: {
            const std::optional<QString> path = decodedPath(*value);
            if (path && acceptsOutputFile(*path)) {
                m_outputFile = QUrl::fromLocalFile(*path);
                outputFileTaken(m_outputFile);
            } else {
                // A refused path is only logged: the output file, the state and the error info
                // keep their values.
                TAVREL_LOG(lcConversion, Warning).noquote()
                    << u"Converter result refused (not the target): %1"_s.arg(*value);
            }
            break;
        }
        case Reply::Return:
            // Another number changes nothing, so a run still open ends with the general "Could not
            // convert document." error.
            if (numberValue(*value) == 0)
                m_documentState = DocumentStateFinished;
            break;
        case Reply::Max: {
            const qint64 units = numberValue(*value);
            if (units > 0 && monitor() && m_documentState != DocumentStateCancelled) {
                // A second "max:" replaces a task that still has units; ending the old one first
                // keeps begin and end calls paired.
                if (m_unitsToFinish != 0)
                    monitor()->endTask();
                monitor()->beginTask(quint64(units));
                m_unitsToFinish = quint64(units);
            }
            break;
        }
        }
        return;
    }
}
