/*
 * Builds the XML of an agreement workbook from a session's finished results.
 * workbookWithDocumentItems writes the heading block, lets addXMLForDocumentItem append a section
 * for each item that is not collapsed, adds the information sheet and measures both sheets before
 * it serializes them. Rows are plain element trees made by the small helpers at the top, and the
 * tables rest on a grid of six columns that headings, code rows and coder rows have to share. The
 * session is read and not changed.
 */
#include "Agreement/VKTAgreementExport.h"

#include "Agreement/VKTAgreementObserverStatistics.h"
#include "Agreement/VKTAgreementSession.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityLists/VKTInfoSheet.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString sectionTitleColor = u"#ebebf7"_s;
const QString columnHeadingColor = u"#2e75b6"_s;
const QString evenCodeColor = u"#9dc3e6"_s;
const QString oddCodeColor = u"#deebf7"_s;
const QString legendTitleColor = u"#d9d9d9"_s;
const QString coefficientLabelColor = u"#ffffff"_s;

QString exportText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QString codeColor(qsizetype index)
{
    // The color follows the position in the domain's code list, so a code's own row and the rows
    // of its coders share one color and neighboring codes differ.
    return index % 2 == 0 ? evenCodeColor : oddCodeColor;
}

VKTXMLElement row()
{
    return VKTXMLElement(u"row"_s);
}

VKTXMLElement emptyCol()
{
    return VKTXMLElement(u"col"_s);
}

VKTXMLElement textCol(const QString &text)
{
    VKTXMLElement col(u"col"_s);
    col.setText(text);
    return col;
}

void appendEmptyCols(VKTXMLElement &target, int count)
{
    for (int i = 0; i < count; ++i)
        target.addChild(emptyCol());
}

VKTXMLElement emptyRowOfSixCells()
{
    // Six cells match the six column headings of a domain table. This differs from a bare row(),
    // which has no cells and counts as 0 columns in columnsOfRow.
    VKTXMLElement sixEmpty = row();
    appendEmptyCols(sixEmpty, 6);
    return sixEmpty;
}

void appendLegendRow(VKTXMLElement &sheet, const QString &title, const QString &description)
{
    VKTXMLElement legend = row();
    legend.addChild(VKTAgreementExport::createTableColElementWithText(title, legendTitleColor));
    VKTXMLElement text = textCol(description);
    // The title cell and a description over 4 columns make a legend row 5 columns wide.
    text.setAttribute(u"span"_s, u"4"_s);
    legend.addChild(std::move(text));
    sheet.addChild(std::move(legend));
}

VKTXMLElement countCol(quint64 value, const QString &color)
{
    // The number is written as bare digits without group separators, and the type attribute marks
    // the cell as an integer rather than text.
    VKTXMLElement col = VKTAgreementExport::createTableColElementWithText(
        QString::asprintf("%llu", static_cast<unsigned long long>(value)), color);
    col.setAttribute(u"type"_s, u"integer"_s);
    return col;
}

// The coverage as single-precision numbers give it, with six decimals.
QString coverageString(quint64 observed, quint64 total)
{
    // The check for 0 keeps an empty total from dividing by zero and gives "0.000000". 1 of 4
    // units gives "25.000000". The value can pass 100, as the statistics count overlapping ranges
    // with their whole lengths.
    const float coverage
        = total == 0 ? 0.0f : static_cast<float>(observed) / static_cast<float>(total) * 100.0f;
    return QString::asprintf("%f", static_cast<double>(coverage));
}

QString coefficientKindName(quint64 type)
{
    switch (type) {
    case VKTAgreementCoefficientTypeSimplePercentAgreement:
    case VKTAgreementCoefficientTypeHolstiIndex:
    case VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary:
        return VKTAgreementCoefficient::nameForType(type);
    // These three types belong to one choice: for the first of them the session computes the multi
    // type on the aggregated domain and the single type on the others. The heading therefore names
    // the choice and not the type used per domain.
    case VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha:
    case VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi:
    case VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single:
        return VKTAgreementCoefficient::nameForType(
            VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha);
    default:
        return exportText("Not calculated");
    }
}

// The columns a row covers, spans included.
quint64 columnsOfRow(const VKTXMLElement &element)
{
    quint64 columns = 0;
    for (const VKTXMLElement &col : element.children()) {
        // A missing or unreadable span leaves ok false, and a span of 0 is refused too, so such a
        // cell counts as one column. A legend row gives 1 + 4 = 5.
        bool ok = false;
        const quint64 span = col.attribute(u"span"_s).toULongLong(&ok);
        columns += ok && span > 0 ? span : 1;
    }
    return columns;
}

} // namespace

VKTXMLElement VKTAgreementExport::createTableColElementWithText(const QString &text,
                                                                const QString &color)
{
    VKTXMLElement col = createEmptyTableColBackgroundColor(color);
    col.setText(text);
    return col;
}

VKTXMLElement VKTAgreementExport::createEmptyTableColBackgroundColor(const QString &color)
{
    VKTXMLElement col(u"col"_s);
    col.setAttribute(u"backgroundColor"_s, color);
    return col;
}

void VKTAgreementExport::addXMLForDocumentItem(const VKTAgreementSession &session,
                                               const VKTAgreementExportDocumentItem &documentItem,
                                               VKTXMLElement &sheet)
{
    // The same key finds the continuum and the coefficient of this item, within the results of
    // each domain.
    const QString &key = documentItem.documentIdentifier;
    Platform::ManagedObjectContext *context = session.context();
    // Either result can be null when no run has delivered one. The lookups below check for that,
    // so the section keeps its full layout with zero counts.
    const VKTAgreementSessionContinuaResultPointer continua = session.continuaResult();
    const VKTAgreementSessionCoefficientsResultPointer coefficients = session.coefficientsResult();

    VKTXMLElement title = row();
    VKTXMLElement titleCol = createTableColElementWithText(documentItem.name, sectionTitleColor);
    titleCol.setAttribute(u"span"_s, u"6"_s);
    title.addChild(std::move(titleCol));
    sheet.addChild(std::move(title));

    for (const VKTSemanticDomainPointer &domain : session.semanticDomains()) {
        const QList<VKTTag *> tags = domain->orderedTagsInContext(context);
        const VKTUnitizedContinuumPointer continuum
            = continua ? continua->value(*domain, key) : VKTUnitizedContinuumPointer();

        VKTXMLElement heading = row();
        heading.setAttribute(u"autofitRow"_s, u"true"_s);
        VKTXMLElement label = textCol(exportText("Semantic Domain:"));
        label.addChild(VKTXMLElement(u"bold"_s));
        heading.addChild(std::move(label));
        // The text starts with a blank and each name brings another one before it, so the codes A
        // and B give two blanks, "A", a blank and "B".
        QString names = u" "_s;
        for (const VKTTag *tag : tags)
            names += u" "_s + tag->name();
        VKTXMLElement codes = textCol(names);
        codes.setAttribute(u"span"_s, u"5"_s);
        codes.setAttribute(u"wrap"_s, u"true"_s);
        heading.addChild(std::move(codes));
        sheet.addChild(std::move(heading));
        // A row without cells separates the domain's heading from its table.
        sheet.addChild(row());

        VKTXMLElement columnHeadings = row();
        // The order of these six headings fixes the order of the cells in the coder rows below. A
        // column added here needs a cell in the code row and in the coder row as well.
        for (const char *text :
             { "Code", "Coder", "Applied*", "Units*", "Total Units*", "Total Coverage*" }) {
            VKTXMLElement col = createTableColElementWithText(exportText(text), columnHeadingColor);
            col.setAttribute(u"autofitCol"_s, u"true"_s);
            columnHeadings.addChild(std::move(col));
        }
        sheet.addChild(std::move(columnHeadings));

        for (qsizetype index = 0; index < tags.size(); ++index) {
            const VKTTag *tag = tags.at(index);
            const QString color = codeColor(index);
            VKTXMLElement codeRow = row();
            codeRow.addChild(createTableColElementWithText(tag->name(), color));
            // The name and five empty cells carry the code's color across the whole width of the
            // table.
            for (int i = 0; i < 5; ++i)
                codeRow.addChild(createEmptyTableColBackgroundColor(color));
            sheet.addChild(std::move(codeRow));
            for (const VKTUser *coder : session.currentUsers()) {
                // The figures are computed anew for each pair of code and coder. Without a
                // continuum the observer data is null, which the statistics turn into zeros, so
                // the coder still gets a row.
                const VKTAgreementObserverStatistics statistics(
                    continuum ? continuum->observerDataForUserID(coder->objectID())
                              : VKTUnitizedContinuumObserverDataPointer(),
                    tag->objectID());
                VKTXMLElement coderRow = row();
                // The first cell stays empty because the code's name stands in the row above the
                // coders. With the name, three counts and the coverage this makes six cells.
                coderRow.addChild(createEmptyTableColBackgroundColor(color));
                coderRow.addChild(createTableColElementWithText(coder->name(), color));
                coderRow.addChild(countCol(statistics.numberOfObservations(), color));
                coderRow.addChild(countCol(statistics.numberOfObservedUnits(), color));
                coderRow.addChild(countCol(statistics.numberOfTotalUnits(), color));
                VKTXMLElement coverage = createTableColElementWithText(
                    coverageString(statistics.numberOfObservedUnits(),
                                   statistics.numberOfTotalUnits()),
                    color);
                // The cell holds a number that is already multiplied by 100, written without a
                // percent sign; the type tells the reader of the XML what it is.
                coverage.setAttribute(u"type"_s, u"percentage"_s);
                coderRow.addChild(std::move(coverage));
                sheet.addChild(std::move(coderRow));
            }
        }
        sheet.addChild(emptyRowOfSixCells());
        sheet.addChild(row());

        VKTXMLElement labelRow = row();
        // Three empty cells, a label over 3 columns and one more empty cell make 7 columns. This
        // row is the one that takes the sheet past the six columns of the table.
        appendEmptyCols(labelRow, 3);
        VKTXMLElement coefficientLabel = createTableColElementWithText(
            exportText("Reliability Coefficient"), coefficientLabelColor);
        coefficientLabel.setAttribute(u"span"_s, u"3"_s);
        labelRow.addChild(std::move(coefficientLabel));
        labelRow.addChild(emptyCol());
        sheet.addChild(std::move(labelRow));

        // The lookup can give null, for example when no coefficient run has finished. The
        // transformer receives that null and supplies the text for it.
        const VKTAgreementCoefficientPointer coefficient = coefficients
            ? coefficients->coefficients.value(*domain, key)
            : VKTAgreementCoefficientPointer();
        VKTXMLElement valueRow = row();
        appendEmptyCols(valueRow, 3);
        // Passing the number of codes as the index carries the color alternation on. After three
        // codes with the indexes 0 to 2, index 3 gives the odd color, which differs from the last
        // code's.
        VKTXMLElement value = createTableColElementWithText(
            VKTAgreementCoefficientToStringTransformer::transformedValue(coefficient.get()),
            codeColor(tags.size()));
        value.setAttribute(u"span"_s, u"3"_s);
        value.setAttribute(u"textAlignment"_s, u"right"_s);
        valueRow.addChild(std::move(value));
        sheet.addChild(std::move(valueRow));
        sheet.addChild(emptyRowOfSixCells());
        sheet.addChild(row());
    }
}

VKTAgreementExportWorkbook
VKTAgreementExport::workbookWithDocumentItems(const VKTAgreementSession &session,
                                              const QList<VKTAgreementExportDocumentItem> &items,
                                              const QDateTime &date)
{
    VKTProject *project = session.project();
    VKTXMLElement sheet(u"sheet"_s);

    VKTXMLElement first = row();
    appendEmptyCols(first, 6);
    sheet.addChild(std::move(first));

    VKTXMLElement titleRow = row();
    VKTXMLElement titleCol(u"col"_s);
    titleCol.setAttribute(u"span"_s, u"6"_s);
    VKTXMLElement bold(u"bold"_s);
    // The project's name goes in after the lookup, so the text looked up stays the same for every
    // project. Without a project the name is empty.
    bold.setText(exportText("Intercoder Agreement for Project: %@")
                     .replace(u"%@"_s, project ? project->name() : QString()));
    titleCol.addChild(std::move(bold));
    titleRow.addChild(std::move(titleCol));
    sheet.addChild(std::move(titleRow));

    VKTXMLElement kindRow = row();
    kindRow.addChild(
        textCol(exportText("Reliability Coefficient: %@")
                    .replace(u"%@"_s, coefficientKindName(session.coefficientType()))));
    sheet.addChild(std::move(kindRow));

    VKTXMLElement legendRow = row();
    legendRow.addChild(textCol(exportText("Legend")));
    sheet.addChild(std::move(legendRow));
    appendLegendRow(sheet, exportText("Applied*"),
                    exportText("number of times the code has been applied"));
    appendLegendRow(sheet, exportText("Units*"),
                    exportText("number of units* the code has been applied"));
    appendLegendRow(sheet, exportText("Total Units*"),
                    exportText("total number of units* across all selected documents"));
    appendLegendRow(sheet, exportText("Total Coverage*"),
                    exportText("% coverage within the selected documents"));

    VKTXMLElement codersRow = row();
    codersRow.addChild(textCol(exportText("Coders")));
    sheet.addChild(std::move(codersRow));
    // These are the same coders in the same order as in the tables. The empty first cell sets the
    // names one column in from the "Coders" label.
    for (const VKTUser *coder : session.currentUsers()) {
        VKTXMLElement coderRow = row();
        coderRow.addChild(emptyCol());
        coderRow.addChild(textCol(coder->name()));
        sheet.addChild(std::move(coderRow));
    }
    sheet.addChild(row());

    // The sections follow the order of the items given. A collapsed item adds no rows and so does
    // not count towards the row total either.
    for (const VKTAgreementExportDocumentItem &item : items)
        if (!item.isCollapsed)
            addXMLForDocumentItem(session, item, sheet);

    VKTInfoSheet info;
    info.title = exportText("Tavrel - Intercoder Agreement");
    info.setProject(project);
    info.setUser(project ? project->currentUser() : nullptr);
    info.timestamp = date;
    VKTXMLElement infoSheet = info.XMLElementWithContext(session.context());

    VKTAgreementExportWorkbook workbook;
    // Both sheets have to be measured here, before they are moved into the root element below. The
    // leading 1 keeps the count above 0.
    workbook.maxNumberOfRows = std::max<quint64>(
        { 1, quint64(sheet.children().size()), quint64(infoSheet.children().size()) });
    quint64 columns = 1;
    // The loop goes over pointers so that the sheets are measured in place and not copied. Rows
    // without cells count 0 and cannot lower the maximum, which starts at 1.
    for (const VKTXMLElement *each : { &sheet, &infoSheet })
        for (const VKTXMLElement &line : each->children())
            columns = std::max(columns, columnsOfRow(line));
    workbook.maxNumberOfColumns = columns;

    VKTXMLElement root(u"workbook"_s);
    // The order of the two calls is the order of the sheets in the workbook. After the moves,
    // sheet and infoSheet must not be read any more.
    root.addChild(std::move(sheet));
    root.addChild(std::move(infoSheet));
    workbook.xml
        = QString::fromUtf8(VKTExcelExporterXMLHelper::createXMLDocumentWithRootElement(root));
    return workbook;
}
