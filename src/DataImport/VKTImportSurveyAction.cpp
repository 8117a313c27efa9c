/*
 * Imports a survey sheet into a project, one document per case. performImport() has the sheet
 * converted to a text file and an XML file for each case, then processXMLFile() parses the XML
 * files in turn, and the parser's callbacks build media, documents, layers, quotations, codes,
 * groups and links. The elements find each other through maps filled on the way, so order counts:
 * a page comes before the document that names it, a document before its quotations, a code and a
 * quotation before their link. A case whose number and text hash already name a medium of the
 * project is skipped with a report row. The first case that cannot be read ends the run.
 */
#include "DataImport/VKTImportSurveyAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSData+VKTHash.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTCreateUserAction.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTPlainTextComment.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "Shell/VKTConstants.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The item type a group must have before documentGroupNamed() puts documents in it; addItem() also
// picks the set to fill by it.
constexpr quint64 surveyDocumentItemType = 3;
constexpr quint64 surveyCodeItemType = 8;
constexpr qint64 surveyLineErrorCode = 128;
constexpr qint64 surveyFileErrorCode = 128;
constexpr qint64 surveyConvertErrorCode = 261;
constexpr qint64 surveyDataErrorCode = 262;
constexpr qint64 surveyGroupErrorCode = 515;

// The value percent-decoded; none when an escape is not two hexadecimal digits.
std::optional<QString> surveyPercentDecoded(const QString &value)
{
    // Escapes are checked on the UTF-8 bytes, the same form the decoding below works on.
    const QByteArray bytes = value.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%')
            continue;
        // QByteArray::fromPercentEncoding() reports no malformed escape, so each one is checked
        // here first. "a%20b" passes and becomes "a b"; "100%" has its sign at index 3 of 4 bytes,
        // 3 + 2 >= 4, and gives none. The uchar casts matter because std::isxdigit() is undefined
        // for the negative values that bytes above 127 take where char is signed.
        if (i + 2 >= bytes.size() || !std::isxdigit(uchar(bytes.at(i + 1)))
            || !std::isxdigit(uchar(bytes.at(i + 2))))
            return std::nullopt;
    }
    // Bytes are joined before they are read as UTF-8, so a character escaped as two bytes, such as
    // "%C3%A4", comes out as the one letter ä.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// A missing attribute and a malformed one both come back empty, so callers have a single case to
// handle: fall back to another name or do without.
QString surveyDecoded(const Platform::XMLAttributes &attributes, QStringView name)
{
    if (!attributes.contains(name))
        return {};
    return surveyPercentDecoded(attributes.value(name)).value_or(QString());
}

// The UUID of a key "<kind>_<uuid>[_…]", else of the "guid" attribute; none when neither reads.
QUuid surveyUUID(const Platform::XMLAttributes &attributes)
{
    const QString key = attributes.value(u"id");
    // The guid attribute counts when the key has no underscore. With one, the text between the
    // first underscore and the next is taken, so "q_<uuid>_2" yields <uuid>.
    QString text = attributes.value(u"guid");
    if (const qsizetype at = key.indexOf(u'_'); at >= 0)
        text = key.mid(at + 1).section(u'_', 0, 0);
    // Text that is no UUID gives a null QUuid; callers then leave the new object's UUID as it is.
    return QUuid::fromString(text.trimmed());
}

// The fixed date, 1 January 1970 UTC, given to links and comments, whose dates are not read from
// the XML.
QDateTime surveyEpoch()
{
    return QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
}

// createContentHandle() hashes these bytes for the early look-up and createDocument() stores them,
// so both have to go through this one way of archiving.
QByteArray surveyArchived(const Platform::CodingPtr &object)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), false);
}

// The search table of a page whose text table is \a table.
Platform::CodingPtr surveySearchTable(const VKTTextLookupTable &table)
{
    return VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(table.string());
}

// The names of the media of \a project's documents, as \a context sees them, read as rows in two
// passes rather than by faulting each document's medium (each one a trip to the parent context
// of a run's child); none with \a error when a pass fails.
std::optional<QSet<QString>> surveyMediumNamesOfDocuments(Platform::ManagedObjectContext &context,
                                                          const VKTProject &project,
                                                          Platform::Error *error)
{
    Platform::FetchRequest documents(VKTDocument::entityName());
    documents.propertiesToFetch
        = { VKTDocumentRelationships::project(), VKTDocumentRelationships::medium() };
    // Pending changes are included so that documents not saved yet count as known too.
    const std::optional<QList<Platform::StoreRow>> documentRows
        = context.fetchDictionariesIncludingPendingChanges(documents, error);
    if (!documentRows)
        return std::nullopt;
    QSet<Platform::ObjectID> media;
    for (const Platform::StoreRow &row : *documentRows) {
        // The request has no predicate and returns the documents of other projects as well, so the
        // owner is compared row by row.
        const auto owner
            = row.values.value(VKTDocumentRelationships::project()).value<Platform::ObjectID>();
        const auto medium
            = row.values.value(VKTDocumentRelationships::medium()).value<Platform::ObjectID>();
        if (owner == project.objectID() && !medium.isNull())
            media.insert(medium);
    }
    QSet<QString> names;
    // Without any medium the second pass could match nothing, so it is spared. An empty set is a
    // valid answer and differs from none, which means a failed fetch.
    if (media.isEmpty())
        return names;
    Platform::FetchRequest mediumRequest(VKTMedium::entityName());
    mediumRequest.propertiesToFetch = { VKTMediumAttributes::name() };
    const std::optional<QList<Platform::StoreRow>> mediumRows
        = context.fetchDictionariesIncludingPendingChanges(mediumRequest, error);
    if (!mediumRows)
        return std::nullopt;
    // This pass reads the names of all media the context sees; those collected in the first pass
    // decide which ones belong to the project.
    for (const Platform::StoreRow &row : *mediumRows) {
        if (media.contains(row.objectID))
            names.insert(row.values.value(VKTMediumAttributes::name()).toString());
    }
    return names;
}

// Missing, non-numeric, negative and too large values (above 4294967295) all give none, while "0"
// gives 0. Callers must therefore test the optional and not the number. Blanks around the digits
// are ignored.
std::optional<quint32> surveyNumber(const Platform::XMLAttributes &attributes, QStringView name)
{
    if (!attributes.contains(name))
        return std::nullopt;
    bool ok = false;
    const quint32 value = attributes.value(name).trimmed().toUInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// The importer handed to the base class has to stay a VKTSurveyImporter, because performImport()
// casts importer() back to that type without a check.
VKTImportSurveyAction::VKTImportSurveyAction(VKTProject *project, const QUrl &URL)
    : VKTImportDataAction(project, URL, std::make_unique<VKTSurveyImporter>())
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
    kCode = u"code"_s;
}

VKTImportSurveyAction::~VKTImportSurveyAction() = default;

QString VKTImportSurveyAction::className() const
{
    return u"VKTImportSurveyAction"_s;
}

// Documents and quotations count what the run made, but codes count the whole tag map, which
// starts with the project's own tags: 5 tags there before and 2 new ones give 7.
QVariantMap VKTImportSurveyAction::metricMeasurements() const
{
    return { { u"NumDocs"_s, m_madeDocuments },
             { u"NumQuotations"_s, m_madeQuotations },
             { u"NumCodes"_s, qint64(tags().size()) } };
}

QDateTime VKTImportSurveyAction::dateFromString(const QString &string) const
{
    return m_dateFormatter.dateFromString(string);
}

// A missing or unreadable date becomes the current time in UTC, so the callers can set the result
// without testing it.
QDateTime VKTImportSurveyAction::dateOf(const Platform::XMLAttributes &attributes,
                                        const char *name) const
{
    const QDateTime date = dateFromString(attributes.value(QString::fromLatin1(name)));
    return date.isValid() ? date : QDateTime::currentDateTimeUtc();
}

// Rebuilds the map from tag name to tag that createCode() and createLink() search, so it has to
// run before the first case is parsed. When two tags share a name, the one visited last stays in
// the map. A null project leaves the map empty.
void VKTImportSurveyAction::setProjectAndCopyTags(VKTProject *project)
{
    setProject(project);
    tags().clear();
    if (!project)
        return;
    for (VKTTag *tag : project->tags())
        tags().insert(tag->name(), tag);
}

// The row is the number of the case being read, so m_caseNumber must be set before a problem is
// noted. The number goes in before the description, so a "%lu" inside the description is left
// alone. Case 7 gives "Row 7: already in this project".
void VKTImportSurveyAction::noteProblem(int status, const QString &description)
{
    addReportRow(status,
                 localized("Row %lu: %@")
                     .replace(u"%lu"_s, QString::number(m_caseNumber))
                     .replace(u"%@"_s, description));
}

// Prepares everything the parser callbacks share (project, known names, next number, action
// context, tags, user) before it converts the sheet and reads the cases. Every way out after
// beginMonitoredRun() goes through endMonitoredRun(), which a new return has to keep up.
VKTActionResultPtr VKTImportSurveyAction::performImport(VKTActionContext &context)
{
    touched = false;
    actionResult = VKTActionResult::unchanged();
    clearReport();
    m_madeDocuments = 0;
    m_madeQuotations = 0;
    VKTProgressMonitor *run = beginMonitoredRun(2, localized("Importing survey…"));
    Platform::Error error;
    // The rest works on this project object, found through the run's own context, since the
    // inserted objects are tied to it.
    VKTProject *found = projectInContext(context, &error);
    if (!found)
        return endMonitoredRun(VKTActionResult::failureWithError(error));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const quint64 highest = VKTNewDocumentSupport::highestDocumentNumber(projectContext);
    // Read once up front instead of once per case. createDocument() adds the name of every medium
    // it makes, so the set stays current during the run.
    const std::optional<QSet<QString>> known
        = surveyMediumNamesOfDocuments(projectContext, *found, &error);
    if (!known)
        return endMonitoredRun(VKTActionResult::failureWithError(error));
    m_documentHashes = *known;
    // With 12 as the highest number so far, the first new document gets 13. createDocument()
    // counts on from there without asking the store again.
    m_documentNumber = highest + 1;
    // The callbacks reach both contexts through actionContext(), so this has to come before any
    // parsing.
    setActionContext(&context);
    setProjectAndCopyTags(found);

    const VKTActionResultPtr checked = checkOrCreateUser(
        context, found, surveyDataErrorCode,
        localizedWithCode("Could not import case. (Error code: %llu)", surveyDataErrorCode));
    if (checked->hasNotCompleted())
        return endMonitoredRun(checked);
    actionResult = checked;

    auto *survey = static_cast<VKTSurveyImporter *>(importer());
    QList<QUrl> files;
    Platform::Error conversionError;
    const bool converted = survey->convert(URL(), &files, &conversionError,
                                           separator() ? QChar::fromLatin1(separator()) : QChar());
    if (run && !run->isCancelled())
        run->updateTask(1);
    if (!converted) {
        return endMonitoredRun(
            conversionFailed(conversionError, u"survey"_s,
                             VKTActionResult::failureWithError(Platform::Error::make(
                                 VKTErrorDomain, surveyConvertErrorCode,
                                 localizedWithCode("Could not convert survey. (Error code: %llu)",
                                                   surveyConvertErrorCode)))));
    }
    if (run)
        run->setTaskName(localized("Finalizing import… this may take a minute"));
    // The conversion yields one file per case, so the size of the list is the number of cases.
    m_numberOfCases = files.size();
    // A sheet without cases is read in full: nothing made, nothing known.
    if (m_numberOfCases == 0) {
        context.setUndoActionName(localized("Import Survey"));
        return endMonitoredRun(VKTActionResult::success());
    }
    if (run) {
        run->beginTask(quint64(m_numberOfCases));
        run->setTaskName(
            localized("Importing %3d cases").replace(u"%3d"_s, u"%1"_s.arg(m_numberOfCases, 3)));
    }
    VKTActionResultPtr result = VKTActionResult::success();
    for (qsizetype index = 0; index < files.size(); ++index) {
        // Cases count from 1. The number appears in messages and is also part of the hash a case
        // is recognised by, so a change in how it is counted would make imported cases look new.
        m_caseNumber = quint64(index + 1);
        m_caseHasProblem = false;
        Platform::Error caseError;
        const bool read = processXMLFile(files.at(index).toLocalFile(), m_caseNumber, &caseError);
        if (!read) {
            QString text
                = localized("Error in line %3d; import cancelled. Project remains unchanged.");
            // The number is padded to three places, so case 7 appears as "  7" and case 120 as
            // "120".
            text.replace(u"%3d"_s, u"%1"_s.arg(m_caseNumber, 3));
            // A cancel noticed inside the parser callbacks also arrives here as an unfinished
            // read. It is told apart so that the user does not get an error message about a line.
            if (abortedByActionResult()->isCancelled()) {
                result = VKTActionResult::cancelled();
                break;
            }
            // The message names the line; the actual cause travels along as the underlying error.
            result = VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, surveyLineErrorCode, text)
                    .withUnderlyingError(caseError));
            break;
        }
        actionResult = VKTActionResult::success();
        // A cancel that comes between two cases is caught here, after the case just read is
        // complete.
        if (run && run->isCancelled()) {
            // Recorded in addition to the result: an unchanged result alone could pass the check
            // after the loop and be reported as if all cases were known.
            setAbortedByActionResult(VKTActionResult::cancelled());
            // Nothing made yet: nothing to keep or to take back.
            result = touched ? VKTActionResult::cancelled() : VKTActionResult::unchanged();
            break;
        }
        if (run)
            run->updateTask(1);
    }
    // The loop is left by break and not by return, so that the task begun for the cases is ended
    // for failed and cancelled runs too.
    if (run)
        run->endTask();
    context.setUndoActionName(localized("Import Survey"));
    // Every case read and known (a cancel among known cases says nothing of the rest).
    if (result->hasCompleted() && !touched && abortedByActionResult()->hasCompleted()) {
        // touched stays false when every case stopped at the hash check. Importing the same three
        // rows again therefore ends in this failure, while one new row among them gives a success
        // whose report lists the other two.
        result = VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, surveyConvertErrorCode,
            localizedWithCode("All cases are already in this project. (Error code: %llu)",
                              surveyConvertErrorCode)));
    }
    return endMonitoredRun(
        resultWithReport(result, touched, localized("Survey imported with warnings.")));
}

// Reads one case. The current document, layer, quotation and tag start afresh, while the maps of
// tags, documents, quotations and content handles are left alone and serve later cases too. On a
// failed or cancelled case the reason is left in abortedByActionResult(), which performImport()
// consults.
bool VKTImportSurveyAction::processXMLFile(const QString &textPath, quint64 number,
                                           Platform::Error *error)
{
    // Quotations are numbered within their case, so each case starts at 1 again.
    m_quotationNumber = 1;
    setAbortedByActionResult(VKTActionResult::unchanged());
    // Cleared so that a quotation in a case without a document is refused by createQuotation() and
    // does not land in the previous case's layer.
    m_currentDocument = nullptr;
    m_currentLayer = nullptr;
    m_currentQuotation = nullptr;
    setCurrentTag(nullptr);
    Platform::Error fileError;
    const std::optional<QString> text = converterResultFile(textPath, &fileError);
    QString casePath = textPath;
    // The XML file lies beside the text file under the same base name: "case.1.txt" leads to
    // "case.1.xml", as completeBaseName() drops the last suffix alone.
    casePath
        = QFileInfo(casePath).path() + u'/' + QFileInfo(casePath).completeBaseName() + u".xml"_s;
    // Looked for only once the text file is accepted, so fileError keeps the first failure.
    const std::optional<QString> caseFile
        = text ? converterResultFile(casePath, &fileError) : std::nullopt;
    QFile textFile(text.value_or(QString()));
    if (!text || !caseFile || !textFile.open(QIODevice::ReadOnly)) {
        if (error)
            *error = fileError;
        setAbortedByActionResult(VKTActionResult::failureWithError(fileError));
        actionResult = abortedByActionResult();
        return false;
    }
    // The identity of a case: its number, a blank and the SHA-1 of its text. Equal answers in rows
    // 2 and 5 stay two cases, and a row that moved from 2 to 3 counts as new. The value ends up as
    // the medium's name, where a later import finds it.
    m_currentHash = u"%1 %2"_s.arg(number).arg(SHA1(textFile.readAll()));
    Platform::XMLEventParser parser(*this);
    // The parser lives on this function's stack, so the pointer is handed over for the time of the
    // parse and taken back right after it.
    setParser(&parser);
    Platform::Error parseError;
    const bool parsed = parser.parseFile(*caseFile, &parseError);
    setParser(nullptr);
    // Only this reader's own stop (a known case) leaves the case unread without an error: a
    // document that is not well-formed, or that the parser refuses, fails the run.
    const bool stoppedByReader = parseError.domain() == Platform::XMLEventParserErrorDomain
        && parseError.code() == Platform::XMLEventParserStoppedError
        && parseError.userInfoValue(Platform::XMLStopReasonErrorKey).toInt()
            == int(Platform::XMLEventParserStop::Handler);
    // An unchanged abort result means that no callback recorded a failure or cancel of its own;
    // one that did is kept and not replaced by the parser's error.
    if (!parsed && abortedByActionResult()->isUnchanged() && !stoppedByReader) {
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"Parse error on line %1, column %2: %3"_s.arg(parser.lineNumber())
                   .arg(parser.columnNumber())
                   .arg(parseError.debugDescription());
        setAbortedByActionResult(VKTActionResult::failureWithError(parseError));
        actionResult = abortedByActionResult();
    }
    return readingCompleted(error);
}

// Ends the parse with a result. Only a failure or cancel is also recorded as the abort result; a
// known case arrives as unchanged, stops the parser just the same, and so is not mistaken for a
// failed one.
void VKTImportSurveyAction::stopWith(Platform::XMLEventParser &parser,
                                     const VKTActionResultPtr &result)
{
    actionResult = result;
    if (result->hasNotCompleted())
        setAbortedByActionResult(result);
    parser.abort();
}

// Sends each element to the method that builds its object. Elements without a branch here are
// passed over. The methods rely on what earlier elements left in the maps and the current
// pointers, so nothing is looked ahead for.
void VKTImportSurveyAction::startElement(Platform::XMLEventParser &parser, const QString &name,
                                         const Platform::XMLAttributes &attributes)
{
    if (stopWhenCancelled(parser))
        return;
    if (isElement(name, "dataSource")) {
        const VKTActionResultPtr result = createContentHandle(attributes);
        actionResult = result;
        // Unchanged means that the case is in the project already, so the rest of its XML is not
        // read.
        if (result->hasNotCompleted() || result->isUnchanged())
            stopWith(parser, result);
    } else if (isElement(name, "primDoc")) {
        const VKTActionResultPtr result = createDocument(attributes);
        if (result->hasNotCompleted())
            stopWith(parser, result);
    } else if (isElement(name, "q")) {
        const VKTActionResultPtr result = createQuotation(attributes);
        if (result->hasNotCompleted())
            stopWith(parser, result);
    } else if (isElement(name, "code")) {
        createCode(attributes);
    } else if (isElement(name, "documentGroup")) {
        selectDocumentGroup(attributes);
        if (!m_currentGroup)
            parser.abort();
    } else if (isElement(name, "item")) {
        addItem(attributes);
    } else if (isElement(name, "iLink")) {
        createLink(attributes);
    }
}

void VKTImportSurveyAction::endElement(Platform::XMLEventParser &parser, const QString &name)
{
    if (stopWhenCancelled(parser))
        return;
    // The current document is set at "primDoc" but cleared at the end of the surrounding
    // "document". A quotation after that point is refused, although the layer pointer is still
    // set, because createQuotation() asks for both.
    if (isElement(name, "document"))
        m_currentDocument = nullptr;
    else if (isElement(name, "q"))
        m_currentQuotation = nullptr;
    else if (isElement(name, "tag"))
        setCurrentTag(nullptr);
}

// Stores one page, either a document's or a comment's, under its id, together with its text lookup
// table. All data sources of a case have to precede its "primDoc": createDocument() adds the
// case's hash to the known ones, and a data source read later would make the case look imported
// already.
VKTActionResultPtr
VKTImportSurveyAction::createContentHandle(const Platform::XMLAttributes &attributes)
{
    const QString identifier = attributes.value(u"id");
    if (m_documentHashes.contains(m_currentHash)) {
        noteProblem(0, localized("already in this project"));
        return VKTActionResult::unchanged();
    }
    // Set before anything can fail, so from here on the run counts as having made something, and a
    // cancel is answered as cancelled and not as unchanged.
    touched = true;
    const QString mime = attributes.value(u"mime");
    const bool plain = mime == u"text/plain"_s;
    // Two types are taken: plain text, converted to a page below, and QHTML, used as it is.
    // Anything else fails the case.
    if (!plain && mime != u"text/qhtml"_s)
        return dataFailure(localized("Surveyimport: Unknown content type"));
    const QString location = attributes.value(u"loc");
    Platform::Error error;
    const std::optional<QString> path = converterResultFile(location, &error);
    if (!path)
        return VKTActionResult::failureWithError(error);
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"Could not locate datasource file %1 at %2."_s.arg(location, *path);
        QString text = localizedWithCode(
            "Could not open file at %@. Maybe the file is damaged. (Error code: %llu)",
            surveyFileErrorCode);
        text.replace(u"%@"_s, *path);
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, surveyFileErrorCode, text));
    }
    QByteArray data = file.readAll();
    const auto processFailure = [&] {
        QString text = localizedWithCode(
            "Could not process content of file %@ at %@. (Error code: %llu)", surveyDataErrorCode);
        // The text has two "%@" places. Each is filled by position, the location first and the
        // path second, because a replace by text would put the location in both.
        text.replace(text.indexOf(u"%@"_s), 2, location);
        text.replace(text.indexOf(u"%@"_s), 2, *path);
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, surveyDataErrorCode, text,
            { { Platform::LocalizedRecoverySuggestionErrorKey,
                localized("Please contact support and supply the file you were trying to "
                          "import.") } }));
    };
    if (plain) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(data);
        // Bytes that are not valid UTF-8 and an empty text are both refused before the conversion
        // to a page.
        if (decoder.hasError() || decoded.isEmpty())
            return processFailure();
        const std::optional<QString> page = convertText(decoded);
        if (!page)
            return processFailure();
        data = page->toUtf8();
    }
    VKTTextImportHelper &helper = textImportHelper();
    // A transaction that already exists for this id is taken up; otherwise a table is built from
    // the page. A failed build and a build that leaves no current table both end here, so the code
    // below can count on one for a new page.
    if (!helper.makeTransactionCurrentForKey(identifier)
        && (!helper.createTextLookupTableForContentData(data) || !helper.currentTextLookupTable()))
        return processFailure();
    // The page and its document's two tables are stored one after another: the library is
    // asked for their names in one look-up.
    m_pageArchives = {};
    Platform::ManagedObjectContext *library = actionContext()->libraryContext().get();
    if (const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
        table && library) {
        // Kept for createDocument(), which needs the same archives and would otherwise have to
        // make them a second time. The id and the table are kept along to tell whether they still
        // fit.
        m_pageArchives = { identifier, table, surveyArchived(table),
                           surveyArchived(surveySearchTable(*table)) };
        Platform::Error lookUpError;
        // A failed look-up is logged and nothing more, since it merely prepares the storing, which
        // goes ahead either way.
        if (!VKTContentStorage::lookUpAhead({ VKTHash::MD5HashData(data),
                                              VKTHash::MD5HashData(m_pageArchives.text),
                                              VKTHash::MD5HashData(m_pageArchives.search) },
                                            library, &lookUpError))
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"The names of case %1 were not looked up ahead: %2"_s.arg(
                       identifier, lookUpError.debugDescription());
    }
    VKTContentHandle *handle = nullptr;
    // storedFiles() is passed along so that the files placed in the library are noted and can be
    // taken away if the run does not land.
    const VKTActionResultPtr stored
        = storeQHTML2Content(*actionContext(), data, &storedFiles(), &handle);
    if (stored->hasNotCompleted())
        return stored;
    // Holds the case's hash and not a file path. createDocument() copies it into the medium's
    // name, which is what m_documentHashes is compared with.
    handle->setOriginalPath(m_currentHash);
    contentHandles().insert(identifier, handle);
    // Committed once the page is stored. Documents and quotations later ask for the table by the
    // same id.
    helper.commitCurrentTransactionForKey(identifier);
    return VKTActionResult::success();
}

// Makes the medium, the document and its first layer, then stores the page's text and search
// tables with the medium. The objects are registered before the tables are stored, so a failure
// there leaves them in the context and the run's failure has to deal with them.
VKTActionResultPtr VKTImportSurveyAction::createDocument(const Platform::XMLAttributes &attributes)
{
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    VKTUser *creator = user();
    // The author is matched by exact name among the project's users and created when missing. If
    // that fails too, the run's user stands in as creator. Owner and modifying user of the
    // document are the run's user in any case.
    if (attributes.contains(u"au")) {
        const QString author = attributes.value(u"au");
        VKTUser *known = nullptr;
        for (VKTUser *candidate : project()->users())
            if (candidate->name() == author)
                known = candidate;
        if (!known) {
            const auto make = std::make_shared<VKTCreateUserAction>(project(), author, QString());
            if (actionContext()->performAction(make)->hasCompleted() && make->user()) {
                known = make->user();
                actionResult = VKTActionResult::success();
            }
        }
        if (known)
            creator = known;
    }
    const QDateTime created = dateOf(attributes, "cDate");
    const QDateTime modified = dateOf(attributes, "mDate");
    const QString location = attributes.value(u"loc");
    // The document's "loc" has to equal the "id" of the data source that brought its page; the
    // same key finds the lookup table further down.
    VKTContentHandle *handle = contentHandles().value(location);
    auto *medium = VKTMedium::insertInManagedObjectContext(projectContext);
    medium->setName(handle ? handle->originalPath() : QString());
    medium->setCreationDate(created);
    medium->setModificationDate(modified);
    medium->setOwner(user());
    medium->setModifyingUser(user());
    medium->setCreatingUser(creator);
    if (handle)
        medium->setContentHandle(handle);
    medium->setDataSourceID(location);
    medium->setTemporaryValue(true);
    auto *document = VKTDocument::insertInManagedObjectContext(projectContext);
    const QUuid uuid = surveyUUID(attributes);
    if (!uuid.isNull())
        document->setUUID(uuid);
    document->setName(surveyDecoded(attributes, u"name"));
    document->setNumberValue(m_documentNumber++);
    document->setCreationDate(created);
    document->setModificationDate(modified);
    document->setOwner(user());
    document->setModifyingUser(user());
    document->setCreatingUser(creator);
    document->setProject(project());
    document->setMedium(medium);
    document->setRendererType(VKTRendererTypeText);
    // Quotations attach to a layer and not to the document itself, so each document gets one at
    // once.
    auto *layer = VKTLayer::insertInManagedObjectContext(projectContext);
    layer->setName(u"Layer %1 for Document %2"_s.arg(1).arg(document->numberValue()));
    layer->setOwner(creator);
    layer->setCreatingUser(creator);
    layer->setModifyingUser(user());
    layer->setCreationDate(created);
    layer->setModificationDate(modified);
    layer->setDocument(document);
    VKTProjectActionSupport::noteName(*document);
    // addItem() finds the document by this id when a group lists it.
    m_documents.insert(attributes.value(u"id"), document);
    m_currentDocument = document;
    m_currentLayer = layer;
    // Remembered because a quotation element does not name its page; createQuotation() selects the
    // table by this key.
    m_currentLookupKey = location;
    // From now on the case counts as known within this run as well.
    m_documentHashes.insert(medium->name());
    ++m_madeDocuments;

    VKTTextImportHelper &helper = textImportHelper();
    if (!helper.makeTransactionCurrentForKey(location) || !helper.currentTextLookupTable())
        return dataFailure(localized("The document's text was not read before it."));
    const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
    // The archives made when the page was stored serve only the same page's very table.
    PageArchives archives = std::exchange(m_pageArchives, {});
    // Both the key and the table object must match. After another page was stored in between, the
    // archives are made anew, so a medium never gets the tables of a different page. The exchange
    // above has emptied the member, so the bytes are not held longer than needed.
    if (archives.key != location || archives.table != table)
        archives
            = { location, table, surveyArchived(table), surveyArchived(surveySearchTable(*table)) };
    VKTActionResultPtr result
        = actionContext()->performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            archives.text, medium, VKTMediumMetadatumNameTextLookupTable, project()));
    // The search table is stored only when the text table was stored or was there unchanged;
    // otherwise the first failure is the one returned.
    if (result->isSuccess() || result->isUnchanged())
        result = actionContext()->performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            archives.search, medium, VKTMediumMetadatumNameSearchLookupTable, project()));
    if (result->hasNotCompleted())
        return result;
    // The attribute holds the id of a stored page, not the comment's words. A comment that cannot
    // be made does not fail the document.
    if (const QString comment = attributes.value(u"comment"); !comment.isEmpty())
        if (VKTComment *made = createCommentWithID(comment))
            document->commentsSet().add(made);
    // Raises unchanged to success but leaves a failure standing, such as the one
    // createCommentWithID() sets for an unreadable comment.
    if (actionResult->isUnchanged())
        actionResult = VKTActionResult::success();
    return VKTActionResult::success();
}

// Places a quotation in the current layer. The place is given as element ids and text offsets of
// the HTML page and turned into a locator through the page's lookup table. All checks come before
// the insert, so a refused quotation leaves no object behind.
VKTActionResultPtr VKTImportSurveyAction::createQuotation(const Platform::XMLAttributes &attributes)
{
    if (!m_currentLayer || !m_currentDocument)
        return dataFailure(localized("A quotation comes before its document."));
    const std::optional<quint32> startID = surveyNumber(attributes, u"startID");
    const std::optional<quint32> startIndex = surveyNumber(attributes, u"startIndex");
    const std::optional<quint32> endID = surveyNumber(attributes, u"endID");
    const std::optional<quint32> endIndex = surveyNumber(attributes, u"endIndex");
    if (!startID || !startIndex || !endID || !endIndex)
        return dataFailure(localized("Start and end IDs and indexes must not be nil."));
    VKTTextImportHelper &helper = textImportHelper();
    // Another page, a comment's for instance, may have been made current since, so the document's
    // own table is selected again.
    helper.makeTransactionCurrentForKey(m_currentLookupKey);
    const auto *table
        = dynamic_cast<const VKTHTMLLookupTable *>(helper.currentTextLookupTable().get());
    if (!table || table->type() != VKTTextLookupTableTypeHTML)
        return dataFailure(localized("The text lookup table must be of type %@.")
                               .replace(u"%@"_s, u"VKTTextLookupTableTypeHTML"_s));
    const VKTHTMLRange range
        = VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(*startID, *startIndex),
                           VKTHTMLLocationMakeWithTextOffset(*endID, *endIndex));
    const std::shared_ptr<VKTTextLocator> locator
        = VKTTextLocatorHTMLLookupTable::locatorWithHTMLRange(range, *table);
    if (!locator)
        return dataFailure(localized("The quotation's place is not in its document."));
    // The name falls back in steps: the "name" attribute, then "truncatedTextContent", then the
    // document's name. A malformed escape counts as empty and moves on to the next.
    QString name = surveyDecoded(attributes, u"name");
    if (name.isEmpty())
        name = surveyDecoded(attributes, u"truncatedTextContent");
    if (name.isEmpty())
        name = m_currentDocument->name();
    auto *quotation
        = VKTQuotation::insertInManagedObjectContext(actionContext()->projectContext().get());
    const QUuid uuid = surveyUUID(attributes);
    if (!uuid.isNull())
        quotation->setUUID(uuid);
    VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(*quotation, name);
    quotation->setNumberValue(m_quotationNumber++);
    quotation->setOwner(user());
    quotation->setCreatingUser(user());
    quotation->setModifyingUser(user());
    quotation->setCreationDate(dateOf(attributes, "cDate"));
    quotation->setModificationDate(dateOf(attributes, "mDate"));
    quotation->setLayer(m_currentLayer);
    quotation->setLocatorObject(locator.get());
    m_currentQuotation = quotation;
    // createLink() finds its target by this id.
    m_quotations.insert(attributes.value(u"id"), quotation);
    ++m_madeQuotations;
    if (const QString comment = attributes.value(u"comment"); !comment.isEmpty())
        if (VKTComment *made = createCommentWithID(comment))
            quotation->commentsSet().add(made);
    if (actionResult->isUnchanged())
        actionResult = VKTActionResult::success();
    return VKTActionResult::success();
}

// Makes the code current, creating it when the project has none of that name. An element with an
// empty or undecodable name is ignored.
void VKTImportSurveyAction::createCode(const Platform::XMLAttributes &attributes)
{
    const QString name = surveyDecoded(attributes, u"name");
    if (name.isEmpty())
        return;
    // A code that exists already is used as it is: the comment attribute is read for new codes
    // only.
    if (VKTTag *known = tags().value(name)) {
        setCurrentTag(known);
        return;
    }
    const auto create = std::make_shared<VKTCreateTagsAction>(project(), QStringList { name });
    const VKTActionResultPtr result = actionContext()->performAction(create);
    if (result->hasNotCompleted()) {
        setAbortedByActionResult(result);
        return;
    }
    const QList<VKTTag *> made = create->tags();
    if (made.isEmpty())
        return;
    setCurrentTag(made.first());
    // Entered under its name so that later cases with the same code reuse the tag and links can
    // find it.
    tags().insert(name, made.first());
    if (const QString comment = attributes.value(u"comment"); !comment.isEmpty())
        if (VKTComment *madeComment = createCommentWithID(comment))
            made.first()->commentsSet().add(madeComment);
}

// Finds or makes the group that takes documents under this name. The order is: names already
// answered, groups of the project, a numbered substitute if the found group cannot take documents,
// and a new group last. Gives null when no substitute is found within the depth limit.
VKTEntityGroup *VKTImportSurveyAction::documentGroupNamed(const QString &name,
                                                          const Platform::XMLAttributes &attributes,
                                                          int depth)
{
    if (VKTEntityGroup *known = m_documentGroups.value(name))
        return known;
    VKTEntityGroup *sameName = nullptr;
    // Case is ignored here, so "team a" joins an existing "Team A", whereas the map above compares
    // exactly.
    for (VKTEntityGroup *group : project()->entityGroups())
        if (group->name().compare(name, Qt::CaseInsensitive) == 0) {
            sameName = group;
            break;
        }
    if (sameName
        && (sameName->isSmart() || sameName->itemEntityTypeValue() != surveyDocumentItemType)) {
        // A group that cannot take documents gives way to a numbered name.
        const QStringList pieces = name.split(u'-');
        bool positive = false;
        const qint64 last = pieces.size() >= 2 ? pieces.last().toLongLong(&positive) : 0;
        // The number is appended and does not replace an earlier one: "Team" gives "Team-01", and
        // if that is unsuitable too, its last piece reads as 1 and the next try is "Team-01-2".
        // "Wave-3" gives "Wave-3-4", and "Wave-0" gives "Wave-0-01" because 0 is not positive.
        const QString replacement
            = positive && last > 0 ? u"%1-%2"_s.arg(name).arg(last + 1) : u"%1-01"_s.arg(name);
        // Ends the recursion when every numbered name tried is held by an unsuitable group as
        // well.
        if (depth > 100)
            return nullptr;
        VKTEntityGroup *group = documentGroupNamed(replacement, attributes, depth + 1);
        // Stored under the name asked for too, so later cases reach the substitute at once instead
        // of going through the numbered names again.
        if (group)
            m_documentGroups.insert(name, group);
        return group;
    }
    // An existing group keeps its owner, dates and comments; the attributes apply to new groups
    // alone.
    if (sameName) {
        m_documentGroups.insert(name, sameName);
        return sameName;
    }
    auto *group
        = VKTEntityGroup::insertInManagedObjectContext(actionContext()->projectContext().get());
    group->setName(name);
    group->setOwner(user());
    group->setCreatingUser(user());
    group->setModifyingUser(user());
    group->setCreationDate(dateOf(attributes, "cDate"));
    group->setModificationDate(dateOf(attributes, "mDate"));
    group->setProject(project());
    group->setItemEntityTypeValue(surveyDocumentItemType);
    if (const QString comment
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(u"comment"));
        !comment.isEmpty())
        if (VKTComment *made = createCommentWithID(comment))
            group->commentsSet().add(made);
    if (actionResult->isUnchanged())
        actionResult = VKTActionResult::success();
    m_documentGroups.insert(name, group);
    return group;
}

void VKTImportSurveyAction::selectDocumentGroup(const Platform::XMLAttributes &attributes)
{
    const QString name = surveyDecoded(attributes, u"name");
    // A name of blanks counts as none, but a name that passes is used untrimmed.
    if (name.trimmed().isEmpty()) {
        actionResult = VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, surveyGroupErrorCode, localized("Group has no name.")));
        noteProblem(2, localized("Group has no name."));
        return;
    }
    if (VKTEntityGroup *group = documentGroupNamed(name, attributes, 0))
        m_currentGroup = group;
}

// The current group's item type decides how the id is read: for codes it is the tag's name, for
// documents the id given at their "primDoc". An id that is not in the map is skipped without a
// report row, so documents must be read before the items that list them.
void VKTImportSurveyAction::addItem(const Platform::XMLAttributes &attributes)
{
    if (!m_currentGroup)
        return;
    const QString identifier = attributes.value(u"id");
    if (m_currentGroup->itemEntityTypeValue() == surveyCodeItemType) {
        if (VKTTag *tag = tags().value(identifier))
            m_currentGroup->includedTagsSet().add(tag);
    } else if (m_currentGroup->itemEntityTypeValue() == surveyDocumentItemType) {
        if (VKTDocument *document = m_documents.value(identifier))
            m_currentGroup->includedDocumentsSet().add(document);
    }
}

// Links a code to a quotation. The code is found by its decoded name and the quotation by its id,
// so both elements have to come earlier. If either is unknown, no link is made and nothing is
// reported.
void VKTImportSurveyAction::createLink(const Platform::XMLAttributes &attributes)
{
    VKTTag *tag = tags().value(surveyDecoded(attributes, u"codeName"));
    VKTQuotation *quotation = m_quotations.value(attributes.value(u"target"));
    if (!tag || !quotation)
        return;
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(projectContext);
    link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(projectContext));
    VKTProjectActionSupport::stampCreated(*link, surveyEpoch(), user());
    link->setSource(tag);
    link->setTarget(quotation);
    // A link map for this context has to hear of the new link, or it would not list what the
    // context now holds.
    if (const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, projectContext))
        map->noteInsertedLink(*link);
}

// Makes a comment from the page stored under this id, so the comment's data source must have been
// read before the element that refers to it. The caller attaches the result; null means that there
// is nothing to attach.
VKTComment *VKTImportSurveyAction::createCommentWithID(const QString &identifier)
{
    VKTContentHandle *handle = contentHandles().value(identifier);
    Platform::Error error;
    VKTComment *comment
        = VKTPlainTextComment::insertComment(*actionContext(), user(), handle, &error);
    if (!comment)
        return nullptr;
    comment->setName(identifier);
    comment->setCreationDate(surveyEpoch());
    comment->setModificationDate(surveyEpoch());
    // The plain text is read back from the stored page. If that fails, the comment is still
    // returned and attached, without plain text, and the failure is kept in actionResult and in a
    // report row.
    if (const std::optional<QString> text = VKTPlainTextComment::plainTextOfStoredPage(handle)) {
        comment->setPlainText(*text);
    } else {
        actionResult = VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, surveyGroupErrorCode, localized("Could not load comment.")));
        noteProblem(2, localized("Could not load comment."));
    }
    return comment;
}
