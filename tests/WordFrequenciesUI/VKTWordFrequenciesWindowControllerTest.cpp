// The word frequencies window over an opened, windowed project: its runs on the worker (none
// without entities, the newest only, again on any change of the main context, not for the
// threshold), the threshold's range after a count, the commands on the table's rows with their
// enabling, the saved state, and "Open in Word Frequencies" from the project controller.

#include "../QueryEditorsUI/FilterEditorUser.h"
#include "WordFrequenciesWindowFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "Query/VKTEntityFilter.h"
#include "WordFrequenciesUI/VKTWordFrequenciesEntitySelectionArea.h"
#include "WordFrequenciesUI/VKTWordFrequenciesWindowController.h"
#include "WordFrequenciesUI/VKTWordFrequenciesWithWordListsActionArea.h"

#include <QContextMenuEvent>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace WordFrequenciesUITest;

namespace {

class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString selector)
        : m_selector(std::move(selector))
    { }
    QString action() const override { return m_selector; }

private:
    QString m_selector;
};

class WordFrequenciesWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        VKTWordFrequenciesWindowController::install();
    }
    void TearDown() override
    {
        for (const QPointer<VKTWordFrequenciesWindowController> &made : std::as_const(windows)) {
            if (made && made->isWindowLoaded())
                made->window()->hide();
        }
        WindowFixture::TearDown();
        VKTProjectWindowKinds::unregisterKind("VKTWordFrequenciesWindowController");
    }

    VKTWordFrequenciesWindowController *open()
    {
        auto *made = qobject_cast<VKTWordFrequenciesWindowController *>(
            windowed->createWordFrequenciesWindowController());
        if (!made)
            return nullptr;
        made->setCountSettings(settings());
        made->showWindow(nullptr);
        windows.append(made);
        return made;
    }
    // Waits until \a window has shown a count finished after \a runs.
    static bool counted(VKTWordFrequenciesWindowController *window, int runs)
    {
        return TavrelTest::processEventsUntil(
            [&] { return window->finishedRuns() > runs && !window->isLoadingValue(); });
    }
    static QMap<QString, quint64> shown(VKTWordFrequenciesWindowController *window)
    {
        QMap<QString, quint64> counts;
        for (const auto &summary : window->tableArea()->sortedSummaryResults())
            counts.insert(summary->word(), summary->count());
        return counts;
    }
    // Runs \a body while the table's context menu is open on \a row.
    static void onContextMenu(VKTWordFrequenciesWindowController *window, qint64 row,
                              const std::function<void()> &body)
    {
        Platform::TableView *table = window->tableArea()->tableView();
        bool ran = false;
        const QMetaObject::Connection connection
            = QObject::connect(window->tableContextMenu(), &QMenu::aboutToShow, [&] {
                  body();
                  ran = true;
                  QMetaObject::invokeMethod(window->tableContextMenu(), &QMenu::close,
                                            Qt::QueuedConnection);
              });
        const QPoint at = row < table->numberOfRows()
            ? table->convertRectToViewport(table->rectOfRow(row)).center().toPoint()
            : QPoint(10, table->viewport()->height() - 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &event);
        TavrelTest::processEventsUntil([&] { return ran; });
        QObject::disconnect(connection);
        TavrelTest::processEventsUntil([&] { return !window->tableContextMenu()->isVisible(); });
    }
    static bool enabled(VKTWordFrequenciesWindowController *window, const QString &selector)
    {
        Item item(selector);
        return window->validateUserInterfaceItem(item);
    }

    QList<QPointer<VKTWordFrequenciesWindowController>> windows;
};

} // namespace

TEST_F(WordFrequenciesWindow, CountsTheChosenEntitiesOnItsWorker)
{
    VKTDocument *first = document(u"The the THE cat"_s);
    VKTDocument *second = document(u"cat dog"_s);
    VKTWordFrequenciesWindowController *window = open();
    ASSERT_NE(window, nullptr);
    // Nothing chosen: no run, no result, "Nothing Selected".
    EXPECT_EQ(window->startedRuns(), 0);
    EXPECT_EQ(window->result(), nullptr);
    EXPECT_EQ(window->tableArea()->placeholderString(), u"Nothing Selected"_s);
    EXPECT_FALSE(enabled(window, u"exportTable:"_s));

    // Chosen twice at once: the first run is cancelled, only the second reaches the table.
    window->selectEntities({ first });
    EXPECT_TRUE(window->isLoadingValue());
    EXPECT_EQ(window->tableArea()->placeholderString(), u"Calculating…"_s);
    window->selectEntities({ first, second });
    ASSERT_TRUE(counted(window, 0));
    EXPECT_EQ(window->finishedRuns(), 1);
    EXPECT_EQ(window->result()->objectIDs().size(), 2);
    // Ignoring case by default.
    EXPECT_EQ(shown(window),
              (QMap<QString, quint64> { { u"cat"_s, 2 }, { u"dog"_s, 1 }, { u"the"_s, 3 } }));
    EXPECT_TRUE(enabled(window, u"exportTable:"_s));
    // The window offers the export: its button follows the validation.
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return window->exportButton()->isEnabled(); }));
    // The threshold's range follows the largest count.
    EXPECT_EQ(window->actionArea()->maxThreshold(), 3u);

    // The threshold filters without a run; ignoring case counts again.
    const int runs = window->startedRuns();
    window->actionArea()->setThreshold(2);
    EXPECT_EQ(window->threshold(), 2u);
    EXPECT_EQ(window->startedRuns(), runs);
    EXPECT_EQ(shown(window), (QMap<QString, quint64> { { u"cat"_s, 2 }, { u"the"_s, 3 } }));
    window->actionArea()->setIgnoreCase(false);
    ASSERT_TRUE(counted(window, 1));
    EXPECT_EQ(shown(window), (QMap<QString, quint64> { { u"cat"_s, 2 } }));
    EXPECT_EQ(window->actionArea()->maxThreshold(), 2u);

    // Any change of the main context counts again, also one elsewhere.
    const int finished = window->finishedRuns();
    tag(u"Unrelated"_s);
    ASSERT_TRUE(counted(window, finished));

    // Entities without text: no words, and the export is off.
    window->selectEntities({ document(u""_s) });
    ASSERT_TRUE(counted(window, window->finishedRuns()));
    EXPECT_EQ(window->tableArea()->placeholderString(), u"No Words Detected"_s);
    EXPECT_FALSE(enabled(window, u"exportTable:"_s));
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return !window->exportButton()->isEnabled(); }));
    EXPECT_EQ(window->actionArea()->maxThreshold(), 1u);

    // Cleared: the worker stops and the table has no result.
    window->selectEntities({});
    EXPECT_FALSE(window->isLoadingValue());
    EXPECT_EQ(window->result(), nullptr);
    EXPECT_EQ(window->tableArea()->result(), nullptr);
}

TEST_F(WordFrequenciesWindow, CommandsActOnTheRowsOfTheMenu)
{
    Beeps beeps;
    VKTDocument *text = document(u"Cat cat dog bird"_s);
    VKTWordList *stop = wordList(u"Stop"_s, VKTWordListTypeStopList, { u"bird"_s });
    VKTWordList *go = wordList(u"Go"_s, VKTWordListTypeGoList, { u"Cat"_s, u"dog"_s });
    VKTWordFrequenciesWindowController *window = open();
    window->selectEntities({ text });
    ASSERT_TRUE(counted(window, 0));
    ASSERT_EQ(shown(window).keys(), (QStringList { u"bird"_s, u"cat"_s, u"dog"_s }));

    // Copy: the selected rows' words, one a line, no line feed after the last.
    window->tableArea()->selectWords({ u"bird"_s, u"dog"_s });
    window->copySelectedWords(nullptr);
    EXPECT_EQ(Platform::Pasteboard::generalPasteboard()->stringForType(), u"bird\ndog"_s);

    // Below the rows every row command is off; without a list neither list command is on.
    onContextMenu(window, 40, [&] {
        for (const QString &selector : { u"copyFromMenu:"_s, u"addWordsToStopList:"_s,
                                         u"removeWordsFromGoList:"_s, u"search:"_s })
            EXPECT_FALSE(enabled(window, selector)) << selector.toStdString();
    });
    onContextMenu(window, 1, [&] {
        EXPECT_TRUE(enabled(window, u"copyFromMenu:"_s));
        EXPECT_FALSE(enabled(window, u"addWordsToStopList:"_s));
        window->copyWords(nullptr);
    });
    // An unselected row: that row alone.
    EXPECT_EQ(Platform::Pasteboard::generalPasteboard()->stringForType(), u"cat"_s);

    // A stop list in force: the lower-cased row word is added, as one undo step.
    window->actionArea()->setStopList(stop);
    window->actionArea()->selectWordListType(1);
    ASSERT_TRUE(counted(window, window->finishedRuns()));
    ASSERT_EQ(shown(window).keys(), (QStringList { u"cat"_s, u"dog"_s }));
    onContextMenu(window, 0, [&] {
        EXPECT_TRUE(enabled(window, u"addWordsToStopList:"_s));
        EXPECT_FALSE(enabled(window, u"removeWordsFromGoList:"_s));
        window->addWordsToStopList(nullptr);
    });
    QStringList stored;
    for (VKTWord *word : stop->words())
        stored.append(word->text());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (QStringList { u"bird"_s, u"cat"_s }));
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Added Words"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return shown(window).size() == 1; }));

    // A go list in force: "Cat" is not the row "cat", so nothing goes and it beeps; "dog" goes.
    window->actionArea()->setGoList(go);
    window->actionArea()->selectWordListType(2);
    ASSERT_TRUE(counted(window, window->finishedRuns()));
    ASSERT_EQ(shown(window).keys(), (QStringList { u"cat"_s, u"dog"_s }));
    const int before = beeps.count;
    onContextMenu(window, 0, [&] { window->removeWordsFromGoList(nullptr); });
    EXPECT_EQ(beeps.count, before + 1);
    EXPECT_EQ(go->words().size(), 2);
    onContextMenu(window, 1, [&] { window->removeWordsFromGoList(nullptr); });
    ASSERT_EQ(go->words().size(), 1);
    EXPECT_EQ(go->words().first()->text(), u"Cat"_s);

    // Without rows the commands beep and change nothing.
    const int quiet = beeps.count;
    window->copyWords(nullptr);
    window->search(nullptr);
    window->addWordsToStopList(nullptr);
    EXPECT_EQ(beeps.count, quiet + 3);
}

TEST_F(WordFrequenciesWindow, SavedStateAndOpeningFromEntities)
{
    VKTDocument *text = document(u"one two"_s);
    VKTTag *code = tag(u"Joy"_s, { quote(text, 0, 3) });
    ASSERT_TRUE(VKTProjectWindowKinds::isRegistered("VKTWordFrequenciesWindowController"));

    // "Open in Word Frequencies": always a new window, the code checked and shown.
    VKTWordFrequenciesWindowController *first = open();
    windowed->openEntitiesInWordFrequencies({ code });
    QList<VKTWordFrequenciesWindowController *> made;
    for (VKTWindowController *each : windowed->windowControllers())
        if (auto *words = qobject_cast<VKTWordFrequenciesWindowController *>(each))
            made.append(words);
    ASSERT_EQ(made.size(), 2);
    VKTWordFrequenciesWindowController *second = made.at(made.at(0) == first ? 1 : 0);
    windows.append(second);
    second->setCountSettings(settings());
    EXPECT_EQ(second->entitySelectionArea()->selectedEntities(), QList<VKTEntity *> { code });
    EXPECT_EQ(second->entitySelectionArea()->entityTypeButton()->indexOfSelectedItem(), 2);
    second->updateValues();
    ASSERT_TRUE(counted(second, 0));
    EXPECT_EQ(shown(second), (QMap<QString, quint64> { { u"one"_s, 1 } }));

    // The state: frame, pin and the checks; a zero-width frame leaves the window alone.
    const QVariantMap state = *second->stateDataForRestoration();
    EXPECT_TRUE(state.contains(u"Frame"_s));
    EXPECT_EQ(state.value(u"Pinned"_s), false);
    EXPECT_TRUE(state.value(u"AreaHost"_s).toMap().contains(u"Area"_s)
                || !state.value(u"AreaHost"_s).toMap().isEmpty());
    const QRect before = first->window()->geometry();
    first->restoreStateWithData({ { u"Frame"_s, u"{{10, 10}, {0, 300}}"_s } });
    EXPECT_EQ(first->window()->geometry(), before);
    first->restoreStateWithData(state);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return first->entitySelectionArea()->selectedEntities() == QList<VKTEntity *> { code };
    }));
    EXPECT_EQ(first->entitySelectionArea()->entityTypeButton()->indexOfSelectedItem(), 2);
}

// The project's global filters narrow the quotations of codes only: with codes shown their
// editor shows and the count follows its boxes; with documents shown the filters go and the
// editor collapses.
TEST_F(WordFrequenciesWindow, GlobalFiltersNarrowCodesOnly)
{
    VKTDocument *kept = document(u"alpha beta"_s);
    VKTDocument *other = document(u"gamma delta"_s);
    VKTTag *code = tag(u"Joy"_s, { quote(kept, 0, 5), quote(other, 0, 5) });
    VKTEntityGroup *group = documentGroup({ kept });
    VKTWordFrequenciesWindowController *window = open();
    window->selectEntities({ code });
    ASSERT_TRUE(counted(window, 0));
    EXPECT_EQ(shown(window).keys(), (QStringList { u"alpha"_s, u"gamma"_s }));
    EXPECT_TRUE(window->concreteEntityFilters().isEmpty());
    EXPECT_TRUE(window->mainArea()->isAreaCollapsed(window->globalFilterEditorArea()));

    const VKTEntityFilterPointer byDocuments = VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(VKTEntityTypeDocument), VKTEntityFilterModeAny);
    int finished = window->finishedRuns();
    controller->setGlobalFilters({ byDocuments });
    ASSERT_EQ(window->concreteEntityFilters().size(), 1);
    EXPECT_FALSE(window->mainArea()->isAreaCollapsed(window->globalFilterEditorArea()));
    ASSERT_TRUE(counted(window, finished));
    EXPECT_EQ(shown(window).keys(), QStringList { u"alpha"_s });

    // The editor's box: off counts without the filter.
    finished = window->finishedRuns();
    FilterEditorUser::setEnabled(window->globalFilterEditorArea(),
                                 window->concreteEntityFilters().first(), false);
    ASSERT_TRUE(counted(window, finished));
    EXPECT_EQ(shown(window).keys(), (QStringList { u"alpha"_s, u"gamma"_s }));

    // Documents shown: no filters, the editor collapsed.
    window->entitySelectionArea()->selectEntityType(0);
    EXPECT_TRUE(window->concreteEntityFilters().isEmpty());
    EXPECT_TRUE(window->mainArea()->isAreaCollapsed(window->globalFilterEditorArea()));
    controller->setGlobalFilters({});
}

// The project saves the window with its windows and makes it again from that state, with its
// checks.
TEST_F(WordFrequenciesWindow, TheProjectRestoresTheWindowWithItsChecks)
{
    VKTTag *code = tag(u"Joy"_s);
    VKTWordFrequenciesWindowController *window = open();
    window->selectEntities({ code });
    const QVariant state = windowed->stateDataForRestoration();
    const QVariantList entries = state.toMap().value(u"WindowControllers"_s).toList();
    const auto types = [&] {
        QStringList found;
        for (const QVariant &entry : entries)
            found.append(entry.toMap().value(u"Type"_s).toString());
        return found;
    }();
    EXPECT_TRUE(types.contains(u"WordFrequenciesWindowController"_s))
        << types.join(u',').toStdString();

    windowed->restoreStateWithData(state);
    QList<VKTWordFrequenciesWindowController *> made;
    for (VKTWindowController *each : windowed->windowControllers())
        if (auto *words = qobject_cast<VKTWordFrequenciesWindowController *>(each))
            if (words != window)
                made.append(words);
    ASSERT_EQ(made.size(), 1);
    windows.append(made.first());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return made.first()->entitySelectionArea()->selectedEntities()
            == QList<VKTEntity *> { code };
    }));
    EXPECT_EQ(made.first()->entitySelectionArea()->entityTypeButton()->indexOfSelectedItem(), 2);
}
