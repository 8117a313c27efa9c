// Contexts: the change notification (one per batch, both ends of a relationship, equal writes
// left out, deleted objects readable), delete rules (cascade, nullify, deny, references without
// inverse) checked in memory and in the store, validation that combines errors and writes
// nothing, undo and redo, child contexts (reading the parent's unsaved state, saving into it,
// undoing a merged child save), fetches that agree with pending changes, objects gone
// meanwhile, queues and threads, and merging another context's save.
//
// The fetch cases are a table: a change (insert, update, delete of the object, or a change of
// an object related to it) made in the child or in its parent, with a predicate that matches
// before or after it, must give the same answer as the store gives once everything is saved.

#include "ContextFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContextChanges.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/PendingDataRows.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

using namespace Platform;
using namespace StoreTest;
using namespace Qt::StringLiterals;
using Concurrency = ManagedObjectContext::ConcurrencyType;

namespace {

// The attribute by which the tests tell their objects apart. The small models built inside single
// tests declare it as well, so that make() can give their objects a name and the checks can read
// it back.
const QString Name = QStringLiteral("name");

// Turns literal names into a set, so that a check against a recorded batch does not depend on the
// order in which the context lists its objects. Equal names collapse, so two objects of one name
// would count as one here; the tests give distinct names to the objects they compare this way.
QSet<QString> set(std::initializer_list<const char *> names)
{
    QSet<QString> result;
    for (const char *name : names)
        result.insert(QString::fromLatin1(name));
    return result;
}

class ContextTest : public ::testing::Test, public ContextFixture
{
protected:
    // Carries the recorded notifications out of deletedElsewhere(), where the recorder and the
    // other context are locals that end with the call. The list is copied into this struct before
    // they go.
    struct SavedElsewhere
    {
        QList<Notification> notifications;
    };
    // A store of \a builder's model alone, in place of the fixture's.
    void useOwnModel(ObjectModelBuilder &builder)
    {
        // The model is built and checked before anything of the fixture is torn down, so a mistake
        // in a builder fails here with the builder's own error and not later as a missing entity.
        Error built;
        const ObjectModel own = builder.build(&built);
        // ASSERT leaves only this function. A caller that must not go on without the model wraps
        // the call in ASSERT_NO_FATAL_FAILURE, which ends the test as well.
        ASSERT_FALSE(own.entities().empty()) << built.debugDescription().toStdString();
        // The context goes before its coordinator and both go before the file, so the fixture no
        // longer holds the store when its file is removed. The removal is asserted because a file
        // left behind would still hold tables of the fixture's model.
        context.reset();
        coordinator.reset();
        ASSERT_TRUE(QFile::remove(storePath()));
        useModel(own);
    }
    // Another context over the store deletes the object \a id and saves: what its save posted.
    SavedElsewhere deletedElsewhere(const ObjectID &id)
    {
        // The deleting context has a queue of its own, so its work is wrapped in performAndWait().
        // It shares the fixture's coordinator setup but none of the objects registered in the
        // test's contexts, which learn of the deletion only when the test merges the notification.
        auto other = makeContext(Concurrency::PrivateQueue);
        // The recorder is made before the save, or the one notification it waits for would already
        // have been posted. Callers check that the list holds exactly one entry and then merge its
        // first.
        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        other->performAndWait([&] {
            other->deleteObject(other->objectWithID(id));
            EXPECT_TRUE(other->save());
        });
        return { saved.notifications };
    }
};

// --- notifications ---------------------------------------------------------------------------

TEST_F(ContextTest, OneCoalescedNotificationPerBatchWithBothEnds)
{
    // Three stored objects stand at the far ends of what follows: quotation q in layer l in
    // document d. They are saved first so that the later batch can tell updated objects from
    // inserted ones.
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    quotation->setToOne(QStringLiteral("layer"), layer);
    layer->setToOne(QStringLiteral("document"), document);
    save(*context);

    // Made after the save, so that the insertions of the stored objects and the save itself leave
    // no record here and the counts below start from zero.
    ChangeRecorder recorder(context.get());
    // The link joins a new code and a stored quotation. Both get the link as a member of their
    // inverse to-many, but the code counts as inserted alone, while the stored quotation turns up
    // as updated although nothing was written to it directly.
    ManagedObject *code = make(*context, QStringLiteral("Code"), QStringLiteral("c"));
    ManagedObject *link = make(*context, QStringLiteral("CodeLink"), QStringLiteral("k"));
    link->setToOne(QStringLiteral("code"), code);
    link->setToOne(QStringLiteral("quotation"), quotation);
    // Two writes to one attribute of one object must end up as a single mention of d in the batch,
    // whose number is then 5.
    document->setValue(QStringLiteral("number"), 4);
    document->setValue(QStringLiteral("number"), 5);
    EXPECT_TRUE(recorder.records.isEmpty()); // nothing before the batch ends
    context->processPendingChanges();
    // Two insertions, two links set and two number writes give one record: c and k inserted, q and
    // d updated. Layer l is not named, because none of these writes touched it or one of its
    // inverses.
    ASSERT_EQ(recorder.records.size(), 1);
    EXPECT_EQ(recorder.records.at(0).inserted, set({ "c", "k" }));
    EXPECT_EQ(recorder.records.at(0).updated, set({ "q", "d" }));
    EXPECT_TRUE(recorder.records.at(0).deleted.isEmpty());
    // With nothing changed since the last batch, processing again must post nothing, so the count
    // stays at 1.
    context->processPendingChanges();
    EXPECT_EQ(recorder.records.size(), 1);

    // A main context also ends its batch when the event-loop turn ends.
    layer->setValue(Name, QStringLiteral("l2"));
    // Nothing calls processPendingChanges() here. The helper turns the event loop until the second
    // record arrives, which shows that the main context schedules the end of its batch itself.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return recorder.records.size() == 2; }));
    // The record carries the label the layer has when the notification is posted, so the renamed
    // layer shows as l2 and not as l.
    EXPECT_EQ(recorder.records.at(1).updated, set({ "l2" }));

    // A change undone within the batch is not reported.
    layer->setValue(Name, QStringLiteral("l3"));
    // The name goes from l2 to l3 and back to l2 inside one batch. Compared with the start of the
    // batch nothing differs, so the layer is left out and, being the only candidate, no third
    // notification is posted.
    layer->setValue(Name, QStringLiteral("l2"));
    context->processPendingChanges();
    EXPECT_EQ(recorder.records.size(), 2);
}

TEST_F(ContextTest, DeletedObjectsAreReadableInTheNotification)
{
    // The link is stored with relationType 3 and a quotation, so that the observer has an
    // attribute and a relationship to read from it after its deletion.
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    ManagedObject *link = make(*context, QStringLiteral("RelationLink"), QStringLiteral("k"));
    link->setValue(QStringLiteral("relationType"), 3);
    link->setToOne(QStringLiteral("quotation"), quotation);
    save(*context);

    // Each line is text made while the notification is being posted, so it shows what the objects
    // answered at that moment and cannot be changed by what happens to them afterwards.
    QStringList seen;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [&](const Notification &notification) {
            for (ManagedObject *object : objectsInNotification(notification, NSDeletedObjectsKey)) {
                // The first arg() call fills %1 to %3 in one go and the second fills %4 with the
                // flag, which prints as 1 for true. The deleted link therefore reads "RelationLink
                // 3 q 1": its entity, its number, the quotation it named, and that it is deleted.
                seen.append(
                    QStringLiteral("%1 %2 %3 %4")
                        .arg(object->entityName(),
                             QString::number(object->integerValue(QStringLiteral("relationType"))),
                             label(object->toOne(QStringLiteral("quotation"))))
                        .arg(object->isDeleted()));
            }
            // Updated objects are read after the deleted ones, which fixes the order of the
            // expected lines. The quotation appears here because it lost a member of its links.
            for (ManagedObject *object : objectsInNotification(notification, NSUpdatedObjectsKey))
                seen.append(QStringLiteral("updated ") + label(object));
        });
    context->deleteObject(link);
    context->processPendingChanges();
    // The observer captures the local list by reference and must be gone before the list is.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(seen,
              (QStringList { QStringLiteral("RelationLink 3 q 1"), QStringLiteral("updated q") }));
    // The two ends differ on purpose: the deleted link still names the quotation in the
    // notification, while the live quotation no longer lists the link.
    EXPECT_EQ(quotation->toManyCount(QStringLiteral("links")), 0);
}

TEST_F(ContextTest, TheNotificationTellsTheValuesBeforeItsChanges)
{
    // Two stored quotations, of which only the first is changed, so that the notification can be
    // asked about an object that had no part in it.
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    ManagedObject *other = make(*context, QStringLiteral("Quotation"), QStringLiteral("o"));
    save(*context);

    // The old values are collected inside the observer, as they are told only while the
    // notification is being posted; the last line of the test checks that asking later gives
    // nothing.
    QVariantMap changed, unchanged;
    bool posted = false;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [&](const Notification &) {
            posted = true;
            changed = changedValuesForCurrentEvent(*quotation);
            unchanged = changedValuesForCurrentEvent(*other);
        });
    // The name runs from q through q2 to q3 in one batch. The answer must be q alone, with no
    // trace of q2, and no entry for the quotation's other keys.
    quotation->setValue(Name, QStringLiteral("q2"));
    quotation->setValue(Name, QStringLiteral("q3"));
    context->processPendingChanges();
    NotificationCenter::defaultCenter().removeObserver(token);
    // Asserted before the values are looked at: had no notification come, both maps would be
    // empty, and the empty one expected for the other quotation would prove nothing.
    ASSERT_TRUE(posted);
    // The value before the batch, not the one between its writes; only the keys that changed.
    EXPECT_EQ(changed, (QVariantMap { { Name, QStringLiteral("q") } }));
    EXPECT_TRUE(unchanged.isEmpty());
    // Outside the notification nothing is told.
    EXPECT_TRUE(changedValuesForCurrentEvent(*quotation).isEmpty());
}

TEST_F(ContextTest, TheValuesBeforeTheChangesHoldTheOldMembersOfAToMany)
{
    // One link k1 is stored between a code and a quotation. Reading the count below makes sure
    // that the code's list is loaded in this context before a second link joins it.
    ManagedObject *code = make(*context, QStringLiteral("Code"), QStringLiteral("c"));
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    ManagedObject *first = make(*context, QStringLiteral("CodeLink"), QStringLiteral("k1"));
    first->setToOne(QStringLiteral("code"), code);
    first->setToOne(QStringLiteral("quotation"), quotation);
    save(*context);
    ASSERT_EQ(code->toManyCount(QStringLiteral("links")), 1);

    // Two answers from the same notification: the first asked at once, the second after another
    // write was made from inside the observer.
    QVariantMap old, oldAfterAnotherWrite;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [&](const Notification &) {
            // The write made below leads to a notification of its own, which reaches this same
            // observer. Without this return it would replace the first answer with one about the
            // name, and it would write to the code again.
            if (!old.isEmpty())
                return;
            old = changedValuesForCurrentEvent(*code);
            // A write made while the notification is posted belongs to the next one.
            code->setValue(Name, QStringLiteral("c2"));
            // Asked again after the name was written. The answer must still be that of the batch
            // being posted, so it equals the first one and does not name the new write.
            oldAfterAnotherWrite = changedValuesForCurrentEvent(*code);
        });
    // The code's links change only through the to-one of the new link. The old value of the
    // inverse is still told, as the list that held k1 alone.
    ManagedObject *second = make(*context, QStringLiteral("CodeLink"), QStringLiteral("k2"));
    second->setToOne(QStringLiteral("code"), code);
    second->setToOne(QStringLiteral("quotation"), quotation);
    context->processPendingChanges();
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(old.contains(QStringLiteral("links")));
    // Old members of a to-many come as an object list, here with exactly the one link that was
    // there before the batch.
    EXPECT_EQ(old.value(QStringLiteral("links")).value<ObjectList>(), ObjectList { first });
    EXPECT_FALSE(old.contains(Name));
    EXPECT_EQ(oldAfterAnotherWrite, old);
}

// --- delete rules ----------------------------------------------------------------------------

TEST_F(ContextTest, DeleteRulesApplyAtProcessingAndLeaveNoDanglingRows)
{
    // One graph with a way through each rule: a layer and quotation below the document, a tag
    // linked many-to-many, and a color that two quotations name with no relationship leading back
    // from it.
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    ManagedObject *color = make(*context, QStringLiteral("Color"));
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    ManagedObject *other = make(*context, QStringLiteral("Quotation"), QStringLiteral("o"));
    layer->setToOne(QStringLiteral("document"), document);
    quotation->setToOne(QStringLiteral("layer"), layer);
    quotation->setToOne(QStringLiteral("color"), color);
    other->setToOne(QStringLiteral("color"), color);
    document->addToMany(QStringLiteral("tags"), tag);
    save(*context);

    // Cascade: document → layer → quotation; nullify: the tag loses the document.
    context->deleteObject(document);
    // Counted before the batch is processed. Of the two quotations q already falls to the cascade
    // from document over layer, so only o remains and the answer is 1, not 2.
    EXPECT_EQ(*context->count(FetchRequest(QStringLiteral("Quotation"))), 1);
    // Processing carries the deletion on to the layer and the quotation. The tag survives with an
    // empty list of documents.
    context->processPendingChanges();
    EXPECT_TRUE(layer->isDeleted());
    EXPECT_TRUE(quotation->isDeleted());
    EXPECT_EQ(tag->toManyCount(QStringLiteral("documents")), 0);
    EXPECT_EQ(*context->count(FetchRequest(QStringLiteral("Layer"))), 0);
    // A relationship without inverse is cleared too.
    context->deleteObject(color);
    context->processPendingChanges();
    // The color has no list of its owners, so the context has to find the quotation that names it.
    // The quotation then counts as updated, which is what makes the save write its cleared column.
    EXPECT_EQ(other->toOne(QStringLiteral("color")), nullptr);
    EXPECT_TRUE(other->isUpdated());
    save(*context);

    // The same results are now asked of the store. The two predicates look for the cleared color
    // and the tag without documents in the rows themselves, so a reference left behind to a
    // deleted row would show.
    EXPECT_EQ(storedNames(QStringLiteral("Quotation")), QStringList { QStringLiteral("o") });
    EXPECT_TRUE(storedNames(QStringLiteral("Layer")).isEmpty());
    EXPECT_EQ(storedNames(QStringLiteral("Quotation"), QStringLiteral("color == nil")),
              QStringList { QStringLiteral("o") });
    EXPECT_EQ(storedNames(QStringLiteral("Tag"), QStringLiteral("documents.@count == 0")),
              QStringList { QStringLiteral("t") });
}

// Deleting an object that a to-many without inverse holds changes that relationship, whether or
// not it was read: the owner is updated, reported, judged by fetches as it is now, and the undo
// brings the member back.
TEST_F(ContextTest, DeletionChangesAToManyWithoutInverseAlsoUnread)
{
    // A board holds pins through a to-many for which no inverse is named. A pin cannot tell which
    // boards hold it, which is the case this test is about.
    ObjectModelBuilder builder(QStringLiteral("Pinned"), { QStringLiteral("1") });
    builder.entity(QStringLiteral("Board"))
        .attribute(Name, AttributeType::String)
        .toMany(QStringLiteral("pins"), QStringLiteral("Pin"))
        .entity(QStringLiteral("Pin"))
        .attribute(Name, AttributeType::String);
    ASSERT_NO_FATAL_FAILURE(useOwnModel(builder));
    ManagedObject *board = make(*context, QStringLiteral("Board"), QStringLiteral("b"));
    for (const char *name : { "p1", "p2" })
        board->addToMany(QStringLiteral("pins"),
                         make(*context, QStringLiteral("Pin"), QString::fromLatin1(name)));
    save(*context);

    // Neither round saves, so both start from the same stored board with p1 and p2, each in a
    // context of its own. Only the second round reads the pins before one is deleted.
    for (const bool read : { false, true }) {
        SCOPED_TRACE(read ? "read" : "never read");
        auto here = makeContext();
        UndoManager undo;
        here->setUndoManager(&undo);
        const auto boards = here->fetch(FetchRequest(QStringLiteral("Board")));
        ASSERT_TRUE(boards && boards->size() == 1);
        ManagedObject *owner = boards->first();
        ASSERT_EQ(owner->stringValue(Name), QStringLiteral("b")); // loaded, its pins not read
        if (read) {
            ASSERT_EQ(owner->toMany(QStringLiteral("pins")).size(), 2);
        }
        // Only p1 is fetched, by its name, so in the unread round the board's own list of pins has
        // still not been asked for when the pin goes.
        const auto pins = here->fetch(
            FetchRequest(QStringLiteral("Pin"), *Predicate::parse(QStringLiteral("name == 'p1'"))));
        ASSERT_TRUE(pins && pins->size() == 1);
        ChangeRecorder recorder(here.get());
        here->deleteObject(pins->first());
        here->processPendingChanges();
        EXPECT_TRUE(owner->isUpdated());
        ASSERT_FALSE(recorder.records.isEmpty());
        EXPECT_TRUE(recorder.records.last().updated.contains(QStringLiteral("b")));
        // The stored rows still link the board to p1, since nothing was saved. An empty answer
        // shows that the fetch judges the board by its pending state and not by its row.
        const auto holding = here->fetch(FetchRequest(
            QStringLiteral("Board"), *Predicate::parse(QStringLiteral("ANY pins.name == 'p1'"))));
        ASSERT_TRUE(holding);
        EXPECT_TRUE(holding->isEmpty());
        EXPECT_EQ(owner->toMany(QStringLiteral("pins")).size(), 1);
        // One undo takes back the deletion together with the change it made to the board. The list
        // is back at two, and no object is left that a save would write.
        undo.undo();
        EXPECT_EQ(owner->toMany(QStringLiteral("pins")).size(), 2);
        EXPECT_FALSE(here->hasChanges());
        // The undo manager is declared after the context and so is destroyed before it. Taking it
        // out here keeps the context from holding a pointer to an object that is gone.
        here->setUndoManager(nullptr);
    }
}

// A deleted object keeps naming what its relationships without inverse name, read or still
// held as an ID: the objects named are not changed, the undo brings it back with them, and
// the deletion saved from a child removes only its row.
TEST_F(ContextTest, ADeletedObjectKeepsWhatItsRelationshipsWithoutInverseName)
{
    // The document names the color, and the color has no relationship back. The document is what
    // gets deleted, the reverse of the cases where the color goes.
    ManagedObject *colour = make(*context, QStringLiteral("Color"));
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    document->setToOne(QStringLiteral("color"), colour);
    save(*context);
    // The loops below and the child work in other contexts, so they find the two objects by ID.
    // The IDs are taken after the save and stay the same for every context.
    const ObjectID documentID = document->objectID(), colourID = colour->objectID();

    for (const bool read : { false, true }) {
        SCOPED_TRACE(read ? "read" : "held as an ID");
        auto here = makeContext();
        UndoManager undo;
        here->setUndoManager(&undo);
        ManagedObject *gone = here->objectWithID(documentID);
        ASSERT_EQ(gone->stringValue(Name), QStringLiteral("d")); // the row, not the colour
        // In the second round the to-one is resolved to an object before the deletion; in the
        // first it is still only the ID that came with the row. Both must give the same answers
        // afterwards.
        if (read) {
            ASSERT_EQ(gone->toOne(QStringLiteral("color"))->objectID(), colourID);
        }
        here->deleteObject(gone);
        here->processPendingChanges();
        ASSERT_TRUE(gone->isDeleted());
        // Asked of the deleted document, the to-one gives a live object with the stored color's
        // ID. That object must not count as updated, for the deletion changed nothing in its row.
        ManagedObject *named = gone->toOne(QStringLiteral("color"));
        ASSERT_TRUE(named);
        EXPECT_EQ(named->objectID(), colourID);
        EXPECT_FALSE(named->isUpdated());
        undo.undo();
        EXPECT_FALSE(gone->isDeleted());
        // Compared as pointers: after the undo the document names the very object it named while
        // it was deleted, not another one for the same row.
        EXPECT_EQ(gone->toOne(QStringLiteral("color")), named);
        EXPECT_FALSE(here->hasChanges());
        here->setUndoManager(nullptr);
    }

    // The same deletion arrives from a child this time. The fixture's context has the document
    // with its color read, and it must keep naming it once the child's save has marked it deleted.
    auto child = makeChild(context);
    child->performAndWait([&] {
        child->deleteObject(child->objectWithID(documentID));
        save(*child);
    });
    context->processPendingChanges();
    EXPECT_TRUE(document->isDeleted());
    EXPECT_EQ(document->toOne(QStringLiteral("color")), colour);
    save(*context);
    EXPECT_TRUE(storedNames(QStringLiteral("Document")).isEmpty());
    // A fresh context counts the colors in the store: the document's row is gone and the one color
    // row is still there.
    const auto colours = makeContext()->fetch(FetchRequest(QStringLiteral("Color")));
    ASSERT_TRUE(colours);
    EXPECT_EQ(colours->size(), 1);
}

// Deletions saved from a child among other changes: in the parent the deleted objects leave
// each owner's list (an ordered one keeps its order) and keep the ends they named, whether the
// parent had read those ends or still held them as IDs; one undo brings every list back in its
// order, and the save then writes exactly the child's changes.
TEST_F(ContextTest, AChildsDeletionsAmongOtherChangesLeaveEachOwnersListWhole)
{
    // Three links of a quotation and a code form unordered lists, three terms under one top term
    // form an ordered one. The middle one of each, l2 and t2, will be deleted, so that a wrong
    // position would show in the ordered list.
    const QString Links = QStringLiteral("links"), SubTerms = QStringLiteral("subTerms");
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    ManagedObject *code = make(*context, QStringLiteral("Code"), QStringLiteral("c"));
    ManagedObject *top = make(*context, QStringLiteral("Term"), QStringLiteral("top"));
    QHash<QString, ObjectID> ids;
    for (const char *name : { "l1", "l2", "l3" }) {
        ManagedObject *link = make(*context, QStringLiteral("CodeLink"), QString::fromLatin1(name));
        link->setToOne(QStringLiteral("quotation"), quotation);
        link->setToOne(QStringLiteral("code"), code);
        ids.insert(QString::fromLatin1(name), link->objectID());
    }
    for (const char *name : { "t1", "t2", "t3" }) {
        ManagedObject *term = make(*context, QStringLiteral("Term"), QString::fromLatin1(name));
        top->addToMany(SubTerms, term);
        ids.insert(QString::fromLatin1(name), term->objectID());
    }
    save(*context);
    const ObjectID quotationID = quotation->objectID(), codeID = code->objectID(),
                   topID = top->objectID();
    // Keeps the order in which the relationship gives its members; used as it is for the ordered
    // sub-terms only.
    const auto namesOf = [](const QList<ManagedObject *> &objects) {
        QStringList result;
        for (ManagedObject *object : objects)
            result.append(object->stringValue(Name));
        return result;
    };
    // The links have no order to rely on, so their names are sorted before they are compared.
    const auto sortedNamesOf = [&](const QList<ManagedObject *> &objects) {
        QStringList result = namesOf(objects);
        result.sort();
        return result;
    };

    for (const bool endsRead : { false, true }) {
        SCOPED_TRACE(endsRead ? "ends read in the parent" : "ends held as IDs in the parent");
        auto here = makeContext();
        // This manager belongs to the parent of the child made below. The undo and redo that
        // follow are therefore steps of the parent, taken over a change that was made in the
        // child.
        UndoManager undo;
        here->setUndoManager(&undo);
        ManagedObject *owner = here->objectWithID(quotationID);
        ManagedObject *theCode = here->objectWithID(codeID);
        ManagedObject *theTop = here->objectWithID(topID);
        // Reading the lists registers every member in this context. The lookups below use
        // objectRegisteredForID() and rely on that, as it gives nothing for an ID the context has
        // not met.
        ASSERT_EQ(
            sortedNamesOf(owner->toMany(Links)),
            (QStringList { QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3") }));
        ASSERT_EQ(theCode->toMany(Links).size(), 3);
        ASSERT_EQ(
            namesOf(theTop->toMany(SubTerms)),
            (QStringList { QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3") }));
        ManagedObject *gone = here->objectRegisteredForID(ids.value(QStringLiteral("l2")));
        ManagedObject *goneTerm = here->objectRegisteredForID(ids.value(QStringLiteral("t2")));
        ASSERT_TRUE(gone && goneTerm);
        // Their rows are read: the to-ones are held as IDs until read.
        ASSERT_EQ(gone->stringValue(Name), QStringLiteral("l2"));
        ASSERT_EQ(goneTerm->stringValue(Name), QStringLiteral("t2"));
        // Only one round resolves the ends of l2 and t2. In the other the parent holds them as IDs
        // when the child's save arrives and has to match them with the owners it has loaded.
        if (endsRead) {
            ASSERT_EQ(gone->toOne(QStringLiteral("quotation")), owner);
            ASSERT_EQ(gone->toOne(QStringLiteral("code")), theCode);
            ASSERT_EQ(goneTerm->toOne(QStringLiteral("superTerm")), theTop);
        }
        // Whatever was registered so far is dropped, so the single undo below can only be that of
        // the child's save.
        undo.removeAllActions();

        auto child = makeChild(here);
        // The child makes four kinds of change in one save: two deletions, a rename of an owner
        // whose list also loses a member, and a new link l4 joining the same two lists that lose
        // l2.
        child->performAndWait([&] {
            child->deleteObject(child->objectWithID(ids.value(QStringLiteral("l2"))));
            child->deleteObject(child->objectWithID(ids.value(QStringLiteral("t2"))));
            ManagedObject *theirs = child->objectWithID(quotationID);
            theirs->setValue(Name, QStringLiteral("renamed"));
            ManagedObject *added = make(*child, QStringLiteral("CodeLink"), QStringLiteral("l4"));
            added->setToOne(QStringLiteral("quotation"), theirs);
            added->setToOne(QStringLiteral("code"), child->objectWithID(codeID));
            save(*child);
        });
        here->processPendingChanges();

        EXPECT_TRUE(gone->isDeleted());
        EXPECT_TRUE(goneTerm->isDeleted());
        EXPECT_EQ(owner->stringValue(Name), QStringLiteral("renamed"));
        // From l1, l2, l3 the list loses l2 and gains l4. The quotation and the code must both
        // show this, since each link stands in both lists.
        const QStringList after { QStringLiteral("l1"), QStringLiteral("l3"),
                                  QStringLiteral("l4") };
        EXPECT_EQ(sortedNamesOf(owner->toMany(Links)), after);
        EXPECT_EQ(sortedNamesOf(theCode->toMany(Links)), after);
        EXPECT_EQ(namesOf(theTop->toMany(SubTerms)),
                  (QStringList { QStringLiteral("t1"), QStringLiteral("t3") }));
        // The deleted link keeps its own attribute values, while its to-ones to the quotation and
        // the code, which live on without it, are expected to read nil. The deleted term is held
        // to the same for its super-term.
        EXPECT_EQ(gone->stringValue(Name), QStringLiteral("l2"));
        EXPECT_EQ(gone->toOne(QStringLiteral("quotation")), nullptr);
        EXPECT_EQ(gone->toOne(QStringLiteral("code")), nullptr);
        EXPECT_EQ(goneTerm->toOne(QStringLiteral("superTerm")), nullptr);
        // Checks the other direction for each remaining member, the new one included: a list could
        // have the right names while a member still points elsewhere.
        for (ManagedObject *member : owner->toMany(Links)) {
            EXPECT_EQ(member->toOne(QStringLiteral("quotation")), owner);
            EXPECT_EQ(member->toOne(QStringLiteral("code")), theCode);
        }

        // One undo must cover the whole merged save. It restores the name q, takes out l4 and puts
        // t2 back between t1 and t3, not at the end.
        undo.undo();
        here->processPendingChanges();
        EXPECT_FALSE(gone->isDeleted());
        EXPECT_FALSE(goneTerm->isDeleted());
        EXPECT_EQ(owner->stringValue(Name), QStringLiteral("q"));
        EXPECT_EQ(
            sortedNamesOf(owner->toMany(Links)),
            (QStringList { QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3") }));
        EXPECT_EQ(theCode->toMany(Links).size(), 3);
        EXPECT_EQ(
            namesOf(theTop->toMany(SubTerms)),
            (QStringList { QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3") }));
        EXPECT_EQ(gone->toOne(QStringLiteral("quotation")), owner);
        EXPECT_EQ(gone->toOne(QStringLiteral("code")), theCode);
        EXPECT_EQ(goneTerm->toOne(QStringLiteral("superTerm")), theTop);
        // The parent never wrote the child's changes to the store, so with them undone it stands
        // where the rows stand and has nothing to save.
        EXPECT_FALSE(here->hasChanges());

        undo.redo();
        here->processPendingChanges();
        EXPECT_TRUE(gone->isDeleted());
        EXPECT_EQ(sortedNamesOf(owner->toMany(Links)), after);
        EXPECT_EQ(namesOf(theTop->toMany(SubTerms)),
                  (QStringList { QStringLiteral("t1"), QStringLiteral("t3") }));
        // Only the last round saves. Saving in the first would remove l2 and t2 from the store,
        // and the second round needs them there to begin.
        if (endsRead) {
            save(*here);
            // Asked through Link, the entity that CodeLink objects are also fetched by. Three rows
            // are left: l1, l3 and l4.
            EXPECT_EQ(storedNames(QStringLiteral("Link")).size(), 3);
            EXPECT_EQ(storedNames(QStringLiteral("Link"), QStringLiteral("name == 'l2'")),
                      QStringList());
            EXPECT_EQ(storedNames(QStringLiteral("Quotation")),
                      QStringList { QStringLiteral("renamed") });
            // A context that has loaded nothing reads the top term's list from the store, which
            // shows that the saved order is t1, t3.
            auto reader = makeContext();
            ManagedObject *storedTop = reader->objectWithID(topID);
            EXPECT_EQ(namesOf(storedTop->toMany(SubTerms)),
                      (QStringList { QStringLiteral("t1"), QStringLiteral("t3") }));
        }
        here->setUndoManager(nullptr);
    }
}

// A save of many more objects than one visit of them looks ahead (links deleted, terms
// inserted, quotations renamed), here or through a child: every object leaves the save
// saved and is named once by the notification, the deleted ones leave the registry, and the
// owners' lists, the store, an undo and a redo agree.
TEST_F(ContextTest, ALargeSaveLeavesEveryObjectSavedAndNamedOnce)
{
    // 40 quotations with 3 links each make 120 deletions, 40 insertions of terms and 41 updates in
    // one save, far more than the few objects of the other tests.
    constexpr int Quotations = 40, LinksEach = 3;
    const QString Links = QStringLiteral("links");
    // Names are sorted but not made unique, so an object listed twice by a notification makes the
    // list longer than the expected one and fails the comparison.
    const auto namesIn = [](const Notification &notification, const QString &key) {
        QStringList names;
        for (ManagedObject *object : objectsInNotification(notification, key))
            names.append(label(object));
        names.sort();
        return names;
    };
    for (const bool throughChild : { false, true }) {
        SCOPED_TRACE(throughChild ? "through a child" : "here");
        // The two rounds share one store. The letter in front of each name keeps the second
        // round's queries from counting what the first has left there.
        const QString round = throughChild ? QStringLiteral("b") : QStringLiteral("a");
        QList<ObjectID> quotationIDs, linkIDs;
        QStringList linkNames, termNames, quotationNames;
        ManagedObject *code = make(*context, QStringLiteral("Code"), round + u"-code"_s);
        for (int q = 0; q < Quotations; ++q) {
            ManagedObject *quotation
                = make(*context, QStringLiteral("Quotation"), u"%1-q%2"_s.arg(round).arg(q));
            quotationIDs.append(quotation->objectID());
            for (int k = 0; k < LinksEach; ++k) {
                const QString name = u"%1-l%2-%3"_s.arg(round).arg(q).arg(k);
                ManagedObject *link = make(*context, QStringLiteral("CodeLink"), name);
                link->setToOne(QStringLiteral("quotation"), quotation);
                link->setToOne(QStringLiteral("code"), code);
                linkIDs.append(link->objectID());
                linkNames.append(name);
            }
            termNames.append(u"%1-t%2"_s.arg(round).arg(q));
            quotationNames.append(u"%1-r%2"_s.arg(round).arg(q));
        }
        save(*context);
        const ObjectID codeID = code->objectID();
        linkNames.sort();
        termNames.sort();
        // Besides the 40 renamed quotations the code is expected among the updated objects:
        // nothing writes to it, but it loses all 120 members of its links.
        QStringList updatedNames = quotationNames + QStringList { round + u"-code"_s };
        updatedNames.sort();

        auto here = makeContext();
        UndoManager undo;
        here->setUndoManager(&undo);
        QList<ManagedObject *> owners;
        for (const ObjectID &id : std::as_const(quotationIDs)) {
            owners.append(here->objectWithID(id));
            // Reading each owner's list registers its 3 links, so the lookup of all 120 links
            // below finds every one and the lists have something to lose.
            ASSERT_EQ(owners.last()->toMany(Links).size(), LinksEach);
        }
        ManagedObject *theCode = here->objectWithID(codeID);
        ASSERT_EQ(theCode->toMany(Links).size(), Quotations * LinksEach);
        QList<ManagedObject *> links;
        for (const ObjectID &id : std::as_const(linkIDs))
            links.append(here->objectRegisteredForID(id));
        // A missing link would be a null pointer in the list and crash the later checks; stopping
        // here says plainly that one was not registered.
        ASSERT_FALSE(links.contains(nullptr));
        undo.removeAllActions();

        // The whole change, written once and run either in the context itself or in its child. It
        // works by ID, so each context changes its own objects.
        const auto clear = [&](ManagedObjectContext &where) {
            for (const ObjectID &id : std::as_const(linkIDs))
                where.deleteObject(where.objectWithID(id));
            for (int q = 0; q < Quotations; ++q) {
                make(where, QStringLiteral("Term"), termNames.at(q));
                where.objectWithID(quotationIDs.at(q))->setValue(Name, quotationNames.at(q));
            }
        };
        // Set on the context that writes to the store. It must record one save in either round,
        // also when the changes came up from a child.
        ChangeRecorder saved(here.get(), NSManagedObjectContextDidSaveNotification);
        if (throughChild) {
            auto child = makeChild(here);
            ChangeRecorder childSaved(child.get(), NSManagedObjectContextDidSaveNotification);
            child->performAndWait([&] {
                clear(*child);
                save(*child);
                EXPECT_FALSE(child->hasChanges());
                // After the save the child has to be empty in every sense: no pending changes in
                // any of its three lists, and the deleted links no longer found by their IDs.
                EXPECT_TRUE(child->insertedObjects().isEmpty());
                EXPECT_TRUE(child->updatedObjects().isEmpty());
                EXPECT_TRUE(child->deletedObjects().isEmpty());
                for (const ObjectID &id : std::as_const(linkIDs))
                    EXPECT_EQ(child->objectRegisteredForID(id), nullptr);
            });
            // The child's save posts its own notification, which names the same 120, 40 and 41
            // objects as the parent's does later when it writes to the store.
            ASSERT_EQ(childSaved.notifications.size(), 1);
            const Notification &pushed = childSaved.notifications.first();
            EXPECT_EQ(namesIn(pushed, NSDeletedObjectsKey), linkNames);
            EXPECT_EQ(namesIn(pushed, NSInsertedObjectsKey), termNames);
            EXPECT_EQ(namesIn(pushed, NSUpdatedObjectsKey), updatedNames);
            here->processPendingChanges();
        } else {
            clear(*here);
            here->processPendingChanges();
        }
        // Holds before anything is written, in both rounds: the parent marks its own link objects
        // as deleted, whether it deleted them itself or took that from the child.
        for (ManagedObject *link : std::as_const(links))
            EXPECT_TRUE(link->isDeleted());
        save(*here);

        EXPECT_FALSE(here->hasChanges());
        EXPECT_TRUE(here->insertedObjects().isEmpty());
        EXPECT_TRUE(here->updatedObjects().isEmpty());
        EXPECT_TRUE(here->deletedObjects().isEmpty());
        ASSERT_EQ(saved.notifications.size(), 1);
        const Notification &stored = saved.notifications.first();
        EXPECT_EQ(namesIn(stored, NSDeletedObjectsKey), linkNames);
        EXPECT_EQ(namesIn(stored, NSInsertedObjectsKey), termNames);
        EXPECT_EQ(namesIn(stored, NSUpdatedObjectsKey), updatedNames);
        // The IDs of the deleted objects are also sent as a list under a key of their own. Its
        // length of 120 shows that none is missing and none is named twice.
        EXPECT_EQ(stored.userInfo.value(NSDeletedObjectIDsKey).value<QList<ObjectID>>().size(),
                  linkIDs.size());
        // Only after the save do the deleted links leave the registry. The pointers in the local
        // list stay usable, as the undo below shows by reading them.
        for (const ObjectID &id : std::as_const(linkIDs))
            EXPECT_EQ(here->objectRegisteredForID(id), nullptr);
        for (ManagedObject *owner : std::as_const(owners))
            EXPECT_TRUE(owner->toMany(Links).isEmpty());
        EXPECT_TRUE(theCode->toMany(Links).isEmpty());
        const QString ofRound = u"name BEGINSWITH '%1-'"_s.arg(round);
        EXPECT_TRUE(storedNames(QStringLiteral("Link"), ofRound).isEmpty());
        EXPECT_EQ(storedNames(QStringLiteral("Term"), ofRound).size(), Quotations);

        // Undone after the save, the changes become new unsaved ones in the opposite direction:
        // the links are alive again, the terms go and the old names return.
        undo.undo();
        here->processPendingChanges();
        for (ManagedObject *link : std::as_const(links))
            EXPECT_FALSE(link->isDeleted());
        for (qsizetype q = 0; q < owners.size(); ++q) {
            EXPECT_EQ(owners.at(q)->toMany(Links).size(), LinksEach);
            EXPECT_EQ(owners.at(q)->stringValue(Name), u"%1-q%2"_s.arg(round).arg(q));
        }
        EXPECT_EQ(theCode->toMany(Links).size(), Quotations * LinksEach);
        // The save after the undo has to insert rows for objects whose rows were deleted. The
        // store then holds the 120 links again and none of the round's terms.
        save(*here);
        EXPECT_EQ(storedNames(QStringLiteral("Link"), ofRound), linkNames);
        EXPECT_TRUE(storedNames(QStringLiteral("Term"), ofRound).isEmpty());

        // The redo runs against the store as the undo's save left it, so it deletes the links a
        // second time and brings back the terms, and a third save writes that.
        undo.redo();
        here->processPendingChanges();
        for (ManagedObject *owner : std::as_const(owners))
            EXPECT_TRUE(owner->toMany(Links).isEmpty());
        save(*here);
        EXPECT_FALSE(here->hasChanges());
        EXPECT_TRUE(storedNames(QStringLiteral("Link"), ofRound).isEmpty());
        EXPECT_EQ(storedNames(QStringLiteral("Term"), ofRound), termNames);
        here->setUndoManager(nullptr);
    }
}

// Saves of as many objects as fall on either side of each stage of the save walks' read-ahead,
// here and through a child: every object leaves its save saved and named once, and the store
// holds what was saved.
TEST_F(ContextTest, SavesAroundTheReadAheadSizesLeaveEveryObjectSaved)
{
    const QString Links = QStringLiteral("links");
    int round = 0;
    // The sizes come in pairs, n and n + 1, around 1, 6, 12, 18 and 24, so that a slip at one
    // boundary shows in one of the two and not in the other.
    for (const int count : { 1, 2, 6, 7, 12, 13, 18, 19, 24, 25 }) {
        for (const bool throughChild : { false, true }) {
            // Each of the 20 rounds gets its own prefix in the shared store. The dash closes the
            // number: a search for names beginning with "s1-" does not find those of round 10,
            // which begin with "s10-".
            const QString prefix = u"s%1-"_s.arg(++round);
            SCOPED_TRACE(prefix.toStdString() + (throughChild ? " through a child" : " here"));
            QList<ObjectID> quotationIDs, linkIDs;
            for (int i = 0; i < count; ++i) {
                ManagedObject *quotation
                    = make(*context, QStringLiteral("Quotation"), u"%1q%2"_s.arg(prefix).arg(i));
                ManagedObject *link
                    = make(*context, QStringLiteral("CodeLink"), u"%1l%2"_s.arg(prefix).arg(i));
                link->setToOne(QStringLiteral("quotation"), quotation);
                quotationIDs.append(quotation->objectID());
                linkIDs.append(link->objectID());
            }
            save(*context);

            auto here = makeContext();
            // For every i one link goes, one term comes and one quotation is renamed, so each of
            // the three lists of the save has exactly count entries.
            const auto change = [&](ManagedObjectContext &where) {
                for (int i = 0; i < count; ++i) {
                    where.deleteObject(where.objectWithID(linkIDs.at(i)));
                    make(where, QStringLiteral("Term"), u"%1t%2"_s.arg(prefix).arg(i));
                    where.objectWithID(quotationIDs.at(i))
                        ->setValue(Name, u"%1r%2"_s.arg(prefix).arg(i));
                }
            };
            ChangeRecorder saved(here.get(), NSManagedObjectContextDidSaveNotification);
            if (throughChild) {
                auto child = makeChild(here);
                child->performAndWait([&] {
                    change(*child);
                    save(*child);
                    EXPECT_FALSE(child->hasChanges());
                });
                // The child's save has only reached the parent so far. Processing here closes that
                // batch before the parent writes it to the store.
                here->processPendingChanges();
            } else {
                change(*here);
            }
            save(*here);
            EXPECT_FALSE(here->hasChanges());
            ASSERT_EQ(saved.notifications.size(), 1);
            const Notification &stored = saved.notifications.first();
            // Each quotation is renamed and also loses its link, yet it must be listed once. With
            // 7 objects of each kind the three sizes are 7, 7 and 7.
            EXPECT_EQ(objectsInNotification(stored, NSInsertedObjectsKey).size(), count);
            EXPECT_EQ(objectsInNotification(stored, NSUpdatedObjectsKey).size(), count);
            EXPECT_EQ(objectsInNotification(stored, NSDeletedObjectsKey).size(), count);
            for (const ObjectID &id : std::as_const(linkIDs))
                EXPECT_EQ(here->objectRegisteredForID(id), nullptr);
            for (const ObjectID &id : std::as_const(quotationIDs))
                EXPECT_TRUE(here->objectWithID(id)->toMany(Links).isEmpty());
            const QString ofRound = u"name BEGINSWITH '%1'"_s.arg(prefix);
            EXPECT_TRUE(storedNames(QStringLiteral("Link"), ofRound).isEmpty());
            EXPECT_EQ(storedNames(QStringLiteral("Term"), ofRound).size(), count);
            // Searched with the letter r after the prefix, which only the new names have, so a
            // quotation left with its old name would be missing from the count.
            EXPECT_EQ(
                storedNames(QStringLiteral("Quotation"), u"name BEGINSWITH '%1r'"_s.arg(prefix))
                    .size(),
                count);
        }
    }
}

// Many new objects, every third deleted again one by one with a count between the deletions,
// then the deletions undone and redone: the context lists and counts exactly the objects still
// new at each point, and its save writes exactly those.
TEST_F(ContextTest, NewObjectsDeletedAgainAmongManyLeaveExactlyTheRestToSave)
{
    // Of 60 new objects those at 0, 3, 6 and so on are deleted again, 20 in all, which leaves 40.
    constexpr int Made = 60;
    auto here = makeContext();
    UndoManager undo;
    here->setUndoManager(&undo);
    const FetchRequest quotations(QStringLiteral("Quotation"));
    const auto namesOf = [](const QList<ManagedObject *> &objects) {
        QStringList names;
        for (ManagedObject *object : objects)
            names.append(label(object));
        names.sort();
        return names;
    };
    QList<ManagedObject *> made;
    QStringList all, kept;
    for (int i = 0; i < Made; ++i) {
        // The number is padded to two digits, n00 to n59, so that sorting the names as text gives
        // the order in which the objects were made, and the lists built here need no sorting.
        const QString name = u"n%1"_s.arg(i, 2, 10, QChar(u'0'));
        made.append(make(*here, QStringLiteral("Quotation"), name));
        all.append(name);
        if (i % 3 != 0)
            kept.append(name);
        // A count at every seventh insertion, with more to follow, makes sure that an earlier
        // answer is not reused: after i = 7 it must be 8, after i = 14 it must be 15.
        if (i % 7 == 0)
            EXPECT_EQ(*here->count(quotations), i + 1);
    }
    here->processPendingChanges();
    // The insertions are dropped from the undo stack, so undoing everything below brings back the
    // deleted objects but does not remove the made ones.
    undo.removeAllActions();
    int left = Made;
    for (int i = 0; i < Made; i += 3) {
        here->deleteObject(made.at(i));
        // Processing after each deletion makes each a batch of its own, so there are many undo
        // steps, and the count runs down from 59 to 40 one at a time.
        here->processPendingChanges();
        EXPECT_EQ(*here->count(quotations), --left) << i;
    }
    EXPECT_EQ(namesOf(here->insertedObjects()), kept);
    // None of these objects was ever stored. Deleting one simply takes it out of the inserted
    // objects; there is no row whose deletion a save would have to write.
    EXPECT_TRUE(here->deletedObjects().isEmpty());

    // All deletions are undone, however many steps they form. The inserted objects must then be
    // all 60 names, each once.
    while (undo.canUndo())
        undo.undo();
    here->processPendingChanges();
    EXPECT_EQ(namesOf(here->insertedObjects()), all);
    EXPECT_EQ(*here->count(quotations), Made);
    while (undo.canRedo())
        undo.redo();
    here->processPendingChanges();
    EXPECT_EQ(namesOf(here->insertedObjects()), kept);
    EXPECT_EQ(*here->count(quotations), kept.size());

    save(*here);
    EXPECT_FALSE(here->hasChanges());
    // The store gets the 40 kept names and none of the objects that were deleted, restored and
    // deleted again.
    EXPECT_EQ(storedNames(QStringLiteral("Quotation")), kept);
    here->setUndoManager(nullptr);
}

// Two objects that name each other deleted in one batch, either first: each deleted object keeps
// the ends it named when it was deleted, whichever went first and whether the parent had read
// those ends; the live ones lose them, the notification lists both, and one undo brings both back
// linked as before (the save then writes both deletions).
TEST_F(ContextTest, ObjectsDeletedTogetherKeepTheirEndsWhicheverGoesFirst)
{
    // Link x joins quotation q and code c; link z joins q2 and the same code. After x and q are
    // deleted, the code and z remain to show what happens to the live side.
    const QString Links = QStringLiteral("links"), QuotationKey = QStringLiteral("quotation");
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    ManagedObject *otherQuotation
        = make(*context, QStringLiteral("Quotation"), QStringLiteral("q2"));
    ManagedObject *code = make(*context, QStringLiteral("Code"), QStringLiteral("c"));
    ManagedObject *link = make(*context, QStringLiteral("CodeLink"), QStringLiteral("x"));
    link->setToOne(QuotationKey, quotation);
    link->setToOne(QStringLiteral("code"), code);
    ManagedObject *kept = make(*context, QStringLiteral("CodeLink"), QStringLiteral("z"));
    kept->setToOne(QuotationKey, otherQuotation);
    kept->setToOne(QStringLiteral("code"), code);
    save(*context);
    const ObjectID quotationID = quotation->objectID(), codeID = code->objectID(),
                   linkID = link->objectID(), keptID = kept->objectID();

    struct Case
    {
        const char *name;
        // Whether the link is deleted before its quotation; the order decides which of the two is
        // already deleted when the other follows.
        bool linkFirst;
        // Whether the deletions are made in a child and reach the tested context by its save, and
        // not directly.
        bool throughChild;
    };
    const Case cases[] = {
        { "the link first, here", true, false },
        { "the quotation first, here", false, false },
        { "the link first, in a child", true, true },
        { "the quotation first, in a child", false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        UndoManager undo;
        here->setUndoManager(&undo);
        ChangeRecorder recorder(here.get());
        ManagedObject *theLink = here->objectWithID(linkID);
        // Reading one attribute loads the row. The link's quotation and code are known as IDs
        // only, and no list of either has been read.
        ASSERT_EQ(theLink->stringValue(Name), QStringLiteral("x")); // its ends held as IDs
        ManagedObject *theKept = here->objectWithID(keptID);
        ASSERT_EQ(theKept->stringValue(Name), QStringLiteral("z"));
        undo.removeAllActions();

        // Both objects are fetched by ID before the first deletion, so the second one is in hand
        // whatever the first deletion leads to.
        const auto deleteBoth = [&](ManagedObjectContext &in) {
            ManagedObject *l = in.objectWithID(linkID), *q = in.objectWithID(quotationID);
            in.deleteObject(c.linkFirst ? l : q);
            in.deleteObject(c.linkFirst ? q : l);
        };
        if (c.throughChild) {
            auto child = makeChild(here);
            child->performAndWait([&] {
                deleteBoth(*child);
                save(*child);
            });
        } else {
            deleteBoth(*here);
        }
        here->processPendingChanges();

        // Found by ID in the registry and not kept from before. Both must be registered by now,
        // even in the rounds where only the child touched the quotation.
        ManagedObject *theQuotation = here->objectRegisteredForID(quotationID);
        ManagedObject *theCode = here->objectRegisteredForID(codeID);
        ASSERT_TRUE(theQuotation && theCode);
        EXPECT_TRUE(theLink->isDeleted());
        EXPECT_TRUE(theQuotation->isDeleted());
        // Link and quotation were deleted together, so each still names the other: the to-one
        // gives q and q's list gives x. The live code has dropped x and kept z.
        EXPECT_EQ(theLink->toOne(QuotationKey), theQuotation);
        EXPECT_EQ(theQuotation->toMany(Links), QList<ManagedObject *> { theLink });
        EXPECT_EQ(theCode->toMany(Links), QList<ManagedObject *> { theKept });
        ASSERT_FALSE(recorder.records.isEmpty());
        EXPECT_EQ(recorder.records.last().deleted,
                  (QSet<QString> { QStringLiteral("x"), QStringLiteral("q") }));
        // The code lost a member and so is reported as updated in the same batch that lists the
        // two deletions.
        EXPECT_TRUE(recorder.records.last().updated.contains(QStringLiteral("c")));

        undo.undo();
        here->processPendingChanges();
        EXPECT_FALSE(theLink->isDeleted());
        EXPECT_FALSE(theQuotation->isDeleted());
        EXPECT_EQ(theLink->toOne(QuotationKey), theQuotation);
        EXPECT_EQ(theLink->toOne(QStringLiteral("code")), theCode);
        EXPECT_EQ(theQuotation->toMany(Links), QList<ManagedObject *> { theLink });
        // Back to both links, x and z. The rows never changed, so after the undo there is nothing
        // to save.
        EXPECT_EQ(theCode->toMany(Links).size(), 2);
        EXPECT_FALSE(here->hasChanges());

        undo.redo();
        here->processPendingChanges();
        EXPECT_TRUE(theLink->isDeleted());
        EXPECT_TRUE(theQuotation->isDeleted());
        EXPECT_EQ(theCode->toMany(Links), QList<ManagedObject *> { theKept });
        // Only the last case writes its deletions. The earlier ones have to leave the four rows in
        // the store, because every case opens a new context on them.
        if (&c == &cases[std::size(cases) - 1]) {
            save(*here);
            EXPECT_EQ(storedNames(QStringLiteral("Link")), QStringList { QStringLiteral("z") });
            EXPECT_EQ(storedNames(QStringLiteral("Quotation")),
                      QStringList { QStringLiteral("q2") });
        } else {
            here->rollback(); // the later cases start from the stored rows
        }
        here->setUndoManager(nullptr);
    }
}

TEST_F(ContextTest, DenyRuleRefusesTheSaveAndWritesNothing)
{
    // A code that a link still uses: its rule for the links is to deny the deletion.
    ManagedObject *code = make(*context, QStringLiteral("Code"), QStringLiteral("c"));
    ManagedObject *link = make(*context, QStringLiteral("CodeLink"), QStringLiteral("k"));
    link->setToOne(QStringLiteral("code"), code);
    save(*context);
    context->deleteObject(code);
    // An unrelated insertion is pending at the same time. It would be valid by itself, so its
    // absence from the store shows that a refused save writes nothing at all.
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("new"));
    Error error;
    EXPECT_FALSE(context->save(&error));
    // A single broken rule is reported directly with its own code, without being wrapped in an
    // error that combines several.
    EXPECT_EQ(error.code(), ValidationRelationshipDeniedDeleteError);
    EXPECT_EQ(storedNames(QStringLiteral("Code")), QStringList { QStringLiteral("c") });
    EXPECT_TRUE(storedNames(QStringLiteral("Tag")).isEmpty());
    // The refused save leaves the pending state as it was: the tag is still inserted and could be
    // saved once the deletion is taken back.
    EXPECT_TRUE(tag->isInserted());
    context->rollback();
    EXPECT_FALSE(code->isDeleted());
    EXPECT_FALSE(context->hasChanges());
}

// A notification's objects: only the managed ones are read out of its sets, lists and arrays,
// whatever other objects lie among them and in whatever order the classes come.
TEST_F(ContextTest, ANotificationAnswersOnlyItsManagedObjects)
{
    // A second class that is an Object but no managed object, so that the list below mixes three
    // classes and not two.
    class Other : public Object
    {
    };
    ManagedObject *term = make(*context, QStringLiteral("Term"), QStringLiteral("t"));
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    Object plain;
    Other other;
    // The list has a plain object and the term twice each and a null in the middle. What must come
    // out is term, document, term: order and repeats kept, the rest dropped.
    const QList<Object *> mixed { &plain, term, &other, nullptr, document, &plain, term };
    const QList<ManagedObject *> managed { term, document, term };

    // The same mixture as a list of variants, the form an array of objects takes in a
    // notification's user info.
    QVariantList variants;
    for (Object *object : mixed)
        variants.append(objectVariant(object));
    const struct
    {
        const char *form;
        QVariant value;
    } forms[] = {
        { "list", QVariant::fromValue(ObjectList(mixed)) },
        { "array", variants },
    };
    for (const auto &form : forms) {
        Notification notification { NSManagedObjectContextObjectsDidChangeNotification,
                                    nullptr,
                                    { { NSUpdatedObjectsKey, form.value } } };
        EXPECT_EQ(objectsInNotification(notification, NSUpdatedObjectsKey), managed) << form.form;
        // A key the notification does not have gives an empty list and no failure.
        EXPECT_TRUE(objectsInNotification(notification, NSDeletedObjectsKey).isEmpty());
    }
    // A set keeps one entry for each object and no order. The expected answer is therefore
    // compared as a set, and the size of 2 shows that nothing was named twice.
    Notification notification {
        NSManagedObjectContextObjectsDidChangeNotification,
        nullptr,
        { { NSUpdatedObjectsKey, QVariant::fromValue(ObjectSet(mixed.cbegin(), mixed.cend())) } }
    };
    const QList<ManagedObject *> fromSet = objectsInNotification(notification, NSUpdatedObjectsKey);
    EXPECT_EQ(QSet<ManagedObject *>(fromSet.cbegin(), fromSet.cend()),
              (QSet<ManagedObject *> { term, document }));
    EXPECT_EQ(fromSet.size(), 2);
}

// Each number gives a separate type with its own runtime class, an easy way to get many classes
// that have nothing managed about them.
template<int> class Plain : public Object
{
};

// More classes than the reader keeps answers for: a managed object met again after many plain
// classes is still found, and a plain object is never taken for a managed one.
TEST_F(ContextTest, ANotificationOfManyClassesAnswersOnlyItsManagedObjects)
{
    ManagedObject *term = make(*context, QStringLiteral("Term"), QStringLiteral("t"));
    // Ten plain classes, all met between the first and the second appearance of the term.
    Plain<0> p0;
    Plain<1> p1;
    Plain<2> p2;
    Plain<3> p3;
    Plain<4> p4;
    Plain<5> p5;
    Plain<6> p6;
    Plain<7> p7;
    Plain<8> p8;
    Plain<9> p9;
    // The term stands at the first place, after all ten classes, and twice more among repeated
    // ones. Four terms must come out, and none of the repeats p0, p9, p1, p8 and p2.
    const ObjectList mixed { term, &p0,  &p1, &p2, &p3, &p4,  &p5, &p6, &p7, &p8,
                             &p9,  term, &p0, &p9, &p1, term, &p8, &p2, term };
    const Notification notification { NSManagedObjectContextObjectsDidChangeNotification,
                                      nullptr,
                                      { { NSUpdatedObjectsKey, QVariant::fromValue(mixed) } } };
    EXPECT_EQ(objectsInNotification(notification, NSUpdatedObjectsKey),
              (QList<ManagedObject *> { term, term, term, term }));
}

// --- validation ------------------------------------------------------------------------------

class Checked : public ManagedObject
{
    // A class made for the validation test. Its validator is registered for the name key, and the
    // test's model makes the objects of one entity with it.
    TAVREL_OBJECT(Checked, ManagedObject)
public:
    using ManagedObject::ManagedObject;
    // The value comes by reference: what the validator leaves in it is what gets saved. "fine "
    // passes and is stored as "fine", while a name that starts with an exclamation mark is refused
    // with the error below.
    bool validateName(QVariant &value, Error *error)
    {
        // Fetching during the save works.
        const auto count = managedObjectContext()->count(
            FetchRequest(QStringLiteral("Term"), Predicate::equal(Name, value)));
        // A failed count also refuses the value, so the test would notice if the context could not
        // be asked from inside its own save.
        if (value.toString().startsWith(u'!') || !count)
            return setError(error,
                            Error::make(CocoaErrorDomain, ManagedObjectValidationError,
                                        QStringLiteral("bad name")));
        value = value.toString().trimmed();
        return true;
    }
};

const ObjectClass &Checked::staticObjectClass()
{
    // Built on first use and kept for the life of the program; initialising a local static is done
    // once even when threads race for it.
    static const ObjectClass info = [] {
        ObjectClass built = ObjectClass::Builder<Checked>(QStringLiteral("Checked")).build();
        return built;
    }();
    return info;
}

TEST_F(ContextTest, ValidationCombinesErrorsAndWritesNothing)
{
    // The validator belongs to the test's own class, which only the test's own model makes.
    static const bool registered = [] {
        // Registered with the class and not with a model or context, hence the local static:
        // running the test again in the same process does not register it a second time.
        ManagedObject::registerKeyValidator<Checked>(Name, &Checked::validateName);
        return true;
    }();
    ASSERT_TRUE(registered);
    // A model of the test's own, so that the other tests keep making their terms with the plain
    // class.
    ObjectModel checkedModel = freshModel();
    checkedModel.registerClass(QStringLiteral("Term"), QStringLiteral("Checked"),
                               [](const EntityDescription &entity) { return new Checked(entity); });
    useModel(checkedModel);
    // The trailing space is there for the validator to remove. The stored name without it shows
    // that the changed value was written, not only accepted.
    make(*context, QStringLiteral("Term"), QStringLiteral("fine "));
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Term")), QStringList { QStringLiteral("fine") });

    // Two names the validator refuses and one tag with nothing wrong. The errors of both terms are
    // to be gathered in one, and the tag must not slip into the store alone.
    make(*context, QStringLiteral("Term"), QStringLiteral("!one"));
    make(*context, QStringLiteral("Term"), QStringLiteral("!two"));
    make(*context, QStringLiteral("Tag"), QStringLiteral("innocent"));
    Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code(), ValidationMultipleErrorsError);
    // Two entries, one for each refused name. The store still holds only the term of the earlier
    // save.
    EXPECT_EQ(error.detailedErrors().size(), 2);
    EXPECT_EQ(storedNames(QStringLiteral("Term")), QStringList { QStringLiteral("fine") });
    EXPECT_TRUE(storedNames(QStringLiteral("Tag")).isEmpty());
    // The refused objects stay pending until the rollback, so a caller could correct them and save
    // again.
    EXPECT_TRUE(context->hasChanges());
    context->rollback();
}

// A to-many's bounds hold however it changes: also when a member joins or leaves it through
// its own to-one, in the context that saves or in a child, with the owner's to-many never read.
// A context makes each object with the factory registered at the time of the insert: a class
// registered (or registered again) between inserts makes the later objects, also for entities
// that the context asked for so long ago that it forgot them.
TEST_F(ContextTest, ClassesRegisteredBetweenInsertsMakeTheLaterObjects)
{
    // The test keeps its own handle on the model after the fixture has taken it. The classes
    // registered through that handle later on take effect in the running context, which is what
    // the test needs.
    ObjectModel model = freshModel();
    useModel(model);
    QStringList made;
    // Gives a factory that notes its label and the entity before making a plain object. The label
    // is copied into it, as it outlives this call; the list is the shared one of the test.
    const auto factory = [&made](const QString &label) {
        return [&made, label](const EntityDescription &entity) {
            made.append(label + u' ' + entity.name());
            return new ManagedObject(entity);
        };
    };
    const QStringList entities { u"Tag"_s,   u"Term"_s, u"Document"_s,
                                 u"Layer"_s, u"Code"_s, u"Quotation"_s };
    // Goes through six entities, so that the one asked for first is well in the past when it is
    // asked for again.
    const auto insertEach = [&] {
        for (const QString &entity : entities)
            EXPECT_EQ(make(*context, entity)->entityName(), entity);
    };
    insertEach();
    // No class is registered yet, so the objects are made without one of the noting factories and
    // the list stays empty.
    EXPECT_TRUE(made.isEmpty());

    model.registerClass(u"Tag"_s, u"FirstTag"_s, factory(u"first"_s));
    make(*context, u"Tag"_s);
    make(*context, u"Term"_s);
    // Only the tag's class was registered in between. The term is made as before and leaves no
    // note.
    EXPECT_EQ(made, QStringList { u"first Tag"_s });

    // The tag gets a second class in place of its first, the term gets its first one. Both follow
    // inserts of the same entities, so an answer remembered from then would be wrong now.
    model.registerClass(u"Tag"_s, u"SecondTag"_s, factory(u"second"_s));
    model.registerClass(u"Term"_s, u"FirstTerm"_s, factory(u"first"_s));
    made.clear();
    insertEach();
    make(*context, u"Tag"_s);
    // The round over the six entities gives one note for the tag and one for the term, then the
    // last insert gives another for the tag. None says "first Tag", the class that was replaced.
    EXPECT_EQ(made, (QStringList { u"second Tag"_s, u"first Term"_s, u"second Tag"_s }));
    save(*context);
    // Four tags were made in all, one in each round over the entities and two singly, by three
    // different ways of making them. All are stored under the one entity.
    EXPECT_EQ(*context->count(FetchRequest(u"Tag"_s)), 4);
}

TEST_F(ContextTest, AToManysBoundsHoldWhenMembersMoveThroughTheirToOne)
{
    // An owner must have one or two members. The bounds belong to the to-many, while the test
    // moves members through their to-one only.
    ObjectModelBuilder builder(QStringLiteral("Bounded"), { QStringLiteral("1") });
    builder.entity(QStringLiteral("Owner"))
        .attribute(Name, AttributeType::String)
        .toMany(QStringLiteral("members"), QStringLiteral("Member"), QStringLiteral("owner"))
        .minCount(1)
        .maxCount(2)
        .entity(QStringLiteral("Member"))
        .attribute(Name, AttributeType::String)
        .toOne(QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("members"));
    ASSERT_NO_FATAL_FAILURE(useOwnModel(builder));
    ManagedObject *full = make(*context, QStringLiteral("Owner"), QStringLiteral("full"));
    ManagedObject *single = make(*context, QStringLiteral("Owner"), QStringLiteral("single"));
    // m1 and m2 go to "full", which is then at its upper bound, and m3 goes to "single", which is
    // at its lower one. Either owner breaks its bound with one more step.
    for (const char *name : { "m1", "m2", "m3" }) {
        ManagedObject *member = make(*context, QStringLiteral("Member"), QString::fromLatin1(name));
        member->setToOne(QStringLiteral("owner"), name[1] == '3' ? single : full);
    }
    save(*context);
    const ObjectID fullID = full->objectID();

    // Each of the four rounds must end in a refused save, so the stored rows stay as they are and
    // every round starts from the same two owners.
    for (const bool inChild : { false, true }) {
        for (const bool leaving : { false, true }) {
            SCOPED_TRACE(testing::Message()
                         << (inChild ? "child " : "main ") << (leaving ? "leaving" : "joining"));
            auto fresh = makeContext();
            auto saving = inChild ? makeChild(fresh) : fresh;
            bool saved = true;
            Error error;
            saving->performAndWait([&] {
                // Only the members are read: the owners stay faults with their to-manys unread.
                FetchRequest members(QStringLiteral("Member"),
                                     *Predicate::parse(QStringLiteral("name == %@"),
                                                       { leaving ? u"m3"_s : u"m1"_s }));
                // The one member found is all this context has loaded. The owner is then named by
                // its ID, and nothing here reads an owner's list, so the check at the save has to
                // find the stored members itself.
                const auto found = saving->fetch(members);
                ASSERT_TRUE(found && found->size() == 1);
                // Moving m3 breaks two bounds at once: "single" falls to 0 members and "full"
                // rises to 3. The joining case breaks only the upper one, with m4 as third member
                // of "full".
                if (leaving) // "single" is left without a member
                    found->first()->setToOne(QStringLiteral("owner"), saving->objectWithID(fullID));
                else { // a third member for "full", taken from nowhere
                    ManagedObject *third = saving->insertNewObject(QStringLiteral("Member"));
                    third->setValue(Name, u"m4"_s);
                    third->setToOne(QStringLiteral("owner"), saving->objectWithID(fullID));
                }
                saved = saving->save(&error);
            });
            // A child may save into its parent without an error, in which case the parent's save
            // to the store has to refuse. If the child refused already, its error is the one
            // looked at.
            if (inChild && saved)
                saved = fresh->save(&error);
            EXPECT_FALSE(saved);
            // Joining gives the error for too many members. Leaving has two owners out of bounds,
            // whose errors come combined, so both codes are accepted here.
            EXPECT_TRUE(error.code() == ValidationRelationshipExceedsMaximumCountError
                        || error.code() == ValidationMultipleErrorsError)
                << error.debugDescription().toStdString();
        }
    }
}

// --- undo ------------------------------------------------------------------------------------

TEST_F(ContextTest, UndoAndRedoRestoreValuesAndPostTheNotification)
{
    // Nothing in this test is ever saved, so undoing all the steps must lead back to an empty
    // context.
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    layer->setToOne(QStringLiteral("document"), document);
    // Closes the batch with the insertions, so that they are a step of their own and the group
    // below does not take them in.
    context->processPendingChanges();
    undo.beginUndoGrouping();
    document->setValue(Name, QStringLiteral("renamed"));
    // The layer was never stored. Undoing its deletion therefore makes it an inserted object
    // again, which is how the notification lists it.
    context->deleteObject(layer);
    undo.endUndoGrouping();
    EXPECT_TRUE(layer->isDeleted());

    ChangeRecorder recorder(context.get());
    // The context ends the batch of an undo by itself: the recorder has its record as soon as
    // undo() returns, with no call to process the changes.
    undo.undo();
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("d"));
    EXPECT_FALSE(layer->isDeleted());
    EXPECT_EQ(layer->toOne(QStringLiteral("document")), document);
    EXPECT_EQ(document->toManyCount(QStringLiteral("layers")), 1);
    ASSERT_FALSE(recorder.records.isEmpty());
    EXPECT_EQ(recorder.records.last().inserted, set({ "l" }));
    // The document is still unsaved too, but it existed before the undo, so for this batch it
    // counts as updated.
    EXPECT_EQ(recorder.records.last().updated, set({ "d" }));

    undo.redo();
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("renamed"));
    EXPECT_TRUE(layer->isDeleted());
    EXPECT_EQ(document->toManyCount(QStringLiteral("layers")), 0);

    // From the redone state two steps lead back: first the group with the rename and the deletion,
    // then the batch of insertions.
    undo.undo(); // the layer comes back
    undo.undo(); // the insertions go
    EXPECT_FALSE(context->hasChanges());
    // With the insertions undone the objects leave the registry as well, not only the list of
    // changes.
    EXPECT_TRUE(context->registeredObjects().isEmpty());
    context->setUndoManager(nullptr);
}

// A to-many large enough to be searched through an index, filled by new objects joining it
// from their to-one: its members, their order and every membership test stay right through
// changes, undo, redo and rollback (the undo steps share the members with the live value).
TEST_F(ContextTest, LargeToManyOfNewMembersThroughUndoAndRollback)
{
    // The two documents are stored and the layers are not, so the rollback at the end has to empty
    // the list completely.
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *other = make(*context, QStringLiteral("Document"), QStringLiteral("o"));
    save(*context);
    UndoManager undo;
    context->setUndoManager(&undo);
    const QString layersKey = QStringLiteral("layers"), documentKey = QStringLiteral("document");
    QList<ManagedObject *> layers;
    // Compares the list, its count and a membership test for every layer ever made. Layers that
    // are no members are tested too, so a search that still finds an old member fails.
    const auto expectLayers = [&](const QList<ManagedObject *> &expected) {
        ASSERT_EQ(document->toMany(layersKey), expected);
        EXPECT_EQ(document->toManyCount(layersKey), expected.size());
        // Deleted layers are left out of the membership test, as their name could not be relied on
        // in the message and they are covered by the comparison of the whole list.
        for (ManagedObject *layer : std::as_const(layers))
            if (!layer->isDeleted())
                EXPECT_EQ(document->toManyContains(layersKey, layer), expected.contains(layer))
                    << qPrintable(layer->stringValue(Name));
    };

    // 60 layers join through their own to-one, in one step. The document's list must hold them in
    // the order in which they joined.
    undo.beginUndoGrouping();
    for (int i = 0; i < 60; ++i) {
        layers.append(make(*context, QStringLiteral("Layer"), u"l%1"_s.arg(i)));
        layers.last()->setToOne(documentKey, document);
    }
    undo.endUndoGrouping();
    context->processPendingChanges();
    // A copy of the list as it is now, compared with after the undo below. The other list keeps
    // growing, since it serves as the collection of all layers.
    const QList<ManagedObject *> filled = layers;
    expectLayers(filled);

    // One step with three ways of changing the list: a member deleted, one moved to another
    // document and a new one appended. 60 members become 59.
    undo.beginUndoGrouping();
    context->deleteObject(layers[10]);
    layers[20]->setToOne(documentKey, other);
    layers.append(make(*context, QStringLiteral("Layer"), QStringLiteral("late")));
    document->addToMany(layersKey, layers.last());
    undo.endUndoGrouping();
    context->processPendingChanges();
    // The expected list is worked out from the old one: layers 10 and 20 fall out, "late" goes to
    // the end, and the others keep their places.
    QList<ManagedObject *> changed = filled;
    changed.removeOne(layers[10]);
    changed.removeOne(layers[20]);
    changed.append(layers.last());
    expectLayers(changed);

    undo.undo();
    expectLayers(filled);
    undo.redo();
    expectLayers(changed);
    // A rollback goes back to the stored rows and not to the last step. Document d was saved
    // without layers, so all of them go.
    context->rollback();
    EXPECT_TRUE(document->toMany(layersKey).isEmpty());
    context->setUndoManager(nullptr);
}

// A change made with no group open is a step of its own: a group opened after it does not take
// it in, so undoing the group leaves the change.
TEST_F(ContextTest, AGroupOpenedAfterAnUngroupedChangeLeavesItOut)
{
    // Saved before the undo manager is set, so that the insertion is no step and the two undos
    // below meet only the two writes.
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    save(*context);
    UndoManager undo;
    context->setUndoManager(&undo);
    // This write has not been processed when the group opens. The context has to put it into a
    // step of its own at that moment, or the group would take it along.
    document->setValue(Name, QStringLiteral("first")); // still pending
    undo.beginUndoGrouping();
    document->setValue(QStringLiteral("number"), 5);
    undo.endUndoGrouping();

    // The first undo takes back the group alone: the number is 0 again, the value an unset number
    // reads as, while the name is still "first". The second undo reaches the name.
    undo.undo();
    EXPECT_EQ(document->integerValue(QStringLiteral("number")), 0);
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("first"));
    undo.undo();
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("d"));
    context->setUndoManager(nullptr);
}

// --- child contexts --------------------------------------------------------------------------

TEST_F(ContextTest, ChildReadsUnsavedParentStateAndSavesIntoItOnly)
{
    // Nothing is saved here before the child is made, so what the child reads can only come from
    // its parent's memory.
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    layer->setToOne(QStringLiteral("document"), document);
    // The ID is taken from an object that has no row yet. It is enough for the child to find the
    // same object through the parent.
    const ObjectID documentID = document->objectID();
    context->processPendingChanges();
    auto child = makeChild(context);
    ChangeRecorder parentChanges(context.get());

    child->performAndWait([&] {
        ManagedObject *mine = child->existingObjectWithID(documentID);
        ASSERT_TRUE(mine);
        // Two objects stand for one ID, one in each context. Each belongs to the queue of its
        // context, so the child must not be handed the parent's own.
        EXPECT_NE(mine, document);
        EXPECT_EQ(mine->objectID(), documentID); // shared IDs
        EXPECT_EQ(mine->stringValue(Name), QStringLiteral("d"));
        ASSERT_EQ(mine->toManyCount(QStringLiteral("layers")), 1);
        mine->setValue(Name, QStringLiteral("from child"));
        ManagedObject *added = child->insertNewObject(QStringLiteral("Layer"));
        added->setValue(Name, QStringLiteral("l2"));
        added->setToOne(QStringLiteral("document"), mine);
        // In one save the child renames the document, adds layer l2 and deletes the only layer it
        // read from the parent, so an insert, an update and a deletion arrive together.
        child->deleteObject(mine->toMany(QStringLiteral("layers")).first());
        Error error;
        EXPECT_TRUE(child->save(&error)) << error.debugDescription().toStdString();
    });
    // The child's save stops at the parent. The store has no document until the parent itself is
    // saved below.
    EXPECT_TRUE(storedNames(QStringLiteral("Document")).isEmpty()); // not in the store yet
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("from child"));
    EXPECT_TRUE(layer->isDeleted());
    ASSERT_EQ(document->toManyCount(QStringLiteral("layers")), 1);
    EXPECT_EQ(label(document->toMany(QStringLiteral("layers")).first()), QStringLiteral("l2"));
    // The child's save gives the parent one batch, with each object under what happened to it: l2
    // inserted, the document updated, l deleted.
    ASSERT_EQ(parentChanges.records.size(), 1);
    EXPECT_EQ(parentChanges.records.at(0).inserted, set({ "l2" }));
    EXPECT_EQ(parentChanges.records.at(0).updated, set({ "from child" }));
    // The deleted layer was never stored, yet the parent reports it as deleted to its observers,
    // as it had been reported to them before as inserted.
    EXPECT_EQ(parentChanges.records.at(0).deleted, set({ "l" }));

    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Layer")), QStringList { QStringLiteral("l2") });
    EXPECT_EQ(storedNames(QStringLiteral("Document")),
              QStringList { QStringLiteral("from child") });
}

// A child's faults that fire one after another, as a loop over fetched objects fires them, read
// what the parent holds for each, however the parent holds it: loaded and changed, a fault of
// its own, not registered at all, deleted there, or gone from the store behind its back. Those
// faults of the run that come along in one visit to the parent must read the same as faults
// that fire alone.
TEST_F(ContextTest, FaultsFiringInTurnInAChildReadWhatTheParentHolds)
{
    // 600 objects are enough for several batches of faults, with the special ones placed near the
    // start, in the middle and at the very end.
    constexpr int Count = 600;
    QList<ObjectID> ids;
    for (int i = 0; i < Count; ++i)
        ids.append(make(*context, QStringLiteral("Document"), u"d%1"_s.arg(i))->objectID());
    save(*context);
    // The parent forgets its objects, so that what it holds below is only what this test puts
    // there again.
    context->reset();
    // Another context removes some rows the parent has never read.
    const QSet<int> goneFromStore { 40, 41, 300, Count - 1 };
    {
        auto other = ManagedObjectContext::make(Concurrency::PrivateQueue);
        // A coordinator of its own on the same file: the parent's coordinator takes no part in
        // this save and is not told of it.
        other->setPersistentStoreCoordinator(makeCoordinator());
        other->performAndWait([&] {
            for (const int i : goneFromStore)
                other->deleteObject(other->objectWithID(ids.at(i)));
            ASSERT_TRUE(other->save());
        });
    }
    // In the parent: some read and renamed, some deleted (unsaved), some registered as faults.
    const QSet<int> renamed { 17, 18, 100, 255, 256, 511 };
    const QSet<int> deletedInParent { 19, 257, 400 };
    for (const int i : renamed)
        context->objectWithID(ids.at(i))->setValue(Name, u"p%1"_s.arg(i));
    for (const int i : deletedInParent)
        context->deleteObject(context->objectWithID(ids.at(i)));
    for (int i = 0; i < Count; i += 7)
        context->objectWithID(ids.at(i));
    context->processPendingChanges();

    auto child = makeChild(context);
    child->performAndWait([&] {
        // All 600 are registered as faults before the first is read, so reading one can bring its
        // neighbours along.
        QList<ManagedObject *> objects;
        for (const ObjectID &id : std::as_const(ids))
            objects.append(child->objectWithID(id));
        for (int i = 0; i < Count; ++i) {
            ManagedObject *object = objects.at(i);
            // For the child it makes no difference why an object is missing: one gone from the
            // store and one deleted in the parent both read an empty name and count as deleted.
            const bool gone = goneFromStore.contains(i) || deletedInParent.contains(i);
            const QString expected
                = gone ? QString() : (renamed.contains(i) ? u"p%1"_s : u"d%1"_s).arg(i);
            EXPECT_EQ(object->stringValue(Name), expected) << "object " << i;
            EXPECT_EQ(object->isDeleted(), gone) << "object " << i;
            // An object whose row is gone must not stay a fault either, or every access would ask
            // the parent again.
            EXPECT_FALSE(object->isFault()) << "object " << i;
        }
        // What came along is as the parent has it, and a change to it is the child's own.
        objects.at(200)->setValue(Name, QStringLiteral("c200"));
        ASSERT_TRUE(child->save());
    });
    EXPECT_EQ(context->objectWithID(ids.at(200))->stringValue(Name), QStringLiteral("c200"));
    EXPECT_EQ(context->objectWithID(ids.at(201))->stringValue(Name), QStringLiteral("d201"));

    // Looking the registered faults up by ID reads the same, those gone answered as gone, and
    // the faults at the next keys come along as they do for faults that fire.
    auto lookingUp = makeChild(context);
    lookingUp->performAndWait([&] {
        QList<ManagedObject *> objects;
        for (const ObjectID &id : std::as_const(ids))
            objects.append(lookingUp->objectWithID(id));
        bool cameAlong = false;
        for (int i = 0; i < Count; ++i) {
            // Looks at an object before its own turn. If it is loaded already, the lookup of an
            // earlier one brought it along. One such case among the first hundred is enough.
            if (i > 0 && i < 100 && !objects.at(i)->isFault())
                cameAlong = true;
            Error error;
            ManagedObject *found = lookingUp->existingObjectWithID(ids.at(i), &error);
            const bool gone = goneFromStore.contains(i) || deletedInParent.contains(i);
            EXPECT_EQ(found == nullptr, gone) << "object " << i;
            // Where reading a gone object gave an empty name, the lookup gives no object and an
            // error that says the reference leads nowhere.
            if (gone) {
                EXPECT_EQ(error.code(), ManagedObjectReferentialIntegrityError) << "object " << i;
                continue;
            }
            ASSERT_EQ(found, objects.at(i));
            EXPECT_EQ(found->stringValue(Name),
                      (i == 200                  ? u"c%1"_s
                           : renamed.contains(i) ? u"p%1"_s
                                                 : u"d%1"_s)
                          .arg(i))
                << "object " << i;
        }
        EXPECT_TRUE(cameAlong) << "every lookup visited the parent alone";
    });
}

// A probe for the faults of a batch: each awake in the watched context logs its begin and end,
// reads the object's own name (which must be whole by then) and, for a link, its quotation's
// name, so that an awake fires another fault, which may bring a batch of its own.
class AwakeProbe : public ManagedObject
{
    TAVREL_OBJECT(AwakeProbe, ManagedObject)
public:
    using ManagedObject::ManagedObject;
    void awakeFromFetch() override
    {
        // The base class goes first. Only then is the log looked at, and only for the context
        // under test, so the awakes of the parents and of the comparing child leave no entry.
        ManagedObject::awakeFromFetch();
        if (managedObjectContext() != watched)
            return;
        const QString own = stringValue(Name);
        log->append(u"begin "_s + own);
        // The quotation entity has no relationship of this name, so for quotations only the begin
        // and the end are logged.
        if (entity().relationshipNamed(QStringLiteral("quotation"))) {
            // Reading the other object's name fires its fault in the middle of this awake, so its
            // own entries come to stand between this begin and this end.
            if (ManagedObject *quotation = toOne(QStringLiteral("quotation")))
                log->append(u"reads "_s + quotation->stringValue(Name));
        }
        log->append(u"end "_s + own);
    }
    // Static, because the context makes these objects itself and leaves no place to hand them a
    // log. The test sets both pointers and clears them when it ends.
    static inline QStringList *log = nullptr;
    static inline const ManagedObjectContext *watched = nullptr;
};

const ObjectClass &AwakeProbe::staticObjectClass()
{
    static const ObjectClass info
        = ObjectClass::Builder<AwakeProbe>(QStringLiteral("AwakeProbe")).build();
    return info;
}

// Faults that come along in a batch read what each would have read firing alone, at every level
// of a chain of three, with unsaved inserts, updates and deletions at each level above, rows gone
// from the store behind the chain, links of both sub-entities of one tree at neighbouring keys,
// and objects the reading child changed or deleted before: a child that fires its faults in key
// order (so that they come in batches) reads the same as one that fires them from the last key
// down (so that each fires alone), also when it runs on its own queue against a main-queue root.
// Every awake sees its object whole, runs once, and never runs inside another link's awake.
TEST_F(ContextTest, FaultsInBatchesReadWhatEachWouldReadAloneThroughAChainOfThree)
{
    ObjectModel probeModel = freshModel();
    // Links of both kinds and quotations are made as probes; the other entities keep their usual
    // class.
    for (const QString &entity : { QStringLiteral("CodeLink"), QStringLiteral("RelationLink"),
                                   QStringLiteral("Quotation") })
        probeModel.registerClass(entity, QStringLiteral("AwakeProbe"),
                                 [](const EntityDescription &e) { return new AwakeProbe(e); });
    useModel(probeModel);
    QStringList log;
    AwakeProbe::log = &log;
    // The log is a local of this test, while objects may live on in the fixture's contexts. The
    // guard also runs when an ASSERT leaves early. With no context watched, an awake returns
    // before it touches the log.
    const auto cleanUp = qScopeGuard([] {
        AwakeProbe::log = nullptr;
        AwakeProbe::watched = nullptr;
    });

    // 300 quotations and 300 links. Links are referred to by index below, and those inserted later
    // are appended, so that indexes from 300 on stand for unsaved ones.
    constexpr int Count = 300;
    QList<ObjectID> quotations, links;
    for (int i = 0; i < Count; ++i)
        quotations.append(make(*context, QStringLiteral("Quotation"), u"q%1"_s.arg(i))->objectID());
    // Each link on the quotation at the other end of the list: a link's awake fires a fault
    // that is not among the neighbours of its own.
    for (int i = 0; i < Count; ++i) {
        // The two kinds of link alternate at neighbouring keys, so a batch of neighbours always
        // mixes both entities.
        ManagedObject *link
            = make(*context, i % 2 ? QStringLiteral("CodeLink") : QStringLiteral("RelationLink"),
                   u"k%1"_s.arg(i));
        // Link 0 names quotation 299 and link 299 names quotation 0.
        link->setToOne(QStringLiteral("quotation"),
                       context->objectWithID(quotations.at(Count - 1 - i)));
        links.append(link->objectID());
    }
    save(*context);
    context->reset();
    {
        // The rows go through another coordinator after the main context was reset, so no context
        // of the chain has seen them or hears of their deletion.
        auto other = ManagedObjectContext::make(Concurrency::PrivateQueue);
        other->setPersistentStoreCoordinator(makeCoordinator());
        other->performAndWait([&] {
            for (const int i : { 30, 31, 32, 150 })
                other->deleteObject(other->objectWithID(links.at(i)));
            other->deleteObject(other->objectWithID(quotations.at(60)));
            ASSERT_TRUE(other->save());
        });
    }
    // The root: renames, deletions, links and a quotation inserted, faults of its own.
    for (const int i : { 17, 40, 41, 100 })
        context->objectWithID(links.at(i))->setValue(Name, u"root%1"_s.arg(i));
    for (const int i : { 18, 42 })
        context->deleteObject(context->objectWithID(links.at(i)));
    context->objectWithID(quotations.at(70))->setValue(Name, QStringLiteral("rootq70"));
    for (int i = 0; i < 10; ++i) {
        ManagedObject *link = make(*context, QStringLiteral("CodeLink"), u"rootnew%1"_s.arg(i));
        link->setToOne(QStringLiteral("quotation"), context->objectWithID(quotations.at(i)));
        // These ten links take the indexes 300 to 309, so the middle context can delete one of
        // them below as Count + 3.
        links.append(link->objectID());
    }
    for (int i = 0; i < Count; i += 3)
        context->objectWithID(links.at(i));
    context->processPendingChanges();

    auto middle = makeChild(context);
    // The middle context renames, deletes and inserts on top of what it sees in its parent. Its
    // ten new links take the indexes 310 to 319.
    middle->performAndWait([&] {
        for (const int i : { 19, 40, 43, 101 })
            middle->objectWithID(links.at(i))->setValue(Name, u"middle%1"_s.arg(i));
        for (const int i : { 20, 44, Count + 3 })
            middle->deleteObject(middle->objectWithID(links.at(i)));
        middle->objectWithID(quotations.at(71))->setValue(Name, QStringLiteral("middleq71"));
        for (int i = 0; i < 10; ++i) {
            ManagedObject *link
                = make(*middle, QStringLiteral("RelationLink"), u"middlenew%1"_s.arg(i));
            link->setToOne(QStringLiteral("quotation"), middle->objectWithID(quotations.at(i)));
            links.append(link->objectID());
        }
        for (int i = 1; i < Count; i += 4)
            middle->objectWithID(links.at(i));
        middle->processPendingChanges();
    });

    // What one child reads of every link, its links taken in \a order.
    const auto read
        = [&](const std::shared_ptr<ManagedObjectContext> &child, const QList<int> &order) {
              // The answers are stored by the index of the link and not in the order of reading,
              // so the runs upwards and downwards can be compared entry by entry.
              QStringList seen(links.size());
              QList<ManagedObject *> objects;
              // All quotations and links are registered as faults first. They are then read one
              // after another, so which of them come along in a batch depends only on the order of
              // reading.
              for (const ObjectID &id : std::as_const(quotations))
                  child->objectWithID(id);
              for (const ObjectID &id : std::as_const(links))
                  objects.append(child->objectWithID(id));
              // The reading child has a change and a deletion of its own, made before the loop. A
              // batch that arrives later must not write over link 21 or bring back link 45.
              objects.at(21)->setValue(Name, QStringLiteral("child21"));
              child->deleteObject(objects.at(45));
              child->processPendingChanges();
              for (const int i : order) {
                  ManagedObject *link = objects.at(i);
                  // The name is read first and fires the link's fault; the other parts of the line
                  // are then read from the loaded object.
                  const QString name = link->stringValue(Name);
                  ManagedObject *quotation = link->toOne(QStringLiteral("quotation"));
                  // A line holds the name, the entity, the quotation's name or a dash, and the two
                  // flags for deleted and fault.
                  seen[i] = u"%1 %2 %3 %4 %5"_s
                                .arg(name, link->entityName(),
                                     quotation ? quotation->stringValue(Name) : u"-"_s)
                                .arg(link->isDeleted())
                                .arg(link->isFault());
              }
              return seen;
          };
    QList<int> up, down;
    for (int i = 0; i < links.size(); ++i) {
        up.append(i);
        down.prepend(i);
    }
    QStringList alone;
    auto loneChild = makeChild(middle);
    // The comparison run goes from the last link to the first, in a child of its own. No context
    // is watched yet, so its awakes are not logged.
    loneChild->performAndWait([&] { alone = read(loneChild, down); });

    enum class Run { OnTheCallingThread, OnItsOwnQueue };
    // The batched reading is done twice, each time in a new child, as a child that has loaded its
    // objects has no faults left to fire.
    for (const Run run : { Run::OnTheCallingThread, Run::OnItsOwnQueue }) {
        SCOPED_TRACE(int(run));
        log.clear();
        auto child = makeChild(middle);
        // Set before the child registers anything, so every awake in it is logged.
        AwakeProbe::watched = child.get();
        QStringList batched;
        if (run == Run::OnTheCallingThread) {
            child->performAndWait([&] { batched = read(child, up); });
        } else {
            std::atomic<bool> done { false };
            // The child works on its own queue here while the main thread keeps turning its event
            // loop. It has to, since the top of the chain belongs to the main thread and is asked
            // from the other one.
            child->perform([&] {
                batched = read(child, up);
                done = true;
            });
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return done.load(); }));
        }
        for (int i = 0; i < links.size(); ++i)
            EXPECT_EQ(batched.at(i), alone.at(i)) << "link " << i;

        // Each awake once, whole, and no link's awake inside another's.
        QSet<QString> begun;
        // The name of the link whose awake is running, or empty when none is.
        QString open;
        for (const QString &entry : std::as_const(log)) {
            // Everything after the first space, which is the object's name in all three kinds of
            // entry.
            const QString name = entry.section(u' ', 1);
            if (entry.startsWith(u"begin ")) {
                EXPECT_FALSE(name.isEmpty()) << "an awake before the values";
                EXPECT_FALSE(begun.contains(name)) << qPrintable(name) << " awoke twice";
                begun.insert(name);
                // Quotations are left out of this check, for a link's awake reads its quotation
                // and so starts the quotation's awake inside its own. Their names begin with q,
                // rootq or middleq, which no link's name does.
                if (!name.startsWith(u'q') && !name.startsWith(u"rootq")
                    && !name.startsWith(u"middleq")) {
                    EXPECT_TRUE(open.isEmpty())
                        << qPrintable(name) << " awoke inside " << qPrintable(open);
                    open = name;
                }
            } else if (entry.startsWith(u"end ") && name == open) {
                open.clear();
            }
        }
    }
}

// Rows found by a binary value see the chain as fetches do, whether the store looks the values
// up in its index (fewer values than rows) or reads the entity whole (more values than rows).
TEST_F(ContextTest, RowsByBinaryValueSeeTheChangesOfTheChain)
{
    const QString Hash = QStringLiteral("hash");
    const auto bytes = [](char c) { return QByteArray(1, c); };
    QList<ObjectID> ids;
    // Three documents d1, d2 and d3 with the one-byte values 01, 02 and 03 are stored; everything
    // after the save stays pending in one of the two contexts.
    for (const char c : { '\x01', '\x02', '\x03' }) {
        ManagedObject *document
            = make(*context, QStringLiteral("Document"), u"d"_s + QString::number(int(c)));
        document->setValue(Hash, bytes(c));
        ids.append(document->objectID());
    }
    save(*context);
    // The parent moves d2 away and adds d4 with 01; the child deletes d1 and gives d3 01.
    context->objectWithID(ids.at(1))->setValue(Hash, bytes('\x09'));
    make(*context, QStringLiteral("Document"), QStringLiteral("d4"))->setValue(Hash, bytes('\x01'));
    context->processPendingChanges();
    auto child = makeChild(context);
    child->performAndWait([&] {
        child->deleteObject(child->objectWithID(ids.at(0)));
        child->objectWithID(ids.at(2))->setValue(Hash, bytes('\x01'));
    });

    struct Case
    {
        const char *name;
        QSet<QByteArray> values;
        QStringList expected;
    };
    // Asked for 01 and 02, the answer is d3 and d4: the stored matches d1 and d2 no longer hold,
    // and two objects match that the store does not find. The second case asks for five values
    // with only three rows stored, and the last for 03, which d3 has given up.
    const Case cases[] = {
        { "IndexLookUp", { bytes('\x01'), bytes('\x02') }, { u"d3"_s, u"d4"_s } },
        { "WholeEntity",
          { bytes('\x01'), bytes('\x02'), bytes('\x03'), bytes('\x04'), bytes('\x09') },
          { u"d2"_s, u"d3"_s, u"d4"_s } },
        { "NoneLeft", { bytes('\x03') }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList names;
        child->performAndWait([&] {
            Error error;
            const auto rows = fetchDataRowsIncludingPendingChanges(
                child.get(), { QStringLiteral("Document") }, Hash, c.values, &error);
            ASSERT_TRUE(rows) << error.debugDescription().toStdString();
            for (const StoreRow &row : *rows) {
                // A row must carry the value the child sees, so d3 comes with 01 even though its
                // stored row says 03.
                EXPECT_TRUE(c.values.contains(row.values.value(Hash).toByteArray()));
                names.append(child->objectWithID(row.objectID)->stringValue(Name));
            }
        });
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected);
    }
}

// One saved document "s" (hash 01) and a child of the main context; the values asked are 01, 02
// and 03. Each case changes the one object, or makes and deletes another, at one level or both:
// the rows show each object once with the value the child sees, and none deleted at any level.
TEST_F(ContextTest, RowsByBinaryValueShowEachObjectAsTheChildSeesIt)
{
    const QString Hash = QStringLiteral("hash");
    const auto bytes = [](char c) { return QByteArray(1, c); };
    using Change = std::function<void(ManagedObjectContext & main, ManagedObjectContext & child,
                                      const ObjectID &saved)>;
    // The insertion is processed before the object is returned, so that a deletion following it is
    // a separate batch and does not simply cancel out within one.
    const auto inserted = [&](ManagedObjectContext &in, char value) {
        ManagedObject *object = make(in, QStringLiteral("Document"), QStringLiteral("n"));
        object->setValue(Hash, bytes(value));
        in.processPendingChanges();
        return object;
    };
    struct Case
    {
        const char *name;
        Change change;
        // Each entry gives the object's name and its value as hex, for example "n:02".
        QStringList expected; // name:value
    };
    // The saved object s has 01 throughout unless a case changes it. The values go in and out of
    // the three that are asked for; 09 is the one that is not.
    const Case cases[] = {
        { "InsertedAndDeletedInTheChild",
          [&](ManagedObjectContext &, ManagedObjectContext &child, const ObjectID &) {
              child.performAndWait([&] { child.deleteObject(inserted(child, '\x02')); });
          },
          { u"s:01"_s } },
        { "InsertedAndDeletedInTheMain",
          [&](ManagedObjectContext &main, ManagedObjectContext &, const ObjectID &) {
              main.deleteObject(inserted(main, '\x02'));
              main.processPendingChanges();
          },
          { u"s:01"_s } },
        { "InsertedInTheMainDeletedInTheChild",
          [&](ManagedObjectContext &main, ManagedObjectContext &child, const ObjectID &) {
              const ObjectID id = inserted(main, '\x02')->objectID();
              child.performAndWait([&] { child.deleteObject(child.objectWithID(id)); });
          },
          { u"s:01"_s } },
        { "InsertedInTheMainChangedInTheChild",
          [&](ManagedObjectContext &main, ManagedObjectContext &child, const ObjectID &) {
              // The main context gives the new object 09, which is not asked for, and the child
              // changes it to 02. It must be found by the child's value although the parent's
              // would rule it out.
              const ObjectID id = inserted(main, '\x09')->objectID();
              child.performAndWait([&] { child.objectWithID(id)->setValue(Hash, bytes('\x02')); });
          },
          { u"n:02"_s, u"s:01"_s } },
        { "ChangedInTheMainAndInTheChild",
          [&](ManagedObjectContext &main, ManagedObjectContext &child, const ObjectID &saved) {
              // Main says 02 and the child says 03. Both are asked for, so a lookup that took each
              // level's match by itself would list the object twice.
              main.objectWithID(saved)->setValue(Hash, bytes('\x02'));
              main.processPendingChanges();
              child.performAndWait(
                  [&] { child.objectWithID(saved)->setValue(Hash, bytes('\x03')); });
          },
          { u"s:03"_s } },
        { "ChangedInTheMainRenamedInTheChild",
          [&](ManagedObjectContext &main, ManagedObjectContext &child, const ObjectID &saved) {
              // The child changes only the name. The value still comes from the main context, so
              // the row reads t:02 and not the stored 01.
              main.objectWithID(saved)->setValue(Hash, bytes('\x02'));
              main.processPendingChanges();
              child.performAndWait(
                  [&] { child.objectWithID(saved)->setValue(Name, QStringLiteral("t")); });
          },
          { u"t:02"_s } },
        { "ChangedAndBackInTheChild",
          [&](ManagedObjectContext &, ManagedObjectContext &child, const ObjectID &saved) {
              child.performAndWait([&] {
                  // Out of the stored value and back to it in two batches. The object counts as
                  // changed in between, but must be listed once and with 01.
                  child.objectWithID(saved)->setValue(Hash, bytes('\x02'));
                  child.processPendingChanges();
                  child.objectWithID(saved)->setValue(Hash, bytes('\x01'));
              });
          },
          { u"s:01"_s } },
        { "EmptiedInTheChild",
          [&](ManagedObjectContext &, ManagedObjectContext &child, const ObjectID &saved) {
              // Emptied, the object has no value that could be among those asked for, so the row
              // stored with 01 must not be shown.
              child.performAndWait([&] { child.objectWithID(saved)->setValue(Hash, QVariant()); });
          },
          {} },
        { "DeletedInTheMain",
          [&](ManagedObjectContext &main, ManagedObjectContext &, const ObjectID &saved) {
              main.deleteObject(main.objectWithID(saved));
              main.processPendingChanges();
          },
          {} },
    };
    const QSet<QByteArray> asked { bytes('\x01'), bytes('\x02'), bytes('\x03') };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case starts from a new file and a new saved object, so that nothing of one case
            // can be found by the next.
            const ObjectModel model = objectModel;
            context.reset();
            coordinator.reset();
            QFile::remove(storePath());
            useModel(model);
        }
        ManagedObject *saved = make(*context, QStringLiteral("Document"), QStringLiteral("s"));
        saved->setValue(Hash, bytes('\x01'));
        save(*context);
        auto child = makeChild(context);
        c.change(*context, *child, saved->objectID());
        QStringList rows;
        child->performAndWait([&] {
            Error error;
            // Asks for the values alone and not for whole rows, the second of the two lookups with
            // pending changes.
            const auto found = fetchDataValuesIncludingPendingChanges(
                child.get(), { QStringLiteral("Document") }, Hash, asked, &error);
            ASSERT_TRUE(found) << error.debugDescription().toStdString();
            for (const DataValueRow &row : *found)
                rows.append(child->objectWithID(row.objectID)->stringValue(Name) + u':'
                            + QString::fromLatin1(row.value.toHex()));
        });
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.expected);
    }
}

// The stored rows found for each value are kept between lookups, and read again once the store
// has changed: by a save of another context on the same file (of this coordinator or of
// another), or of this one.
TEST_F(ContextTest, RowsByBinaryValueAreReadAgainOnceTheStoreChanged)
{
    const QString Hash = QStringLiteral("hash");
    const auto bytes = [](char c) { return QByteArray(1, c); };
    ManagedObject *d1 = make(*context, QStringLiteral("Document"), QStringLiteral("d1"));
    d1->setValue(Hash, bytes('\x01'));
    save(*context);
    // Looks the values up through the main context and gives name and value of each row, sorted,
    // so that the same question can be put again after each save.
    const auto namesFor = [&](const QSet<QByteArray> &values) {
        Error error;
        const auto rows = fetchDataRowsIncludingPendingChanges(
            context.get(), { QStringLiteral("Document") }, Hash, values, &error);
        EXPECT_TRUE(rows) << error.debugDescription().toStdString();
        QStringList names;
        for (const StoreRow &row : rows.value_or(QList<StoreRow> {}))
            names.append(context->objectWithID(row.objectID)->stringValue(Name) + u':'
                         + QString::fromLatin1(row.values.value(Hash).toByteArray().toHex()));
        std::sort(names.begin(), names.end());
        return names;
    };
    // The first answer finds only d1. The values 05 and 06 are asked for already now, so that
    // their having no rows is remembered too and has to be forgotten later.
    EXPECT_EQ(namesFor({ bytes('\x01'), bytes('\x05'), bytes('\x06') }),
              QStringList { u"d1:01"_s });

    // The first writer shares this context's coordinator. Its save adds a row for a value that was
    // just found to have none.
    auto other = makeContext(ManagedObjectContext::ConcurrencyType::PrivateQueue);
    other->performAndWait([&] {
        make(*other, QStringLiteral("Document"), QStringLiteral("d5"))
            ->setValue(Hash, bytes('\x05'));
        save(*other);
    });
    EXPECT_EQ(namesFor({ bytes('\x01'), bytes('\x05'), bytes('\x06') }),
              (QStringList { u"d1:01"_s, u"d5:05"_s }));

    // A context of another coordinator, with a store of its own on the same file, opened
    // before the rows are kept.
    auto elsewhere = ManagedObjectContext::make(Concurrency::PrivateQueue);
    elsewhere->setPersistentStoreCoordinator(makeCoordinator());
    // Asked once more before the second writer saves, so that the answer to be given up is known
    // to be one without d6.
    EXPECT_EQ(namesFor({ bytes('\x01'), bytes('\x05'), bytes('\x06') }),
              (QStringList { u"d1:01"_s, u"d5:05"_s }));
    elsewhere->performAndWait([&] {
        make(*elsewhere, QStringLiteral("Document"), QStringLiteral("d6"))
            ->setValue(Hash, bytes('\x06'));
        save(*elsewhere);
    });
    EXPECT_EQ(namesFor({ bytes('\x01'), bytes('\x05'), bytes('\x06') }),
              (QStringList { u"d1:01"_s, u"d5:05"_s, u"d6:06"_s }));

    // At last the context changes the store itself: d1 goes from 01 to 07.
    d1->setValue(Hash, bytes('\x07'));
    save(*context);
    // Without its registered objects the context has nothing to lay over the rows, so the last
    // answer can only come from the store as it is now.
    context->reset();
    EXPECT_EQ(namesFor({ bytes('\x01'), bytes('\x07') }), QStringList { u"d1:07"_s });
}

// Rows with pending changes under a predicate over the objects' own values: random inserts,
// updates and deletions of documents and layers at the store's context, a child and a
// grandchild must give, at each level, the objects and values a fetch of objects gives there.
TEST_F(ContextTest, RowsByOwnValuesAgreeWithAFetchAtEveryLevelOfTheChain)
{
    const QString Number = QStringLiteral("number");
    const QString DocumentKey = QStringLiteral("document");
    // The seed is fixed, so a failure comes back on the next run, and the round and level in its
    // trace lead to the same state again.
    std::mt19937 random(45);
    const auto pick
        = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Numbers the objects through all rounds, so that no two share a name and a line of the
    // comparison belongs to one object.
    int serial = 0;
    for (int round = 0; round < 12; ++round) {
        useModel(model());
        auto middle = makeChild(context);
        auto child = makeChild(middle);
        // From the context at the store to the grandchild; the index is the level named in the
        // traces.
        const std::shared_ptr<ManagedObjectContext> levels[] = { context, middle, child };
        // Applies a number of random changes in one context. Documents and layers are fetched anew
        // at each step, as the step before may have deleted one of those it would pick from.
        const auto changeAt = [&](ManagedObjectContext &at, int steps) {
            at.performAndWait([&] {
                for (int step = 0; step < steps; ++step) {
                    const auto documents = *at.fetch(FetchRequest(QStringLiteral("Document")));
                    const auto layers = *at.fetch(FetchRequest(QStringLiteral("Layer")));
                    // Gives null when nothing is left to pick. The cases that change or delete
                    // test for it, and a new layer then simply gets no document.
                    const auto anyOf = [&](const QList<ManagedObject *> &objects) {
                        return objects.isEmpty() ? nullptr : objects.at(pick(int(objects.size())));
                    };
                    switch (pick(7)) {
                    case 0:
                    // Inserting a document has two of the seven numbers, the other changes one
                    // each, so the store does not run empty under the deletions.
                    case 1: {
                        ManagedObject *document = make(at, QStringLiteral("Document"),
                                                       QStringLiteral("d%1").arg(serial++));
                        document->setValue(Number, pick(5));
                        break;
                    }
                    case 2:
                        if (ManagedObject *document = anyOf(documents))
                            document->setValue(Number, pick(5));
                        break;
                    case 3:
                        if (ManagedObject *document = anyOf(documents))
                            at.deleteObject(document);
                        break;
                    case 4: {
                        ManagedObject *layer = make(at, QStringLiteral("Layer"),
                                                    QStringLiteral("l%1").arg(serial++));
                        layer->setToOne(DocumentKey, anyOf(documents));
                        break;
                    }
                    case 5:
                        if (ManagedObject *layer = anyOf(layers))
                            layer->setToOne(DocumentKey, pick(3) ? anyOf(documents) : nullptr);
                        break;
                    case 6:
                        if (ManagedObject *layer = anyOf(layers))
                            at.deleteObject(layer);
                        break;
                    }
                    at.processPendingChanges();
                }
            });
        };
        // 30 changes are saved as the stored state. The 8 at each level after it stay pending, the
        // later contexts building on what they see in the ones before.
        changeAt(*context, 30);
        save(*context);
        changeAt(*context, 8);
        changeAt(*middle, 8);
        changeAt(*child, 8);

        // Every predicate here looks only at an object's own attributes and its own to-one, not at
        // values of a related object.
        QList<std::pair<QString, Predicate>> cases;
        for (const char *text :
             { "number == 2", "number >= 3", "number IN {1, 3}", "number != 2 OR name == 'd3'",
               "NOT (number < 2)", "name BEGINSWITH 'd1'" })
            cases.append(
                { QStringLiteral("Document"), *Predicate::parse(QString::fromLatin1(text)) });
        for (const char *text : { "document == nil", "document != nil", "name BEGINSWITH 'l1'" })
            cases.append({ QStringLiteral("Layer"), *Predicate::parse(QString::fromLatin1(text)) });
        // One more query for each document the main context sees, asking for its layers by ID. The
        // levels below may have deleted the document or moved its layers since.
        context->performAndWait([&] {
            const auto documents = context->fetch(FetchRequest(QStringLiteral("Document")));
            for (ManagedObject *document : documents.value_or(QList<ManagedObject *> {}))
                cases.append(
                    { QStringLiteral("Layer"),
                      Predicate::comparison(
                          Expression::keyPath(DocumentKey), Predicate::Operator::Equal,
                          Expression::constant(QVariant::fromValue(document->objectID()))) });
        });
        for (int level = 0; level < 3; ++level) {
            ManagedObjectContext &at = *levels[level];
            at.performAndWait([&] {
                for (const auto &[entity, predicate] : cases) {
                    SCOPED_TRACE(QStringLiteral("round %1 level %2 %3: %4")
                                     .arg(round)
                                     .arg(level)
                                     .arg(entity, predicate.format())
                                     .toStdString());
                    FetchRequest request(entity, predicate);
                    // The name and one more property are asked for: the document of a layer, or
                    // the number of a document. The second place is read back below by its index.
                    request.propertiesToFetch
                        = { Name, entity == u"Layer"_s ? DocumentKey : Number };
                    const auto rows = at.fetchDictionariesIncludingPendingChanges(request);
                    // The fetch of objects is the measure. It is made in the same context and so
                    // under the same pending changes as the rows.
                    const auto objects = at.fetch(FetchRequest(entity, predicate));
                    ASSERT_TRUE(rows && objects);
                    QStringList expected;
                    for (ManagedObject *object : *objects) {
                        // A document is written as the URI of its ID and a missing one as nothing,
                        // so that both sides compare as plain text.
                        const QVariant value = entity == u"Layer"_s
                            ? (object->toOne(DocumentKey) ? QVariant(object->toOne(DocumentKey)
                                                                         ->objectID()
                                                                         .uriRepresentation()
                                                                         .toString())
                                                          : QVariant())
                            : object->value(Number);
                        expected.append(object->stringValue(Name) + u'=' + value.toString());
                    }
                    QStringList got;
                    for (const StoreRow &row : *rows) {
                        const QVariant value = row.values.value(request.propertiesToFetch.at(1));
                        // A layer's document comes as an ID inside the row, or not at all; it is
                        // turned into the same text as on the other side.
                        const QVariant shown = entity == u"Layer"_s && value.isValid()
                            ? QVariant(value.value<ObjectID>().uriRepresentation().toString())
                            : value;
                        got.append(row.values.value(Name).toString() + u'=' + shown.toString());
                    }
                    std::sort(expected.begin(), expected.end());
                    std::sort(got.begin(), got.end());
                    EXPECT_EQ(got, expected);
                }

                // The ID rows of the layers: the same objects and documents, each once, the
                // stored ones first and in key order.
                SCOPED_TRACE(QStringLiteral("round %1 level %2: ID rows")
                                 .arg(round)
                                 .arg(level)
                                 .toStdString());
                // The second form of answer, without attributes: the IDs of the layers with the
                // IDs of one to-one beside them.
                const auto idRows
                    = at.fetchToOneIDsIncludingPendingChanges(u"Layer"_s, { DocumentKey });
                const auto layers = at.fetch(FetchRequest(u"Layer"_s));
                ASSERT_TRUE(idRows && layers);
                // One to-one was asked for, so each row is one ID wide and the list of to-ones is
                // as long as that of the objects.
                ASSERT_EQ(idRows->width, 1);
                ASSERT_EQ(idRows->toOnes.size(), idRows->objectIDs.size());
                QStringList expected;
                for (ManagedObject *layer : *layers) {
                    ManagedObject *document = layer->toOne(DocumentKey);
                    expected.append(layer->objectID().uriRepresentation().toString() + u'='
                                    + (document
                                           ? document->objectID().uriRepresentation().toString()
                                           : QString()));
                }
                QStringList got;
                for (qsizetype row = 0; row < idRows->size(); ++row) {
                    const ObjectID &document = idRows->toOne(row, 0);
                    got.append(idRows->objectIDs[std::size_t(row)].uriRepresentation().toString()
                               + u'='
                               + (document.isNull() ? QString()
                                                    : document.uriRepresentation().toString()));
                }
                std::sort(expected.begin(), expected.end());
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, expected);
                // The objects changed here or in an ancestor come after the stored rows.
                QSet<ObjectID> changed;
                // Collects what has changed at this level and at those between it and the store,
                // since the pending changes of all of them are laid over the stored rows.
                for (int below = 0; below <= level; ++below) {
                    ManagedObjectContext &changing = *levels[below];
                    const auto collect = [&] {
                        for (const QList<ManagedObject *> &set :
                             { changing.insertedObjects(), changing.updatedObjects(),
                               changing.deletedObjects() })
                            for (ManagedObject *object : set)
                                changed.insert(object->objectID());
                    };
                    // The check already runs on the queue of its own level, so that list is read
                    // directly. The other contexts are asked on their own queues.
                    if (below == level)
                        collect();
                    else
                        changing.performAndWait(collect);
                }
                // Keys must rise strictly from row to row up to the first changed object, which
                // shows both the order and that no stored object comes twice.
                qint64 lastStoredKey = -1;
                bool inChanged = false;
                for (const ObjectID &id : idRows->objectIDs) {
                    if (changed.contains(id)) {
                        inChanged = true;
                        continue;
                    }
                    if (inChanged)
                        break;
                    EXPECT_LT(lastStoredKey, id.key());
                    lastStoredKey = id.key();
                }
            });
        }
    }
}

// The ID rows name each row's own entity and each to-one's destination, also through a to-one
// inherited by several entities and one to an abstract entity; a name that is no key-column
// to-one is refused.
TEST_F(ContextTest, IDRowsOfInheritingEntitiesAndTheirRefusals)
{
    // Owner is abstract and has two kinds below it, which share one tree and its keys. A member's
    // to-one leads to Owner, so which kind it names is known only from the row.
    ObjectModelBuilder builder(QStringLiteral("InheritingRows"), { QStringLiteral("1") });
    builder.entity(QStringLiteral("Owner"))
        .abstract()
        .attribute(Name, AttributeType::String)
        .toMany(QStringLiteral("members"), QStringLiteral("Member"), QStringLiteral("owner"))
        .entity(QStringLiteral("OwnerA"), QStringLiteral("Owner"))
        .entity(QStringLiteral("OwnerB"), QStringLiteral("Owner"))
        .entity(QStringLiteral("Member"))
        .attribute(Name, AttributeType::String)
        .toOne(QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("members"));
    Error built;
    const ObjectModel inheriting = builder.build(&built);
    ASSERT_FALSE(inheriting.entities().empty()) << built.debugDescription().toStdString();
    // The same change of model as elsewhere, done here step by step: the old context and
    // coordinator go, then the file, then the new model is taken up.
    context.reset();
    coordinator.reset();
    ASSERT_TRUE(QFile::remove(storePath()));
    useModel(inheriting);
    ManagedObject *a = make(*context, u"OwnerA"_s, u"a"_s);
    ManagedObject *b = make(*context, u"OwnerB"_s, u"b"_s);
    ManagedObject *kept = make(*context, u"Member"_s, u"kept"_s);
    kept->setToOne(u"owner"_s, a);
    ManagedObject *moved = make(*context, u"Member"_s, u"moved"_s);
    moved->setToOne(u"owner"_s, a);
    ManagedObject *gone = make(*context, u"Member"_s, u"gone"_s);
    make(*context, u"Member"_s, u"alone"_s);
    save(*context);
    // With no to-one asked for, the answer holds the IDs alone and has a width of 0.
    const auto owners = context->fetchToOneIDsIncludingPendingChanges(u"Owner"_s, {});
    ASSERT_TRUE(owners);
    EXPECT_EQ(owners->width, 0);
    // Nothing pending: in key order, each with its own entity (IDs of one tree compare equal across
    // entities).
    std::vector<ObjectID> byKey { a->objectID(), b->objectID() };
    // The two owners are brought into key order rather than the order in which they were made, as
    // the answer is promised by key.
    std::sort(byKey.begin(), byKey.end(),
              [](const ObjectID &x, const ObjectID &y) { return x.key() < y.key(); });
    ASSERT_EQ(owners->objectIDs, byKey);
    // Checked apart from the comparison above, which would also pass if an OwnerB came back as an
    // OwnerA with the right key.
    for (std::size_t i = 0; i < byKey.size(); ++i)
        EXPECT_EQ(owners->objectIDs[i].entityName(), byKey[i].entityName());

    // Three pending changes lie over the stored members: one moved to another owner, one deleted
    // and one new.
    moved->setToOne(u"owner"_s, b);
    context->deleteObject(gone);
    ManagedObject *fresh = make(*context, u"Member"_s, u"fresh"_s);
    fresh->setToOne(u"owner"_s, b);

    const auto members = context->fetchToOneIDsIncludingPendingChanges(u"Member"_s, { u"owner"_s });
    ASSERT_TRUE(members);
    QHash<ObjectID, ObjectID> owner;
    for (qsizetype row = 0; row < members->size(); ++row)
        owner.insert(members->objectIDs[std::size_t(row)], members->toOne(row, 0));
    // Four rows are left: kept, moved, alone and fresh. The hash would hide a member listed twice,
    // so the number of rows is checked by itself.
    EXPECT_EQ(members->size(), 4);
    EXPECT_EQ(owner.value(kept->objectID()), a->objectID());
    EXPECT_EQ(owner.value(moved->objectID()), b->objectID());
    EXPECT_EQ(owner.value(fresh->objectID()), b->objectID());
    EXPECT_FALSE(owner.contains(gone->objectID()));
    // Searches the hash by its values: the member without owner must be there with a null ID and
    // not be left out.
    const auto alone = std::find_if(owner.cbegin(), owner.cend(),
                                    [](const ObjectID &id) { return id.isNull(); });
    EXPECT_NE(alone, owner.cend());

    // In the third case one name is good and one unknown: the whole question is refused, not
    // answered for the good half. The last names an entity the model does not have.
    const struct
    {
        QString entity;
        QStringList toOnes;
    } refused[] = {
        { u"Owner"_s, { u"members"_s } }, // a to-many
        { u"Member"_s, { u"name"_s } }, // an attribute
        { u"Member"_s, { u"owner"_s, u"nothing"_s } },
        { u"Nothing"_s, {} },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(QString(c.entity + u' ' + c.toOnes.join(u',')).toStdString());
        Error error;
        EXPECT_FALSE(context->fetchToOneIDsIncludingPendingChanges(c.entity, c.toOnes, &error));
        // A refusal must say why, so the caller gets an error and not only an empty answer.
        EXPECT_FALSE(error.isNull());
    }
}

// The ID rows stay equal to an object fetch at every level of a chain while the main context
// undoes, merges another context's save and rolls back, and while objects live only between
// two fetches (inserted and deleted before any save, at one level or across two).
TEST_F(ContextTest, IDRowsFollowUndoMergesRollbackAndObjectsThatNeverReachTheStore)
{
    const QString Layer = u"Layer"_s, DocumentKey = u"document"_s;
    // The undo manager is in place while the objects are made and saved; the steps are dropped
    // afterwards, so that the undos below cover only the changes of the test.
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObject *d1 = make(*context, u"Document"_s, u"d1"_s);
    ManagedObject *d2 = make(*context, u"Document"_s, u"d2"_s);
    ManagedObject *d3 = make(*context, u"Document"_s, u"d3"_s);
    ManagedObject *l1 = make(*context, Layer, u"l1"_s);
    l1->setToOne(DocumentKey, d1);
    ManagedObject *l2 = make(*context, Layer, u"l2"_s);
    l2->setToOne(DocumentKey, d2);
    ManagedObject *l3 = make(*context, Layer, u"l3"_s);
    save(*context);
    undo.removeAllActions();
    auto middle = makeChild(context);
    auto child = makeChild(middle);
    // The order matters: the first is the context at the store, which is used directly below,
    // while the others are entered through their queues.
    const std::vector<ManagedObjectContext *> levels { context.get(), middle.get(), child.get() };

    const auto layerRows = [&](ManagedObjectContext &at) {
        QStringList got;
        const auto rows = at.fetchToOneIDsIncludingPendingChanges(Layer, { DocumentKey });
        // A failed question gives a line of its own. An empty list could otherwise match an object
        // fetch that failed as well and gave an empty list.
        if (!rows)
            return QStringList { u"failed"_s };
        for (qsizetype row = 0; row < rows->size(); ++row) {
            const ObjectID &document = rows->toOne(row, 0);
            got.append(rows->objectIDs[std::size_t(row)].uriRepresentation().toString() + u'='
                       + (document.isNull() ? QString() : document.uriRepresentation().toString()));
        }
        std::sort(got.begin(), got.end());
        return got;
    };
    const auto layerObjects = [&](ManagedObjectContext &at) {
        QStringList expected;
        for (ManagedObject *layer :
             at.fetch(FetchRequest(Layer)).value_or(QList<ManagedObject *> {})) {
            ManagedObject *document = layer->toOne(DocumentKey);
            expected.append(
                layer->objectID().uriRepresentation().toString() + u'='
                + (document ? document->objectID().uriRepresentation().toString() : QString()));
        }
        std::sort(expected.begin(), expected.end());
        return expected;
    };
    // Compares rows and objects at all three levels after a step. The number given is that of the
    // layers at the main context, so that two equally wrong answers there do not pass.
    const auto agreeEverywhere = [&](const char *step, qsizetype layersAtMain) {
        SCOPED_TRACE(step);
        for (std::size_t level = 0; level < levels.size(); ++level) {
            SCOPED_TRACE(QStringLiteral("level %1").arg(level).toStdString());
            ManagedObjectContext &at = *levels[level];
            const auto check = [&] {
                // A child's objects keep what they read from the parent until refreshed; the
                // rows are read anew each time.
                for (ManagedObject *object : at.registeredObjects())
                    at.refreshObject(object, true);
                const QStringList got = layerRows(at);
                EXPECT_EQ(got, layerObjects(at));
                if (level == 0) {
                    EXPECT_EQ(got.size(), layersAtMain);
                }
            };
            if (level == 0)
                check();
            else
                at.performAndWait(check);
        }
    };
    agreeEverywhere("saved", 3);

    // Changes at the main context, undone and redone.
    undo.beginUndoGrouping();
    // l1 and l2 change their document, l4 comes and l3 goes, so there are again three layers, but
    // not the same three and not with the same documents.
    l1->setToOne(DocumentKey, d2);
    l2->setToOne(DocumentKey, nullptr);
    make(*context, Layer, u"l4"_s)->setToOne(DocumentKey, d3);
    context->deleteObject(l3);
    undo.endUndoGrouping();
    context->processPendingChanges();
    agreeEverywhere("changed at the main context", 3);
    // The lower levels hold nothing of their own yet. After the undo they have to give the stored
    // state again, like the main context.
    undo.undo();
    agreeEverywhere("undone", 3);
    EXPECT_EQ(layerRows(*context), layerObjects(*context));
    undo.redo();
    agreeEverywhere("redone", 3);
    undo.undo();
    agreeEverywhere("undone again", 3);

    // Objects that never reach the store: inserted and deleted at one level, inserted in the
    // middle and deleted in the child; a to-one set to nil in the child over a stored one, and
    // one to a document that exists only in the middle.
    middle->performAndWait([&] {
        ManagedObject *fresh = make(*middle, u"Document"_s, u"dm"_s);
        ManagedObject *lm = make(*middle, Layer, u"lm"_s);
        // Layer lm hangs on a document that exists only in the middle context. The child must find
        // both, while the main context must see neither and stay at three.
        lm->setToOne(DocumentKey, fresh);
        ManagedObject *gone = make(*middle, Layer, u"gone-in-child"_s);
        gone->setToOne(DocumentKey, middle->objectWithID(d1->objectID()));
        ManagedObject *brief = make(*middle, Layer, u"brief"_s);
        middle->processPendingChanges();
        // "brief" is processed as an insertion first and deleted in a second batch. It never had a
        // row, so it must not appear at any level.
        middle->deleteObject(brief);
        middle->processPendingChanges();
    });
    agreeEverywhere("inserted and deleted in the middle", 3);
    child->performAndWait([&] {
        const auto layers = child->fetch(FetchRequest(Layer));
        ASSERT_TRUE(layers);
        for (ManagedObject *layer : *layers) {
            const QString name = layer->stringValue(Name);
            // The child deletes a layer that only its parent has, and takes l1, which the store
            // has, out of its document.
            if (name == u"gone-in-child"_s)
                child->deleteObject(layer);
            else if (name == u"l1"_s)
                layer->setToOne(DocumentKey, nullptr);
        }
        ManagedObject *brief = make(*child, Layer, u"brief-in-child"_s);
        child->processPendingChanges();
        child->deleteObject(brief);
        child->processPendingChanges();
    });
    agreeEverywhere("deleted and unlinked in the child", 3);
    // Saving moves the child's changes one level up. What the child sees stays the same, the
    // middle context changes, and the main context still has its three.
    child->performAndWait([&] { ASSERT_TRUE(child->save()); });
    agreeEverywhere("the child saved into the middle", 3);

    // Another context's save merged into the main context.
    auto other = makeContext(Concurrency::PrivateQueue);
    ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
    other->performAndWait([&] {
        // The other context moves l2, deletes l3 and adds l5, again three layers, and writes this
        // to the store while the chain still has its own changes.
        other->objectWithID(l2->objectID())
            ->setToOne(DocumentKey, other->objectWithID(d3->objectID()));
        other->deleteObject(other->objectWithID(l3->objectID()));
        ManagedObject *added = other->insertNewObject(Layer);
        added->setValue(Name, u"l5"_s);
        added->setToOne(DocumentKey, other->objectWithID(d1->objectID()));
        ASSERT_TRUE(other->save());
    });
    ASSERT_EQ(saved.notifications.size(), 1);
    // Made before the merge, on a layer the other context did not touch.
    l1->setToOne(DocumentKey, d3); // an own change at the main context survives the merge
    context->processPendingChanges();
    context->mergeChangesFromContextDidSave(saved.notifications.first());
    agreeEverywhere("merged", 3);

    // The main context gives up its own change to l1 but keeps what came from the store: l1, l2
    // and l5 remain. The levels below still have their pending changes.
    context->rollback();
    agreeEverywhere("rolled back", 3);
    context->setUndoManager(nullptr);
}

// A worker's ID rows while the main context saves during the read: the save lands after the
// worker has asked the main context for its pending changes and before the store is read (the
// coordinator is held meanwhile), or before the main context answers at all. Either way each
// layer shows once, with what the main context holds after the save, and none with a pending
// value that the save has overtaken.
TEST_F(ContextTest, IDRowsOfAWorkerWhileTheMainContextSaves)
{
    const QString Layer = u"Layer"_s, DocumentKey = u"document"_s;
    // The two moments at which the main context's save can fall into the worker's reading.
    enum class Save { AfterTheOverlay, BeforeTheOverlay };
    for (const Save when : { Save::AfterTheOverlay, Save::BeforeTheOverlay }) {
        SCOPED_TRACE(when == Save::AfterTheOverlay ? "after the overlay" : "before the overlay");
        context.reset();
        coordinator.reset();
        QFile::remove(storePath());
        useModel(objectModel);
        // The stored state: l1 and l3 on d1, l2 on d2.
        ManagedObject *d1 = make(*context, u"Document"_s, u"d1"_s);
        ManagedObject *d2 = make(*context, u"Document"_s, u"d2"_s);
        ManagedObject *l1 = make(*context, Layer, u"l1"_s);
        l1->setToOne(DocumentKey, d1);
        ManagedObject *l2 = make(*context, Layer, u"l2"_s);
        l2->setToOne(DocumentKey, d2);
        ManagedObject *l3 = make(*context, Layer, u"l3"_s);
        l3->setToOne(DocumentKey, d1);
        save(*context);
        // Pending at the main context when the worker asks: an update, a delete, an insert.
        l1->setToOne(DocumentKey, d2);
        context->deleteObject(l2);
        make(*context, Layer, u"l4"_s)->setToOne(DocumentKey, d1);
        context->processPendingChanges();
        auto worker = makeChild(context);

        // Written by the reading thread and looked at only after it has been joined. The flag is
        // atomic because the main thread polls it while the other still runs.
        std::optional<StoreIDRows> rows;
        std::atomic<bool> finished { false };
        std::thread thread;
        const auto startReading = [&] {
            thread = std::thread([&] {
                worker->performAndWait([&] {
                    rows = worker->fetchToOneIDsIncludingPendingChanges(Layer, { DocumentKey });
                });
                finished = true;
            });
        };
        // The save also stores changes made after the worker asked: to a layer it was told of
        // as pending, and to one it was not.
        const auto changeAndSave = [&] {
            // l1 goes back to d1, so the pending d2 the worker may have been told is out of date,
            // and l3 moves to d2 without the worker having heard of it. After the save the layers
            // are l1 on d1, l3 on d2 and l4 on d1.
            l1->setToOne(DocumentKey, d1);
            l3->setToOne(DocumentKey, d2);
            save(*context);
        };
        if (when == Save::AfterTheOverlay) {
            // The main thread holds the coordinator. The worker can get its pending changes from
            // the main context, but then has to wait before it can read the store.
            coordinator->performAndWait([&] {
                startReading();
                // The main thread answers the worker, which then waits for the store.
                TavrelTest::processEventsUntil([] { return false; },
                                               std::chrono::milliseconds(300));
                // Shows that the worker is really waiting. If it had read already, the save below
                // would come too late for this case.
                EXPECT_FALSE(finished.load());
                changeAndSave();
            });
        } else {
            startReading();
            // The worker asks while the main thread is busy; it is answered after the save.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            changeAndSave();
        }
        // Turning the loop again lets the main context answer whatever the worker still needs;
        // waiting in join() at once would leave it unanswered.
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return finished.load(); }));
        thread.join();

        ASSERT_TRUE(rows);
        QStringList got;
        for (qsizetype row = 0; row < rows->size(); ++row) {
            const ObjectID &document = rows->toOne(row, 0);
            got.append(rows->objectIDs[std::size_t(row)].uriRepresentation().toString() + u'='
                       + (document.isNull() ? QString() : document.uriRepresentation().toString()));
        }
        QStringList expected;
        // The expected rows come from the main context after the save: three layers, each once,
        // with l2 gone.
        for (ManagedObject *layer :
             context->fetch(FetchRequest(Layer)).value_or(QList<ManagedObject *> {})) {
            ManagedObject *document = layer->toOne(DocumentKey);
            expected.append(
                layer->objectID().uriRepresentation().toString() + u'='
                + (document ? document->objectID().uriRepresentation().toString() : QString()));
        }
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected.size(), 3);
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ContextTest, UndoInTheParentRevertsAMergedChildSave)
{
    // The document is stored before the undo manager is set, so the only step on its stack is the
    // child's save.
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    save(*context);
    UndoManager undo;
    context->setUndoManager(&undo);
    auto child = makeChild(context);
    // The group is opened in the parent around the child's work, so everything the save brings in
    // is one step.
    undo.beginUndoGrouping();
    child->performAndWait([&] {
        ManagedObject *mine = child->objectWithID(document->objectID());
        mine->setValue(Name, QStringLiteral("changed"));
        ManagedObject *layer = child->insertNewObject(QStringLiteral("Layer"));
        layer->setToOne(QStringLiteral("document"), mine);
        ASSERT_TRUE(child->save());
    });
    undo.endUndoGrouping();
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("changed"));
    EXPECT_EQ(document->toManyCount(QStringLiteral("layers")), 1);

    // The rename and the new layer go together, and because the parent never saved, it is back at
    // the stored state with nothing to write.
    undo.undo();
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("d"));
    EXPECT_EQ(document->toManyCount(QStringLiteral("layers")), 0);
    EXPECT_FALSE(context->hasChanges());
    context->setUndoManager(nullptr);
}

// A child links new members to owners whose to-many the parent never read (and to one it read):
// the parent reads the owners' stored members together and adds the child's, in the store's
// order; an undo in the parent takes the child's members out again.
TEST_F(ContextTest, AChildsNewMembersJoinTheStoredOnesOfOwnersTheParentHasNotRead)
{
    QList<ObjectID> owners;
    QHash<ObjectID, QStringList> stored;
    // The owners d0, d1 and d2 get 0, 1 and 2 layers, so an owner without any stored member is
    // among those the parent has not read.
    for (int i = 0; i < 3; ++i) {
        ManagedObject *document
            = make(*context, QStringLiteral("Document"), QStringLiteral("d%1").arg(i));
        owners.append(document->objectID());
        for (int j = 0; j < i; ++j) {
            const QString name = QStringLiteral("l%1%2").arg(i).arg(j);
            make(*context, QStringLiteral("Layer"), name)
                ->setToOne(QStringLiteral("document"), document);
            // The names are noted in the order of making, which is the order the parent's list is
            // expected to have later.
            stored[document->objectID()].append(name);
        }
    }
    save(*context);
    context->reset();
    // One owner read in the parent, the others not.
    ASSERT_EQ(context->objectWithID(owners.at(2))->toManyCount(QStringLiteral("layers")), 2);
    UndoManager undo;
    context->setUndoManager(&undo);
    auto child = makeChild(context);
    // One group in the parent takes in all three new layers, and one undo removes them again.
    undo.beginUndoGrouping();
    child->performAndWait([&] {
        for (const ObjectID &owner : owners) {
            ManagedObject *layer = child->insertNewObject(QStringLiteral("Layer"));
            layer->setValue(Name, QStringLiteral("new"));
            // The child sets only the new layer's to-one and does not read an owner's list, so the
            // parent must find the stored members without help from it.
            layer->setToOne(QStringLiteral("document"), child->objectWithID(owner));
        }
        ASSERT_TRUE(child->save());
    });
    undo.endUndoGrouping();
    const auto layerNames = [&](const ObjectID &owner) {
        QStringList names;
        for (ManagedObject *layer : context->objectWithID(owner)->toMany(QStringLiteral("layers")))
            names.append(layer->stringValue(Name));
        return names;
    };
    for (const ObjectID &owner : owners) {
        // For d2 that is l20, l21, new: the stored members in their order and the child's at the
        // end, whether the parent had read the list or not.
        EXPECT_EQ(layerNames(owner), stored.value(owner) + QStringList { QStringLiteral("new") });
        for (ManagedObject *layer : context->objectWithID(owner)->toMany(QStringLiteral("layers")))
            EXPECT_EQ(layer->toOne(QStringLiteral("document")), context->objectWithID(owner));
    }
    undo.undo();
    for (const ObjectID &owner : owners)
        EXPECT_EQ(layerNames(owner), stored.value(owner));
    context->setUndoManager(nullptr);
}

// Owners of two entities that inherit the to-many, none of them read in the parent: each reads
// its own stored members, and the child's new ones join them, in the parent and in the store.
TEST_F(ContextTest, AChildsNewMembersJoinTheStoredOnesOfOwnersOfInheritingEntities)
{
    ObjectModelBuilder builder(QStringLiteral("Inheriting"), { QStringLiteral("1") });
    // The to-many is declared on the abstract Owner and inherited by both kinds, so reading the
    // members of several owners at once spans two entities.
    builder.entity(QStringLiteral("Owner"))
        .abstract()
        .attribute(Name, AttributeType::String)
        .toMany(QStringLiteral("members"), QStringLiteral("Member"), QStringLiteral("owner"))
        .entity(QStringLiteral("OwnerA"), QStringLiteral("Owner"))
        .entity(QStringLiteral("OwnerB"), QStringLiteral("Owner"))
        .entity(QStringLiteral("Member"))
        .attribute(Name, AttributeType::String)
        .toOne(QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("members"));
    ASSERT_NO_FATAL_FAILURE(useOwnModel(builder));
    QList<ObjectID> owners;
    QHash<ObjectID, QStringList> stored;
    for (int i = 0; i < 6; ++i) {
        ManagedObject *owner
            = make(*context, i % 2 ? QStringLiteral("OwnerB") : QStringLiteral("OwnerA"),
                   QStringLiteral("o%1").arg(i));
        owners.append(owner->objectID());
        // The six owners get 1, 2, 3, 1, 2 and 3 members, and the kinds alternate, so the lists
        // differ in length within each kind and a mix-up between owners shows.
        for (int j = 0; j < i % 3 + 1; ++j) {
            const QString name = QStringLiteral("m%1%2").arg(i).arg(j);
            make(*context, QStringLiteral("Member"), name)
                ->setToOne(QStringLiteral("owner"), owner);
            stored[owner->objectID()].append(name);
        }
    }
    save(*context);
    context->reset();
    auto child = makeChild(context);
    child->performAndWait([&] {
        for (const ObjectID &id : owners) {
            ManagedObject *member = make(*child, QStringLiteral("Member"), QStringLiteral("new"));
            member->setToOne(QStringLiteral("owner"), child->objectWithID(id));
        }
        ASSERT_TRUE(child->save());
    });
    // Reads the members in their order and checks on the way that each names its owner.
    const auto names = [&](const ObjectID &id) {
        ManagedObject *owner = context->objectWithID(id);
        QStringList result;
        for (ManagedObject *member : owner->toMany(QStringLiteral("members"))) {
            EXPECT_EQ(member->toOne(QStringLiteral("owner")), owner);
            result.append(member->stringValue(Name));
        }
        return result;
    };
    for (const ObjectID &id : owners)
        EXPECT_EQ(names(id), stored.value(id) + QStringList { QStringLiteral("new") });
    // Saved and read anew, the lists come from the store this time and must be the same, new
    // members included.
    save(*context);
    context->reset();
    for (const ObjectID &id : owners)
        EXPECT_EQ(names(id), stored.value(id) + QStringList { QStringLiteral("new") });
}

// A child adds members to owners whose to-many the parent has read or not, while the parent has
// deleted one of them: after the child's save the parent holds the stored members and the new
// ones (in the stored order for an ordered to-many), and an undo, a rollback or a save of the
// parent leaves what it should.
struct ChildMembersCase
{
    // Becomes the test's name, so it may hold only letters and digits.
    const char *name;
    const char *owner;
    const char *relationship;
    // The to-one on the member's side. Members are made and linked through it, never through the
    // owner's list.
    const char *inverse;
    const char *members[2]; // the entities of the members, in turn (the second may be null)
    // Whether the position counts. If not, both the lists and the expected names are sorted before
    // the comparison.
    bool ordered;
};

// The test framework calls this for a parameter in its messages. Without it the struct would be
// shown as raw bytes.
void PrintTo(const ChildMembersCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChildMembersTest : public ::testing::TestWithParam<ChildMembersCase>, public ContextFixture
{
};

TEST_P(ChildMembersTest, TheParentHoldsTheStoredAndTheNewMembers)
{
    const ChildMembersCase &c = GetParam();
    const QString owner = QString::fromLatin1(c.owner);
    const QString relationship = QString::fromLatin1(c.relationship);
    const QString inverse = QString::fromLatin1(c.inverse);
    // One or two member entities are used in turn. With two, each owner's list mixes sub-entities
    // of one tree.
    QList<const char *> memberEntities { c.members[0] };
    if (c.members[1])
        memberEntities.append(c.members[1]);
    QList<ObjectID> owners;
    QHash<ObjectID, QStringList> stored;
    int made = 0;
    for (int i = 0; i < 4; ++i) {
        ManagedObject *object = make(*context, owner, QStringLiteral("o%1").arg(i));
        owners.append(object->objectID());
        // The owners o0 to o3 get 1, 2, 3 and 4 members, s00 for the first up to s30 to s33 for
        // the last.
        for (int j = 0; j < i + 1; ++j) {
            const QString name = QStringLiteral("s%1%2").arg(i).arg(j);
            make(*context, QString::fromLatin1(memberEntities.at(made++ % memberEntities.size())),
                 name)
                ->setToOne(inverse, object);
            stored[object->objectID()].append(name);
        }
    }
    save(*context);
    // The first two ends bring the parent back to the stored rows, so each can start from them
    // again. Saving changes the rows and therefore comes last.
    for (const std::string end : { "undo", "rollback", "save" }) {
        SCOPED_TRACE(end);
        context->reset();
        // The parent has read the members of the last owner only.
        ASSERT_EQ(context->objectWithID(owners.at(3))->toManyCount(relationship), 4);
        UndoManager undo;
        context->setUndoManager(&undo);
        auto child = makeChild(context);
        child->performAndWait([&] {
            // The child has read all four lists before the parent deletes an owner, so what it
            // holds is older than the parent's state when it saves.
            for (const ObjectID &id : owners)
                child->objectWithID(id)->toManyCount(relationship);
        });
        undo.beginUndoGrouping();
        // Deletion and child save lie in one group of the parent, so one undo has to bring back
        // the owner with its member and take out the three new ones.
        context->deleteObject(context->objectWithID(owners.at(0)));
        child->performAndWait([&] {
            for (qsizetype i = 1; i < owners.size(); ++i) {
                ManagedObject *member = child->insertNewObject(
                    QString::fromLatin1(memberEntities.at(i % memberEntities.size())));
                member->setValue(Name, QStringLiteral("new"));
                member->setToOne(inverse, child->objectWithID(owners.at(i)));
            }
            ASSERT_TRUE(child->save());
        });
        undo.endUndoGrouping();
        // Gives the marker "(gone)" for an owner that is deleted or not to be found, so a missing
        // owner is told apart from one with an empty list.
        const auto names = [&](ManagedObjectContext &at, const ObjectID &id) {
            QStringList result;
            ManagedObject *object = at.existingObjectWithID(id);
            if (!object || object->isDeleted())
                return QStringList { QStringLiteral("(gone)") };
            for (ManagedObject *member : object->toMany(relationship)) {
                EXPECT_EQ(member->toOne(inverse), object) << label(member).toStdString();
                result.append(member->stringValue(Name));
            }
            if (!c.ordered)
                std::sort(result.begin(), result.end());
            return result;
        };
        // The expected list is the stored one with the new member at its end; for an ordered
        // relationship this also checks the place.
        const auto withNew = [&](const ObjectID &id) {
            QStringList result = stored.value(id) + QStringList { QStringLiteral("new") };
            if (!c.ordered)
                std::sort(result.begin(), result.end());
            return result;
        };
        EXPECT_EQ(names(*context, owners.at(0)), QStringList { QStringLiteral("(gone)") });
        for (qsizetype i = 1; i < owners.size(); ++i)
            EXPECT_EQ(names(*context, owners.at(i)), withNew(owners.at(i))) << i;
        if (end == "save") {
            save(*context);
            // The reset removes the objects the undo steps refer to, so the manager is taken out
            // first.
            context->setUndoManager(nullptr);
            context->reset();
            for (qsizetype i = 1; i < owners.size(); ++i)
                EXPECT_EQ(names(*context, owners.at(i)), withNew(owners.at(i))) << i;
            // The stored rows are no longer those the checks below expect, so the round ends here.
            break;
        }
        if (end == "undo")
            undo.undo();
        else
            context->rollback();
        context->setUndoManager(nullptr);
        // All four owners are checked, the deleted one too, which has to be back with its single
        // member.
        for (const ObjectID &id : owners) {
            QStringList expected = stored.value(id);
            if (!c.ordered)
                std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names(*context, id), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Relationships, ChildMembersTest,
    ::testing::Values(
        ChildMembersCase {
            "Unordered", "Document", "layers", "document", { "Layer", nullptr }, false },
        ChildMembersCase { "MembersOfSubentities",
                           "Quotation",
                           "links",
                           "quotation",
                           { "CodeLink", "RelationLink" },
                           false },
        ChildMembersCase { "Ordered", "Term", "subTerms", "superTerm", { "Term", nullptr }, true }),
    [](const ::testing::TestParamInfo<ChildMembersCase> &info) {
        return std::string(info.param.name);
    });

// A child saves a to-many it read before the parent changed it (unsaved): the parent keeps its
// own change, takes the child's, and both ends agree, in the parent and in the store.
enum class ToManyKind { Ordered, ManyToMany, OneToMany };
// What the parent does after the child has read the list [m1].
enum class ParentStep { AddM2, RemoveM1 };
// What the child then does with its older view of that list.
enum class ChildStep { RemoveM1, AppendM3, InsertM3First, InsertNewFirst };

struct StaleCase
{
    const char *name;
    ToManyKind kind;
    ParentStep parent;
    ChildStep child;
    QStringList expected; // the owner's members afterwards (in order when ordered)
};

void PrintTo(const StaleCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaleChildTest : public ::testing::TestWithParam<StaleCase>, public ContextFixture
{
public:
    // The names needed to work with one kind of relationship from both of its ends, so that the
    // test itself need not know which kind it runs.
    struct Ends
    {
        QString owner, key, member, inverse;
        bool ordered = false;
        bool inverseToMany = false;
    };
    // Terms under a term are the ordered case, documents of a tag the one with lists at both ends,
    // and layers of a document the plain one.
    static Ends ends(ToManyKind kind)
    {
        switch (kind) {
        case ToManyKind::Ordered:
            return { QStringLiteral("Term"),
                     QStringLiteral("subTerms"),
                     QStringLiteral("Term"),
                     QStringLiteral("superTerm"),
                     true,
                     false };
        case ToManyKind::ManyToMany:
            return { QStringLiteral("Tag"),
                     QStringLiteral("documents"),
                     QStringLiteral("Document"),
                     QStringLiteral("tags"),
                     false,
                     true };
        case ToManyKind::OneToMany:
            // The plain kind leaves the switch and is returned at the end, so the function returns
            // a value on every path.
            break;
        }
        return { QStringLiteral("Document"),
                 QStringLiteral("layers"),
                 QStringLiteral("Layer"),
                 QStringLiteral("document"),
                 false,
                 false };
    }

    // Checks the owner's members in \a in and that each member's end agrees.
    void checkBothEnds(ManagedObjectContext &in, const ObjectID &ownerID,
                       const QList<ObjectID> &memberIDs)
    {
        // Runs on the queue of the context it is given, as it is used for the main context and for
        // a fresh one that reads the store.
        const StaleCase &c = GetParam();
        const Ends e = ends(c.kind);
        in.performAndWait([&] {
            ManagedObject *owner = in.existingObjectWithID(ownerID);
            ASSERT_TRUE(owner);
            QStringList names;
            for (ManagedObject *member : owner->toMany(e.key))
                names.append(label(member));
            QStringList expected = c.expected;
            // Where the relationship has no order, both sides are sorted on copies and the case's
            // own list stays as it is.
            if (!e.ordered) {
                std::sort(names.begin(), names.end());
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(names, expected);
            // Goes through m1, m2 and m3 whether they are members or not: each must point to the
            // owner exactly if the owner lists it. A member taken out at one end only would fail
            // here.
            for (const ObjectID &id : memberIDs) {
                ManagedObject *member = in.existingObjectWithID(id);
                ASSERT_TRUE(member);
                const bool listed = owner->toManyContains(e.key, member);
                const bool pointsBack = e.inverseToMany ? member->toManyContains(e.inverse, owner)
                                                        : member->toOne(e.inverse) == owner;
                EXPECT_EQ(pointsBack, listed) << label(member).toStdString();
            }
        });
    }
};

TEST_P(StaleChildTest, ParentKeepsItsOwnChangeAndBothEndsAgree)
{
    const StaleCase &c = GetParam();
    const Ends e = ends(c.kind);
    ManagedObject *owner = make(*context, e.owner, QStringLiteral("o"));
    ManagedObject *m1 = make(*context, e.member, QStringLiteral("m1"));
    ManagedObject *m2 = make(*context, e.member, QStringLiteral("m2"));
    ManagedObject *m3 = make(*context, e.member, QStringLiteral("m3"));
    // The common starting point is [m1], with m2 and m3 stored but in no list.
    owner->addToMany(e.key, m1);
    save(*context);
    const ObjectID ownerID = owner->objectID();
    const QList<ObjectID> memberIDs { m1->objectID(), m2->objectID(), m3->objectID() };

    auto child = makeChild(context);
    child->performAndWait([&] { // the child reads [m1]
        // This reading is what makes the child's view stale later; it keeps [m1] while the parent
        // changes the list.
        EXPECT_EQ(child->objectWithID(ownerID)->toManyCount(e.key), 1);
    });
    // The parent's list becomes [m1, m2] or []. It is processed but not saved, so the child's save
    // meets an unsaved change.
    if (c.parent == ParentStep::AddM2)
        owner->addToMany(e.key, m2);
    else
        owner->removeFromToMany(e.key, m1);
    context->processPendingChanges();

    child->performAndWait([&] {
        ManagedObject *mine = child->objectWithID(ownerID);
        switch (c.child) {
        case ChildStep::RemoveM1:
            mine->removeFromToMany(e.key, child->objectWithID(memberIDs.at(0)));
            break;
        case ChildStep::AppendM3:
            mine->addToMany(e.key, child->objectWithID(memberIDs.at(2)));
            break;
        case ChildStep::InsertM3First:
            mine->insertIntoToMany(e.key, child->objectWithID(memberIDs.at(2)), 0);
            break;
        case ChildStep::InsertNewFirst: {
            // Its other end reaches the parent first: new objects are applied before changes.
            ManagedObject *added = child->insertNewObject(e.member);
            added->setValue(Name, QStringLiteral("new"));
            // A new object is put at the front of the list, so its place has to be kept although
            // the object and the change of the list reach the parent separately.
            mine->insertIntoToMany(e.key, added, 0);
            break;
        }
        }
        Error error;
        EXPECT_TRUE(child->save(&error)) << error.debugDescription().toStdString();
    });
    checkBothEnds(*context, ownerID, memberIDs);
    save(*context);
    // After the parent's save a context with nothing loaded reads the same owner from the store
    // and must find the same members.
    auto fresh = makeContext();
    checkBothEnds(*fresh, ownerID, memberIDs);
}

// Each result joins two changes to [m1]. If the parent adds m2 and the child removes m1, [m2] is
// left. If the parent adds m2 and the child puts m3 first, the result is [m3, m1, m2]. If the
// parent removes m1 and the child adds m3, only m3 remains: the child's older view must not bring
// m1 back.
const StaleCase staleCases[] = {
    { "OrderedParentAddsChildRemoves",
      ToManyKind::Ordered,
      ParentStep::AddM2,
      ChildStep::RemoveM1,
      { QStringLiteral("m2") } },
    { "ManyToManyParentAddsChildRemoves",
      ToManyKind::ManyToMany,
      ParentStep::AddM2,
      ChildStep::RemoveM1,
      { QStringLiteral("m2") } },
    { "OneToManyParentAddsChildRemoves",
      ToManyKind::OneToMany,
      ParentStep::AddM2,
      ChildStep::RemoveM1,
      { QStringLiteral("m2") } },
    { "OrderedParentAddsChildAppends",
      ToManyKind::Ordered,
      ParentStep::AddM2,
      ChildStep::AppendM3,
      { QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3") } },
    { "OrderedParentAddsChildInsertsFirst",
      ToManyKind::Ordered,
      ParentStep::AddM2,
      ChildStep::InsertM3First,
      { QStringLiteral("m3"), QStringLiteral("m1"), QStringLiteral("m2") } },
    { "OrderedParentAddsChildInsertsNewFirst",
      ToManyKind::Ordered,
      ParentStep::AddM2,
      ChildStep::InsertNewFirst,
      { QStringLiteral("new"), QStringLiteral("m1"), QStringLiteral("m2") } },
    { "OrderedParentRemovesChildAppends",
      ToManyKind::Ordered,
      ParentStep::RemoveM1,
      ChildStep::AppendM3,
      { QStringLiteral("m3") } },
    { "ManyToManyParentRemovesChildAdds",
      ToManyKind::ManyToMany,
      ParentStep::RemoveM1,
      ChildStep::AppendM3,
      { QStringLiteral("m3") } },
    { "OneToManyParentRemovesChildAdds",
      ToManyKind::OneToMany,
      ParentStep::RemoveM1,
      ChildStep::AppendM3,
      { QStringLiteral("m3") } },
};

INSTANTIATE_TEST_SUITE_P(Cases, StaleChildTest, ::testing::ValuesIn(staleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An ordered to-many that both reorder: the parent's unsaved order stays unless the child
// changed the order of the members it kept.
TEST_F(ContextTest, ChildSaveKeepsTheParentsOrderUnlessItReordered)
{
    const QString Key = QStringLiteral("subTerms");
    const struct
    {
        const char *name;
        bool parentReorders; // else the parent appends m3
        bool childReorders; // else the child appends m3
        // From [m1, m2], the parent turns to [m2, m1] and the child appends m3: m2, m1, m3. The
        // other way round the parent has [m1, m2, m3] and the child turns its two: again m2, m1,
        // m3.
        QStringList expected;
    } cases[] = {
        { "ParentReordersChildAppends",
          true,
          false,
          { QStringLiteral("m2"), QStringLiteral("m1"), QStringLiteral("m3") } },
        { "ParentAppendsChildReorders",
          false,
          true,
          { QStringLiteral("m2"), QStringLiteral("m1"), QStringLiteral("m3") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        ManagedObject *owner = make(*here, QStringLiteral("Term"), QStringLiteral("o"));
        ManagedObject *m1 = make(*here, QStringLiteral("Term"), QStringLiteral("m1"));
        ManagedObject *m2 = make(*here, QStringLiteral("Term"), QStringLiteral("m2"));
        ManagedObject *m3 = make(*here, QStringLiteral("Term"), QStringLiteral("m3"));
        owner->setToMany(Key, { m1, m2 });
        save(*here);
        auto child = makeChild(here);
        child->performAndWait([&] { // the child reads [m1, m2]
            // The child loads [m1, m2] before the parent changes its list, so it can tell later
            // what it changed itself.
            EXPECT_EQ(child->objectWithID(owner->objectID())->toManyCount(Key), 2);
        });
        if (c.parentReorders)
            owner->setToMany(Key, { m2, m1 });
        else
            owner->addToMany(Key, m3);
        here->processPendingChanges();
        child->performAndWait([&] {
            ManagedObject *mine = child->objectWithID(owner->objectID());
            if (c.childReorders) {
                // The child gives a list of the two members it knows. It does not name m3, which
                // the parent has added meanwhile, and m3 must not be lost by that.
                mine->setToMany(
                    Key,
                    { child->objectWithID(m2->objectID()), child->objectWithID(m1->objectID()) });
            } else {
                mine->addToMany(Key, child->objectWithID(m3->objectID()));
            }
            Error error;
            EXPECT_TRUE(child->save(&error)) << error.debugDescription().toStdString();
        });
        QStringList names;
        for (ManagedObject *member : owner->toMany(Key))
            names.append(label(member));
        EXPECT_EQ(names, c.expected);
        // In both cases all three end up under the owner, so each member's to-one is checked as
        // well.
        for (ManagedObject *member : { m1, m2, m3 })
            EXPECT_EQ(member->toOne(QStringLiteral("superTerm")), owner);
        // Leave the store empty for the next case.
        for (ManagedObject *object : { owner, m1, m2, m3 })
            here->deleteObject(object);
        save(*here);
    }
}

// --- fetches with pending changes ------------------------------------------------------------

// Where the change is made: in the context that fetches, its parent, or the parent's parent
// (with an unchanged context between).
enum class Where { Child, Parent, Grandparent };
// The first three change the object fetched for; the others change an object related to it
// (its layer, the layer's document, its links), which leaves it unchanged itself.
enum class Change {
    Insert,
    Update,
    Delete,
    RenameLayer,
    MoveLayer,
    DetachLayer,
    ColorDocument,
    AddLink,
    DeleteLink,
    RenameLink,
};

// One row of the table: a change, the place it is made at, and a predicate whose answer for the
// changed object is known.
struct PendingCase
{
    const char *name;
    Where where;
    Change change;
    const char *predicate;
    bool expected; // whether the changed (or related) object is in the child's result
};

void PrintTo(const PendingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PendingFetchTest : public ::testing::TestWithParam<PendingCase>, public ContextFixture
{
};

TEST_P(PendingFetchTest, ResultsAgreeWithPendingChanges)
{
    const PendingCase &c = GetParam();
    // kept: layer "lk" of document "dk", no links; target: layer "lt" of document "dt", link
    // "tl"; document "d2" stands alone.
    const auto quotation = [&](const char *name, const char *layerName, const char *documentName) {
        ManagedObject *document
            = make(*context, QStringLiteral("Document"), QString::fromLatin1(documentName));
        ManagedObject *layer
            = make(*context, QStringLiteral("Layer"), QString::fromLatin1(layerName));
        layer->setToOne(QStringLiteral("document"), document);
        ManagedObject *made
            = make(*context, QStringLiteral("Quotation"), QString::fromLatin1(name));
        made->setValue(QStringLiteral("number"), 1);
        made->setToOne(QStringLiteral("layer"), layer);
        return made;
    };
    quotation("kept", "lk", "dk");
    ManagedObject *target = quotation("target", "lt", "dt");
    ManagedObject *link = make(*context, QStringLiteral("CodeLink"), QStringLiteral("tl"));
    link->setToOne(QStringLiteral("quotation"), target);
    ManagedObject *other = make(*context, QStringLiteral("Document"), QStringLiteral("d2"));
    save(*context);
    const ObjectID targetID = target->objectID(), linkID = link->objectID();
    // The IDs are collected from the saved objects, since the change may be made in another
    // context, which has to find its own objects for them.
    const ObjectID layerID = target->toOne(QStringLiteral("layer"))->objectID();
    const ObjectID documentID
        = target->toOne(QStringLiteral("layer"))->toOne(QStringLiteral("document"))->objectID();
    const ObjectID otherID = other->objectID();
    // For the third place an unchanged context is put between the changing one and the child, so a
    // fetch has to look further than its direct parent.
    auto middle = c.where == Where::Grandparent ? makeChild(context) : nullptr;
    auto child = makeChild(middle ? middle : context);
    // Parent and grandparent are both the main context here; the difference lies only in how many
    // contexts the child is away from it.
    ManagedObjectContext &changing = c.where == Where::Child ? *child : *context;
    changing.performAndWait([&] {
        ManagedObject *object = nullptr;
        switch (c.change) {
        case Change::Insert:
            // The new quotation is called target2 and has the number 2, while both stored ones
            // have 1, so a predicate on the number tells old from new.
            object = changing.insertNewObject(QStringLiteral("Quotation"));
            object->setValue(Name, QStringLiteral("target2"));
            object->setValue(QStringLiteral("number"), 2);
            break;
        case Change::Update:
            object = changing.objectWithID(targetID);
            object->setValue(QStringLiteral("number"), 2);
            break;
        case Change::Delete:
            changing.deleteObject(changing.objectWithID(targetID));
            break;
        case Change::RenameLayer:
            changing.objectWithID(layerID)->setValue(Name, QStringLiteral("renamed"));
            break;
        case Change::MoveLayer:
            // Only the layer is changed. The quotation below it has no change of its own, yet its
            // answer to a predicate on the document's name is now another.
            changing.objectWithID(layerID)->setToOne(QStringLiteral("document"),
                                                     changing.objectWithID(otherID));
            break;
        case Change::DetachLayer:
            changing.objectWithID(layerID)->setToOne(QStringLiteral("document"), nullptr);
            break;
        case Change::ColorDocument:
            changing.objectWithID(documentID)
                ->setToOne(QStringLiteral("color"),
                           changing.insertNewObject(QStringLiteral("Color")));
            break;
        case Change::AddLink:
            // The target then has two links, the stored one and this one. The link gets no name,
            // since only the number of links is asked for.
            changing.insertNewObject(QStringLiteral("CodeLink"))
                ->setToOne(QStringLiteral("quotation"), changing.objectWithID(targetID));
            break;
        case Change::DeleteLink:
            changing.deleteObject(changing.objectWithID(linkID));
            break;
        case Change::RenameLink:
            changing.objectWithID(linkID)->setValue(Name, QStringLiteral("renamed"));
            break;
        }
    });
    const Predicate predicate = *Predicate::parse(QString::fromLatin1(c.predicate));
    QStringList names;
    qint64 count = -1;
    child->performAndWait([&] {
        // Sorted by name, so that the names can be compared as they are with the sorted lists made
        // below.
        FetchRequest request(QStringLiteral("Quotation"), predicate, { SortDescriptor(Name) });
        const auto objects = child->fetch(request);
        ASSERT_TRUE(objects);
        for (ManagedObject *object : *objects)
            names.append(object->stringValue(Name));
        count = *child->count(request);
    });
    // After an insertion the new quotation is looked for, otherwise the stored target. For number
    // == 1 after an insertion the target itself is still found, but the case asks about target2
    // and expects false.
    const bool found = names.contains(c.change == Change::Insert ? QStringLiteral("target2")
                                                                 : QStringLiteral("target"));
    EXPECT_EQ(found, c.expected) << names.join(u',').toStdString();
    // The count must agree with the objects found, the unchanged quotation included.
    EXPECT_EQ(count, names.size());

    // Rows with pending changes give the same objects, with their current values.
    QStringList rowNames;
    child->performAndWait([&] {
        FetchRequest request(QStringLiteral("Quotation"), predicate);
        // Asks for two values of each match. The number must be the current one, so an updated
        // target has to come with 2 although its row still says 1.
        request.propertiesToFetch = { Name, QStringLiteral("number") };
        const auto rows = child->fetchDictionariesIncludingPendingChanges(request);
        ASSERT_TRUE(rows);
        for (const StoreRow &row : *rows) {
            rowNames.append(row.values.value(Name).toString());
            ManagedObject *object = child->existingObjectWithID(row.objectID);
            ASSERT_TRUE(object);
            EXPECT_EQ(row.values.value(QStringLiteral("number")).toLongLong(),
                      object->integerValue(QStringLiteral("number")));
        }
    });
    std::sort(rowNames.begin(), rowNames.end());
    EXPECT_EQ(rowNames, names);

    // Once saved all the way, the store agrees.
    save(*child);
    if (middle)
        save(*middle);
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Quotation"), QString::fromLatin1(c.predicate)), [&] {
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());
}

// The cases pair a predicate that holds after the change with one that held before it. When the
// target's only link is deleted, links.@count == 0 must find it, and links.@count > 0 must no
// longer do so.
const PendingCase pendingCases[] = {
    { "InsertInChildMatches", Where::Child, Change::Insert, "number == 2", true },
    { "InsertInParentMatches", Where::Parent, Change::Insert, "number == 2", true },
    { "InsertInChildDoesNotMatch", Where::Child, Change::Insert, "number == 1", false },
    { "UpdateInChildNowMatches", Where::Child, Change::Update, "number == 2", true },
    { "UpdateInChildNoLongerMatches", Where::Child, Change::Update, "number == 1", false },
    { "UpdateInParentNowMatches", Where::Parent, Change::Update, "number > 1", true },
    { "UpdateInParentNoLongerMatches", Where::Parent, Change::Update, "number == 1", false },
    { "DeleteInChild", Where::Child, Change::Delete, "number == 1", false },
    { "DeleteInParent", Where::Parent, Change::Delete, "number == 1", false },
    { "DeleteInParentNoPredicate", Where::Parent, Change::Delete, "TRUEPREDICATE", false },
    { "LayerRenamedInChildNowMatches", Where::Child, Change::RenameLayer, "layer.name == 'renamed'",
      true },
    { "LayerRenamedInParentNoLongerMatches", Where::Parent, Change::RenameLayer,
      "layer.name == 'lt'", false },
    { "LayerMovedInChildNowMatches", Where::Child, Change::MoveLayer, "layer.document.name == 'd2'",
      true },
    { "LayerMovedInParentNoLongerMatches", Where::Parent, Change::MoveLayer,
      "layer.document.name == 'dt'", false },
    { "LayerDetachedInChildNowNil", Where::Child, Change::DetachLayer, "layer.document == nil",
      true },
    { "LayerDetachedInParentNoLongerThere", Where::Parent, Change::DetachLayer,
      "layer.document != nil", false },
    { "DocumentColoredInChild", Where::Child, Change::ColorDocument, "layer.document.color != nil",
      true },
    { "DocumentColoredInParent", Where::Parent, Change::ColorDocument,
      "layer.document.color == nil", false },
    { "LinkAddedInChild", Where::Child, Change::AddLink, "links.@count == 2", true },
    { "LinkAddedInParent", Where::Parent, Change::AddLink, "links.@count == 1", false },
    { "LinkDeletedInChild", Where::Child, Change::DeleteLink, "links.@count > 0", false },
    { "LinkDeletedInParent", Where::Parent, Change::DeleteLink, "links.@count == 0", true },
    { "LinkRenamedInChild", Where::Child, Change::RenameLink, "ANY links.name == 'renamed'", true },
    { "LinkRenamedInParent", Where::Parent, Change::RenameLink, "ANY links.name == 'tl'", false },
    { "UpdateInGrandparent", Where::Grandparent, Change::Update, "number == 2", true },
    { "DeleteInGrandparent", Where::Grandparent, Change::Delete, "TRUEPREDICATE", false },
    { "LayerMovedInGrandparent", Where::Grandparent, Change::MoveLayer,
      "layer.document.name == 'd2'", true },
    { "LinkDeletedInGrandparent", Where::Grandparent, Change::DeleteLink, "links.@count == 0",
      true },
};

INSTANTIATE_TEST_SUITE_P(Cases, PendingFetchTest, ::testing::ValuesIn(pendingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The names of what \a request fetches, in its order; a failed fetch fails the test.
QStringList namesFetched(ManagedObjectContext &context, const FetchRequest &request)
{
    // A failed fetch is recorded as a failure with its error and gives an empty list, so the
    // caller's comparison still runs.
    Error error;
    const auto found = context.fetch(request, &error);
    EXPECT_TRUE(found) << error.debugDescription().toStdString();
    QStringList names;
    if (found) {
        for (ManagedObject *object : *found)
            names.append(object->stringValue(Name));
    }
    return names;
}

// "self IN" takes its IDs as a typed list or as a list of ID variants (which is how a list built
// element by element arrives), and both find the same objects: in memory and in SQL, with and
// without a pending change that makes the context judge its changed objects itself.
TEST_F(ContextTest, SelfInMatchesIDListsOfEitherForm)
{
    QList<ObjectID> typed;
    QVariantList variants;
    // Three quotations are stored and the first two are named in the lists; q2 is there to be left
    // out, or to be the only answer when the predicate is negated.
    for (int i = 0; i < 3; ++i) {
        ManagedObject *quotation
            = make(*context, QStringLiteral("Quotation"), QStringLiteral("q%1").arg(i));
        if (i < 2) {
            typed.append(quotation->objectID());
            variants.append(QVariant::fromValue(quotation->objectID()));
        }
    }
    save(*context);
    const struct
    {
        const char *name;
        QVariant ids;
    } forms[] = { { "typed", QVariant::fromValue(typed) }, { "variants", QVariant(variants) } };
    // The round without pending changes comes first, as the changes of the second are never taken
    // back.
    for (const bool pending : { false, true }) {
        if (pending) { // changed objects that the list names and one it does not
            const auto all = context->fetch(FetchRequest(QStringLiteral("Quotation")));
            ASSERT_TRUE(all);
            // Every quotation is changed, though not in a way that matters to the predicate. The
            // context can then no longer leave the answer to the rows alone.
            for (ManagedObject *object : *all)
                object->setValue(QStringLiteral("number"), 7);
        }
        for (const auto &form : forms) {
            for (const auto evaluation :
                 { FetchRequest::Evaluation::InMemory, FetchRequest::Evaluation::SQLOnly }) {
                for (const bool negated : { false, true }) {
                    SCOPED_TRACE(
                        testing::Message()
                        << form.name << (pending ? " pending" : " saved")
                        << (evaluation == FetchRequest::Evaluation::InMemory ? " memory" : " SQL")
                        << (negated ? " negated" : ""));
                    // The list is passed as an argument for the placeholder, so that its type, a
                    // list of IDs or one of variants, reaches the predicate as it is.
                    FetchRequest request(
                        QStringLiteral("Quotation"),
                        *Predicate::parse(negated ? u"NOT (self IN %@)"_s : u"self IN %@"_s,
                                          { form.ids }),
                        { SortDescriptor(Name, true) });
                    request.evaluation = evaluation;
                    const QStringList names = namesFetched(*context, request);
                    const QStringList expected
                        = negated ? QStringList { u"q2"_s } : QStringList { u"q0"_s, u"q1"_s };
                    EXPECT_EQ(names, expected);
                    EXPECT_EQ(context->count(request), negated ? 1 : 2);
                }
            }
        }
    }
}

// A "self IN" list of any length finds what it names: none, one, just past the most parameters
// one SQL statement may bind, and 100,000 (the IDs past the first two name no stored object), as
// a typed list and as ID variants, in memory and in SQL.
TEST_F(ContextTest, SelfInListsOfEveryLengthFindWhatTheyName)
{
    QList<ObjectID> stored;
    for (int i = 0; i < 3; ++i)
        stored.append(
            make(*context, QStringLiteral("Quotation"), QStringLiteral("q%1").arg(i))->objectID());
    save(*context);
    // The short lists come first, the empty one included, which must find nothing and must not be
    // an error.
    for (const qsizetype length : { 0, 1, 32767, 100000 }) {
        QList<ObjectID> typed;
        QVariantList variants;
        for (qsizetype i = 0; i < length; ++i) {
            // From the third place on the IDs have keys from 1000002 upwards, which no object of
            // this small store has, so a long list finds no more than a list of two.
            const ObjectID id = i < 2 ? stored.at(i) : stored.front().withKey(1000000 + i);
            typed.append(id);
            variants.append(QVariant::fromValue(id));
        }
        // At most the first two names, and fewer for a shorter list: none for length 0, q0 for
        // length 1, both for all others.
        const QStringList expected
            = QStringList { u"q0"_s, u"q1"_s }.mid(0, std::min<qsizetype>(length, 2));
        for (const QVariant &ids : { QVariant::fromValue(typed), QVariant(variants) }) {
            for (const auto evaluation :
                 { FetchRequest::Evaluation::InMemory, FetchRequest::Evaluation::SQLOnly }) {
                SCOPED_TRACE(
                    testing::Message()
                    << length
                    << (ids.metaType() == QMetaType::fromType<QVariantList>() ? " variants"
                                                                              : " typed")
                    << (evaluation == FetchRequest::Evaluation::InMemory ? " memory" : " SQL"));
                FetchRequest request(QStringLiteral("Quotation"),
                                     *Predicate::parse(u"self IN %@"_s, { ids }),
                                     { SortDescriptor(Name, true) });
                request.evaluation = evaluation;
                EXPECT_EQ(namesFetched(*context, request), expected);
                EXPECT_EQ(context->count(request), expected.size());
            }
        }
    }
}

// Counts and ID lists with pending changes at every level of a chain (a child of a child of
// the main context): insertions, deletions, objects inserted and deleted again before a save,
// updates and moves that take an object into or out of the predicate, each level on top of the
// one below, and renamed layers that take their quotations with them. Each level's count and
// fetches must find what its own objects say, whatever evaluates the predicate; "self IN" lists mix
// saved and unsaved IDs, IDs of objects deleted meanwhile, of another entity and of another store.
TEST_F(ContextTest, CountsAndIDListsAgreeThroughAChainOfPendingChanges)
{
    const QString quotationName = QStringLiteral("Quotation");
    const QString number = QStringLiteral("number"), layerKey = QStringLiteral("layer");
    ManagedObject *layers[] = { make(*context, QStringLiteral("Layer"), QStringLiteral("la")),
                                make(*context, QStringLiteral("Layer"), QStringLiteral("lb")) };
    // The twelve quotations have the numbers 0 to 3 in turn. Every third one, starting with q0,
    // has no layer, and the others are spread over the two.
    for (int i = 0; i < 12; ++i) {
        ManagedObject *quotation = make(*context, quotationName, QStringLiteral("q%1").arg(i));
        quotation->setValue(number, i % 4);
        quotation->setToOne(layerKey, i % 3 ? layers[i % 2] : nullptr);
    }
    save(*context);
    const ObjectID layerIDs[] = { layers[0]->objectID(), layers[1]->objectID() };
    // An ID made up from the quotation entity, a key in use and a random store. Looking only at
    // the key, or only at the entity, would wrongly match something.
    const ObjectID foreignID(model().entityNamed(quotationName), layerIDs[0].key(),
                             QUuid::createUuid());

    // The name of the quotation's layer, or an empty string if it has none. An empty name equals
    // none of the names asked for.
    const auto layerName = [&](ManagedObject *object) {
        ManagedObject *layer = object->toOne(layerKey);
        return layer ? layer->stringValue(Name) : QString();
    };
    struct Shape
    {
        // The predicate as text, to be judged by the context or turned into SQL.
        const char *format;
        // The same condition written in C++ and asked of one object, with the ID list it may refer
        // to. It is the measure for all three ways of evaluating.
        std::function<bool(ManagedObject *, const QSet<ObjectID> &)> holds;
    };
    const Shape shapes[] = {
        { "TRUEPREDICATE", [](ManagedObject *, const QSet<ObjectID> &) { return true; } },
        { "number == 1",
          [&](ManagedObject *o, const QSet<ObjectID> &) { return o->integerValue(number) == 1; } },
        { "number >= 2 AND name BEGINSWITH 'q'",
          [&](ManagedObject *o, const QSet<ObjectID> &) {
              return o->integerValue(number) >= 2 && o->stringValue(Name).startsWith(u'q');
          } },
        { "layer.name == 'la'",
          [&](ManagedObject *o, const QSet<ObjectID> &) { return layerName(o) == u"la"_s; } },
        { "layer == nil OR number == 3",
          [&](ManagedObject *o, const QSet<ObjectID> &) {
              return !o->toOne(layerKey) || o->integerValue(number) == 3;
          } },
        { "self IN %@",
          [](ManagedObject *o, const QSet<ObjectID> &ids) { return ids.contains(o->objectID()); } },
        { "NOT (self IN %@) AND number != 0",
          [&](ManagedObject *o, const QSet<ObjectID> &ids) {
              return !ids.contains(o->objectID()) && o->integerValue(number) != 0;
          } },
        { "self IN %@ OR layer.name == 'lb'",
          [&](ManagedObject *o, const QSet<ObjectID> &ids) {
              return ids.contains(o->objectID()) || layerName(o) == u"lb"_s;
          } },
    };

    // Each seed gives another sequence of changes and is shown in the trace. The sequence of this
    // generator is fixed by the C++ standard, so the same seed leads to the same changes
    // everywhere.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        auto middle = makeChild(context);
        auto child = makeChild(middle);
        ManagedObjectContext *levels[] = { context.get(), middle.get(), child.get() };
        // Keeps the deleted ones as well, so that the lists made below also name objects that no
        // level has any more.
        QList<ObjectID> seen; // every quotation ID any level has had, deleted ones too
        int made = 0;
        // The changes start at the main context and go down, so each level works on what it sees
        // of those above it, their unsaved objects included.
        for (ManagedObjectContext *level : levels) {
            level->performAndWait([&] {
                for (int step = 0; step < 8; ++step) {
                    // Fetched anew for each step; an object deleted by the step before must not be
                    // picked again.
                    const auto all = level->fetch(FetchRequest(quotationName));
                    ASSERT_TRUE(all);
                    for (ManagedObject *object : *all) {
                        if (!seen.contains(object->objectID()))
                            seen.append(object->objectID());
                    }
                    ManagedObject *some = all->isEmpty() ? nullptr : all->at(pick(all->size()));
                    switch (pick(7)) {
                    case 0: // inserted, perhaps deleted again at once
                    case 1: {
                        ManagedObject *inserted = level->insertNewObject(quotationName);
                        inserted->setValue(Name, QStringLiteral("n%1").arg(++made));
                        inserted->setValue(number, pick(4));
                        if (pick(2))
                            inserted->setToOne(layerKey, level->objectWithID(layerIDs[pick(2)]));
                        seen.append(inserted->objectID());
                        // One insertion in three is deleted at once, within the same batch, so
                        // there are objects that appear in the lists of IDs but were never seen by
                        // a fetch.
                        if (pick(3) == 0)
                            level->deleteObject(inserted);
                        break;
                    }
                    case 2:
                        if (some)
                            level->deleteObject(some);
                        break;
                    case 3:
                    case 4:
                        if (some)
                            some->setValue(number, pick(4));
                        break;
                    case 5:
                        if (some)
                            some->setToOne(layerKey,
                                           pick(3) == 0 ? nullptr
                                                        : level->objectWithID(layerIDs[pick(2)]));
                        break;
                    case 6: // a related object changes: its quotations move with it
                        // Renaming a layer moves all its quotations into or out of the predicates
                        // on the layer's name. The third name, lc, is one that no predicate asks
                        // for.
                        level->objectWithID(layerIDs[pick(2)])
                            ->setValue(Name, QStringList { u"la"_s, u"lb"_s, u"lc"_s }[pick(3)]);
                        break;
                    }
                }
            });
        }
        // About half of all quotations ever seen are listed, and a layer and the made-up ID with
        // them, which must find nothing.
        QList<ObjectID> listed;
        for (const ObjectID &id : std::as_const(seen)) {
            if (pick(2))
                listed.append(id);
        }
        listed += { layerIDs[0], foreignID };
        const QSet<ObjectID> listedSet(listed.cbegin(), listed.cend());
        QVariantList listedVariants;
        for (const ObjectID &id : std::as_const(listed))
            listedVariants.append(QVariant::fromValue(id));

        for (ManagedObjectContext *level : levels) {
            level->performAndWait([&] {
                // The objects this level sees are the basis of the expected answers. A fetch
                // without predicate is used, so the evaluation under test has no part in it.
                const auto all = level->fetch(FetchRequest(quotationName));
                ASSERT_TRUE(all);
                for (const Shape &shape : shapes) {
                    // The same IDs in both forms and an empty list. Shapes without a placeholder
                    // give the same answer for all three.
                    const std::pair<QVariant, QSet<ObjectID>> lists[]
                        = { { QVariant::fromValue(listed), listedSet },
                            { QVariant(listedVariants), listedSet },
                            { QVariant::fromValue(QList<ObjectID>()), {} } };
                    for (const auto &[ids, expectedIDs] : lists) {
                        QSet<ObjectID> expected;
                        for (ManagedObject *object : *all) {
                            if (shape.holds(object, expectedIDs))
                                expected.insert(object->objectID());
                        }
                        for (const auto evaluation : { FetchRequest::Evaluation::Automatic,
                                                       FetchRequest::Evaluation::InMemory,
                                                       FetchRequest::Evaluation::SQLOnly }) {
                            SCOPED_TRACE(testing::Message()
                                         << "level "
                                         << (level == context.get()      ? 0
                                                 : level == middle.get() ? 1
                                                                         : 2)
                                         << " " << shape.format << " " << int(evaluation) << " "
                                         << ids.typeName() << " of " << expectedIDs.size());
                            Error error;
                            const std::optional<Predicate> predicate = Predicate::parse(
                                QString::fromLatin1(shape.format),
                                std::strstr(shape.format, "%@") ? QVariantList { ids }
                                                                : QVariantList(),
                                &error);
                            ASSERT_TRUE(predicate) << error.debugDescription().toStdString();
                            FetchRequest request(quotationName, *predicate);
                            request.evaluation = evaluation;
                            const auto found = level->fetchObjectIDs(request, &error);
                            ASSERT_TRUE(found) << error.debugDescription().toStdString();
                            EXPECT_EQ(QSet<ObjectID>(found->cbegin(), found->cend()), expected);
                            // The comparison as sets would hide an object found twice, so the
                            // number is compared too, here and for the objects below.
                            EXPECT_EQ(found->size(), expected.size());
                            const auto objects = level->fetch(request, &error);
                            ASSERT_TRUE(objects) << error.debugDescription().toStdString();
                            EXPECT_EQ(objects->size(), expected.size());
                            // The count is asked for by itself, as it need not make any objects
                            // and could go another way than the fetches.
                            const auto counted = level->count(request, &error);
                            ASSERT_TRUE(counted) << error.debugDescription().toStdString();
                            EXPECT_EQ(*counted, expected.size());
                        }
                    }
                }
            });
        }
        // Every other round lands the chain in the store, so later rounds start from the
        // objects earlier ones made; the others are dropped.
        if (seed % 2) {
            save(*child);
            save(*middle);
            save(*context);
        } else {
            context->rollback();
        }
    }
}

// Counts and fetches between changes of several entities (an abstract one with two kinds, the
// members that name them, notes beside them) follow each change, also after one asked before
// it, through a child's save, and answer after the save what they answered before it.
TEST_F(ContextTest, CountsAndFetchesFollowEachChangeOfSeveralEntities)
{
    ObjectModelBuilder builder(QStringLiteral("ChangedKinds"), { QStringLiteral("1") });
    // Two kinds of owner share one abstract entity, members name them, and notes stand apart from
    // both, so a change of one entity can be told from changes that do not concern a question.
    builder.entity(u"Owner"_s)
        .abstract()
        .attribute(Name, AttributeType::String)
        .toMany(u"members"_s, u"Member"_s, u"owner"_s)
        .entity(u"OwnerA"_s, u"Owner"_s)
        .entity(u"OwnerB"_s, u"Owner"_s)
        .entity(u"Member"_s)
        .attribute(Name, AttributeType::String)
        .toOne(u"owner"_s, u"Owner"_s, u"members"_s)
        .entity(u"Note"_s)
        .attribute(Name, AttributeType::String);
    useOwnModel(builder);

    // What the test itself believes to exist, updated with each step and independent of any answer
    // the context gives.
    QHash<QString, QSet<QString>> expected; // by entity, the names of its objects
    QHash<QString, ManagedObject *> objects; // by name, in the context
    // Objects made in a child are noted as expected but not kept by name, since the pointers kept
    // here must belong to the main context.
    const auto add = [&](ManagedObjectContext &where, const QString &entity, const QString &name) {
        ManagedObject *object = make(where, entity, name);
        expected[entity].insert(name);
        if (&where == context.get())
            objects.insert(name, object);
        return object;
    };
    const auto remove = [&](const QString &entity, const QString &name) {
        // take() removes the pointer as well, so a deleted object cannot be used by a later step.
        context->deleteObject(objects.take(name));
        expected[entity].remove(name);
    };
    add(*context, u"OwnerA"_s, u"a1"_s);
    add(*context, u"OwnerA"_s, u"a2"_s);
    add(*context, u"OwnerB"_s, u"b1"_s);
    add(*context, u"OwnerB"_s, u"b2"_s);
    for (int i = 0; i < 6; ++i)
        add(*context, u"Member"_s, u"m%1"_s.arg(i))
            ->setToOne(u"owner"_s, objects.value(i % 2 ? u"a1"_s : u"b1"_s));
    for (int i = 0; i < 3; ++i)
        add(*context, u"Note"_s, u"n%1"_s.arg(i));
    save(*context);

    struct Query
    {
        QString entity;
        // Whether the kinds below the entity are asked for as well. For the abstract Owner alone
        // this makes the difference between all owners and none.
        bool subentities;
        QStringList kinds; // the entities whose objects it finds
    };
    const Query queries[] = {
        { u"Owner"_s, true, { u"OwnerA"_s, u"OwnerB"_s } },
        { u"Owner"_s, false, {} },
        { u"OwnerA"_s, true, { u"OwnerA"_s } },
        { u"OwnerB"_s, false, { u"OwnerB"_s } },
        { u"Member"_s, true, { u"Member"_s } },
        { u"Note"_s, true, { u"Note"_s } },
    };
    // One line for each question with three answers in it: the count, the number of IDs and the
    // names. A difference between the three shows in the line.
    const auto answers = [&](ManagedObjectContext &where) {
        QStringList lines;
        for (const Query &query : queries) {
            FetchRequest request(query.entity);
            request.includesSubentities = query.subentities;
            Error error;
            const std::optional<qint64> counted = where.count(request, &error);
            const auto fetched = where.fetch(request, &error);
            const auto ids = where.fetchObjectIDs(request, &error);
            EXPECT_TRUE(counted && fetched && ids) << error.debugDescription().toStdString();
            // Stops with the lines it has, so the comparison fails as well and the missing values
            // are not used.
            if (!counted || !fetched || !ids)
                return lines;
            QStringList names;
            QSet<ObjectID> fetchedIDs;
            for (ManagedObject *object : *fetched) {
                names.append(object->stringValue(Name));
                fetchedIDs.insert(object->objectID());
            }
            names.sort();
            // The IDs are those of the fetched objects, the pending changes laid over the store's.
            EXPECT_EQ(QSet<ObjectID>(ids->cbegin(), ids->cend()), fetchedIDs)
                << query.entity.toStdString();
            lines.append(u"%1%2: %3 counted, %4 IDs, %5"_s.arg(
                query.entity, query.subentities ? u"+"_s : QString(), QString::number(*counted),
                QString::number(ids->size()), names.join(u',')));
        }
        return lines;
    };
    // The same lines made from the expected names. One number stands for both the count and the
    // IDs.
    const auto expectedAnswers = [&] {
        QStringList lines;
        for (const Query &query : queries) {
            QStringList names;
            for (const QString &kind : query.kinds)
                names += expected.value(kind).values();
            names.sort();
            lines.append(u"%1%2: %3 counted, %3 IDs, %4"_s.arg(
                query.entity, query.subentities ? u"+"_s : QString(), QString::number(names.size()),
                names.join(u',')));
        }
        return lines;
    };

    // The steps build on each other and run in this order: the owner a3 deleted in the fourth is
    // the one inserted in the first, and the note n3 of the fifth is deleted in the last.
    const struct
    {
        const char *change;
        std::function<void()> make;
    } steps[] = {
        { "an owner inserted, its batch pending", [&] { add(*context, u"OwnerA"_s, u"a3"_s); } },
        { "a saved owner deleted, its members left without it",
          [&] { remove(u"OwnerB"_s, u"b1"_s); } },
        { "a member inserted into a saved owner, a note renamed",
          [&] {
              add(*context, u"Member"_s, u"m6"_s)->setToOne(u"owner"_s, objects.value(u"b2"_s));
              objects.value(u"n0"_s)->setValue(Name, u"n0"_s); // the same name: no change
              // The note is entered under its new name in both tables, so that later steps and the
              // expected names find it there.
              ManagedObject *note = objects.take(u"n1"_s);
              note->setValue(Name, u"n1r"_s);
              objects.insert(u"n1r"_s, note);
              expected[u"Note"_s].remove(u"n1"_s);
              expected[u"Note"_s].insert(u"n1r"_s);
          } },
        { "a saved member and the new owner deleted",
          [&] {
              remove(u"Member"_s, u"m2"_s);
              remove(u"OwnerA"_s, u"a3"_s);
          } },
        { "the changes processed, then a note inserted",
          [&] {
              context->processPendingChanges();
              add(*context, u"Note"_s, u"n3"_s);
          } },
        { "a child's insertions and deletions saved into the context",
          [&] {
              auto child = makeChild(context);
              const ObjectID a2 = objects.value(u"a2"_s)->objectID();
              const ObjectID n2 = objects.value(u"n2"_s)->objectID();
              const ObjectID m0 = objects.value(u"m0"_s)->objectID();
              // The child makes its changes through IDs taken in the main context and ends with
              // this step. What it inserted is expected in the main context from then on.
              child->performAndWait([&] {
                  add(*child, u"OwnerB"_s, u"b3"_s);
                  add(*child, u"Member"_s, u"m7"_s)->setToOne(u"owner"_s, child->objectWithID(a2));
                  child->deleteObject(child->objectWithID(n2));
                  child->deleteObject(child->objectWithID(m0));
                  save(*child);
              });
              // The deletions were made in the child and not through remove(), so both tables are
              // brought up to date by hand.
              objects.remove(u"n2"_s);
              objects.remove(u"m0"_s);
              expected[u"Note"_s].remove(u"n2"_s);
              expected[u"Member"_s].remove(u"m0"_s);
          } },
        { "a deletion in the context after the child's save", [&] { remove(u"Note"_s, u"n3"_s); } },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        // Asked after each step, and so with the answers of the step before still fresh. One that
        // was kept too long would show the old names.
        EXPECT_EQ(answers(*context), expectedAnswers());
        // Asked again with nothing changed in between: the same.
        EXPECT_EQ(answers(*context), expectedAnswers());
    }
    // The answers with everything pending must be those after the save, and those of a context
    // that knows only the store.
    const QStringList before = answers(*context);
    save(*context);
    EXPECT_EQ(answers(*context), before);
    auto fresh = makeContext();
    EXPECT_EQ(answers(*fresh), before);
}

// Counts and fetches asked between changes answer for the state the context is in after an
// undo, a redo, a rollback and a reset, also for predicates through relationships.
TEST_F(ContextTest, CountsAndFetchesFollowUndoRedoRollbackAndReset)
{
    ManagedObject *d1 = make(*context, QStringLiteral("Document"), QStringLiteral("d1"));
    ManagedObject *d2 = make(*context, QStringLiteral("Document"), QStringLiteral("d2"));
    make(*context, QStringLiteral("Layer"), QStringLiteral("l1"))
        ->setToOne(QStringLiteral("document"), d1);
    make(*context, QStringLiteral("Layer"), QStringLiteral("l2"))
        ->setToOne(QStringLiteral("document"), d2);
    save(*context);

    // Two questions need only the objects themselves and two go through a relationship, one in
    // each direction.
    const auto answers = [](ManagedObjectContext &where) {
        const struct
        {
            const char *entity;
            const char *predicate;
        } queries[] = {
            { "Document", nullptr },
            { "Layer", nullptr },
            { "Layer", "document.name == 'd2'" },
            { "Document", "ANY layers.name == 'l3'" },
        };
        QStringList lines;
        for (const auto &query : queries) {
            FetchRequest request(QString::fromLatin1(query.entity));
            if (query.predicate)
                request.predicate = *Predicate::parse(QString::fromLatin1(query.predicate));
            const std::optional<qint64> counted = where.count(request);
            const auto fetched = where.fetch(request);
            EXPECT_TRUE(counted && fetched);
            if (!counted || !fetched)
                return lines;
            QStringList names;
            for (ManagedObject *object : *fetched)
                names.append(object->stringValue(Name));
            names.sort();
            // A question without predicate has a null text here, which prints as nothing; that is
            // why the expected lines below read "Document : 3 counted" with a space before the
            // colon.
            lines.append(u"%1 %2: %3 counted, %4"_s.arg(
                QString::fromLatin1(query.entity), QString::fromLatin1(query.predicate),
                QString::number(*counted), names.join(u',')));
        }
        return lines;
    };

    UndoManager undo;
    context->setUndoManager(&undo);
    const QStringList saved = answers(*context);
    EXPECT_EQ(answers(*makeContext()), saved);

    undo.beginUndoGrouping();
    ManagedObject *d3 = make(*context, QStringLiteral("Document"), QStringLiteral("d3"));
    // The result is not used. The point is that the context has answered once between two changes
    // of the same group and must not give that answer again.
    answers(*context); // asked while the insertion is pending
    ManagedObject *l3 = make(*context, QStringLiteral("Layer"), QStringLiteral("l3"));
    l3->setToOne(QStringLiteral("document"), d3);
    undo.endUndoGrouping();
    context->processPendingChanges();
    const QStringList inserted = answers(*context);
    EXPECT_TRUE(inserted.contains(u"Document : 3 counted, d1,d2,d3"_s))
        << inserted.join(u'\n').toStdString();
    EXPECT_TRUE(inserted.contains(u"Document ANY layers.name == 'l3': 1 counted, d3"_s));

    // The second step: l3 moves from d3 to d2, d2 is renamed to d2x and l2 is deleted.
    undo.beginUndoGrouping();
    l3->setToOne(QStringLiteral("document"), d2);
    d2->setValue(Name, QStringLiteral("d2x"));
    const auto l2 = context->fetch(
        FetchRequest(QStringLiteral("Layer"), *Predicate::parse(QStringLiteral("name == 'l2'"))));
    ASSERT_TRUE(l2 && l2->size() == 1);
    context->deleteObject(l2->first());
    undo.endUndoGrouping();
    context->processPendingChanges();
    const QStringList changed = answers(*context);
    // Layers l1 and l3 are left. No layer has a document named d2 any more, since that one is now
    // d2x, and d2x is the one that holds l3.
    EXPECT_TRUE(changed.contains(u"Layer : 2 counted, l1,l3"_s))
        << changed.join(u'\n').toStdString();
    EXPECT_TRUE(changed.contains(u"Layer document.name == 'd2': 0 counted, "_s));
    EXPECT_TRUE(changed.contains(u"Document ANY layers.name == 'l3': 1 counted, d2x"_s));

    // Each undo and redo must lead to the very lines taken down at that state before, for all four
    // questions.
    undo.undo();
    EXPECT_EQ(answers(*context), inserted);
    undo.undo();
    EXPECT_EQ(answers(*context), saved);
    undo.redo();
    EXPECT_EQ(answers(*context), inserted);
    undo.redo();
    EXPECT_EQ(answers(*context), changed);

    // The rollback takes back both steps at once, although they have just been redone.
    context->rollback();
    EXPECT_EQ(answers(*context), saved);

    make(*context, QStringLiteral("Document"), QStringLiteral("d4"));
    // Checks that the new document shows at all. The comparison after the reset would otherwise
    // say nothing.
    EXPECT_NE(answers(*context), saved);
    // The reset drops the unsaved document with everything else the context holds, and the answers
    // come from the store again.
    context->reset();
    EXPECT_EQ(answers(*context), saved);
    context->setUndoManager(nullptr);
}

TEST_F(ContextTest, FetchKindsAndObjectConstants)
{
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    for (int i = 0; i < 3; ++i) {
        ManagedObject *quotation
            = make(*context, QStringLiteral("Quotation"), QStringLiteral("q%1").arg(i));
        // A value written here as stored bytes, to be told apart below from the unsaved bytes.
        quotation->setValue(QStringLiteral("locator"), QByteArray("raw"));
        quotation->setToOne(QStringLiteral("layer"), layer);
    }
    save(*context);
    // An object constant compares as its ID, in memory and in the store.
    FetchRequest request(QStringLiteral("Quotation"),
                         *Predicate::parse(QStringLiteral("layer == %@"), { objectVariant(layer) }),
                         { SortDescriptor(Name, false) });
    // Three quotations match and are sorted by name from the last to the first, so a limit of 2
    // gives q2 and q1.
    request.fetchLimit = 2;
    const auto objects = context->fetch(request);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 2);
    EXPECT_EQ(objects->first()->stringValue(Name), QStringLiteral("q2"));
    EXPECT_EQ(context->fetchObjectIDs(request)->size(), 2);

    request.fetchLimit = 0;
    request.propertiesToFetch = { QStringLiteral("locator"), QStringLiteral("layer") };
    // q2 gets new bytes that are not saved. This form of fetch reads the rows without the pending
    // changes and so has to give the old ones.
    objects->first()->setValue(QStringLiteral("locator"), QByteArray("unsaved"));
    const auto rows = context->fetchDictionaries(request);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3);
    // The first row is that of q2, the changed object, because the request still sorts by name
    // downwards.
    EXPECT_EQ(rows->first().values.value(QStringLiteral("locator")), QByteArray("raw"));
    EXPECT_EQ(rows->first().values.value(QStringLiteral("layer")).value<ObjectID>(),
              layer->objectID());

    // A long ID list (result sets hold thousands) still runs in SQL, also negated.
    QList<ObjectID> many;
    // The two quotations found first are in the list, and 3000 IDs of no stored object follow.
    for (ManagedObject *object : *objects)
        many.append(object->objectID());
    const EntityDescription *quotationEntity = model().entityNamed(QStringLiteral("Quotation"));
    for (qint64 key = 0; key < 3000; ++key)
        many.append(ObjectID(quotationEntity, 1000000 + key, layer->objectID().storeUUID()));
    for (const bool negated : { false, true }) {
        FetchRequest listed(QStringLiteral("Quotation"),
                            *Predicate::parse(negated ? QStringLiteral("NOT (self IN %@)")
                                                      : QStringLiteral("self IN %@"),
                                              { QVariant::fromValue(many) }));
        // Asks for SQL alone, so that a list too long for it would have to show as a failed fetch.
        listed.evaluation = FetchRequest::Evaluation::SQLOnly;
        Error error;
        const auto found = context->fetchObjectIDs(listed, &error);
        ASSERT_TRUE(found) << error.debugDescription().toStdString();
        // Two of the three quotations are named in the list, so its negation leaves one, q0.
        EXPECT_EQ(found->size(), negated ? 1 : 2);
    }

    auto fresh = makeContext();
    FetchRequest all(QStringLiteral("Quotation"));
    // The objects come filled, so the first one must not be a fault when it is looked at. The
    // layer it names is read through the relationship.
    all.returnsObjectsAsFaults = false;
    const auto loaded = fresh->fetch(all);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 3);
    EXPECT_FALSE(loaded->first()->isFault());
    EXPECT_EQ(loaded->first()->toOne(QStringLiteral("layer"))->stringValue(Name),
              QStringLiteral("l"));
}

// A probe for fetches that fill their objects in batches: each awake in the watched context
// notes how many of its registered objects are already whole but have not awoken yet.
class FillProbe : public ManagedObject
{
    TAVREL_OBJECT(FillProbe, ManagedObject)
public:
    using ManagedObject::ManagedObject;
    void awakeFromFetch() override
    {
        ManagedObject::awakeFromFetch();
        if (managedObjectContext() != watched)
            return;
        // Noted first, so that the object does not count itself below as whole but not awoken.
        awoken.insert(this);
        qsizetype ahead = 0;
        // If the context fills one object and wakes it before it takes the next, nothing is ever
        // ahead. A number above 0 therefore shows that several were filled together.
        for (ManagedObject *object : watched->registeredObjects()) {
            if (!object->isFault() && !awoken.contains(object))
                ++ahead;
        }
        mostAhead = std::max(mostAhead, ahead);
    }
    static inline const ManagedObjectContext *watched = nullptr;
    static inline QSet<const ManagedObject *> awoken;
    static inline qsizetype mostAhead = 0;
};

const ObjectClass &FillProbe::staticObjectClass()
{
    static const ObjectClass info
        = ObjectClass::Builder<FillProbe>(QStringLiteral("FillProbe")).build();
    return info;
}

// A child's fetch of whole objects fills each one as its parent sees it, its faults taken in
// batches: the parent's unsaved renames and deletion are read, and rows deleted behind both
// contexts are left out.
TEST_F(ContextTest, AChildsFetchOfWholeObjectsReadsItsParentsView)
{
    ObjectModel probeModel = freshModel();
    probeModel.registerClass(QStringLiteral("Quotation"), QStringLiteral("FillProbe"),
                             [](const EntityDescription &e) { return new FillProbe(e); });
    useModel(probeModel);
    // The probe's counters are static and would carry over from an earlier run in the same
    // process.
    FillProbe::awoken.clear();
    FillProbe::mostAhead = 0;
    const auto cleanUp = qScopeGuard([] {
        FillProbe::watched = nullptr;
        FillProbe::awoken.clear();
    });

    constexpr int Count = 120;
    QList<ObjectID> ids;
    for (int i = 0; i < Count; ++i)
        ids.append(make(*context, QStringLiteral("Quotation"), u"q%1"_s.arg(i))->objectID());
    save(*context);
    context->reset();
    {
        // Object 50 is deleted and saved by a context beside the parent, which had been reset
        // before and does not hold it.
        auto other = makeContext();
        other->deleteObject(other->objectWithID(ids.at(50)));
        save(*other);
    }
    // The parent's own state on top of the rows: three names changed and object 70 deleted, all
    // unsaved.
    for (const int i : { 3, 40, 90 })
        context->objectWithID(ids.at(i))->setValue(Name, u"renamed%1"_s.arg(i));
    context->deleteObject(context->objectWithID(ids.at(70)));
    context->processPendingChanges();

    auto child = makeChild(context);
    // From here on the probe counts only the child's objects, which are the ones a fetch fills
    // from the parent.
    FillProbe::watched = child.get();
    child->performAndWait([&] {
        FetchRequest all(QStringLiteral("Quotation"));
        all.returnsObjectsAsFaults = false;
        const auto loaded = child->fetch(all);
        ASSERT_TRUE(loaded);
        // Some came along with another's fault instead of visiting the parent alone.
        EXPECT_GT(FillProbe::mostAhead, 0);
        // Every loaded object awoke and none besides them did: 118 of the 120, without 50 and 70.
        EXPECT_EQ(FillProbe::awoken.size(), loaded->size());
        QStringList names;
        for (ManagedObject *object : *loaded) {
            EXPECT_FALSE(object->isFault());
            names.append(object->stringValue(Name));
        }
        names.sort();
        QStringList expected;
        for (int i = 0; i < Count; ++i) {
            if (i == 50 || i == 70)
                continue;
            expected.append(i == 3 || i == 40 || i == 90 ? u"renamed%1"_s.arg(i) : u"q%1"_s.arg(i));
        }
        expected.sort();
        EXPECT_EQ(names, expected);
    });
}

// The values a child's fetch of whole objects gives are those its parent's view holds, whatever
// holds them along the chain (the parent, the grandparent, the store), with the child's own
// objects left as they are; and the answer is the parent's in its order.
TEST_F(ContextTest, AChildsFetchOfWholeObjectsAgreesWithItsParentAlongTheChain)
{
    struct Chain
    {
        // The root is the context at the store, then its child and its grandchild. The fetch under
        // test runs in the last, and its answer is compared with the middle one.
        std::shared_ptr<ManagedObjectContext> root, mid, leaf;
        QList<ObjectID> q, layers, links;
    };
    // All changes of the cases go through here: on the queue of the context given, and to its own
    // object for the ID.
    const auto on = [](const std::shared_ptr<ManagedObjectContext> &in, const ObjectID &id,
                       const std::function<void(ManagedObject *)> &change) {
        in->performAndWait([&] { change(in->objectWithID(id)); });
    };
    const auto rename = [&](const std::shared_ptr<ManagedObjectContext> &in, const ObjectID &id,
                            const QString &name) {
        on(in, id, [&](ManagedObject *object) { object->setValue(Name, name); });
    };
    const auto renumber
        = [&](const std::shared_ptr<ManagedObjectContext> &in, const ObjectID &id, int number) {
              on(in, id, [&](ManagedObject *object) { object->setValue(u"number"_s, number); });
          };
    const auto remove = [&](const std::shared_ptr<ManagedObjectContext> &in, const ObjectID &id) {
        on(in, id, [&](ManagedObject *object) { in->deleteObject(object); });
    };
    // Inserts a quotation with a number and a layer. The number decides where it comes in the
    // sorted cases.
    const auto insert = [&](const std::shared_ptr<ManagedObjectContext> &in, const ObjectID &layer,
                            const QString &name, int number) {
        in->performAndWait([&] {
            ManagedObject *made = make(*in, u"Quotation"_s, name);
            made->setValue(u"number"_s, number);
            made->setToOne(u"layer"_s, in->objectWithID(layer));
        });
    };
    // Sorted by number downwards and then by name, so that two quotations of the same number still
    // have a fixed order.
    const auto sorted = [](const QString &predicate, int limit = 0, int offset = 0) {
        FetchRequest request(u"Quotation"_s, *Predicate::parse(predicate),
                             { SortDescriptor(u"number"_s, false), SortDescriptor(Name) });
        request.fetchLimit = limit;
        request.fetchOffset = offset;
        return request;
    };
    const FetchRequest allQuotations(u"Quotation"_s);
    FetchRequest allLinks(u"Link"_s);
    allLinks.includesSubentities = true;

    struct Case
    {
        const char *name;
        FetchRequest request;
        // Sets up the pending state of one case after the store and the three contexts have been
        // made anew.
        std::function<void(Chain &)> arrange;
    };
    const QList<Case> cases {
        { "unsaved in the parent", allQuotations,
          [&](Chain &c) {
              // One change of each kind in the direct parent: a name, a number, a to-one, a
              // deletion and an insertion.
              rename(c.mid, c.q[3], u"mid3"_s);
              renumber(c.mid, c.q[4], 40);
              on(c.mid, c.q[5], [&](ManagedObject *object) {
                  object->setToOne(u"layer"_s, c.mid->objectWithID(c.layers[0]));
              });
              remove(c.mid, c.q[6]);
              insert(c.mid, c.layers[1], u"new in mid"_s, 7);
          } },
        { "unsaved in the grandparent", allQuotations,
          [&](Chain &c) {
              // The same object is renamed in both contexts above. The child must read mid3, the
              // name from the nearer one.
              rename(c.root, c.q[3], u"root3"_s);
              rename(c.mid, c.q[3], u"mid3"_s); // the nearer one wins
              rename(c.root, c.q[4], u"root4"_s);
              remove(c.root, c.q[6]);
              insert(c.root, c.layers[0], u"new in root"_s, 8);
          } },
        { "held above as faults or as read before a change behind them", allQuotations,
          [&](Chain &c) {
              c.root->performAndWait([&] {
                  // The ways in which a context above can hold an object without having changed
                  // it: as a fault made from an ID, as a fault from a fetch, or already read.
                  c.root->objectWithID(c.q[7]);
                  FetchRequest faults(u"Quotation"_s, *Predicate::parse(u"number == 8"_s));
                  faults.returnsObjectsAsFaults = true;
                  ASSERT_TRUE(c.root->fetch(faults));
                  // Read now: the root keeps these values when another context saves.
                  EXPECT_EQ(c.root->objectWithID(c.q[10])->stringValue(Name), u"q10"_s);
              });
              c.mid->performAndWait([&] { c.mid->objectWithID(c.q[9]); });
              auto other = makeContext(Concurrency::PrivateQueue);
              // Renamed and saved by a context beside the chain. For an object that was read
              // before, the root goes on showing the old name, and the child must show what its
              // parent shows.
              for (const int i : { 7, 9, 10, 11 })
                  rename(other, c.q[i], u"behind%1"_s.arg(i));
              save(*other);
          } },
        { "the child's own objects", allQuotations,
          [&](Chain &c) {
              // Changes and objects held in the fetching context itself. What it has loaded or
              // changed must stay as it is, also where the parent says something else by now.
              rename(c.leaf, c.q[11], u"leaf11"_s);
              c.leaf->performAndWait([&] {
                  EXPECT_EQ(c.leaf->objectWithID(c.q[12])->stringValue(Name), u"q12"_s);
                  c.leaf->objectWithID(c.q[13]);
              });
              rename(c.mid, c.q[12], u"mid12"_s); // not seen: the child read it before
              rename(c.mid, c.q[13], u"mid13"_s); // seen: the child holds only a fault
              remove(c.leaf, c.q[14]);
              insert(c.leaf, c.layers[0], u"new in leaf"_s, 9);
          } },
        { "saves and refreshes between fetches", allQuotations,
          [&](Chain &c) {
              // A first fetch loads everything into the leaf, so the changes that follow meet
              // objects already filled there.
              c.leaf->performAndWait([&] { ASSERT_TRUE(c.leaf->fetch(allQuotations)); });
              rename(c.mid, c.q[15], u"mid15"_s);
              save(*c.mid);
              rename(c.mid, c.q[16], u"mid16"_s);
              save(*c.mid);
              save(*c.root);
              // After both saves the root forgets its objects, so later answers of the chain have
              // to come from the store again.
              c.root->performAndWait([&] { c.root->reset(); });
              rename(c.root, c.q[17], u"root17"_s);
              rename(c.mid, c.q[18], u"mid18"_s);
              c.mid->performAndWait(
                  [&] { c.mid->refreshObject(c.mid->objectWithID(c.q[18]), false); });
              rename(c.leaf, c.q[19], u"leaf19"_s);
              c.leaf->performAndWait([&] {
                  // The refresh drops the leaf's own new name, and then all its objects are turned
                  // back for a new reading.
                  c.leaf->refreshObject(c.leaf->objectWithID(c.q[19]), false);
                  c.leaf->refreshAllObjects();
              });
          } },
        { "a predicate and sort over pending values", sorted(u"number < 10"_s),
          [&](Chain &c) {
              // Of the numbers 0 to 9, quotation 2 leaves with its 30 and quotation 20 enters with
              // its 5. Quotation 21 has 3 in the root but 25 in the middle and stays out. With the
              // new one of number 4, eleven match.
              renumber(c.mid, c.q[20], 5);
              renumber(c.root, c.q[2], 30);
              renumber(c.root, c.q[21], 3);
              renumber(c.mid, c.q[21], 25); // the parent's value decides
              rename(c.mid, c.q[1], u"mid1"_s);
              insert(c.root, c.layers[0], u"root new"_s, 4);
          } },
        { "a fetch limit and offset", sorted(u"number < 20"_s, 4, 1),
          [&](Chain &c) {
              // By number downwards the matches begin with q18 and q25 at 18, then "mid new" and
              // "root17" at 17, then q16. Leaving out one and taking four gives q25, mid new,
              // root17 and q16.
              renumber(c.mid, c.q[25], 18);
              renumber(c.root, c.q[19], 2);
              rename(c.root, c.q[17], u"root17"_s);
              insert(c.mid, c.layers[1], u"mid new"_s, 17);
          } },
        { "sub-entities", allLinks,
          [&](Chain &c) {
              // Links of both kinds are changed, each in an attribute that only its own kind has,
              // and they are fetched together through the entity above them.
              on(c.mid, c.links[0], [](ManagedObject *link) { link->setValue(u"weight"_s, 9); });
              on(c.root, c.links[4],
                 [](ManagedObject *link) { link->setValue(u"relationType"_s, 7); });
              rename(c.root, c.links[1], u"root link"_s);
              remove(c.mid, c.links[5]);
          } },
    };

    // The stored values and to-ones of an object, as text.
    const auto state = [](ManagedObject *object) {
        QStringList values;
        for (const AttributeDescription &attribute : object->entity().attributes()) {
            // Transformable attributes are left out, as their values need not have a text that
            // could be compared.
            if (attribute.attributeType() != AttributeType::Transformable)
                values.append(attribute.name() + u'=' + object->value(attribute.name()).toString());
        }
        for (const RelationshipDescription &relationship : object->entity().relationships()) {
            // Only to-ones are part of it. To-many lists are not filled along with the object and
            // are left out.
            if (!relationship.isToMany()) {
                values.append(relationship.name() + u'='
                              + object->toOneObjectID(relationship.name()).debugDescription());
            }
        }
        return values.join(u", ");
    };

    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Every case gets an empty store, and with it the same 30 quotations and 6 links.
        context.reset();
        coordinator.reset();
        ASSERT_TRUE(QFile::remove(storePath()));
        useModel(model());
        Chain c;
        c.root = makeContext(Concurrency::PrivateQueue);
        c.root->performAndWait([&] {
            QList<ManagedObject *> layers;
            for (int i = 0; i < 2; ++i) {
                layers.append(make(*c.root, u"Layer"_s, u"l%1"_s.arg(i)));
                c.layers.append(layers.last()->objectID());
            }
            QList<ManagedObject *> quotations;
            for (int i = 0; i < 30; ++i) {
                ManagedObject *quotation = make(*c.root, u"Quotation"_s, u"q%1"_s.arg(i));
                quotation->setValue(u"number"_s, i);
                quotation->setToOne(u"layer"_s, layers.at(i % 2));
                quotations.append(quotation);
            }
            QList<ManagedObject *> links;
            for (int i = 0; i < 6; ++i) {
                ManagedObject *link
                    = make(*c.root, i < 3 ? u"CodeLink"_s : u"RelationLink"_s, u"k%1"_s.arg(i));
                // The first three links are of one kind and the others of the other, each given a
                // number in the attribute of its own kind.
                link->setValue(i < 3 ? u"weight"_s : u"relationType"_s, i);
                link->setToOne(u"quotation"_s, quotations.at(i));
                links.append(link);
            }
            ASSERT_TRUE(c.root->save());
            for (ManagedObject *object : std::as_const(quotations))
                c.q.append(object->objectID());
            for (ManagedObject *object : std::as_const(links))
                c.links.append(object->objectID());
            // The root forgets what it made, so that the cases alone decide which objects it holds
            // and how.
            c.root->reset();
        });
        c.mid = makeChild(c.root);
        c.leaf = makeChild(c.mid);
        test.arrange(c);

        // What the leaf had loaded before the fetch, with its values at that time. The fetch must
        // leave these objects exactly so.
        QHash<ObjectID, QString> heldBefore;
        bool leafChanged = false;
        QList<ObjectID> answer;
        QHash<ObjectID, QString> got;
        c.leaf->performAndWait([&] {
            // With changes of its own the leaf may answer with other objects than its parent, so
            // the two lists are compared only when it has none.
            leafChanged = c.leaf->hasChanges();
            for (ManagedObject *object : c.leaf->registeredObjects()) {
                if (!object->isFault())
                    heldBefore.insert(object->objectID(), state(object));
            }
            FetchRequest request = test.request;
            request.returnsObjectsAsFaults = false;
            const auto fetched = c.leaf->fetch(request);
            ASSERT_TRUE(fetched);
            for (ManagedObject *object : *fetched) {
                EXPECT_FALSE(object->isFault());
                answer.append(object->objectID());
                got.insert(object->objectID(), state(object));
            }
        });
        ASSERT_FALSE(answer.isEmpty());
        c.mid->performAndWait([&] {
            if (!leafChanged) {
                // The parent is asked for the IDs of the same request. The leaf's answer has to
                // match them one by one, in the same order and under the same limit.
                const auto ids = c.mid->fetchObjectIDs(test.request);
                ASSERT_TRUE(ids);
                EXPECT_EQ(answer, *ids);
            }
            for (const ObjectID &id : std::as_const(answer)) {
                // The expected values are those the leaf held before, if it had loaded the object;
                // for all others they are what the parent shows.
                const QString expected = heldBefore.contains(id)
                    ? heldBefore.value(id)
                    : state(c.mid->existingObjectWithID(id));
                EXPECT_EQ(got.value(id), expected) << id.debugDescription().toStdString();
            }
        });
    }
}

// Private children of one parent fetching on their own threads at once each get the parent's
// view, its unsaved changes included.
TEST_F(ContextTest, PrivateChildrenOnThreadsFetchTheirParentsView)
{
    // The parent has a queue of its own, so children on several threads can ask it without the
    // main thread having to turn its event loop.
    auto root = makeContext(Concurrency::PrivateQueue);
    constexpr int Count = 300;
    QList<ObjectID> ids;
    root->performAndWait([&] {
        for (int i = 0; i < Count; ++i)
            ids.append(make(*root, u"Quotation"_s, u"q%1"_s.arg(i))->objectID());
        ASSERT_TRUE(root->save());
        root->reset();
        // Every seventh object is renamed and unsaved, some others are faults, and object 5 is
        // deleted, so the children cannot get the right answer from the store alone.
        for (int i = 0; i < Count; i += 7)
            root->objectWithID(ids.at(i))->setValue(Name, u"renamed%1"_s.arg(i));
        for (int i = 3; i < Count; i += 11)
            root->objectWithID(ids.at(i)); // a fault of the root's
        root->deleteObject(root->objectWithID(ids.at(5)));
        root->processPendingChanges();
    });
    QHash<ObjectID, QString> expected;
    for (int i = 0; i < Count; ++i) {
        if (i != 5)
            expected.insert(ids.at(i), i % 7 ? u"q%1"_s.arg(i) : u"renamed%1"_s.arg(i));
    }
    // The threads count what goes wrong and the main thread checks the sum once, so a broken run
    // gives one failure and not thousands.
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread makes a child of its own and does not share it; only the parent is
            // common to all.
            auto child = makeChild(root);
            for (int round = 0; round < 5; ++round) {
                child->performAndWait([&] {
                    FetchRequest all(u"Quotation"_s);
                    all.returnsObjectsAsFaults = false;
                    const auto fetched = child->fetch(all);
                    if (!fetched || fetched->size() != expected.size())
                        ++mismatches;
                    for (ManagedObject *object : fetched.value_or(QList<ManagedObject *>())) {
                        if (object->isFault()
                            || object->stringValue(Name) != expected.value(object->objectID()))
                            ++mismatches;
                    }
                    // Forgets the filled objects, so that the next round has to go to the parent
                    // again.
                    child->reset();
                });
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Ties of a sort keep key order with pending changes too: the stored objects by key, whether
// the store found them or this context did, then those inserted here in insertion order; a
// child keeps its parent's order and puts its own new objects after it.
TEST_F(ContextTest, SortTiesKeepKeyOrderWithPendingChanges)
{
    const QString Number = QStringLiteral("number");
    QList<ManagedObject *> stored;
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("s%1").arg(i);
        ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), name);
        // The even ones are stored with 2 and match at once, the odd ones with 1. After the change
        // below all twelve match, half found by the store and half by the context.
        quotation->setValue(Number, i % 2 ? 1 : 2);
        stored.append(quotation);
        expected.append(name);
    }
    save(*context);
    for (int i = 1; i < 12; i += 2)
        stored.at(i)->setValue(Number, 2); // match now, found here
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("n%1").arg(i);
        make(*context, QStringLiteral("Quotation"), name)->setValue(Number, 2);
        expected.append(name);
    }
    // Every match has the same (nil) rating: the whole result is one tie.
    const FetchRequest request(QStringLiteral("Quotation"),
                               *Predicate::parse(QStringLiteral("number == 2")),
                               { SortDescriptor(QStringLiteral("rating")) });
    // Gives the names in the order of the fetch, unsorted, because the order is what is tested.
    const auto names = [&](ManagedObjectContext &in) {
        QStringList found;
        in.performAndWait([&] {
            const auto objects = in.fetch(request);
            ASSERT_TRUE(objects);
            for (ManagedObject *object : *objects)
                found.append(object->stringValue(Name));
        });
        return found;
    };
    EXPECT_EQ(names(*context), expected);

    auto child = makeChild(context);
    // The child adds five more, which come after the 24 it sees in its parent: first s0 to s11,
    // then n0 to n11, then c0 to c4.
    child->performAndWait([&] {
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("c%1").arg(i);
            ManagedObject *made = child->insertNewObject(QStringLiteral("Quotation"));
            made->setValue(Name, name);
            made->setValue(Number, 2);
            expected.append(name);
        }
    });
    EXPECT_EQ(names(*child), expected);
}

// Fetches of some of an object's values (rows of a few properties) never stand in for the
// object: however the object was met before (a fault, loaded, not at all) and fetched after
// (as a fault or filled, with the same few properties asked for), in a root or a child context,
// with or without a change of its own, it keeps and saves every value.
TEST_F(ContextTest, RowsOfSomePropertiesLeaveTheObjectsWhole)
{
    const QByteArray locator("raw");
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    ManagedObject *made = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    // Every attribute looked at below is given a value other than an empty one, so a value lost on
    // the way would show.
    made->setValue(QStringLiteral("locator"), locator);
    made->setValue(QStringLiteral("rating"), 0.5);
    made->setValue(QStringLiteral("number"), 1);
    made->setToOne(QStringLiteral("layer"), layer);
    save(*context);
    const ObjectID quotation = made->objectID();
    const ObjectID layerID = layer->objectID();

    // How the object was met before the rows are fetched: not at all, as a fault, or with its row
    // read.
    enum class Before { Nothing, Fault, Loaded };
    // These two follow the stored state through all 24 combinations, which work on the same row.
    // Each one adds to them, so a value that was not saved shows in the next check.
    double rating = 0.5;
    int number = 1;
    for (const bool child : { false, true }) {
        for (const Before before : { Before::Nothing, Before::Fault, Before::Loaded }) {
            for (const bool asFaults : { false, true }) {
                for (const bool pending : { false, true }) {
                    const std::string where = std::string(child ? "child" : "root") + " before "
                        + std::to_string(int(before)) + (asFaults ? " faults" : " filled")
                        + (pending ? " pending" : "");
                    auto root = makeContext();
                    auto kid = child ? makeChild(root) : nullptr;
                    ManagedObjectContext &work = child ? *kid : *root;
                    work.performAndWait([&] {
                        ManagedObject *held
                            = before == Before::Nothing ? nullptr : work.objectWithID(quotation);
                        if (before == Before::Loaded) {
                            EXPECT_EQ(held->stringValue(Name), QStringLiteral("q")) << where;
                        }
                        // The object needs an unsaved change in this half of the rounds, so it is
                        // made here if the round began without it.
                        if (pending) {
                            if (!held)
                                held = work.objectWithID(quotation);
                            rating += 1;
                            held->setValue(QStringLiteral("rating"), rating);
                        }
                        FetchRequest some(QStringLiteral("Quotation"));
                        // Only two properties are asked for. The name, the rating and the number
                        // are not among them and are checked on the object afterwards.
                        some.propertiesToFetch
                            = { QStringLiteral("locator"), QStringLiteral("layer") };
                        // With a pending change the rows are asked for in the form that includes
                        // it, otherwise in the plain one.
                        const auto rows = pending
                            ? work.fetchDictionariesIncludingPendingChanges(some)
                            : work.fetchDictionaries(some);
                        ASSERT_TRUE(rows) << where;
                        ASSERT_EQ(rows->size(), 1) << where;
                        EXPECT_EQ(rows->first().values.value(QStringLiteral("locator")), locator)
                            << where;

                        FetchRequest objects(QStringLiteral("Quotation"));
                        // The fetch of objects names a single property as well, and yet the object
                        // must come with all of them.
                        objects.propertiesToFetch = { QStringLiteral("locator") };
                        objects.returnsObjectsAsFaults = asFaults;
                        const auto fetched = work.fetch(objects);
                        ASSERT_TRUE(fetched) << where;
                        ASSERT_EQ(fetched->size(), 1) << where;
                        ManagedObject *object = fetched->first();
                        if (held) {
                            // One context has one object for an ID, so the object met before must
                            // be the one the fetch gives.
                            EXPECT_EQ(object, held) << where;
                        }
                        EXPECT_EQ(object->stringValue(Name), QStringLiteral("q")) << where;
                        EXPECT_EQ(object->value(QStringLiteral("rating")).toDouble(), rating)
                            << where;
                        EXPECT_EQ(object->value(QStringLiteral("number")).toInt(), number) << where;
                        EXPECT_EQ(object->value(QStringLiteral("locator")), locator) << where;
                        ManagedObject *its = object->toOne(QStringLiteral("layer"));
                        ASSERT_TRUE(its) << where;
                        EXPECT_EQ(its->objectID(), layerID) << where;
                        // Changes the object so that the save has to write it. If it had been
                        // filled only in part, the missing values would be written as empty ones
                        // here.
                        object->setValue(QStringLiteral("number"), ++number);
                        Error error;
                        ASSERT_TRUE(work.save(&error))
                            << where << " " << error.debugDescription().toStdString();
                    });
                    // For a child the save above reached only its parent. The parent writes it to
                    // the store before the row is read again.
                    if (child)
                        save(*root);

                    // A context that has loaded nothing reads the row, so the values checked now
                    // are the stored ones.
                    auto fresh = makeContext();
                    ManagedObject *stored = fresh->existingObjectWithID(quotation);
                    ASSERT_TRUE(stored) << where;
                    EXPECT_EQ(stored->stringValue(Name), QStringLiteral("q")) << where;
                    EXPECT_EQ(stored->value(QStringLiteral("rating")).toDouble(), rating) << where;
                    EXPECT_EQ(stored->value(QStringLiteral("number")).toInt(), number) << where;
                    EXPECT_EQ(stored->value(QStringLiteral("locator")), locator) << where;
                    ASSERT_TRUE(stored->toOne(QStringLiteral("layer"))) << where;
                    EXPECT_EQ(stored->toOne(QStringLiteral("layer"))->objectID(), layerID) << where;
                }
            }
        }
    }
}

TEST_F(ContextTest, RowsWithPendingChangesFollowToOnesThroughTheParentChain)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *stored = make(*context, QStringLiteral("Layer"), QStringLiteral("stored"));
    save(*context);
    // Unsaved in the parent: a new layer on the document, and the stored layer moved to it.
    ManagedObject *fresh = make(*context, QStringLiteral("Layer"), QStringLiteral("fresh"));
    fresh->setToOne(QStringLiteral("document"), document);
    stored->setToOne(QStringLiteral("document"), document);
    auto child = makeChild(context);
    child->performAndWait([&] {
        ManagedObject *quotation = child->insertNewObject(QStringLiteral("Quotation"));
        quotation->setValue(Name, QStringLiteral("q"));
        // The new quotation exists only in the child and names a layer that exists only in its
        // parent.
        quotation->setToOne(QStringLiteral("layer"), child->objectWithID(fresh->objectID()));

        FetchRequest layers(QStringLiteral("Layer"));
        layers.propertiesToFetch = { Name, QStringLiteral("document") };
        const auto layerRows = child->fetchDictionariesIncludingPendingChanges(layers);
        ASSERT_TRUE(layerRows);
        ASSERT_EQ(layerRows->size(), 2);
        for (const StoreRow &row : *layerRows)
            EXPECT_EQ(row.values.value(QStringLiteral("document")).value<ObjectID>(),
                      document->objectID())
                << row.values.value(Name).toString().toStdString();
        // The store alone still has the stored layer without a document.
        const auto storedRows = child->fetchDictionaries(layers);
        ASSERT_TRUE(storedRows);
        ASSERT_EQ(storedRows->size(), 1);
        EXPECT_FALSE(storedRows->first().values.contains(QStringLiteral("document")));

        FetchRequest quotations(QStringLiteral("Quotation"));
        quotations.propertiesToFetch
            = { QStringLiteral("layer.document"), QStringLiteral("locator") };
        const auto quotationRows = child->fetchDictionariesIncludingPendingChanges(quotations);
        ASSERT_TRUE(quotationRows);
        ASSERT_EQ(quotationRows->size(), 1);
        EXPECT_EQ(quotationRows->first().objectID, quotation->objectID());
        EXPECT_EQ(
            quotationRows->first().values.value(QStringLiteral("layer.document")).value<ObjectID>(),
            document->objectID());
        // The quotation has no locator, so the row has no entry for it, as with stored rows.
        EXPECT_FALSE(quotationRows->first().values.contains(QStringLiteral("locator")));
    });
}

TEST_F(ContextTest, ToOneObjectIDDoesNotMakeTheObject)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    ManagedObject *alone = make(*context, QStringLiteral("Layer"), QStringLiteral("alone"));
    layer->setToOne(QStringLiteral("document"), document);
    save(*context);
    const ObjectID documentID = document->objectID();

    auto fresh = makeContext();
    FetchRequest layers(QStringLiteral("Layer"));
    // Filled at once, so the layer has its document's ID when it is asked below and no later
    // reading could explain a document that turns up.
    layers.returnsObjectsAsFaults = false;
    ASSERT_TRUE(fresh->fetch(layers));
    ManagedObject *read = fresh->objectRegisteredForID(layer->objectID());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toOneObjectID(QStringLiteral("document")), documentID);
    // Only the ID was asked for. The document must not be registered in this context just because
    // a layer that names it was loaded.
    EXPECT_EQ(fresh->objectRegisteredForID(documentID), nullptr); // not made
    EXPECT_TRUE(fresh->objectRegisteredForID(alone->objectID())
                    ->toOneObjectID(QStringLiteral("document"))
                    .isNull());
    read->setToOne(QStringLiteral("document"), nullptr);
    // Follows a change made here as well, not only the ID that came with the row.
    EXPECT_TRUE(read->toOneObjectID(QStringLiteral("document")).isNull());
    // The method is for to-ones. Given the name of a to-many it throws instead of returning a null
    // ID, which would look like a missing object.
    EXPECT_THROW(read->toOneObjectID(QStringLiteral("quotations")), InternalInconsistency);
}

// --- identity ----------------------------------------------------------------------------

TEST_F(ContextTest, ExistingObjectFailsForAnObjectGoneMeanwhile)
{
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    save(*context);
    const ObjectID id = tag->objectID();
    auto other = makeContext();
    // The object is made from its ID alone and its row is not read, so the context does not notice
    // yet that the row will be gone.
    ManagedObject *fault = other->objectWithID(id);
    ASSERT_TRUE(fault);
    context->deleteObject(tag);
    save(*context);

    Error error;
    // Here the lookup has to read the row and finds none. The first context gives nothing either,
    // as it deleted the object itself.
    EXPECT_EQ(other->existingObjectWithID(id, &error), nullptr);
    EXPECT_EQ(error.code(), ManagedObjectReferentialIntegrityError);
    EXPECT_EQ(context->existingObjectWithID(id), nullptr);
    EXPECT_EQ(context->objectRegisteredForID(id), nullptr);
    EXPECT_TRUE(tag->isDeleted()); // still readable after the save
    EXPECT_EQ(tag->stringValue(Name), QStringLiteral("t"));
}

// Faults from a fetch carry their rows; a save in between (through this coordinator or another
// one on the file) makes the first access read the row as it is then.
TEST_F(ContextTest, FetchedFaultsReadTheRowAsItIsAtFirstAccess)
{
    enum class Writer { None, SameCoordinator, OtherCoordinator };
    enum class Change { Rename, Delete };
    const struct
    {
        Writer writer;
        Change change;
        QString expectedName; // empty: the row is gone
    } cases[] = {
        { Writer::None, Change::Rename, QStringLiteral("t") },
        { Writer::SameCoordinator, Change::Rename, QStringLiteral("t2") },
        { Writer::SameCoordinator, Change::Delete, QString() },
        { Writer::OtherCoordinator, Change::Rename, QStringLiteral("t2") },
        { Writer::OtherCoordinator, Change::Delete, QString() },
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(round++);
        // The cases run one after another on one store, and each makes its own tag under the same
        // name; the tag of one case must be gone before the next begins.
        const QString name = QStringLiteral("t");
        auto writer = makeContext();
        ManagedObject *tag = make(*writer, QStringLiteral("Tag"), name);
        save(*writer);
        const ObjectID id = tag->objectID();

        auto reader = makeContext();
        // The fetch finds the tag by its name and gives a fault, which already carries the row as
        // it was at this moment.
        const auto fetched
            = reader->fetch(FetchRequest(QStringLiteral("Tag"), Predicate::equal(Name, name)));
        ASSERT_TRUE(fetched);
        ASSERT_EQ(fetched->size(), 1);
        ManagedObject *fault = fetched->first();
        EXPECT_TRUE(fault->isFault());

        if (c.writer != Writer::None) {
            // The change is made either by the context that made the tag or by one on another
            // coordinator for the same file, whose save this coordinator is not told about.
            auto other = c.writer == Writer::SameCoordinator ? writer : [&] {
                auto made = ManagedObjectContext::make(Concurrency::MainQueue);
                made->setPersistentStoreCoordinator(makeCoordinator());
                return made;
            }();
            ManagedObject *changed = other->objectWithID(id);
            if (c.change == Change::Rename)
                changed->setValue(Name, QStringLiteral("t2"));
            else
                other->deleteObject(changed);
            save(*other);
        }
        // In the cases that delete the tag there is no object to find and nothing to clean up. In
        // the one without a writer the kind of change is not used, and the name is still t.
        if (c.expectedName.isEmpty()) {
            EXPECT_EQ(reader->existingObjectWithID(id), nullptr);
            continue;
        }
        // The first access reads t2 if the row was renamed in between. The name that came with the
        // fetch is then out of date and must not be shown.
        EXPECT_EQ(fault->stringValue(Name), c.expectedName);
        EXPECT_FALSE(fault->isFault());
        // Leave the store as it was for the next case.
        writer->deleteObject(writer->objectWithID(id));
        save(*writer);
    }
}

// --- merging ---------------------------------------------------------------------------------

TEST_F(ContextTest, MergeAppliesAnotherContextsSave)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    save(*context);

    auto other = makeContext(Concurrency::PrivateQueue);
    // The notification is recorded and merged by hand below, so the test decides what the main
    // context knows and when.
    ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
    other->performAndWait([&] {
        // One save with an update, a deletion and an insertion, all on objects the main context
        // has or is to get.
        other->objectWithID(document->objectID())->setValue(Name, QStringLiteral("d2"));
        other->deleteObject(other->objectWithID(tag->objectID()));
        ManagedObject *added = other->insertNewObject(QStringLiteral("Tag"));
        added->setValue(Name, QStringLiteral("new"));
        ASSERT_TRUE(other->save());
    });
    ASSERT_EQ(saved.notifications.size(), 1);

    // The other context changed the document's name, this one changes its number. After the merge
    // both changes must stand.
    document->setValue(QStringLiteral("number"), 9); // an own change survives the merge
    context->processPendingChanges();
    ChangeRecorder merged(context.get());
    context->mergeChangesFromContextDidSave(saved.notifications.first());
    EXPECT_EQ(document->stringValue(Name), QStringLiteral("d2"));
    EXPECT_EQ(document->integerValue(QStringLiteral("number")), 9);
    // The deleted tag is no longer registered after the merge, without any save here.
    EXPECT_EQ(context->objectRegisteredForID(tag->objectID()), nullptr);
    ASSERT_FALSE(merged.records.isEmpty());
    // The merge posts a batch of its own in which the three changes are sorted as if they had been
    // made here.
    EXPECT_EQ(merged.records.last().inserted, set({ "new" }));
    EXPECT_EQ(merged.records.last().updated, set({ "d2" }));
    EXPECT_EQ(merged.records.last().deleted, set({ "t" }));
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Document")), QStringList { QStringLiteral("d2") });
}

// A to-many changed here (read, not saved) and by another context's save: the merge keeps both
// sides' additions and removals, here and after the save here.
TEST_F(ContextTest, MergeJoinsBothSidesChangesOfAToMany)
{
    const struct
    {
        const char *name;
        QString owner, key, member;
        bool ordered;
    } cases[] = {
        { "one-to-many", QStringLiteral("Layer"), QStringLiteral("quotations"),
          QStringLiteral("Quotation"), false },
        { "many-to-many", QStringLiteral("Document"), QStringLiteral("tags"), QStringLiteral("Tag"),
          false },
        { "ordered many-to-many", QStringLiteral("List"), QStringLiteral("documents"),
          QStringLiteral("Document"), true },
    };
    const auto names = [](const QList<ManagedObject *> &objects) {
        QStringList out;
        for (ManagedObject *object : objects)
            out.append(label(object));
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        // The starting list is kept, gone there, gone here. The names say which of the two
        // contexts takes the member out.
        ManagedObject *owner = make(*here, c.owner, QStringLiteral("owner"));
        for (const QString &name :
             { QStringLiteral("kept"), QStringLiteral("gone there"), QStringLiteral("gone here") })
            owner->addToMany(c.key, make(*here, c.member, name));
        save(*here);
        auto other = makeContext(Concurrency::PrivateQueue);
        // Read here, then changed at both ends of the list: one member out, one new in.
        ASSERT_EQ(owner->toMany(c.key).size(), 3);
        const QList<ManagedObject *> read = owner->toMany(c.key);
        // This side takes out the third member and adds one. The other side, which still reads the
        // stored list, takes out the second and adds another.
        owner->removeFromToMany(c.key, read.at(2));
        owner->addToMany(c.key, make(*here, c.member, QStringLiteral("new here")));
        here->processPendingChanges();

        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        other->performAndWait([&] {
            // The other context works from the stored list and knows nothing of the unsaved change
            // here.
            ManagedObject *there = other->objectWithID(owner->objectID());
            there->removeFromToMany(c.key, other->objectWithID(read.at(1)->objectID()));
            ManagedObject *added = other->insertNewObject(c.member);
            added->setValue(Name, QStringLiteral("new there"));
            there->addToMany(c.key, added);
            ASSERT_TRUE(other->save());
        });
        ASSERT_EQ(saved.notifications.size(), 1);
        here->mergeChangesFromContextDidSave(saved.notifications.first());

        // From three members each side removes one and adds one, so three are left. In the ordered
        // case the other side's new member comes before the one added here.
        const QStringList expected { QStringLiteral("kept"), QStringLiteral("new there"),
                                     QStringLiteral("new here") };
        QStringList now = names(owner->toMany(c.key));
        if (c.ordered) {
            EXPECT_EQ(now, expected);
        }
        std::sort(now.begin(), now.end());
        QStringList sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(now, sorted);
        save(*here);
        // Read again from the store, the list must have both sides' members, so the save here did
        // not write over those of the other.
        auto fresh = makeContext(Concurrency::PrivateQueue);
        fresh->performAndWait([&] {
            QStringList stored = names(fresh->objectWithID(owner->objectID())->toMany(c.key));
            std::sort(stored.begin(), stored.end());
            EXPECT_EQ(stored, sorted);
        });
    }
}

// An ordered to-many changed here and by another context's save: the order made here survives
// the merge and the save here, every member appears once, and each side's additions and removals
// are kept.
TEST_F(ContextTest, MergeKeepsTheOrderOfAnOrderedToManyAndEachMemberOnce)
{
    using Names = QStringList;
    // Turns a line such as "c a b" into a list of names. An empty text gives an empty list.
    const auto split = [](const char *names) {
        return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
    };
    const struct
    {
        const char *name;
        const char *here; // the list here after the local change (from a b c)
        const char *there; // after the other context's change (empty: only renamed there)
        const char *expected;
    } cases[] = {
        { "reordered here, renamed there", "c a b", "", "c a b" },
        { "reordered here, added there", "c a b", "a b c d", "c a b d" },
        { "both add the same member", "a b c d", "a b c d", "a b c d" },
        { "both add it, at other places", "d a b c", "a b c d", "a b c d" },
        { "inserted here, appended there", "x a b c", "a b c y", "x a b c y" },
        { "removed here, moved there", "a c", "a c b", "a c" },
        { "reordered both ways", "b a c", "a c b", "b a c" },
    };
    const auto names = [](const QList<ManagedObject *> &objects) {
        Names out;
        for (ManagedObject *object : objects)
            out.append(label(object));
        return out;
    };
    const QString key = QStringLiteral("documents");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        ManagedObject *list = make(*here, QStringLiteral("List"), QStringLiteral("list"));
        // All six documents are stored at the start, x and y included, so that both contexts can
        // add the very same object and not two of the same name.
        QHash<QString, ManagedObject *> documents;
        for (const QString &name : split("a b c d x y"))
            documents.insert(name, make(*here, QStringLiteral("Document"), name));
        for (const QString &name : split("a b c"))
            list->addToMany(key, documents.value(name));
        save(*here);
        ASSERT_EQ(names(list->toMany(key)), split("a b c"));
        QList<ManagedObject *> wanted;
        for (const QString &name : split(c.here))
            wanted.append(documents.value(name));
        // The whole list is set at once, which can change the order and the members together.
        list->setToMany(key, wanted);
        here->processPendingChanges();
        ASSERT_EQ(names(list->toMany(key)), split(c.here));

        auto other = makeContext(Concurrency::PrivateQueue);
        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        other->performAndWait([&] {
            ManagedObject *there = other->objectWithID(list->objectID());
            // The list object is renamed in every case, so the merge has something to bring in
            // even where the other side leaves the members alone.
            there->setValue(Name, QStringLiteral("renamed"));
            if (*c.there) {
                QList<ManagedObject *> members;
                for (const QString &name : split(c.there))
                    members.append(other->objectWithID(documents.value(name)->objectID()));
                there->setToMany(key, members);
            }
            ASSERT_TRUE(other->save());
        });
        ASSERT_EQ(saved.notifications.size(), 1);
        here->mergeChangesFromContextDidSave(saved.notifications.first());
        // The new name shows that the merge reached this object; otherwise an unchanged order here
        // would prove little.
        EXPECT_EQ(list->stringValue(Name), QStringLiteral("renamed"));
        EXPECT_EQ(names(list->toMany(key)), split(c.expected));
        save(*here);
        auto fresh = makeContext(Concurrency::PrivateQueue);
        fresh->performAndWait([&] {
            EXPECT_EQ(names(fresh->objectWithID(list->objectID())->toMany(key)), split(c.expected));
        });
    }
}

// A to-many changed here in an undoable step and by another context's save: undoing the step
// after the merge takes back only what was done here, redoing it brings it back, and the save
// here stores both sides' members, with the step undone or not.
TEST_F(ContextTest, UndoAfterAMergeTakesBackOnlyTheChangesMadeHere)
{
    // Names are sorted and joined to one text. The order of the tags is not part of this test.
    const auto names = [](const QList<ManagedObject *> &objects) {
        QStringList out;
        for (ManagedObject *object : objects)
            out.append(label(object));
        std::sort(out.begin(), out.end());
        return out.join(u' ');
    };
    const QString key = QStringLiteral("tags");
    for (const bool undone : { false, true }) {
        SCOPED_TRACE(undone ? "undone before the save" : "redone before the save");
        auto here = makeContext();
        ManagedObject *document = make(*here, QStringLiteral("Document"), QStringLiteral("d"));
        // The document starts with "kept" and "gone"; the tags "mine" and "theirs" are stored as
        // well but not yet linked to it.
        document->addToMany(key, make(*here, QStringLiteral("Tag"), QStringLiteral("kept")));
        ManagedObject *gone = make(*here, QStringLiteral("Tag"), QStringLiteral("gone"));
        document->addToMany(key, gone);
        ManagedObject *mine = make(*here, QStringLiteral("Tag"), QStringLiteral("mine"));
        ManagedObject *theirs = make(*here, QStringLiteral("Tag"), QStringLiteral("theirs"));
        save(*here);
        UndoManager undo;
        here->setUndoManager(&undo);
        ASSERT_EQ(document->toMany(key).size(), 2);
        // Adding "mine" is the one step on the stack. The merge that follows is not made by the
        // user and must not change what this step takes back.
        undo.beginUndoGrouping();
        document->addToMany(key, mine);
        undo.endUndoGrouping();
        here->processPendingChanges();

        auto other = makeContext(Concurrency::PrivateQueue);
        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        other->performAndWait([&] {
            ManagedObject *there = other->objectWithID(document->objectID());
            // The other context adds "theirs" and removes "gone". Together with the step here the
            // list becomes kept, mine, theirs.
            there->addToMany(key, other->objectWithID(theirs->objectID()));
            there->removeFromToMany(key, other->objectWithID(gone->objectID()));
            ASSERT_TRUE(other->save());
        });
        ASSERT_EQ(saved.notifications.size(), 1);
        here->mergeChangesFromContextDidSave(saved.notifications.first());
        EXPECT_EQ(names(document->toMany(key)), QStringLiteral("kept mine theirs"));
        undo.undo();
        // Undoing takes out "mine" and nothing else. Going back to the list as it was before the
        // step would bring back "gone" and lose "theirs".
        EXPECT_EQ(names(document->toMany(key)), QStringLiteral("kept theirs"));
        // The other end of the undone link is empty too.
        EXPECT_EQ(names(mine->toMany(QStringLiteral("documents"))), QString());
        if (!undone) {
            undo.redo();
            EXPECT_EQ(names(document->toMany(key)), QStringLiteral("kept mine theirs"));
        }
        save(*here);
        here->setUndoManager(nullptr);
        auto fresh = makeContext(Concurrency::PrivateQueue);
        fresh->performAndWait([&] {
            EXPECT_EQ(names(fresh->objectWithID(document->objectID())->toMany(key)),
                      undone ? QStringLiteral("kept theirs") : QStringLiteral("kept mine theirs"));
        });
    }
}

// Both contexts move the same quotation to another layer: the move made here wins, and the
// quotation is a member of its layer alone, here and stored.
TEST_F(ContextTest, AMemberMovedOnBothSidesBelongsToOneOwner)
{
    const QString key = QStringLiteral("quotations");
    auto here = makeContext();
    // The quotation starts in one layer, is moved to a second here and to a third by the other
    // context.
    ManagedObject *from = make(*here, QStringLiteral("Layer"), QStringLiteral("from"));
    ManagedObject *mine = make(*here, QStringLiteral("Layer"), QStringLiteral("mine"));
    ManagedObject *theirs = make(*here, QStringLiteral("Layer"), QStringLiteral("theirs"));
    ManagedObject *quotation = make(*here, QStringLiteral("Quotation"), QStringLiteral("q"));
    quotation->setToOne(QStringLiteral("layer"), from);
    // Each layer holds a quotation of its own, so that every list is read and changed here.
    for (ManagedObject *layer : { from, mine, theirs })
        make(*here, QStringLiteral("Quotation"), label(layer) + u" own")
            ->setToOne(QStringLiteral("layer"), layer);
    save(*here);
    for (ManagedObject *layer : { from, mine, theirs })
        ASSERT_FALSE(layer->toMany(key).isEmpty());
    quotation->setToOne(QStringLiteral("layer"), mine);
    // The third layer's list is changed here as well, so the merge has to join its list with the
    // one from the store, in which the moved quotation stands.
    theirs->addToMany(key, make(*here, QStringLiteral("Quotation"), QStringLiteral("new")));
    here->processPendingChanges();

    auto other = makeContext(Concurrency::PrivateQueue);
    ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
    other->performAndWait([&] {
        other->objectWithID(quotation->objectID())
            ->setToOne(QStringLiteral("layer"), other->objectWithID(theirs->objectID()));
        ASSERT_TRUE(other->save());
    });
    ASSERT_EQ(saved.notifications.size(), 1);
    here->mergeChangesFromContextDidSave(saved.notifications.first());
    // The unsaved move made here is kept. The quotation must be in that layer's list and in
    // neither of the other two, although the store had put it into the third.
    EXPECT_EQ(quotation->toOne(QStringLiteral("layer")), mine);
    EXPECT_TRUE(mine->toMany(key).contains(quotation));
    EXPECT_FALSE(theirs->toMany(key).contains(quotation));
    EXPECT_FALSE(from->toMany(key).contains(quotation));
    save(*here);
    EXPECT_EQ(storedNames(QStringLiteral("Quotation"), QStringLiteral("layer.name == 'mine'")),
              (QStringList { QStringLiteral("mine own"), QStringLiteral("q") }));
}

// Another context deletes an object that an unsaved change here links to: the merge applies
// the object's delete rules as a deletion here would.
TEST_F(ContextTest, MergedDeletionsApplyTheDeleteRules)
{
    enum class Rule { Cascade, Nullify, Deny };
    const struct
    {
        const char *name;
        Rule rule;
        QString owner, key, member, inverse; // the deleted owner's relationship, and its inverse
    } cases[] = {
        { "Cascade", Rule::Cascade, QStringLiteral("Document"), QStringLiteral("layers"),
          QStringLiteral("Layer"), QStringLiteral("document") },
        { "Nullify", Rule::Nullify, QStringLiteral("Tag"), QStringLiteral("documents"),
          QStringLiteral("Document"), QStringLiteral("tags") },
        { "Deny", Rule::Deny, QStringLiteral("Code"), QStringLiteral("links"),
          QStringLiteral("CodeLink"), QStringLiteral("code") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        ManagedObject *owner = make(*here, c.owner, QStringLiteral("owner"));
        save(*here);
        // Unsaved here: a new member linked to the stored owner.
        ManagedObject *member = make(*here, c.member, QStringLiteral("member"));
        // The member's end may be a list or a single to-one, depending on the case, so it is
        // looked up in the model.
        if (here->model().entityNamed(c.member)->relationshipNamed(c.inverse)->isToMany())
            member->addToMany(c.inverse, owner);
        else
            member->setToOne(c.inverse, owner);
        here->processPendingChanges();
        // Collects what the context reports outside of a call that could return an error. The
        // merge itself returns nothing.
        QList<Error> reported;
        here->setErrorHandler([&](const Error &error) { reported.append(error); });

        const SavedElsewhere saved = deletedElsewhere(owner->objectID());
        ASSERT_EQ(saved.notifications.size(), 1);
        here->mergeChangesFromContextDidSave(saved.notifications.first());

        EXPECT_EQ(here->objectRegisteredForID(owner->objectID()), nullptr);
        // With the cascading rule the new member is deleted along with its owner; with the other
        // two it lives on without it.
        EXPECT_EQ(member->isDeleted(), c.rule == Rule::Cascade);
        if (c.rule != Rule::Cascade) {
            // Read by key, because the inverse may be a to-one or a to-many: a nil and an empty
            // list both count as no link.
            const QVariant link = member->valueForKey(c.inverse);
            EXPECT_TRUE(isNil(link) || ToMany::count(link) == 0);
        }
        // The other context has already saved the deletion, so here the denying rule can no longer
        // prevent it. The link is cleared as well, and the conflict is reported once.
        ASSERT_EQ(reported.size(), c.rule == Rule::Deny ? 1 : 0);
        if (c.rule == Rule::Deny) {
            EXPECT_EQ(reported.first().code(), ManagedObjectMergeError);
        }
        save(*here);
        // Shows in the store what was seen in memory: the member has a row, except where it was
        // deleted before it ever got one.
        EXPECT_EQ(storedNames(c.member),
                  c.rule == Rule::Cascade ? QStringList()
                                          : QStringList { QStringLiteral("member") });
        // Leave the store empty for the next case.
        const auto left = here->fetch(FetchRequest(c.member));
        ASSERT_TRUE(left);
        for (ManagedObject *object : *left)
            here->deleteObject(object);
        save(*here);
    }
}

// A merged deletion names, among the updated objects, every object here whose relationship it
// cleared, also where the saving context did not: a link made here and not saved, a relationship
// without inverse, read or still held as an ID.
TEST_F(ContextTest, MergedDeletionsReportTheObjectsTheyUnlinked)
{
    enum class Link { MadeHere, WithoutInverseRead, WithoutInverseAsID };
    const struct
    {
        const char *name;
        Link link;
    } cases[] = {
        { "a link made here", Link::MadeHere },
        { "a read relationship without inverse", Link::WithoutInverseRead },
        { "a relationship without inverse held as an ID", Link::WithoutInverseAsID },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        ManagedObject *document = make(*here, QStringLiteral("Document"), QStringLiteral("d"));
        // The first case links a tag through a relationship with an inverse, the other two a color
        // through one without.
        ManagedObject *gone = c.link == Link::MadeHere
            ? make(*here, QStringLiteral("Tag"), QStringLiteral("t"))
            : make(*here, QStringLiteral("Color"));
        if (c.link != Link::MadeHere)
            document->setToOne(QStringLiteral("color"), gone);
        save(*here);
        const QString key
            = c.link == Link::MadeHere ? QStringLiteral("tags") : QStringLiteral("color");
        switch (c.link) {
        case Link::MadeHere:
            document->addToMany(key, gone);
            break;
        case Link::WithoutInverseRead:
            // The document becomes a fault again and is read anew. Reading the to-one loads the
            // color as an object; in the last case only the name is read, and the color stays an
            // ID.
            here->refreshObject(document, false);
            ASSERT_EQ(document->toOne(key), gone);
            break;
        case Link::WithoutInverseAsID:
            here->refreshObject(document, false);
            ASSERT_EQ(document->stringValue(Name), QStringLiteral("d")); // the row, not the colour
            break;
        }
        here->processPendingChanges();

        const SavedElsewhere saved = deletedElsewhere(gone->objectID());
        ASSERT_EQ(saved.notifications.size(), 1);
        ChangeRecorder merged(here.get());
        here->mergeChangesFromContextDidSave(saved.notifications.first());
        ASSERT_FALSE(merged.records.isEmpty());
        // The document has to be named as updated although the other context did not list it, as
        // it knew no link or had no way back from the color.
        EXPECT_TRUE(merged.records.last().updated.contains(QStringLiteral("d")));
        // The link itself must be gone, again either as a nil or as an empty list.
        EXPECT_TRUE(isNil(document->valueForKey(key))
                    || ToMany::count(document->valueForKey(key)) == 0);
    }
}

// Another context's save makes an object under one deleted here and not saved yet: the
// deletion's cascade takes it here too, as the store's cascade does at the save here, so that
// this context never holds an object the store no longer has.
TEST_F(ContextTest, MergedObjectsUnderADeletionHereAreDeletedWithIt)
{
    const struct
    {
        const char *name;
        QString owner, member, toOne;
    } cases[] = {
        { "a link of a quotation", QStringLiteral("Quotation"), QStringLiteral("CodeLink"),
          QStringLiteral("quotation") },
        { "a quotation of a layer", QStringLiteral("Layer"), QStringLiteral("Quotation"),
          QStringLiteral("layer") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        ManagedObject *owner = make(*here, c.owner, QStringLiteral("owner"));
        save(*here);
        // Deleted and processed but not saved, so the other context still finds the owner's row
        // and can put something under it.
        here->deleteObject(owner);
        here->processPendingChanges();

        auto other = makeContext(Concurrency::PrivateQueue);
        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        ObjectID madeID;
        other->performAndWait([&] {
            ManagedObject *made = other->insertNewObject(c.member);
            made->setValue(Name, QStringLiteral("made there"));
            // The new object names an owner that still exists in the store and is already deleted
            // in the first context.
            made->setToOne(c.toOne, other->objectWithID(owner->objectID()));
            madeID = made->objectID();
            ASSERT_TRUE(other->save());
        });
        ASSERT_EQ(saved.notifications.size(), 1);
        here->mergeChangesFromContextDidSave(saved.notifications.first());
        ManagedObject *made = here->objectRegisteredForID(madeID);
        // The context may either not take the object in at all or hold it as deleted. It must not
        // show it as living.
        EXPECT_TRUE(!made || made->isDeleted());
        // The save here deletes the owner's row, and the row made by the other context must go
        // with it. The store and this context then agree that nothing is left.
        save(*here);
        EXPECT_TRUE(storedNames(c.member).isEmpty());
        const auto left = here->fetch(FetchRequest(c.member));
        ASSERT_TRUE(left);
        EXPECT_TRUE(left->isEmpty());
        EXPECT_EQ(here->objectRegisteredForID(madeID), nullptr);
    }
}

// Another context's save moves a quotation, whose layer was read here, under a layer deleted here
// and not saved: the deletion's cascade takes the quotation here too; one that this context had
// taken out of its layer itself keeps that change and stays.
TEST_F(ContextTest, MergedMovesUnderADeletionHereFollowIt)
{
    for (const bool unlinkedHere : { false, true }) {
        SCOPED_TRACE(unlinkedHere ? "unlinked here" : "not changed here");
        auto here = makeContext();
        ManagedObject *from = make(*here, QStringLiteral("Layer"), QStringLiteral("from"));
        // This layer will be deleted here and chosen by the other context as the quotation's new
        // place.
        ManagedObject *doomed = make(*here, QStringLiteral("Layer"), QStringLiteral("doomed"));
        ManagedObject *quotation = make(*here, QStringLiteral("Quotation"), QStringLiteral("q"));
        quotation->setToOne(QStringLiteral("layer"), from);
        save(*here);
        ASSERT_EQ(quotation->toOne(QStringLiteral("layer")), from);
        // In the second round the quotation has a change of its own to the same relationship,
        // which wins over the one from the other context.
        if (unlinkedHere)
            quotation->setToOne(QStringLiteral("layer"), nullptr);
        here->deleteObject(doomed);
        here->processPendingChanges();

        auto other = makeContext(Concurrency::PrivateQueue);
        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        other->performAndWait([&] {
            other->objectWithID(quotation->objectID())
                ->setToOne(QStringLiteral("layer"), other->objectWithID(doomed->objectID()));
            ASSERT_TRUE(other->save());
        });
        ASSERT_EQ(saved.notifications.size(), 1);
        here->mergeChangesFromContextDidSave(saved.notifications.first());
        // Not changed here, the quotation follows the move under the deleted layer and goes with
        // it. Taken out of its layer here, it has no owner and stays.
        EXPECT_EQ(quotation->isDeleted(), !unlinkedHere);
        save(*here);
        EXPECT_EQ(storedNames(QStringLiteral("Quotation")),
                  unlinkedHere ? QStringList { QStringLiteral("q") } : QStringList());
        const auto left = here->fetch(FetchRequest(QStringLiteral("Quotation")));
        ASSERT_TRUE(left);
        EXPECT_EQ(left->size(), unlinkedHere ? 1 : 0);
    }
}

// A merge that cascades a deletion here is no step a user can take back: undoing the steps before
// it never brings back a member of an owner deleted elsewhere, nor what that member owns, so no
// save stores it with a nil end. Undone and redone both ways.
TEST_F(ContextTest, UndoNeverBringsBackAMemberOfAnOwnerDeletedElsewhere)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    save(*context);
    // One step here: a layer with a quotation under the stored document.
    undo.beginUndoGrouping();
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    layer->setToOne(QStringLiteral("document"), document);
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    quotation->setToOne(QStringLiteral("layer"), layer);
    undo.endUndoGrouping();
    // A later step: the layer renamed.
    undo.beginUndoGrouping();
    layer->setValue(Name, QStringLiteral("renamed"));
    undo.endUndoGrouping();

    // The other context sees the document alone. It cannot know of the layer and quotation here,
    // so only the merge can delete them.
    const SavedElsewhere saved = deletedElsewhere(document->objectID());
    ASSERT_EQ(saved.notifications.size(), 1);
    context->mergeChangesFromContextDidSave(saved.notifications.first());
    ASSERT_TRUE(layer->isDeleted());
    ASSERT_TRUE(quotation->isDeleted());

    // Every step back (the merge's own, the rename, the insertions) and forward again.
    int steps = 0;
    // The number of steps is limited so that a stack that never runs empty ends the loop instead
    // of hanging the test.
    for (; undo.canUndo() && steps < 10; ++steps) {
        undo.undo();
        // Undoing the rename and then the insertions touches the layer itself. It must stay
        // deleted after each of them, and so must the quotation below it.
        EXPECT_TRUE(layer->isDeleted()) << steps;
        EXPECT_TRUE(quotation->isDeleted()) << steps;
    }
    EXPECT_GE(steps, 2);
    // Goes forward no more steps than were taken back, with the same expectation after each.
    while (undo.canRedo() && steps-- > 0) {
        undo.redo();
        EXPECT_TRUE(layer->isDeleted()) << steps;
        EXPECT_TRUE(quotation->isDeleted()) << steps;
    }
    save(*context);
    EXPECT_TRUE(storedNames(QStringLiteral("Layer")).isEmpty());
    EXPECT_TRUE(storedNames(QStringLiteral("Quotation")).isEmpty());
    context->setUndoManager(nullptr);
}

// A member the merge cascaded to and that a rollback then brought back is an object like any
// other: the steps made after the rollback undo on it as well.
TEST_F(ContextTest, AMemberBackFromARollbackUndoesAgain)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObject *first = make(*context, QStringLiteral("Document"), QStringLiteral("first"));
    ManagedObject *second = make(*context, QStringLiteral("Document"), QStringLiteral("second"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    layer->setToOne(QStringLiteral("document"), first);
    save(*context);
    // The stored row has the layer under the first document, the pending change puts it under the
    // second. When the second is deleted elsewhere, the merge takes the layer along.
    layer->setToOne(QStringLiteral("document"), second); // unsaved: cascaded by the merge
    context->processPendingChanges();

    const SavedElsewhere saved = deletedElsewhere(second->objectID());
    ASSERT_EQ(saved.notifications.size(), 1);
    context->mergeChangesFromContextDidSave(saved.notifications.first());
    ASSERT_TRUE(layer->isDeleted());
    // The rollback leaves the stored state, in which the layer belongs to the first document and
    // is alive.
    context->rollback();
    ASSERT_FALSE(layer->isDeleted());
    EXPECT_EQ(layer->toOne(QStringLiteral("document")), first);

    // The object had been taken by a merged deletion before. Undo must work on it now as on any
    // other, in both directions.
    undo.beginUndoGrouping();
    layer->setValue(Name, QStringLiteral("renamed"));
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(layer->stringValue(Name), QStringLiteral("l"));
    EXPECT_FALSE(context->hasChanges());
    undo.redo();
    EXPECT_EQ(layer->stringValue(Name), QStringLiteral("renamed"));

    // Deleted by a step of its own, it comes back when that step is undone.
    undo.beginUndoGrouping();
    // This deletion is a step made here, not one that came from elsewhere, so its undo has to
    // bring the layer back with its document at both ends.
    context->deleteObject(layer);
    context->processPendingChanges();
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_FALSE(layer->isDeleted());
    EXPECT_EQ(layer->toOne(QStringLiteral("document")), first);
    EXPECT_TRUE(first->toMany(QStringLiteral("layers")).contains(layer));
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Layer"), QStringLiteral("document.name == 'first'")),
              QStringList { QStringLiteral("renamed") });
    context->setUndoManager(nullptr);
}

// A stored object renamed and then deleted: undoing the deletion brings back the rename, and the
// next save writes it.
TEST_F(ContextTest, UndoingADeletionKeepsTheUnsavedChanges)
{
    ManagedObject *first = make(*context, QStringLiteral("Document"), QStringLiteral("first"));
    ManagedObject *layer = make(*context, QStringLiteral("Layer"), QStringLiteral("l"));
    layer->setToOne(QStringLiteral("document"), first);
    save(*context);
    UndoManager undo;
    context->setUndoManager(&undo);
    // The rename and the deletion are two steps, so that the one undo below takes back the
    // deletion only.
    undo.beginUndoGrouping();
    layer->setValue(Name, QStringLiteral("renamed"));
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    context->deleteObject(layer);
    context->processPendingChanges();
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_FALSE(layer->isDeleted());
    EXPECT_EQ(layer->stringValue(Name), QStringLiteral("renamed"));
    // Being alive with the right name is not enough: the layer must be among the updated objects
    // again, or the save would pass over the rename.
    EXPECT_TRUE(context->updatedObjects().contains(layer));
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Layer"), QStringLiteral("document.name == 'first'")),
              QStringList { QStringLiteral("renamed") });
    context->setUndoManager(nullptr);
}

// A member moved away from its owner and saved there before another context deleted the owner:
// undoing the move cannot put it back under the gone owner, so it stays where it is, and its new
// owner keeps it (both ends agree, in memory and in the store).
TEST_F(ContextTest, UndoingAMoveAwayFromAnOwnerDeletedElsewhereKeepsBothEnds)
{
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    ManagedObject *from = make(*context, QStringLiteral("Layer"), QStringLiteral("from"));
    ManagedObject *to = make(*context, QStringLiteral("Layer"), QStringLiteral("to"));
    ManagedObject *quotation = make(*context, QStringLiteral("Quotation"), QStringLiteral("q"));
    from->setToOne(QStringLiteral("document"), document);
    to->setToOne(QStringLiteral("document"), document);
    quotation->setToOne(QStringLiteral("layer"), from);
    save(*context);
    UndoManager undo;
    context->setUndoManager(&undo);
    // The move is one step and is then saved, so the store already has the quotation in the second
    // layer when the first is deleted.
    undo.beginUndoGrouping();
    quotation->setToOne(QStringLiteral("layer"), to);
    undo.endUndoGrouping();
    save(*context);

    const SavedElsewhere saved = deletedElsewhere(from->objectID());
    ASSERT_EQ(saved.notifications.size(), 1);
    context->mergeChangesFromContextDidSave(saved.notifications.first());
    // The quotation had left the deleted layer before, so the merged deletion must not take it
    // along.
    ASSERT_FALSE(quotation->isDeleted());

    ASSERT_TRUE(undo.canUndo());
    // The step would put the quotation back into the first layer, which no longer exists. It has
    // to stay in the second, whose list must still hold it.
    undo.undo();
    EXPECT_FALSE(quotation->isDeleted());
    EXPECT_EQ(quotation->toOne(QStringLiteral("layer")), to);
    EXPECT_EQ(to->toMany(QStringLiteral("quotations")), QList<ManagedObject *> { quotation });
    // Whether a step remains to be redone is left open here. If there is one, it must lead to the
    // same place.
    if (undo.canRedo()) {
        undo.redo();
        EXPECT_EQ(quotation->toOne(QStringLiteral("layer")), to);
        EXPECT_EQ(to->toMany(QStringLiteral("quotations")), QList<ManagedObject *> { quotation });
    }
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Quotation"), QStringLiteral("layer.name == 'to'")),
              QStringList { QStringLiteral("q") });
    context->setUndoManager(nullptr);
}

// What a merged deletion leaves behind for undo and redo to meet. Each case makes its steps here,
// then another context deletes one stored object and the deletion is merged; every step is then
// undone and redone. No step may bring back the object deleted elsewhere or an object the merge
// cascaded to (however deep), none may leave an object holding one of them, and the save that
// follows stores no reference to a row that is gone.
struct GoneOwnerCase
{
    const char *name;
    // Makes the steps (each with \a step) and answers the stored object the other context
    // deletes.
    std::function<ManagedObject *(ContextFixture &,
                                  const std::function<void(std::function<void()>)> &step)>
        steps;
    // If set, all steps are taken back before the merge, so that it is the redo afterwards that
    // meets the missing object.
    bool undoneBeforeTheDeletion; // undone before the merge, redone after it
};

// A new layer under \a document holding one new quotation; answers the quotation.
ManagedObject *quotationInANewLayer(ContextFixture &f, ManagedObject *document)
{
    // Two levels below the document, so that the cases can check how far a merged deletion
    // reaches.
    ManagedObject *layer = f.make(*f.context, QStringLiteral("Layer"), u"l"_s);
    layer->setToOne(QStringLiteral("document"), document);
    ManagedObject *quotation = f.make(*f.context, QStringLiteral("Quotation"), u"q"_s);
    quotation->setToOne(QStringLiteral("layer"), layer);
    return quotation;
}

void PrintTo(const GoneOwnerCase &c, std::ostream *os)
{
    *os << c.name;
}

class GoneOwnerUndo : public ContextTest, public ::testing::WithParamInterface<GoneOwnerCase>
{
protected:
    // Every object of the context that is not deleted holds only objects that are not deleted.
    void expectNoGoneMembers(ManagedObject *gone, const QString &when)
    {
        SCOPED_TRACE(when.toStdString());
        // The object deleted elsewhere must stay deleted, and if its ID is still registered, that
        // object must be a deleted one too.
        EXPECT_TRUE(gone->isDeleted());
        const ManagedObject *registered = context->objectRegisteredForID(gone->objectID());
        EXPECT_TRUE(!registered || registered->isDeleted());
        for (ManagedObject *object : context->registeredObjects()) {
            // Deleted objects may go on naming each other and are left out. Faults are passed
            // over, as looking at their relationships would load them and change what is tested.
            if (object->isDeleted() || object->isFault())
                continue;
            for (const RelationshipDescription &relationship : object->entity().relationships()) {
                // A to-one is treated as a list of one, which may hold a null, so that both kinds
                // go through the same check.
                const QList<ManagedObject *> members = relationship.isToMany()
                    ? object->toMany(relationship.name())
                    : QList<ManagedObject *> { object->toOne(relationship.name()) };
                for (ManagedObject *member : members) {
                    EXPECT_TRUE(!member || !member->isDeleted())
                        << label(object).toStdString() << "." << relationship.name().toStdString()
                        << " holds the deleted " << label(member).toStdString();
                }
            }
        }
    }

    // The row of \a gone stays gone, and every stored reference names a stored row.
    void expectNoDanglingRows(const ObjectID &gone)
    {
        // Reads the whole store through a new context, entity by entity. Abstract entities have no
        // objects of their own, and with sub-entities left out each object is met once.
        auto fresh = makeContext(Concurrency::PrivateQueue);
        fresh->performAndWait([&] {
            QSet<ObjectID> stored;
            QList<ManagedObject *> objects;
            for (const EntityDescription *entity : fresh->model().entities()) {
                if (entity->isAbstract())
                    continue;
                FetchRequest request(entity->name());
                request.includesSubentities = false;
                const auto fetched = fresh->fetch(request);
                ASSERT_TRUE(fetched);
                for (ManagedObject *object : *fetched) {
                    stored.insert(object->objectID());
                    objects.append(object);
                }
            }
            EXPECT_FALSE(stored.contains(gone));
            // A second pass, because an object may name one that is read later. Only when all IDs
            // are known can it be said which are missing.
            for (ManagedObject *object : std::as_const(objects)) {
                for (const RelationshipDescription &relationship :
                     object->entity().relationships()) {
                    QList<ObjectID> ids;
                    if (relationship.isToMany()) {
                        for (ManagedObject *member : object->toMany(relationship.name()))
                            ids.append(member->objectID());
                    } else if (const ObjectID id = object->toOneObjectID(relationship.name());
                               !id.isNull()) {
                        ids.append(id);
                    }
                    for (const ObjectID &id : std::as_const(ids)) {
                        EXPECT_TRUE(stored.contains(id))
                            << label(object).toStdString() << "."
                            << relationship.name().toStdString() << " names a gone row";
                    }
                }
            }
        });
    }
};

TEST_P(GoneOwnerUndo, NoStepBringsBackWhatADeletionElsewhereRemoved)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    // Opens and closes one undo group around the changes of a case, so that each call is one step
    // on the stack.
    const auto step = [&](const std::function<void()> &changes) {
        undo.beginUndoGrouping();
        changes();
        undo.endUndoGrouping();
    };
    ManagedObject *gone = GetParam().steps(*this, step);
    int steps = 0;
    if (GetParam().undoneBeforeTheDeletion) {
        // Counts the steps taken back before the merge as well, since the loop below continues
        // with the same count and its limit of 20.
        for (; undo.canUndo(); ++steps)
            undo.undo();
    }

    const SavedElsewhere saved = deletedElsewhere(gone->objectID());
    ASSERT_EQ(saved.notifications.size(), 1);
    context->mergeChangesFromContextDidSave(saved.notifications.first());
    // Checked right after the merge, before any undo, to tell a fault of the merge itself from one
    // of a later step.
    expectNoGoneMembers(gone, QStringLiteral("merged"));

    for (; undo.canUndo() && steps < 20; ++steps) {
        undo.undo();
        expectNoGoneMembers(gone, QStringLiteral("undo %1").arg(steps));
    }
    for (int redone = 0; undo.canRedo() && redone < 20; ++redone) {
        undo.redo();
        expectNoGoneMembers(gone, QStringLiteral("redo %1").arg(redone));
    }
    // Whatever the undone and redone steps have left is saved, and the store is then searched for
    // references to missing rows.
    save(*context);
    expectNoDanglingRows(gone->objectID());
    context->setUndoManager(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoneOwnerUndo,
    ::testing::Values(
        // The owner itself is in the step that gave it a layer.
        GoneOwnerCase { "OwnerOfAnEarlierStep",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"gone"_s);
                            // The save comes before the step, so that the document is in the store
                            // for the other context to delete, while the layer exists only here.
                            f.save(*f.context);
                            step([&] {
                                ManagedObject *layer
                                    = f.make(*f.context, QStringLiteral("Layer"), u"l"_s);
                                layer->setToOne(QStringLiteral("document"), document);
                            });
                            return document;
                        },
                        false },
        // A later step changed only the quotation under the cascaded layer.
        GoneOwnerCase { "ChangeOfAGrandchild",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"gone"_s);
                            f.save(*f.context);
                            ManagedObject *quotation = nullptr;
                            step([&] { quotation = quotationInANewLayer(f, document); });
                            // The second step does not touch the layer or the document. Undoing it
                            // must not bring back the quotation, which went two levels below the
                            // deleted one.
                            step([&] { quotation->setValue(Name, u"renamed"_s); });
                            return document;
                        },
                        false },
        // Only nullified: the document linked to a tag deleted elsewhere.
        GoneOwnerCase { "NullifiedToMany",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *tag
                                = f.make(*f.context, QStringLiteral("Tag"), u"gone"_s);
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"d"_s);
                            f.save(*f.context);
                            // The document survives with its tag taken away. Undoing the step
                            // removes the link and redoing it would add it again, to a tag that is
                            // no longer there.
                            step([&] { document->addToMany(QStringLiteral("tags"), tag); });
                            return tag;
                        },
                        false },
        // Only nullified, through a relationship without inverse.
        GoneOwnerCase { "NullifiedToOneWithoutInverse",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *color = f.make(*f.context, QStringLiteral("Color"));
                            color->setValue(QStringLiteral("red"), 1);
                            ManagedObject *quotation
                                = f.make(*f.context, QStringLiteral("Quotation"), u"q"_s);
                            f.save(*f.context);
                            // The color knows nothing of the quotation, so the step's own record
                            // of the change is the only place that still names it.
                            step([&] { quotation->setToOne(QStringLiteral("color"), color); });
                            return color;
                        },
                        false },
        // A member of an ordered to-many that survives the deletion.
        GoneOwnerCase { "NullifiedOrderedToMany",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"gone"_s);
                            f.save(*f.context);
                            step([&] {
                                ManagedObject *list
                                    = f.make(*f.context, QStringLiteral("List"), u"list"_s);
                                // The list is new and stays, and its only member is deleted
                                // elsewhere. A step must not put the document back into the
                                // ordered list.
                                list->addToMany(QStringLiteral("documents"), document);
                            });
                            return document;
                        },
                        false },
        // The cascade reaches a link that a stored code lists.
        GoneOwnerCase { "CascadedMemberListedByAnother",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"gone"_s);
                            ManagedObject *code
                                = f.make(*f.context, QStringLiteral("Code"), u"c"_s);
                            f.save(*f.context);
                            step([&] {
                                ManagedObject *quotation = quotationInANewLayer(f, document);
                                ManagedObject *link
                                    = f.make(*f.context, QStringLiteral("CodeLink"), u"k"_s);
                                // The link hangs below the deleted document through its quotation,
                                // and a stored code lists it too. The code remains and must not go
                                // on holding the deleted link.
                                link->setToOne(QStringLiteral("quotation"), quotation);
                                link->setToOne(QStringLiteral("code"), code);
                            });
                            return document;
                        },
                        false },
        // Undone before the deletion, redone after it: the redo inserts the layer again under
        // the gone document.
        GoneOwnerCase { "RedoneAfterTheDeletion",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"gone"_s);
                            f.save(*f.context);
                            step([&] { quotationInANewLayer(f, document); });
                            return document;
                        },
                        true },
        // The step was saved before the deletion, which the other context cascaded in the store.
        GoneOwnerCase { "SavedBeforeTheDeletion",
                        [](ContextFixture &f, const auto &step) {
                            ManagedObject *document
                                = f.make(*f.context, QStringLiteral("Document"), u"gone"_s);
                            f.save(*f.context);
                            step([&] { quotationInANewLayer(f, document); });
                            // With the second save the layer and the quotation are stored as well,
                            // so the other context deletes them with the document and its
                            // notification names them all.
                            f.save(*f.context);
                            return document;
                        },
                        false }),
    [](const auto &info) { return std::string(info.param.name); });

// The other context moved a member to another owner before deleting the first: a view here
// that still shows the member under the deleted owner is stale, not an unsaved link, so the
// merge neither cascades to it nor reports a conflict; the member keeps its new owner.
TEST_F(ContextTest, MergedDeletionsLeaveAMemberMovedAwayBeforehand)
{
    const struct
    {
        const char *name;
        QString owner, key, member, inverse;
        bool separateSaves; // the move and the deletion
    } cases[] = {
        { "CascadeOneSave", QStringLiteral("Document"), QStringLiteral("layers"),
          QStringLiteral("Layer"), QStringLiteral("document"), false },
        { "CascadeTwoSaves", QStringLiteral("Document"), QStringLiteral("layers"),
          QStringLiteral("Layer"), QStringLiteral("document"), true },
        { "Deny", QStringLiteral("Code"), QStringLiteral("links"), QStringLiteral("CodeLink"),
          QStringLiteral("code"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto here = makeContext();
        ManagedObject *owner = make(*here, c.owner, QStringLiteral("owner"));
        ManagedObject *next = make(*here, c.owner, QStringLiteral("next"));
        ManagedObject *member = make(*here, c.member, QStringLiteral("member"));
        // The member is stored under the first owner, and reading the count afterwards loads that
        // owner's list here. This is the view that will be out of date.
        member->setToOne(c.inverse, owner);
        save(*here);
        ASSERT_EQ(owner->toManyCount(c.key), 1); // read here
        QList<Error> reported;
        here->setErrorHandler([&](const Error &error) { reported.append(error); });

        auto other = makeContext(Concurrency::PrivateQueue);
        ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
        other->performAndWait([&] {
            other->objectWithID(member->objectID())
                ->setToOne(c.inverse, other->objectWithID(next->objectID()));
            // Saved apart, the move and the deletion come as two notifications, in one save as a
            // single one. Both ways must end the same.
            if (c.separateSaves) {
                ASSERT_TRUE(other->save());
            }
            other->deleteObject(other->objectWithID(owner->objectID()));
            ASSERT_TRUE(other->save());
        });
        // Merged in the order of the saves, so that the move is known before the owner goes.
        for (const Notification &notification : std::as_const(saved.notifications))
            here->mergeChangesFromContextDidSave(notification);

        // The member was not linked to the deleted owner by any unsaved change here. It is neither
        // deleted by the cascade nor reported as a conflict by the denying rule.
        EXPECT_FALSE(member->isDeleted());
        EXPECT_EQ(member->toOne(c.inverse), next);
        EXPECT_TRUE(reported.isEmpty());
        save(*here);
        EXPECT_EQ(storedNames(c.member), QStringList { QStringLiteral("member") });
        EXPECT_EQ(storedNames(c.member, QStringLiteral("%1.name == 'next'").arg(c.inverse)),
                  QStringList { QStringLiteral("member") });
        // Leave the store empty for the next case.
        for (const QString &entity : { c.member, c.owner }) {
            const auto left = here->fetch(FetchRequest(entity));
            ASSERT_TRUE(left);
            for (ManagedObject *object : *left)
                here->deleteObject(object);
        }
        save(*here);
    }
}

// A to-one without inverse that still names a row deleted meanwhile reads nil, never an object
// with default values: deleted by a merged save, deleted and saved here, or found gone when its
// fault loads.
TEST_F(ContextTest, AToOneToADeletedRowReadsNil)
{
    // ReachedBeforeLoad: the to-one answered the fault before it fired and found the row gone.
    enum class How { Merged, DeletedHere, FoundGoneAtLoad, ReachedBeforeLoad };
    const QString ColorKey = QStringLiteral("color");
    for (const How how :
         { How::Merged, How::DeletedHere, How::FoundGoneAtLoad, How::ReachedBeforeLoad }) {
        SCOPED_TRACE(int(how));
        auto writer = makeContext();
        ManagedObject *color = make(*writer, QStringLiteral("Color"));
        ManagedObject *document = make(*writer, QStringLiteral("Document"), QStringLiteral("d"));
        document->setToOne(ColorKey, color);
        save(*writer);
        const ObjectID colorID = color->objectID();

        auto here = makeContext();
        // Loads the document, whose color is then known as an ID. In each of the cases the color's
        // row goes after this point.
        ManagedObject *mine = here->existingObjectWithID(document->objectID());
        ASSERT_TRUE(mine); // loaded, its colour not resolved yet
        // In one case the color is already registered as a fault before its row is deleted, in
        // another it is made by the to-one afterwards.
        ManagedObject *colorFault
            = how == How::FoundGoneAtLoad ? here->objectWithID(colorID) : nullptr;
        if (how == How::DeletedHere) {
            here->deleteObject(here->objectWithID(colorID));
            save(*here);
        } else {
            auto other = makeContext(Concurrency::PrivateQueue);
            ChangeRecorder saved(other.get(), NSManagedObjectContextDidSaveNotification);
            other->performAndWait([&] {
                other->deleteObject(other->objectWithID(colorID));
                ASSERT_TRUE(other->save());
            });
            // Only the first case merges the save. In the last two the context hears nothing of
            // the deletion and must find it out when it reads the row.
            if (how == How::Merged)
                here->mergeChangesFromContextDidSave(saved.notifications.first());
        }
        if (how == How::ReachedBeforeLoad) {
            colorFault = mine->toOne(ColorKey);
            ASSERT_TRUE(colorFault);
            // The to-one gives a fault, since nothing has told this context that the row is
            // missing.
            EXPECT_TRUE(colorFault->isFault());
        }
        if (colorFault) {
            // The value does not matter. Reading it makes the fault look for its row, and not
            // finding it marks the object as deleted.
            colorFault->integerValue(QStringLiteral("red")); // the row is gone
            EXPECT_TRUE(colorFault->isDeleted());
        }
        // From then on the document must say that it has no color, not give an object that reads 0
        // for everything.
        EXPECT_EQ(mine->toOne(ColorKey), nullptr);
        // Linking works on: the next save stores it.
        mine->setToOne(ColorKey, make(*here, QStringLiteral("Color")));
        save(*here);
        auto fresh = makeContext();
        ManagedObject *read = fresh->existingObjectWithID(document->objectID());
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->toOne(ColorKey));
        EXPECT_NE(read->toOne(ColorKey)->objectID(), colorID);
    }
}

// --- queues and threads ----------------------------------------------------------------------

TEST_F(ContextTest, PrivateContextsWorkFromOtherThreads)
{
    auto worker = makeContext(Concurrency::PrivateQueue);
    std::atomic<bool> done { false };
    worker->perform([&] {
        // The block runs on the worker's queue and not on the calling thread, which is checked
        // again after it from the outside.
        EXPECT_TRUE(worker->isCurrentQueue());
        ManagedObject *tag = worker->insertNewObject(QStringLiteral("Tag"));
        tag->setValue(Name, QStringLiteral("async"));
        // Called from the queue itself, this must run at once; if it queued the block and waited,
        // it would wait for itself.
        worker->performAndWait([&] { EXPECT_TRUE(worker->save()); }); // re-entrant
        done = true;
    });
    // perform() returns before the block has run, so the test waits for the flag. The block refers
    // to locals of this test, which must not end before it.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return done.load(); }));
    EXPECT_FALSE(worker->isCurrentQueue());

    // The second way in: a thread with no event loop of its own, which waits until its block is
    // done.
    std::thread thread([&] {
        worker->performAndWait([&] {
            ManagedObject *tag = worker->insertNewObject(QStringLiteral("Tag"));
            tag->setValue(Name, QStringLiteral("sync"));
            EXPECT_TRUE(worker->save());
        });
    });
    thread.join();
    EXPECT_EQ(storedNames(QStringLiteral("Tag")),
              (QStringList { QStringLiteral("async"), QStringLiteral("sync") }));
}

TEST_F(ContextTest, MainContextServesWorkersDuringAModalSession)
{
    ManagedObject *tag = make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    std::atomic<bool> finished { false };
    std::atomic<bool> onMain { false };
    auto child = makeChild(context);
    std::thread thread([&] {
        // The other thread asks for work in the main context and waits for it. It gets on only if
        // the modal loop below carries the block out.
        context->performAndWait([&] {
            onMain = QThread::currentThread() == qApp->thread();
            context->processPendingChanges();
        });
        child->performAndWait([&] {
            ManagedObject *mine = child->existingObjectWithID(tag->objectID());
            if (mine)
                mine->setValue(Name, QStringLiteral("worker"));
            // The child's save goes into the main context and so needs the main thread a second
            // time.
            EXPECT_TRUE(child->save());
        });
        finished = true;
    });
    RunLoop &loop = RunLoop::main();
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    // At most 2000 passes with a wait of up to 5 milliseconds each, about ten seconds, so that a
    // worker that is never served ends the loop.
    for (int pass = 0; pass < 2000 && !finished; ++pass) {
        loop.runModalSession(session);
        loop.runOnceFor(RunLoopMode::ModalPanel, std::chrono::milliseconds(5));
    }
    loop.endModalSession(session);
    thread.join();
    // Shows that the block ran on the main thread during the session, and not on the one that
    // asked for it.
    EXPECT_TRUE(onMain.load());
    EXPECT_EQ(tag->stringValue(Name), QStringLiteral("worker"));
}

// --- attached values -------------------------------------------------------------------------

TEST_F(ContextTest, AttachedValuesAndTheErrorHandler)
{
    context->setUserInfoValue(QStringLiteral("modelVersion"), 11);
    EXPECT_EQ(context->userInfoValueAs<int>(QStringLiteral("modelVersion")), 11);
    // An invalid value takes the entry out, so that the whole map is empty again.
    context->setUserInfoValue(QStringLiteral("modelVersion"), QVariant());
    EXPECT_TRUE(context->userInfo().isEmpty());

    int made = 0;
    // Counts how often a new object is made. The name hides the fixture's function of the same
    // name within this test.
    const auto make = [&] {
        ++made;
        return std::make_shared<QString>(QStringLiteral("query context"));
    };
    auto first = context->attachmentOrCreate<QString>(QStringLiteral("queryContext"), make);
    // Asked a second time under the same key, the context gives the object it has and does not
    // call the function again, so the count stays at 1.
    auto second = context->attachmentOrCreate<QString>(QStringLiteral("queryContext"), make);
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    // Lets the test see whether anything still holds the object once its own two references are
    // given up.
    std::weak_ptr<QString> weak = first;
    first.reset();
    second.reset();
    EXPECT_FALSE(weak.expired()); // held strongly by the context
    // Setting nothing under the key releases it, and as the context held the last reference, the
    // object is gone.
    context->setAttachment(QStringLiteral("queryContext"), nullptr);
    EXPECT_TRUE(weak.expired());

    QList<Error> errors;
    context->setErrorHandler([&](const Error &error) { errors.append(error); });
    // The error is handed to the handler that was set, not returned to a caller.
    context->reportError(Error::make(CocoaErrorDomain, 256, QStringLiteral("read")));
    EXPECT_EQ(errors.size(), 1);
}

// --- coordinator -----------------------------------------------------------------------------

TEST_F(ContextTest, CoordinatorStoresAndMetadata)
{
    Error error;
    // Read from the file by its path, without a context and without a coordinator of its own.
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(
        SQLiteStoreType, storePath(), &error);
    ASSERT_TRUE(metadata) << error.debugDescription().toStdString();
    EXPECT_EQ(metadata->value(StoreModelVersionIdentifiersKey).toStringList(),
              QStringList { QStringLiteral("1") });
    // The path is already open in this coordinator, so adding it again is refused. The next line
    // asks for a kind of store it does not know.
    EXPECT_FALSE(coordinator->addPersistentStore(SQLiteStoreType, storePath(), {}, &error));
    EXPECT_EQ(error.code(), PersistentStoreOperationError);
    EXPECT_FALSE(coordinator->addPersistentStore(QStringLiteral("XML"), storePath(), {}, &error));
    EXPECT_EQ(coordinator->persistentStoreForPath(storePath()),
              coordinator->persistentStores().value(0));

    // A read-only coordinator on the same file sees what the other saved, and refuses inserts.
    make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
    save(*context);
    // A second coordinator opens the same file for reading only, next to the one that writes to
    // it.
    SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    auto reader = std::make_shared<PersistentStoreCoordinator>(model());
    ASSERT_TRUE(reader->addPersistentStore(SQLiteStoreType, storePath(), readOnly, &error));
    auto readContext = ManagedObjectContext::make(Concurrency::PrivateQueue);
    readContext->setPersistentStoreCoordinator(reader);
    readContext->performAndWait([&] {
        EXPECT_EQ(readContext->count(FetchRequest(QStringLiteral("Tag"))).value_or(-1), 1);
        // Refused at the insertion already and not only at a save, so a caller learns of it before
        // it has filled the object.
        EXPECT_EQ(readContext->insertNewObject(QStringLiteral("Tag"), &error), nullptr);
    });
    EXPECT_TRUE(reader->removePersistentStore(reader->persistentStores().first()));
    EXPECT_TRUE(reader->persistentStores().isEmpty());
}

// A coordinator with a second store: a context refuses to insert, save or fetch rather than
// pick one of them.
TEST_F(ContextTest, SeveralStoresAreRefusedClearly)
{
    // Inserted while there was one store, and changed. These are the pending changes that must
    // outlast all the refusals below.
    ManagedObject *kept = make(*context, QStringLiteral("Tag"), QStringLiteral("kept"));
    kept->setValue(Name, QStringLiteral("changed"));
    Error error;
    // The second store has a file of its own and belongs to the same coordinator. From here on the
    // context could not tell which of the two is meant.
    ASSERT_TRUE(coordinator->addPersistentStore(
        SQLiteStoreType, folderPath() + QStringLiteral("/Second.store"), {}, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(context->insertNewObject(QStringLiteral("Tag"), &error), nullptr);
    EXPECT_EQ(error.code(), PersistentStoreOperationError);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("exactly one")))
        << error.localizedDescription().toStdString();
    // Cleared before each call, so that the code checked afterwards cannot be that of the call
    // before.
    error = {};
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code(), PersistentStoreSaveError);
    error = {};
    EXPECT_FALSE(context->fetch(FetchRequest(QStringLiteral("Tag")), &error));
    EXPECT_EQ(error.code(), PersistentStoreOperationError);
    error = {};
    EXPECT_FALSE(context->count(FetchRequest(QStringLiteral("Tag")), &error));
    EXPECT_EQ(error.code(), PersistentStoreOperationError);
    EXPECT_TRUE(context->hasChanges()) << "nothing was lost";

    // With the second store gone the same context saves its old change as if nothing had happened.
    EXPECT_TRUE(coordinator->removePersistentStore(coordinator->persistentStores().last()));
    save(*context);
    EXPECT_EQ(storedNames(QStringLiteral("Tag")), QStringList { QStringLiteral("changed") });
}

// Keys come to each coordinator in blocks: runs of inserts that switch between entities (two of
// them sharing one tree's counter), across two coordinators on one file and across a store that
// is removed and added again, never get one key twice.
TEST_F(ContextTest, KeysStayUniqueAcrossEntitiesCoordinatorsAndStoreChanges)
{
    // Two coordinators work on one file, each handing out keys from blocks of its own.
    const auto other = makeCoordinator();
    auto second = makeContext();
    second->setPersistentStoreCoordinator(other);
    const QStringList entities { QStringLiteral("Tag"), QStringLiteral("CodeLink"),
                                 QStringLiteral("RelationLink") };
    // The two kinds of link belong to one tree and share its keys, so the key is noted with the
    // root entity and not with the object's own. A tag and a link may have the same key.
    QSet<QPair<QString, qint64>> keys; // (tree, key)
    int made = 0;
    const auto insertRuns = [&](ManagedObjectContext &into, int runs) {
        for (int run = 0; run < runs; ++run) {
            const QString &entity = entities.at(run % entities.size());
            // The runs have changing lengths, 1, 8, 15, 22, 6 and so on, so that the changes
            // between entities do not always fall at the same place in a block.
            for (int n = 0; n < 1 + (run * 7) % 23; ++n) {
                ManagedObject *object = make(into, entity);
                ASSERT_TRUE(object);
                const ObjectID id = object->objectID();
                ASSERT_FALSE(id.isNull());
                keys.insert({ id.rootEntityName(), id.key() });
                ++made;
            }
        }
    };
    insertRuns(*context, 30);
    insertRuns(*second, 30);
    insertRuns(*context, 30);
    // The set keeps equal pairs once. It is as large as the number of objects made only if no key
    // was given twice.
    ASSERT_EQ(keys.size(), made);

    // The store is taken out and added again on the same file. The new one must not begin again
    // with keys that unsaved objects of this test already have.
    PersistentStore *store = coordinator->persistentStores().first();
    ASSERT_TRUE(coordinator->removePersistentStore(store));
    Error error;
    ASSERT_TRUE(coordinator->addPersistentStore(SQLiteStoreType, storePath(), {}, &error))
        << error.debugDescription().toStdString();
    auto again = makeContext();
    again->setPersistentStoreCoordinator(coordinator);
    insertRuns(*again, 30);
    // The second coordinator was not touched by that and goes on with what is left of its block,
    // next to the keys given out anew.
    insertRuns(*second, 10);
    EXPECT_EQ(keys.size(), made);
}

// The save hook runs before and after every save, whatever the outcome.
enum class SaveOutcome { NothingToSave, Saved, ValidationFails, StoreRefuses };

struct SaveHookCase
{
    const char *name;
    SaveOutcome outcome;
    bool saved;
};

class SaveHookTest : public ::testing::TestWithParam<SaveHookCase>, public ContextFixture
{
};

TEST_P(SaveHookTest, RunsBeforeAndAfterEverySave)
{
    switch (GetParam().outcome) {
    case SaveOutcome::NothingToSave:
        break;
    case SaveOutcome::Saved:
        make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
        break;
    case SaveOutcome::ValidationFails: {
        // A code in use: its deny rule refuses the deletion.
        ManagedObject *code = make(*context, QStringLiteral("Code"), QStringLiteral("c"));
        make(*context, QStringLiteral("CodeLink"), QStringLiteral("l"))
            ->setToOne(QStringLiteral("code"), code);
        // Saved before the deletion, so that the code and its link are stored and the rule has
        // something to refuse.
        save(*context);
        context->deleteObject(code);
        break;
    }
    case SaveOutcome::StoreRefuses: {
        // The coordinator lost its store: the write has nowhere to go.
        make(*context, QStringLiteral("Tag"), QStringLiteral("t"));
        // The object is valid, but the coordinator has no store left to write to, so this save
        // fails later than one that validation stops.
        coordinator->removePersistentStore(coordinator->persistentStores().first());
        break;
    }
    }
    // Filled by the hook, so it holds the order of the calls and what each was told.
    QStringList stages;
    // Through a plain pointer, as callers hold contexts.
    ManagedObjectContext *plain = context.get();
    // The hook gets the context, the stage and the result. The second stage is noted with the
    // result as 1 or 0, for example "did:1".
    plain->setSaveHook(
        [&](ManagedObjectContext &hooked, ManagedObjectContext::SaveStage stage, bool saved) {
            EXPECT_EQ(&hooked, plain);
            stages.append(stage == ManagedObjectContext::SaveStage::WillSave
                              ? QStringLiteral("will")
                              : QStringLiteral("did:%1").arg(saved));
        });
    Error error;
    EXPECT_EQ(plain->save(&error), GetParam().saved) << error.debugDescription().toStdString();
    // Exactly two entries, before and after, also if there is nothing to save and if the save is
    // refused.
    EXPECT_EQ(
        stages,
        (QStringList { QStringLiteral("will"), QStringLiteral("did:%1").arg(GetParam().saved) }));
    // An empty function takes the hook out, and the save after it leaves no entry whatever its own
    // result is.
    plain->setSaveHook({});
    stages.clear();
    plain->save();
    EXPECT_TRUE(stages.isEmpty()) << "removed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveHookTest,
    ::testing::Values(SaveHookCase { "NothingToSave", SaveOutcome::NothingToSave, true },
                      SaveHookCase { "Saved", SaveOutcome::Saved, true },
                      SaveHookCase { "ValidationFails", SaveOutcome::ValidationFails, false },
                      SaveHookCase { "StoreGone", SaveOutcome::StoreRefuses, false }),
    [](const auto &info) { return std::string(info.param.name); });

// Integer attributes take the signed and the unsigned range of their width: values read back
// as unsigned 32-bit numbers (z-indexes, counters) round-trip exactly through a save and a
// fresh coordinator; values outside are refused at the save with 1610 or 1620, and nothing is
// written.
struct IntegerCase
{
    const char *name;
    const char *key; // of Document
    QVariant value;
    // The error code a refused value is expected to give; 0 stands for a value that is saved.
    qint64 code; // 0: saved and read back exactly
};

void PrintTo(const IntegerCase &c, std::ostream *os)
{
    *os << c.name;
}

class IntegerRangeTest : public ::testing::TestWithParam<IntegerCase>, public ContextFixture
{
};

TEST_P(IntegerRangeTest, RoundTripsOrIsRefused)
{
    const IntegerCase &c = GetParam();
    const QString key = QString::fromLatin1(c.key);
    ManagedObject *document = make(*context, QStringLiteral("Document"), QStringLiteral("d"));
    document->setValue(key, c.value);
    Error error;
    const bool saved = context->save(&error);
    EXPECT_EQ(saved, c.code == 0) << error.debugDescription().toStdString();
    if (!saved) {
        // A single wrong value may be reported directly or as the first of several, and the check
        // works on that first error in both cases.
        const Error &first = error.code() == ValidationMultipleErrorsError
            ? error.detailedErrors().first()
            : error;
        EXPECT_EQ(first.code(), c.code);
        // The error names the attribute, both for programs under its key and in the text meant for
        // a reader.
        EXPECT_EQ(first.userInfo().value(ValidationKeyErrorKey).toString(), key);
        EXPECT_TRUE(first.localizedDescription().contains(key));
        EXPECT_TRUE(storedNames(QStringLiteral("Document")).isEmpty());
        context->rollback();
        return;
    }
    // A new coordinator reads the file afresh.
    auto reader = std::make_shared<PersistentStoreCoordinator>(model());
    ASSERT_TRUE(reader->addPersistentStore(SQLiteStoreType, storePath(), {}, &error));
    auto fresh = ManagedObjectContext::make(Concurrency::PrivateQueue);
    fresh->setPersistentStoreCoordinator(reader);
    fresh->performAndWait([&] {
        const auto documents = fresh->fetch(FetchRequest(QStringLiteral("Document")));
        ASSERT_TRUE(documents && documents->size() == 1);
        const QVariant read = documents->first()->value(key);
        // The store gives a signed number. For a value above the signed range both are compared as
        // unsigned, so that 4294967295 is not taken for -1.
        if (c.value.typeId() == QMetaType::ULongLong)
            EXPECT_EQ(quint64(read.toLongLong()), c.value.toULongLong());
        else
            EXPECT_EQ(read.toLongLong(), c.value.toLongLong());
        // The value also matches in a fetch predicate.
        const auto matching = fresh->count(
            FetchRequest(QStringLiteral("Document"), Predicate::equal(key, c.value)));
        EXPECT_EQ(matching.value_or(-1), 1);
    });
}

// A 32-bit attribute takes everything from -2147483648, its lowest signed number, to 4294967295,
// its highest unsigned one. One more, 4294967296, is too large and one less than the lowest too
// small. The 64-bit one is tried at its lowest value.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRangeTest,
    ::testing::Values(
        IntegerCase { "Int32Lowest", "number", QVariant(qint64(-2147483648LL)), 0 },
        IntegerCase { "Int32FromTwoToThe31", "number", QVariant(qint64(2147483648LL)), 0 },
        IntegerCase { "Int32HighestUnsigned", "number", QVariant::fromValue(quint64(4294967295ULL)),
                      0 },
        IntegerCase { "Int32TwoToThe32", "number", QVariant(qint64(4294967296LL)),
                      ValidationNumberTooLargeError },
        IntegerCase { "Int32UnsignedTooLarge", "number", QVariant::fromValue(quint64(1) << 40),
                      ValidationNumberTooLargeError },
        IntegerCase { "Int32BelowLowest", "number", QVariant(qint64(-2147483649LL)),
                      ValidationNumberTooSmallError },
        IntegerCase { "Int64Lowest", "size", QVariant(std::numeric_limits<qint64>::min()), 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// --- the order of saving ---------------------------------------------------------------------

// Saves validate and write objects in ID order, whether the keys lie close (placed by key) or
// far apart (sorted), with the objects of two entity trees sharing keys.
struct IDOrderCase
{
    const char *name;
    int documents;
    int layers;
    // Above 1 this leaves gaps between the keys that are taken, since the objects in between are
    // made but not put into the set.
    int everyNth; // of the documents and layers made, the set takes every n-th
};

class IDOrder : public ContextTest, public ::testing::WithParamInterface<IDOrderCase>
{
};

TEST_P(IDOrder, FollowsKeyThenWholeID)
{
    const IDOrderCase &c = GetParam();
    // Remembers the order in which objects are put in, which is the order the sort starts from.
    OrderedObjectSet objects;
    int made = 0;
    // Documents come first and then layers. They belong to two trees with keys of their own, so
    // the two groups cover the same keys.
    for (const auto &[entity, count] :
         { std::pair { u"Document"_s, c.documents }, std::pair { u"Layer"_s, c.layers } }) {
        for (int i = 0; i < count; ++i) {
            ManagedObject *object = context->insertNewObject(entity);
            // The counter runs on through both entities. With 3000 objects and every seventh
            // taken, 429 are in the set.
            if (made++ % c.everyNth == 0)
                objects.insert(object);
        }
    }
    QList<ManagedObject *> expected = objects.values();
    // The expected order is made by an ordinary sort: by key first, and by the whole ID where two
    // trees have the same key.
    std::sort(expected.begin(), expected.end(), [](ManagedObject *a, ManagedObject *b) {
        const ObjectID &x = a->objectID(), &y = b->objectID();
        return x.key() != y.key() ? x.key() < y.key() : x < y;
    });
    const QList<ManagedObject *> sorted = sortedByID(objects);
    ASSERT_EQ(sorted.size(), expected.size());
    for (qsizetype i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(sorted[i], expected[i])
            << "at " << i << ": " << qPrintable(sorted[i]->objectID().debugDescription());
}

// Few objects, many with keys close together in one tree or in two, and keys with gaps of 3 and 7
// between them. The result must be the same order in every case.
INSTANTIATE_TEST_SUITE_P(Context, IDOrder,
                         ::testing::Values(IDOrderCase { "Few", 12, 9, 1 },
                                           IDOrderCase { "CloseKeysOfOneTree", 700, 0, 1 },
                                           IDOrderCase { "CloseKeysOfTwoTrees", 400, 400, 1 },
                                           IDOrderCase { "KeysWithGaps", 1500, 0, 3 },
                                           IDOrderCase { "KeysFarApart", 3000, 0, 7 }),
                         [](const auto &info) { return std::string(info.param.name); });

// The same order for IDs named directly: keys at the ends of the range, negative keys, one key
// far from the others, the boundaries of placing by key, and equal keys in several trees and
// stores, each given in a scrambled order.
struct IDLayoutCase
{
    const char *name;
    // Each pair gives a number from 0 to 5, which stands for a tree and a store, and the key
    // itself.
    std::function<QList<std::pair<int, qint64>>()> ids; // (tree and store, key)
};

class IDLayout : public ContextTest, public ::testing::WithParamInterface<IDLayoutCase>
{
};

// A run of count keys from first on, in steps of step. idRun(0, 1, 3, 2) gives the keys 1, 3 and 5
// of source 0.
QList<std::pair<int, qint64>> idRun(int source, qint64 first, qint64 count, qint64 step = 1)
{
    QList<std::pair<int, qint64>> ids;
    for (qint64 i = 0; i < count; ++i)
        ids.append({ source, first + i * step });
    return ids;
}

TEST_P(IDLayout, FollowsKeyThenWholeID)
{
    // Two stores that exist only as identifiers. The objects are made from their IDs alone and no
    // row is read for them.
    const QUuid stores[] = { QUuid::createUuid(), QUuid::createUuid() };
    const EntityDescription *entities[]
        = { model().entityNamed(u"Document"_s), model().entityNamed(u"Layer"_s),
            model().entityNamed(u"Quotation"_s) };
    QList<std::pair<int, qint64>> ids = GetParam().ids();
    // Shuffled with a fixed seed, so that the input has no order the sort could profit from, but
    // the same one on each run.
    std::mt19937 random(7);
    std::shuffle(ids.begin(), ids.end(), random);
    OrderedObjectSet objects;
    for (const auto &[source, key] : std::as_const(ids))
        objects.insert(
            context->objectWithID(ObjectID(entities[source % 3], key, stores[source / 3 % 2])));
    // All IDs of a case have to be different, or the set would hold fewer objects than the case
    // gives.
    ASSERT_EQ(objects.size(), ids.size());
    QList<ManagedObject *> expected = objects.values();
    std::sort(expected.begin(), expected.end(), [](ManagedObject *a, ManagedObject *b) {
        const ObjectID &x = a->objectID(), &y = b->objectID();
        return x.key() != y.key() ? x.key() < y.key() : x < y;
    });
    const QList<ManagedObject *> sorted = sortedByID(objects);
    ASSERT_EQ(sorted.size(), expected.size());
    for (qsizetype i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(sorted[i], expected[i])
            << "at " << i << ": " << qPrintable(sorted[i]->objectID().debugDescription());
}

// The ends of the key type, where adding to a key or taking the difference of two could leave the
// range.
constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
constexpr qint64 Highest = std::numeric_limits<qint64>::max();

INSTANTIATE_TEST_SUITE_P(
    Context, IDLayout,
    ::testing::Values(
        IDLayoutCase { "JustTooFewToPlace", [] { return idRun(0, 1, 255); } },
        IDLayoutCase { "JustEnoughToPlace", [] { return idRun(0, 1, 256); } },
        IDLayoutCase { "SpanJustUnderFourTimes",
                       [] { return idRun(0, 10, 255) + idRun(0, 10 + 4 * 256 - 1, 1); } },
        IDLayoutCase { "SpanFourTimes",
                       [] { return idRun(0, 10, 255) + idRun(0, 10 + 4 * 256, 1); } },
        IDLayoutCase { "OneKeyFarAway",
                       [] { return idRun(0, 1, 400) + idRun(1, 1'000'000'000'000'000, 1); } },
        IDLayoutCase { "NegativeKeys", [] { return idRun(0, -300, 600) + idRun(1, -5, 10); } },
        IDLayoutCase { "CloseToLowest",
                       [] { return idRun(0, Lowest, 300) + idRun(2, Lowest, 3); } },
        IDLayoutCase { "CloseToHighest",
                       [] { return idRun(0, Highest - 299, 300) + idRun(1, Highest - 2, 3); } },
        IDLayoutCase { "BothEnds",
                       [] {
                           // 200 keys at each end and 200 around 0. The distance from the lowest
                           // to the highest does not fit into the signed type of the keys.
                           return idRun(0, Lowest, 200) + idRun(1, Highest - 199, 200)
                               + idRun(2, -100, 200);
                       } },
        IDLayoutCase { "EqualKeysInEveryTreeAndStore",
                       [] {
                           // Six sources with the same 200 keys each, so every key occurs six
                           // times and the order among those depends on the rest of the ID.
                           QList<std::pair<int, qint64>> ids;
                           for (int source = 0; source < 6; ++source)
                               ids += idRun(source, 1, 200);
                           return ids;
                       } },
        IDLayoutCase { "EqualKeysWithGapsBetween",
                       [] {
                           // Runs with steps of 3 and 2 that meet at some keys and not at others,
                           // and a dense run from 500 to 539 lying across them.
                           return idRun(0, 1, 300, 3) + idRun(1, 1, 300, 2) + idRun(4, 2, 300, 3)
                               + idRun(5, 500, 40);
                       } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Rows of one table are read into one reused row whose entries the fetched objects take: a row
// whose values are nil in other places than the row before it (entries shift), rows of
// several entities of one table in turn, and values of every kind must each reach their own
// object whole, fetched filled or as faults, and leave the store's own rows as they were.
TEST_F(ContextTest, FetchedObjectsTakeTheirOwnRowsValuesWhatEverIsNil)
{
    // One entry for each attribute of a document that the test fills; an invalid variant means
    // that the attribute is nil.
    struct Values
    {
        QVariant name, number, size, created, hash, flag, latitude;
    };
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    // The nil places change from row to row: all filled, then three with gaps, then one value
    // alone, and a row with none at all between two that have some. A value left over from the row
    // before would turn up in the next.
    const QList<Values> table {
        { u"all"_s, 7, qint64(1) << 40, when, QByteArray("\x01\x02", 2), true, 52.5 },
        { {}, 8, {}, when.addDays(1), {}, false, {} },
        { u"only name"_s, {}, {}, {}, {}, {}, {} },
        { {}, {}, {}, {}, QByteArray(16, '\xff'), {}, -0.25 },
        { u"ends"_s, {}, qint64(-3), {}, {}, true, {} },
        { {}, {}, {}, {}, {}, {}, {} },
        { u"all again"_s, 9, qint64(5), when, QByteArray("z"), true, 1.5 },
    };
    // In the order of the struct's members, since names and values are matched by their position.
    const QStringList keys { u"name"_s, u"number"_s, u"size"_s,    u"created"_s,
                             u"hash"_s, u"flag"_s,   u"latitude"_s };
    const auto valuesOf = [&](const Values &v) {
        return QVariantList { v.name, v.number, v.size, v.created, v.hash, v.flag, v.latitude };
    };
    for (const Values &values : table) {
        ManagedObject *document = context->insertNewObject(u"Document"_s);
        const QVariantList list = valuesOf(values);
        for (qsizetype i = 0; i < keys.size(); ++i)
            document->setValue(keys[i], list[i]);
        // A row of another table between them, and rows of two entities of one table in turn.
        make(*context, u"Layer"_s, u"layer"_s);
        // The kind of link follows from whether the document has a name, so the two kinds
        // alternate irregularly in their common table.
        make(*context, values.name.isNull() ? u"CodeLink"_s : u"RelationLink"_s,
             values.name.toString());
    }
    save(*context);

    for (const bool faults : { false, true }) {
        SCOPED_TRACE(faults ? "as faults" : "filled");
        auto fresh = makeContext();
        FetchRequest documents(u"Document"_s);
        // Filled objects take their values at once, faults when they are first read. Both are
        // compared with the same table.
        documents.returnsObjectsAsFaults = faults;
        const auto fetched = fresh->fetch(documents);
        ASSERT_TRUE(fetched);
        ASSERT_EQ(fetched->size(), table.size());
        // The fetch has no sort, and the documents are expected in the order in which they were
        // made, so a row can be compared by its place.
        for (qsizetype row = 0; row < table.size(); ++row) {
            const QVariantList want = valuesOf(table[row]);
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const QVariant got = fetched->at(row)->value(keys[i]);
                // Whether a value is nil is compared first, for every attribute. The values
                // themselves are compared only where there is one.
                EXPECT_EQ(got.isNull(), want[i].isNull())
                    << "row " << row << " " << keys[i].toStdString();
                if (!want[i].isNull())
                    EXPECT_EQ(got, want[i]) << "row " << row << " " << keys[i].toStdString();
            }
        }
        FetchRequest links(u"Link"_s);
        links.returnsObjectsAsFaults = faults;
        const auto linked = fresh->fetch(links);
        ASSERT_TRUE(linked);
        QStringList got, want;
        // Entity and name together, so a link that was made as the wrong kind shows even if its
        // name is right.
        for (ManagedObject *link : *linked)
            got += link->entityName() + u':' + link->stringValue(Name);
        for (const Values &values : table)
            want += (values.name.isNull() ? u"CodeLink:"_s : u"RelationLink:"_s)
                + values.name.toString();
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
    }
    // The store's own rows still hold every value.
    FetchRequest documents(u"Document"_s);
    // Asks the store directly, past the contexts. The objects filled above took their values out
    // of rows, and this must not have emptied any that the store itself keeps.
    const auto rows = coordinator->persistentStores().first()->sqliteStore().fetchRows(documents);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), table.size());
    for (qsizetype row = 0; row < table.size(); ++row) {
        const QVariantList want = valuesOf(table[row]);
        // A nil attribute has no entry in a row, so an entry must be there exactly where the table
        // has a value.
        for (qsizetype i = 0; i < keys.size(); ++i)
            EXPECT_EQ(rows->at(row).values.contains(keys[i]), !want[i].isNull());
    }
}

// A visitor may keep a copy of its row, take the row's values, and fetch the same way again
// before the first fetch is through (its statement is still being stepped): each sees every
// row once, whole. Objects filled from rows, turned back into faults and filled again keep
// their values and relationships, read before the refresh or not.
TEST_F(ContextTest, VisitedRowsAndRefilledObjectsStayWhole)
{
    // Three megabytes in one value, so one row is far larger than its neighbours.
    const QByteArray big(3 * 1024 * 1024, 'q');
    for (int i = 0; i < 6; ++i) {
        ManagedObject *document = make(*context, u"Document"_s, u"d%1"_s.arg(i));
        // The six documents differ in what they lack: the even ones have no hash, d4 has no number
        // and d2 no color, and d3 has the large value.
        if (i % 2)
            document->setValue(u"hash"_s, i == 3 ? big : QByteArray(1, char('a' + i)));
        if (i != 4)
            document->setValue(u"number"_s, i);
        ManagedObject *colour = make(*context, u"Color"_s);
        colour->setValue(u"red"_s, i);
        if (i != 2)
            document->setToOne(u"color"_s, colour);
        make(*context, u"Layer"_s, u"l%1"_s.arg(i))->setToOne(u"document"_s, document);
    }
    save(*context);
    SQLiteStore &store = coordinator->persistentStores().first()->sqliteStore();
    for (const bool sorted : { false, true }) {
        FetchRequest documents(u"Document"_s);
        if (sorted)
            documents.sortDescriptors = { SortDescriptor(Name, false) };
        // A plain fetch of the same request is the measure for what the visitor is given, unsorted
        // and sorted downwards by name.
        const auto expected = store.fetchRows(documents);
        ASSERT_TRUE(expected);
        QList<StoreRow> kept;
        int n = 0;
        ASSERT_TRUE(store.visitRows(documents, [&](StoreRow &row) {
            // The copy is made before the values are taken out and must stay whole afterwards,
            // though the store goes on using the row it came from.
            kept += row;
            // Take every value out, as an object does, and re-enter the store mid-way.
            QStringList keys;
            for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
                keys += it.key();
            for (const QString &key : keys)
                EXPECT_TRUE(row.values.take(row.values.constFind(key)).isValid());
            // In the middle of the visit, at the third row, the same request is made again and
            // read to its end. The outer visit has to go on with the fourth row as if nothing had
            // happened.
            if (n++ == 2) {
                const auto again = store.fetchRows(documents);
                ASSERT_TRUE(again);
                EXPECT_EQ(again->size(), expected->size());
                for (qsizetype i = 0; i < again->size(); ++i)
                    EXPECT_TRUE(again->at(i).values == expected->at(i).values);
            }
        }));
        // Each row was visited once: as many copies as rows, in the same order and with all their
        // values.
        ASSERT_EQ(kept.size(), expected->size());
        for (qsizetype i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].objectID, expected->at(i).objectID);
            EXPECT_TRUE(kept[i].values == expected->at(i).values) << i;
        }
    }
    // Filled, refreshed to faults, filled again through a fetch; relationships around it.
    auto fresh = makeContext();
    FetchRequest documents(u"Document"_s);
    documents.sortDescriptors = { SortDescriptor(Name, true) };
    documents.returnsObjectsAsFaults = false;
    // Three rounds with one context: after each the objects are faults again, so the second and
    // third fill the same objects anew.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto fetched = fresh->fetch(documents);
        ASSERT_TRUE(fetched);
        ASSERT_EQ(fetched->size(), 6);
        for (int i = 0; i < 6; ++i) {
            ManagedObject *d = fetched->at(i);
            EXPECT_FALSE(d->isFault());
            EXPECT_EQ(d->stringValue(Name), u"d%1"_s.arg(i));
            // d4 has no number, which reads as 0; the others have their own.
            EXPECT_EQ(d->integerValue(u"number"_s), i == 4 ? 0 : i);
            EXPECT_EQ(d->dataValue(u"hash"_s),
                      i % 2 ? (i == 3 ? big : QByteArray(1, char('a' + i))) : QByteArray());
            // In the second round the relationships of d1 are not read before it is refreshed, so
            // the third round meets an object that had them unread.
            if (round == 1 && i == 1)
                continue; // left unread before the refresh
            ManagedObject *colour = d->toOne(u"color"_s);
            EXPECT_EQ(colour == nullptr, i == 2);
            if (colour)
                EXPECT_EQ(colour->integerValue(u"red"_s), i);
            const auto layers = d->toMany(u"layers"_s);
            ASSERT_EQ(layers.size(), 1);
            EXPECT_EQ(layers.first()->stringValue(Name), u"l%1"_s.arg(i));
            EXPECT_EQ(layers.first()->toOne(u"document"_s), d);
        }
        // Turned back into faults without keeping changes; there are none here. All are refreshed
        // first and checked afterwards, so refreshing one must not load another again.
        for (ManagedObject *d : *fetched)
            fresh->refreshObject(d, false);
        for (ManagedObject *d : *fetched)
            EXPECT_TRUE(d->isFault());
    }
}

// Contexts on several threads fill objects from one store's rows at once.
TEST_F(ContextTest, ThreadsFillObjectsThroughOneStoreAtOnce)
{
    for (int i = 0; i < 300; ++i) {
        ManagedObject *document = make(*context, u"Document"_s, u"d%1"_s.arg(i));
        if (i % 3)
            document->setValue(u"number"_s, i);
        if (i % 5)
            document->setValue(u"hash"_s, QByteArray(i, 'x'));
    }
    save(*context);
    std::atomic<int> wrong { 0 };
    const auto work = [&] {
        for (int round = 0; round < 15; ++round) {
            // A new context for every round, so that its objects have to be filled from rows each
            // time.
            auto here = makeContext(Concurrency::PrivateQueue);
            here->performAndWait([&] {
                FetchRequest documents(u"Document"_s);
                documents.sortDescriptors = { SortDescriptor(Name, true) };
                documents.returnsObjectsAsFaults = false;
                const auto fetched = here->fetch(documents);
                if (!fetched || fetched->size() != 300) {
                    ++wrong;
                    // Leaves only this block; the thread goes on with its next round.
                    return;
                }
                for (ManagedObject *d : *fetched) {
                    // The name d17 gives 17, from which the number and the length of the hash
                    // follow, so a value from another row is noticed.
                    const int i = d->stringValue(Name).mid(1).toInt();
                    if (d->integerValue(u"number"_s) != (i % 3 ? i : 0)
                        || d->dataValue(u"hash"_s) != (i % 5 ? QByteArray(i, 'x') : QByteArray()))
                        ++wrong;
                }
            });
        }
    };
    // Two threads and the main one run the same work, three times 15 fetches of 300 objects over
    // one store.
    std::thread a(work), b(work);
    work();
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
