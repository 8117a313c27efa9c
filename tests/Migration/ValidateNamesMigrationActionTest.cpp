// The name validation step over a project store: empty names where a kind needs one get the
// kind's base name made unique, other names are cleaned but their duplicates stay, relations'
// short and symbolic names may end empty, and nothing changes in a project with nothing to fix.

#include "Migration/VKTValidateNamesMigrationAction.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include "TestSupport/TavrelTest.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh fixture with its own library and project stores and one project in the
// project store. Tests insert entities there, call run() and read the names back through the
// pointers they kept, so the action has to change the same objects in the same context.
class ValidateNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(u"Project"_s);
    }
    VKTActionResultPtr run()
    {
        VKTActionContext context;
        // The shared pointer is built over an empty owner, so it points at the store's context
        // without ever deleting it. The stores therefore have to outlive the action context; here
        // they are a member of the fixture, and the action context is local to run().
        context.setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.library()));
        context.setProjectContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.project()));
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        // The action runs inside the monitor's block. The result is captured by reference and
        // returned afterwards, so this relies on the block having finished when performBlock
        // returns.
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTValidateNamesMigrationAction>());
        });
        return result;
    }
    // Inserts a tag created the given number of seconds after base, so a higher age means a later
    // creation date. Nothing is saved here; a test that needs saved tags calls save itself.
    VKTTag *code(const QString &name, int age)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setCreationDate(base.addSecs(age));
        return tag;
    }

    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
    // Fixed and in UTC, so the dates do not depend on the clock or time zone of the machine.
    const QDateTime base = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
};

TEST_F(ValidateNames, EmptyNamesGetAUniqueBaseNameAndDuplicatesStay)
{
    // This tag already bears the plain base name, so the blank one below has to move on to "Code
    // (2)".
    code(u"Code"_s, 0);
    VKTTag *blank = code(u"  \t "_s, 1);
    VKTTag *first = code(u"Theme"_s, 2);
    VKTTag *second = code(u"Theme"_s, 3);
    // The line break inside becomes a space and the spaces at both ends go, which gives "Two
    // Lines".
    VKTTag *spaced = code(u" Two\nLines "_s, 4);
    auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
    relation->setRelationType(QVariant::fromValue<quint64>(1));
    relation->setName(u"is part of"_s);
    // A short name made of spaces cleans to nothing and stays that way; relations get no base name
    // in its place.
    relation->setShortName(u"   "_s);
    relation->setSymbolicName(u"<"_s);
    relation->setCreationDate(base);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const VKTActionResultPtr result = run();
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(blank->name(), u"Code (2)"_s);
    EXPECT_EQ(first->name(), u"Theme"_s);
    EXPECT_EQ(second->name(), u"Theme"_s);
    EXPECT_EQ(spaced->name(), u"Two Lines"_s);
    EXPECT_TRUE(relation->shortName().isEmpty());
    EXPECT_EQ(relation->symbolicName(), u"<"_s);
}

// Stages where no name is empty are taken as the store keeps them; their names are cleaned
// all the same.
TEST_F(ValidateNames, NamesAreCleanedWhereNoneIsEmpty)
{
    // Inserted first but dated 20 seconds after the next tag, so the order of insertion and the
    // order of dates differ.
    VKTTag *spaced = code(u" Two\nLines "_s, 20);
    VKTTag *plain = code(u"Theme"_s, 0);
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    // A zero-width space in front and a tab behind: both count as blank at the ends of a name,
    // though the first cannot be seen.
    document->setName(u"\u200BInterview\t"_s);
    document->setProject(project);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const VKTActionResultPtr result = run();
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(spaced->name(), u"Two Lines"_s);
    EXPECT_EQ(plain->name(), u"Theme"_s);
    EXPECT_EQ(document->name(), u"Interview"_s);
}

// Several entities of a kind without a name, saved or still pending as an import leaves them:
// each takes the first base name no other entity of the kind bears by then, the names given
// before it in the walk included.
class EmptyNamesInTurn : public ValidateNames, public ::testing::WithParamInterface<bool>
{
};

// The three blank names are a null string, whitespace and a lone zero-width space. "Code" is held
// by the tag of age 1, so by date the first gets "Code (2)", the second finds that taken and gets
// "Code (3)", and the third gets "Code (4)".
TEST_P(EmptyNamesInTurn, EachTakesTheNextFreeBaseName)
{
    VKTTag *first = code(QString(), 0);
    code(u"Code"_s, 1);
    VKTTag *second = code(u" \t"_s, 2);
    VKTTag *third = code(u"\u200B"_s, 3);
    VKTMemo *memos[2];
    for (VKTMemo *&memo : memos) {
        memo = VKTMemo::insertInManagedObjectContext(stores.project());
        memo->setName(QString());
        // The loop variable is a reference to the array element, so the difference of addresses is
        // its index: 0 for the first memo, 1 for the second. A copy in the loop would break this.
        memo->setCreationDate(base.addSecs(&memo - memos));
    }
    // With false, the entities stay inserted but unsaved when the action runs, so names have to be
    // found among pending objects too.
    if (GetParam()) {
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }

    const VKTActionResultPtr result = run();
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(first->name(), u"Code (2)"_s);
    EXPECT_EQ(second->name(), u"Code (3)"_s);
    EXPECT_EQ(third->name(), u"Code (4)"_s);
    // No memo bears the base name beforehand, so the first takes it without a number and the
    // second starts at 2.
    EXPECT_EQ(memos[0]->name(), u"Memo"_s);
    EXPECT_EQ(memos[1]->name(), u"Memo (2)"_s);
}

INSTANTIATE_TEST_SUITE_P(ValidateNames, EmptyNamesInTurn, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Saved" : "Pending"; });

// The stages taken in the store's order give every name, short and symbolic name the walk in
// the stages' sort order gives: ties of number and date, names that clean to one name,
// quotations that may keep no name, and a stage where an empty name takes the base name.
class UnsortedStages : public ::testing::TestWithParam<bool>
{
protected:
    // Filled youngest first, so that the store's order is not the stages' order.
    static void fill(ModelKitTest::ModelStores &stores)
    {
        Platform::ManagedObjectContext *context = stores.project();
        auto *project = VKTProject::insertInManagedObjectContext(context);
        project->setName(u"Project"_s);
        const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
        // The same UUIDs in every store filled.
        const auto uuid = [](char kind, int i) {
            // A version 5 UUID is computed from its namespace and name, so kind 'd' with 5 gives
            // the same bytes in each store. That lets the test compare two separately filled
            // stores entity by entity.
            return QUuid::createUuidV5(QUuid(), QByteArray(1, kind) + QByteArray::number(i))
                .toRfc4122();
        };
        for (int i = 5; i >= 0; --i) {
            // Whole division dates the entities in pairs: 0 and 1 at base, 2 and 3 one second
            // later, 4 and 5 two seconds later. Each pair ties on its date.
            const QDateTime date = base.addSecs(i / 2);
            auto *document = VKTDocument::insertInManagedObjectContext(context);
            document->setUuidData(uuid('d', i));
            document->setName(i % 2 ? u" Interview "_s : u"Interview\u200B"_s);
            // Documents 0 to 2 get number 1 and 3 to 5 get number 2. So 0 and 1 tie on number and
            // date, as do 4 and 5, while 2 and 3 share a date but differ in number.
            document->setNumberValue(quint64(1 + i / 3));
            document->setCreationDate(date);
            document->setProject(project);
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setUuidData(uuid('q', i));
            // Quotations 0 and 3 have a null name, 1 and 4 a blank one, and 2 and 5 a name that
            // cleans to "Q".
            quotation->setName(i % 3 == 0 ? QString() : i % 3 == 1 ? u" \n "_s : u" Q "_s);
            quotation->setNumberValue(1);
            quotation->setCreationDate(date);
            auto *tag = VKTTag::insertInManagedObjectContext(context);
            tag->setUuidData(uuid('t', i));
            tag->setName(i % 2 ? u"Theme\t"_s : u"\tTheme"_s);
            tag->setCreationDate(date);
            // Memo 0 is dated one second before memo 2. Walked by date, "\tMemo" is cleaned to
            // "Memo" before the blank memo 2 asks for a name; walked the other way, memo 2 could
            // find "Memo" still free. This is where a wrong order would show.
            auto *memo = VKTMemo::insertInManagedObjectContext(context);
            memo->setUuidData(uuid('m', i));
            // The oldest memo's name cleans to the base name the empty one is given next.
            memo->setName(i == 0 ? u"\tMemo"_s : i == 2 ? u"  "_s : u"Note %1"_s.arg(i % 2));
            memo->setCreationDate(date);
            auto *group = VKTEntityGroup::insertInManagedObjectContext(context);
            group->setUuidData(uuid('g', i));
            group->setItemEntityTypeValue(VKTEntityTypeTag);
            group->setName(u"Group  %1"_s.arg(i % 2));
            group->setCreationDate(date);
            auto *relation = VKTRelation::insertInManagedObjectContext(context);
            relation->setUuidData(uuid('r', i));
            relation->setRelationTypeValue(1);
            relation->setName(i % 2 ? u" is part of"_s : u"is part of "_s);
            relation->setShortName(i % 2 ? u"  "_s : u" p "_s);
            relation->setSymbolicName(u"<\u200B"_s);
            relation->setCreationDate(date);
        }
    }
    // Each entity's name, short and symbolic name by its UUID.
    static QMap<QByteArray, QStringList> names(ModelKitTest::ModelStores &stores)
    {
        QMap<QByteArray, QStringList> values;
        for (const QString entity : { u"Document"_s, u"Quotation"_s, u"Tag"_s, u"Memo"_s,
                                      u"EntityGroup"_s, u"Relation"_s })
            for (Platform::ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*stores.project(), entity)) {
                // The list is created on first access. The map is ordered by UUID, so comparing
                // two maps does not depend on the order in which findAll returns the objects.
                QStringList &value = values[object->valueForKey(u"uuidData"_s).toByteArray()];
                value << entity << object->valueForKey(u"name"_s).toString();
                if (auto *relation = dynamic_cast<VKTRelation *>(object))
                    value << relation->shortName() << relation->symbolicName();
            }
        return values;
    }
    // Unsorted runs the action as a whole, as the fixture above does. Sorted hands the action's
    // three cleaning methods to performNameStages, which gives the reference result.
    static VKTActionResultPtr run(ModelKitTest::ModelStores &stores, bool sorted)
    {
        VKTActionContext context;
        context.setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.library()));
        context.setProjectContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.project()));
        auto action = std::make_shared<VKTValidateNamesMigrationAction>();
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] {
            if (!sorted) {
                result = context.performAction(action);
                return;
            }
            // The callbacks go in as names, symbolic names, short names. They take the same list
            // type, so two of them swapped would still compile.
            result = VKTRepairStep::performNameStages(
                context,
                [&](const QList<VKTEntity *> &e) { return action->makeEntityNamesValid(e); },
                [&](const QList<VKTEntity *> &e) {
                    return action->makeEntitySymbolicNamesValid(e);
                },
                [&](const QList<VKTEntity *> &e) { return action->makeEntityShortNamesValid(e); });
        });
        return result;
    }
};

TEST_P(UnsortedStages, GiveTheNamesOfTheSortedWalk)
{
    ModelKitTest::ModelStores unsorted, sorted;
    fill(unsorted);
    fill(sorted);
    if (GetParam()) {
        for (ModelKitTest::ModelStores *stores : { &unsorted, &sorted }) {
            Platform::Error error;
            ASSERT_TRUE(stores->project()->save(&error)) << error.debugDescription().toStdString();
        }
    }
    const auto before = names(sorted);
    const VKTActionResultPtr byStore = run(unsorted, false);
    const VKTActionResultPtr bySort = run(sorted, true);
    ASSERT_TRUE(byStore->isSuccess()) << byStore->error().debugDescription().toStdString();
    ASSERT_TRUE(bySort->isSuccess()) << bySort->error().debugDescription().toStdString();
    const auto after = names(sorted);
    // Two runs that changed nothing would also agree with each other, so the reference run must
    // first be shown to have changed some names.
    EXPECT_NE(after, before);
    EXPECT_EQ(names(unsorted), after);
}

INSTANTIATE_TEST_SUITE_P(ValidateNames, UnsortedStages, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Saved" : "Pending"; });

// A tag that already bears the base name keeps it without a number, and the run reports itself as
// unchanged. The entities are left unsaved here.
TEST_F(ValidateNames, NothingToFixIsUnchanged)
{
    code(u"Code"_s, 0);
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setName(u"Interview"_s);
    document->setProject(project);
    EXPECT_TRUE(run()->isUnchanged());
}

} // namespace
