// The word lists window over an opened, windowed project: the grouped rows of the lists, the
// words without the built-in exclusions, the exclusion boxes, the type, edits refused by the
// rules, new words opened for editing, the delete keys, validation and the saved frame.

#include "WordFrequenciesWindowFixture.h"

#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "WordFrequenciesUI/VKTWordListRows.h"
#include "WordFrequenciesUI/VKTWordListsWindowController.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace WordFrequenciesUITest;

namespace {

class ListsItem : public Platform::UserInterfaceItem
{
public:
    explicit ListsItem(QString selector)
        : m_selector(std::move(selector))
    { }
    QString action() const override { return m_selector; }

private:
    QString m_selector;
};

class WordListsWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        VKTWordListsWindowController::install();
    }
    void TearDown() override
    {
        for (const QPointer<VKTWordListsWindowController> &made : std::as_const(windows)) {
            if (made && made->isWindowLoaded())
                made->window()->hide();
        }
        WindowFixture::TearDown();
        VKTProjectWindowKinds::unregisterKind("VKTWordListsWindowController");
    }
    VKTWordListsWindowController *open()
    {
        auto *made = qobject_cast<VKTWordListsWindowController *>(
            windowed->createWordListsWindowController());
        if (!made)
            return nullptr;
        made->showWindow(nullptr);
        windows.append(made);
        return made;
    }
    static QStringList rows(VKTWordListsWindowController *window)
    {
        QStringList shown;
        Platform::TableView *table = window->wordListsTableView();
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            const QString text
                = window->objectValueForTableColumn(table, table->tableColumns().first(), row)
                      .toString();
            shown.append(window->isGroupRow(table, row) ? u"[%1]"_s.arg(text) : text);
        }
        return shown;
    }
    static QStringList words(VKTWordListsWindowController *window)
    {
        QStringList shown;
        for (Platform::ManagedObject *word : window->wordsController()->fetchedObjects())
            shown.append(static_cast<VKTWord *>(word)->text());
        return shown;
    }
    VKTWord *entry(VKTWordList *list, const QString &text, bool regularExpression, bool enabled)
    {
        VKTWord *made = nullptr;
        change([&] {
            made = VKTWord::insertInManagedObjectContext(context.get());
            made->setText(text);
            made->setRegularExpressionValue(regularExpression);
            made->setEnabledValue(enabled);
            made->setWordList(list);
        });
        return made;
    }
    static bool enabled(VKTWordListsWindowController *window, const QString &selector)
    {
        ListsItem item(selector);
        return window->validateUserInterfaceItem(item);
    }
    static int entriesOf(VKTWordList *list, const QString &text)
    {
        int found = 0;
        for (VKTWord *word : list->words())
            found += word->text() == text ? 1 : 0;
        return found;
    }

    QList<QPointer<VKTWordListsWindowController>> windows;
};

} // namespace

TEST(WordListRows, RowsAndIndexPathsMapBothWays)
{
    using namespace VKTWordListRows;
    const struct
    {
        QList<qint64> counts;
        qint64 row;
        std::optional<std::pair<qint64, qint64>> path;
    } cases[] = {
        { { 2 }, 0, std::nullopt },
        { { 2 }, 1, std::pair<qint64, qint64> { 0, 0 } },
        { { 2 }, 2, std::pair<qint64, qint64> { 0, 1 } },
        { { 2 }, 3, std::nullopt },
        { { 1, 2 }, 2, std::nullopt },
        { { 1, 2 }, 4, std::pair<qint64, qint64> { 1, 1 } },
        { { 0, 1 }, 2, std::pair<qint64, qint64> { 1, 0 } },
        { {}, 0, std::nullopt },
        { { 1 }, -1, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(indexPathForRow(c.counts, c.row), c.path);
        if (c.path) {
            EXPECT_EQ(rowForIndexPath(c.counts, c.path->first, c.path->second), c.row);
        }
    }
    EXPECT_EQ(rowCount({ 1, 2 }), 5);
    EXPECT_EQ(groupOfGroupRow({ 1, 2 }, 2), 1);
    EXPECT_ANY_THROW(rowForIndexPath({ 1 }, 1, 0));
}

TEST_F(WordListsWindow, ListsAreGroupedAndTheExclusionsAreBoxes)
{
    VKTWordList *stop = wordList(u"Interview"_s, VKTWordListTypeStopList, { u"the"_s });
    entry(stop, VKTWordExludeSingleCharacter, true, true);
    entry(stop, u"x+"_s, true, true);
    entry(stop, VKTWordExludeNumbers, true, false);
    VKTWordListsWindowController *window = open();
    ASSERT_NE(window, nullptr);
    // Only stop lists: one group row first.
    EXPECT_EQ(rows(window), (QStringList { u"[Stop List]"_s, u"Interview"_s }));
    Platform::TableView *lists = window->wordListsTableView();
    EXPECT_TRUE(window
                    ->selectionIndexesForProposedSelection(
                        lists, Platform::IndexSet(Platform::Range { 0, 1 }))
                    .count()
                == 0);

    window->selectWordList(stop);
    EXPECT_EQ(window->selectedWordList(), stop);
    // The built-in exclusions are boxes, not words; other expressions stay words.
    EXPECT_EQ(words(window), (QStringList { u"the"_s, u"x+"_s }));
    EXPECT_TRUE(window->excludeButton(VKTWordExludeSingleCharacter)->isChecked());
    EXPECT_FALSE(window->excludeButton(VKTWordExludeNumbers)->isChecked());
    EXPECT_TRUE(window->excludeButton(VKTWordExludeHyphens)->isEnabled());
    EXPECT_EQ(window->excludeLayoutPriority(), 749);
    EXPECT_TRUE(window->typeButton(1)->isChecked());

    // On: the disabled entry is enabled again, not doubled; off: every entry of it goes.
    window->changeSpecialPattern(VKTWordExludeNumbers, u"Numbers"_s, true, nullptr);
    EXPECT_EQ(entriesOf(stop, VKTWordExludeNumbers), 1);
    EXPECT_TRUE(window->excludeButton(VKTWordExludeNumbers)->isChecked());
    entry(stop, VKTWordExludeNumbers, true, false);
    window->changeSpecialPattern(VKTWordExludeNumbers, u"Numbers"_s, false, nullptr);
    EXPECT_EQ(entriesOf(stop, VKTWordExludeNumbers), 0);
    window->changeSpecialPattern(VKTWordExludeUnderscores, u"Underscores"_s, true, nullptr);
    EXPECT_EQ(entriesOf(stop, VKTWordExludeUnderscores), 1);

    // A go list comes first; chosen, the exclusion area gives way.
    VKTWordList *go = wordList(u"Keep"_s, VKTWordListTypeGoList, { u"cat"_s });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rows(window).size() == 4; }));
    EXPECT_EQ(rows(window),
              (QStringList { u"[Go List]"_s, u"Keep"_s, u"[Stop List]"_s, u"Interview"_s }));
    EXPECT_EQ(window->selectedWordList(), stop) << "the selection follows its list";
    window->selectWordList(go);
    EXPECT_TRUE(window->excludeLabel()->isHidden());
    EXPECT_TRUE(window->excludeButton(VKTWordExludeHyphens)->isHidden());
    EXPECT_EQ(window->excludeLayoutPriority(), 751);
    EXPECT_TRUE(window->typeButton(2)->isChecked());

    // The same type changes nothing; the other moves the list.
    window->changeWordListType(2, nullptr);
    EXPECT_EQ(go->typeValue(), 2u);
    window->changeWordListType(1, nullptr);
    EXPECT_EQ(go->typeValue(), 1u);
}

TEST_F(WordListsWindow, EditsFollowTheRulesAndNewWordsOpenForEditing)
{
    Beeps beeps;
    VKTWordList *first = wordList(u"Stopwords"_s, VKTWordListTypeStopList, { u"Word"_s });
    wordList(u"Other"_s, VKTWordListTypeStopList);
    VKTWordListsWindowController *window = open();
    window->selectWordList(first);
    Platform::TableView *lists = window->wordListsTableView();
    const qint64 row = window->rowOfWordList(first);
    // A name another list has (in any case, any diacritics) is refused and nothing changes.
    EXPECT_FALSE(window->acceptObjectValueForTableColumn(lists, u"other"_s,
                                                         lists->tableColumns().first(), row));
    EXPECT_EQ(first->name(), u"Stopwords"_s);
    EXPECT_TRUE(window->acceptObjectValueForTableColumn(lists, u"Stop words"_s,
                                                        lists->tableColumns().first(), row));
    EXPECT_EQ(first->name(), u"Stop words"_s);

    // A new word next to "Word" is "Word_2", selected and opened for editing.
    window->addWord(nullptr);
    EXPECT_EQ(words(window), (QStringList { u"Word"_s, u"Word_2"_s }));
    ASSERT_EQ(window->selectedWords().size(), 1);
    EXPECT_EQ(window->selectedWords().first()->text(), u"Word_2"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return window->wordsTableView()->currentEditor() != nullptr; }));
    // A text the list holds is refused and the editor stays open; Escape gives it up.
    QLineEdit *editor = window->wordsTableView()->currentEditor();
    editor->setText(u"Word"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(window->wordsTableView()->currentEditor(), editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(window->wordsTableView()->currentEditor(), nullptr);
    EXPECT_EQ(words(window), (QStringList { u"Word"_s, u"Word_2"_s }));

    // Delete in the words table without a word: a beep, and the menu item is off.
    window->wordsTableView()->deselectAll();
    window->wordsTableView()->setFocus();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return window->wordsTableView()->hasFocus(); }));
    EXPECT_FALSE(enabled(window, u"delete:"_s));
    const int before = beeps.count;
    QTest::keyClick(window->wordsTableView(), Qt::Key_Delete);
    EXPECT_EQ(beeps.count, before + 1);
    // With a word it goes.
    window->wordsTableView()->selectRowIndexes(Platform::IndexSet(Platform::Range { 1, 1 }), false);
    EXPECT_TRUE(enabled(window, u"delete:"_s));
    QTest::keyClick(window->wordsTableView(), Qt::Key_Backspace);
    EXPECT_EQ(words(window), QStringList { u"Word"_s });

    // Export is validated by the list's words; its button only needs a list.
    VKTWordList *empty = wordList(u"Empty"_s, VKTWordListTypeStopList);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->rowOfWordList(empty) > 0; }));
    window->selectWordList(empty);
    EXPECT_FALSE(enabled(window, u"exportWordList:"_s));
    EXPECT_TRUE(window->button(u"exportWordList:"_s)->isEnabled());

    // Without a list the list commands beep.
    window->wordListsTableView()->deselectAll();
    const int quiet = beeps.count;
    window->deleteWordList(nullptr);
    window->addWord(nullptr);
    window->exportWordList(nullptr);
    EXPECT_EQ(beeps.count, quiet + 3);
}

TEST_F(WordListsWindow, OpenedByTheProjectOnAListAndItsFrameRestored)
{
    VKTWordList *list = wordList(u"Interview stop words"_s, VKTWordListTypeStopList);
    windowed->openWordList(list);
    VKTWordListsWindowController *window = nullptr;
    for (VKTWindowController *each : windowed->windowControllers())
        if (auto *lists = qobject_cast<VKTWordListsWindowController *>(each))
            window = lists;
    ASSERT_NE(window, nullptr);
    windows.append(window);
    EXPECT_EQ(window->selectedWordList(), list);
    // Opening again reuses the window.
    windowed->openWordList(nullptr);
    EXPECT_EQ(window->selectedWordList(), list);

    const QRect before = window->window()->geometry();
    window->restoreStateWithData({ { u"Frame"_s, u"{{10, 10}, {0, 300}}"_s } });
    EXPECT_EQ(window->window()->geometry(), before);
    const QVariantMap state = *window->stateDataForRestoration();
    EXPECT_EQ(state.keys(), QStringList { u"Frame"_s });
}
