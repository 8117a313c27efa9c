#pragma once

#include "Agreement/VKTAgreementExport.h"

#include <memory>

class VKTAgreementSession;
class VKTExcelExport;

/*!
    The agreement results of \a session as a spreadsheet export for the project's save flow: the
    workbook XML of VKTAgreementExport with its row and column counts. Never null.

    \note Main thread.
*/
namespace VKTAgreementExcelExport {

std::shared_ptr<VKTExcelExport>
createExcelExportWithDocumentItems(const VKTAgreementSession &session,
                                   const QList<VKTAgreementExportDocumentItem> &documentItems);

} // namespace VKTAgreementExcelExport
