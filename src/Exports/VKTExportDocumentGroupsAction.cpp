/*
 * Builds a table of documents against document groups, streams it as workbook XML into a spool and
 * hands the finished workbook to a second action that writes the spreadsheet file.
 * performWithContext first checks that document names are unique, then createExcelExportString
 * takes its columns from prepareDocumentGroups and its rows from documentGroupsDocuments. Title
 * row and data rows must go through the plain groups and then the stems in the same order, because
 * a cell's column follows only from the order of the writer calls. The writer's begin and end
 * calls have to stay nested as workbook, sheet, row.
 */
#include "Exports/VKTExportDocumentGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExcelExportAction.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Exports/VKTWorkbookXML.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTResultIDs.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace VKTWorkbookXML;
using Attributes = VKTWorkbookXMLWriter::Attributes;

namespace {

const QString documentGroupsStemSeparator = u"::"_s;

QString documentGroupsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTProgressMonitor *documentGroupsMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

QList<VKTDocument *> documentGroupsDocuments(VKTProject *project)
{
    // By number, each read once; documents of one number stay in the project's order.
    std::vector<std::pair<qint64, VKTDocument *>> numbered;
    for (VKTDocument *document : project->documents())
        if (document && !document->isDeleted())
            numbered.emplace_back(document->integerValue(u"number"_s), document);
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<VKTDocument *> documents;
    documents.reserve(qsizetype(numbered.size()));
    for (const auto &[number, document] : numbered)
        documents.append(document);
    return documents;
}

// A title cell: wrapped, fitting its column, grey, its text bold; a stem's in red.
void documentGroupsTitleCell(VKTWorkbookXMLWriter &writer, const QString &text, bool stem)
{
    Attributes attributes { { VKTXMLStringWrap, VKTXMLStringTrue },
                            { VKTXMLStringAutofitColumn, VKTXMLStringTrue },
                            { VKTXMLStringBackgroundColor, u"#bfbfbf"_s } };
    if (stem)
        attributes.append({ VKTXMLStringTextColor, u"#ff0000"_s });
    writer.cell(text, attributes, true);
}

Platform::Error documentGroupsError(const char *description)
{
    return Platform::Error::make(VKTErrorDomain, 275, documentGroupsLocalized(description));
}

} // namespace

VKTExportDocumentGroupsAction::VKTExportDocumentGroupsAction(VKTProject *project, const QUrl &URL)
    : m_project(project)
    , m_exportURL(URL)
{
    TAVREL_PARAMETER_ASSERT(project);
    TAVREL_PARAMETER_ASSERT(URL.isValid());
}

VKTExportDocumentGroupsAction::~VKTExportDocumentGroupsAction() = default;

QString VKTExportDocumentGroupsAction::className() const
{
    return u"VKTExportDocumentGroupsAction"_s;
}

QString VKTExportDocumentGroupsAction::titleDocumentName()
{
    return documentGroupsLocalized("Document Name");
}

// Counts the run of "#" at the start and puts that many in front: "##a" has two and becomes
// "####a", "a#b" has none and stays. Plain titles thus begin with an even number of "#", while a
// stem title, which gets one more in front, begins with an odd number, so the plain group "#Age"
// (title "##Age") can't be mistaken for the stem "Age" (title "#Age").
QString VKTExportDocumentGroupsAction::escapeHashes(const QString &text)
{
    qsizetype hashes = 0;
    while (hashes < text.size() && text.at(hashes) == u'#')
        ++hashes;
    return text.left(hashes) + text;
}

bool VKTExportDocumentGroupsAction::documentNamesUnique(VKTProject *project)
{
    QSet<QString> names;
    // Deleted documents are already filtered out, so one that is gone can't cause a clash. The
    // comparison is exact: "Notes" and "notes" are two names, and two unnamed documents count as
    // equal.
    for (VKTDocument *document : documentGroupsDocuments(project)) {
        const QString name = document->stringValue(u"name"_s);
        if (names.contains(name))
            return false;
        names.insert(name);
    }
    return true;
}

VKTExportDocumentGroupsAction::DocumentGroupColumns
VKTExportDocumentGroupsAction::prepareDocumentGroups(VKTProject *project)
{
    QList<VKTEntityGroup *> groups;
    for (VKTEntityGroup *group : project->entityGroups())
        if (group && !group->isDeleted()
            && group->integerValue(u"itemEntityType"_s) == VKTEntityTypeDocument)
            groups.append(group);
    std::stable_sort(groups.begin(), groups.end(), [](VKTEntityGroup *a, VKTEntityGroup *b) {
        const int order = QString::compare(a->stringValue(u"name"_s), b->stringValue(u"name"_s));
        if (order != 0)
            return order < 0;
        return a->UUID().toString() < b->UUID().toString();
    });

    DocumentGroupColumns columns;
    // Holds each stem's position in scaledGroups, which is valid only until the stems are sorted
    // at the end; nothing looks a stem up after that.
    QHash<QString, qsizetype> stemIndex;
    for (VKTEntityGroup *group : std::as_const(groups)) {
        const QString name = group->stringValue(u"name"_s);
        // Only the first "::" splits: "A::b::c" gives the stem "A" and the value "b::c". The tests
        // below send "::x" (position 0) and "A::" (position 1, equal to 3 - 2) to the plain
        // groups, and a name without "::" gives -1, which is plain as well.
        const qsizetype separator = name.indexOf(documentGroupsStemSeparator);
        // Plain: no "::", or the first one at the very start or end of the name.
        if (separator <= 0 || separator == name.size() - documentGroupsStemSeparator.size()) {
            columns.plainGroups.append(group);
            continue;
        }
        const QString stem = name.left(separator);
        auto found = stemIndex.constFind(stem);
        if (found == stemIndex.constEnd()) {
            found = stemIndex.insert(stem, columns.scaledGroups.size());
            columns.scaledGroups.append({ stem, {} });
        }
        columns.scaledGroups[*found].second.append(
            { name.mid(separator + documentGroupsStemSeparator.size()), group });
    }
    // The groups go by their full names, so "A::x" may precede the stem "A b": the stems by name.
    std::stable_sort(columns.scaledGroups.begin(), columns.scaledGroups.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return columns;
}

std::shared_ptr<VKTExcelExport>
VKTExportDocumentGroupsAction::createExcelExportString(VKTProject *project, Platform::Error *error)
{
    const DocumentGroupColumns columns = prepareDocumentGroups(project);
    const QList<VKTDocument *> documents = documentGroupsDocuments(project);
    // Every document's groups term is made before the first is read and all are validated
    // together: one computation pass answers them all, and the groups are read by their IDs.
    QList<VKTComputationQueryTermPointer> groupTerms;
    groupTerms.reserve(documents.size());
    for (VKTDocument *document : documents)
        groupTerms.append(VKTEntityQueries::allGroupsComputationQueryTerm(document));
    // The results are matched to the documents by position: groupsOfDocuments.at(d) belongs to
    // documents.at(d), so neither list may be sorted or filtered on its own from here on.
    const QList<VKTResultIDs> groupsOfDocuments = VKTEntityQueries::validResultIDsOf(groupTerms);

    auto spool = std::make_shared<VKTWorkbookSpool>();
    VKTWorkbookXMLWriter writer(*spool);
    writer.beginWorkbook();
    writer.beginSheet(documentGroupsLocalized("Document groups"));
    writer.beginRow();
    documentGroupsTitleCell(writer, titleDocumentName(), false);
    for (const VKTEntityGroup *group : columns.plainGroups)
        documentGroupsTitleCell(writer, escapeHashes(group->stringValue(u"name"_s)), false);
    for (const auto &[stem, values] : columns.scaledGroups)
        documentGroupsTitleCell(writer, u"#"_s + escapeHashes(stem), true);
    writer.endRow();

    for (qsizetype d = 0; d < documents.size(); ++d) {
        VKTDocument *document = documents.at(d);
        const VKTResultIDs &groups = groupsOfDocuments.at(d);
        writer.beginRow();
        writer.textCell(document->stringValue(u"name"_s));
        // Every plain group gets a cell, an empty one where the document is not a member; leaving
        // one out would shift the cells after it to the left.
        for (VKTEntityGroup *group : columns.plainGroups)
            if (groups.contains(group->objectID()))
                writer.integerCell(1);
            else
                writer.emptyCell();
        for (const auto &[stem, values] : columns.scaledGroups) {
            QStringList held;
            // A document in the groups "Topic::a,b" and "Topic::c" gets "a,,b,c" under Topic:
            // commas inside a value are doubled first, so the single comma from join still marks
            // the boundary between values.
            for (const auto &[value, group] : values)
                if (groups.contains(group->objectID()))
                    held.append(QString(value).replace(u","_s, u",,"_s));
            if (held.isEmpty())
                writer.emptyCell();
            else
                writer.textCell(held.join(u","_s));
        }
        writer.endRow();
    }
    writer.endSheet();
    writer.endWorkbook();
    // The spool has to be finished before it is shared as const; a write error reported here is
    // the only way this method returns null.
    if (!spool->finish(error))
        return nullptr;
    // Rows and columns each count one more than the data: three documents with two plain groups
    // and one stem make 4 rows (title included) and 4 columns (name column included).
    return std::make_shared<VKTExcelExport>(
        std::shared_ptr<const VKTWorkbookSpool>(spool), quint64(documents.size()) + 1,
        quint64(columns.plainGroups.size() + columns.scaledGroups.size()) + 1);
}

VKTActionResultPtr VKTExportDocumentGroupsAction::performWithContext(VKTActionContext &context)
{
    std::shared_ptr<Platform::ManagedObjectContext> objects = context.projectContext();
    VKTProject *project = m_project;
    // Groups and documents are read through the project, so the project must be the one of the
    // action's context; a project from another context is looked up there by its ID first.
    if (objects && m_project->managedObjectContext() != objects.get()) {
        Platform::Error error;
        project = dynamic_cast<VKTProject *>(
            objects->existingObjectWithID(m_project->objectID(), &error));
        if (!project)
            return VKTActionResult::failureWithError(error);
    }

    // Three steps: the name check, the workbook, the nested spreadsheet export.
    VKTActionProgressTask task(documentGroupsMonitor(), 3,
                               documentGroupsLocalized("Exporting document groups…"));
    // Tested before anything is built, because a row is identified by its document's name alone.
    if (!documentNamesUnique(project))
        return VKTActionResult::failureWithError(
            documentGroupsError("Could not export document groups. Please ensure that document "
                                "names are unique in the project."));
    task.advance();
    std::shared_ptr<VKTExcelExport> workbook;
    Platform::Error error;
    {
        VKTActionProgressTask preparing(
            task.monitor(), 1, documentGroupsLocalized("Preparing document group export…"));
        workbook = createExcelExportString(project, &error);
        preparing.advance();
    }
    if (!workbook)
        return VKTActionResult::failureWithError(
            error ? error : documentGroupsError("Could not export document groups."));
    task.advance();
    const VKTActionResultPtr written = context.performAction(
        std::make_shared<VKTExcelExportAction>(workbook, 0, 0, m_exportURL));
    // A cancelled or failed export is passed on as it is, so the caller sees the nested reason;
    // the general message is only for a missing result.
    if (!written || !written->hasCompleted())
        return written ? written
                       : VKTActionResult::failureWithError(
                           documentGroupsError("Could not export document groups."));
    task.advance();
    return VKTActionResult::unchanged();
}
