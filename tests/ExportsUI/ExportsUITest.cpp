// The installation of the list exports: the managers' export builds the entity list export of
// the window's request and hands back its workbook, the query tool gets a receiver; the
// managers, the query tool and the lists with previews can report.

#include "ExportsUI/VKTExportsUI.h"

#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Exports/VKTEntitiesExportAction.h"
#include "Exports/VKTExportSPSSAction.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Error.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(ExportsUI, InstallsTheSpreadsheetExportsAndReportsOfTheLists)
{
    VKTExportsUI::install();
    VKTManagerExports *exports = VKTManagerExports::installed();
    ASSERT_NE(exports, nullptr);
    EXPECT_TRUE(exports->canShowReports());
    EXPECT_TRUE(VKTPreviewableEntitiesArea::hasReportPresenter());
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
    EXPECT_TRUE(queryTool->canReportResults());
    VKTManagerExports::install(nullptr);
    VKTPreviewableEntitiesArea::setReportPresenter(nullptr);
    VKTQueryToolWindowController::setResultsSink(nullptr);
}

class RecordingLauncher : public Platform::WorkspaceLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> opened;
    bool answer = true;
};

// The SPSS export: the project controller's flow gets the action of its settings, and the text
// editor target hands the written file to the desktop, failing with the reason when nothing
// opened it.
TEST(ExportsUI, InstallsTheSPSSExportAndItsTextEditorHandOff)
{
    VKTExportsUI::install();
    EXPECT_TRUE(VKTExportSheets::spssExportIsAvailable());
    auto settings = std::make_shared<VKTSPSSExportSettings>();
    settings->setExportTarget(1);
    const VKTActionPtr action = VKTExportSheets::spssActionMaker()(settings);
    const auto *spss = dynamic_cast<const VKTExportSPSSAction *>(action.get());
    ASSERT_NE(spss, nullptr);
    EXPECT_EQ(spss->exportSettings(), settings);

    ASSERT_TRUE(VKTExportSPSSAction::textEditorOpener());
    RecordingLauncher launcher;
    Platform::Workspace::setLauncher(&launcher);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Study SPSS.sps"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Platform::Error error;
    EXPECT_TRUE(VKTExportSPSSAction::textEditorOpener()(path, &error));
    EXPECT_EQ(launcher.opened, (QList<QUrl> { QUrl::fromLocalFile(path) }));
    launcher.answer = false;
    EXPECT_FALSE(VKTExportSPSSAction::textEditorOpener()(path, &error));
    EXPECT_EQ(error.localizedDescription(), u"No text editor is available."_s);
    Platform::Workspace::setLauncher(nullptr);
    VKTExportSheets::install(nullptr);
    VKTExportSheets::setSPSSActionMaker({});
    VKTExportSPSSAction::setTextEditorOpener({});
}

} // namespace
