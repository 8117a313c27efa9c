// The word table over counts of a real project: shares of the shown rows, the threshold, entity
// columns and their zeros, the selection across sorts and refreshes, the rows of a context menu,
// and a refresh asked for while one runs.

#include "WordFrequenciesWindowFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Common/NSString+VKTAdditions.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "WordFrequenciesUI/VKTWordFrequenciesTableArea.h"

#include <QContextMenuEvent>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace WordFrequenciesUITest;

namespace {

class WordTable : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        area = new VKTWordFrequenciesTableArea;
        area->setManagedObjectContext(
            std::static_pointer_cast<Platform::ManagedObjectContext>(context));
        host = new VKTAreaHost(QRect(0, 0, 600, 400));
        window.setContentView(host);
        window.resize(600, 400);
        host->setArea(area);
        window.show();
    }
    void TearDown() override
    {
        window.hide();
        WindowFixture::TearDown();
    }

    QStringList column(const QString &identifier) const
    {
        QStringList values;
        Platform::TableView *table = area->tableView();
        Platform::TableColumn *shown = table->tableColumnWithIdentifier(identifier);
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            Platform::TextFieldCell *cell
                = table->preparedCellAtColumn(table->indexOfColumn(shown), row);
            values.append(cell->stringValue());
        }
        return values;
    }
    QStringList words() const
    {
        QStringList shown;
        for (const auto &summary : area->sortedSummaryResults())
            shown.append(summary->word());
        return shown;
    }
    QVariantList barOf(const QString &identifier, qint64 row) const
    {
        Platform::TableColumn *shown = area->tableView()->tableColumnWithIdentifier(identifier);
        return area->objectValueForTableColumn(area->tableView(), shown, row).toList();
    }
    void rightClick(qint64 row)
    {
        Platform::TableView *table = area->tableView();
        const QPoint at = row < table->numberOfRows()
            ? table->convertRectToViewport(table->rectOfRow(row)).center().toPoint()
            : QPoint(10, table->viewport()->height() - 2);
        // As the window system delivers a right click: the press, the menu's request, the
        // release.
        QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &event);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    VKTWordFrequenciesTableArea *area = nullptr;
};

} // namespace

TEST_F(WordTable, SharesAreOfTheShownRowsAndTheThresholdOnlyFilters)
{
    VKTDocument *text = document(u"a a a b"_s);
    area->setResult(count({ text }));
    EXPECT_EQ(words(), (QStringList { u"a"_s, u"b"_s }));
    EXPECT_EQ(column(u"VKTWordFrequenciesTableColumnPercent"_s),
              (QStringList { u"75.000"_s, u"25.000"_s }));
    EXPECT_EQ(column(u"VKTWordFrequenciesTableColumnLength"_s), (QStringList { u"1"_s, u"1"_s }));
    EXPECT_EQ(barOf(u"VKTWordFrequenciesTableColumnCount"_s, 1), (QVariantList { 1ULL, 3ULL }));
    EXPECT_FALSE(area->tableView()->isHidden());
    EXPECT_TRUE(area->placeholderView()->isHidden());

    area->setThreshold(2);
    EXPECT_EQ(words(), QStringList { u"a"_s });
    EXPECT_EQ(column(u"VKTWordFrequenciesTableColumnPercent"_s), QStringList { u"100.000"_s });

    // Above every count: headers only, and no placeholder, since the count has words.
    area->setThreshold(4);
    EXPECT_EQ(area->tableView()->numberOfRows(), 0);
    EXPECT_FALSE(area->tableView()->isHidden());
    EXPECT_TRUE(area->placeholderView()->isHidden());

    // A count without words, and none: the placeholder with the window's texts.
    area->setPlaceholderString(u"No Words Detected"_s);
    area->setResult(count({ document(u"   "_s) }));
    EXPECT_TRUE(area->tableView()->isHidden());
    EXPECT_FALSE(area->placeholderView()->isHidden());
    EXPECT_EQ(area->placeholderView()->string(), u"No Words Detected"_s);
    area->setResult(nullptr);
    EXPECT_FALSE(area->placeholderView()->isHidden());
}

TEST_F(WordTable, EntityColumnsShowZerosAndGoWithTheSeparation)
{
    VKTDocument *first = document(u"cat dog dog"_s);
    VKTDocument *second = document(u"cat"_s);
    area->setSeparateByEntity(true);
    area->setResult(count({ first, second }));
    const QString firstColumn = u"%1-count"_s.arg(first->objectID().uriRepresentation().toString());
    const QString secondColumn
        = u"%1-count"_s.arg(second->objectID().uriRepresentation().toString());
    ASSERT_EQ(area->entityColumns().size(), 2);
    EXPECT_EQ(area->entityColumns().at(0)->identifier(), firstColumn);
    EXPECT_EQ(area->entityColumns().at(0)->title(), u"Document 1"_s);
    EXPECT_EQ(area->tableView()->numberOfColumns(), 6);
    // "dog" is not in the second document: 0 and an empty bar, scaled to that column's largest.
    ASSERT_EQ(words(), (QStringList { u"cat"_s, u"dog"_s }));
    EXPECT_EQ(barOf(secondColumn, 1), (QVariantList { 0ULL, 1ULL }));
    EXPECT_EQ(barOf(firstColumn, 1), (QVariantList { 2ULL, 2ULL }));

    // A kept column keeps the width the user gave it.
    area->entityColumns().at(0)->setWidth(133);
    area->setResult(count({ first, second }));
    EXPECT_EQ(area->entityColumns().at(0)->width(), 133);

    area->setSeparateByEntity(false);
    area->setResult(count({ first }));
    EXPECT_TRUE(area->entityColumns().isEmpty());
    EXPECT_EQ(area->tableView()->numberOfColumns(), 4);
}

TEST_F(WordTable, SelectionSurvivesSortsAndRefreshes)
{
    VKTDocument *text = document(u"alpha beta beta gamma gamma gamma"_s);
    area->setResult(count({ text }));
    area->selectWords({ u"alpha"_s, u"gamma"_s });
    const auto selected = [this] {
        QStringList shown;
        for (const auto &summary : area->selectedSummaryResults())
            shown.append(summary->word());
        return shown;
    };
    Platform::TableView *table = area->tableView();
    // By count, descending: the selected words moved rows and stay selected.
    const Platform::SortDescriptor byCount(u"count"_s, false);
    table->setSortDescriptors({ byCount });
    EXPECT_EQ(words(), (QStringList { u"gamma"_s, u"beta"_s, u"alpha"_s }));
    EXPECT_EQ(selected(), (QStringList { u"gamma"_s, u"alpha"_s }));
    // Ties broken by the earlier descriptor (word, ascending).
    area->setResult(count({ document(u"b a c c"_s) }));
    table->setSortDescriptors({ byCount, Platform::SortDescriptor(u"word"_s, true) });
    EXPECT_EQ(words(), (QStringList { u"c"_s, u"a"_s, u"b"_s }));
}

// The Word column sorts as names do: case and diacritics ignored, digit runs by value, either
// way, again after a threshold change (the folded words are kept between sorts); words equal
// but for case, marks or leading zeros keep the count's order, as the names' comparison sorts
// them; each new count sorts on its own words.
TEST_F(WordTable, WordColumnSortsIgnoringCaseAndDiacriticsWithNumbersByValue)
{
    area->setResult(count({ document(u"zeta item10 \u00c9clair item2 eagle Item3 zeta"_s) }));
    Platform::TableView *table = area->tableView();
    const QStringList ascending { u"eagle"_s, u"\u00c9clair"_s, u"item2"_s,
                                  u"Item3"_s, u"item10"_s,      u"zeta"_s };
    table->setSortDescriptors({ Platform::SortDescriptor(u"word"_s, true) });
    EXPECT_EQ(words(), ascending);
    table->setSortDescriptors({ Platform::SortDescriptor(u"word"_s, false) });
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(words(), descending);
    area->setThreshold(2);
    EXPECT_EQ(words(), QStringList { u"zeta"_s });
    area->setThreshold(1);
    EXPECT_EQ(words(), descending);
    // Ties: the comparison names sort with, applied to the count's own order.
    table->setSortDescriptors({ Platform::SortDescriptor(u"word"_s, true) });
    const auto ties = count({ document(
        u"Stra\u00dfe file01 strasse \u00c9COLE file1 STRASSE ecole \u00c9cole FILE1 e\u0301cole"_s) });
    area->setResult(ties);
    QStringList byName;
    for (const auto &summary : ties->summaryResults())
        byName.append(summary->word());
    std::stable_sort(byName.begin(), byName.end(), [](const QString &a, const QString &b) {
        return VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(a, b) < 0;
    });
    EXPECT_EQ(words(), byName);
    // Each new count sorts on its own words' folded forms, not on those of an earlier count
    // (whose freed words the new ones may take the place of).
    const QStringList texts { u"zeta yak xi wren vole"_s, u"vole wren xi yak zeta"_s,
                              u"apple berry cherry damson elder"_s,
                              u"elder damson cherry berry apple"_s };
    for (int round = 0; round < 3; ++round) {
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            area->setResult(count({ document(text) }));
            QStringList sorted = text.split(u' ');
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(words(), sorted);
        }
    }
}

TEST_F(WordTable, ContextMenuRowsAreTheClickedRowOrTheSelection)
{
    area->setResult(count({ document(u"a b c"_s) }));
    auto &menu = *new Platform::Menu(QString(), &window);
    area->setContextMenu(&menu);
    QList<QStringList> heard;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        QStringList rows;
        for (const auto &summary : area->selectedSummaryResultsForContextMenu())
            rows.append(summary->word());
        heard.append(rows);
        QMetaObject::invokeMethod(&menu, &QMenu::close, Qt::QueuedConnection);
    });
    area->selectWords({ u"a"_s, u"b"_s });
    const struct
    {
        const char *name;
        qint64 row;
        QStringList rows;
    } cases[] = {
        { "a selected row: every selected row", 1, { u"a"_s, u"b"_s } },
        { "an unselected row: that row alone", 2, { u"c"_s } },
        { "below the rows: none", 50, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        rightClick(c.row);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard.first(), c.rows);
        TavrelTest::processEventsUntil([&] { return !menu.isVisible(); });
        // The selection did not change.
        EXPECT_EQ(area->selectedSummaryResults().size(), 2);
    }
}

// Restoring the selection may ask for another refresh (an observer of the selection changes
// the threshold): it runs once more when the first ends instead of being lost.
TEST_F(WordTable, ARefreshAskedForDuringARefreshRunsAfterIt)
{
    area->setResult(count({ document(u"a a b"_s) }));
    area->selectWords({ u"b"_s });
    bool changed = false;
    QObject::connect(area->tableView(), &Platform::TableView::selectionDidChange, [&] {
        if (!changed) {
            changed = true;
            area->setThreshold(2);
        }
    });
    const int before = area->refreshCount();
    area->setResult(count({ document(u"0 a a b b"_s) }));
    EXPECT_TRUE(changed);
    EXPECT_EQ(words(), (QStringList { u"a"_s, u"b"_s }));
    EXPECT_EQ(area->refreshCount(), before + 2);
}
