/*
 * Turns transcript files into text documents of a project, each joined to one media document by a
 * synchro list whose entries pair a text position with a time. performImport prepares the project,
 * the user and the media's duration, then converts each file and parses the XML beside the
 * converted text; the parse callbacks build the objects. A textFile element has to come before the
 * time codes, for it makes the lookup table, the document and the list they need. State of one
 * file is reset by processXMLFile, while touched, the document numbers and the duration span the
 * run. A failing callback stores its result and aborts the parser, and the run ends with that
 * result.
 */
#include "DataImport/VKTImportTranscriptsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Media/VKTAVURLAssetCache.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Shell/VKTConstants.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <QUuid>
#include <QWaitCondition>

#include <limits>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Positions from this value up are refused by addTextLocator. That covers a number too large to
// read, which saturates to exactly this value, and negative ones, which lie above it once taken as
// unsigned.
constexpr quint64 transcriptNoPosition = quint64(std::numeric_limits<qint64>::max());

// Callers pass a description that is already localized; the code tells apart the kinds of failure
// within VKTErrorDomain.
VKTActionResultPtr transcriptFailure(qint64 code, const QString &description)
{
    return VKTActionResult::failureWithError(
        Platform::Error::make(VKTErrorDomain, code, description));
}

// Shared by the question to the user and by the error returned when nobody can be asked, so both
// say the same.
QString transcriptTimestampText()
{
    return VKTImportDataAction::localized("Timestamp exceeds media duration");
}

// The digits of a lenient number: leading blanks and one sign skipped, the digits up to the
// first other character; \a negative tells the sign.
QStringView transcriptDigits(QStringView text, bool &negative)
{
    // For "  -12.5" the blanks and the sign are passed over, the result is "12" and negative is
    // true. Text without a digit at that place gives an empty view, which signedValue turns into
    // 0.
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    negative = false;
    if (at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+')) {
        negative = text.at(at) == u'-';
        ++at;
    }
    qsizetype end = at;
    // Compared with '0' to '9' instead of using QChar::isDigit, which also accepts the digits of
    // other scripts; signedValue subtracts '0' and relies on a result from 0 to 9.
    while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
        ++end;
    // The view points into the caller's characters and must not outlive them.
    return text.mid(at, end - at);
}

} // namespace

// The media's duration, written by the asset's completion on a platform queue and read by the
// run; shared, so that a completion after the run has stopped waiting writes into nothing that
// is gone.
struct VKTImportTranscriptsAction::DurationWait
{
    // Guards done and duration once a completion has been handed to the asset.
    QMutex mutex;
    QWaitCondition loaded;
    // The condition the run waits for; it is set together with duration under the mutex, so that a
    // wake-up without an answer is recognised and the wait goes on.
    bool done = false;
    Platform::MediaTime duration;
};

// The base is initialised before the assertions run, hence URLs.value(0), which gives an empty URL
// for an empty list where first() would not be allowed. The document number set here is
// provisional; performImport determines it again.
VKTImportTranscriptsAction::VKTImportTranscriptsAction(VKTProject *project, const QList<QUrl> &URLs,
                                                       VKTDocument *multimediaDocument)
    : VKTImportDataAction(project, URLs.value(0), std::make_unique<VKTTranscriptConverter>())
    , m_URLs(URLs)
    , m_multimediaDocument(multimediaDocument)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URLs.isEmpty(), Platform::invalidParameterMessage("URLs"));
    TAVREL_ASSERT(multimediaDocument, Platform::invalidParameterMessage("multimediaDocument"));
    // The ID outlasts the pointer: performImport uses it to look the media document up in the
    // context of the run and replaces the pointer with what it finds.
    m_multimediaID = multimediaDocument->objectID();
    if (Platform::ManagedObjectContext *context = project->managedObjectContext())
        m_docNumber = VKTNewDocumentSupport::highestDocumentNumber(*context) + 1;
}

VKTImportTranscriptsAction::~VKTImportTranscriptsAction() = default;

QString VKTImportTranscriptsAction::className() const
{
    return u"VKTImportTranscriptsAction"_s;
}

// With several files this is the list of the last one that was stored and linked; files skipped as
// already known do not change it.
VKTSynchroList *VKTImportTranscriptsAction::transcriptSynchroList() const
{
    return m_transcriptSynchroList.get();
}

VKTDocument *VKTImportTranscriptsAction::transcriptDocument() const
{
    return m_transcriptDocument.get();
}

// Lenient and saturating: "12abc" gives 12, empty text 0, and a number out of range the nearest
// limit of qint64 instead of an overflow.
qint64 VKTImportTranscriptsAction::signedValue(const QString &text)
{
    bool negative = false;
    const QStringView digits = transcriptDigits(text, negative);
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a digit 7 still fits and gives the maximum; a digit 8 makes the right side
        // 922337203685477579 and saturates. For a negative number that same case returns the
        // minimum, which is its exact value although its magnitude has no positive qint64.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// "-1" becomes 18446744073709551615, which addTextLocator refuses because it is not below
// transcriptNoPosition.
quint64 VKTImportTranscriptsAction::unsignedValue(const QString &text)
{
    // Read as a signed number and taken as unsigned, as the platform's conversion does: a
    // negative position is none a table can place.
    return quint64(signedValue(text));
}

// Starts the measuring and returns without waiting; performImport collects the answer later. Until
// then m_duration is invalid, which readTimeCode takes as no limit.
void VKTImportTranscriptsAction::loadDuration()
{
    m_duration = Platform::MediaTime::invalid();
    // A fresh object for each run, so that a late answer to an earlier run cannot be mistaken for
    // this one's.
    m_durationWait = std::make_shared<DurationWait>();
    VKTMedium *medium = m_multimediaDocument ? m_multimediaDocument->medium() : nullptr;
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    const std::shared_ptr<Platform::MediaAsset> asset
        = url.isEmpty() ? nullptr : VKTAVURLAssetCache::assetForURL(url);
    // No completion is registered on this path, so done can be set without taking the mutex.
    if (!asset) {
        // A media document without file: nothing limits the time codes.
        m_durationWait->done = true;
        TAVREL_LOG(lcDataImport, Info) << "duration: none (the media document has no file)";
        return;
    }
    // The completion captures the shared wait state and not this, because it may run after the
    // action is gone; capturing the asset keeps it alive until it has been asked for its duration.
    const std::shared_ptr<DurationWait> wait = m_durationWait;
    asset->loadValuesAsynchronouslyForKeys({ u"duration"_s }, [wait, asset] {
        const Platform::MediaTime duration = asset->duration();
        TAVREL_LOG(lcDataImport, Info).noquote() << u"duration: %1"_s.arg(duration.seconds());
        // Locked only after the duration has been fetched and logged, so the run is held up for no
        // more than the two assignments and the wake-up.
        QMutexLocker locker(&wait->mutex);
        wait->duration = duration;
        wait->done = true;
        wait->loaded.wakeAll();
    });
}

// Order matters: project and media document are resolved in the run's context first, then the
// user, then the files, whose objects are stamped with that user. Each file is converted, parsed
// and, where time codes lay beyond the media, followed by a question before the next one starts.
VKTActionResultPtr VKTImportTranscriptsAction::performImport(VKTActionContext &context)
{
    TAVREL_ASSERT(context.projectContext(), u"context.projectContext"_s);
    TAVREL_ASSERT(context.libraryContext(), u"context.libraryContext"_s);
    // Needed before any parsing: the methods that create objects reach the project context through
    // actionContext() without testing it.
    setActionContext(&context);
    touched = false;
    m_timestampsExceeding = false;
    actionResult = VKTActionResult::unchanged();
    // One moment for the synchro lists and entries of the whole run; documents, media and layers
    // take their own time in createDocument.
    m_nowDate = QDateTime::currentDateTimeUtc();
    VKTProgressMonitor *monitor = beginMonitoredRun(4, localized("Importing transcript…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();

    Platform::Error error;
    VKTProject *runProject = projectInContext(context, &error);
    if (!runProject)
        return endMonitoredRun(VKTActionResult::failureWithError(error));
    setProject(runProject);
    // Counted again, as documents may have been added since the action was constructed. From here
    // createDocument hands out consecutive numbers.
    m_docNumber = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    m_multimediaDocument
        = VKTProjectActionSupport::existing<VKTDocument>(m_multimediaID, projectContext, &error);
    if (!m_multimediaDocument)
        return endMonitoredRun(VKTActionResult::failureWithError(error));
    // Begun ahead of the user step, so that the media can load while that step runs.
    loadDuration();
    if (monitor)
        monitor->updateTask(1);

    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(runProject);
    const VKTActionResultPtr checked = context.performAction(userStep);
    if (checked->hasNotCompleted())
        return endMonitoredRun(checked);
    setUser(userStep->user());
    actionResult = checked;
    if (monitor) {
        monitor->updateTask(1);
        // Two ticks per file, one after its conversion and one after its XML has been read: three
        // files make six.
        monitor->beginTask(quint64(m_URLs.size()) * 2);
    }
    {
        // Bounded: a media file the platform cannot measure in time limits nothing.
        QMutexLocker locker(&m_durationWait->mutex);
        // One deadline for the whole loop: a wake-up without an answer goes on waiting for the
        // time that is left and does not start the timeout anew.
        const QDeadlineTimer deadline(m_durationTimeout);
        while (!m_durationWait->done)
            if (!m_durationWait->loaded.wait(&m_durationWait->mutex, deadline))
                break;
        // The mutex is still held here, so done and duration belong together. Without an answer
        // m_duration stays invalid as loadDuration left it.
        if (m_durationWait->done)
            m_duration = m_durationWait->duration;
        else
            TAVREL_LOG(lcDataImport, Info)
                << "duration: no answer in time; the time codes are not limited";
    }
    // Closes the per-file task before the run itself. Once that task has begun, each return has to
    // go through here, or the monitor would be left with an open task.
    const auto endRun = [&](VKTActionResultPtr result) {
        if (monitor)
            monitor->endTask();
        return endMonitoredRun(std::move(result));
    };

    // The cast holds because the constructor gives the base class a VKTTranscriptConverter.
    VKTTranscriptConverter &converter = *static_cast<VKTTranscriptConverter *>(importer());
    for (const QUrl &url : std::as_const(m_URLs)) {
        // Set before the file is parsed: readTextFile derives the list's name from it and
        // createDocument names the document with it.
        m_currentInputFileName = QFileInfo(url.toLocalFile()).fileName();
        QList<QUrl> files;
        Platform::Error conversionError;
        // A conversion that reports success but lists no file counts as failed too; it brings no
        // error of its own, so the general one is filled in.
        if (!converter.convert(url, &files, &conversionError) || files.isEmpty()) {
            if (conversionError.isNull())
                conversionError = Platform::Error::make(VKTErrorDomain, ReportErrorCode,
                                                        localized("Could not convert transcript"));
            return endRun(conversionFailed(conversionError, u"Transcript"_s,
                                           VKTActionResult::failureWithError(conversionError)));
        }
        if (monitor)
            monitor->updateTask(1);
        // The XML has the base name of the first listed file and lies in the same folder.
        // completeBaseName drops only the last suffix, so "talk.v2.html" leads to "talk.v2.xml".
        const QFileInfo first(files.first().toLocalFile());
        const QUrl transcriptXML
            = QUrl::fromLocalFile(first.dir().filePath(first.completeBaseName() + u".xml"_s));
        Platform::Error readError;
        const bool read = processXMLFile(transcriptXML, 1, &readError);
        // The converter's answers have been read: they leave the temporary folder now.
        endConverterRun();
        if (!read)
            return endRun(abortedByActionResult());
        actionResult = VKTActionResult::success();
        if (monitor)
            monitor->updateTask(1);
        // The flag concerns this file alone, since processXMLFile clears it; several files can
        // therefore lead to several questions. Unchanged means that the user wants to go on.
        if (m_timestampsExceeding) {
            const VKTActionResultPtr answered = askAboutExceedingTimestamps(context);
            if (!answered->isUnchanged())
                return endRun(answered);
        }
    }
    context.setUndoActionName(localized("Import Transcript"));
    // touched is set once a text new to the project is found. One such file among several is
    // enough for success; a run in which each text was already there fails with the message below.
    if (touched)
        return endRun(VKTActionResult::success());
    return endRun(
        transcriptFailure(ReportErrorCode, localized("Project already contains this transcript")));
}

// Returns Unchanged to go on and any other result to end the run. "Yes" does not bring the
// exceeding time codes back: readTimeCode has already left them out, and the import keeps the
// entries within the duration.
VKTActionResultPtr
VKTImportTranscriptsAction::askAboutExceedingTimestamps(VKTActionContext &context)
{
    TAVREL_LOG(lcDataImport, Info) << "timestamps wrong";
    const VKTActionResultPtr exceeded
        = transcriptFailure(TimestampErrorCode, transcriptTimestampText());
    VKTActionQuestion question;
    question.messageText = transcriptTimestampText();
    question.informativeText = localized("Do you want to import anyway?");
    // The order is a contract with the test below, where index 1 is "No"; any other index counts
    // as consent.
    question.buttons = { localized("Yes"), localized("No") };
    const std::optional<VKTActionQuestionAnswer> answer
        = VKTActionQuestions::ask(context, question);
    // Nobody to ask (a headless library): the run fails as it stands.
    if (!answer)
        return exceeded;
    // "No": the run ends cancelled, nothing of it kept.
    if (answer->button == 1)
        return VKTActionResult::cancelled();
    return VKTActionResult::unchanged();
}

// Clears what the previous file left behind and parses the XML at url. A path that
// converterResultFile refuses is recorded as the aborting result, because performImport takes its
// answer from there when this returns false.
bool VKTImportTranscriptsAction::processXMLFile(const QUrl &url, quint64, Platform::Error *error)
{
    if (monitor())
        monitor()->setTaskName(localized("Importing transcript…"));
    m_timestampsExceeding = false;
    m_skipFile = false;
    // A null list also tells the callbacks that no text has been accepted yet: readTimeCode
    // ignores time codes until readTextFile has set it.
    m_currentSynchroList = nullptr;
    m_currentDocument = nullptr;
    m_currentLayer = nullptr;
    m_currentText.clear();
    Platform::Error fileError;
    const std::optional<QString> path = converterResultFile(url.toLocalFile(), &fileError);
    if (!path) {
        setAbortedByActionResult(VKTActionResult::failureWithError(fileError));
        return readingCompleted(error);
    }
    return parseConverterXML(*this, *path, error);
}

// Attributes are at hand only at the start tag, while the entry's name is complete only at the end
// tag; time and position therefore wait in members for readTimeCode.
void VKTImportTranscriptsAction::startElement(Platform::XMLEventParser &parser, const QString &name,
                                              const Platform::XMLAttributes &attributes)
{
    if (stopWhenCancelled(parser))
        return;
    if (name == u"timeCode") {
        m_currentTimeCode = signedValue(attributes.value(u"time"));
        m_currentTextPosition = unsignedValue(attributes.value(u"textposition"));
    }
    // Text counts from the latest start tag: in an element holding "ab", a child and "cd", only
    // what follows the child's start tag is left at the end.
    m_currentText.clear();
}

// Appends, since a parser may deliver the text of one element in several pieces.
void VKTImportTranscriptsAction::characters(Platform::XMLEventParser &, QStringView text)
{
    m_currentText.append(text);
}

// Acts on the two elements that carry data; others leave the result null and are passed over.
void VKTImportTranscriptsAction::endElement(Platform::XMLEventParser &parser, const QString &name)
{
    if (stopWhenCancelled(parser))
        return;
    VKTActionResultPtr result;
    if (name == u"textFile")
        result = readTextFile(m_currentText);
    else if (name == u"timeCode")
        result = readTimeCode();
    if (result && result->hasNotCompleted()) {
        // Stored ahead of the abort, so that performImport finds the cause through
        // abortedByActionResult().
        setAbortedByActionResult(result);
        parser.abort();
    }
}

// The key is compared with the medium's name, where createDocument puts it. A medium used by
// neither a document nor a comment does not count, so a text whose document is gone can be
// imported again.
bool VKTImportTranscriptsAction::projectHoldsContentKey(const QString &key) const
{
    Platform::ManagedObjectContext &context = *actionContext()->projectContext();
    for (Platform::ManagedObject *object : Store::findAll(
             context, VKTMedium::entityName(), Platform::Predicate::equal(u"name"_s, key))) {
        const auto *medium = dynamic_cast<VKTMedium *>(object);
        if (medium && !medium->isDeleted()
            && (!medium->documents().isEmpty() || !medium->comments().isEmpty()))
            return true;
    }
    return false;
}

// Accepts one text per XML: after a known text or once a list exists, further textFile elements
// change nothing. For a new text it makes the list, stores the content, creates the document and
// links both documents to the list.
VKTActionResultPtr VKTImportTranscriptsAction::readTextFile(const QString &encodedPath)
{
    if (m_skipFile || m_currentSynchroList)
        return VKTActionResult::unchanged();
    // Trimmed before decoding, so that line breaks around the path go but an encoded blank at its
    // ends stays: " a%20b.html " becomes "a b.html".
    const QString given = QUrl::fromPercentEncoding(encodedPath.trimmed().toUtf8());
    TAVREL_LOG(lcDataImport, Info).noquote() << u"textfile: %1"_s.arg(given);
    Platform::Error error;
    const std::optional<QString> path = converterResultFile(given, &error);
    if (!path)
        return VKTActionResult::failureWithError(error);
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return transcriptFailure(
            DataErrorCode,
            localizedWithCode("Document could not be converted for import. (Error code: %llu)",
                              DataErrorCode));
    const QByteArray data = file.readAll();
    // Taken from the converted bytes, not from the chosen file or its name: a renamed transcript
    // that converts to the same text is recognised. The leading 1 is a fixed part of the key, and
    // the medium must carry the same string for the comparison to work.
    m_currentHash = u"%1 %2"_s.arg(1).arg(SHA1(data));
    if (projectHoldsContentKey(m_currentHash)) {
        // The project holds this text: the file adds nothing.
        m_skipFile = true;
        return VKTActionResult::unchanged();
    }
    Platform::ManagedObjectContext &projectContext = *actionContext()->projectContext();
    auto *list = VKTSynchroList::insertInManagedObjectContext(&projectContext);
    list->setUUID(QUuid::createUuid());
    // Named as the converted text would be if it kept the chosen file's name: the converter
    // works on a copy of its own name, which the user never chose ("talk.txt" gives "talk.html").
    const QString chosenBase = QFileInfo(m_currentInputFileName).completeBaseName();
    const QString textSuffix = QFileInfo(*path).suffix();
    QString listName = m_currentInputFileName;
    // A chosen name such as ".txt" has an empty base and is kept as it is, which avoids a list
    // named by a suffix alone.
    if (!chosenBase.isEmpty())
        listName = textSuffix.isEmpty() ? chosenBase : chosenBase + u'.' + textSuffix;
    list->setName(listName);
    list->setCreationDate(m_nowDate);
    list->setModificationDate(m_nowDate);
    list->setCreatingUser(user());
    list->setModifyingUser(user());
    list->setOwner(user());
    list->setProject(project());
    m_currentSynchroList = list;

    touched = true;
    // Has to precede createDocument, which gives the medium the content handle and archives the
    // lookup table that this call leaves behind.
    const VKTActionResultPtr stored = createContent(data, QFileInfo(*path).fileName());
    if (stored->hasNotCompleted())
        return stored;
    createDocument();
    if (m_multimediaDocument->UUID().isNull())
        return transcriptFailure(TimestampErrorCode, localized("Media file not found"));
    // The transcript goes in first: addTextLocator takes the document at index 0 for it, and the
    // entries follow the same order, with locator 1 for the text and locator 2 for the time.
    list->addDocumentsObject(m_currentDocument);
    list->addDocumentsObject(m_multimediaDocument);
    m_transcriptSynchroList = list;
    m_transcriptDocument = m_currentDocument;
    return VKTActionResult::success();
}

// Decodes, validates and builds the lookup table before storing, so a text that fails one of these
// tests is never handed to the store. The results stay in m_currentContentHandle and in the import
// helper.
VKTActionResultPtr VKTImportTranscriptsAction::createContent(const QByteArray &data,
                                                             const QString &textFileName)
{
    const auto unconvertible = [&] {
        return transcriptFailure(
            DataErrorCode,
            localizedWithCode("Document could not be converted for import. (Error code: %llu)",
                              DataErrorCode));
    };
    // A decoder object is used because it reports malformed UTF-8; QString::fromUtf8 would put
    // replacement characters in its place without a word.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString html = decoder.decode(data);
    if (decoder.hasError())
        return unconvertible();
    Platform::Error invalid;
    if (!VKTQHTML2Validator().validateHTMLString(html, &invalid)) {
        TAVREL_LOG(lcDataImport, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(invalid.localizedDescription());
        return unconvertible();
    }
    VKTTextImportHelper &helper = textImportHelper();
    // The helper keeps the table for later: createDocument archives it and addTextLocator places
    // each time code with it.
    if (!helper.createTextLookupTableForContentData(data) || !helper.currentTextLookupTable()) {
        QString text = localizedWithCode("Could not process content of file %@. (Error code: %llu)",
                                         LookupTableErrorCode);
        text.replace(u"%@"_s, textFileName);
        return transcriptFailure(LookupTableErrorCode, text);
    }
    const VKTActionResultPtr stored
        = storeQHTML2Content(*actionContext(), data, &storedFiles(), &m_currentContentHandle);
    if (stored->hasNotCompleted())
        return stored;
    // Holds the content key, the same string as the medium's name, and not a path on disk.
    m_currentContentHandle->setOriginalPath(m_currentHash);
    // The XML gives the content no identifier, so a new UUID serves as the key and keeps the
    // handles of several files apart.
    contentHandles().insert(QUuid::createUuid().toString(QUuid::WithoutBraces),
                            m_currentContentHandle);
    return VKTActionResult::success();
}

// Builds medium, document and layer for the text just stored, then attaches the archived lookup
// table to the medium.
void VKTImportTranscriptsAction::createDocument()
{
    Platform::ManagedObjectContext &projectContext = *actionContext()->projectContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
    // This name is what projectHoldsContentKey searches for; another format here would let the
    // same transcript in again.
    medium->setName(m_currentHash);
    VKTProjectActionSupport::stampCreated(*medium, now, user());
    medium->setContentHandle(m_currentContentHandle);
    medium->setTemporaryValue(true);
    auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
    document->setUUID(QUuid::createUuid());
    document->setName(m_currentInputFileName);
    // One number serves both document and layer: number 7 gives "Layer 1 for Document 7", and the
    // next file gets 8.
    const quint64 number = m_docNumber++;
    document->setNumberValue(number);
    VKTProjectActionSupport::stampCreated(*document, now, user());
    document->setProject(project());
    document->setMedium(medium);
    document->setRendererType(VKTRendererTypeText);
    auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
    layer->setName(u"Layer %1 for Document %2"_s.arg(1).arg(number));
    VKTProjectActionSupport::stampCreated(*layer, now, user());
    layer->setDocument(document);
    VKTProjectActionSupport::noteName(*document);
    m_currentDocument = document;
    m_currentLayer = layer;

    const QByteArray archived = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(textImportHelper().currentTextLookupTable())),
        false);
    const VKTActionResultPtr result
        = actionContext()->performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            archived, medium, VKTMediumMetadatumNameTextLookupTable, project()));
    // Without the metadatum the text view builds the table again: the document is kept.
    if (result->hasNotCompleted())
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"The lookup table of %1 was not stored: %2"_s.arg(
                   document->name(), result->error().debugDescription());
    // Only Unchanged is raised to success; a result that already says something else stays.
    if (actionResult->isUnchanged())
        actionResult = VKTActionResult::success();
}

// Translates the time code's position in the plain text into a place in the HTML, as a range of
// length 0. Failure ends the whole run through endElement, since an entry without a text place
// would point nowhere.
VKTActionResultPtr VKTImportTranscriptsAction::addTextLocator(VKTSynchroListEntry *entry)
{
    VKTDocument *transcript = m_currentSynchroList->documents().value(0);
    const QString name = transcript ? transcript->name() : QString();
    const auto placementFailure = [&] {
        QString text = localized("Project import could not be completed. Conversion of text "
                                 "position in document \"%@\" failed.");
        text.replace(u"%@"_s, name);
        return transcriptFailure(DataErrorCode, text);
    };
    const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
        textImportHelper().currentTextLookupTable());
    // Turns away negative and saturated positions before they reach the table, and a table that is
    // not one for HTML.
    if (m_currentTextPosition >= transcriptNoPosition || !table) {
        TAVREL_LOG(lcDataImport, Warning).noquote()
            << u"Invalid natural range: {%1, 0}"_s.arg(m_currentTextPosition);
        return placementFailure();
    }
    const auto place = [&](quint64 position) -> std::optional<VKTTextLocator> {
        const VKTNaturalRange natural = VKTNaturalRangeMake(position, 0);
        const VKTHTMLRange html = table->HTMLRangeForNaturalRange(natural);
        if (VKTHTMLRangeEqualsNone(html))
            return std::nullopt;
        return VKTTextLocator(html, natural);
    };
    std::optional<VKTTextLocator> locator = place(m_currentTextPosition);
    // A position the table cannot place gets a second try one character earlier: if 120 has no
    // place in the HTML, 119 is used, and the locator then records 119. Zero is excluded because
    // the unsigned subtraction would wrap around.
    if (!locator && m_currentTextPosition > 0)
        locator = place(m_currentTextPosition - 1);
    if (!locator) {
        TAVREL_LOG(lcDataImport, Info) << "exception";
        TAVREL_LOG(lcDataImport, Warning).noquote()
            << u"Invalid natural range: {%1, 0}"_s.arg(m_currentTextPosition);
        const VKTActionResultPtr failure = placementFailure();
        actionResult = failure;
        return failure;
    }
    entry->setLocator1Object(&*locator);
    return VKTActionResult::success();
}

// Makes one entry from the element just closed: its text becomes the name, its attributes the two
// locators. Time codes of a skipped file, or ahead of the textFile element, are ignored.
VKTActionResultPtr VKTImportTranscriptsAction::readTimeCode()
{
    TAVREL_LOG(lcDataImport, Info).noquote() << u"timecode: %1 at %2 : %3"_s.arg(m_currentTimeCode)
                                                    .arg(m_currentTextPosition)
                                                    .arg(m_currentText);
    if (m_skipFile || !m_currentSynchroList)
        return VKTActionResult::unchanged();
    // Counted in thousandths of a second: a time code of 1500 stands for 1.5 s.
    const Platform::MediaTime at = Platform::MediaTime::make(m_currentTimeCode, 1000);
    // A time exactly at the end is accepted; no duration limits nothing.
    if (m_duration.isNumeric() && m_duration < at) {
        // The entry is left out and the parse goes on, so the user is asked once per file and not
        // for each time code. With 60 s of media, 60000 is kept and 60001 raises the flag.
        m_timestampsExceeding = true;
        return VKTActionResult::unchanged();
    }
    Platform::ManagedObjectContext &projectContext = *actionContext()->projectContext();
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(&projectContext);
    entry->setName(VKTAdditions::vkt_stringByReplacingXMLEscapes(m_currentText));
    entry->setCreationDate(m_nowDate);
    entry->setModificationDate(m_nowDate);
    entry->setCreatingUser(user());
    entry->setModifyingUser(user());
    entry->setOwner(user());
    m_currentSynchroList->addEntriesObject(entry);
    const VKTActionResultPtr placed = addTextLocator(entry);
    if (placed->hasNotCompleted())
        return placed;
    // A range of length 0, for a time code marks a moment and not a stretch of the media.
    const VKTTimeLocator time(Platform::MediaTimeRange(at, Platform::MediaTime::make(0, 1000)));
    entry->setLocator2Object(&time);
    return VKTActionResult::success();
}

// The base class finishes first, whatever its outcome, then the list and the document made by this
// run. A failure in finishing either of them is returned in place of the base's result.
VKTActionResultPtr VKTImportTranscriptsAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    const VKTActionResultPtr base = VKTImportDataAction::finishSuccessfully(successfully, context);
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    // Without a project context the two outputs cannot be finished; they are cleared so that the
    // accessors return null.
    if (!projectContext) {
        m_transcriptSynchroList = nullptr;
        m_transcriptDocument = nullptr;
        return base;
    }
    const VKTActionResultPtr list = VKTProjectActionSupport::finishOutput(
        m_transcriptSynchroList, successfully, *projectContext);
    if (list->hasNotCompleted())
        return list;
    const VKTActionResultPtr document = VKTProjectActionSupport::finishOutput(
        m_transcriptDocument, successfully, *projectContext);
    if (document->hasNotCompleted())
        return document;
    return base;
}
