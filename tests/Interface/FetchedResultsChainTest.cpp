// Key paths that run through a chain of other objects, each change checked against a full
// refetch. Items sit in boxes, boxes on shelves, shelves in rooms; an item also has a tag (a
// to-one without an inverse) and labels (a to-many both ways). The list's order, groups and
// filter read the room's number three steps away, the tag's rank, the labels' names and the
// shelf through the group object; the random bursts move objects at every step of the chain
// (also to nil), renumber them, delete and make them, and reach the main context through a
// child context's save, an undo, a refresh that keeps the object's own change, a rollback and
// the merge of another context's save (a deletion there among them).

#include "TestSupport/TavrelTest.h"

#include "FetchedResultsStore.h"
#include "Interface/VKTFetchedResultsController.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace InterfaceTest;
using Platform::ManagedObject;

namespace FetchedResultsChainTest {

// One builder chain describes all six entities: each entity() call opens an entity, and the calls
// after it apply to that one until the next. A third argument to toOne or toMany names the
// inverse. Tag gets none, so no relationship in the model leads from a tag back to the items that
// use it.
Platform::ObjectModel chainModel()
{
    using Platform::AttributeType;
    Platform::ObjectModelBuilder b(QStringLiteral("FetchedResultsChainModel"),
                                   { QStringLiteral("1") });
    b.entity(QStringLiteral("Item"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("rank"), AttributeType::Integer32)
        .defaultValue(0)
        .toOne(QStringLiteral("box"), QStringLiteral("Box"), QStringLiteral("items"))
        .toOne(QStringLiteral("tag"), QStringLiteral("Tag"))
        .toMany(QStringLiteral("labels"), QStringLiteral("Label"), QStringLiteral("items"))
        .entity(QStringLiteral("Box"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("number"), AttributeType::Integer32)
        .defaultValue(0)
        .toOne(QStringLiteral("shelf"), QStringLiteral("Shelf"), QStringLiteral("boxes"))
        .toMany(QStringLiteral("items"), QStringLiteral("Item"), QStringLiteral("box"))
        .entity(QStringLiteral("Shelf"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("number"), AttributeType::Integer32)
        .defaultValue(0)
        .toOne(QStringLiteral("room"), QStringLiteral("Room"), QStringLiteral("shelves"))
        .toMany(QStringLiteral("boxes"), QStringLiteral("Box"), QStringLiteral("shelf"))
        .entity(QStringLiteral("Room"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("number"), AttributeType::Integer32)
        .defaultValue(0)
        .toMany(QStringLiteral("shelves"), QStringLiteral("Shelf"), QStringLiteral("room"))
        .entity(QStringLiteral("Tag"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("rank"), AttributeType::Integer32)
        .defaultValue(0)
        .entity(QStringLiteral("Label"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toMany(QStringLiteral("items"), QStringLiteral("Item"), QStringLiteral("labels"));
    Platform::Error error;
    Platform::ObjectModel model = b.build(&error);
    // EXPECT and not ASSERT, because a fatal googletest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    return model;
}

// The lists compared with a fresh controller over the same context, and the delegate's rows
// (kept as a table view keeps them) with the controller's groups.
class Rows : public VKTFetchedResultsControllerDelegate
{
public:
    // One list of rows per group, in the order shown. After showLayoutOf only the delegate calls
    // change it, so it matches the controller only if the reports are complete, in order and
    // correctly placed. The pointers are borrowed from the context.
    QList<QList<ManagedObject *>> sections;
    // Reports that could not be applied to the rows shown. They are gathered here and turned into
    // a test failure by expectSameAsAFullRefetch.
    QStringList faults;

    // Takes the starting layout straight from the controller, so it belongs right after the first
    // fetch. Called later, it would overwrite the rows the reports led to, and the faults with
    // them, and hide a wrong report.
    void showLayoutOf(const VKTFetchedResultsController &controller)
    {
        sections.clear();
        // A group's range counts in the grouped list, not within the group: location 3 and length
        // 2 mean rows 3 and 4 of that list.
        for (const VKTFetchedResultsGroup &group : controller.groups())
            sections.append(controller.groupedFetchedObjects().mid(
                qsizetype(group.range().location), qsizetype(group.range().length)));
        faults.clear();
    }

    void didChangeGroups(VKTFetchedResultsController *controller,
                         const QList<VKTFetchedResultsGroup> &groups, Platform::Range range,
                         VKTFetchedResultsChangeType type) override
    {
        // For groups the location is the index of the first section concerned. Types other than
        // insert and delete leave the sections as they are.
        const auto location = qsizetype(range.location);
        if (type == VKTFetchedResultsChangeInsert) {
            // Inserting at rising indexes keeps the order: two groups at location 1 become
            // sections 1 and 2.
            for (qsizetype i = 0; i < groups.size(); ++i) {
                // A new section is filled at once from the controller, which must therefore
                // already hold the new layout during this call. A separate insert report for the
                // same rows would put them in twice.
                const Platform::Range rows = groups.at(i).range();
                sections.insert(location + i,
                                controller->groupedFetchedObjects().mid(qsizetype(rows.location),
                                                                        qsizetype(rows.length)));
            }
        } else if (type == VKTFetchedResultsChangeDelete) {
            // With four sections, deleting two at location 3 gives 5 > 4 and is noted as a fault
            // instead of removing past the end.
            if (location + groups.size() > sections.size())
                faults.append(QStringLiteral("group deletion past the end"));
            else
                sections.remove(location, groups.size());
        }
    }

    void didChangeObjects(VKTFetchedResultsController *, const QList<ManagedObject *> &objects,
                          qint64 group, Platform::Range range,
                          VKTFetchedResultsChangeType type) override
    {
        // The group number is used as an index into the sections as the earlier reports left them,
        // so a report that comes before its section was inserted, or after it was removed, ends
        // here as a fault.
        if (group < 0 || group >= sections.size()) {
            faults.append(QStringLiteral("no section %1").arg(group));
            return;
        }
        QList<ManagedObject *> &rows = sections[group];
        const auto location = qsizetype(range.location);
        if (type == VKTFetchedResultsChangeInsert) {
            // Objects a and b inserted at location 2 land in rows 2 and 3, and the rows from there
            // on move down by two.
            for (qsizetype i = 0; i < objects.size(); ++i)
                rows.insert(location + i, objects.at(i));
            return;
        }
        // Whatever the type, a report that is not an insert must name exactly the objects shown at
        // that place, compared by pointer. The length is tested first, so that the comparison does
        // not read past the end of the rows.
        if (location + objects.size() > rows.size()
            || !std::equal(objects.cbegin(), objects.cend(), rows.cbegin() + location)) {
            faults.append(QStringLiteral("rows at %1 of section %2 are not the rows shown")
                              .arg(location)
                              .arg(group));
            return;
        }
        // Other types have passed the check above and need nothing more, since the rows hold
        // pointers and not copies of values.
        if (type == VKTFetchedResultsChangeDelete)
            rows.remove(location, objects.size());
    }
};

// Compares by identity, not by content. The form of std::equal with both ends given also returns
// false when the lengths differ.
bool sameObjects(const QList<ManagedObject *> &a, const QList<ManagedObject *> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

struct ChainSetup
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // Runs once for the controller under test and again for each fresh one it is compared with, so
    // it must set the same thing every time and keep no state between calls.
    std::function<void(VKTFetchedResultsController &)> configure;
};

// Googletest finds this by argument-dependent lookup and so prints a setup by its name and not as
// raw bytes. It has to stay in the namespace of ChainSetup.
void PrintTo(const ChainSetup &setup, std::ostream *os)
{
    *os << setup.name;
}

// The key path stands on the left and the constant on the right. The modifier matters when the
// path runs through a to-many and yields several values.
Platform::Predicate
compare(const QString &keyPath, Platform::Predicate::Operator op, const QVariant &value,
        Platform::Predicate::Modifier modifier = Platform::Predicate::Modifier::Direct)
{
    return Platform::Predicate::comparison(Platform::Expression::keyPath(keyPath), op,
                                           Platform::Expression::constant(value), modifier);
}

Platform::SortDescriptor by(const QString &keyPath)
{
    return Platform::SortDescriptor(keyPath);
}

// The setups that sort by rank last easily leave ties, as 40 items share six ranks at the start.
// The order among equal items is therefore compared with the refetch as well.
const ChainSetup chainSetups[] = {
    { "ByRoomNumberThreeStepsAway",
      [](VKTFetchedResultsController &c) {
          // Renumbering a room changes the first key of items that did not change themselves, and
          // neither did their boxes or shelves. An item with a nil anywhere on the path has to
          // keep its place in the order too.
          c.setSortDescriptors(QList<Platform::SortDescriptor> {
              by(QStringLiteral("box.shelf.room.number")), by(QStringLiteral("box.shelf.number")),
              by(QStringLiteral("rank")) });
      } },
    { "GroupedByRoomByItsNumber",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> { by(QStringLiteral("box.number")),
                                                                 by(QStringLiteral("rank")) });
          c.setGroupsKeyPath(QStringLiteral("box.shelf.room"));
          // This descriptor is read from the group's object, the room; an item has no number of
          // its own.
          c.setGroupSortDescriptors({ by(QStringLiteral("number")) });
      } },
    { "GroupedByShelfByItsRoomsNumber",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> { by(QStringLiteral("rank")) });
          c.setGroupsKeyPath(QStringLiteral("box.shelf"));
          // The path starts at the shelf, so renumbering a room, or moving a shelf to another, can
          // reorder whole groups while each keeps the same rows.
          c.setGroupSortDescriptors(
              { by(QStringLiteral("room.number")), by(QStringLiteral("number")) });
      } },
    { "GroupedByRoomNumber",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> { by(QStringLiteral("name")) });
          c.setGroupsKeyPath(QStringLiteral("box.shelf.room.number"));
          // The group value is a plain number here and not an object with keys, so it is ordered
          // by itself.
          c.setGroupSortDescriptors({ by(QStringLiteral("self")) });
      } },
    { "ByTagRankWithoutAnInverse",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> { by(QStringLiteral("tag.rank")),
                                                                 by(QStringLiteral("rank")) });
      } },
    { "FilteredByRoomNumber",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> { by(QStringLiteral("rank")) });
          // At the start only room number 3 passes. Counting from 0, it holds shelf 2, which holds
          // boxes 2 and 7, which hold five items each: ten items listed. Renumbering a room or
          // moving a shelf brings items in or out in bulk.
          c.setFilterPredicate(compare(QStringLiteral("box.shelf.room.number"),
                                       Platform::Predicate::Operator::Greater, 2));
      } },
    { "FilteredByALabelsNameByShelf",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> {
              by(QStringLiteral("box.shelf.number")), by(QStringLiteral("rank")) });
          // Any lets an item pass when at least one of its labels is red. Labels can be renamed,
          // so an item may carry two red ones and must stay in the list when it loses one of them.
          c.setFilterPredicate(compare(QStringLiteral("labels.name"),
                                       Platform::Predicate::Operator::Equal, QStringLiteral("red"),
                                       Platform::Predicate::Modifier::Any));
      } },
    { "ByHowManyItemsTheirBoxHolds",
      [](VKTFetchedResultsController &c) {
          // Every box starts with five items, so the later keys decide at first. Moving one item
          // changes this key for all the items left in the old box and all those in the new one.
          c.setSortDescriptors(QList<Platform::SortDescriptor> {
              by(QStringLiteral("box.items.@count")), by(QStringLiteral("box.shelf.number")),
              by(QStringLiteral("rank")) });
      } },
    { "GroupedByLabelsByShelfNumber",
      [](VKTFetchedResultsController &c) {
          c.setSortDescriptors(QList<Platform::SortDescriptor> {
              by(QStringLiteral("box.shelf.number")), by(QStringLiteral("rank")) });
          // The group path ends in a to-many, so an item with two labels yields two group values
          // and an item without labels yields none.
          c.setGroupsKeyPath(QStringLiteral("labels"));
          c.setGroupSortDescriptors({ by(QStringLiteral("name")) });
      } },
};

class FetchedResultsChain : public ::testing::TestWithParam<ChainSetup>
{
protected:
    // Members are destroyed in reverse order, so the folder goes last, after the controller, the
    // context and the coordinator whose store file lies in it. Keep it first. QTemporaryDir
    // replaces the XXXXXX with a unique suffix.
    QTemporaryDir folder { TavrelTest::sandboxPath() + QStringLiteral("/frc-chain-XXXXXX") };
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<Platform::ManagedObjectContext> context;
    Platform::UndoManager undo;
    Rows rows;
    std::unique_ptr<VKTFetchedResultsController> controller;
    // A fixed seed gives the same numbers on each run, so a failing step can be reached again. An
    // added or removed draw shifts all the draws after it.
    QRandomGenerator random { 4521 };
    // Shared by all entities and contexts of one test, so names made with it do not repeat: Room1
    // to Room3 are followed by Shelf4.
    int serial = 0;

    void SetUp() override
    {
        // Built once and shared by all the tests, while each test gets its own coordinator, store
        // file and context.
        static const Platform::ObjectModel model = chainModel();
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
        Platform::Error error;
        ASSERT_TRUE(coordinator->addPersistentStore(
            Platform::SQLiteStoreType, folder.filePath(QStringLiteral("s.sqlite")), {}, &error))
            << error.debugDescription().toStdString();
        context = Platform::ManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        // No undo group is opened by itself, so the tests open and close groups by hand, and one
        // undo takes back a whole burst.
        undo.setGroupsByEvent(false);
    }

    void TearDown() override
    {
        // The delegate is detached first, so that nothing done during the teardown is reported
        // into the rows. There is no controller if the test ended before making one.
        if (controller)
            controller->setDelegate(nullptr);
        // The undo manager is declared after the context and is therefore destroyed before it, so
        // the context must let go of it here.
        context->setUndoManager(nullptr);
    }

    // The controller under test and the fresh ones all come from here, so they differ only in what
    // has happened to them since. The caller does the fetch and sets a delegate if it wants one.
    std::unique_ptr<VKTFetchedResultsController> make()
    {
        auto made = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Item")), context);
        GetParam().configure(*made);
        return made;
    }

    // Reads the main context only. A failed fetch gives an empty list, from which pick then
    // returns null.
    QList<ManagedObject *> all(const QString &entity) const
    {
        return context->fetch(Platform::FetchRequest(entity)).value_or(QList<ManagedObject *> {});
    }

    // One of \a objects (of the given context), or nil one time in \a nilOneIn.
    ManagedObject *pick(const QList<ManagedObject *> &objects, int nilOneIn = 0)
    {
        // With nilOneIn at 0 null comes only from an empty list. With 5, a draw of 0 out of 0 to 4
        // gives null.
        if (objects.isEmpty() || (nilOneIn > 0 && random.bounded(nilOneIn) == 0))
            return nullptr;
        return objects.at(random.bounded(qsizetype(objects.size())));
    }

    // Only the name is set. Numbers and ranks stay at their default of 0 and the relationships
    // stay empty until the caller fills them.
    ManagedObject *make(Platform::ManagedObjectContext &in, const QString &entity)
    {
        ManagedObject *object = in.insertNewObject(entity);
        object->setValue(QStringLiteral("name"), QStringLiteral("%1%2").arg(entity).arg(++serial));
        return object;
    }

    // Runs before the undo manager is set, so an undo cannot take the starting objects away.
    void populate()
    {
        QList<ManagedObject *> rooms, shelves, boxes, tags, labels;
        for (int i = 0; i < 3; ++i) {
            rooms.append(make(*context, QStringLiteral("Room")));
            rooms.last()->setValue(QStringLiteral("number"), i + 1);
        }
        // Shelves 0 and 3 both have number 0 and stand in the first room, so an order by shelf
        // number meets equal keys from different shelves.
        for (int i = 0; i < 5; ++i) {
            shelves.append(make(*context, QStringLiteral("Shelf")));
            shelves.last()->setValue(QStringLiteral("number"), i % 3);
            shelves.last()->setToOne(QStringLiteral("room"), rooms.at(i % 3));
        }
        for (int i = 0; i < 8; ++i) {
            boxes.append(make(*context, QStringLiteral("Box")));
            boxes.last()->setValue(QStringLiteral("number"), i % 4);
            boxes.last()->setToOne(QStringLiteral("shelf"), shelves.at(i % 5));
        }
        for (int i = 0; i < 3; ++i) {
            tags.append(make(*context, QStringLiteral("Tag")));
            tags.last()->setValue(QStringLiteral("rank"), i);
        }
        // These names carry meaning, since a filter looks for "red", so they are set without the
        // serial number.
        for (const char *name : { "red", "blue", "green" }) {
            labels.append(context->insertNewObject(QStringLiteral("Label")));
            labels.last()->setValue(QStringLiteral("name"), QString::fromLatin1(name));
        }
        // For example item 13 goes into box 5, which stands on shelf 0 in the room with number 1;
        // its tag has rank 1 and its label is blue.
        for (int i = 0; i < 40; ++i) {
            ManagedObject *item = make(*context, QStringLiteral("Item"));
            item->setValue(QStringLiteral("rank"), int(random.bounded(6)));
            item->setToOne(QStringLiteral("box"), boxes.at(i % 8));
            item->setToOne(QStringLiteral("tag"), tags.at(i % 3));
            item->setToMany(QStringLiteral("labels"), { labels.at(i % 3) });
        }
        Platform::Error error;
        // Contexts made directly on the coordinator see only what is in the store, so the merge
        // tests depend on this save.
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    }

    // One random change in \a in: objects moved at each step of the chain (also to nil),
    // numbers and ranks changed, objects made and deleted at each step.
    void changeIn(Platform::ManagedObjectContext &in)
    {
        // Fetches from the context being changed and not, as all() does, from the main one:
        // objects linked to each other must belong to the same context.
        const auto of = [&](const QString &entity) {
            return in.fetch(Platform::FetchRequest(entity)).value_or(QList<ManagedObject *> {});
        };
        // Nothing happens when pick found no object, so a change may turn out to do nothing.
        const auto set = [](ManagedObject *object, const char *key, const QVariant &value) {
            if (object)
                object->setValue(QString::fromLatin1(key), value);
        };
        // Only a missing owner is skipped. A null target is passed on and clears the relationship,
        // which breaks the chain at that step.
        const auto link = [](ManagedObject *object, const char *key, ManagedObject *to) {
            if (object)
                object->setToOne(QString::fromLatin1(key), to);
        };
        switch (random.bounded(16)) {
        case 0: {
            ManagedObject *item = make(in, QStringLiteral("Item"));
            item->setValue(QStringLiteral("rank"), int(random.bounded(6)));
            // One new item in five gets no box, so its path is nil from the first step.
            item->setToOne(QStringLiteral("box"), pick(of(QStringLiteral("Box")), 5));
            item->setToOne(QStringLiteral("tag"), pick(of(QStringLiteral("Tag")), 5));
            if (ManagedObject *label = pick(of(QStringLiteral("Label")), 3))
                item->setToMany(QStringLiteral("labels"), { label });
            break;
        }
        case 1:
            if (ManagedObject *item = pick(of(QStringLiteral("Item"))))
                in.deleteObject(item);
            break;
        case 2:
            set(pick(of(QStringLiteral("Item"))), "rank", int(random.bounded(6)));
            break;
        case 3:
            link(pick(of(QStringLiteral("Item"))), "box", pick(of(QStringLiteral("Box")), 6));
            break;
        case 4:
            link(pick(of(QStringLiteral("Box"))), "shelf", pick(of(QStringLiteral("Shelf")), 6));
            break;
        case 5:
            link(pick(of(QStringLiteral("Shelf"))), "room", pick(of(QStringLiteral("Room")), 6));
            break;
        // Drawn from 0 to 4, so a room can cross the filter's limit of 2 either way or take a
        // number that another room already has.
        case 6:
            set(pick(of(QStringLiteral("Room"))), "number", int(random.bounded(5)));
            break;
        case 7:
            set(pick(of(QStringLiteral("Shelf"))), "number", int(random.bounded(4)));
            break;
        case 8:
            set(pick(of(QStringLiteral("Box"))), "number", int(random.bounded(4)));
            break;
        // The tag has no relationship to its items, so the list must notice a change on an object
        // that cannot name the items concerned.
        case 9:
            set(pick(of(QStringLiteral("Tag"))), "rank", int(random.bounded(4)));
            break;
        case 10:
            link(pick(of(QStringLiteral("Item"))), "tag", pick(of(QStringLiteral("Tag")), 5));
            break;
        case 11:
            set(pick(of(QStringLiteral("Label"))), "name",
                random.bounded(2) ? QStringLiteral("red") : QStringLiteral("blue"));
            break;
        // Replaces the whole set with no, one or two labels. An empty list removes the item from
        // every label.
        case 12:
            if (ManagedObject *item = pick(of(QStringLiteral("Item")))) {
                QList<ManagedObject *> labels;
                if (ManagedObject *label = pick(of(QStringLiteral("Label")), 4))
                    labels.append(label);
                if (ManagedObject *label = pick(of(QStringLiteral("Label")), 2))
                    labels.append(label);
                // Both draws can hit the same label, and then it is passed only once.
                if (labels.size() == 2 && labels.at(0) == labels.at(1))
                    labels.removeLast();
                item->setToMany(QStringLiteral("labels"), labels);
            }
            break;
        case 13: {
            // A new box, shelf or room put into the chain, taking objects of the step below.
            const int step = int(random.bounded(3));
            const QString entity = step == 0 ? QStringLiteral("Box")
                : step == 1                  ? QStringLiteral("Shelf")
                                             : QStringLiteral("Room");
            const QString below = step == 0 ? QStringLiteral("Item")
                : step == 1                 ? QStringLiteral("Box")
                                            : QStringLiteral("Shelf");
            // The to-one by which an object of the step below points up to the new one: items use
            // box, boxes use shelf, shelves use room.
            const char *key = step == 0 ? "box" : step == 1 ? "shelf" : "room";
            ManagedObject *made = make(in, entity);
            made->setValue(QStringLiteral("number"), int(random.bounded(5)));
            // A room is the top of the chain, so only a new box or shelf is put onto something.
            if (step < 2)
                link(made, step == 0 ? "shelf" : "room",
                     pick(of(step == 0 ? QStringLiteral("Shelf") : QStringLiteral("Room"))));
            // The objects taken leave their old place, so items move although only their box,
            // shelf or room was linked anew. Both draws may pick the same object, and then just
            // one moves.
            for (int k = 0; k < 2; ++k)
                link(pick(of(below)), key, made);
            break;
        }
        case 14: {
            // A box, shelf or room deleted: what stood on it is left without one.
            const int step = int(random.bounded(6));
            // Steps 0 to 2 delete a box, 3 and 4 a shelf, 5 a room: odds of three, two and one in
            // six.
            const QString entity = step < 3 ? QStringLiteral("Box")
                : step < 5                  ? QStringLiteral("Shelf")
                                            : QStringLiteral("Room");
            const QList<ManagedObject *> objects = of(entity);
            // The last object of a kind is not deleted here, so that later changes still have
            // something to link to.
            if (objects.size() > 1)
                in.deleteObject(pick(objects));
            break;
        }
        case 15:
            // Two steps of one path in one change: an item to another box, which moves to
            // another shelf, whose room is renumbered.
            if (ManagedObject *box = pick(of(QStringLiteral("Box")))) {
                link(pick(of(QStringLiteral("Item"))), "box", box);
                ManagedObject *shelf = pick(of(QStringLiteral("Shelf")));
                link(box, "shelf", shelf);
                // The shelf is needed to reach its room. The room may be nil in turn, and set then
                // skips it.
                if (shelf)
                    set(shelf->toOne(QStringLiteral("room")), "number", int(random.bounded(5)));
            }
            break;
        }
    }

    // Checks in two stages: first that the reports lead to the groups the controller now holds,
    // then that the controller holds what a new one would. A fatal assertion leaves only this
    // function, so a caller that wants to stop has to ask HasFailure.
    void expectSameAsAFullRefetch()
    {
        // Comes first because a report that could not be applied explains a difference found
        // further down.
        EXPECT_TRUE(rows.faults.isEmpty()) << rows.faults.join(u'\n').toStdString();
        QList<QList<ManagedObject *>> shown;
        for (const VKTFetchedResultsGroup &group : controller->groups())
            shown.append(controller->groupedFetchedObjects().mid(qsizetype(group.range().location),
                                                                 qsizetype(group.range().length)));
        EXPECT_TRUE(std::equal(rows.sections.cbegin(), rows.sections.cend(), shown.cbegin(),
                               shown.cend(), sameObjects))
            << "the reports do not lead to the controller's groups";
        // Works on the same context, so it sees the same unsaved changes and gets the same object
        // pointers, which is what lets the lists be compared by identity.
        auto fresh = make();
        Platform::Error error;
        ASSERT_TRUE(fresh->performFetchWithError(&error));
        // Compared by name, so that a failure prints a readable list.
        EXPECT_EQ(namesOf(controller->fetchedObjects()), namesOf(fresh->fetchedObjects()));
        EXPECT_TRUE(
            sameObjects(controller->groupedFetchedObjects(), fresh->groupedFetchedObjects()));
        // Fatal, because the loop below reads both lists with the same index.
        ASSERT_EQ(controller->groups().size(), fresh->groups().size());
        for (qsizetype g = 0; g < fresh->groups().size(); ++g) {
            EXPECT_EQ(controller->groups().at(g), fresh->groups().at(g));
            EXPECT_EQ(controller->groups().at(g).range(), fresh->groups().at(g).range());
        }
        EXPECT_EQ(controller->indexPathsForObjectMap(), fresh->indexPathsForObjectMap());
    }
};

TEST_P(FetchedResultsChain, EveryBurstLeadsToWhatAFullRefetchHolds)
{
    populate();
    // Set only after the starting data is saved, which makes that data the earliest state an undo
    // can return to.
    context->setUndoManager(&undo);
    controller = make();
    controller->setDelegate(&rows);
    ASSERT_TRUE(controller->performFetchWithError());
    rows.showLayoutOf(*controller);

    QString how;
    // The steps build on each other: each starts from the objects, unsaved changes and undo
    // history the last one left.
    for (int step = 0; step < 300; ++step) {
        // Cases 0 to 3 come up once in eight each. Case 4 rolls back one time in four, so 1 in 32
        // overall, and its other draws join 5 to 7 in the default: 15 in 32.
        switch (random.bounded(8)) {
        case 0: {
            // Made in a child context and saved into the main one.
            how = QStringLiteral("child's save");
            auto child = Platform::ManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            child->setParentContext(context);
            for (int k = 1 + int(random.bounded(3)); k > 0; --k)
                changeIn(*child);
            // The group is opened around the save because the save is what changes the main
            // context. The pending changes are processed before it is closed, so that they count
            // as one undoable burst.
            undo.beginUndoGrouping();
            Platform::Error error;
            ASSERT_TRUE(child->save(&error)) << error.debugDescription().toStdString();
            context->processPendingChanges();
            undo.endUndoGrouping();
            break;
        }
        case 1:
            how = QStringLiteral("undo");
            // The history may be empty, for instance right after a refresh or merge step. The
            // comparison below then runs on an unchanged list.
            if (undo.canUndo())
                undo.undo();
            context->processPendingChanges();
            break;
        case 2: {
            // A changed box or shelf refreshed from the store, its own change kept.
            how = QStringLiteral("refresh");
            Platform::Error error;
            // After this save the change made below is the only one pending. Emptying the undo
            // history keeps a later undo from reaching back past the save.
            ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
            undo.removeAllActions();
            const QString entity
                = random.bounded(2) ? QStringLiteral("Box") : QStringLiteral("Shelf");
            ManagedObject *object = pick(all(entity));
            if (object) {
                // A box gets a changed relationship and a shelf a changed number, so both kinds of
                // change go through a refresh.
                if (entity == QStringLiteral("Box"))
                    object->setToOne(QStringLiteral("shelf"), pick(all(QStringLiteral("Shelf"))));
                else
                    object->setValue(QStringLiteral("number"), int(random.bounded(4)));
                context->processPendingChanges();
                SCOPED_TRACE("before the refresh");
                // The change is checked on its own first, so that a failure after the refresh can
                // be put down to the refresh. The trace text tells the two apart.
                expectSameAsAFullRefetch();
                // True keeps the object's unsaved change on top of the values from the store, so
                // the list should come out as it was just before.
                context->refreshObject(object, true);
            }
            context->processPendingChanges();
            break;
        }
        case 3: {
            // Another context's save merged into the main one.
            how = QStringLiteral("merge");
            Platform::Error error;
            // The other context reads from the store, so the main one is saved first and both
            // start from the same objects.
            ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
            undo.removeAllActions();
            auto other = Platform::ManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            other->setPersistentStoreCoordinator(coordinator);
            Platform::Notification didSave;
            // Tells whether the save posted a notification at all. The changes drawn may have done
            // nothing, and then there is nothing to merge.
            bool heard = false;
            // Only saves of this one context are heard. The block writes to local variables by
            // reference, so the observer has to be removed before they go out of scope.
            const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
                Platform::NSManagedObjectContextDidSaveNotification, other.get(),
                [&](const Platform::Notification &notification) {
                    didSave = notification;
                    heard = true;
                });
            for (int k = 1 + int(random.bounded(3)); k > 0; --k)
                changeIn(*other);
            ASSERT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
            Platform::NotificationCenter::defaultCenter().removeObserver(token);
            // The other context is still alive here, and must be, since the objects named in the
            // notification belong to it.
            if (heard)
                context->mergeChangesFromContextDidSave(didSave);
            context->processPendingChanges();
            break;
        }
        case 4:
            how = QStringLiteral("rollback");
            // Drops everything unsaved, which may be the work of many steps. The undo history goes
            // with it, as its actions concern changes that no longer exist.
            if (random.bounded(4) == 0) {
                context->rollback();
                undo.removeAllActions();
                context->processPendingChanges();
                break;
            }
            [[fallthrough]];
        default:
            how = QStringLiteral("main context");
            undo.beginUndoGrouping();
            for (int k = 1 + int(random.bounded(3)); k > 0; --k)
                changeIn(*context);
            // Processed inside the group and only after all the changes of the burst, so the
            // controller gets one to three changes together.
            context->processPendingChanges();
            undo.endUndoGrouping();
            break;
        }
        SCOPED_TRACE(testing::Message() << "step " << step << " (" << how.toStdString() << ")");
        expectSameAsAFullRefetch();
        // Later steps would start from the wrong state and only repeat the failure, so the first
        // failing step is the last one run.
        if (HasFailure())
            break;
    }
}

// Another context deletes a room and saves; the main context merges the save. The shelves the
// room held lose it there, and the list must follow, whether or not the main context names them.
TEST_P(FetchedResultsChain, ARoomDeletedInAnotherContextLeavesTheList)
{
    populate();
    controller = make();
    controller->setDelegate(&rows);
    ASSERT_TRUE(controller->performFetchWithError());
    rows.showLayoutOf(*controller);

    auto other = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    other->setPersistentStoreCoordinator(coordinator);
    Platform::Notification didSave;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextDidSaveNotification, other.get(),
        [&](const Platform::Notification &notification) { didSave = notification; });
    const QList<ManagedObject *> rooms
        = other->fetch(Platform::FetchRequest(QStringLiteral("Room")))
              .value_or(QList<ManagedObject *> {});
    // Fatal, since constFirst must not be called on an empty list.
    ASSERT_FALSE(rooms.isEmpty());
    // The fetch has no order, but any room will do: at the start the three hold 15, 15 and 10
    // items, so each deletion breaks the path of at least ten.
    other->deleteObject(rooms.constFirst());
    Platform::Error error;
    ASSERT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    context->mergeChangesFromContextDidSave(didSave);
    context->processPendingChanges();
    expectSameAsAFullRefetch();
}

INSTANTIATE_TEST_SUITE_P(Orders, FetchedResultsChain, ::testing::ValuesIn(chainSetups),
                         [](const ::testing::TestParamInfo<ChainSetup> &info) {
                             // The setup's name replaces the default index in the test's name, so
                             // one order can be picked with a test filter.
                             return std::string(info.param.name);
                         });

} // namespace FetchedResultsChainTest
