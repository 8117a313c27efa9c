/*
 * Turns a workbook file into a spreadsheet by running the converter program and judging the run
 * from the lines it replies. The export calls meet in exportToDocument(), which resets the run's
 * state, launches the program, waits, and then weighs what was recorded. The program's output
 * comes in through processOutput(), and handleLine() turns each line into a state, an error, an
 * output file or progress. Document state, error details and open progress units are shared
 * between the two sides and are touched under stateLock().
 */
#include "Conversion/VKTXLSWriter.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/ConversionLogging.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

VKTXLSWriter::VKTXLSWriter()
{
    setDefaultTimeLimitMilliseconds(SheetTimeLimitSeconds * 1000);
}

VKTXLSWriter::~VKTXLSWriter() = default;

bool VKTXLSWriter::exportExcel(const QUrl &workbookURL, const QUrl &targetURL,
                               Platform::Error *error)
{
    // The blank only fills the parameter: a delimiter has a meaning for CSV alone.
    return exportToDocument(workbookURL, targetURL, FormatExcel, u' ', error);
}

bool VKTXLSWriter::exportOpenOffice(const QUrl &workbookURL, const QUrl &targetURL,
                                    Platform::Error *error)
{
    return exportToDocument(workbookURL, targetURL, FormatOpenOffice, u' ', error);
}

bool VKTXLSWriter::exportCSV(const QUrl &workbookURL, const QUrl &targetURL, char16_t delimiter,
                             Platform::Error *error)
{
    return exportToDocument(workbookURL, targetURL, FormatCSV, delimiter, error);
}

QUrl VKTXLSWriter::outputFile() const
{
    QMutexLocker locker(&stateLock());
    return m_outputFile;
}

void VKTXLSWriter::setOutputFile(const QUrl &url)
{
    QMutexLocker locker(&stateLock());
    m_outputFile = url;
}

// There is no early return: a request that could not begin or a launch that failed still passes
// through the judging and the tidying up, so the monitor's tasks are ended and the request is
// closed on each path.
bool VKTXLSWriter::exportToDocument(const QUrl &workbookURL, const QUrl &targetURL, quint64 format,
                                    char16_t delimiter, Platform::Error *error)
{
    clearRest();
    // The monitor is optional, so its uses below test for null. The task of one unit begun here
    // frames the whole run, and the task of a "max:" reply is nested in it.
    setMonitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                   ? VKTProgressMonitor::currentProgressMonitor()
                   : nullptr);
    if (monitor())
        monitor()->beginTask(1);
    {
        // Needed for a writer that is used again: error details or warnings left from an earlier
        // run would make this one count as failed even when its file was written.
        QMutexLocker locker(&stateLock());
        m_errorUserInfo.clear();
        m_warnings.clear();
        m_errorCode = 0;
        m_unitsToFinish = 0;
        m_outputFile.clear();
    }
    // The wait happens with or without a monitor, as it stands in the initialiser of the
    // condition. Only showing the returned text depends on one.
    if (const std::optional<QString> shown = waitForFontCache(); shown && monitor())
        monitor()->setTaskName(*shown);
    {
        QMutexLocker locker(&stateLock());
        m_documentState = DocumentStateOpen;
    }

    m_inputFile = workbookURL.toLocalFile();
    // Kept in absolute form because handleLine() compares the path of a "url:" reply with it in
    // that same form.
    m_targetPath = QFileInfo(targetURL.toLocalFile()).absoluteFilePath();
    QStringList arguments;
    Platform::Error runError;
    // Has to succeed before the arguments are put together, since they contain the request folder.
    // If it fails, the argument list stays empty and is logged that way.
    bool launched = beginRequest(&runError);
    if (launched) {
        arguments = spreadsheetArguments(m_inputFile, requestFolderPath(), format, m_targetPath,
                                         QChar(delimiter));
        prepareChild();
        startObservationOfProgressMonitor();
        launched = launchAndWait(arguments, std::nullopt, &runError);
        stopObservationOfProgressMonitor();
    }

    Platform::Error handedBack;
    bool written = false;
    {
        // The outcome is decided under one lock, in order: a failed launch and an empty target are
        // first recorded as error details, then the branches below choose the answer.
        QMutexLocker locker(&stateLock());
        if (!launched) {
            const QString description = runError.localizedDescription();
            m_errorCode = ErrorCodeConversionFailed;
            TAVREL_LOG(lcConversion, Warning).noquote()
                << u"Exception occurred: %1"_s.arg(description);
            // Besides carrying the text, this entry makes the details non-empty. A run that
            // replied "return: 0" and then failed in launchAndWait() is thereby still a failure.
            m_errorUserInfo.insert(VKTThrownExceptionErrorKey, description);
        }
        // A finished run must have written its file: a "return: 0" alone is no spreadsheet.
        if (m_documentState == DocumentStateFinished && m_errorUserInfo.isEmpty()
            && QFileInfo(m_targetPath).size() <= 0) {
            // QFileInfo::size() is 0 for a file that does not exist, so a missing target and an
            // empty one both end here.
            m_errorCode = ErrorCodeConversionFailed;
            m_errorUserInfo.insert(
                Platform::LocalizedDescriptionKey,
                VKTLocalization::VKTLocalizedString("Could not convert document.",
                                                    u"Could not convert document."_s));
        }
        // Of the four branches only the one for a finished run without warnings or error details
        // sets written. A run that neither finished nor recorded anything, such as a cancelled
        // one, takes the last branch and gets an error without details.
        if (!m_warnings.isEmpty()) {
            QVariantMap info = m_errorUserInfo;
            info.insert(Platform::URLErrorKey, targetURL);
            info.insert(u"WARNINGS"_s, m_warnings);
            handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), info);
        } else if (!m_errorUserInfo.isEmpty()) {
            QVariantMap info = m_errorUserInfo;
            info.insert(Platform::URLErrorKey, targetURL);
            handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), info);
        } else if (m_documentState == DocumentStateFinished) {
            written = true;
        } else {
            handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), {});
        }
    }
    if (!written)
        Platform::setError(error, handedBack);

    {
        // Closes the nested task when the program ended before reporting all its units: after
        // "max: 5" and three "done:" replies, 2 are left. This must come before the outer task is
        // ended below.
        QMutexLocker locker(&stateLock());
        // A cancel ended the task of the "max:" reply itself.
        if (m_unitsToFinish != 0 && monitor() && m_documentState != DocumentStateCancelled)
            monitor()->endTask();
        m_unitsToFinish = 0;
    }
    if (monitor())
        monitor()->endTask();
    setMonitor(nullptr);
    endRequest();

    // The outputs are copied under the lock and logged after it is released.
    if (!written) {
        QString output;
        QString errorOutput;
        {
            QMutexLocker locker(&stateLock());
            output = m_completeOutput;
            errorOutput = m_completeErrorOutput;
        }
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Unable to write spreadsheet format: %1"_s.arg(handedBack.debugDescription());
        TAVREL_LOG(lcConversion, Warning).noquote() << u"LaunchPath: %1"_s.arg(converterPath());
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Arguments: %1"_s.arg(arguments.join(u", "_s));
        TAVREL_LOG(lcConversion, Warning).noquote() << u"Output: \n%1"_s.arg(output);
        TAVREL_LOG(lcConversion, Warning).noquote() << u"Error Output: \n%1"_s.arg(errorOutput);
    }
    return written;
}

// The raw text is collected for the failure log as it comes. The lock is given up before the lines
// are handled because handleLine() takes it itself.
void VKTXLSWriter::processOutput(const QString &text)
{
    {
        QMutexLocker locker(&stateLock());
        m_completeOutput += text;
    }
    for (const QString &line : completeLines(text))
        handleLine(line);
}

void VKTXLSWriter::processErrorOutput(const QString &text)
{
    QMutexLocker locker(&stateLock());
    m_completeErrorOutput += text;
}

// The first marker that fits decides what a line means, and a line with none of them changes
// nothing.
void VKTXLSWriter::handleLine(const QString &line)
{
    QMutexLocker locker(&stateLock());
    if (const auto value = markerValue(line, u"done:"_s)) {
        // One reply counts as one unit, whatever number from 1 up it carries. After "max: 3" the
        // third "done:" brings the count to 0 and ends the task; further ones are ignored.
        if (numberValue(*value) >= 1 && monitor() && m_unitsToFinish != 0) {
            monitor()->updateTask(1);
            // A cancel on the way (from this very update, too) has ended the task.
            if (m_documentState == DocumentStateCancelled)
                m_unitsToFinish = 0;
            else if (--m_unitsToFinish == 0)
                monitor()->endTask();
        }
    } else if (const auto value = markerValue(line, u"exceptionInfo:"_s)) {
        // A later "return: 0" can still set the finished state, but the details recorded here keep
        // exportToDocument() from answering true.
        m_documentState = DocumentStateFailed;
        m_errorCode = ErrorCodeConversionFailed;
        TAVREL_LOG(lcConversion, Warning).noquote() << u"Exception occurred: %1"_s.arg(*value);
        m_errorUserInfo.insert(kVKTAsposeExceptionKey, *value);
    } else if (const auto value = markerValue(line, u"url:"_s)) {
        // Only the target itself: a stray path names no file of this run.
        const std::optional<QString> path = decodedPath(*value);
        if (path && QFileInfo(*path).absoluteFilePath() == m_targetPath)
            m_outputFile = QUrl::fromLocalFile(*path);
        else
            TAVREL_LOG(lcConversion, Warning).noquote()
                << u"Converter result refused (not the target): %1"_s.arg(*value);
    } else if (const auto value = markerValue(line, u"return:"_s)) {
        // Another value leaves the state as it is, so the run does not count as finished.
        if (numberValue(*value) == 0)
            m_documentState = DocumentStateFinished;
    } else if (const auto value = markerValue(line, u"max:"_s)) {
        const qint64 units = numberValue(*value);
        if (units > 0 && monitor() && m_documentState != DocumentStateCancelled) {
            // A second "max:" replaces the first, whose task has to be ended before the next
            // begins or the monitor's begin and end calls would no longer pair up.
            if (m_unitsToFinish != 0)
                monitor()->endTask();
            monitor()->beginTask(quint64(units));
            m_unitsToFinish = quint64(units);
        }
    }
}
