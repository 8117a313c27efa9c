// The report options window on a headless project with codes and quotations: the filter items
// its inputs hide, the grouping pull-down and outline sizes, the first preview after the first
// activation, one report for the changes of one turn, a deleted selected entity, Save and Print
// before a report, saving through the converter (closing, or staying open on its failure),
// printing to a PDF file through a scripted panel, Escape; the option rows' check boxes.

#include "../ActionsUI/PipelineFixture.h"
#include "../ProjectWindowUI/ProjectWindowFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Exports/Reports/VKTReportOptionTree.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "Exports/VKTReportInfo.h"
#include "ExportsUI/VKTOptionButtonCell.h"
#include "ExportsUI/VKTReportOptionTableCellView.h"
#include "ExportsUI/VKTReportOptionsPreviewWindowController.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"
#include "ScriptedSavePanels.h"
#include "Shell/VKTApplicationState.h"
#include "TestSupport/FakeConverterChild.h"

#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const VKTResultType quotationsType = VKTResultTypeWithEntityType(6);
const VKTResultType codesType = VKTResultTypeWithEntityType(8);

// Accepts the panel with the printer set to write a PDF file.
class PDFPanel : public Platform::PrintPanelPresenter
{
public:
    void beginSheet(Platform::PrintOperation &, QPrinter &printer, Platform::Window *,
                    std::function<void(bool)> done) override
    {
        layout = printer.pageLayout();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(accept);
    }
    QString path;
    bool accept = true;
    QPageLayout layout;
};

// Records what the desktop is asked to open.
class OpenedFiles : public Platform::WorkspaceLauncher
{
public:
    OpenedFiles() { Platform::Workspace::setLauncher(this); }
    ~OpenedFiles() override { Platform::Workspace::setLauncher(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        files.append(url.toLocalFile());
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QStringList files;
};

class ReportOptionsWindow : public ::testing::Test, public PipelineTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        auto *c = projectContext().get();
        controller->undoManager()->disableUndoRegistration();
        VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
        VKTProject *project = dynamic_cast<VKTProject *>(
            Platform::ObjectStoreConvenience::findFirst(*c, VKTProject::entityName()));
        auto *document = VKTDocument::insertInManagedObjectContext(c);
        document->setName(u"Interview"_s);
        document->setProject(project);
        layer = VKTLayer::insertInManagedObjectContext(c);
        layer->setDocument(document);
        for (int i = 0; i < 3; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
            quotation->setLayer(layer);
            quotation->setNumberValue(i + 1);
            quotation->setName(u"Passage %1"_s.arg(i + 1));
            quotations.append(quotation);
        }
        for (const QString &name : { u"Anger"_s, u"Joy"_s }) {
            auto *code = VKTTag::insertInManagedObjectContext(c);
            code->setName(name);
            code->setProject(project);
            codes.append(code);
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
            link->setSource(code);
            link->setTarget(quotations[codes.size() - 1]);
        }
        c->processPendingChanges();
        controller->undoManager()->enableUndoRegistration();
        Platform::Error error;
        ASSERT_TRUE(c->save(&error)) << error.debugDescription().toStdString();
        parent.resize(1100, 800);
    }
    void TearDown() override
    {
        if (made && made->isWindowLoaded())
            made->window()->orderOut();
        made.reset();
    }

    // A loaded window for \a request's inputs over the project.
    VKTReportOptionsPreviewWindowController *open(VKTReportOptionsRequest request)
    {
        request.projectController = controller;
        request.managedObjectContext = std::dynamic_pointer_cast<VKTManagedObjectContext>(
            controller->managedObjectContext());
        made = std::make_shared<VKTReportOptionsPreviewWindowController>();
        made->setRequest(request);
        made->window();
        return made.get();
    }
    // Shows the window as a sheet on the parent, its return code into returnCode.
    void showAsSheet()
    {
        WZBlocks::wz_beginSheetModalForWindow(
            *made, &parent, [this](Platform::ModalResponse r) { returnCode = int(r); });
    }
    // The first preview, as the first activation asks for it; true once it is shown.
    bool firstPreview()
    {
        bool shown = false;
        // The connection goes with this scope: a later report must not write to `shown`.
        QObject scope;
        QObject::connect(made.get(), &VKTReportOptionsPreviewWindowController::previewShown, &scope,
                         [&shown] { shown = true; });
        made->windowDidBecomeKey(made->window());
        return Platform::WebView::waitUntil([&] { return shown; }, 60s);
    }
    QByteArray reportText() const
    {
        if (!made->generator())
            return {};
        QFile file(made->generator()->reportURL().toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QList<bool> visibleFilterItems(Platform::PopUpButton *button)
    {
        QList<bool> visible;
        for (int index = 0; index < button->numberOfItems(); ++index)
            visible.append(button->itemAtIndex(index)->isVisible());
        return visible;
    }

    VKTLayer *layer = nullptr;
    QList<VKTQuotation *> quotations;
    QList<VKTTag *> codes;
    Platform::Window parent;
    std::shared_ptr<VKTReportOptionsPreviewWindowController> made;
    std::optional<int> returnCode;
    ProjectWindowTest::Beeps beeps;
    ProjectWindowTest::Alerts alerts;
};

} // namespace

// Without a selection the selection item is hidden, without a filter term the term item; the
// report takes the first that is left. Only a selection ends the title with " (selection)".
TEST_F(ReportOptionsWindow, FilterItemsFollowTheInputs)
{
    const VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    const struct
    {
        const char *name;
        bool selection;
        bool term;
        QList<bool> visible;
        quint64 filter;
    } cases[] = {
        { "neither", false, false, { false, false, true }, 2 },
        { "selection only", true, false, { true, false, true }, 0 },
        { "term only", false, true, { false, true, true }, 1 },
        { "both", true, true, { true, true, true }, 0 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        VKTReportOptionsRequest request;
        request.entityResultType = quotationsType;
        if (row.selection)
            request.selectedEntities = { quotations[0] };
        if (row.term)
            request.filterQueryTerm = term;
        VKTReportOptionsPreviewWindowController *window = open(request);
        EXPECT_EQ(visibleFilterItems(window->filterButton()), row.visible);
        EXPECT_EQ(window->filter(), row.filter);
        EXPECT_EQ(window->filterButton()->indexOfSelectedItem(), int(row.filter));
        // The run ends before the window goes (the project closes after the test).
        bool ended = false;
        QObject scope;
        for (const auto signal : { &VKTReportOptionsPreviewWindowController::previewShown,
                                   &VKTReportOptionsPreviewWindowController::previewFailed })
            QObject::connect(window, signal, &scope, [&ended] { ended = true; });
        window->generatePreviewNow();
        EXPECT_EQ(window->title().endsWith(u" (selection)"_s), row.filter == 0)
            << qPrintable(window->title());
        EXPECT_TRUE(Platform::WebView::waitUntil([&] { return ended; }, 60s));
        TearDown();
    }
}

// The grouping pull-down offers the type's groupings, disabled with "Nothing" alone; the
// grouping outline is 19 points a child plus 3 (at least 10) and the spacing 16 more (8 without
// children), hidden without children.
TEST_F(ReportOptionsWindow, GroupingButtonAndOutline)
{
    const struct
    {
        const char *name;
        VKTResultType type;
        quint64 grouping;
        double height;
        double spacing;
        bool outlineShown;
        QString face;
    } cases[] = {
        { "quotations by codes", quotationsType, 2, 117, 133, true, u"Grouped by Codes"_s },
        { "quotations by type", quotationsType, 7, 10, 8, false, u"Grouped by Type"_s },
        { "ungrouped", codesType, 0, 10, 8, false, u"Grouped by Nothing"_s },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        VKTReportOptionsRequest request;
        request.entityResultType = row.type;
        request.grouping = row.grouping;
        VKTReportOptionsPreviewWindowController *window = open(request);
        EXPECT_EQ(window->groupingOutlineViewHeight(), row.height);
        EXPECT_EQ(window->groupingSpacing(), row.spacing);
        EXPECT_EQ(window->groupingScrollView()->isVisibleTo(window->window()), row.outlineShown);
        EXPECT_EQ(window->groupButton()->faceItem()->text(), row.face);
        EXPECT_TRUE(window->groupButton()->isEnabled());
        ASSERT_NE(window->groupButton()->selectedItem(), nullptr);
        EXPECT_EQ(window->groupButton()->selectedItem()->representedObject().toULongLong(),
                  row.grouping);
        TearDown();
    }
    // Projects are grouped by nothing else.
    VKTReportOptionsRequest projects;
    projects.entityResultType = VKTResultTypeWithEntityType(1);
    VKTReportOptionsPreviewWindowController *window = open(projects);
    EXPECT_EQ(window->groupButton()->numberOfItems(), 1);
    EXPECT_FALSE(window->groupButton()->isEnabled());
    // Choosing a grouping remakes the grouping outline.
    TearDown();
    VKTReportOptionsRequest quotationsRequest;
    quotationsRequest.entityResultType = quotationsType;
    window = open(quotationsRequest);
    window->changeGrouping(2);
    EXPECT_EQ(window->groupingOutlineViewHeight(), 117);
    EXPECT_EQ(window->groupButton()->faceItem()->text(), u"Grouped by Codes"_s);
    EXPECT_EQ(window->groupingOutlineView()->numberOfRows(), 6);
}

// No report before the first activation: Save and Print beep. The activation makes the first
// report, shown with its pictures and nothing blocked; ticks, a filter change and a grouping
// change of one turn make one report; later activations make none.
TEST_F(ReportOptionsWindow, PreviewFollowsTheOptions)
{
    VKTReportOptionsRequest request;
    request.entityResultType = codesType;
    request.name = u"Pipeline - Codes"_s;
    VKTReportOptionsPreviewWindowController *window = open(request);
    QList<QUrl> blocked;
    // The connections below go with the test's scope, before the window does.
    QObject scope;
    QObject::connect(window->webView(), &Platform::WebView::requestBlocked, &scope,
                     [&blocked](const QUrl &url) { blocked.append(url); });
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_FALSE(window->printButton()->isEnabled());
    window->save(nullptr);
    window->print(nullptr);
    EXPECT_EQ(beeps.count, 2);
    EXPECT_EQ(window->previewRuns(), 0);

    ASSERT_TRUE(firstPreview());
    EXPECT_TRUE(window->reportReady());
    EXPECT_TRUE(window->saveButton()->isEnabled());
    EXPECT_EQ(window->previewAlpha(), 1);
    EXPECT_EQ(window->previewRuns(), 1);
    EXPECT_EQ(window->title(), u"Codes"_s);
    const QByteArray text = reportText();
    EXPECT_TRUE(text.contains("Anger") && text.contains("Joy")) << text.toStdString();
    // The pictures are served by name; the page names no file path.
    QByteArray markup;
    QHash<QString, QByteArray> pictures;
    ASSERT_TRUE(VKTReportOptionsPreviewWindowController::reportPage(*window->generator(), &markup,
                                                                    &pictures));
    EXPECT_EQ(markup.contains("<img"), !pictures.isEmpty());
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        EXPECT_FALSE(it.key().contains(u'/')) << qPrintable(it.key());
        const QByteArray named = QByteArray("src='") + it.key().toUtf8() + "'";
        EXPECT_TRUE(markup.contains(named));
    }
    EXPECT_FALSE(markup.contains((u"src='"_s + QDir::tempPath()).toUtf8()));
    EXPECT_TRUE(blocked.isEmpty()) << qPrintable(blocked.value(0).toString());

    // Three changes in one turn: one report.
    bool shown = false;
    QObject::connect(window, &VKTReportOptionsPreviewWindowController::previewShown, &scope,
                     [&shown] { shown = true; });
    const QList<VKTReportOptionTree::OptionPointer> options
        = window->optionTree()->entityOption()->options();
    ASSERT_GE(options.size(), 2);
    window->selectOption(options[0].get(), true);
    window->selectOption(options[1].get(), true);
    window->changeGrouping(0);
    EXPECT_FALSE(window->reportReady());
    EXPECT_FALSE(window->printButton()->isEnabled());
    ASSERT_TRUE(Platform::WebView::waitUntil([&] { return shown; }, 60s));
    EXPECT_EQ(window->previewRuns(), 2);
    EXPECT_TRUE(options[0]->isActive());

    window->windowDidBecomeKey(window->window());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->previewRuns(), 2) << "only the first activation makes a report";
}

// A report still being made when the window closes or goes, or when its sheet ends (also because
// the window it hangs from closes), has stopped when that returns: the project and its contexts
// may go right after (a project closed at once releases its queue without turning the main loop,
// and a run waiting for the main thread would never end).
TEST_F(ReportOptionsWindow, AClosingWindowWaitsForItsRunningReport)
{
    // Enough quotations, with their content, for a run that is still working when the window
    // closes.
    auto *c = projectContext().get();
    controller->undoManager()->disableUndoRegistration();
    for (int i = 0; i < 1500; ++i) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
        quotation->setLayer(layer);
        quotation->setNumberValue(i + 4);
        quotation->setName(u"Passage %1"_s.arg(i + 4));
    }
    c->processPendingChanges();
    controller->undoManager()->enableUndoRegistration();
    Platform::Error error;
    ASSERT_TRUE(c->save(&error)) << error.debugDescription().toStdString();

    Platform::OperationQueue &queue = controller->backgroundOperationQueue();
    const auto running = [&queue] {
        const auto operations = queue.operations();
        return std::any_of(operations.cbegin(), operations.cend(),
                           [](const auto &operation) { return operation->isExecuting(); });
    };
    // Every operation of the queue has finished (it may not have left the queue's list yet).
    const auto unfinished = [&queue] {
        const auto operations = queue.operations();
        return std::count_if(operations.cbegin(), operations.cend(),
                             [](const auto &operation) { return !operation->isFinished(); });
    };
    enum class End { WindowClosed, WindowReleased, SheetEnded, ParentClosed };
    const struct
    {
        const char *name;
        End end;
    } ways[] = {
        { "window closed", End::WindowClosed },
        { "window released", End::WindowReleased },
        { "sheet ended by Escape", End::SheetEnded },
        { "the sheet's window closed", End::ParentClosed },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        VKTReportOptionsRequest request;
        request.entityResultType = quotationsType;
        VKTReportOptionsPreviewWindowController *window = open(request);
        const bool sheet = way.end == End::SheetEnded || way.end == End::ParentClosed;
        if (sheet) {
            returnCode.reset();
            parent.show();
            showAsSheet();
        }
        const QList<VKTReportOptionTree::OptionPointer> options
            = window->optionTree()->entityOption()->options();
        for (const auto &option : options)
            window->selectOption(option.get(), true);
        window->generatePreviewNow();
        ASSERT_TRUE(Platform::WebView::waitUntil(running, 60s));
        switch (way.end) {
        case End::WindowClosed:
            window->window()->closeWindow();
            break;
        case End::WindowReleased:
            made.reset();
            break;
        case End::SheetEnded:
            window->cancelOperation(nullptr);
            break;
        case End::ParentClosed:
            parent.closeWindow();
            break;
        }
        EXPECT_EQ(unfinished(), 0);
        if (sheet) {
            EXPECT_TRUE(Platform::WebView::waitUntil([&] { return returnCode.has_value(); }, 5s));
            EXPECT_EQ(returnCode.value_or(-1), 0);
            EXPECT_FALSE(window->window()->isVisible());
        }
        TearDown();
    }
    // The project goes at once, as after a failed validation.
    controller->closeImmediately();
    queue.waitUntilAllOperationsAreFinished();
}

// A selected entity deleted while the window is open leaves the selection, and the report is
// made again without it.
TEST_F(ReportOptionsWindow, ADeletedSelectedEntityIsReportedNoMore)
{
    VKTReportOptionsRequest request;
    request.entityResultType = codesType;
    request.selectedEntities = { codes[0], codes[1] };
    VKTReportOptionsPreviewWindowController *window = open(request);
    showAsSheet();
    ASSERT_TRUE(firstPreview());
    EXPECT_TRUE(reportText().contains("Joy"));
    bool shown = false;
    QObject scope; // the connection goes with the test's scope, before the window does
    QObject::connect(window, &VKTReportOptionsPreviewWindowController::previewShown, &scope,
                     [&shown] { shown = true; });
    projectContext()->deleteObject(codes[1]);
    projectContext()->processPendingChanges();
    EXPECT_EQ(window->selectedEntities(), QList<VKTEntity *> { codes[0] });
    ASSERT_TRUE(Platform::WebView::waitUntil([&] { return shown; }, 60s));
    EXPECT_TRUE(reportText().contains("Anger"));
    EXPECT_FALSE(reportText().contains("Joy"));
    window->cancelOperation(nullptr);
    ASSERT_TRUE(Platform::WebView::waitUntil([&] { return returnCode.has_value(); }, 5s));
    EXPECT_EQ(*returnCode, 0) << "Escape";
}

// Save proposes the name in the chosen format; a converter failure keeps the sheet (the error
// is the pipeline's), a written file ends it with 1 and is opened when asked for. Print writes
// the report through the panel's printer with the shared margins and ends the sheet with 1.
TEST_F(ReportOptionsWindow, SavingAndPrinting)
{
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    state.setWordExportFormat(1);
    state.setOpenExternally(true);
    QTemporaryDir folder;
    ExportsUITest::SavePanels panels;
    panels.target = folder.filePath(u"Codes.docx"_s);
    VKTReportOptionsRequest request;
    request.entityResultType = codesType;
    request.name = u"Pipeline - Codes/All"_s;
    VKTReportOptionsPreviewWindowController *window = open(request);
    showAsSheet();
    ASSERT_TRUE(firstPreview());

    OpenedFiles opened;
    {
        TavrelTest::FakeConverterChild failing(
            [](const Platform::ChildProcessRequest &) { return QByteArray("exception: 4\n"); });
        window->save(nullptr);
        ASSERT_EQ(panels.asked.size(), 1);
        EXPECT_TRUE(panels.asked[0].startsWith(u"Export as: "_s));
        EXPECT_TRUE(panels.asked[0].endsWith(u" docx"_s));
        EXPECT_FALSE(panels.asked[0].contains(u"Codes/All"_s)) << "a usable file name";
        QCoreApplication::processEvents();
        EXPECT_FALSE(returnCode.has_value()) << "the sheet stays for another try";
        EXPECT_EQ(alerts.shown.size(), 1) << "the pipeline shows the failure";
    }
    {
        TavrelTest::FakeConverterChild converter([](const Platform::ChildProcessRequest &r) {
            QFile written(QUrl::fromPercentEncoding(
                TavrelTest::FakeConverterChild::option(r, u"exportDOCX"_s).toUtf8()));
            if (!written.open(QIODevice::WriteOnly))
                return QByteArray("exception: 4\n");
            written.write("document");
            return QByteArray("max: 1\ndone: 1\nreturn: 0\n");
        });
        window->save(nullptr);
        ASSERT_TRUE(Platform::WebView::waitUntil([&] { return returnCode.has_value(); }, 10s));
    }
    EXPECT_EQ(*returnCode, 1);
    EXPECT_TRUE(QFile::exists(panels.target));
    EXPECT_EQ(opened.files, QStringList { panels.target });
    state.setOpenExternally(false);

    // Printing, on a new sheet of the same window.
    returnCode.reset();
    Platform::PrintInfo info = Platform::PrintInfo::sharedPrintInfo();
    const Platform::PrintInfo before = info;
    info.setLeftMargin(0);
    info.setRightMargin(0);
    info.setTopMargin(36);
    info.setBottomMargin(36);
    Platform::PrintInfo::setSharedPrintInfo(info);
    auto panel = std::make_shared<PDFPanel>();
    panel->path = folder.filePath(u"Codes.pdf"_s);
    Platform::PrintOperation::setPrintPanelPresenter(panel);
    showAsSheet();
    QCoreApplication::processEvents();
    panel->accept = false;
    window->print(nullptr);
    EXPECT_EQ(window->webView()->zoomFactor(), 0.75) << "a cancelled print shows the page again";
    EXPECT_FALSE(window->coverView()->isVisible());
    panel->accept = true;
    window->print(nullptr);
    EXPECT_EQ(window->webView()->zoomFactor(), 1.0) << "printed at full size";
    EXPECT_TRUE(window->webView()->printsBackgrounds());
    ASSERT_TRUE(Platform::WebView::waitUntil([&] { return returnCode.has_value(); }, 60s));
    Platform::PrintOperation::setPrintPanelPresenter(nullptr);
    Platform::PrintInfo::setSharedPrintInfo(before);
    EXPECT_EQ(*returnCode, 1);
    EXPECT_EQ(window->webView()->zoomFactor(), 0.75);
    const QMarginsF margins = panel->layout.margins(QPageLayout::Point);
    EXPECT_EQ(margins, QMarginsF(0, 36, 0, 36));
    QFile pdf(panel->path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

// An option's check box: enabled with the option, bold when it is not, its title never in the
// disabled colour.
TEST(ReportOptionRow, CheckBoxFollowsTheOption)
{
    VKTReportOptionTableCellView cell;
    EXPECT_EQ(cell.objectName(), QString());
    VKTReportOption option(u"Comments"_s);
    option.setActive(true);
    cell.setOption(option);
    EXPECT_TRUE(cell.checkBox()->isEnabled());
    EXPECT_TRUE(cell.checkBox()->isChecked());
    EXPECT_FALSE(cell.checkBox()->font().bold());
    EXPECT_EQ(cell.checkBox()->text(), u"Comments"_s);

    // An ampersand is shown, not taken for a mnemonic.
    const VKTReportOption user(u"Creating & Modifying User"_s);
    cell.setOption(user);
    EXPECT_EQ(cell.checkBox()->text(), u"Creating && Modifying User"_s);

    VKTReportOption heading(u"Quotations"_s);
    heading.setEnabled(false);
    cell.setOption(heading);
    EXPECT_FALSE(cell.checkBox()->isEnabled());
    EXPECT_FALSE(cell.checkBox()->isChecked());
    EXPECT_TRUE(cell.checkBox()->font().bold());
    const QPalette colours = cell.checkBox()->palette();
    EXPECT_EQ(colours.color(QPalette::Disabled, QPalette::WindowText),
              colours.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(colours.color(QPalette::Disabled, QPalette::ButtonText),
              colours.color(QPalette::Active, QPalette::ButtonText));
    EXPECT_FALSE(cell.checkBox()->textDimsWhenDisabled());
}
