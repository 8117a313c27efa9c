#pragma once

#include "EntityLists/VKTExcelExporterXMLHelper.h"

#include <QDateTime>
#include <QList>
#include <QString>

class VKTAgreementSession;

// One document item of the agreement window, as the export reads it: its name, its document key
// (a document's identifier or VKTAggregatedDocumentIdentifier, "All Documents") and whether it
// is collapsed (then it contributes nothing).
struct VKTAgreementExportDocumentItem
{
    QString name;
    QString documentIdentifier;
    bool isCollapsed = false;
};

// The workbook XML of an agreement export with its largest row and column counts (both above 0).
struct VKTAgreementExportWorkbook
{
    QString xml;
    quint64 maxNumberOfRows = 1;
    quint64 maxNumberOfColumns = 1;
};

/*!
    \brief The agreement results of a session as one workbook: the agreement sheet (a heading
    block with the project, the coefficient kind, the legend and the coders, then a section per
    document item that is not collapsed, in the given order, with a table per semantic domain:
    per code and coder the applications, units, total units and coverage, and the domain's
    coefficient), then the information sheet "Tavrel - Intercoder Agreement".

    Counts are written with "%lu" (type "integer"); the coverage is observed ÷ total units, both
    as single-precision numbers, times 100, written with "%f" (type "percentage"; 0 for a total
    of 0). Statistics missing from the continua give zero counts, a missing coefficient "No
    coefficient calculated". Names are escaped by the XML writer.

    The row count is that of the longest sheet and the column count the widest row, spans
    included (7 once a domain table is written), so the save flow's size limits see the real
    extent of the workbook.

    \note Main thread: reads the session's finished results and resolves its codes and coders in
    the session's context.
*/
namespace VKTAgreementExport {

VKTAgreementExportWorkbook
workbookWithDocumentItems(const VKTAgreementSession &session,
                          const QList<VKTAgreementExportDocumentItem> &documentItems,
                          const QDateTime &date = QDateTime::currentDateTime());
// Appends the section of \a documentItem to \a sheet.
void addXMLForDocumentItem(const VKTAgreementSession &session,
                           const VKTAgreementExportDocumentItem &documentItem,
                           VKTXMLElement &sheet);
// A "col" with \a text and the backgroundColor \a color ("#" and six hexadecimal digits).
VKTXMLElement createTableColElementWithText(const QString &text, const QString &color);
// A "col" with only the backgroundColor \a color.
VKTXMLElement createEmptyTableColBackgroundColor(const QString &color);

} // namespace VKTAgreementExport
