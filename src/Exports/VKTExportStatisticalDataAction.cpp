#include "Exports/VKTExportStatisticalDataAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Exports/VKTWorkbookXML.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTQuotation+VKTQueries.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace VKTWorkbookXML;
using Platform::ManagedObject;
using Attributes = VKTWorkbookXMLWriter::Attributes;

namespace {

QString statisticalLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTProgressMonitor *statisticalMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

const QString documentGroupPrefix = u"DG_"_s;
const QString codeGroupPrefix = u"CG_"_s;
const QString documentFamilySeparator = u"::"_s;
const QChar codeFamilySeparator = u'%';

// The live objects of \a entity in \a context.
QList<ManagedObject *> statisticalAll(Platform::ManagedObjectContext &context,
                                      const QString &entity)
{
    QList<ManagedObject *> objects = Platform::ObjectStoreConvenience::findAll(context, entity);
    objects.removeIf([](const ManagedObject *object) { return object->isDeleted(); });
    return objects;
}

// The groups of \a itemEntityType (smart ones too unless \a plainOnly), by name.
QList<VKTEntityGroup *> statisticalGroups(VKTProject *project, qint64 itemEntityType,
                                          bool plainOnly)
{
    QList<VKTEntityGroup *> groups;
    for (ManagedObject *object :
         statisticalAll(*project->managedObjectContext(), u"EntityGroup"_s)) {
        auto *group = dynamic_cast<VKTEntityGroup *>(object);
        if (!group || group->integerValue(u"itemEntityType"_s) != itemEntityType)
            continue;
        if (plainOnly && group->isSmart())
            continue;
        groups.append(group);
    }
    std::stable_sort(groups.begin(), groups.end(), [](VKTEntityGroup *a, VKTEntityGroup *b) {
        return a->stringValue(u"name"_s) < b->stringValue(u"name"_s);
    });
    return groups;
}

QList<VKTDocument *> statisticalDocuments(VKTProject *project)
{
    QList<VKTDocument *> documents;
    for (ManagedObject *object : statisticalAll(*project->managedObjectContext(), u"Document"_s))
        if (auto *document = dynamic_cast<VKTDocument *>(object))
            documents.append(document);
    std::stable_sort(documents.begin(), documents.end(), [](VKTDocument *a, VKTDocument *b) {
        return a->integerValue(u"number"_s) < b->integerValue(u"number"_s);
    });
    return documents;
}

QString statisticalMediaType(const QString &rendererType)
{
    if (rendererType == VKTRendererTypeText)
        return u"text"_s;
    if (rendererType == VKTRendererTypePDF)
        return u"PDF"_s;
    if (rendererType == VKTRendererTypeImage)
        return u"graphic"_s;
    if (rendererType == VKTRendererTypeAudio)
        return u"audio"_s;
    if (rendererType == VKTRendererTypeVideo)
        return u"video"_s;
    if (rendererType == VKTRendererTypeGeo)
        return u"geo"_s;
    return statisticalLocalized("unknown");
}

// value × 1000 / timescale in whole milliseconds (toward zero); none for a timescale that is
// not positive or a product that does not fit.
std::optional<qint64> statisticalMilliseconds(const Platform::MediaTime &time)
{
    if (time.timescale() <= 0)
        return std::nullopt;
    qint64 product = 0;
    if (__builtin_mul_overflow(time.value(), qint64(1000), &product))
        return std::nullopt;
    return product / time.timescale();
}

// A rectangle coordinate cut to a whole number; none when it is not finite or too large.
std::optional<qint64> statisticalWhole(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return std::nullopt;
    return qint64(std::trunc(value));
}

// The eight position cells of \a quotation: quote_start, quote_end, start_time, end_time, SY,
// SX, EY, EX.
std::array<std::optional<qint64>, 8> statisticalPositions(VKTQuotation *quotation,
                                                          VKTDocument *document)
{
    std::array<std::optional<qint64>, 8> cells;
    const VKTLocatorPtr locator = quotation->locatorObject();
    if (!locator)
        return cells;
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get())) {
        const VKTNaturalRange range = text->naturalRange();
        cells[0] = qint64(range.location);
        cells[1] = qint64(range.location + range.length);
    } else if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
        cells[0] = 0;
        cells[1] = 0;
        const auto table = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(
            VKTDocumentView::searchLookupTable(document));
        if (table) {
            const Platform::Range range = table->globalRangeForPagedRange(pdfText->pagedRange());
            if (range.location != Platform::NotFound) {
                cells[0] = range.location;
                cells[1] = range.location + range.length;
            }
        }
    } else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get())) {
        const Platform::MediaTimeRange range = time->timeRange();
        const std::optional<qint64> start = statisticalMilliseconds(range.start());
        const std::optional<qint64> duration = statisticalMilliseconds(range.duration());
        qint64 end = 0;
        if (start && duration && !__builtin_add_overflow(*start, *duration, &end)) {
            cells[2] = *start;
            cells[3] = end;
        }
    } else {
        std::optional<Platform::Rect> rect;
        if (const auto *image = dynamic_cast<const VKTImageRectLocator *>(locator.get()))
            rect = image->rect();
        else if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocator *>(locator.get()))
            rect = pdfRect->rect();
        if (rect && !rect->isNull()) {
            cells[4] = statisticalWhole(rect->origin.y);
            cells[5] = statisticalWhole(rect->origin.x);
            cells[6] = statisticalWhole(rect->origin.y + rect->size.height);
            cells[7] = statisticalWhole(rect->origin.x + rect->size.width);
        }
    }
    return cells;
}

// Makes the computation terms of the documents' groups and quotations before any is read: the
// first read then computes them in one pass, where reading each as it is made would run a pass
// per document, each going through every term made before it.
void statisticalMakeDocumentTerms(const QList<VKTDocument *> &documents)
{
    for (VKTDocument *document : documents) {
        VKTEntityQueries::allGroupsComputationQueryTerm(document);
        VKTDocumentQueries::allQuotationsComputationQueryTerm(document);
    }
}

// The same for the codes of every quotation of \a documents and the groups of every code of
// \a project: one pass for them all instead of one per quotation and per code, which made the
// table's time grow with the square of its quotations.
void statisticalMakeRowTerms(VKTProject *project, const QList<VKTDocument *> &documents)
{
    // Every document's quotations are read before the first quotation's term is made: a term
    // made between two reads would make the second one compute again.
    QList<QSet<VKTEntity *>> quotations;
    quotations.reserve(documents.size());
    for (VKTDocument *document : documents)
        quotations.append(VKTDocumentQueries::validAllQuotations(document));
    for (const QSet<VKTEntity *> &ofDocument : std::as_const(quotations))
        for (VKTEntity *entity : ofDocument)
            if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
                VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quotation);
    for (ManagedObject *object : statisticalAll(*project->managedObjectContext(), u"Tag"_s))
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            VKTEntityQueries::allGroupsComputationQueryTerm(tag);
}

} // namespace

VKTExportStatisticalDataAction::VKTExportStatisticalDataAction(VKTProject *project)
    : m_project(project)
{
    TAVREL_PARAMETER_ASSERT(project);
}

VKTExportStatisticalDataAction::~VKTExportStatisticalDataAction() = default;

QString VKTExportStatisticalDataAction::className() const
{
    return u"VKTExportStatisticalDataAction"_s;
}

VKTExportStatisticalDataAction::DocumentGroupColumns
VKTExportStatisticalDataAction::prepareDocumentGroups(VKTProject *project)
{
    VKTActionProgressTask task(statisticalMonitor(), 2,
                               statisticalLocalized("Preparing document groups…"));
    DocumentGroupColumns columns;
    QStringList families;
    for (VKTEntityGroup *group : statisticalGroups(project, VKTEntityTypeDocument, false)) {
        const QString name = group->stringValue(u"name"_s);
        const QString title = documentGroupPrefix + name;
        columns.titleGroupMap.insert(title, group);
        const qsizetype separator = name.indexOf(documentFamilySeparator);
        if (separator < 0) {
            columns.documentGroupTitles.append(title);
            continue;
        }
        const QString family = name.left(separator);
        if (!columns.scaledGroups.contains(family))
            families.append(family);
        columns.scaledGroups[family].append(name.mid(separator + documentFamilySeparator.size()));
    }
    task.advance();

    // A family stays one column when every document is in exactly one of its groups.
    families.sort();
    const QList<VKTDocument *> documents = statisticalDocuments(project);
    statisticalMakeDocumentTerms(documents);
    QList<QHash<QString, qsizetype>> perDocument;
    perDocument.reserve(documents.size());
    for (VKTDocument *document : documents) {
        QHash<QString, qsizetype> counts;
        for (VKTEntity *entity : VKTEntityQueries::validAllGroups(document)) {
            const QString name = entity->stringValue(u"name"_s);
            const qsizetype separator = name.indexOf(documentFamilySeparator);
            if (separator >= 0)
                ++counts[name.left(separator)];
        }
        perDocument.append(counts);
    }
    for (const QString &family : std::as_const(families)) {
        const bool scaled = std::all_of(
            perDocument.cbegin(), perDocument.cend(),
            [&](const QHash<QString, qsizetype> &counts) { return counts.value(family) == 1; });
        if (scaled) {
            columns.scaledDocumentGroupTitles.append(documentGroupPrefix + family);
            continue;
        }
        for (const QString &value : columns.scaledGroups.value(family))
            columns.documentGroupTitles.append(documentGroupPrefix + family
                                               + documentFamilySeparator + value);
        columns.scaledGroups.remove(family);
    }
    task.advance();
    return columns;
}

VKTExportStatisticalDataAction::CodeColumns
VKTExportStatisticalDataAction::prepareCodes(VKTProject *project)
{
    QList<VKTTag *> tags;
    for (ManagedObject *object : statisticalAll(*project->managedObjectContext(), u"Tag"_s))
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            tags.append(tag);
    std::stable_sort(tags.begin(), tags.end(), [](VKTTag *a, VKTTag *b) {
        return a->stringValue(u"name"_s) < b->stringValue(u"name"_s);
    });
    VKTActionProgressTask task(statisticalMonitor(), quint64(tags.size()),
                               statisticalLocalized("Preparing codes…"));
    CodeColumns columns;
    for (VKTTag *tag : std::as_const(tags)) {
        if (!tag->isSmart()) {
            const QString name = tag->stringValue(u"name"_s);
            const qsizetype separator = name.indexOf(codeFamilySeparator);
            if (separator < 0) {
                columns.titles.append(name);
            } else {
                const QString family = name.left(separator);
                if (!columns.scaledCodes.contains(family))
                    columns.titles.append(family);
                columns.scaledCodes[family].append(name.mid(separator + 1));
            }
        }
        task.advanceCoalesced();
    }
    return columns;
}

VKTExportStatisticalDataAction::CodeGroupColumns
VKTExportStatisticalDataAction::prepareCodeGroups(VKTProject *project)
{
    const QList<VKTEntityGroup *> groups = statisticalGroups(project, VKTEntityTypeTag, true);
    VKTActionProgressTask task(statisticalMonitor(), quint64(groups.size()),
                               statisticalLocalized("Preparing code groups…"));
    CodeGroupColumns columns;
    for (VKTEntityGroup *group : groups) {
        const QString title = codeGroupPrefix + group->stringValue(u"name"_s);
        columns.codeGroupTitles.append(title);
        columns.codeGroupMap.insert(title, group);
        task.advanceCoalesced();
    }
    return columns;
}

VKTActionResultPtr VKTExportStatisticalDataAction::performWithContext(VKTActionContext &context)
{
    m_excelExport.reset();
    std::shared_ptr<Platform::ManagedObjectContext> objects = context.projectContext();
    VKTProject *project = m_project;
    if (objects && m_project->managedObjectContext() != objects.get()) {
        Platform::Error error;
        project = dynamic_cast<VKTProject *>(
            objects->existingObjectWithID(m_project->objectID(), &error));
        if (!project)
            return VKTActionResult::failureWithError(error);
    }

    VKTActionProgressTask task(statisticalMonitor(), 5,
                               statisticalLocalized("Exporting statistical data…"));
    const DocumentGroupColumns documentGroups = prepareDocumentGroups(project);
    task.advance();
    const CodeColumns codes = prepareCodes(project);
    task.advance();
    const CodeGroupColumns codeGroups = prepareCodeGroups(project);
    task.advance();

    auto spool = std::make_shared<VKTWorkbookSpool>();
    VKTWorkbookXMLWriter writer(*spool);
    writer.beginWorkbook();
    writer.beginSheet(statisticalLocalized("Statistical data"));
    writer.beginRow({ { VKTXMLStringFreeze, VKTXMLStringTrue } });
    const Attributes header { { VKTXMLStringWrap, VKTXMLStringTrue },
                              { VKTXMLStringAutofitColumn, VKTXMLStringTrue } };
    writer.cell(u"CASENO"_s,
                { { VKTXMLStringWrap, VKTXMLStringTrue },
                  { VKTXMLStringAutofitColumn, VKTXMLStringTrue },
                  { VKTXMLStringFreeze, VKTXMLStringTrue } });
    for (const char *fixed : { "D", "Document Name", "MediaType", "quote_start", "quote_end",
                               "start_time", "end_time", "SY", "SX", "EY", "EX" })
        writer.cell(QString::fromLatin1(fixed), header);
    for (const QStringList *titles :
         { &documentGroups.documentGroupTitles, &documentGroups.scaledDocumentGroupTitles,
           &codes.titles, &codeGroups.codeGroupTitles })
        for (const QString &title : *titles)
            writer.cell(title, header);
    writer.endRow();
    task.advance();

    const QList<VKTDocument *> documents = statisticalDocuments(project);
    statisticalMakeDocumentTerms(documents);
    statisticalMakeRowTerms(project, documents);
    {
        VKTActionProgressTask perDocument(task.monitor(), quint64(documents.size()));
        const Attributes text { { VKTXMLStringWrap, VKTXMLStringTrue } };
        const auto textCell = [&](const QString &value) {
            if (value.isEmpty())
                writer.emptyCell();
            else
                writer.cell(value, text);
        };
        // The valid groups of each code, asked once.
        QHash<VKTEntity *, QSet<VKTEntity *>> groupsOfTag;
        for (VKTDocument *document : documents) {
            const QString mediaType
                = statisticalMediaType(document->stringValue(u"rendererType"_s));
            const qint64 documentNumber = document->integerValue(u"number"_s);
            const QSet<VKTEntity *> documentGroupSet = VKTEntityQueries::validAllGroups(document);
            QList<VKTQuotation *> quotations;
            for (VKTEntity *entity : VKTDocumentQueries::validAllQuotations(document))
                if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
                    quotations.append(quotation);
            std::stable_sort(quotations.begin(), quotations.end(),
                             [](VKTQuotation *a, VKTQuotation *b) {
                                 return a->integerValue(u"number"_s) < b->integerValue(u"number"_s);
                             });
            for (VKTQuotation *quotation : std::as_const(quotations)) {
                writer.beginRow();
                writer.cell(u"Q%1_%2"_s.arg(qint32(documentNumber))
                                .arg(qint32(quotation->integerValue(u"number"_s))),
                            text);
                writer.cell(QString::number(documentNumber), text);
                textCell(document->stringValue(u"name"_s));
                writer.cell(mediaType, text);
                for (const std::optional<qint64> &position :
                     statisticalPositions(quotation, document))
                    if (position)
                        writer.integerCell(*position);
                    else
                        writer.emptyCell();

                for (const QString &title : documentGroups.documentGroupTitles) {
                    VKTEntityGroup *group = documentGroups.titleGroupMap.value(title);
                    writer.cell(group && documentGroupSet.contains(group) ? u"yes"_s : u"no"_s,
                                text);
                }
                for (const QString &title : documentGroups.scaledDocumentGroupTitles) {
                    const QString family = title.mid(documentGroupPrefix.size());
                    QString found;
                    for (const QString &value : documentGroups.scaledGroups.value(family)) {
                        VKTEntityGroup *group = documentGroups.titleGroupMap.value(
                            documentGroupPrefix + family + documentFamilySeparator + value);
                        if (group && documentGroupSet.contains(group)) {
                            found = value;
                            break;
                        }
                    }
                    textCell(found);
                }

                const QSet<VKTEntity *> tags = VKTQuotationQueries::validLinkedWithTags(quotation);
                QSet<QString> names;
                for (VKTEntity *tag : tags)
                    names.insert(tag->stringValue(u"name"_s));
                for (const QString &title : codes.titles) {
                    if (names.contains(title)) {
                        writer.integerCell(1);
                    } else if (codes.scaledCodes.contains(title)) {
                        QString found;
                        for (const QString &name : std::as_const(names)) {
                            const qsizetype separator = name.indexOf(codeFamilySeparator);
                            if (separator >= 0 && name.left(separator) == title) {
                                found = name.mid(separator + 1);
                                break;
                            }
                        }
                        textCell(found);
                    } else {
                        writer.integerCell(0);
                    }
                }
                for (const QString &title : codeGroups.codeGroupTitles) {
                    VKTEntityGroup *group = codeGroups.codeGroupMap.value(title);
                    qint64 count = 0;
                    for (VKTEntity *tag : tags) {
                        auto known = groupsOfTag.constFind(tag);
                        if (known == groupsOfTag.constEnd())
                            known = groupsOfTag.insert(tag, VKTEntityQueries::validAllGroups(tag));
                        count += known->contains(group) ? 1 : 0;
                    }
                    writer.integerCell(count);
                }
                writer.endRow();
            }
            perDocument.advanceCoalesced();
            if (task.isCancelled())
                return VKTActionResult::cancelled();
        }
    }
    writer.endSheet();
    writer.endWorkbook();
    Platform::Error error;
    if (!spool->finish(&error))
        return VKTActionResult::failureWithError(error);
    task.advance();
    m_excelExport
        = std::make_shared<VKTExcelExport>(std::shared_ptr<const VKTWorkbookSpool>(spool), 1, 1);
    return VKTActionResult::unchanged();
}
