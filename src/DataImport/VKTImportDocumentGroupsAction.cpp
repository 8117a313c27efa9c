/*
 * Replaces the document group memberships of a project's documents with those listed in a
 * spreadsheet. performImport() has the importer convert the source file to XML, takes the
 * documents out of their current groups, then parses that XML with the action itself as the
 * handler. The parser callbacks share the current document and the collected text: a document
 * element selects the document, and the end of each group element adds that document to the named
 * group. Names that match on one side only become report rows, which turn a successful run into a
 * mixed one. The entity creator and the action context must be set before parsing starts, because
 * addGroup() uses both.
 */
#include "DataImport/VKTImportDocumentGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTEntityCreator.h"
#include "EditingActions/VKTAddDocumentsToGroupAction.h"
#include "EditingActions/VKTRemoveDocumentsFromGroupAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTConstants.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 documentGroupsItemType = 3;
constexpr qint64 documentGroupsFileErrorCode = 128;
constexpr qint64 documentGroupsConvertErrorCode = 261;
constexpr qint64 documentGroupsImportErrorCode = 262;
constexpr qint64 documentGroupsDuplicateErrorCode = 275;

// Shared by two outcomes: a conversion that failed without a cancel, and one that reported success
// but returned no files.
VKTActionResultPtr documentGroupsConvertFailure()
{
    return VKTActionResult::failureWithError(
        Platform::Error::make(VKTErrorDomain, documentGroupsConvertErrorCode,
                              VKTImportDataAction::localizedWithCode(
                                  "Could not convert document group file. (Error code: %llu)",
                                  documentGroupsConvertErrorCode)));
}

} // namespace

// The importer type chosen here is what makes the static_cast in performImport() valid; the two
// must change together.
VKTImportDocumentGroupsAction::VKTImportDocumentGroupsAction(VKTProject *project, const QUrl &URL)
    : VKTImportDataAction(project, URL, std::make_unique<VKTDocumentGroupsImporter>())
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
}

VKTImportDocumentGroupsAction::~VKTImportDocumentGroupsAction() = default;

QString VKTImportDocumentGroupsAction::className() const
{
    return u"VKTImportDocumentGroupsAction"_s;
}

VKTActionResultPtr VKTImportDocumentGroupsAction::performImport(VKTActionContext &context)
{
    // Clears what an earlier run of the same object left. Stale entries in m_importDocumentNames
    // would make the first document of a new run look like a duplicate.
    m_documentNames.clear();
    m_importDocumentNames.clear();
    m_surplusDocumentNames.clear();
    m_currentDocument = nullptr;
    clearReport();
    setActionContext(&context);
    actionResult = VKTActionResult::unchanged();
    // The three steps are counted off after the preparation, after the conversion and at the end.
    // From here on every return goes through endMonitoredRun(), so that the request folder is
    // removed and the monitor's task ends on failures too.
    VKTProgressMonitor *run = beginMonitoredRun(3, localized("Importing document groups…"));
    Platform::Error error;
    VKTProject *found = projectInContext(context, &error);
    if (!found)
        return endMonitoredRun(VKTActionResult::failureWithError(error));
    // From here project() is the object of the run's own context, so findDocument() yields
    // documents that the steps run in that context can change.
    setProject(found);
    const QList<VKTDocument *> documents = found->documents();
    for (const VKTDocument *document : documents)
        m_documentNames.append(document->name());
    m_entityCreator = std::make_unique<VKTEntityCreator>(context, found);
    m_entityCreator->prepare();
    if (run)
        run->updateTask(1);
    // The constructor asserts a non-empty URL, but setURL() can replace it later, so it is checked
    // again before the conversion.
    if (URL().isEmpty()) {
        QString text = localized("Could not open file at %@. Maybe the file is "
                                 "damaged or does not exist. (Error code: %llu)");
        text.replace(u"%@"_s, URL().toLocalFile())
            .replace(u"%llu"_s, QString::number(documentGroupsFileErrorCode));
        setAbortedByActionResult(VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, documentGroupsFileErrorCode, text)));
        return endMonitoredRun(abortedByActionResult());
    }
    auto *groupsImporter = static_cast<VKTDocumentGroupsImporter *>(importer());
    QList<QUrl> files;
    Platform::Error conversionError;
    // A separator of 0 means none was set, and is passed on as a null QChar.
    const bool converted = groupsImporter->convert(
        URL(), &files, &conversionError, separator() ? QChar::fromLatin1(separator()) : QChar());
    if (run)
        run->updateTask(1);
    if (!converted) {
        // A cancel during the conversion also ends up here; conversionFailed() then gives
        // Cancelled instead of the 261 failure.
        const VKTActionResultPtr failed = conversionFailed(conversionError, u"document groups"_s,
                                                           documentGroupsConvertFailure());
        setAbortedByActionResult(failed);
        return endMonitoredRun(failed);
    }
    if (files.isEmpty())
        return endMonitoredRun(documentGroupsConvertFailure());
    Platform::Error readError;
    // The path comes from the converter's output, so it is accepted only as a regular file inside
    // the run's request folder.
    const std::optional<QString> file
        = converterResultFile(files.first().toLocalFile(), &readError);
    if (!file)
        return endMonitoredRun(VKTActionResult::failureWithError(readError));
    if (run)
        run->setTaskName(localized("Finalizing import… this may take a minute"));

    // Runs only once the converted file is known to be usable, so a failed conversion leaves the
    // memberships as they are. It covers all documents of the project, including those the
    // spreadsheet does not name. The groups are gathered in a list first, so the removal does not
    // change a collection that is being iterated.
    for (VKTDocument *document : documents) {
        QList<VKTEntityGroup *> groups;
        for (VKTEntityGroup *group : document->entityGroupsIncludedIn())
            if (group->itemEntityTypeValue() == documentGroupsItemType)
                groups.append(group);
        if (groups.isEmpty())
            continue;
        const VKTActionResultPtr removed = context.performAction(
            std::make_shared<VKTRemoveDocumentsFromGroupAction>(QList { document }, groups));
        if (removed->hasNotCompleted()) {
            setAbortedByActionResult(removed);
            return endMonitoredRun(removed);
        }
    }

    m_currentNodeText.reset();
    VKTActionResultPtr result = VKTActionResult::success();
    if (!processXMLFile(*file, &readError)) {
        // A failure set by a callback, such as the duplicate name error 275, is more specific than
        // the general 262 message and takes precedence.
        if (abortedByActionResult()->isFailure())
            return endMonitoredRun(abortedByActionResult());
        return endMonitoredRun(VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, documentGroupsImportErrorCode,
            localized("Failed to import document groups. Import was cancelled and "
                      "project remains unchanged."))));
    }
    for (const QString &name : std::as_const(m_surplusDocumentNames))
        addConversionResult(name, localized("Document was not found in project."));
    // m_importDocumentNames holds only names found in the project. With documents A, B and C and a
    // spreadsheet naming A and X, X is reported as not found; then 3 > 1, and the set difference
    // reports B and C as not mapped. Sorting gives the rows a stable order, which QSet does not.
    if (m_documentNames.size() > m_importDocumentNames.size()) {
        QStringList unmapped = QSet<QString>(m_documentNames.cbegin(), m_documentNames.cend())
                                   .subtract(QSet<QString>(m_importDocumentNames.cbegin(),
                                                           m_importDocumentNames.cend()))
                                   .values();
        unmapped.sort();
        for (const QString &name : std::as_const(unmapped))
            addConversionResult(name, localized("Document was not mapped."));
    }
    // The rows travel in the error's user info as variant maps. Without rows the result stays a
    // plain success.
    if (!report().isEmpty()) {
        QVariantList rows;
        for (const VKTConversionResult &row : report())
            rows.append(row.toVariantMap());
        result = VKTActionResult::mixedWithError(Platform::Error(
            VKTErrorDomain, documentGroupsImportErrorCode, { { VKTConversionSummaryKey, rows } }));
    }
    if (run)
        run->updateTask(1);
    context.setUndoActionName(localized("Import Document Groups"));
    return endMonitoredRun(result);
}

bool VKTImportDocumentGroupsAction::processXMLFile(const QString &path, Platform::Error *error)
{
    return parseConverterXML(*this, path, error);
}

void VKTImportDocumentGroupsAction::startElement(Platform::XMLEventParser &parser,
                                                 const QString &name,
                                                 const Platform::XMLAttributes &attributes)
{
    if (stopWhenCancelled(parser) || !isElement(name, "document") || !attributes.contains(u"name"))
        return;
    const QString documentName
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(u"name"));
    // A second element for the same document stops the whole import, as its groups could not be
    // told from a mistake in the spreadsheet.
    if (m_importDocumentNames.contains(documentName)) {
        setAbortedByActionResult(VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, documentGroupsDuplicateErrorCode,
                                  localized("Could not import document groups. Please ensure that "
                                            "document names are unique in the spreadsheet."))));
        parser.abort();
        return;
    }
    // Null for an unknown name, which makes endElement() pass over the groups listed under it.
    m_currentDocument = findDocument(documentName);
    m_currentDocumentName = documentName;
    if (m_currentDocument)
        m_importDocumentNames.append(documentName);
    else
        m_surplusDocumentNames.append(documentName);
}

void VKTImportDocumentGroupsAction::characters(Platform::XMLEventParser &, QStringView text)
{
    // A parser may deliver one text in several pieces, so they are appended: "Gro" and "up 1" give
    // "Group 1".
    if (!m_currentNodeText)
        m_currentNodeText = QString();
    m_currentNodeText->append(text);
}

void VKTImportDocumentGroupsAction::endElement(Platform::XMLEventParser &parser,
                                               const QString &name)
{
    if (stopWhenCancelled(parser))
        return;
    if (isElement(name, "group") && m_currentDocument) {
        m_currentGroupName
            = VKTAdditions::vkt_stringByReplacingXMLEscapes(m_currentNodeText.value_or(QString()));
        addGroup(m_currentGroupName, m_currentDocument);
    }
    // Reset at the end of every element, so that one group's name does not run into the next.
    m_currentNodeText.reset();
}

VKTDocument *VKTImportDocumentGroupsAction::findDocument(const QString &name) const
{
    if (!project())
        return nullptr;
    // The comparison is exact and case-sensitive, and the first match wins if several documents
    // share a name.
    for (VKTDocument *document : project()->documents())
        if (document->name() == name)
            return document;
    return nullptr;
}

VKTActionResultPtr VKTImportDocumentGroupsAction::addGroup(const QString &groupName,
                                                           VKTDocument *document)
{
    Platform::Error error;
    VKTEntityGroup *group = m_entityCreator->documentGroupWithName(groupName, &error);
    if (!group) {
        // A group that cannot be had costs only its own row; parsing continues with the next
        // group, and the run ends as mixed.
        addConversionResult(m_currentDocumentName,
                            formatted(localized("Group \"%@\" skipped: %@"),
                                      { groupName, error.localizedDescription() }));
        return VKTActionResult::failureWithError(error);
    }
    return actionContext()->performAction(
        std::make_shared<VKTAddDocumentsToGroupAction>(QList { document }, group));
}

void VKTImportDocumentGroupsAction::addConversionResult(const QString &name,
                                                        const QString &description)
{
    // addReportRow() takes the description before the title, the reverse of this method's order.
    addReportRow(2, description, name);
}
