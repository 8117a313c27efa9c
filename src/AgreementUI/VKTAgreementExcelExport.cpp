#include "AgreementUI/VKTAgreementExcelExport.h"

#include "ProjectControllerUI/VKTExcelExport.h"

std::shared_ptr<VKTExcelExport> VKTAgreementExcelExport::createExcelExportWithDocumentItems(
    const VKTAgreementSession &session, const QList<VKTAgreementExportDocumentItem> &documentItems)
{
    const VKTAgreementExportWorkbook workbook
        = VKTAgreementExport::workbookWithDocumentItems(session, documentItems);
    return VKTExcelExport::makeWithXMLString(workbook.xml, workbook.maxNumberOfRows,
                                             workbook.maxNumberOfColumns);
}
