// Printing documents beside their margin, to PDF files read back: the remembered settings and
// the panel's pane, the print info a print starts with (the shared one stays as it was), a text
// printed in pages that never cut a line and re-flowed by the margin width, with the styles the
// text view shows and the table's positions, the editor's print command with its job title, a
// memo's print, PDF pages one a sheet, and the map's one page. Styles are checked on the sheet:
// glyph boxes for sizes and places, pixels for colours, bullets and highlights.

#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "EditorsUI/Printing/VKTDocumentPrintingAccessoryController.h"
#include "EditorsUI/Printing/VKTMKMapPrintingView.h"
#include "EditorsUI/Printing/VKTPDFDocumentPrintingView.h"
#include "EditorsUI/Printing/VKTTextDocumentPrintingView.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTMemoEditorArea.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "MarginUI/VKTMarginView.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QApplication>
#include <QFile>
#include <QImage>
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
        printInfo = operation.printInfo();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(true);
    }
    QString path;
    QString title;
    qsizetype accessories = -1;
    Platform::PrintInfo printInfo;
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

    // A quotation of the editor's document at natural \a location, \a length long, coded with
    // "Alpha" and shown by the editor.
    VKTQuotation *codedQuotation(qint64 location, qint64 length)
    {
        VKTQuotation *quoted
            = quotation(editor->document(), *textLocator(*editor->lookupTable(), location, length));
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(u"Alpha"_s);
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
        link->setSource(tag);
        link->setTarget(quoted);
        stores.project()->processPendingChanges();
        editor->updateSelectedLayer();
        return quoted;
    }
    // The natural range of the first \a text in the editor's text.
    VKTNaturalRange rangeOf(const QString &text) const
    {
        const qsizetype at = editor->lookupTable()->string().indexOf(text);
        EXPECT_GE(at, 0) << text.toStdString();
        return editor->lookupTable()->naturalRangeForCodeUnitRange(
            Platform::Range(std::max<qsizetype>(at, 0), text.size()));
    }

    // The paper of the tests' print info, and the left edge of the margin column: right of the
    // text's three quarters of the usable width inside a half-inch border.
    static Platform::Size paper() { return Platform::PrintInfo().paperSize(); }
    static int marginLeft() { return int(36 + 0.75 * (paper().width - 72)) + 2; }
    // The pixels of page \a index of \a pdf, rendered at one pixel a point, that pass \a test
    // in \a area (clipped to the sheet).
    template<typename Test>
    static int countPixels(const Platform::PDFDocument &pdf, qint64 index, const QRect &area,
                           Test test)
    {
        const QImage sheet
            = pdf.pageAtIndex(index)->renderedImage(QSize(int(paper().width), int(paper().height)));
        const QRect clipped = area.intersected(sheet.rect());
        int count = 0;
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                count += test(sheet.pixel(x, y));
        }
        return count;
    }
    static bool dark(QRgb pixel) { return qGray(pixel) < 200; }
    static bool bluish(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 8 && qGray(pixel) > 150; }
    // The sheet rectangle of character \a at of page \a index (poppler counts from the foot).
    static QRect glyphRect(const Platform::PDFDocument &pdf, qint64 index, qsizetype at)
    {
        const std::optional<Platform::Rect> box
            = pdf.pageAtIndex(index)->boundsForCharacterAtIndex(at);
        if (!box)
            return {};
        return QRectF(box->origin.x, paper().height - box->origin.y - box->size.height,
                      box->size.width, box->size.height)
            .toAlignedRect();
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
    codedQuotation(0, 6);
    ASSERT_EQ(editor->currentQuotations().size(), 1);

    editor->printDocument(nullptr);
    EXPECT_EQ(panel->title, u"%1 - %2"_s.arg(project->displayName(), editor->document()->name()));
    EXPECT_EQ(panel->accessories, 1) << "zoom and margin width";
    const QStringList pages = pageTexts(panel->path);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.first().contains(u"Line 1 of a text"_s));
    // The margin column shows the bar and the label beside the first line.
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    EXPECT_GT(countPixels(*pdf, 0,
                          QRect(QPoint(marginLeft(), 36), QPoint(int(paper().width) - 37, 79)),
                          dark),
              20)
        << "the code's label beside its passage";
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
// The two debugging aids: a rectangle's outline, oval and diagonals in the colour asked for, and
// the frames of the view, its text view, the laid-out text and its document under a label.
TEST_F(Printing, TheDebuggingAidsDrawARectangleAndLogTheFrames)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        VKTTextDocumentPrintingView::visualizeRect(painter, Platform::Rect(0, 0, 200, 100),
                                                   Qt::red);
    }
    const auto red = [&image](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); };
    EXPECT_TRUE(red(100, 1)) << "the outline, 10 wide around the rectangle inset by 5";
    EXPECT_TRUE(red(198, 50));
    EXPECT_TRUE(red(100, 50)) << "the diagonals cross in the middle";
    EXPECT_TRUE(red(50, 26)) << "on a diagonal";
    EXPECT_TRUE(red(40, 15)) << "on the oval";
    EXPECT_FALSE(red(40, 60)) << "between the oval and the diagonals";

    VKTTextDocumentPrintingView view;
    view.setLookupTable(tableFor(longText(5)));
    ASSERT_GE(print(view, view.initialPrintInfo(), folder.filePath(u"frames.pdf"_s)), 1);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    view.logViewFramesWithLabel(u"after printing"_s);
    QStringList lines;
    for (const auto &line : sink.lines())
        lines.append(line.message);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), u"after printing  ----------------------------------------"_s);
    EXPECT_EQ(lines.at(1), u"printingView:     %1"_s.arg(view.frame().toString()));
    EXPECT_TRUE(lines.at(2).startsWith(u"textView:         {{0, 0}, {"_s))
        << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).startsWith(u"textWebView:      {{0, 0}, {"_s))
        << lines.at(3).toStdString();
    EXPECT_TRUE(lines.at(4).startsWith(u"webDocumentView:  {{0, 0}, {"_s))
        << lines.at(4).toStdString();
}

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
    const VKTNaturalRange natural = rangeOf(u"Line 100 of"_s);
    codedQuotation(natural.location, natural.length);
    ASSERT_EQ(editor->currentQuotations().size(), 1);

    const Platform::PrintInfo shared = Platform::PrintInfo::sharedPrintInfo();
    editor->printDocument(nullptr);
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo(), shared) << "the shared print info stays";
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    ASSERT_TRUE(pdf);
    ASSERT_GT(pdf->pageCount(), 2);
    qint64 pageIndex = -1;
    QRect glyph;
    for (qint64 i = 0; i < pdf->pageCount() && pageIndex < 0; ++i) {
        const qsizetype found = pdf->pageAtIndex(i)->string().indexOf(u"Line 100 of"_s);
        if (found >= 0) {
            pageIndex = i;
            glyph = glyphRect(*pdf, i, found);
        }
    }
    ASSERT_GT(pageIndex, 0) << "on a later page";
    ASSERT_FALSE(glyph.isNull());
    const int y = glyph.top();
    const int right = int(paper().width) - 37;
    EXPECT_GT(countPixels(*pdf, pageIndex,
                          QRect(QPoint(36, y - 4), QPoint(marginLeft() - 5, y + 15)), bluish),
              20)
        << "the highlight over the quoted words";
    EXPECT_GT(countPixels(*pdf, pageIndex,
                          QRect(QPoint(marginLeft(), y - 4), QPoint(right, y + 23)), dark),
              20)
        << "the code beside its passage";
    EXPECT_EQ(countPixels(*pdf, 0,
                          QRect(QPoint(marginLeft(), 36), QPoint(right, int(paper().height) - 37)),
                          dark),
              0)
        << "nothing beside the first page's text";
}

// A text prints as the text view shows it: a heading larger than the text, coloured words in
// their colour, a centred paragraph in the middle of the column, list items after their
// bullets; the highlight of a quotation after all of them still covers its words, so the
// styled text keeps the positions of the lookup table.
TEST_F(Printing, ATextPrintsWithItsStyles)
{
    const QString html = u"<html><body>"
                         u"<h1 id=\"1\">Heading</h1>"
                         u"<p id=\"2\"><span id=\"3\">plain </span><b id=\"4\">bold</b>"
                         u"<span id=\"5\" style=\"color: #ff0000\"> redword </span>"
                         u"<span id=\"6\" style=\"font-size: 24px\">large</span></p>"
                         u"<p id=\"7\" style=\"text-align: center\">Centred</p>"
                         u"<ul id=\"8\"><li id=\"9\">appleitem</li><li id=\"10\">pearitem</li></ul>"
                         u"<p id=\"11\"><span id=\"12\">after </span><i id=\"13\">quoted</i>"
                         u"<span id=\"14\"> text</span></p>"
                         u"</body></html>"_s;
    ASSERT_TRUE(loadedEditor(html));
    const VKTNaturalRange quoted = rangeOf(u"quoted"_s);
    codedQuotation(quoted.location, quoted.length);
    editor->printDocument(nullptr);
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 1);
    const QString text = pdf->pageAtIndex(0)->string();
    const auto glyph = [&](const QString &word) {
        const qsizetype at = text.indexOf(word);
        EXPECT_GE(at, 0) << word.toStdString() << " in " << text.toStdString();
        return at < 0 ? QRect() : glyphRect(*pdf, 0, at);
    };
    const QRect heading = glyph(u"Heading"_s);
    const QRect plain = glyph(u"plain"_s);
    const QRect large = glyph(u"large"_s);
    ASSERT_FALSE(heading.isNull() || plain.isNull() || large.isNull());
    EXPECT_GT(heading.height(), 1.6 * plain.height()) << "a heading is twice the text's size";
    EXPECT_GT(large.height(), 1.6 * plain.height()) << "a size of its own";
    EXPECT_LT(heading.bottom(), plain.top()) << "the heading above the paragraph";

    const QRect red = glyph(u"redword"_s);
    EXPECT_GT(countPixels(*pdf, 0, red,
                          [](QRgb pixel) {
                              return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
                          }),
              3)
        << "red words in red";
    EXPECT_EQ(
        countPixels(*pdf, 0, plain, [](QRgb pixel) { return qRed(pixel) > qGreen(pixel) + 60; }), 0)
        << "the others in black";

    const double columnLeft = 36;
    const double columnWidth = 0.75 * (paper().width - 72);
    const QRect centred = glyph(u"Centred"_s);
    EXPECT_LE(plain.left(), columnLeft + 2) << "the text starts at the column's edge";
    EXPECT_GT(centred.left(), columnLeft + columnWidth / 3) << "centred in the column";

    const QRect item = glyph(u"appleitem"_s);
    EXPECT_GT(item.left(), columnLeft + 20) << "a list item is indented";
    EXPECT_GT(countPixels(*pdf, 0,
                          QRect(QPoint(int(columnLeft), item.top()),
                                QPoint(item.left() - 2, item.bottom())),
                          dark),
              2)
        << "after its bullet";

    const QRect highlighted = glyph(u"quoted"_s);
    EXPECT_GT(countPixels(*pdf, 0, highlighted, bluish), 10) << "the highlight on its words";
    const QRect after = glyph(u"after"_s);
    EXPECT_EQ(countPixels(*pdf, 0, after.adjusted(0, 0, -2, 0), bluish), 0)
        << "and not on the words before them";
}

// A DOM whose text is not the text of the lookup table (an unsaved change, a stale copy) is
// not used: the table's text prints whole, in one style, at the table's positions.
TEST_F(Printing, ADOMOfAnotherTextPrintsTheTablesTextPlain)
{
    const QString tableHTML = u"<html><body><p id=\"1\">The stored words</p></body></html>"_s;
    const auto other = Platform::DOM::HTMLParser::parseDocument(
        u"<html><body><h1 id=\"1\">Other words entirely</h1></body></html>"_s);
    VKTTextDocumentPrintingView view;
    view.setLookupTable(tableFor(tableHTML), other.get());
    const QString path = folder.filePath(u"other.pdf"_s);
    ASSERT_EQ(print(view, view.initialPrintInfo(), path), 1);
    EXPECT_EQ(pageTexts(path).join(QString()).simplified(), u"The stored words"_s);

    // The same DOM as the table: its styles.
    const auto same = Platform::DOM::HTMLParser::parseDocument(tableHTML);
    view.setLookupTable(tableFor(tableHTML), same.get());
    EXPECT_EQ(view.textDocument()->toPlainText(), u"The stored words"_s);
}

// A memo prints its text as shown, styles included, on a copy of the shared print info set up
// for it (the printer's border as margins, "fit" both ways, not centred): the next print finds
// the shared print info as it was. A long memo flows onto several pages, none cutting a line.
TEST_F(Printing, AMemoPrintsOnACopyOfTheSharedPrintInfo)
{
    QString html = u"<html><body><h1 id=\"1\">Memo heading</h1>"_s;
    for (int i = 1; i <= 80; ++i)
        html += u"<p id=\"%1\">Memo line %2 written long enough to wrap at the width of a page "
                u"of the memo, twice over for good measure.</p>"_s.arg(i + 1)
                    .arg(i);
    html += u"</body></html>"_s;
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Notes"_s);
    memo->setContentHandle(handleFor(html.toUtf8(), u"com.tavrel.qhtml2"_s));
    stores.project()->processPendingChanges();
    Platform::Error error;
    std::unique_ptr<VKTMemoEditorArea> memoEditor(
        VKTMemoEditorArea::make(memo, project.get(), &error));
    ASSERT_TRUE(memoEditor);
    memoEditor->view();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return memoEditor->hasLoadedText(); }, printPageWait));

    const Platform::PrintInfo shared = Platform::PrintInfo::sharedPrintInfo();
    memoEditor->printDocument(nullptr);
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo(), shared) << "the shared print info stays";
    EXPECT_EQ(panel->title, u"%1 - Notes"_s.arg(project->displayName()));
    EXPECT_EQ(panel->accessories, 0);
    const Platform::PrintInfo &used = panel->printInfo;
    EXPECT_EQ(used.leftMargin(), 36) << "the printer's border";
    EXPECT_EQ(used.topMargin(), 36);
    EXPECT_EQ(used.horizontalPagination(), Platform::PrintingPaginationMode::Fit);
    EXPECT_EQ(used.verticalPagination(), Platform::PrintingPaginationMode::Fit);
    EXPECT_FALSE(used.isHorizontallyCentered() || used.isVerticallyCentered());

    const QStringList pages = pageTexts(panel->path);
    ASSERT_GT(pages.size(), 1);
    const QString flat = pages.join(u' ').simplified();
    for (int i = 1; i <= 80; ++i)
        EXPECT_TRUE(flat.contains(u"Memo line %1 written long enough"_s.arg(i))) << i;
    auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    const QString first = pdf->pageAtIndex(0)->string();
    const QRect heading = glyphRect(*pdf, 0, first.indexOf(u"Memo heading"_s));
    const QRect line = glyphRect(*pdf, 0, first.indexOf(u"Memo line 1 "_s));
    EXPECT_GT(heading.height(), 1.6 * line.height()) << "its heading in the heading's size";
    EXPECT_LE(line.left(), 38) << "the text starts at the printer's border";
    EXPECT_FALSE(memoEditor->printOperation()) << "the print's operation goes when it ends";

    // Markup without element numbers has no canonical text: the memo prints its plain text.
    auto *plain = VKTMemo::insertInManagedObjectContext(stores.project());
    plain->setName(u"Plain"_s);
    plain->setContentHandle(
        handleFor("<html><body><p>Words of a memo without numbers</p></body></html>",
                  u"com.tavrel.qhtml2"_s));
    stores.project()->processPendingChanges();
    std::unique_ptr<VKTMemoEditorArea> plainEditor(
        VKTMemoEditorArea::make(plain, project.get(), &error));
    ASSERT_TRUE(plainEditor);
    plainEditor->view();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return plainEditor->hasLoadedText(); },
                                               printPageWait));
    plainEditor->printDocument(nullptr);
    EXPECT_EQ(pageTexts(panel->path).join(QString()).simplified(),
              u"Words of a memo without numbers"_s);

    // The next print starts from the shared print info again.
    Platform::PrintInfo changed = shared;
    changed.setLeftMargin(100);
    Platform::PrintInfo::setSharedPrintInfo(changed);
    EXPECT_EQ(VKTMemoEditorArea::initialPrintInfo().leftMargin(), 36);
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo().leftMargin(), 100);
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
