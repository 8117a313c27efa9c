// The installation of the list exports: the managers' export builds the entity list export of
// the window's request and hands back its workbook, the query tool gets a receiver, and both
// reports stay unavailable.

#include "ExportsUI/VKTExportsUI.h"

#include "Exports/VKTEntitiesExportAction.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include "TestSupport/TavrelTest.h"

namespace {

TEST(ExportsUI, InstallsTheSpreadsheetExportsOfTheListsButNoReports)
{
    VKTExportsUI::install();
    VKTManagerExports *exports = VKTManagerExports::installed();
    ASSERT_NE(exports, nullptr);
    EXPECT_FALSE(exports->canShowReports());
    VKTManagerListRequest request;
    request.resultType = VKTResultType { 8, 0, 0, 0 };
    request.grouping = 3;
    const VKTActionPtr action = exports->entitiesExportAction(request);
    const auto *exporting = dynamic_cast<const VKTEntitiesExportAction *>(action.get());
    ASSERT_NE(exporting, nullptr);
    EXPECT_EQ(exporting->resultType(), request.resultType);
    EXPECT_EQ(exporting->grouping(), 3u);
    // Not performed yet: no workbook.
    EXPECT_EQ(exports->workbookOfAction(action), nullptr);

    VKTQueryToolResultsSink *queryTool = VKTQueryToolWindowController::resultsSink();
    ASSERT_NE(queryTool, nullptr);
    EXPECT_FALSE(queryTool->canReportResults());
    VKTManagerExports::install(nullptr);
    VKTQueryToolWindowController::setResultsSink(nullptr);
}

} // namespace
