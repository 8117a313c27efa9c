// The report preview window: the page shows with the stylesheets' pictures and styles (nothing
// blocked), a new text loads again, saving puts the page with "images" and "styles" beside it
// (replacing an old folder), a failed write copies nothing and is shown, the proposed name,
// Close and Escape; and the stylesheet report commands of a project window, with the installed
// presenter, run the real report and open this window on the written page.

#include "../Library/ActionPerforming.h"
#include "../ProjectWindowUI/ProjectWindowFixture.h"

#include "Common/NSString+VKTAdditions.h"
#include "ExportsUI/VKTExportsUI.h"
#include "ExportsUI/VKTProjectWindowController_Reports.h"
#include "ExportsUI/VKTReportOptionsPresenting.h"
#include "ExportsUI/VKTReportPreviewWindowController.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/FileSystem/FileSystem.h"
#include "ScriptedSavePanels.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <chrono>

using namespace Qt::StringLiterals;
namespace Reports = VKTProjectWindowControllerReports;

namespace {

const QString previewPage
    = u"<html><head><link rel=\"stylesheet\" href=\"styles/report.css\"></head><body>"
      "<img id=\"picture\" src=\"images/report_cloud.svg\"><p>Caf\u00E9</p></body></html>"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records the errors it would show.
class RecordingPreview : public VKTReportPreviewWindowController
{
public:
    using VKTReportPreviewWindowController::presentError;
    void presentError(const Platform::Error &error, Platform::Window *,
                      std::function<void(bool)> completion) override
    {
        errors.append(error);
        if (completion)
            completion(false);
    }
    QList<Platform::Error> errors;
};

// Whether \a script (a JavaScript expression) is true in the view's page, waiting a while.
bool pageAnswers(Platform::WebView *view, const QString &script)
{
    bool answered = false;
    bool value = false;
    for (int attempt = 0; attempt < 50 && !value; ++attempt) {
        answered = false;
        view->runScript(script, [&](const QVariant &result) {
            value = result.toBool();
            answered = true;
        });
        Platform::WebView::waitUntil([&] { return answered; }, std::chrono::seconds(10));
        if (!value)
            Platform::WebView::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    return value;
}

class ReportPreview : public ProjectWindowTest::ProjectWindowFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override
    {
        if (preview && preview->isWindowLoaded())
            preview->window()->orderOut();
        delete preview.data();
    }
    // A preview of \a html in the project, loaded and shown, its first page finished.
    RecordingPreview *show(const QString &html, const QString &title = u"Code Cloud"_s)
    {
        preview = new RecordingPreview;
        preview->setTitle(title);
        preview->setHTMLString(html);
        project->addWindowController(preview);
        preview->window();
        blocked.clear();
        QObject::connect(preview->webView(), &Platform::WebView::requestBlocked,
                         [this](const QUrl &url) { blocked.append(url); });
        preview->showWindow(nullptr);
        waitForLoad();
        return preview;
    }
    void waitForLoad()
    {
        Platform::WebView *view = preview->webView();
        const quint64 generation = view->loadGeneration();
        bool done = false;
        const auto connection
            = QObject::connect(view, &Platform::WebView::loadFinished, [&](quint64 finished, bool) {
                  done = done || finished == generation;
              });
        Platform::WebView::waitUntil([&] { return done; }, std::chrono::seconds(30));
        QObject::disconnect(connection);
    }
    QString path(const QString &name) const { return folder.filePath(name); }

    QPointer<RecordingPreview> preview;
    QList<QUrl> blocked;
    QTemporaryDir folder;
};

TEST_F(ReportPreview, ThePageShowsWithItsPicturesAndANewTextLoadsAgain)
{
    show(previewPage);
    Platform::WebView *view = preview->webView();
    EXPECT_EQ(preview->window()->windowTitle(), u"Code Cloud"_s);
    EXPECT_TRUE(pageAnswers(view, u"document.getElementById('picture').naturalWidth == 48"_s));
    // The report's styles apply: its body margin.
    EXPECT_TRUE(pageAnswers(view, u"getComputedStyle(document.body).marginLeft == '32px'"_s));
    EXPECT_TRUE(blocked.isEmpty());

    const quint64 first = view->loadGeneration();
    preview->setHTMLString(previewPage);
    EXPECT_EQ(view->loadGeneration(), first) << "the same text is not loaded again";
    preview->setHTMLString(u"<html><body><p id=\"new\">new</p></body></html>"_s);
    EXPECT_GT(view->loadGeneration(), first);
    waitForLoad();
    EXPECT_TRUE(pageAnswers(view, u"document.getElementById('new') != null"_s));
}

// Print… prints the page through the print panel with margins of 0 left and right and 36 top
// and bottom, which stay the application's.
TEST_F(ReportPreview, PrintingUsesTheReportMargins)
{
    class PDFPanel : public Platform::PrintPanelPresenter
    {
    public:
        void beginSheet(Platform::PrintOperation &, QPrinter &printer, Platform::Window *,
                        std::function<void(bool)> done) override
        {
            margins = printer.pageLayout().margins(QPageLayout::Point);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            done(true);
        }
        QString path;
        QMarginsF margins;
    };
    const Platform::PrintInfo before = Platform::PrintInfo::sharedPrintInfo();
    auto panel = std::make_shared<PDFPanel>();
    panel->path = path(u"Cloud.pdf"_s);
    Platform::PrintOperation::setPrintPanelPresenter(panel);
    show(previewPage);
    preview->printDocument(nullptr);
    EXPECT_TRUE(preview->webView()->printsBackgrounds());
    const bool printed = Platform::WebView::waitUntil(
        [&] { return !preview->webView()->isPrinting(); }, std::chrono::seconds(60));
    Platform::PrintOperation::setPrintPanelPresenter(nullptr);
    const Platform::PrintInfo after = Platform::PrintInfo::sharedPrintInfo();
    Platform::PrintInfo::setSharedPrintInfo(before);
    ASSERT_TRUE(printed);
    EXPECT_EQ(panel->margins, QMarginsF(0, 36, 0, 36));
    EXPECT_EQ(after.leftMargin(), 0);
    EXPECT_EQ(after.rightMargin(), 0);
    EXPECT_EQ(after.topMargin(), 36);
    EXPECT_EQ(after.bottomMargin(), 36);
    EXPECT_TRUE(readFile(panel->path).startsWith("%PDF-"));
}

TEST_F(ReportPreview, SavingPutsThePageWithItsFoldersBeside)
{
    show(previewPage);
    ExportsUITest::SavePanels panels;
    // An old "images" folder is replaced whole by the program's.
    QDir().mkpath(path(u"images"_s));
    QFile stale(path(u"images/stale.png"_s));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    panels.target = path(u"Cloud.html"_s);
    ASSERT_TRUE(preview->tryToPerform(u"save:"_s, nullptr));
    // The panel's handler runs once the sheet has gone.
    Platform::WebView::waitUntil([&] { return QFile::exists(path(u"styles"_s)); },
                                 std::chrono::seconds(5));
    ASSERT_EQ(panels.asked.size(), 1);
    EXPECT_EQ(panels.asked.first(), u"Export as: %1 html"_s.arg(preview->proposedFileName()));
    EXPECT_TRUE(preview->errors.isEmpty());
    EXPECT_EQ(QString::fromUtf8(readFile(path(u"Cloud.html"_s))), previewPage);
    EXPECT_EQ(QDir(path(u"images"_s)).entryList(QDir::Files),
              QStringList({ u"report_cloud.svg"_s, u"report_links.svg"_s }));
    EXPECT_EQ(QDir(path(u"styles"_s)).entryList(QDir::Files), QStringList({ u"report.css"_s }));
    EXPECT_EQ(readFile(path(u"styles/report.css"_s)),
              readFile(u":/Resources/Stylesheets/styles/report.css"_s));

    // A page that cannot be written: nothing copied, the error shown, the window still open.
    QFile plain(path(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    panels.target = path(u"plain/Cloud.html"_s);
    ASSERT_TRUE(preview->tryToPerform(u"save:"_s, nullptr));
    Platform::WebView::waitUntil([&] { return !preview->errors.isEmpty(); },
                                 std::chrono::seconds(5));
    ASSERT_EQ(preview->errors.size(), 1);
    EXPECT_FALSE(preview->errors.first().isNull());
    EXPECT_TRUE(preview->window()->isVisible());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({ u"Cloud.html"_s, u"images"_s, u"plain"_s, u"styles"_s }));

    // Cancelled: nothing written.
    panels.target.clear();
    ASSERT_TRUE(preview->tryToPerform(u"save:"_s, nullptr));
    Platform::WebView::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(panels.asked.size(), 3);
    EXPECT_EQ(preview->errors.size(), 1);
}

TEST_F(ReportPreview, TheProposedNameAndClosing)
{
    show(previewPage, u"Code Cloud"_s);
    const QString display = project->displayName();
    EXPECT_EQ(preview->proposedFileName(),
              VKTAdditions::vkt_filesystemCompatibleString(display + u"-Code Cloud"_s));
    preview->setTitle(QString());
    EXPECT_EQ(preview->proposedFileName(), VKTAdditions::vkt_filesystemCompatibleString(display));

    // Escape closes an ordinary window, and the controller goes with it.
    ASSERT_TRUE(preview->tryToPerform(u"cancelOperation:"_s, nullptr));
    EXPECT_FALSE(preview->window()->isVisible());
    Platform::WebView::waitUntil([&] { return preview.isNull(); }, std::chrono::seconds(5));
    EXPECT_TRUE(preview.isNull());
    for (VKTWindowController *registered : project->windowControllers())
        EXPECT_EQ(qobject_cast<VKTReportPreviewWindowController *>(registered), nullptr);

    // Shown as a sheet, Close ends it with 1.
    auto *sheet = new VKTReportPreviewWindowController;
    sheet->setHTMLString(previewPage);
    Platform::ModalResponse response = -1;
    WZBlocks::wz_beginSheetModalForWindow(*sheet, controller->window(),
                                          [&](Platform::ModalResponse r) { response = r; });
    sheet->close(nullptr);
    Platform::WebView::waitUntil([&] { return response != -1; }, std::chrono::seconds(5));
    EXPECT_EQ(response, 1);
    delete sheet;
}

// The stylesheet report commands with the installed presenter: the real report of a project
// with codes opens a preview window on the written page; the preset reports are enabled
// with the options window.
TEST_F(ReportPreview, TheCodeCloudCommandOpensThePreview)
{
    // The commands join the project windows made after the installation.
    VKTExportsUI::install();
    VKTProjectWindowController *window = makeWindow();
    ASSERT_NE(window, nullptr);
    VKTProject *record = VKTProject::insertInManagedObjectContext(stores.project());
    record->setName(u"Interviews"_s);
    for (const QString &name : { u"Anger"_s, u"Joy"_s }) {
        Platform::ManagedObject *code = stores.project()->insertNewObject(u"Tag"_s);
        code->setValue(u"name"_s, name);
        code->setToOne(u"project"_s, record);
    }
    stores.project()->processPendingChanges();
    window->setProject(record);
    Reports::setActionPerformer([&](VKTProjectWindowController &, const VKTActionPtr &action) {
        VKTActionContext context;
        return LibraryTest::performAction(stores, action, context);
    });
    Platform::MenuItem menuItem(u"Code Cloud"_s, u"exportTagsCloudReport:"_s);
    Platform::ActionItem item(&menuItem);
    EXPECT_TRUE(window->validateUserInterfaceItem(item));
    Platform::MenuItem presetItem(u"Documents"_s, u"exportGroupsDocumentsReport:"_s);
    Platform::ActionItem preset(&presetItem);
    EXPECT_TRUE(window->validateUserInterfaceItem(preset));

    ASSERT_TRUE(window->tryToPerform(u"exportTagsCloudReport:"_s, nullptr));
    Reports::setActionPerformer(nullptr);
    VKTReportPreviewWindowController *shown = nullptr;
    for (VKTWindowController *registered : project->windowControllers())
        if (auto *found = qobject_cast<VKTReportPreviewWindowController *>(registered))
            shown = found;
    ASSERT_NE(shown, nullptr);
    preview = nullptr;
    EXPECT_EQ(shown->title(), u"Code Cloud"_s);
    EXPECT_TRUE(shown->htmlString().contains(u"Anger"_s));
    EXPECT_TRUE(shown->htmlString().contains(u"images/report_cloud.svg"_s));
    EXPECT_TRUE(shown->window()->isVisible());
    shown->close(nullptr);
    Reports::setPresenter(nullptr);
}

} // namespace
