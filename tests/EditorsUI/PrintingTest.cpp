// Printing documents beside their margin, to PDF files read back: the remembered settings and
// the panel's pane, the print info a print starts with (the shared one stays as it was), a text
// printed in pages that never cut a line and re-flowed by the margin width, the editor's print
// command with its job title, PDF pages one a sheet, and the map's one page.

#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "EditorsUI/Printing/VKTDocumentPrintingAccessoryController.h"
#include "EditorsUI/Printing/VKTMKMapPrintingView.h"
#include "EditorsUI/Printing/VKTPDFDocumentPrintingView.h"
#include "EditorsUI/Printing/VKTTextDocumentPrintingView.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds printPageWait(30);

class PrintProject : public VKTWindowedProjectController
{
public:
    PrintProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// Prints to a PDF file instead of showing the panel; keeps what the operation showed it.
class PDFPanel : public Platform::PrintPanelPresenter
{
public:
    void beginSheet(Platform::PrintOperation &operation, QPrinter &printer, Platform::Window *,
                    std::function<void(bool)> done) override
    {
        title = operation.jobTitle();
        accessories = operation.accessoryViews().size();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(true);
    }
    QString path;
    QString title;
    qsizetype accessories = -1;
};

QStringList pageTexts(const QString &path)
{
    QStringList texts;
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(path);
    for (qint64 i = 0; pdf && i < pdf->pageCount(); ++i)
        texts.append(pdf->pageAtIndex(i)->string());
    return texts;
}

// Prints \a view to \a path with \a info; the page count.
qint64 print(Platform::PrintingView &view, const Platform::PrintInfo &info, const QString &path)
{
    auto operation = Platform::PrintOperation::printOperationWithView(&view, info);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (!operation->runOperationWithPrinter(printer))
        return 0;
    return pageTexts(path).size();
}

class Printing : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        VKTEditorsUI::install();
        auto &defaults = Platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(VKTPrintSettingsDocumentZoomKey);
        defaults.removeObjectForKey(VKTPrintSettingsRelativeMarginWidthKey);
        defaults.setBool(false, u"VKTRecreateMissingTextLookupTablesUserDefaultsKey"_s);
        Platform::PrintInfo shared;
        // A printer border of half an inch.
        shared.setImageablePageBounds(
            Platform::Rect(36, 36, shared.paperSize().width - 72, shared.paperSize().height - 72));
        Platform::PrintInfo::setSharedPrintInfo(shared);
        Platform::PrintOperation::setPrintPanelPresenter(panel);
        panel->path = folder.filePath(u"panel.pdf"_s);
    }
    void TearDown() override
    {
        Platform::PrintOperation::setPrintPanelPresenter(nullptr);
        Platform::PrintInfo::setSharedPrintInfo(Platform::PrintInfo());
        delete editor.data();
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
    }

    VKTTextDocumentEditorArea *loadedEditor(const QString &html)
    {
        Platform::Error error;
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(VKTRendererTypeText);
        if (!maker)
            return nullptr;
        editor = qobject_cast<VKTTextDocumentEditorArea *>(
            (*maker)(textDocument(html), project.get(), &error));
        if (!editor)
            return nullptr;
        editor->view();
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor->hasLoadedText(); }, printPageWait));
        return editor;
    }

    // Paragraphs "Line 1 …" to "Line n …", each long enough to wrap.
    static QString longText(int paragraphs)
    {
        QString html = u"<html><body>"_s;
        for (int i = 1; i <= paragraphs; ++i)
            html += u"<p id=\"%1\">Line %1 of a text that is printed beside its margin, "
                    u"long enough to take two lines at a narrow width.</p>"_s.arg(i);
        return html + u"</body></html>"_s;
    }

    QTemporaryDir folder;
    std::shared_ptr<PDFPanel> panel = std::make_shared<PDFPanel>();
    std::shared_ptr<PrintProject> project = std::make_shared<PrintProject>();
    QPointer<VKTTextDocumentEditorArea> editor;
};

TEST_F(Printing, SettingsAndThePanelsPane)
{
    VKTTextDocumentPrintingView view;
    Platform::PrintInfo info = view.initialPrintInfo();
    EXPECT_EQ(VKTAdditions::documentZoom(info), 1.0);
    EXPECT_EQ(VKTAdditions::relativeMarginWidth(info), 0.25);
    EXPECT_EQ(info.leftMargin(), 36) << "the printer's border";
    EXPECT_EQ(info.bottomMargin(), 36);
    EXPECT_EQ(VKTAdditions::scaledDocumentWidth(info), std::numeric_limits<double>::max());
    EXPECT_EQ(VKTAdditions::scaledContentRect(info), Platform::Rect());

    VKTDocumentPrintingAccessoryController pane;
    pane.setRepresentedObject(&info);
    EXPECT_EQ(pane.windowTitle(), u"Tavrel"_s);
    EXPECT_EQ(pane.documentZoomPercent(), 100);
    EXPECT_EQ(pane.marginWidthPercent(), 25);
    int refreshes = 0;
    QObject::connect(&pane, &VKTDocumentPrintingAccessoryController::previewNeedsUpdate,
                     [&] { ++refreshes; });
    pane.setMarginWidthPercent(95);
    EXPECT_DOUBLE_EQ(VKTAdditions::relativeMarginWidth(info), 0.9);
    pane.setDocumentZoomPercent(0);
    EXPECT_EQ(pane.documentZoomPercent(), 100) << "0 is ignored";
    pane.setDocumentZoomPercent(150);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(pane.localizedSummaryItems(),
              (QList<std::pair<QString, double>> { { u"Document Zoom"_s, 150 },
                                                   { u"Margin Width"_s, 90 } }));

    // Remembered for the next print; the shared print info stays as it was.
    const Platform::PrintInfo next = view.initialPrintInfo();
    EXPECT_FLOAT_EQ(VKTAdditions::documentZoom(next), 1.5);
    EXPECT_FLOAT_EQ(VKTAdditions::relativeMarginWidth(next), 0.9);
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo().scalingFactor(), 1.0);
    EXPECT_TRUE(Platform::PrintInfo::sharedPrintInfo().printSettings().isEmpty());

    // Stored settings that are no numbers.
    info.printSettings().insert(VKTPrintSettingsRelativeMarginWidthKey,
                                std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(VKTAdditions::relativeMarginWidth(info), 0.9);
    Platform::UserDefaults::standardUserDefaults().setObject(-3.0, VKTPrintSettingsDocumentZoomKey);
    EXPECT_EQ(VKTAdditions::documentZoom(view.initialPrintInfo()), 1.0);
}

TEST_F(Printing, ATextPrintsInPagesThatNeverCutALine)
{
    const QString html = longText(120);
    ASSERT_TRUE(loadedEditor(html));
    VKTTextDocumentPrintingView view;
    view.setLookupTable(editor->lookupTable());
    Platform::PrintInfo info = view.initialPrintInfo();

    const qint64 pages = print(view, info, folder.filePath(u"a.pdf"_s));
    ASSERT_GT(pages, 1);
    const QString printed = pageTexts(folder.filePath(u"a.pdf"_s)).join(u'\n');
    // Every line is printed, and whole: no line is split between two pages or lost at an edge.
    const QString flat = QString(printed).replace(u'\n', u' ');
    for (int i = 1; i <= 120; ++i)
        EXPECT_TRUE(flat.contains(u"Line %1 of a text"_s.arg(i))) << i;
    const QList<Platform::Rect> rects = view.pageRects();
    ASSERT_EQ(rects.size(), pages);
    for (qsizetype i = 1; i < rects.size(); ++i)
        EXPECT_LE(rects.at(i).origin.y, rects.at(i - 1).origin.y + rects.at(i - 1).size.height);

    // A wider margin narrows the text column: the text flows onto more pages.
    VKTAdditions::setRelativeMarginWidth(info, 0.6);
    EXPECT_GT(print(view, info, folder.filePath(u"b.pdf"_s)), pages);
    // Twice the zoom: half the column in view units, more pages too.
    VKTAdditions::setRelativeMarginWidth(info, 0.25);
    VKTAdditions::setDocumentZoom(info, 2.0);
    EXPECT_GT(print(view, info, folder.filePath(u"c.pdf"_s)), pages);
}

TEST_F(Printing, TheEditorPrintsItsTextWithTheMargin)
{
    ASSERT_TRUE(loadedEditor(longText(40)));
    VKTDocument *document = editor->document();
    VKTQuotation *quoted = quotation(document, *textLocator(*editor->lookupTable(), 0, 6));
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setName(u"Alpha"_s);
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    link->setSource(tag);
    link->setTarget(quoted);
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    ASSERT_EQ(editor->currentQuotations().size(), 1);

    editor->printDocument(nullptr);
    EXPECT_EQ(panel->title, u"%1 - %2"_s.arg(project->displayName(), document->name()));
    EXPECT_EQ(panel->accessories, 1) << "zoom and margin width";
    const QStringList pages = pageTexts(panel->path);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.first().contains(u"Line 1 of a text"_s));
    // The margin column (right of the text's three quarters of the usable width) shows the bar
    // and the label beside the first line.
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    const Platform::Size paper = Platform::PrintInfo().paperSize();
    const QImage sheet
        = pdf->pageAtIndex(0)->renderedImage(QSize(int(paper.width), int(paper.height)));
    const int marginLeft = int(36 + 0.75 * (paper.width - 72)) + 2;
    int marked = 0;
    for (int y = 36; y < 80; ++y) {
        for (int x = marginLeft; x < int(paper.width) - 36; ++x)
            marked += qGray(sheet.pixel(x, y)) < 200;
    }
    EXPECT_GT(marked, 20) << "the code's label beside its passage";
    // The print's views go when it ends.
    EXPECT_FALSE(editor->printingView());
    EXPECT_FALSE(editor->marginViewForPrint());
}

TEST_F(Printing, PDFPagesPrintOneASheet)
{
    const QString source = folder.filePath(u"source.pdf"_s);
    {
        QPdfWriter writer(source);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), u"first"_s);
        writer.newPage();
        painter.drawText(QPointF(100, 100), u"second"_s);
    }
    VKTPDFDocumentPrintingView view;
    EXPECT_FALSE(view.knowsPageRange(nullptr)) << "no pages, nothing to print";
    view.setDocument(Platform::PDFDocument::documentWithContentsOfFile(source));
    ASSERT_EQ(view.pageViews().size(), 2);
    // The margin share remembered for texts survives a print of fixed pages, which prints with
    // the default share.
    auto &defaults = Platform::UserDefaults::standardUserDefaults();
    defaults.setObject(0.6, VKTPrintSettingsRelativeMarginWidthKey);
    EXPECT_EQ(print(view, view.initialPrintInfo(), folder.filePath(u"paged.pdf"_s)), 2);
    EXPECT_FLOAT_EQ(float(defaults.doubleForKey(VKTPrintSettingsRelativeMarginWidthKey)), 0.6f);
    EXPECT_EQ(view.currentPage(), VKTPagedDocumentPrintingView::NotFound);
    EXPECT_EQ(view.rectForPage(3), Platform::Rect());
}

TEST_F(Printing, TheMapPrintsOnePage)
{
    VKTMKMapPrintingView view;
    Platform::Range range;
    EXPECT_FALSE(view.knowsPageRange(&range)) << "without a picture nothing prints";
    QWidget picture;
    picture.resize(400, 300);
    view.setPageView(&picture);
    EXPECT_EQ(view.frame(), Platform::Rect(0, 0, 400, 300));
    EXPECT_EQ(print(view, view.initialPrintInfo(), folder.filePath(u"map.pdf"_s)), 1);
}

} // namespace
