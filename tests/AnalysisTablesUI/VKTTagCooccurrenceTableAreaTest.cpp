// The code co-occurrence view over a real project: the placeholder, the cells' texts, colours
// and rings, the headings with and without extended headers, transposition, kept column widths,
// the selection with clicks and arrow keys, tool tips, a re-installed area and the options pane.

#include "../ProjectController/ProjectControllerFixture.h"

#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"
#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableArea.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableCell.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableOptionsArea.h"
#include "Areas/VKTAreaHost.h"
#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/Tables/VKTAnalysisTableHeaderCell.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Within a few steps per channel: the ring is drawn antialiased.
bool nearColour(const QColor &drawn, const QColor &expected)
{
    return std::abs(drawn.red() - expected.red()) <= 4
        && std::abs(drawn.green() - expected.green()) <= 4
        && std::abs(drawn.blue() - expected.blue()) <= 4;
}

class CooccurrenceBeeps : public Platform::BeepSink
{
public:
    CooccurrenceBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~CooccurrenceBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// One document: q1 [0, 10) coded A and B, q2 [5, 15) coded A, q3 [20, 30) coded B, q4 [40, 50)
// coded C. Columns A, B; rows A, B, C: (A, B) has the pairs (q1, q1) and (q2, q1), A = B = 2,
// c = 1; nothing meets C.
class CooccurrenceView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        fixture.makeSavedProject(0, u"Tables"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        context->performAndWait([&] {
            auto *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(1);
            document->setName(u"Interview"_s);
            layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(document);
            VKTQuotation *q1 = quote(0, 10);
            VKTQuotation *q2 = quote(5, 10);
            VKTQuotation *q3 = quote(20, 10);
            VKTQuotation *q4 = quote(40, 10);
            tags[u"A"_s] = code(u"A"_s, { q1, q2 });
            tags[u"B"_s] = code(u"B"_s, { q1, q3 });
            tags[u"C"_s] = code(u"C"_s, { q4 });
            context->processPendingChanges();
        });

        area = new VKTTagCooccurrenceTableArea(controller.get());
        host = new VKTAreaHost(QRect(0, 0, 700, 400));
        window.setContentView(host);
        window.resize(700, 400);
        host->setArea(area);
        window.show();
    }
    void TearDown() override
    {
        window.hide();
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        VKTProjectController::setMaker({});
    }

    VKTQuotation *quote(qint64 location, qint64 length)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
        quotation->setLayer(layer);
        quotation->setNumberValue(quint64(++quotations));
        const VKTCodeUnitTextLocator locator(Platform::Range { location, length });
        quotation->setLocatorObject(&locator);
        return quotation;
    }
    VKTTag *code(const QString &name, const QList<VKTQuotation *> &coded)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(context.get());
        tag->setName(name);
        for (VKTQuotation *quotation : coded) {
            Platform::ManagedObject *link
                = context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
            link->setToOne(u"source"_s, tag);
            link->setToOne(u"target"_s, quotation);
        }
        return tag;
    }
    QList<VKTTag *> named(const QString &names) const
    {
        QList<VKTTag *> list;
        for (const QChar name : names)
            list.append(tags.value(QString(name)));
        return list;
    }
    std::shared_ptr<const VKTTagCooccurrenceTable> table(const QString &columns,
                                                         const QString &rows)
    {
        std::shared_ptr<const VKTTagCooccurrenceTable> made;
        context->performAndWait([&] {
            made = VKTTagCooccurrenceTable::makeWithFirstTags(named(columns), named(rows), {},
                                                              context.get());
        });
        return made;
    }
    void show(const QString &columns, const QString &rows)
    {
        area->setTagCooccurrenceTable(table(columns, rows));
    }

    // What the cell at (column, row) draws: its text, and the colour at its left edge.
    struct Drawn
    {
        QString text;
        QColor background;
        QColor ring;
        bool selected = false;
        // The colour inside the ring's band, left of its hole.
        QColor ringBand;
    };
    Drawn drawn(qint64 column, qint64 row)
    {
        VKTTableView *values = area->tableView();
        auto *cell = dynamic_cast<VKTTagCooccurrenceTableCell *>(
            values->preparedCellAtColumn(column, row));
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return {};
        QImage image(120, 24, QImage::Format_ARGB32);
        image.fill(VKTInterfaceColor::analysisTableBackground());
        {
            QPainter painter(&image);
            cell->drawWithFrame(painter, Platform::Rect(0, 0, 120, 24), nullptr);
        }
        const double textHeight = cell->textFieldCell()->cellSize().height;
        const QRectF square = VKTTagCooccurrenceCellFormat::ringSquare(
            VKTTagCooccurrenceCellFormat::textFrame(QRectF(0, 0, 120, 24), textHeight, true),
            textHeight);
        return { cell->textFieldCell()->stringValue(), image.pixelColor(1, 1), cell->ringColor(),
                 cell->isSelected(),
                 image.pixelColor(QPointF(square.left() + 2.5, square.center().y()).toPoint()) };
    }
    QStringList columnIdentifiers() const
    {
        QStringList identifiers;
        for (Platform::TableColumn *column : area->tableView()->tableColumns())
            identifiers.append(column->identifier());
        return identifiers;
    }
    static QString uuidOf(VKTTag *tag)
    {
        return tag->UUID().toString(QUuid::WithoutBraces).toUpper();
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    VKTLayer *layer = nullptr;
    int quotations = 0;
    QHash<QString, VKTTag *> tags;
    Platform::Window window;
    VKTAreaHost *host = nullptr;
    VKTTagCooccurrenceTableArea *area = nullptr;
};

TEST_F(CooccurrenceView, PlaceholderWhileThereIsNothingToShow)
{
    EXPECT_FALSE(area->showsTable());
    EXPECT_EQ(area->numberOfRows(), 0u);
    EXPECT_EQ(area->numberOfColumns(), 0u);

    show(u"AB"_s, u"ABC"_s);
    ASSERT_TRUE(area->showsTable());
    EXPECT_EQ(area->numberOfColumns(), 2u);
    EXPECT_EQ(area->numberOfRows(), 3u);
    EXPECT_EQ(columnIdentifiers(), QStringList({ uuidOf(tags[u"A"_s]), uuidOf(tags[u"B"_s]) }));

    // A table without row codes.
    show(u"AB"_s, QString());
    EXPECT_FALSE(area->showsTable());
    EXPECT_EQ(area->numberOfRows(), 0u);

    // A code deleted since the table was computed: the placeholder until a new table comes.
    show(u"AB"_s, u"ABC"_s);
    ASSERT_TRUE(area->showsTable());
    context->performAndWait([&] {
        context->deleteObject(tags[u"C"_s]);
        context->processPendingChanges();
    });
    EXPECT_FALSE(area->showsTable());
    EXPECT_EQ(area->numberOfColumns(), 0u);
    EXPECT_EQ(area->numberOfRows(), 0u);
}

TEST_F(CooccurrenceView, CellTextsColoursAndRings)
{
    show(u"AB"_s, u"ABC"_s);
    ASSERT_TRUE(area->showsTable());
    VKTTagCooccurrenceTableOptions &options = *area->options();
    struct Case
    {
        bool counts;
        bool coefficients;
        QString text;
        bool ring;
    } cases[] = {
        { true, false, u"2"_s, false },
        { false, true, u"1.00"_s, true },
        { true, true, u"2 (1.00)"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        options.setShowsCounts(true);
        options.setShowsCoefficients(c.coefficients);
        options.setShowsCounts(c.counts);
        const Drawn pair = drawn(0, 1);
        EXPECT_EQ(pair.text, c.text);
        // c = 1 with balanced counts: the red ring, only while coefficients show.
        EXPECT_EQ(pair.ring, c.ring ? VKTInterfaceColor::red() : QColor());
        EXPECT_EQ(nearColour(pair.ringBand, VKTInterfaceColor::red()), c.ring);
        // The heat colour over the table's background, never the empty cells' colour.
        EXPECT_NE(pair.background.rgba(),
                  VKTInterfaceColor::analysisTableEmptyCellBackground().rgba());
        // No pairs: no text, the empty colours; also where a code meets itself.
        for (const auto &[column, row] : { std::pair { 0, 2 }, std::pair { 0, 0 } }) {
            const Drawn empty = drawn(column, row);
            EXPECT_EQ(empty.text, QString());
            EXPECT_EQ(empty.background.rgba(),
                      VKTInterfaceColor::analysisTableEmptyCellBackground().rgba());
            EXPECT_FALSE(empty.ring.isValid());
        }
    }
}

TEST_F(CooccurrenceView, HeadingsFollowExtendedHeadersAndTransposition)
{
    area->options()->setShowsExtendedHeaders(false);
    show(u"AB"_s, u"ABC"_s);
    VKTTableView *values = area->tableView();
    EXPECT_EQ(values->headerView()->headerHeight(), 25);
    EXPECT_EQ(area->headerTableView()->headerView()->headerHeight(), 25);
    EXPECT_EQ(area->maxSuffixWidth(), 0);

    // The row headings fill the heading table, so that their centred titles show.
    VKTTableView *headings = area->headerTableView();
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return headings->tableColumns().at(0)->width() == headings->viewport()->width(); }));
    EXPECT_TRUE(headings->preparedCellAtColumn(0, 1)->stringValue().endsWith(u"B"_s));

    area->options()->setShowsExtendedHeaders(true);
    EXPECT_EQ(values->headerView()->headerHeight(), 46);
    EXPECT_EQ(area->headerTableView()->headerView()->headerHeight(), 46);
    EXPECT_GT(area->maxSuffixWidth(), 0);
    EXPECT_TRUE(area->suffixForTag(tags[u"A"_s]).string().endsWith(u" 2"_s));

    // The titles' pictures take their size in points: a heading with its chip, icon and suffix
    // fits its row, and a column heading's title line ends above its suffix line.
    auto *heading
        = dynamic_cast<VKTSecondaryAnalysisTableHeaderCell *>(headings->preparedCellAtColumn(0, 0));
    ASSERT_NE(heading, nullptr);
    EXPECT_LE(heading->cellSize().height, headings->rowHeight());
    EXPECT_LE(heading->suffix1TextFieldCell()->cellSize().height, headings->rowHeight());
    auto *columnHeading
        = dynamic_cast<VKTAnalysisTableHeaderCell *>(values->tableColumns().at(0)->headerCell());
    ASSERT_NE(columnHeading, nullptr);
    columnHeading->vkt_textFieldCell()->setObjectValue(columnHeading->objectValue());
    const Platform::Rect bounds(0, 0, 120, 46);
    const Platform::Rect titleLine = columnHeading->titleRectForBounds(bounds);
    const Platform::Rect suffixLine = columnHeading->additionalTitleRectForBounds(bounds);
    EXPECT_LE(titleLine.maxY(), suffixLine.minY());
    EXPECT_LE(columnHeading->vkt_additionalTextFieldCell()->cellSize().height, suffixLine.height());

    area->options()->setShowsExtendedHeaders(false);
    EXPECT_EQ(values->headerView()->headerHeight(), 25);
    EXPECT_EQ(area->maxSuffixWidth(), 0);

    // A widened column keeps its width across updates; transposing swaps the headings and the
    // cells, and the selection keeps its numbers.
    values->tableColumnWithIdentifier(uuidOf(tags[u"B"_s]))->setWidth(333);
    area->changeSelectedRow(1, 0);
    area->options()->setOrientation(1);
    EXPECT_EQ(area->numberOfColumns(), 3u);
    EXPECT_EQ(area->numberOfRows(), 2u);
    EXPECT_EQ(columnIdentifiers(),
              QStringList({ uuidOf(tags[u"A"_s]), uuidOf(tags[u"B"_s]), uuidOf(tags[u"C"_s]) }));
    EXPECT_EQ(values->tableColumnWithIdentifier(uuidOf(tags[u"B"_s]))->width(), 333);
    EXPECT_EQ(area->selectedRow(), 1);
    EXPECT_EQ(area->selectedColumn(), 0);
    EXPECT_EQ(drawn(1, 0).text, u"2"_s);
    EXPECT_EQ(drawn(2, 0).text, QString());

    // Back again, C's column goes; a table with its columns in another order puts them in that
    // order, each with its width.
    area->options()->setOrientation(0);
    EXPECT_EQ(columnIdentifiers(), QStringList({ uuidOf(tags[u"A"_s]), uuidOf(tags[u"B"_s]) }));
    show(u"BA"_s, u"ABC"_s);
    EXPECT_EQ(columnIdentifiers(), QStringList({ uuidOf(tags[u"B"_s]), uuidOf(tags[u"A"_s]) }));
    EXPECT_EQ(values->tableColumnWithIdentifier(uuidOf(tags[u"B"_s]))->width(), 333);
    EXPECT_EQ(drawn(1, 1).text, u"2"_s);
}

// A shown table's headings follow what changes without a new table: a renamed code, and the
// groundedness a finished computation of the query context brings.
TEST_F(CooccurrenceView, HeadingsFollowChangesAndComputations)
{
    area->options()->setShowsExtendedHeaders(true);
    show(u"AB"_s, u"ABC"_s);
    ASSERT_TRUE(area->showsTable());
    VKTTableView *values = area->tableView();
    const auto suffixOfColumn = [&](qsizetype column) {
        auto *heading = dynamic_cast<VKTAnalysisTableHeaderCell *>(
            values->tableColumns().at(column)->headerCell());
        return heading ? heading->vkt_additionalTextFieldCell()->stringValue() : QString();
    };
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return suffixOfColumn(0).endsWith(u" 2"_s); }));
    const double narrow = area->maxSuffixWidth();

    context->performAndWait([&] {
        tags[u"A"_s]->setName(u"Anger"_s);
        context->processPendingChanges();
    });
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return values->tableColumns().at(0)->headerToolTip() == u"Anger"_s; }));

    // Eight more quotations coded A: its groundedness becomes 10 in the column heading, and the
    // row headings' suffix column widens for the longer number.
    context->performAndWait([&] {
        for (int i = 0; i < 8; ++i) {
            Platform::ManagedObject *link
                = context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
            link->setToOne(u"source"_s, tags[u"A"_s]);
            link->setToOne(u"target"_s, quote(60 + 10 * i, 5));
        }
        context->processPendingChanges();
    });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return suffixOfColumn(0).endsWith(u" 10"_s);
    })) << suffixOfColumn(0).toStdString();
    EXPECT_TRUE(suffixOfColumn(1).endsWith(u" 2"_s));
    EXPECT_GT(area->maxSuffixWidth(), narrow);
    ASSERT_TRUE(area->showsTable());
    EXPECT_EQ(area->numberOfColumns(), 2u);
}

TEST_F(CooccurrenceView, SelectionClicksArrowsAndToolTips)
{
    CooccurrenceBeeps beeps;
    show(u"AB"_s, u"ABC"_s);
    VKTTableView *values = area->tableView();
    EXPECT_EQ(area->selectedRow(), VKTTagCooccurrenceTableArea::NotFound);
    EXPECT_EQ(area->selectedColumn(), VKTTagCooccurrenceTableArea::NotFound);

    // No selection cannot move right, and nothing overflows.
    area->moveRight();
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(area->selectedColumn(), VKTTagCooccurrenceTableArea::NotFound);

    const QPointF at = values->convertRectToViewport(values->frameOfCellAtColumn(1, 2)).center();
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(area->selectedRow(), 2);
    EXPECT_EQ(area->selectedColumn(), 1);
    EXPECT_TRUE(drawn(1, 2).selected);
    EXPECT_FALSE(drawn(0, 2).selected);

    area->moveRight(); // the last column
    EXPECT_EQ(beeps.count, 2);
    area->moveLeft();
    EXPECT_EQ(area->selectedColumn(), 0);
    EXPECT_TRUE(drawn(0, 2).selected);
    area->moveLeft(); // the first column
    EXPECT_EQ(beeps.count, 3);
    QTest::keyClick(values, Qt::Key_Right);
    EXPECT_EQ(area->selectedColumn(), 1);
    // Up and down move the table's own row selection, and the cell's row with it.
    QTest::keyClick(values, Qt::Key_Up);
    EXPECT_EQ(area->selectedRow(), 1);
    EXPECT_EQ(area->selectedColumn(), 1);
    QTest::keyClick(values, Qt::Key_Down);
    EXPECT_EQ(area->selectedRow(), 2);

    EXPECT_EQ(area->toolTipForCell(values, values->tableColumns().at(0), 1), u"A –\nB"_s);
    EXPECT_EQ(area->toolTipForCell(area->headerTableView(), nullptr, 2), u"C"_s);

    // A recomputation with fewer columns: the old selection draws nothing and stays.
    show(u"A"_s, u"ABC"_s);
    EXPECT_EQ(area->selectedColumn(), 1);
    EXPECT_FALSE(drawn(0, 2).selected);
}

TEST_F(CooccurrenceView, TablesShowNoRowSelectionOfTheirOwn)
{
    show(u"AB"_s, u"ABC"_s);
    VKTTableView *values = area->tableView();
    VKTTableView *headings = area->headerTableView();
    const auto cellImage = [](VKTTableView *table, qint64 column, qint64 row) {
        const QRect rect
            = table->convertRectToViewport(table->frameOfCellAtColumn(column, row)).toAlignedRect();
        return table->viewport()->grab(rect).toImage();
    };
    const auto click = [](VKTTableView *table, qint64 column, qint64 row) {
        const QPointF at
            = table->convertRectToViewport(table->frameOfCellAtColumn(column, row)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at.toPoint());
    };
    // (B, A) has pairs: its text and heat colour stay as they are when a click selects the
    // cell beside it, and with it the table's row; a heading stays as it is when clicked.
    const QImage neighbour = cellImage(values, 1, 0);
    const QImage heading = cellImage(headings, 0, 1);
    click(values, 0, 0);
    ASSERT_EQ(values->selectedRow(), 0);
    EXPECT_EQ(area->selectedRow(), 0);
    EXPECT_EQ(area->selectedColumn(), 0);
    EXPECT_EQ(cellImage(values, 1, 0), neighbour);
    click(headings, 0, 1);
    ASSERT_EQ(headings->selectedRow(), 1);
    EXPECT_EQ(cellImage(headings, 0, 1), heading);
}

TEST_F(CooccurrenceView, SelectedCellIsScrolledIntoView)
{
    window.resize(300, 120);
    show(u"AB"_s, u"ABC"_s);
    VKTTableView *values = area->tableView();
    TavrelTest::processEventsUntil([&] { return values->viewport()->height() < 100; });
    values->verticalScrollBar()->setValue(0);
    area->changeSelectedRow(2, 1);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return values->visibleRect().toQRectF().contains(
            values->frameOfCellAtColumn(1, 2).toQRectF());
    }));
}

TEST_F(CooccurrenceView, HeadingsScrollWithTheCellsToTheLastRow)
{
    // Too small for the table both ways: the value table shows its horizontal scroll bar.
    window.resize(300, 120);
    show(u"AB"_s, u"ABC"_s);
    VKTTableView *values = area->tableView();
    VKTTableView *headings = area->headerTableView();
    QScrollBar *bar = values->verticalScrollBar();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return values->horizontalScrollBar()->isVisible() && bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    EXPECT_EQ(headings->verticalScrollBar()->value(), bar->maximum());
    EXPECT_EQ(headings->viewport()->height(), values->viewport()->height());

    // Wide enough for the columns: no bar, and the headings take the whole height again.
    window.resize(700, 120);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return !values->horizontalScrollBar()->isVisible()
            && headings->viewport()->height() == values->viewport()->height();
    }));
}

TEST_F(CooccurrenceView, ReinstalledAreaKeepsShowingThePlaceholderTexts)
{
    host->setArea(nullptr);
    host->setArea(area);
    area->setPlaceholderString(u"Calculating…"_s);
    area->setShowProgress(true);
    area->setProgress(0.5);
    EXPECT_EQ(area->placeholderView()->string(), u"Calculating…"_s);
    EXPECT_TRUE(area->placeholderView()->showProgress());
    EXPECT_EQ(area->placeholderView()->progress(), 0.5);
}

TEST(CooccurrenceOptionsPane, BoxesFollowAndSetTheOptions)
{
    auto options = std::make_shared<VKTTagCooccurrenceTableOptions>();
    VKTTagCooccurrenceTableOptionsArea pane;
    pane.setOptions(options);
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 300, 160));
    window.setContentView(host);
    host->setArea(&pane);
    window.show();

    EXPECT_TRUE(pane.showsCountsButton()->isChecked());
    EXPECT_FALSE(pane.showsCoefficientsButton()->isChecked());
    pane.transposeButton()->click();
    EXPECT_EQ(options->orientation(), 1u);
    EXPECT_TRUE(pane.showsExtendedHeadersButton()->isChecked());
    pane.showsExtendedHeadersButton()->click();
    EXPECT_FALSE(options->showsExtendedHeaders());
    // Counts off while coefficients are off: the options switch coefficients on, the box follows.
    pane.showsCountsButton()->click();
    EXPECT_FALSE(options->showsCounts());
    EXPECT_TRUE(options->showsCoefficients());
    EXPECT_TRUE(pane.showsCoefficientsButton()->isChecked());
    options->setOrientation(0);
    EXPECT_FALSE(pane.transposeButton()->isChecked());
    host->setArea(nullptr);
}

} // namespace
