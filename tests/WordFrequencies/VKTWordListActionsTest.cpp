// The list and word actions, each performed as the pipeline does: in a child context of the
// saved project context, saved into it only for a valid result, then finished in the main
// context. Creating (names and texts made up or cleaned, refusals that add nothing), renaming, a
// type change that drops the exclusion patterns, a type change to the same type, duplicating
// with every word, deleting nothing, a deletion cancelled part way, and the simple changes as
// one table of value, progress text and undo name.

#include "WordFrequencies/VKTWordListActions.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include "TestSupport/TavrelTest.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A monitor that records the tasks begun and the name each first advanced under, and cancels
// itself once \a cancelAfter units are done (0: never).
class ActionMonitor : public VKTProgressMonitor
{
public:
    explicit ActionMonitor(quint64 cancelAfter)
        : m_cancelAfter(cancelAfter)
    { }
    // The base class is advanced first, then the name and the running sum are taken. The name is
    // read here and not in beginTask(), so a name given after the task began is still caught.
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        // No more names are kept than tasks were begun: with begun at 1, the first update appends
        // the name and later ones find one name there and add nothing. A test can therefore
        // compare the whole list with a single expected name.
        if (names.size() < begun)
            names.append(taskName());
        m_done += units;
        // The sum runs across tasks, as beginTask() does not reset it. With cancelAfter 200 the
        // monitor is cancelled at the first update that brings the sum to 200 or more, so one
        // large step may overshoot it.
        if (m_cancelAfter > 0 && m_done >= m_cancelAfter)
            setCancelled(true);
    }
    void beginTask(quint64 units) override
    {
        VKTProgressMonitor::beginTask(units);
        ++begun;
    }
    qsizetype begun = 0;
    QStringList names;

private:
    quint64 m_cancelAfter;
    quint64 m_done = 0;
};

struct ActionRun
{
    VKTActionResultPtr result;
    QString undoName;
    QStringList taskNames;
    qsizetype tasksBegun = 0;
};

// list() and word() insert straight into the project context and save nothing; run() saves before
// it performs an action, so a test may build its objects and pass them on at once.
class WordListActions : public ::testing::Test
{
protected:
    VKTWordList *list(const QString &name, const QStringList &texts = {},
                      VKTWordListType type = VKTWordListTypeStopList)
    {
        auto *list = VKTWordList::insertInManagedObjectContext(stores.project());
        list->setName(name);
        list->setTypeValue(type);
        for (const QString &text : texts)
            word(list, text);
        return list;
    }
    VKTWord *word(VKTWordList *list, const QString &text, bool regularExpression = false)
    {
        auto *word = VKTWord::insertInManagedObjectContext(stores.project());
        word->setText(text);
        word->setEnabledValue(true);
        word->setRegularExpressionValue(regularExpression);
        word->setWordList(list);
        return word;
    }
    // Sorted by code unit, so expected lists are written in that order, whatever order the list
    // gives its words in: "Word" comes before "cat", and "-+x" before "the".
    static QStringList textsOf(const VKTWordList *list)
    {
        QStringList texts;
        for (const VKTWord *word : list->words())
            texts.append(word->text());
        texts.sort();
        return texts;
    }
    QStringList listNames() const
    {
        QStringList names;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *stores.project(), VKTWordList::entityName()))
            names.append(static_cast<VKTWordList *>(object)->name());
        names.sort();
        return names;
    }

    // Performs \a action in a child context of the saved project context, saves it into that
    // context only for a valid result, and finishes it there.
    ActionRun run(const VKTActionPtr &action, quint64 cancelAfter = 0)
    {
        Platform::Error error;
        EXPECT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
        std::shared_ptr<Platform::ManagedObjectContext> child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(stores.project()->shared_from_this());
        // An aliasing pointer with no owner: it points at the context without keeping it alive or
        // deleting it, since the context belongs to stores. It must not outlive the fixture; here
        // it ends with run().
        const std::shared_ptr<Platform::ManagedObjectContext> main(std::shared_ptr<void>(),
                                                                   stores.project());
        VKTActionContext context;
        context.setProjectContext(child);
        context.setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.library()));
        ActionMonitor monitor(cancelAfter);
        ActionRun done;
        monitor.performBlock([&] { done.result = context.performAction(action); });
        // An invalid result leaves the child unsaved, so its changes do not reach the project
        // context. The refusal and cancel tests rest on this: they look at the project's objects
        // and find them as they were.
        if (done.result->isValid()) {
            EXPECT_TRUE(child->save(&error)) << error.localizedDescription().toStdString();
        }
        // Set before finishing, so that what the action hands out afterwards lives in the project
        // context and not in the short-lived child.
        context.setProjectContext(main);
        context.finishSuccessfully(done.result->hasCompleted());
        done.undoName = context.undoActionName();
        done.taskNames = monitor.names;
        done.tasksBegun = monitor.begun;
        return done;
    }

    ModelKitTest::ModelStores stores;
};

// The plain name and "(2)" are both taken, so the search has to go past the first number and end
// at "(3)". One taken name would not show that it goes on counting.
TEST_F(WordListActions, CreatedListTakesTheNextFreeNameAndIsAnEmptyStopList)
{
    list(u"New Stop or Go List"_s);
    list(u"New Stop or Go List (2)"_s);
    const auto action = std::make_shared<VKTCreateWordListAction>();
    const ActionRun done = run(action);
    ASSERT_EQ(done.result->type(), VKTActionResult::Success);
    EXPECT_EQ(done.undoName, u"Add Stop or Go List"_s);
    EXPECT_EQ(done.taskNames, QStringList { u"Adding Stop or Go List\u2026"_s });
    VKTWordList *created = action->wordList();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->managedObjectContext(), stores.project());
    EXPECT_EQ(created->name(), u"New Stop or Go List (3)"_s);
    EXPECT_EQ(created->typeValue(), quint64(VKTWordListTypeStopList));
    EXPECT_TRUE(created->words().isEmpty());
}

struct CreateWordCase
{
    const char *name;
    QString text;
    VKTActionResult::Type expected;
    QStringList wordsAfter;
    // 0 stands for a case that succeeds; another value is the error code expected and sends the
    // test down the refusal branch.
    qint64 code = 0;
};

void PrintTo(const CreateWordCase &c, std::ostream *os)
{
    *os << c.name;
}

class CreateWord : public WordListActions, public ::testing::WithParamInterface<CreateWordCase>
{
};

TEST_P(CreateWord, AddsTheCleanedOrAFreeTextOrNothing)
{
    const CreateWordCase &c = GetParam();
    VKTWordList *words = list(u"Words"_s, { u"Word"_s });
    const auto action = std::make_shared<VKTCreateWordAction>(words, c.text);
    const ActionRun done = run(action);
    ASSERT_EQ(done.result->type(), c.expected);
    EXPECT_EQ(textsOf(words), c.wordsAfter);
    // A refused word has no object to look at, so the checks of a new word are left out and word()
    // must be null.
    if (c.code != 0) {
        EXPECT_EQ(done.result->error().code(), c.code);
        EXPECT_EQ(action->word(), nullptr);
        return;
    }
    ASSERT_NE(action->word(), nullptr);
    EXPECT_TRUE(action->word()->enabledValue());
    EXPECT_FALSE(action->word()->regularExpressionValue());
    EXPECT_EQ(done.undoName, u"Add Word"_s);
}

// A null text and a text of blanks differ: the first asks for a made-up text, and as "Word" is
// taken it becomes "Word_2"; the second is cleaned to nothing and refused. Cleaning comes before
// the checks, so "  cat " passes while "big cat" keeps its inner space and fails. The last
// function turns the case name into the test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateWord,
    ::testing::Values(
        CreateWordCase {
            "NoTextGetsAFreeOne", QString(), VKTActionResult::Success, { u"Word"_s, u"Word_2"_s } },
        CreateWordCase { "BlanksAroundAreCleaned",
                         u"  cat "_s,
                         VKTActionResult::Success,
                         { u"Word"_s, u"cat"_s } },
        CreateWordCase {
            "TwoWordsAreRefused", u"big cat"_s, VKTActionResult::Failure, { u"Word"_s }, 521 },
        CreateWordCase {
            "OnlySpacesAreRefused", u"   "_s, VKTActionResult::Failure, { u"Word"_s }, 519 },
        CreateWordCase {
            "TakenTextIsRefused", u"Word"_s, VKTActionResult::Failure, { u"Word"_s }, 520 }),
    [](const auto &info) { return std::string(info.param.name); });

// The second name differs from "Stopwords" in case, in the diaeresis and by a leading blank, and
// still counts as taken. The message quotes the cleaned name, without the blank but with its case
// and accent kept.
TEST_F(WordListActions, RenamedListTakesTheCleanedNameUnlessAnotherHasIt)
{
    VKTWordList *renamed = list(u"Old"_s);
    list(u"Stopwords"_s);
    ASSERT_EQ(
        run(std::make_shared<VKTChangeWordListNameAction>(renamed, u"  Lexicon "_s)).result->type(),
        VKTActionResult::Success);
    EXPECT_EQ(renamed->name(), u"Lexicon"_s);

    const ActionRun refused
        = run(std::make_shared<VKTChangeWordListNameAction>(renamed, u" STOPW\u00D6RDS"_s));
    ASSERT_EQ(refused.result->type(), VKTActionResult::Failure);
    EXPECT_EQ(refused.result->error().code(), 514);
    EXPECT_EQ(refused.result->error().localizedDescription(),
              u"List \"STOPW\u00D6RDS\" has a non unique name"_s);
    EXPECT_EQ(refused.tasksBegun, 0) << "the name is checked before the task begins";
    EXPECT_EQ(renamed->name(), u"Lexicon"_s);
}

// The list holds a plain word, one of the exclusion patterns and an expression of another kind.
// Just the exclusion pattern may go, so being a regular expression is not what decides; turning
// the list back into a stop list does not bring it back.
TEST_F(WordListActions, GoListLosesTheExclusionPatternsForGood)
{
    VKTWordList *changed = list(u"List"_s, { u"the"_s });
    word(changed, VKTWordExludeSingleCharacter, true);
    word(changed, u"-+x"_s, true);
    const ActionRun toGo
        = run(std::make_shared<VKTChangeWordListTypeAction>(changed, VKTWordListTypeGoList));
    ASSERT_EQ(toGo.result->type(), VKTActionResult::Success);
    EXPECT_EQ(toGo.undoName, u"Changed Type of Stop or Go List"_s);
    EXPECT_EQ(changed->typeValue(), quint64(VKTWordListTypeGoList));
    EXPECT_EQ(textsOf(changed), (QStringList { u"-+x"_s, u"the"_s }));

    ASSERT_EQ(run(std::make_shared<VKTChangeWordListTypeAction>(changed, VKTWordListTypeStopList))
                  .result->type(),
              VKTActionResult::Success);
    EXPECT_EQ(textsOf(changed), (QStringList { u"-+x"_s, u"the"_s }));

    // The list is a stop list by now, so this asks for the type it has. It must end before a task
    // begins and leave no undo name, unlike the simple changes further down, which succeed even
    // with an equal value.
    const ActionRun same
        = run(std::make_shared<VKTChangeWordListTypeAction>(changed, VKTWordListTypeStopList));
    EXPECT_EQ(same.result->type(), VKTActionResult::Unchanged);
    EXPECT_TRUE(same.undoName.isEmpty());
    EXPECT_EQ(same.tasksBegun, 0);
}

TEST_F(WordListActions, DuplicateCopiesEveryWordUnderTheNextFreeName)
{
    VKTWordList *original = list(u"Stopwords"_s);
    original->setPlainTextComment(u"mine"_s);
    VKTWord *pattern = word(original, u"\\d+"_s, true);
    // Disabled, an expression and commented: all unlike what word() sets by default, so a copy
    // that fell back to defaults would show.
    pattern->setEnabledValue(false);
    pattern->setPlainTextComment(u"numbers"_s);
    word(original, u"the"_s);
    const auto action = std::make_shared<VKTDuplicateWordListAction>(original);
    const ActionRun done = run(action);
    ASSERT_EQ(done.result->type(), VKTActionResult::Success);
    EXPECT_EQ(done.undoName, u"Duplicate Stop or Go List"_s);
    VKTWordList *copy = action->wordList();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), u"Stopwords (2)"_s);
    EXPECT_EQ(copy->plainTextComment(), u"mine"_s);
    EXPECT_EQ(copy->typeValue(), original->typeValue());
    EXPECT_EQ(textsOf(copy), textsOf(original));
    for (const VKTWord *copied : copy->words()) {
        if (copied->text() != u"\\d+"_s)
            continue;
        EXPECT_TRUE(copied->regularExpressionValue());
        EXPECT_FALSE(copied->enabledValue());
        EXPECT_EQ(copied->plainTextComment(), u"numbers"_s);
        EXPECT_NE(copied->UUID(), pattern->UUID());
    }
}

TEST_F(WordListActions, DeletingNothingIsUnchangedAndACancelKeepsEveryWord)
{
    const ActionRun nothing = run(std::make_shared<VKTDeleteWordsAction>(QList<VKTWord *>()));
    EXPECT_EQ(nothing.result->type(), VKTActionResult::Unchanged);
    EXPECT_EQ(nothing.tasksBegun, 0);

    VKTWordList *many = list(u"Many"_s);
    QList<VKTWord *> words;
    for (int n = 0; n < 500; ++n)
        words.append(word(many, u"w%1"_s.arg(n)));
    // 500 words against a limit of 200 units, so the cancel comes part way. Whatever the child
    // context had deleted by then is not saved, and the project still has all 500.
    const ActionRun cancelled = run(std::make_shared<VKTDeleteWordsAction>(words), 200);
    EXPECT_EQ(cancelled.result->type(), VKTActionResult::Cancelled);
    EXPECT_EQ(many->words().size(), 500);

    // Uses the list that the cancel left whole. It is the one list of this test, so afterwards no
    // list and no word may be left in the store.
    const ActionRun deleted
        = run(std::make_shared<VKTDeleteWordListsAction>(QList<VKTWordList *> { many }));
    ASSERT_EQ(deleted.result->type(), VKTActionResult::Success);
    EXPECT_EQ(deleted.undoName, u"Delete Stop and Go List(s)"_s);
    EXPECT_TRUE(listNames().isEmpty());
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTWord::entityName()),
              0)
        << "the words go with their list";
}

// Giving "dog" the text it already has succeeds, as the word is left out of the search for
// duplicates; otherwise it would be refused as its own double. "cat" belongs to another word of
// the list and is refused, with "dog" kept.
TEST_F(WordListActions, WordTextChangeIsValidatedWithoutTheWordItself)
{
    VKTWordList *words = list(u"Words"_s, { u"cat"_s });
    VKTWord *dog = word(words, u"dog"_s);
    EXPECT_EQ(run(std::make_shared<VKTChangeWordTextAction>(dog, u"dog"_s)).result->type(),
              VKTActionResult::Success);
    const ActionRun taken = run(std::make_shared<VKTChangeWordTextAction>(dog, u"cat"_s));
    ASSERT_EQ(taken.result->type(), VKTActionResult::Failure);
    EXPECT_EQ(taken.result->error().localizedDescription(),
              u"Word \"cat\" is already in the list"_s);
    EXPECT_EQ(dog->text(), u"dog"_s);
}

// One row of the table. make builds a new action for each run from the objects in the project
// context, and changed reads the value back from the same objects; both take the list and the
// word, and a row uses the one it needs.
struct SimpleChangeCase
{
    const char *name;
    std::function<VKTActionPtr(VKTWordList *, VKTWord *)> make;
    std::function<bool(const VKTWordList *, const VKTWord *)> changed;
    QString taskName;
    QString undoName;
};

void PrintTo(const SimpleChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimpleChange : public WordListActions, public ::testing::WithParamInterface<SimpleChangeCase>
{
};

TEST_P(SimpleChange, SetsTheValueAndNamesTheStepEvenWhenItStaysTheSame)
{
    const SimpleChangeCase &c = GetParam();
    VKTWordList *changedList = list(u"List"_s);
    VKTWord *changedWord = word(changedList, u"word"_s);
    // The second pass sets the value that the first one stored. It must again give success, the
    // same undo name and the same single task name, not the unchanged result.
    for (int time = 0; time < 2; ++time) {
        const ActionRun done = run(c.make(changedList, changedWord));
        ASSERT_EQ(done.result->type(), VKTActionResult::Success) << time;
        EXPECT_EQ(done.undoName, c.undoName);
        EXPECT_EQ(done.taskNames, QStringList { c.taskName });
        EXPECT_TRUE(c.changed(changedList, changedWord));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleChange,
    ::testing::Values(
        SimpleChangeCase { "ListComment",
                           [](VKTWordList *list, VKTWord *) {
                               return std::make_shared<VKTChangeWordListCommentAction>(list,
                                                                                       u"note"_s);
                           },
                           [](const VKTWordList *list, const VKTWord *) {
                               return list->plainTextComment() == u"note"_s;
                           },
                           u"Changing Comment of Stop or Go List\u2026"_s,
                           u"Change Comment of Stop or Go List"_s },
        SimpleChangeCase { "WordComment",
                           [](VKTWordList *, VKTWord *word) {
                               return std::make_shared<VKTChangeWordCommentAction>(word, u"note"_s);
                           },
                           [](const VKTWordList *, const VKTWord *word) {
                               return word->plainTextComment() == u"note"_s;
                           },
                           u"Changing Comment of Word\u2026"_s, u"Change Comment of Word"_s },
        SimpleChangeCase {
            "WordRegularExpression",
            [](VKTWordList *, VKTWord *word) {
                // word() makes plain, enabled words, so this row and the next set the opposite
                // value and their first pass is a real change.
                return std::make_shared<VKTChangeWordRegularExpressionAction>(word, true);
            },
            [](const VKTWordList *, const VKTWord *word) { return word->regularExpressionValue(); },
            u"Changing RegularExpression of Word\u2026"_s, u"Change RegularExpression of Word"_s },
        SimpleChangeCase {
            "WordEnabled",
            [](VKTWordList *, VKTWord *word) {
                return std::make_shared<VKTChangeWordEnabledAction>(word, false);
            },
            [](const VKTWordList *, const VKTWord *word) { return !word->enabledValue(); },
            u"Toggling Word in List\u2026"_s, u"Toggle Word In List"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WordListActions, MissingInputsFailTheirPreconditions)
{
    // The constructors themselves throw, so no context or run() is needed here.
    EXPECT_THROW(VKTCreateWordAction(nullptr, u"x"_s), Platform::InternalInconsistency);
    EXPECT_THROW(VKTChangeWordListNameAction(nullptr, u"x"_s), Platform::InternalInconsistency);
    EXPECT_THROW(VKTChangeWordEnabledAction(nullptr, true), Platform::InternalInconsistency);
}

} // namespace
