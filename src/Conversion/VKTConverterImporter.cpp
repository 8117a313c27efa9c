/*
 * Runs one import in a converter child and turns the child's reply lines into progress, result
 * files, warnings and an error. convert() blocks while the child runs; its output comes back on
 * the same thread through processOutput() and checkFeedback(), which record the outcome that
 * convert() judges after the exit. A password report leads to a prompt, and an answer makes
 * convert() run the same request again. The run state is shared with the monitor's Cancel on
 * another thread, so it is written under stateLock().
 */
#include "Conversion/VKTConverterImporter.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTConverterPasswordPrompting.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The message of exception \a number and whether it fails the run; nothing for a number the
// table does not know.
struct ImporterExceptionEntry
{
    // Serves as the localization key and as the fallback text; "%llu" marks the place of the error
    // code.
    const char *text;
    // When false, the report leaves the run state as it is, so a later "return:0" can still finish
    // the import.
    bool fails;
};

std::optional<ImporterExceptionEntry> importerExceptionEntry(quint64 number)
{
    switch (number) {
    // A value that is no number is read as 0 by numberValue() and so lands here too.
    case 0:
        return ImporterExceptionEntry {
            "This format is too old and not supported. (Error code: %llu)", true
        };
    case 1:
        return ImporterExceptionEntry { "Unknown file format. (Error code: %llu)", true };
    case 2:
        return ImporterExceptionEntry { "Cannot parse document. (Error code: %llu)", true };
    case 3:
        return ImporterExceptionEntry { "Problem with document assets. (Error code: %llu)", true };
    case 4:
        return ImporterExceptionEntry { "Error importing document.", true };
    case 5:
        return ImporterExceptionEntry { "Could not convert some images. (Error code: %llu)",
                                        false };
    case 6:
        return ImporterExceptionEntry { "Could not convert any image. (Error code: %llu)", false };
    case 7:
    case 11:
    case 12:
        return ImporterExceptionEntry { "Error importing document.", false };
    case 8:
        // Not marked as failing, because promptForPassword() decides whether the run fails or is
        // repeated.
        return ImporterExceptionEntry { "This document is password protected. (Error code: %llu)",
                                        false };
    case 9:
        return ImporterExceptionEntry {
            "Document contains media files that could not be converted. (Error code: %llu)", false
        };
    case 10:
        return ImporterExceptionEntry {
            "Document contains PDF which could not be converted. (Error code: %llu)", false
        };
    case 13:
        return ImporterExceptionEntry { "Document was altered during import", false };
    // Negative numbers end here as well: -1 cast to quint64 is 18446744073709551615.
    default:
        return std::nullopt;
    }
}

// The code put in is the run's error code, not the exception number: exception 0 reads "(Error
// code: 262)", exception 8 "(Error code: 263)". A text without the placeholder stays unchanged.
QString importerExceptionText(const char *text, quint64 code)
{
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text))
        .replace(u"%llu"_s, QString::number(code));
}

} // namespace

VKTConverterImporter::VKTConverterImporter() = default;

VKTConverterImporter::~VKTConverterImporter() = default;

void VKTConverterImporter::setEncodingToStringEncoding(quint64 encoding)
{
    switch (encoding) {
    case ASCIIStringEncoding:
        return setEncodingToAsposeEncoding(20127);
    case UTF8StringEncoding:
        return setEncodingToAsposeEncoding(65001);
    case UnicodeStringEncoding:
        return setEncodingToAsposeEncoding(1200);
    case UTF32StringEncoding:
        return setEncodingToAsposeEncoding(12000);
    case UTF16BigEndianStringEncoding:
        return setEncodingToAsposeEncoding(1201);
    default:
        return;
    }
}

// The argument stays set for later imports, since convert() does not clear it.
void VKTConverterImporter::setEncodingToAsposeEncoding(quint64 codePage)
{
    m_encodingArgument = u"encoding=%1"_s.arg(codePage);
}

// The return value tells success; error is filled in either case, so a filled error alone does not
// mean failure.
bool VKTConverterImporter::convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error,
                                   QChar separator, const QString &mode, const QString &warningText)
{
    Platform::Error handedBack = Platform::Error::make(VKTErrorDomain, ImportFailedCode, {});
    setImages(files);
    setMonitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                   ? VKTProgressMonitor::currentProgressMonitor()
                   : nullptr);
    // This task spans the whole import and is ended after the loop; a "max:" reply begins a
    // further one, which "return:0" ends.
    if (monitor())
        monitor()->beginTask(1);
    {
        QMutexLocker locker(&stateLock());
        m_unitsToFinish = 0;
    }
    // Zero means that no "max:" task has begun, so "return:" has none to end.
    m_amountItems = 0;

    if (const std::optional<QString> shown = waitForFontCache(); shown && monitor())
        monitor()->setTaskName(*shown);

    const QString logFolder = logFolderPath();
    // The two paths part once the copy exists: m_inputFile goes to the child, m_originalFile keeps
    // the user's file for the prompt. If copying fails, both stay the user's path.
    m_inputFile = m_originalFile = fileURL.toLocalFile();
    Platform::Error folderError;
    const bool haveFolder = beginRequest(&folderError);
    QString copy;
    const QString suffix = QFileInfo(m_originalFile).suffix();
    if (haveFolder && suffix.toLower() != u"htm"_s && suffix.toLower() != u"html"_s) {
        // The copy has a fresh name but keeps the suffix: "Notes.v2.docx" becomes a UUID followed
        // by ".docx". The child learns the real name from the separate file name argument.
        QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!suffix.isEmpty())
            name += u'.' + suffix;
        const QString target = QDir(requestFolderPath()).filePath(name);
        if (QFile::copy(m_originalFile, target)) {
            copy = target;
            m_inputFile = copy;
        }
    }

    do {
        clearRest();
        {
            QMutexLocker locker(&stateLock());
            // Replacing the whole map drops the description left by a run that asked for a
            // password, so it cannot appear in the error of the next one.
            m_errorUserInfo = { { Platform::URLErrorKey, fileURL } };
            m_warnings.clear();
            m_errorCode = 0;
            m_documentState = DocumentStateOpen;
        }
        // After the reset, so that a cancel from now on is kept.
        startObservationOfProgressMonitor();
        std::optional<QByteArray> standardInput;
        // The password serves one run: it is moved to standard input as one line and cleared here,
        // so another password report has to prompt again.
        if (m_password) {
            standardInput = m_password->toUtf8() + '\n';
            m_password.reset();
        }
        const QStringList arguments
            = importArguments(m_inputFile, requestFolderPath(), logFolder, mode, separator,
                              m_encodingArgument, standardInput.has_value(), fileURL.fileName(),
                              Platform::Bundle::mainBundle().shortVersionString());
        prepareChild();
        Platform::Error launchError;
        const bool launched = launchAndWait(arguments, standardInput, &launchError);
        standardInput.reset();
        // Must come before the outcome is judged; a cancel arriving later could otherwise change
        // the state between the checks below and the return value.
        stopObservationOfProgressMonitor();

        QMutexLocker locker(&stateLock());
        if (!launched) {
            const QString description = launchError.localizedDescription();
            TAVREL_LOG(lcConversion, Warning).noquote()
                << u"Exception occurred: %1"_s.arg(description);
            m_errorCode = ErrorCodeConversionFailed;
            m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, description);
            m_errorUserInfo.insert(VKTThrownExceptionErrorKey, description);
            m_documentState = DocumentStateFailed;
        }
        // Still open means that no reply settled the run: "return:1" alone, or exception 5 without
        // a "return:0", ends here with 262 and the subclass's text. The time limit is tested
        // separately because such a run is already marked failed and would miss the warning text.
        if (m_documentState == DocumentStateOpen || runTimedOut()) {
            m_documentState = DocumentStateFailed;
            m_warnings << warningText;
            m_errorCode = ErrorCodeConversionFailed;
            m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, warningText);
        }
        // Successful runs with warnings pass here too: "warning:x" then "return:0" gives true and
        // an error with code 0 and the list. Without warnings the plain 128 error stays.
        if (!m_warnings.isEmpty()) {
            m_errorUserInfo.insert(u"WARNINGS"_s, m_warnings);
            handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), m_errorUserInfo);
        }
    } while (documentState() == DocumentStateRunAgain);

    // A password a run ended without using is not kept for the next import.
    m_password.reset();
    // The name is set only after a successful copy, so the user's own file is never the one
    // removed.
    if (!copy.isEmpty())
        QFile::remove(copy);
    if (monitor())
        monitor()->endTask();
    setMonitor(nullptr);
    Platform::setError(error, handedBack);
    const quint64 state = documentState();
    return state == DocumentStateFinished || state == DocumentStateFinishedWithReturnOne;
}

void VKTConverterImporter::processOutput(const QString &text)
{
    if (text.isEmpty())
        return;
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the child's
    // text is not replaced by the date.
    TAVREL_LOG(lcConversion, Info).noquote() << u"output:[ '%1' ] at %2"_s.arg(
        text.trimmed(), QDateTime::currentDateTime().toString(Qt::ISODate));
    // Text may end in mid-line: after "done:1\nma" just "done:1" is handled, and "ma" waits for
    // the next read, where "x:5\n" completes "max:5".
    for (const QString &line : completeLines(text))
        checkFeedback(line);
}

void VKTConverterImporter::progressUpdate()
{
    QMutexLocker locker(&stateLock());
    // Surplus reports are ignored: after "max:2" a third "done:1" changes nothing.
    if (m_unitsToFinish != 0) {
        if (monitor())
            monitor()->updateTask(1);
        --m_unitsToFinish;
    }
}

void VKTConverterImporter::addResultFile(const QString &value)
{
    const std::optional<QString> path = decodedPath(value);
    if (!path) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Converter result with a bad path ignored"_s;
        return;
    }
    if (!acceptsResultFile(*path) || !images())
        return;
    // A relative name is placed in the request folder, so "a%20b.png" is added as "a b.png" inside
    // it; an absolute path stays as it is.
    images()->append(QUrl::fromLocalFile(QDir(requestFolderPath()).absoluteFilePath(*path)));
}

void VKTConverterImporter::applyException(qint64 number)
{
    const std::optional<ImporterExceptionEntry> entry = importerExceptionEntry(quint64(number));
    bool prompt = false;
    {
        QMutexLocker locker(&stateLock());
        if (!entry) {
            // An unknown number removes an earlier description but leaves the state alone; the
            // code remains the 262 set by checkFeedback().
            m_errorUserInfo.remove(Platform::LocalizedDescriptionKey);
            return;
        }
        if (number == 8) {
            // Set before the text is built, so that the message shows 263.
            m_errorCode = ErrorCodePasswordRequired;
            prompt = true;
        }
        m_errorUserInfo.insert(Platform::LocalizedDescriptionKey,
                               importerExceptionText(entry->text, m_errorCode));
        if (entry->fails)
            m_documentState = DocumentStateFailed;
    }
    // Called after the lock is released: the prompt waits for the main thread, where a Cancel
    // needs that lock.
    if (prompt)
        promptForPassword();
}

void VKTConverterImporter::promptForPassword()
{
    VKTProgressMonitor *runMonitor = monitor();
    VKTConverterPasswordPrompting *prompter = VKTConverterPasswordPrompting::installed();
    // Returning here leaves the state untouched, so a run that is still open and gets no further
    // conclusive reply fails in convert() with the warning text.
    if (!runMonitor || !prompter || runMonitor->isCancelled())
        return;
    // Blocks the thread that handles replies, so later lines wait until the user has answered.
    const std::optional<QString> answer
        = prompter->promptForPassword(QFileInfo(m_originalFile).fileName());
    // An empty password counts as an answer; only a missing value is a refusal.
    if (answer) {
        m_password = *answer;
        QMutexLocker locker(&stateLock());
        // The current child is not terminated here; convert() starts the next run once this one
        // has exited.
        m_documentState = DocumentStateRunAgain;
        return;
    }
    {
        QMutexLocker locker(&stateLock());
        m_documentState = DocumentStateFailed;
    }
    terminateChild();
    // Raised outside the lock, while the monitor is still observed, so the cancellation link takes
    // its usual course.
    runMonitor->setCancelled(true);
}

// The order of the branches decides, not the place in the line: "warning: see url:a.png" is
// handled as "url:". The marker "exception:" does not match "exceptionInfo:", because the colon is
// part of it.
void VKTConverterImporter::checkFeedback(const QString &line)
{
    if (const auto value = markerValue(line, u"done:"_s)) {
        // Any positive value counts as one unit, so "done:5" advances the task by one.
        if (numberValue(*value) > 0)
            progressUpdate();
    } else if (const auto value = markerValue(line, u"exception:"_s)) {
        {
            QMutexLocker locker(&stateLock());
            m_errorCode = ErrorCodeConversionFailed;
        }
        applyException(numberValue(*value));
    } else if (const auto value = markerValue(line, u"exceptionInfo:"_s)) {
        QMutexLocker locker(&stateLock());
        m_documentState = DocumentStateFailed;
        m_errorCode = ErrorCodeConversionFailed;
        m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, *value);
    } else if (const auto value = markerValue(line, u"url:"_s)) {
        addResultFile(*value);
    } else if (const auto value = markerValue(line, u"return:"_s)) {
        // Another value changes nothing here; a run still open is then failed by convert().
        if (numberValue(*value) == 0) {
            QMutexLocker locker(&stateLock());
            m_documentState = DocumentStateFinished;
            if (m_amountItems != 0 && monitor())
                monitor()->endTask();
        }
    } else if (markerPosition(line, u"warning:"_s) >= 0) {
        QMutexLocker locker(&stateLock());
        // Text in front of the marker is cut off, while the marker itself stays in the stored
        // warning.
        m_warnings << line.mid(markerPosition(line, u"warning:"_s));
    } else if (const auto value = markerValue(line, u"max:"_s)) {
        // A negative count is no task (the protocol counts units up).
        const qint64 units = numberValue(*value);
        if (units > 0) {
            QMutexLocker locker(&stateLock());
            if (monitor())
                monitor()->beginTask(quint64(units));
            // This count runs down with each "done:", while m_amountItems keeps the announced
            // total.
            m_unitsToFinish = quint64(units);
            m_amountItems = quint64(units);
        }
    }
}
