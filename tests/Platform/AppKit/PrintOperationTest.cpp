// Printing: the print info is a value (a print's changes never reach the shared one), the
// operation paginates and draws each page of its view into a PDF file, is current only while it
// does, and prints through the panel only when the panel says so.

#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/PDF/PDFDocument.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Three pages, each with its number; records what the operation showed it.
class NumberedPages : public PrintingView
{
public:
    // Pages count from 1. Returning false for no pages is what makes the whole operation report
    // failure. sawOperation is written on each call, so a test can clear it and learn whether
    // pagination ran again.
    bool knowsPageRange(Range *range) override
    {
        sawOperation = PrintOperation::currentOperation() != nullptr;
        *range = Range(1, pages);
        return pages > 0;
    }
    // The pages are strips of 100 stacked down the view: page 1 starts at y 0, page 2 at 100 and
    // page 3 at 200.
    Rect rectForPage(qint64 page) override { return Rect(0, (page - 1) * 100, 100, 100); }
    void drawPage(QPainter &painter, qint64 page, const Rect &) override
    {
        // Changes the operation's print info in the middle of printing, on purpose. If the
        // operation worked on the shared print info instead of a copy, the comparison made after
        // the print would fail.
        if (PrintOperation *operation = PrintOperation::currentOperation())
            operation->printInfo().setLeftMargin(operation->printInfo().leftMargin() + 1);
        painter.drawText(QPointF(72, 72), u"Page %1"_s.arg(page));
    }
    qint64 pages = 3;
    bool sawOperation = false;
};

class ScriptedPanel : public PrintPanelPresenter
{
public:
    // Answers before it returns, so a test using this panel has its result as soon as the
    // operation's call comes back. The printer is set up even when the panel refuses, so a missing
    // file then shows that nothing was printed.
    void beginSheet(PrintOperation &operation, QPrinter &printer, Window *,
                    std::function<void(bool)> done) override
    {
        title = operation.jobTitle();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(accept);
    }
    QString path;
    QString title;
    bool accept = true;
};

std::shared_ptr<PDFDocument> readBack(const QString &path)
{
    return PDFDocument::documentWithContentsOfFile(path);
}

TEST(PrintInfo, IsAValue)
{
    PrintInfo info;
    EXPECT_GT(info.paperSize().height, info.paperSize().width);
    PrintInfo copy = info;
    copy.setLeftMargin(5);
    // printSettings gives access to the copy's own map, so the insertion changes the copy in
    // place. The map of info staying empty shows that the two do not share it.
    copy.printSettings().insert(u"key"_s, 1);
    EXPECT_NE(copy, info);
    EXPECT_EQ(info.leftMargin(), 72);
    EXPECT_TRUE(info.printSettings().isEmpty());
    copy = info;
    EXPECT_EQ(copy, info);

    // Landscape turns the paper and its imageable area.
    copy.setImageablePageBounds(Rect(10, 20, 500, 700));
    copy.setOrientation(PaperOrientation::Landscape);
    EXPECT_EQ(copy.paperSize().width, info.paperSize().height);
    // Turning swaps the origin along with the size: (10, 20) becomes (20, 10), and 500 by 700
    // becomes 700 by 500.
    EXPECT_EQ(copy.imageablePageBounds(), Rect(20, 10, 700, 500));
    // Paper of no size is refused.
    copy.setPaperSize(Size(0, 100));
    EXPECT_EQ(copy.paperSize().width, info.paperSize().height);
}

TEST(PrintOperation, PrintsEveryPageToAPDFFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"out.pdf"_s);
    NumberedPages view;
    // A snapshot taken before the print, to compare with the shared print info afterwards.
    const PrintInfo shared = PrintInfo::sharedPrintInfo();
    auto operation = PrintOperation::printOperationWithView(&view, shared);
    operation->setJobTitle(u"Project - Document"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_TRUE(operation->runOperationWithPrinter(printer));
    EXPECT_TRUE(view.sawOperation) << "current while it paginates";
    EXPECT_EQ(PrintOperation::currentOperation(), nullptr);
    EXPECT_EQ(PrintInfo::sharedPrintInfo(), shared) << "the print changed its own copy only";
    // The test never sets the document name on the printer, so it must have come from the
    // operation's job title.
    EXPECT_EQ(printer.docName(), u"Project - Document"_s);

    auto pdf = readBack(path);
    // Stops here when the file could not be read back, as the lines below dereference the pointer.
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 3);
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_TRUE(pdf->pageAtIndex(i)->string().contains(u"Page %1"_s.arg(i + 1)));

    // The pages the panel asked for, numbered from 1; beyond the last, nothing is printed.
    struct Case
    {
        int from;
        int to;
        QList<qint64> pages;
    };
    // The view has three pages. The range 3 to 9 is cut to page 3 alone, while 4 to 9 starts past
    // the end, so the run returns false.
    for (const Case &c : { Case { 2, 3, { 2, 3 } }, Case { 3, 9, { 3 } }, Case { 4, 9, {} } }) {
        SCOPED_TRACE(c.from);
        // Each range writes to a file of its own, so pages left from an earlier run cannot be
        // taken for this one's output.
        const QString part = folder.filePath(u"part%1.pdf"_s.arg(c.from));
        printer.setOutputFileName(part);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(c.from, c.to);
        EXPECT_EQ(operation->runOperationWithPrinter(printer), !c.pages.isEmpty());
        if (c.pages.isEmpty())
            continue;
        auto printed = readBack(part);
        ASSERT_TRUE(printed);
        ASSERT_EQ(printed->pageCount(), c.pages.size());
        for (qint64 i = 0; i < printed->pageCount(); ++i)
            EXPECT_TRUE(
                printed->pageAtIndex(i)->string().contains(u"Page %1"_s.arg(c.pages.at(i))));
    }
    // Puts the full range back before the last check. With 4 to 9 still set, the run would fail
    // for its range and say nothing about a view without pages.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setOutputFileName(path);

    // No pages, no print.
    view.pages = 0;
    EXPECT_FALSE(operation->runOperationWithPrinter(printer));
}

TEST(PrintOperation, ThePanelDecides)
{
    QTemporaryDir folder;
    auto panel = std::make_shared<ScriptedPanel>();
    PrintOperation::setPrintPanelPresenter(panel);
    // The presenter is static and would stay in place for later tests, one of which needs the
    // widget panel. The guard resets it even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { PrintOperation::setPrintPanelPresenter(nullptr); });
    NumberedPages view;
    struct Case
    {
        bool accept;
        bool printed;
    };
    for (const Case c : { Case { true, true }, Case { false, false } }) {
        panel->accept = c.accept;
        // Each case has its own file name, so the file printed by the accepted case cannot make
        // the refused one look printed.
        panel->path = folder.filePath(u"%1.pdf"_s.arg(c.accept));
        auto operation = PrintOperation::printOperationWithView(&view, PrintInfo());
        operation->setJobTitle(u"Title"_s);
        // An empty optional means the callback never ran, which a plain bool could not tell from
        // an answer of false.
        std::optional<bool> printed;
        operation->runOperationModalForWindow(nullptr, [&](bool done) { printed = done; });
        ASSERT_TRUE(printed.has_value());
        EXPECT_EQ(*printed, c.printed);
        EXPECT_EQ(panel->title, u"Title"_s);
        EXPECT_EQ(QFile::exists(panel->path), c.printed);
    }
}

// The widget panel: the accessory views and a preview as option tabs; the preview draws the
// view again on request; closing the panel without printing prints nothing.
TEST(PrintOperation, ThePanelShowsAccessoriesAndAPreview)
{
    NumberedPages view;
    auto operation = PrintOperation::printOperationWithView(&view, PrintInfo());
    auto *pane = new QWidget;
    pane->setWindowTitle(u"Tavrel"_s);
    operation->addAccessoryView(pane);
    std::optional<bool> printed;
    operation->runOperationModalForWindow(nullptr, [&](bool done) { printed = done; });
    QPrintDialog *dialog = nullptr;
    // Waits until the panel is on screen, for ten seconds at most, and goes on as soon as it is
    // found.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // topLevelWidgets lists hidden windows too, so visibility is checked as well as
                // the type.
                if (auto *found = qobject_cast<QPrintDialog *>(widget); found && found->isVisible())
                    dialog = found;
            }
            return dialog != nullptr;
        },
        std::chrono::seconds(10)));
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowTitle(), u"Preview"_s);
    EXPECT_EQ(pane->window(), dialog) << "the pane is a tab of the panel";
    // The flag may already be set from the panel's opening. Clearing it means that only a new
    // pagination can set it again.
    view.sawOperation = false;
    operation->updatePreview();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.sawOperation) << "the preview paginated again";
    dialog->reject();
    ASSERT_TRUE(printed.has_value());
    EXPECT_FALSE(*printed);

    // An operation that goes while its panel shows takes the panel with it, unanswered.
    printed.reset();
    operation->runOperationModalForWindow(nullptr, [&](bool done) { printed = done; });
    // Turns null when the dialog is deleted. The check after operation.reset() relies on that, and
    // expects the dialog to be gone by the time reset returns.
    QPointer<QPrintDialog> second;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<QPrintDialog *>(widget); found && found->isVisible())
            second = found;
    }
    ASSERT_TRUE(second);
    operation.reset();
    EXPECT_FALSE(second);
    // Still empty: the callback was not even told false when the operation was destroyed.
    EXPECT_FALSE(printed.has_value());
}

} // namespace

// A printing function gets the panel's printer with the print info's paper and margins (none
// too), is called only when the panel prints, and its later answer is the operation's.
TEST(PrintOperation, APrintingFunctionPrintsWithThePrintInfosMargins)
{
    QTemporaryDir folder;
    auto panel = std::make_shared<ScriptedPanel>();
    PrintOperation::setPrintPanelPresenter(panel);
    const auto restore = qScopeGuard([] { PrintOperation::setPrintPanelPresenter(nullptr); });
    const struct
    {
        bool accept;
        bool answer;
        bool printed;
        // The last row keeps an answer of true although the panel refuses. The function must not
        // be called then, and the result is false whatever it would have answered.
        int calls;
    } cases[] = { { true, true, true, 1 }, { true, false, false, 1 }, { false, true, false, 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.accept << c.answer);
        panel->accept = c.accept;
        panel->path = folder.filePath(u"web.pdf"_s);
        PrintInfo info;
        // Zero side margins must reach the printer as zero and not be replaced by a default.
        info.setLeftMargin(0);
        info.setRightMargin(0);
        info.setTopMargin(36);
        info.setBottomMargin(36);
        int calls = 0;
        QMarginsF margins;
        std::function<void(bool)> answer;
        auto operation = PrintOperation::printOperationWithPrinting(
            [&](QPrinter &printer, std::function<void(bool)> done) {
                ++calls;
                margins = printer.pageLayout().margins(QPageLayout::Point);
                // Keeps the callback instead of calling it, as a function that finishes later
                // would. The operation must stay unanswered until the test calls it.
                answer = std::move(done);
            },
            info);
        std::optional<bool> printed;
        operation->runOperationModalForWindow(nullptr, [&](bool result) { printed = result; });
        EXPECT_EQ(calls, c.calls);
        if (calls) {
            // QMarginsF takes left, top, right, bottom, so the 36 points set at top and bottom are
            // the second and fourth values.
            EXPECT_EQ(margins, QMarginsF(0, 36, 0, 36));
            EXPECT_FALSE(printed.has_value()) << "the answer comes when the function gives it";
            answer(c.answer);
        }
        ASSERT_TRUE(printed.has_value());
        EXPECT_EQ(*printed, c.printed);
        QPrinter printer;
        // This operation was made from a function and has no view to paginate, so a direct run
        // returns false.
        EXPECT_FALSE(operation->runOperationWithPrinter(printer)) << "no pages to hand";
    }
}
