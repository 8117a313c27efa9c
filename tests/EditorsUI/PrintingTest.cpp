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
#include "MarginUI/VKTMarginView.h"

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

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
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

// Whatever the text's shape, every character of it is printed, once a page and whole: an empty
// text, a word longer than a line, a paragraph taller than a page, at the extremes of the zoom
// and the margin width.
TEST_F(Printing, EveryShapeOfTextPrintsWhole)
{
    QString word;
    for (int i = 0; i < 400; ++i)
        word += u"abcdefghij"_s;
    QString paragraph;
    for (int i = 1; i <= 3000; ++i)
        paragraph += u"w%1 "_s.arg(i);
    struct Case
    {
        const char *name;
        QString text;
        double zoom;
        double marginWidth;
    };
    const QList<Case> cases {
        { "empty", QString(), 1.0, 0.25 },
        { "one word longer than a line", word, 1.0, 0.25 },
        { "a paragraph taller than a page", paragraph, 1.0, 0.25 },
        { "zoom 10 %", paragraph, 0.1, 0.25 },
        { "zoom 1000 %", paragraph, 10.0, 0.25 },
        { "no margin", paragraph, 1.0, 0.0 },
        { "the widest margin", paragraph, 1.0, 0.9 },
    };
    const auto withoutBlanks
        = [](QString text) { return text.remove(QRegularExpression(u"\\s"_s)); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = c.text.isEmpty()
            ? u"<html><body><p id=\"1\"></p></body></html>"_s
            : u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(c.text);
        VKTTextDocumentPrintingView view;
        view.setLookupTable(tableFor(html));
        Platform::PrintInfo info = view.initialPrintInfo();
        VKTAdditions::setDocumentZoom(info, c.zoom);
        VKTAdditions::setRelativeMarginWidth(info, c.marginWidth);
        const QString path = folder.filePath(u"shape.pdf"_s);
        const qint64 pages = print(view, info, path);
        EXPECT_GE(pages, 1);
        const QStringList texts = pageTexts(path);
        EXPECT_EQ(withoutBlanks(texts.join(QString())), withoutBlanks(c.text))
            << "every character once";
        const QList<Platform::Rect> rects = view.pageRects();
        for (qsizetype i = 1; i < rects.size(); ++i)
            EXPECT_GT(rects.at(i).origin.y, rects.at(i - 1).origin.y) << "every page moves on";
    }
}

// A quotation far down the text is highlighted on the page that prints it, and the margin of
// that page, not of the first one, shows its code beside it.
TEST_F(Printing, AQuotationIsMarkedOnThePageThatPrintsIt)
{
    ASSERT_TRUE(loadedEditor(longText(120)));
    VKTDocument *document = editor->document();
    const QString canonical = editor->lookupTable()->string();
    const qsizetype at = canonical.indexOf(u"Line 100 of"_s);
    ASSERT_GE(at, 0);
    const VKTNaturalRange natural
        = editor->lookupTable()->naturalRangeForCodeUnitRange(Platform::Range(at, 11));
    VKTQuotation *quoted
        = quotation(document, *textLocator(*editor->lookupTable(), natural.location, 11));
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setName(u"Alpha"_s);
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    link->setSource(tag);
    link->setTarget(quoted);
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    ASSERT_EQ(editor->currentQuotations().size(), 1);

    const Platform::PrintInfo shared = Platform::PrintInfo::sharedPrintInfo();
    editor->printDocument(nullptr);
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo(), shared) << "the shared print info stays";
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    ASSERT_TRUE(pdf);
    ASSERT_GT(pdf->pageCount(), 2);
    qint64 pageIndex = -1;
    std::optional<Platform::Rect> glyph;
    for (qint64 i = 0; i < pdf->pageCount() && pageIndex < 0; ++i) {
        const QString text = pdf->pageAtIndex(i)->string();
        const qsizetype found = text.indexOf(u"Line 100 of"_s);
        if (found >= 0) {
            pageIndex = i;
            glyph = pdf->pageAtIndex(i)->boundsForCharacterAtIndex(found);
        }
    }
    ASSERT_GT(pageIndex, 0) << "on a later page";
    ASSERT_TRUE(glyph);
    const Platform::Size paper = Platform::PrintInfo().paperSize();
    const int marginLeft = int(36 + 0.75 * (paper.width - 72)) + 2;
    const auto marks = [&](qint64 index, int top, int bottom, int left, int right, auto test) {
        const QImage sheet
            = pdf->pageAtIndex(index)->renderedImage(QSize(int(paper.width), int(paper.height)));
        int count = 0;
        for (int y = std::max(0, top); y < std::min(int(paper.height), bottom); ++y) {
            for (int x = left; x < right; ++x)
                count += test(sheet.pixel(x, y));
        }
        return count;
    };
    const auto dark = [](QRgb pixel) { return qGray(pixel) < 200; };
    const auto bluish
        = [](QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 8 && qGray(pixel) > 150; };
    // The glyph's box counts from the foot of the page.
    const int y = int(paper.height - glyph->origin.y - glyph->size.height);
    EXPECT_GT(marks(pageIndex, y - 4, y + 16, 36, marginLeft - 4, bluish), 20)
        << "the highlight over the quoted words";
    EXPECT_GT(marks(pageIndex, y - 4, y + 24, marginLeft, int(paper.width) - 36, dark), 20)
        << "the code beside its passage";
    EXPECT_EQ(marks(0, 36, int(paper.height) - 36, marginLeft, int(paper.width) - 36, dark), 0)
        << "nothing beside the first page's text";
}

// The print panel closed without printing leaves nothing behind; an editor closed while its
// panel shows takes the panel with it, and one closed before the clean-up its panel's answer
// queued takes the print operation.
TEST_F(Printing, ACancelledOrAbandonedPrintLeavesNothing)
{
    ASSERT_TRUE(loadedEditor(longText(5)));
    class CancellingPanel : public Platform::PrintPanelPresenter
    {
    public:
        void beginSheet(Platform::PrintOperation &operation, QPrinter &printer, Platform::Window *,
                        std::function<void(bool)> done) override
        {
            accessory = operation.accessoryViews().value(0);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            done(false);
        }
        QString path;
        // The zoom and margin pane, which the operation owns.
        QPointer<QWidget> accessory;
    };
    auto cancelling = std::make_shared<CancellingPanel>();
    cancelling->path = folder.filePath(u"cancelled.pdf"_s);
    Platform::PrintOperation::setPrintPanelPresenter(cancelling);
    const Platform::PrintInfo shared = Platform::PrintInfo::sharedPrintInfo();
    editor->printDocument(nullptr);
    EXPECT_FALSE(QFile::exists(cancelling->path));
    EXPECT_FALSE(editor->printingView());
    EXPECT_FALSE(editor->marginViewForPrint());
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo(), shared);

    // The real panel, abandoned with its editor.
    Platform::PrintOperation::setPrintPanelPresenter(nullptr);
    editor->printDocument(nullptr);
    QPointer<QPrintDialog> dialog;
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<QPrintDialog *>(widget); found && found->isVisible())
                    dialog = found;
            }
            return !dialog.isNull();
        },
        std::chrono::seconds(10)));
    ASSERT_TRUE(editor->printingView());
    delete editor.data();
    EXPECT_FALSE(dialog) << "the panel went with its editor";
    QCoreApplication::processEvents();
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo(), shared);

    // Closed right after the panel's answer: the queued clean-up never runs.
    ASSERT_TRUE(loadedEditor(longText(5)));
    Platform::PrintOperation::setPrintPanelPresenter(cancelling);
    editor->printDocument(nullptr);
    ASSERT_TRUE(cancelling->accessory);
    delete editor.data();
    EXPECT_FALSE(cancelling->accessory) << "the operation went with its editor";
}

// The map's margin takes the default share of the usable width, stands as high as the printed
// picture and scrolls over mapScale printed picture heights, whatever margin width texts
// remember.
TEST_F(Printing, TheMapsMarginFollowsThePrintedPicture)
{
    Platform::UserDefaults::standardUserDefaults().setObject(
        0.6, VKTPrintSettingsRelativeMarginWidthKey);
    struct Case
    {
        const char *name;
        int width;
        int height;
    };
    for (const Case c : { Case { "tall", 100, 1000 }, Case { "wide", 1000, 100 } }) {
        SCOPED_TRACE(c.name);
        VKTMKMapPrintingView view;
        VKTMarginView margin(Platform::Rect(0, 0, 100, 100));
        margin.setManagedObjectContext(stores.project()->weak_from_this().lock());
        view.setMarginView(&margin);
        QWidget picture;
        picture.resize(c.width, c.height);
        view.setPageView(&picture);
        view.setMapScale(3);
        view.setScrollLocation(50);
        const Platform::PrintInfo info = view.initialPrintInfo();
        EXPECT_EQ(print(view, info, folder.filePath(u"map.pdf"_s)), 1);
        const Platform::Rect content = VKTAdditions::contentRect(info);
        // A tall picture fits the printable height, a wide one three quarters of its width.
        const double s
            = std::min(0.75 * content.size.width / c.width, content.size.height / c.height);
        EXPECT_NEAR(margin.frame().size.height, c.height * s, 1e-6);
        EXPECT_NEAR(margin.frame().size.width, 0.25 * content.size.width, 1e-6);
        EXPECT_NEAR(margin.scrollRange().maximum, 3 * c.height * s, 1e-6);
        EXPECT_NEAR(margin.scrollLocation(), 50 * s, 1e-6);
    }
}

} // namespace
