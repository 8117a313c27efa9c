#include "AnalysisTables/VKTTagDocumentTable.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "Common/NSString+VKTAdditions.h"
#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTTag+VKTView.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The longest text a workbook cell holds.
constexpr qint64 tagDocumentCellTextLength = 32767;

// Text for a cell: cut to the cell's limit, control characters (but line feeds) removed; the
// writer escapes it.
QString tagDocumentCellText(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingControlCharacters(
        VKTAdditions::vkt_stringByTruncatingToLength(text, tagDocumentCellTextLength));
}

VKTXMLElement textColorElement(const QColor &color, const QString &text)
{
    VKTXMLElement run(u"textColor"_s);
    run.setAttribute(u"color"_s, WZAdditions::hexadecimalValue(color));
    run.setText(text);
    return run;
}

VKTXMLElement titleCellWithWidth(quint64 width, std::vector<VKTXMLElement> runs)
{
    VKTXMLElement cell(u"col"_s);
    cell.setAttribute(u"width"_s, QString::number(width));
    cell.setAttribute(u"wrap"_s, u"true"_s);
    cell.setAttribute(u"verticalAlignment"_s, u"top"_s);
    VKTXMLElement bold(u"bold"_s);
    for (VKTXMLElement &run : runs)
        bold.addChild(std::move(run));
    cell.addChild(std::move(bold));
    return cell;
}

VKTXMLElement subcolumnLabelCell(const char *label)
{
    std::vector<VKTXMLElement> runs;
    runs.push_back(textColorElement(Qt::black, VKTAnalysisTableSupport::localized(label)));
    return titleCellWithWidth(11, std::move(runs));
}

VKTXMLElement valueCell(const QString &type, const QString &text)
{
    VKTXMLElement cell(u"col"_s);
    cell.setAttribute(u"type"_s, type);
    cell.setAttribute(u"textAlignment"_s, u"right"_s);
    cell.setAttribute(u"verticalAlignment"_s, u"center"_s);
    cell.setText(text);
    return cell;
}

QString roundedText(double value)
{
    return QString::number(qint64(std::llround(value)));
}

// An absolute value: a whole number, or six decimals when the table is normalised; a relative
// value: its percentage with six decimals.
VKTXMLElement frequencyCell(double frequency, bool relative, bool normalized)
{
    if (relative)
        return valueCell(u"percentage"_s, QString::asprintf("%f", frequency * 100));
    if (normalized)
        return valueCell(u"float"_s, QString::asprintf("%f", frequency));
    return valueCell(u"integer"_s, roundedText(frequency));
}

// The second title line of an entity: its groundedness, and for a group its size too.
QString subtitleOfEntity(VKTEntity *entity)
{
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return u"Gr=%1"_s.arg(VKTTagView::validGroundedness(*tag));
    if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
        return u"Gr=%1"_s.arg(VKTAnalysisTableSupport::validResultIDs(
                                  VKTDocumentQueries::allQuotationsComputationQueryTerm(document))
                                  .size());
    }
    if (auto *group = dynamic_cast<VKTEntityGroup *>(entity)) {
        const qsizetype quotations
            = VKTAnalysisTableSupport::validResultIDs(
                  VKTEntityGroupQueries::allQuotationsComputationQueryTerm(group))
                  .size();
        const qsizetype members = VKTAnalysisTableSupport::validResultIDs(
                                      VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group))
                                      .size();
        return u"Gr=%1;  GS=%2"_s.arg(quotations).arg(members);
    }
    return QString();
}

// The title cell of an entity (null: a totals position) or of one that cannot be fetched.
VKTXMLElement entityTitleCell(const Platform::ObjectID &id, quint64 width,
                              const VKTTagDocumentTableOptions &options,
                              Platform::ManagedObjectContext *context)
{
    std::vector<VKTXMLElement> runs;
    if (id.isNull()) {
        runs.push_back(textColorElement(Qt::black, VKTAnalysisTableSupport::localized("Totals")));
        return titleCellWithWidth(width, std::move(runs));
    }
    auto *entity = dynamic_cast<VKTEntity *>(VKTAnalysisTableSupport::objectInContext(id, context));
    if (!entity)
        return titleCellWithWidth(width, std::move(runs));
    if (auto *tag = dynamic_cast<VKTTag *>(entity)) {
        if (VKTColor *color = tag->color())
            runs.push_back(textColorElement(color->foregroundNSColor(), u"\u25CF "_s));
        else
            runs.push_back(textColorElement(Qt::black, u"\u25CB "_s));
    }
    runs.push_back(
        textColorElement(Qt::black, tagDocumentCellText(VKTEntityView::titleForEntity(entity))));
    if (options.showsExtendedHeaders()) {
        runs.push_back(
            textColorElement(QColor::fromRgbF(0.5, 0.5, 0.5), u"\n"_s + subtitleOfEntity(entity)));
    }
    return titleCellWithWidth(width, std::move(runs));
}

// The terms the second title lines read, made for every entity of \a ids before any is read, so
// that the first read computes them all in one pass of the query context rather than one pass
// each. An entity that cannot be fetched is passed over (its title cell says so).
void prepareSubtitleTerms(const QList<Platform::ObjectID> &ids,
                          Platform::ManagedObjectContext *context,
                          std::vector<VKTComputationQueryTermPointer> &terms)
{
    for (const Platform::ObjectID &id : ids) {
        Platform::Error error;
        Platform::ManagedObject *object
            = id.isNull() || !context ? nullptr : context->existingObjectWithID(id, &error);
        if (auto *tag = dynamic_cast<VKTTag *>(object)) {
            terms.push_back(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag));
        } else if (auto *document = dynamic_cast<VKTDocument *>(object)) {
            terms.push_back(VKTDocumentQueries::allQuotationsComputationQueryTerm(document));
        } else if (auto *group = dynamic_cast<VKTEntityGroup *>(object)) {
            terms.push_back(VKTEntityGroupQueries::allQuotationsComputationQueryTerm(group));
            terms.push_back(VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group));
        }
    }
}

int shownValueKinds(const VKTTagDocumentTableOptions &options)
{
    return int(options.absoluteFrequencies()) + int(options.rowRelativeFrequencies())
        + int(options.columnRelativeFrequencies()) + int(options.tableRelativeFrequencies());
}

} // namespace

VKTXMLElement
VKTTagDocumentTable::mainSheetWithOptions(const VKTTagDocumentTableOptions &options,
                                          Platform::ManagedObjectContext *context) const
{
    const quint64 orientation = options.orientation();
    const bool rowTotals = options.rowTotals();
    const bool columnTotals = options.columnTotals();
    const bool binarized = options.binarizeCounts();
    const bool normalized = m_options ? m_options->normalizeCounts() : options.normalizeCounts();
    const qint64 C = numberOfColumnsWithOrientation(orientation, rowTotals, columnTotals);
    const qint64 R = numberOfRowsWithOrientation(orientation, rowTotals, columnTotals);
    const int S = shownValueKinds(options);
    const bool documentsAreColumns = orientation == 0;
    const auto columnID = [&](qint64 index) {
        return documentsAreColumns ? documentSideID(index) : tagSideID(index);
    };
    const auto rowID = [&](qint64 index) {
        return documentsAreColumns ? tagSideID(index) : documentSideID(index);
    };
    const auto isTotalsColumn = [&](qint64 column) { return columnTotals && column == C - 1; };
    const auto isTotalsRow = [&](qint64 row) { return rowTotals && row == R - 1; };

    std::vector<VKTComputationQueryTermPointer> subtitleTerms;
    if (options.showsExtendedHeaders()) {
        for (const QList<Platform::ObjectID> *ids :
             { &m_documentIDs, &m_documentGroupIDs, &m_tagIDs, &m_tagGroupIDs })
            prepareSubtitleTerms(*ids, context, subtitleTerms);
    }

    VKTXMLElement sheet(u"sheet"_s);
    sheet.setAttribute(u"name"_s, VKTAnalysisTableSupport::localized("Statistics"));

    VKTXMLElement header(u"row"_s);
    header.setAttribute(u"freeze"_s, u"true"_s);
    header.setAttribute(u"autofitRow"_s, u"true"_s);
    VKTXMLElement corner(u"col"_s);
    corner.setAttribute(u"width"_s, u"30"_s);
    corner.setAttribute(u"freeze"_s, u"true"_s);
    header.addChild(std::move(corner));
    for (qint64 column = 0; column < C; ++column) {
        if (!binarized && isTotalsColumn(column) && !options.absoluteFrequencies()
            && !options.tableRelativeFrequencies())
            continue;
        header.addChild(
            entityTitleCell(isTotalsColumn(column) ? Platform::ObjectID() : columnID(column), 11,
                            options, context));
        if (!binarized && S >= 2)
            VKTExcelExporterXMLHelper::appendEmptyCols(header, S - 1);
    }
    sheet.addChild(std::move(header));

    if (!binarized && S >= 2) {
        VKTXMLElement labels(u"row"_s);
        labels.setAttribute(u"autofitRow"_s, u"true"_s);
        VKTXMLElement labelCorner(u"col"_s);
        labelCorner.setAttribute(u"width"_s, u"30"_s);
        labels.addChild(std::move(labelCorner));
        for (qint64 column = 0; column < C; ++column) {
            const bool totals = isTotalsColumn(column);
            if (options.absoluteFrequencies())
                labels.addChild(subcolumnLabelCell("Absolute"));
            if (options.rowRelativeFrequencies() && !totals)
                labels.addChild(subcolumnLabelCell("Row-relative"));
            if (options.columnRelativeFrequencies() && !totals)
                labels.addChild(subcolumnLabelCell("Column-relative"));
            if (options.tableRelativeFrequencies())
                labels.addChild(subcolumnLabelCell("Table-relative"));
        }
        sheet.addChild(std::move(labels));
    }

    for (qint64 row = 0; row < R; ++row) {
        VKTXMLElement content(u"row"_s);
        content.setAttribute(u"autofitRow"_s, u"true"_s);
        content.addChild(entityTitleCell(isTotalsRow(row) ? Platform::ObjectID() : rowID(row), 30,
                                         options, context));
        for (qint64 column = 0; column < C; ++column) {
            const VKTTagDocumentTableCellValue value
                = resultForColumn(column, row, orientation)
                      .value_or(VKTTagDocumentTableCellValue());
            if (binarized) {
                content.addChild(valueCell(u"integer"_s, roundedText(value.binaryFrequency)));
                continue;
            }
            const bool totals = isTotalsColumn(column);
            if (options.absoluteFrequencies())
                content.addChild(frequencyCell(value.absoluteFrequency, false, normalized));
            if (options.rowRelativeFrequencies() && !totals) {
                content.addChild(isTotalsRow(row)
                                     ? valueCell(u"percentage"_s, QString())
                                     : frequencyCell(value.rowRelativeFrequency, true, normalized));
            }
            if (options.columnRelativeFrequencies() && !totals)
                content.addChild(frequencyCell(value.columnRelativeFrequency, true, normalized));
            if (options.tableRelativeFrequencies())
                content.addChild(frequencyCell(value.tableRelativeFrequency, true, normalized));
        }
        sheet.addChild(std::move(content));
    }
    return sheet;
}

VKTXMLElement
VKTTagDocumentTable::XMLDocumentWithOptions(const VKTTagDocumentTableOptions &options,
                                            const VKTInfoSheet *infoSheet,
                                            Platform::ManagedObjectContext *context) const
{
    VKTXMLElement workbook(u"workbook"_s);
    workbook.addChild(mainSheetWithOptions(options, context));
    if (infoSheet && context)
        workbook.addChild(infoSheet->XMLElementWithContext(context));
    return workbook;
}

VKTAnalysisTableWorkbook
VKTTagDocumentTable::excelExportWithOptions(const VKTTagDocumentTableOptions &options,
                                            const VKTInfoSheet *infoSheet,
                                            Platform::ManagedObjectContext *context) const
{
    const VKTXMLElement workbookElement = XMLDocumentWithOptions(options, infoSheet, context);
    VKTAnalysisTableWorkbook workbook;
    workbook.xml = QString::fromUtf8(
                       VKTExcelExporterXMLHelper::createXMLDocumentWithRootElement(workbookElement))
                       .trimmed()
        + u"\n"_s;
    // The extent of the table sheet as written.
    const VKTXMLElement &sheet = workbookElement.children().front();
    workbook.maxNumberOfRows = quint64(sheet.children().size());
    for (const VKTXMLElement &row : sheet.children())
        workbook.maxNumberOfColumns
            = std::max(workbook.maxNumberOfColumns, quint64(row.children().size()));
    const bool documentsAreColumns = options.orientation() == 0;
    const qsizetype documents
        = documentsInContext(context).size() + documentGroupsInContext(context).size();
    const qsizetype tags = tagsInContext(context).size() + tagGroupsInContext(context).size();
    workbook.hasEntities
        = documentsAreColumns ? documents > 0 && tags > 0 : tags > 0 && documents > 0;
    return workbook;
}
