/*
 * Runs the converter program on a document and turns its reply lines into a result file, pictures,
 * warnings and an error. convert() resets the fields of the last import and then calls the base
 * class, which feeds the lines to checkFeedback(). That method takes one branch per line and hands
 * result paths to takeResultFile() and exception numbers to applyOfficeException(). These handlers
 * change the document state under stateLock() but keep slow work, the validation and the password
 * prompt, outside it. After the run, convert() makes sure that a success has a file and closes the
 * progress task.
 */
#include "Conversion/VKTRTFConverter.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTConverterPasswordPrompting.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PDF/PDFDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace {

// The marker of an exception counts only when it begins within a line's first 30 characters.
constexpr qsizetype officeExceptionMarkerLimit = 30;

// One row of the message table. The text is both the localization key and the fallback wording.
// When fails is false, the message is still recorded, but the exception alone does not set the
// failed state.
struct OfficeExceptionEntry
{
    const char *text;
    bool fails;
};

// Numbers above 13 have no entry and give nullopt. A negative number arrives as a huge unsigned
// one, so -1 ends up there too.
std::optional<OfficeExceptionEntry> officeExceptionEntry(quint64 number)
{
    switch (number) {
    case 0:
        return OfficeExceptionEntry {
            "Microsoft Word 6 or older format not supported. (Error code: %llu)", true
        };
    case 1:
        return OfficeExceptionEntry { "Unknown file format. (Error code: %llu)", true };
    case 2:
        return OfficeExceptionEntry { "Cannot parse document. (Error code: %llu)", true };
    case 3:
        return OfficeExceptionEntry { "Problem with document assets. (Error code: %llu)", true };
    case 4:
        return OfficeExceptionEntry { "Error importing document. (Error code: %llu)", true };
    case 5:
        return OfficeExceptionEntry { "Could not convert some images. (Error code: %llu)", false };
    case 6:
        return OfficeExceptionEntry { "Could not convert any image. (Error code: %llu)", false };
    // These share the wording of 4 and differ in leaving the document state alone.
    case 7:
    case 12:
        return OfficeExceptionEntry { "Error importing document. (Error code: %llu)", false };
    case 8:
        return OfficeExceptionEntry { "This document is password protected. (Error code: %llu)",
                                      false };
    case 9:
        return OfficeExceptionEntry {
            "Document contains media files that could not be converted. (Error code: %llu)", false
        };
    case 10:
        return OfficeExceptionEntry {
            "Document contains PDF which could not be converted. (Error code: %llu)", false
        };
    case 11:
        return OfficeExceptionEntry {
            "Document contains Media and PDF which couldn't be converted. (Error code: %llu)", false
        };
    // The one text without %llu, so officeText() has no number to fill in.
    case 13:
        return OfficeExceptionEntry { "Document was altered during import", false };
    default:
        return std::nullopt;
    }
}

QString officeText(const char *text, quint64 code)
{
    // The number goes in after the lookup, so one key serves every code. With
    // ErrorCodeConversionFailed, "(Error code: %llu)" becomes "(Error code: 262)".
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text))
        .replace(u"%llu"_s, QString::number(code));
}

// Whether the file at \a path is a PDF file (a presentation's result).
bool isPDFFile(const QString &path)
{
    QFile file(path);
    // A cheap test on five bytes spares loading an HTML result as a PDF.
    if (!file.open(QIODevice::ReadOnly) || file.read(5) != "%PDF-")
        return false;
    file.close();
    // The signature alone is not enough: a file that has it but cannot be opened as a document
    // gives false and goes on to the validator.
    return Platform::PDFDocument::documentWithContentsOfFile(path) != nullptr;
}

} // namespace

VKTRTFConverter::VKTRTFConverter() = default;

VKTRTFConverter::~VKTRTFConverter() = default;

QString VKTRTFConverter::exceptionLogName()
{
    return u"TavrelRTFConverterException.log"_s;
}

bool VKTRTFConverter::convert(const QUrl &fileURL, QUrl *outputFile, QList<QUrl> *files,
                              Platform::Error *error)
{
    // Cleared before the run, since an empty URL afterwards is the sign that no file came back.
    m_outputFile = QUrl();
    {
        QMutexLocker locker(&stateLock());
        m_unitsToFinish = 0;
    }
    m_startedTask = false;
    m_taskOpen = false;
    m_doneCounter = 0;
    m_documentName = QFileInfo(fileURL.toLocalFile()).fileName();
    const QString warningText = VKTLocalization::VKTLocalizedString(
        "Could not convert document.", u"Could not convert document."_s);
    // Collected locally because a reported success may still become a failure below. The caller's
    // error is set once, at the end.
    Platform::Error handedBack;
    bool result = VKTConverterImporter::convert(fileURL, files, &handedBack, QChar(), QString(),
                                                warningText);
    // A success hands back a file: a run that finished without one (an invalid result, none
    // reported) has failed.
    if (result && m_outputFile.isEmpty()) {
        result = false;
        QMutexLocker locker(&stateLock());
        m_documentState = DocumentStateFailed;
        m_errorCode = ErrorCodeConversionFailed;
        // A description stored while the replies were read, such as the one for a failed
        // validation, is more exact than the general text and is kept.
        if (!m_errorUserInfo.contains(Platform::LocalizedDescriptionKey))
            m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, warningText);
        // Works on a copy, so m_warnings keeps just what the replies gave, and adds the general
        // text only if it is not there yet.
        QStringList warnings = m_warnings;
        if (!warnings.contains(warningText))
            warnings << warningText;
        QVariantMap info = m_errorUserInfo;
        info.insert(u"WARNINGS"_s, warnings);
        handedBack = Platform::Error(VKTErrorDomain, qint64(m_errorCode), info);
    }
    if (outputFile)
        *outputFile = m_outputFile;
    // The base has let go of its monitor by now, but the task begun by "max:" may still have to be
    // ended.
    setMonitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                   ? VKTProgressMonitor::currentProgressMonitor()
                   : nullptr);
    // A cancel with units open has ended the task already.
    const bool endedByCancel = documentState() == DocumentStateCancelled && m_unitsToFinish != 0;
    // Keeps endTask() paired with beginTask(). After "max: 3" and two counted "done:" lines, a
    // cancel leaves one unit open and the task is not ended a second time here.
    if (m_startedTask && m_taskOpen && !endedByCancel && monitor())
        monitor()->endTask();
    m_taskOpen = false;
    setMonitor(nullptr);
    Platform::setError(error, handedBack);
    return result;
}

void VKTRTFConverter::takeResultFile(const QString &value)
{
    const std::optional<QString> path = decodedPath(value);
    if (!path) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Converter result with a bad path ignored"_s;
        return;
    }
    // A refused path leaves m_outputFile as it was. If no other "url:" line supplies a file,
    // convert() reports the failure.
    if (!acceptsResultFile(*path))
        return;
    const QString absolute = QDir(requestFolderPath()).absoluteFilePath(*path);
    // A presentation comes back as a PDF file, which is no QHTML2 to validate.
    if (isPDFFile(absolute)) {
        QMutexLocker locker(&stateLock());
        m_outputFile = QUrl::fromLocalFile(absolute);
        return;
    }
    VKTQHTML2Validator validator;
    // Reads the file before the lock is taken, so other users of the state do not wait for it.
    const bool valid = validator.validateHTMLDocumentAtURL(QUrl::fromLocalFile(absolute));
    QMutexLocker locker(&stateLock());
    if (valid) {
        m_outputFile = QUrl::fromLocalFile(absolute);
        return;
    }
    m_errorUserInfo.insert(
        Platform::LocalizedDescriptionKey,
        officeText("Document could not be converted for import. (Error code: %llu)",
                   ErrorCodeConversionFailed));
    m_documentState = DocumentStateFailed;
    // Also drops a file accepted from an earlier "url:" line. A later "return: 1" can replace the
    // failed state, but convert() still fails while this URL is empty.
    m_outputFile = QUrl();
}

void VKTRTFConverter::applyOfficeException(quint64 number)
{
    const std::optional<OfficeExceptionEntry> entry = officeExceptionEntry(number);
    {
        QMutexLocker locker(&stateLock());
        m_errorCode = ErrorCodeConversionFailed;
        if (!entry) {
            // An unknown number sets the error code and removes any earlier description, leaving
            // room for the general text in convert().
            m_errorUserInfo.remove(Platform::LocalizedDescriptionKey);
            return;
        }
        // Must come before the text is built: the message shows m_errorCode, not the number of the
        // exception.
        if (number == 8)
            m_errorCode = ErrorCodePasswordRequired;
        m_errorUserInfo.insert(Platform::LocalizedDescriptionKey,
                               officeText(entry->text, m_errorCode));
        if (entry->fails)
            m_documentState = DocumentStateFailed;
    }
    if (number != 8)
        return;
    // The prompt waits for the main thread: outside the state lock.
    VKTProgressMonitor *runMonitor = monitor();
    VKTConverterPasswordPrompting *prompter = VKTConverterPasswordPrompting::installed();
    // With no one to ask, or after a cancel, the state stays as it was and no new run is
    // requested.
    if (!runMonitor || !prompter || runMonitor->isCancelled())
        return;
    const std::optional<QString> answer = prompter->promptForPassword(m_documentName);
    // Only a missing answer counts as "Cancel". An empty password is still an answer and leads to
    // another run.
    if (answer)
        setPassword(*answer);
    QMutexLocker locker(&stateLock());
    // "Cancel" fails the import; the child ends by itself and the monitor is left as it is.
    m_documentState = answer ? DocumentStateRunAgain : DocumentStateFailed;
}

void VKTRTFConverter::checkFeedback(const QString &line)
{
    // The branches are tried in order and the first marker found decides. The dereferences of
    // markerValue() rely on it finding a marker that markerPosition() has found.
    if (markerPosition(line, u"done:"_s) >= 0) {
        const qint64 units = numberValue(*markerValue(line, u"done:"_s));
        QMutexLocker locker(&stateLock());
        // A line moves the task on by one unit whatever its number, so "done: 5" counts as one.
        // Lines before "max:", or beyond its units, do not move it, which keeps the unsigned
        // counter from going below zero.
        if (m_startedTask && units >= 1 && m_unitsToFinish != 0) {
            if (monitor())
                monitor()->updateTask(1);
            --m_unitsToFinish;
        }
        // Counts every "done:" line, even one that moved no unit, and is not reset for a run after
        // the password prompt, so the name is set at most once per import.
        if (++m_doneCounter == 2 && monitor())
            monitor()->setTaskName(VKTLocalization::VKTLocalizedString("Import document \"%@\"",
                                                                       u"Import document \"%@\""_s)
                                       .replace(u"%@"_s, m_documentName));
    } else if (const qsizetype position = markerPosition(line, u"exception:"_s); position >= 0) {
        // A marker further in still uses up the line: it is ignored, and no later branch sees it.
        if (position < officeExceptionMarkerLimit)
            applyOfficeException(quint64(numberValue(*markerValue(line, u"exception:"_s))));
    } else if (const auto value = markerValue(line, u"exceptionInfo:"_s)) {
        QMutexLocker locker(&stateLock());
        m_errorCode = ErrorCodeConversionFailed;
        m_errorUserInfo.insert(Platform::LocalizedDescriptionKey, *value);
    } else if (const auto value = markerValue(line, u"url:"_s)) {
        takeResultFile(*value);
    } else if (const auto value = markerValue(line, u"return:"_s)) {
        const qint64 number = numberValue(*value);
        QMutexLocker locker(&stateLock());
        // Only 0 respects an earlier failure; 1 and -1 replace the state, and other numbers leave
        // it alone.
        if (number == -1)
            m_documentState = DocumentStateFailed;
        else if (number == 1)
            m_documentState = DocumentStateFinishedWithReturnOne;
        else if (number == 0 && m_documentState != DocumentStateFailed)
            m_documentState = DocumentStateFinished;
    } else if (const auto value = markerValue(line, u"image:"_s)) {
        const QString path = value->trimmed();
        // Without a list to fill, the picture is skipped and the import goes on.
        if (!images() || path.size() < 4 || !acceptsResultFile(path))
            return;
        QMutexLocker locker(&stateLock());
        images()->append(QUrl::fromLocalFile(QDir(requestFolderPath()).absoluteFilePath(path)));
    } else if (const qsizetype at = markerPosition(line, u"warning:"_s); at >= 0) {
        QMutexLocker locker(&stateLock());
        // Keeps the text from the marker on, so what the program printed before it is cut off.
        m_warnings << line.mid(at);
    } else if (const auto value = markerValue(line, u"max:"_s)) {
        qint64 units = numberValue(*value);
        if (units < 0)
            return;
        // A task of no units becomes one of a single unit, so one "done:" line can complete it.
        if (units == 0)
            units = 1;
        QMutexLocker locker(&stateLock());
        // A run after the password prompt begins its task again: the earlier run's ends first.
        if (m_taskOpen && monitor())
            monitor()->endTask();
        if (monitor())
            monitor()->beginTask(quint64(units));
        m_taskOpen = true;
        // Counted down by the "done:" lines; a value above zero after a cancel tells convert()
        // that the task has been ended already.
        m_unitsToFinish = quint64(units);
        setAmountItems(quint64(units));
        m_startedTask = true;
    }
}
