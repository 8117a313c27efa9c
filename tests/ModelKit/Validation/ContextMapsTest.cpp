// The context additions and the UUID map. Cases: the model version read from the identifiers;
// the switches a save reads once, as their setters leave them during it (on any thread) and
// after a save that failed or threw;
// the switches' defaults; the transient cache emptied before and after every save, also a
// failed one (a stale map during validation would let a duplicate UUID through); the map's view
// of unsaved insertions and deletions; tombstones left out; a child's save against the UUIDs of
// the chain above it; UUID validation only with extended
// validations on and from model version 8, and so does the check of document numbers; the safe
// error handed out by performBlockAndWait.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSError+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Checks how model contexts hold their save switches and transient cache, and how UUIDs and
// document numbers are validated against the store and the contexts above the one saving. A test
// inserts or changes tags or documents, turns extended validations on or off, then saves or calls
// a validator directly and compares the result and the error code. The switches belong to one
// context: a child does not take over its parent's, so a test that wants a child's save checked
// sets the switch on the child too. Changes to a child's objects run inside performAndWait, and
// the pending changes in a parent are made before the child asks about them. The fixture here
// lends out the project context of its own stores; the parameterised suites build their stores in
// the test body, some with a chosen model version.
class ContextMaps : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *context() const { return stores.project(); }
};

TEST_F(ContextMaps, ValuesAndSwitches)
{
    // The version is the model's first identifier read as an unsigned number, so "10" gives 10.
    // Dereferencing begin() relies on the current model having at least one identifier.
    EXPECT_EQ(
        VKTModel::modelVersion(context()),
        VKTProjectModel::currentManagedObjectModel().versionIdentifiers().begin()->toULongLong());
    // This read has to come before the setter below, because it checks the default. The same goes
    // for the modifying user and date switch, which this test leaves alone.
    EXPECT_FALSE(VKTModel::useExtendedValidations(context()));
    VKTModel::setUseExtendedValidations(context(), true);
    EXPECT_TRUE(VKTModel::useExtendedValidations(context()));
    EXPECT_FALSE(VKTModel::updateModifyingUserAndDate(context()));
    // Asked of the library's own context, the lookup answers null instead of handing the same
    // context back.
    EXPECT_EQ(VKTModel::libraryManagedObjectContext(stores.library()), nullptr);
    EXPECT_EQ(VKTModel::dataURL(context()), stores.dataURL());
    // The addresses are compared, not the contents: two separate empty caches would look alike,
    // but an entry put into one would be missing from the other.
    EXPECT_EQ(&VKTModel::cache(context()), &VKTModel::cache(context()));
}

// A save reads the switches once when it begins and answers from what it read: what it
// answers must stay what the setters left, for a switch changed during the save, for another
// context saving inside it, and on another thread.
TEST_F(ContextMaps, SwitchesDuringASaveAnswerAsTheirSettersLeftThem)
{
    Platform::ManagedObjectContext *library = stores.library();
    // The version and the cache's address are taken before any save, so the observer can compare
    // what a running save answers with what was answered outside one.
    const quint64 version = VKTModel::modelVersion(context());
    VKTModel::TransientCache *const cache = &VKTModel::transientCache(context());
    const struct
    {
        const char *name;
        // The switch is set to extendedBefore ahead of the save, and during then runs inside it.
        // The fields saving and extended are the answers expected once during has returned;
        // extended must also hold after the save, while saving is false by then in each row.
        bool extendedBefore;
        std::function<void()> during;
        bool saving;
        bool extended;
    } cases[] = {
        { "read as set before, off", false, [] {}, true, false },
        { "read as set before, on", true, [] {}, true, true },
        { "turned on during the save", false,
          [&] { VKTModel::setUseExtendedValidations(context(), true); }, true, true },
        { "turned off during the save", true,
          [&] { VKTModel::setUseExtendedValidations(context(), false); }, true, false },
        { "saving cleared during the save", true, [&] { VKTModel::setSaving(context(), false); },
          false, true },
        { "turned on from another thread during the save", false,
          [&] {
              std::thread([&] { VKTModel::setUseExtendedValidations(context(), true); }).join();
          },
          true, true },
        { "another context saved inside", true,
          [&] {
              // The library gets the opposite value to the project context, and its save begins
              // and ends while the project's is still running. If the two shared one record of the
              // switches, the project would now answer false for extended validations, or would no
              // longer count as saving.
              VKTModel::setUseExtendedValidations(library, false);
              ASSERT_TRUE(library->save());
              EXPECT_FALSE(VKTModel::isSaving(library));
          },
          true, true },
        { "turned on by a call the run loop runs during the save, which saves another", false,
          [&] {
              bool ran = false;
              // A queued connection posts the lambda instead of running it here. sendPostedEvents
              // then delivers it with the outer save still on the stack, which is how a nested run
              // loop would reach it. The lambda holds ran by reference, so it has to be delivered
              // before this function returns; the check on ran shows that it was.
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [&] {
                      ran = true;
                      EXPECT_TRUE(VKTModel::isSaving(context()));
                      VKTModel::setUseExtendedValidations(context(), true);
                      EXPECT_TRUE(library->save());
                  },
                  Qt::QueuedConnection);
              QCoreApplication::sendPostedEvents();
              EXPECT_TRUE(ran);
          },
          true, true },
        { "the same context saved inside", false,
          [&] { Platform::NotificationCenter::defaultCenter().post(u"ContextMapsInnerSave"_s); },
          false, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one context, and the row before leaves its own value behind, so the
        // switch is set anew for each row.
        VKTModel::setUseExtendedValidations(context(), row.extendedBefore);
        int checked = 0;
        const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextWillSaveNotification, context(),
            [&](const Platform::Notification &) {
                // Only the outer save finds checked at 0. Without this return the last row would
                // not end: its during posts ContextMapsInnerSave, whose observer saves the
                // context, which brings control back here and would run during again.
                if (checked++ > 0)
                    return; // the inner save of the last row
                EXPECT_TRUE(VKTModel::isSaving(context()));
                row.during();
                // These checks come after during, so they see the switches as changed in the
                // middle of the save. The one above it, before during, shows that the context
                // already counts as saving when the notification arrives.
                EXPECT_EQ(VKTModel::isSaving(context()), row.saving);
                EXPECT_EQ(VKTModel::useExtendedValidations(context()), row.extended);
                EXPECT_EQ(VKTModel::modelVersion(context()), version);
                EXPECT_EQ(&VKTModel::transientCache(context()), cache);
                // Another thread reads the context's own switches.
                bool saving = !row.saving, extended = !row.extended;
                // Both locals start as the opposite of what is expected, so a thread that failed
                // to write them would be noticed. join() returns before they are compared, so the
                // two threads do not touch them at the same time.
                std::thread([&] {
                    saving = VKTModel::isSaving(context());
                    extended = VKTModel::useExtendedValidations(context());
                }).join();
                EXPECT_EQ(saving, row.saving);
                EXPECT_EQ(extended, row.extended);
            });
        // The last row saves the context again from inside its save, once its checks ran: the
        // inner save ends by clearing the switch for both.
        const auto inner = Platform::NotificationCenter::defaultCenter().addObserver(
            u"ContextMapsInnerSave"_s, nullptr, [&](const Platform::Notification &) {
                VKTTag::insertInManagedObjectContext(context());
                EXPECT_TRUE(context()->save());
            });
        VKTTag::insertInManagedObjectContext(context());
        EXPECT_TRUE(context()->save());
        // Both blocks refer to locals of this loop pass, such as checked and row. Left registered,
        // they would run in the next row's save with references to variables that are gone.
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        Platform::NotificationCenter::defaultCenter().removeObserver(inner);
        EXPECT_GE(checked, 1);
        EXPECT_FALSE(VKTModel::isSaving(context()));
        // The two switches end differently: saving is cleared by the end of the save, while
        // extended validations stay as last set, also when they were set from inside the save.
        EXPECT_EQ(VKTModel::useExtendedValidations(context()), row.extended);
        EXPECT_EQ(&VKTModel::transientCache(context()), cache);
    }
}

// A save that fails or throws leaves nothing of its own behind: read outside any save, and in
// the next save, the switches are what the setters left. A child's save into the context is the
// child's alone: the context is not saving meanwhile.
TEST_F(ContextMaps, SwitchesAfterAFailedOrThrowingSaveAndDuringAChildsSave)
{
    auto &center = Platform::NotificationCenter::defaultCenter();
    // The first tag is saved so that its UUID is in the store, then a second tag takes the same
    // UUID and its save must be refused. The switch stays on when this returns, which lets the
    // loop below see whether turning it off afterwards takes effect.
    const auto failValidation = [&] {
        VKTModel::setUseExtendedValidations(context(), true);
        VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
        ASSERT_TRUE(context()->save());
        VKTTag::insertInManagedObjectContext(context())->setUuidData(tag->uuidData());
        EXPECT_FALSE(context()->save());
        // Drops the refused duplicate. The loop's next save runs with extended validations off, so
        // a duplicate left pending would be written to the store by it.
        context()->rollback();
    };
    // The exception leaves through save() itself, so the code that normally ends a save is passed
    // over unless it also runs on unwinding. The observer is removed before returning, or the next
    // save would throw again.
    const auto throwFromObserver = [&] {
        VKTModel::setUseExtendedValidations(context(), true);
        const auto token = center.addObserver(
            Platform::NSManagedObjectContextWillSaveNotification, context(),
            [](const Platform::Notification &) { throw std::runtime_error("observer"); });
        VKTTag::insertInManagedObjectContext(context());
        EXPECT_THROW(context()->save(), std::runtime_error);
        center.removeObserver(token);
        context()->rollback();
    };
    const struct
    {
        const char *name;
        std::function<void()> save;
    } cases[]
        = { { "validation failed", failValidation }, { "an observer threw", throwFromObserver } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        row.save();
        EXPECT_FALSE(VKTModel::isSaving(context()));
        // The save that went wrong ran with the switch on. Turning it off now tells a value read
        // from the setter (false) apart from one left over from that save (true); the observer
        // below asks the same question inside the next save.
        VKTModel::setUseExtendedValidations(context(), false);
        EXPECT_FALSE(VKTModel::useExtendedValidations(context()));
        int checked = 0;
        const auto token
            = center.addObserver(Platform::NSManagedObjectContextWillSaveNotification, context(),
                                 [&](const Platform::Notification &) {
                                     ++checked;
                                     EXPECT_TRUE(VKTModel::isSaving(context()));
                                     EXPECT_FALSE(VKTModel::useExtendedValidations(context()));
                                 });
        VKTTag::insertInManagedObjectContext(context());
        EXPECT_TRUE(context()->save());
        center.removeObserver(token);
        EXPECT_EQ(checked, 1);
        EXPECT_FALSE(VKTModel::isSaving(context()));
    }

    // The parent has the switch on and the child keeps its default, off. With unequal values, an
    // answer taken from the wrong context shows up in the observer's four checks.
    VKTModel::setUseExtendedValidations(context(), true);
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(context()->shared_from_this());
    int checked = 0;
    const auto token
        = center.addObserver(Platform::NSManagedObjectContextWillSaveNotification, child.get(),
                             [&](const Platform::Notification &) {
                                 ++checked;
                                 EXPECT_TRUE(VKTModel::isSaving(child.get()));
                                 EXPECT_FALSE(VKTModel::useExtendedValidations(child.get()));
                                 EXPECT_FALSE(VKTModel::isSaving(context()));
                                 EXPECT_TRUE(VKTModel::useExtendedValidations(context()));
                             });
    bool childSaved = false;
    // The child has a private queue, so the insertion and the save run through performAndWait. The
    // call waits for the block, which is why childSaved can be a plain local read after it.
    child->performAndWait([&] {
        VKTTag::insertInManagedObjectContext(child.get());
        childSaved = child->save();
    });
    center.removeObserver(token);
    EXPECT_TRUE(childSaved);
    EXPECT_EQ(checked, 1);
    EXPECT_FALSE(VKTModel::isSaving(child.get()));
    EXPECT_FALSE(VKTModel::isSaving(context()));
}

TEST_F(ContextMaps, MapIsKeptBetweenSavesAndRebuiltAfterOne)
{
    const auto first = VKTObjectUUIDMap::objectUUIDMap(context());
    EXPECT_EQ(VKTObjectUUIDMap::objectUUIDMap(context()), first);
    VKTTag::insertInManagedObjectContext(context());
    ASSERT_TRUE(context()->save());
    // This has to be checked before the map is asked for again, since the next call puts a new map
    // into the cache.
    EXPECT_TRUE(VKTModel::transientCache(context()).isEmpty());
    EXPECT_NE(VKTObjectUUIDMap::objectUUIDMap(context()), first);
}

TEST_F(ContextMaps, FailedSaveValidatesWithAFreshMapAndLeavesTheCacheEmpty)
{
    VKTModel::setUseExtendedValidations(context(), true);
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
    ASSERT_TRUE(context()->save());
    // A map that has looked a UUID up does not know the duplicate made next.
    const auto stale = VKTObjectUUIDMap::objectUUIDMap(context());
    EXPECT_EQ(stale->objectsByUUIDData(tag->uuidData(), context()).size(), 1);
    VKTTag *copy = VKTTag::insertInManagedObjectContext(context());
    copy->setUuidData(tag->uuidData());
    // Two tags hold the UUID by now, yet the map repeats the answer of 1 it gave before the copy
    // took it. A save that validated with this map would take the copy for the sole holder, so the
    // refusal below shows that a newer map was used.
    EXPECT_EQ(stale->objectsByUUIDData(tag->uuidData(), context()).size(), 1);
    // Through a plain context pointer, as most callers hold one: the save still empties the
    // cache before validating and after failing.
    Platform::ManagedObjectContext *plain = context();
    Platform::Error error;
    EXPECT_FALSE(plain->save(&error));
    EXPECT_TRUE(VKTModel::transientCache(context()).isEmpty());
    // A save with several validation failures wraps them in one error and lists them as its
    // details, while a single failure comes as itself. Turning both into a list lets the loop
    // check them alike, and a failure of any other kind would be caught there too.
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    ASSERT_FALSE(errors.isEmpty());
    for (const Platform::Error &each : errors) {
        EXPECT_EQ(each.domain(), VKTModelErrorDomain);
        EXPECT_EQ(each.code(), VKTModelErrorNonUniqueUUID);
    }
}

// A map kept from an earlier question has not looked up a UUID given since: validating it asks
// the store first, so a stored holder is still found.
TEST_F(ContextMaps, ValidationLooksUpAUUIDTheKeptMapHasNotSeen)
{
    VKTModel::setUseExtendedValidations(context(), true);
    VKTTag *stored = VKTTag::insertInManagedObjectContext(context());
    ASSERT_TRUE(context()->save());
    VKTTag *copy = VKTTag::insertInManagedObjectContext(context());
    QVariant value = copy->uuidData();
    // The copy still has the UUID it was created with, so this passes and leaves a map in the
    // cache. Nothing up to the second validation saves or clears the cache; if something did, the
    // second question would go to a new map and the lookup on a kept one would go untested.
    ASSERT_TRUE(copy->validateUuidData(value, nullptr));
    copy->setUuidData(stored->uuidData());
    value = copy->uuidData();
    Platform::Error error;
    EXPECT_FALSE(copy->validateUuidData(value, &error));
    EXPECT_EQ(error.code(), VKTModelErrorNonUniqueUUID);
}

// A store that cannot answer the UUID lookup fails the child's save with the store's error:
// the duplicate is never let through unchecked. (Another connection renames the UUID columns,
// so every lookup statement fails.)
TEST_F(ContextMaps, ChildSaveFailsWhenTheUUIDLookupCannotBeRead)
{
    VKTModel::setUseExtendedValidations(context(), true);
    VKTTag *saved = VKTTag::insertInManagedObjectContext(context());
    ASSERT_TRUE(context()->save());
    const QByteArray uuid = saved->uuidData();

    // A connection of the test's own, beside the one the stores have open on the same file. It is
    // closed again before the child saves, so it is not in the way of the lookup.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(stores.projectStorePath()).constData(), &db),
              SQLITE_OK);
    QStringList tables;
    sqlite3_stmt *statement = nullptr;
    // Joins the schema table with the column list of each table, so the answer is the names of the
    // tables that have an a_uuidData column. The test need not know how entities are spread over
    // tables.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c "
                                 "WHERE m.type = 'table' AND c.name = 'a_uuidData'",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW)
        tables.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    // With no table to rename, the lookup would still work and the child's save would fail as an
    // ordinary duplicate. The test would then pass for the wrong reason, so an empty list ends it
    // here.
    ASSERT_FALSE(tables.isEmpty());
    for (const QString &table : std::as_const(tables)) {
        // The rename changes the schema under the connection already open. SQLite notices this and
        // prepares statements again before running them, and one that names the old column then
        // fails.
        const QByteArray sql
            = u"ALTER TABLE \"%1\" RENAME COLUMN a_uuidData TO renamed"_s.arg(table).toUtf8();
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    sqlite3_close(db);

    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(context()->shared_from_this());
    // Starts as true so that a block that did not run, or did not reach the save, is reported as a
    // failure.
    bool childSaved = true;
    Platform::Error error;
    child->performAndWait([&] {
        VKTModel::setUseExtendedValidations(child.get(), true);
        VKTTag *tag = VKTTag::insertInManagedObjectContext(child.get());
        tag->setName(u"new"_s);
        tag->setUuidData(uuid);
        childSaved = child->save(&error);
    });
    EXPECT_FALSE(childSaved) << "a duplicate UUID passed unchecked";
    EXPECT_FALSE(error.isNull());
}

TEST_F(ContextMaps, MapSeesUnsavedChanges)
{
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
    const QByteArray uuid = tag->uuidData();
    const auto before = VKTObjectUUIDMap::objectUUIDMap(context());
    // The tag has not been saved, so this answer can only come from the context's pending
    // insertions.
    EXPECT_EQ(before->objectsByUUIDData(uuid, context()), QList<Platform::ManagedObject *> { tag });
    context()->deleteObject(tag);
    context()->processPendingChanges();
    // Built before the deletion: the entry is there, its object is left out.
    EXPECT_TRUE(before->containsUUIDData(uuid));
    EXPECT_TRUE(before->objectsByUUIDData(uuid, context()).isEmpty());
    // Throws the kept map away so that the next one is built after the deletion. The difference is
    // then plain: the old map still lists the UUID and leaves out its object, while the new one
    // has no entry for it.
    VKTModel::clearTransientCache(context());
    EXPECT_FALSE(VKTObjectUUIDMap::objectUUIDMap(context())->containsUUIDData(uuid));
}

// The map of a first save of many new objects into an empty store is made from those objects
// alone; a UUID that is none of theirs is still looked up when asked for, so one an object took
// after the map was made is found.
TEST_F(ContextMaps, MapOfManyNewObjectsLooksUpAUUIDThatIsNoneOfTheirs)
{
    QList<VKTTag *> tags;
    for (int i = 0; i < 300; ++i)
        tags.append(VKTTag::insertInManagedObjectContext(context()));
    // The switch is set by hand so that the map is built while the context counts as saving,
    // without a save that would store the tags. No save will end and clear it, so it is cleared by
    // hand straight after.
    VKTModel::setSaving(context(), true);
    // Built directly and not through objectUUIDMap, so the test holds its own map, apart from the
    // one kept in the transient cache.
    const VKTObjectUUIDMap map(context());
    VKTModel::setSaving(context(), false);
    EXPECT_EQ(map.objectsByUUIDData(tags.at(7)->uuidData(), context()),
              QList<Platform::ManagedObject *> { tags.at(7) });
    const QByteArray taken = QUuid::createUuid().toRfc4122();
    // The miss is tried with one more random UUID, not with the one in taken. A map repeats what
    // it has once looked up, so asking for taken now could settle the answer as "no holder" before
    // the tag below receives it.
    EXPECT_FALSE(map.containsUUIDData(QUuid::createUuid().toRfc4122()));
    tags.at(3)->setUuidData(taken);
    context()->processPendingChanges();
    EXPECT_TRUE(map.containsUUIDData(taken));
    EXPECT_EQ(map.objectsByUUIDData(taken, context()),
              QList<Platform::ManagedObject *> { tags.at(3) });
}

// Every value is found by its own bytes, whatever its length: values that are no UUID's 16
// bytes (15, 17, none of them readable as a UUID) neither meet one another nor the UUIDs.
TEST_F(ContextMaps, ValuesOfEveryLengthAreFoundByTheirOwnBytes)
{
    // The values are chosen to collide under a careless key. The 15, 16 and 17 byte ones are
    // prefixes of one another, so cutting to 16 bytes would merge the last two. The single zero
    // byte and the sixteen zero bytes would merge if short values were padded with zeros.
    const QList<QByteArray> values { QByteArray(15, '\x5a'), QByteArray(16, '\x5a'),
                                     QByteArray(17, '\x5a'), QByteArray(16, '\0'),
                                     QByteArray(1, '\0') };
    QList<VKTTag *> tags;
    for (const QByteArray &value : values) {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
        tag->setUuidData(value);
        tags.append(tag);
    }
    const auto map = VKTObjectUUIDMap::objectUUIDMap(context());
    for (qsizetype i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values.at(i).size());
        EXPECT_TRUE(map->containsUUIDData(values.at(i)));
        EXPECT_EQ(map->objectsByUUIDData(values.at(i), context()),
                  QList<Platform::ManagedObject *> { tags.at(i) });
        // Asks the raw table as well, which is keyed by the bytes as given. One ID in the list
        // means that no other value landed under the same key.
        EXPECT_EQ(map->objectIDsByUUID()->value(values.at(i)),
                  QList<Platform::ObjectID> { tags.at(i)->objectID() });
    }
    // Two misses close to real entries: 14 bytes that begin three of the values above, and 16
    // bytes of the right length with other contents.
    EXPECT_FALSE(map->containsUUIDData(QByteArray(14, '\x5a')));
    EXPECT_FALSE(map->containsUUIDData(QByteArray(16, '\x5b')));
}

TEST_F(ContextMaps, TombstonesAndNodesAreNotInTheMap)
{
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
    VKTDeletedEntity *tombstone = VKTDeletedEntity::insertInManagedObjectContext(context());
    // The tombstone takes the tag's own UUID, the case where letting it into the map would do
    // harm: the tag would seem to have a second holder.
    tombstone->setUuidData(tag->uuidData());
    VKTDocumentNode::insertInManagedObjectContext(context());
    const auto map = VKTObjectUUIDMap::objectUUIDMap(context());
    EXPECT_EQ(map->objectsByUUIDData(tag->uuidData(), context()),
              QList<Platform::ManagedObject *> { tag });
    // Looks at the IDs themselves, since the lookup by objects could be leaving something out. A
    // tombstone let into the map would make the list under the tag's UUID 2 long.
    for (const QList<Platform::ObjectID> &ids : map->objectIDsByUUID()->values())
        EXPECT_EQ(ids.size(), 1);
}

// A child's save checks its new and changed UUIDs against the whole chain: rows in the store,
// objects pending in the parent, and neither those deleted nor those moved away there.
struct ChainCase
{
    const char *name;
    // Run on the parent with a saved tag, before the child is made; answers the UUID the
    // child then gives a new tag (or, when null, the child renames the saved tag instead).
    std::function<QByteArray(VKTManagedObjectContext *parent, VKTTag *saved)> prepare;
    // When set, the child deletes its copy of the saved tag before it makes the new one, so the
    // stored row stops counting as a holder although it is still in the store.
    bool childDeletesSaved;
    bool expectFailure;
};

// How many tags the store holds against the UUIDs the child's save asks for: fewer rows or as
// many (the store reads the entity whole), one more or many more (it looks each UUID up in the
// index). The answer is the same either way.
struct RowsLayout
{
    const char *name;
    // The store holds the saved tag and these, and the child asks for one UUID per fresh tag and
    // one for its new tag. For a case such as Stored, FewerRows is 1 row against 3 UUIDs,
    // AsManyRows 1 against 1, OneRowMore 2 against 1 and ManyMoreRows 21 against 1.
    int otherStoredTags;
    int freshTagsInChild;
};

// Runs the nine chain cases with each of the four layouts, 36 tests together. The fixture carries
// nothing but the parameter pair, so no two combinations share a store.
class UUIDsOfTheChain : public ::testing::TestWithParam<std::tuple<ChainCase, RowsLayout>>
{
};

TEST_P(UUIDsOfTheChain, ChildSaveFindsDuplicatesStoredOrPendingAbove)
{
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *parent = stores.project();
    VKTModel::setUseExtendedValidations(parent, true);
    const ChainCase &chainCase = std::get<0>(GetParam());
    VKTTag *saved = VKTTag::insertInManagedObjectContext(parent);
    saved->setName(u"saved"_s);
    const RowsLayout &layout = std::get<1>(GetParam());
    for (int i = 0; i < layout.otherStoredTags; ++i)
        VKTTag::insertInManagedObjectContext(parent)->setName(u"other %1"_s.arg(i));
    ASSERT_TRUE(parent->save());
    const QByteArray uuid = chainCase.prepare(parent, saved);
    // Has the parent work through what prepare changed before the child is made, so the child's
    // check meets the changes as registered insertions and updates.
    parent->processPendingChanges();
    // An object belongs to the context it came from, so only the ID is carried across; the child
    // gets its own object for it through objectWithID.
    const Platform::ObjectID savedID = saved->objectID();

    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(parent->shared_from_this());
    bool childSaved = false;
    Platform::Error error;
    child->performAndWait([&] {
        VKTModel::setUseExtendedValidations(child.get(), true);
        if (chainCase.childDeletesSaved)
            child->deleteObject(child->objectWithID(savedID));
        for (int i = 0; i < layout.freshTagsInChild; ++i)
            VKTTag::insertInManagedObjectContext(child.get())->setName(u"fresh %1"_s.arg(i));
        // A null answer from prepare chooses the rename. It differs from a UUID in use: here the
        // child makes no tag with a given UUID, and the saved tag changes its name alone.
        if (uuid.isNull()) {
            static_cast<VKTTag *>(child->objectWithID(savedID))->setName(u"renamed"_s);
        } else {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(child.get());
            tag->setName(u"new"_s);
            tag->setUuidData(uuid);
        }
        childSaved = child->save(&error);
    });
    EXPECT_EQ(childSaved, !chainCase.expectFailure) << error.debugDescription().toStdString();
    if (chainCase.expectFailure) {
        const QList<Platform::Error> errors
            = error.code() == Platform::ValidationMultipleErrorsError
            ? error.detailedErrors()
            : QList<Platform::Error> { error };
        ASSERT_FALSE(errors.isEmpty());
        // The fresh tags are valid and have UUIDs of their own, so the duplicate is expected as
        // the first error, and no other kind may come before it.
        EXPECT_EQ(errors.first().code(), VKTModelErrorNonUniqueUUID);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContextMaps, UUIDsOfTheChain,
    ::testing::Combine(
        ::testing::Values(
            ChainCase { "Stored",
                        [](VKTManagedObjectContext *, VKTTag *saved) { return saved->uuidData(); },
                        false, true },
            ChainCase { "PendingInParent",
                        [](VKTManagedObjectContext *parent, VKTTag *) {
                            VKTTag *pending = VKTTag::insertInManagedObjectContext(parent);
                            pending->setName(u"pending"_s);
                            return pending->uuidData();
                        },
                        false, true },
            // Renaming the saved tag leaves its UUID unchanged, so the child does not look it
            // up; the copy pending above is refused by the main context's save (see
            // UUIDAcrossSaves).
            ChainCase { "SavedOneRenamedBesideAPendingCopy",
                        [](VKTManagedObjectContext *parent, VKTTag *saved) {
                            VKTTag *copy = VKTTag::insertInManagedObjectContext(parent);
                            copy->setName(u"copy"_s);
                            copy->setUuidData(saved->uuidData());
                            return QByteArray();
                        },
                        false, false },
            // Two stored tags with one UUID (saved without the extended checks): renaming
            // one, whose UUID did not change, is not looked up, so it passes.
            ChainCase { "SavedOneRenamedBesideAStoredCopy",
                        [](VKTManagedObjectContext *parent, VKTTag *saved) {
                            VKTModel::setUseExtendedValidations(parent, false);
                            VKTTag *copy = VKTTag::insertInManagedObjectContext(parent);
                            copy->setName(u"copy"_s);
                            copy->setUuidData(saved->uuidData());
                            EXPECT_TRUE(parent->save());
                            VKTModel::setUseExtendedValidations(parent, true);
                            return QByteArray();
                        },
                        false, false },
            ChainCase { "DeletedInChild",
                        [](VKTManagedObjectContext *, VKTTag *saved) { return saved->uuidData(); },
                        true, false },
            ChainCase { "MovedAwayInParent",
                        [](VKTManagedObjectContext *, VKTTag *saved) {
                            const QByteArray old = saved->uuidData();
                            // The stored row keeps the old UUID, as this change is not saved. The
                            // child may take the old UUID only if the parent's pending value is
                            // put in place of the row's.
                            saved->setUuidData(QUuid::createUuid().toRfc4122());
                            return old;
                        },
                        false, false },
            ChainCase {
                "Fresh",
                [](VKTManagedObjectContext *, VKTTag *) { return QUuid::createUuid().toRfc4122(); },
                false, false },
            ChainCase { "ChangedToItInParent",
                        [](VKTManagedObjectContext *parent, VKTTag *) {
                            VKTTag *other = VKTTag::insertInManagedObjectContext(parent);
                            other->setName(u"other"_s);
                            // Saved first, so that the store knows this tag under its earlier
                            // UUID. The UUID given below exists in the parent's pending change
                            // alone, and a check of the stored rows by themselves would miss it.
                            EXPECT_TRUE(parent->save());
                            const QByteArray uuid = QUuid::createUuid().toRfc4122();
                            other->setUuidData(uuid);
                            return uuid;
                        },
                        false, true },
            ChainCase { "PendingInAnotherEntity",
                        [](VKTManagedObjectContext *parent, VKTTag *) {
                            // The holder is a document and the child's new object is a tag, so the
                            // check has to reach across entities and not just the one being saved.
                            return VKTDocument::insertInManagedObjectContext(parent)->uuidData();
                        },
                        false, true }),
        ::testing::Values(RowsLayout { "FewerRows", 0, 2 }, RowsLayout { "AsManyRows", 0, 0 },
                          RowsLayout { "OneRowMore", 1, 0 }, RowsLayout { "ManyMoreRows", 20, 0 })),
    [](const auto &info) {
        // Joins the two names, as in Stored_FewerRows. GoogleTest wants each name in a suite to be
        // unique and made of letters, digits and underscores, so a new case or layout needs such a
        // name too.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Serves both the UUID suite and the document number suite below. A failure is expected where the
// version is 8 or above and extended is on; either one alone lets the bad value pass, as
// Version7Extended and Version10Plain show.
struct ValidationCase
{
    const char *name;
    QString version;
    bool extended;
    bool expectFailure;
};

class UUIDValidation : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(UUIDValidation, ZeroAndDuplicateUUIDs)
{
    ModelKitTest::ModelStores stores(
        VKTProjectModel::managedObjectModelWithVersionIdentifier(GetParam().version));
    VKTManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, GetParam().extended);
    VKTTag *zero = VKTTag::insertInManagedObjectContext(context);
    // The length is right, so a refusal here is due to the contents being all zeros. The validator
    // is called directly and nothing in this test is saved.
    zero->setUuidData(QByteArray(16, '\0'));
    QVariant value = zero->uuidData();
    Platform::Error error;
    EXPECT_EQ(zero->validateUuidData(value, &error), !GetParam().expectFailure);
    if (GetParam().expectFailure) {
        EXPECT_EQ(error.code(), VKTModelErrorInvalidUUID);
    }

    VKTTag *first = VKTTag::insertInManagedObjectContext(context);
    VKTTag *second = VKTTag::insertInManagedObjectContext(context);
    second->setUuidData(first->uuidData());
    // The validation above may have left a map in the cache that was built before these two tags
    // existed. Clearing it makes the next validation build one that knows both.
    VKTModel::clearTransientCache(context);
    value = second->uuidData();
    // Reset so that the code checked below cannot be the one left by the zero UUID.
    error = {};
    EXPECT_EQ(second->validateUuidData(value, &error), !GetParam().expectFailure);
    if (GetParam().expectFailure) {
        EXPECT_EQ(error.code(), VKTModelErrorNonUniqueUUID);
        EXPECT_TRUE(error.localizedDescription().contains(u"has a non unique UUID"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContextMaps, UUIDValidation,
    ::testing::Values(ValidationCase { "Version7Extended", u"7"_s, true, false },
                      ValidationCase { "Version8Extended", u"8"_s, true, true },
                      ValidationCase { "Version10Extended", u"10"_s, true, true },
                      ValidationCase { "Version10Plain", u"10"_s, false, false }),
    [](const auto &info) { return std::string(info.param.name); });

// A child of a child validates its new object's UUID against the whole chain: the store's rows
// as the two contexts above it left them unsaved (inserted, deleted, given another UUID or this
// one), not as they were last saved.
enum class Holder {
    None,
    Stored,
    StoredButDeletedInMain,
    StoredButChangedAwayInMiddle,
    ChangedToItInMain,
    InsertedInMain,
    InsertedInMiddle,
};

struct HolderCase
{
    const char *name;
    Holder holder;
    // Whether the save of the lowest context must fail because of the UUID.
    bool refused;
};

class UUIDThroughAChain : public ::testing::TestWithParam<HolderCase>
{
};

TEST_P(UUIDThroughAChain, ADuplicateAnywhereInTheChainIsRefused)
{
    const Holder holder = GetParam().holder;
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *main = stores.project();
    const QByteArray uuid = QUuid::createUuid().toRfc4122();
    VKTTag *stored = VKTTag::insertInManagedObjectContext(main);
    VKTTag *other = VKTTag::insertInManagedObjectContext(main);
    if (holder == Holder::Stored || holder == Holder::StoredButDeletedInMain
        || holder == Holder::StoredButChangedAwayInMiddle)
        stored->setUuidData(uuid);
    ASSERT_TRUE(main->save());
    const Platform::ObjectID storedID = stored->objectID();
    // This and the two steps after it come after the save and stay unsaved, so the store goes on
    // showing the old state. For StoredButDeletedInMain the row with the UUID is still there, and
    // only main's pending deletion makes the UUID free.
    if (holder == Holder::StoredButDeletedInMain)
        main->deleteObject(stored);
    if (holder == Holder::ChangedToItInMain)
        other->setUuidData(uuid);
    if (holder == Holder::InsertedInMain)
        VKTTag::insertInManagedObjectContext(main)->setUuidData(uuid);

    // Makes a context below the given one and turns the switch on for it. The caller has to keep
    // the returned pointer: middle must live for as long as its child is used.
    const auto childOf = [](VKTManagedObjectContext *parent) {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(parent->shared_from_this());
        VKTModel::setUseExtendedValidations(child.get(), true);
        return child;
    };
    VKTModel::setUseExtendedValidations(main, true);
    auto middle = childOf(main);
    // Changes middle without saving it, so that neither main nor the store learns of them. The
    // child's check has to ask middle itself.
    middle->performAndWait([&] {
        if (holder == Holder::StoredButChangedAwayInMiddle)
            dynamic_cast<VKTTag *>(middle->objectWithID(storedID))
                ->setUuidData(QUuid::createUuid().toRfc4122());
        if (holder == Holder::InsertedInMiddle)
            VKTTag::insertInManagedObjectContext(middle.get())->setUuidData(uuid);
    });
    auto child = childOf(middle.get());
    bool saved = false;
    Platform::Error error;
    child->performAndWait([&] {
        VKTTag::insertInManagedObjectContext(child.get())->setUuidData(uuid);
        saved = child->save(&error);
    });
    EXPECT_EQ(saved, !GetParam().refused);
    if (GetParam().refused) {
        const QList<Platform::Error> errors
            = error.code() == Platform::ValidationMultipleErrorsError
            ? error.detailedErrors()
            : QList<Platform::Error> { error };
        ASSERT_FALSE(errors.isEmpty());
        // One matching error among the details is enough, since the refusal may be listed together
        // with others.
        EXPECT_TRUE(std::any_of(errors.cbegin(), errors.cend(), [](const Platform::Error &each) {
            return each.domain() == VKTModelErrorDomain
                && each.code() == VKTModelErrorNonUniqueUUID;
        })) << error.debugDescription().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContextMaps, UUIDThroughAChain,
    ::testing::Values(
        HolderCase { "NoOtherHolder", Holder::None, false },
        HolderCase { "Stored", Holder::Stored, true },
        HolderCase { "StoredButDeletedInMain", Holder::StoredButDeletedInMain, false },
        HolderCase { "StoredButChangedAwayInMiddle", Holder::StoredButChangedAwayInMiddle, false },
        HolderCase { "ChangedToItInMain", Holder::ChangedToItInMain, true },
        HolderCase { "InsertedInMain", Holder::InsertedInMain, true },
        HolderCase { "InsertedInMiddle", Holder::InsertedInMiddle, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The UUID check across a child context's save and the main context's save after it, with
// changes made in the main context while the child holds the tags and by another context on
// the store. Stored: tags a, b and c. Whatever passes, the store never holds one UUID twice.
struct UUIDChain
{
    // Answers main's object for a, b or c (index 0, 1 or 2). Main and the child have separate
    // objects for one stored tag, and these may hold different UUIDs; that difference is what the
    // cases play with.
    VKTTag *inMain(int index) const
    {
        return static_cast<VKTTag *>(main->objectWithID(ids.at(index)));
    }
    // The child's counterpart, for use inside the child's performAndWait, as the steps named
    // inChild are.
    VKTTag *inChild(int index) const
    {
        return static_cast<VKTTag *>(child->objectWithID(ids.at(index)));
    }
    static VKTTag *insert(Platform::ManagedObjectContext *here, const QByteArray &uuid)
    {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(here);
        tag->setName(u"new"_s);
        tag->setUuidData(uuid);
        return tag;
    }

    VKTManagedObjectContext *main = nullptr;
    // Lets a case open a further context straight on the same store, beside main and not below it.
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> child;
    QList<Platform::ObjectID> ids;
    QList<QByteArray> stored; // the UUIDs of a, b and c as saved
    // Held by no stored tag at the start. A case that needs a clash without touching a stored UUID
    // gives this one to two tags in different contexts.
    QByteArray fresh = QUuid::createUuid().toRfc4122();
};

struct UUIDChainCase
{
    const char *name;
    // The steps run in this order: inMainFirst once the child has read the tags, inChild just
    // before the child's save, and inMainAfter between that save and main's. An empty function
    // leaves the step out.
    std::function<void(UUIDChain &)> inMainFirst, inChild, inMainAfter;
    // The outcomes expected of the child's save and of main's after it. Main's save is tried even
    // when the child's was refused.
    bool childSaves;
    bool mainSaves;
};

class UUIDAcrossSaves : public ::testing::TestWithParam<UUIDChainCase>
{
};

TEST_P(UUIDAcrossSaves, NoSavePutsOneUUIDTwiceInTheStore)
{
    ModelKitTest::ModelStores stores;
    UUIDChain chain;
    chain.main = stores.project();
    chain.coordinator = stores.projectCoordinator();
    VKTModel::setUseExtendedValidations(chain.main, true);
    for (const char *name : { "a", "b", "c" }) {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(chain.main);
        tag->setName(QString::fromLatin1(name));
        chain.ids.append(tag->objectID());
        chain.stored.append(tag->uuidData());
    }
    ASSERT_TRUE(chain.main->save());
    chain.child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    chain.child->setParentContext(chain.main->shared_from_this());
    chain.child->performAndWait([&] {
        VKTModel::setUseExtendedValidations(chain.child.get(), true);
        // More than a check: reading the UUIDs gives the child its own copy of the values before
        // main changes them. The cases where the child's copy is older than main's depend on this
        // having happened first.
        for (int i = 0; i < chain.ids.size(); ++i)
            EXPECT_EQ(chain.inChild(i)->uuidData(), chain.stored.at(i));
    });
    const auto run = [&](const std::function<void(UUIDChain &)> &step) {
        // Calling an empty std::function would throw, and many cases leave a step out.
        if (step)
            step(chain);
    };
    const auto failedForTheUUID = [](const Platform::Error &error) {
        const QList<Platform::Error> errors
            = error.code() == Platform::ValidationMultipleErrorsError
            ? error.detailedErrors()
            : QList<Platform::Error> { error };
        return std::any_of(errors.cbegin(), errors.cend(), [](const Platform::Error &each) {
            return each.domain() == VKTModelErrorDomain
                && each.code() == VKTModelErrorNonUniqueUUID;
        });
    };
    run(GetParam().inMainFirst);
    chain.main->processPendingChanges();
    bool childSaved = false;
    Platform::Error error;
    chain.child->performAndWait([&] {
        run(GetParam().inChild);
        childSaved = chain.child->save(&error);
    });
    EXPECT_EQ(childSaved, GetParam().childSaves) << error.debugDescription().toStdString();
    // A refused save must be refused for the UUID; a failure for some other reason would otherwise
    // pass as the expected one. The same is asked of main below.
    if (!childSaved)
        EXPECT_TRUE(failedForTheUUID(error)) << error.debugDescription().toStdString();
    run(GetParam().inMainAfter);
    error = {};
    const bool mainSaved = chain.main->save(&error);
    EXPECT_EQ(mainSaved, GetParam().mainSaves) << error.debugDescription().toStdString();
    if (!mainSaved)
        EXPECT_TRUE(failedForTheUUID(error)) << error.debugDescription().toStdString();

    // Asks for the rows as stored and leaves out pending changes. After a refused save main still
    // has the duplicate pending, and counting it would report a double that did not reach the
    // store.
    Platform::FetchRequest request(VKTTag::entityName());
    request.includesPendingChanges = false;
    request.propertiesToFetch = { u"uuidData"_s };
    const auto rows = chain.main->fetchDictionaries(request);
    ASSERT_TRUE(rows);
    QSet<QByteArray> uuids;
    for (const Platform::StoreRow &row : *rows) {
        const QByteArray uuid = row.values.value(u"uuidData"_s).toByteArray();
        EXPECT_FALSE(uuids.contains(uuid)) << "stored twice: " << uuid.toHex().toStdString();
        uuids.insert(uuid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContextMaps, UUIDAcrossSaves,
    ::testing::Values(
        UUIDChainCase { "InsertedInTheMainWithATakenUUID",
                        {},
                        {},
                        [](UUIDChain &c) { UUIDChain::insert(c.main, c.stored.at(0)); },
                        true,
                        false },
        UUIDChainCase { "ChangedInTheMainIntoATakenUUID",
                        {},
                        {},
                        [](UUIDChain &c) { c.inMain(1)->setUuidData(c.stored.at(0)); },
                        true,
                        false },
        UUIDChainCase { "SwappedInTheChild",
                        {},
                        [](UUIDChain &c) {
                            // After this line a and b both hold b's UUID in the child, and the
                            // next line sets it right. The save judges the end state, so this
                            // passes. The stored rows still show the old owners, so each tag must
                            // be compared with the other's new value, not its row.
                            c.inChild(0)->setUuidData(c.stored.at(1));
                            c.inChild(1)->setUuidData(c.stored.at(0));
                        },
                        {},
                        true,
                        true },
        UUIDChainCase { "ChangedInTheChildToOneTheMainGaveOut",
                        [](UUIDChain &c) { c.inMain(2)->setUuidData(c.fresh); },
                        [](UUIDChain &c) { c.inChild(0)->setUuidData(c.fresh); },
                        {},
                        false,
                        true },
        // The child's copy of a is older than the main context's: renaming it there hands over
        // only the name, so a keeps its new UUID and the new tag alone has the old one.
        UUIDChainCase { "RenamedInTheChildAfterTheMainGaveItsUUIDAway",
                        [](UUIDChain &c) {
                            // Main now has a with the fresh UUID and a new tag with a's old one,
                            // while the child's a still shows the old one. If the child's save
                            // handed over its whole copy, a would get the old UUID back and clash
                            // with the new tag.
                            c.inMain(0)->setUuidData(c.fresh);
                            UUIDChain::insert(c.main, c.stored.at(0));
                        },
                        [](UUIDChain &c) { c.inChild(0)->setName(u"renamed"_s); },
                        {},
                        true,
                        true },
        UUIDChainCase { "MovedAwayInTheChildAndTakenInTheMain",
                        {},
                        [](UUIDChain &c) { c.inChild(0)->setUuidData(c.fresh); },
                        [](UUIDChain &c) { UUIDChain::insert(c.main, c.stored.at(0)); },
                        true,
                        true },
        UUIDChainCase { "GivenInTheMainAfterTheChildSavedIt",
                        {},
                        [](UUIDChain &c) { UUIDChain::insert(c.child.get(), c.fresh); },
                        [](UUIDChain &c) { c.inMain(1)->setUuidData(c.fresh); },
                        true,
                        false },
        UUIDChainCase { "RenamedInTheChildBesideACopyPendingInTheMain",
                        [](UUIDChain &c) { UUIDChain::insert(c.main, c.stored.at(0)); },
                        [](UUIDChain &c) { c.inChild(0)->setName(u"renamed"_s); },
                        {},
                        true,
                        false },
        UUIDChainCase { "RenamedInTheChildAndTakenInTheMain",
                        {},
                        [](UUIDChain &c) { c.inChild(0)->setName(u"renamed"_s); },
                        [](UUIDChain &c) { c.inMain(1)->setUuidData(c.stored.at(0)); },
                        true,
                        false },
        // The main context has not read what the other context saved.
        UUIDChainCase {
            "TakenInTheMainAfterAnotherContextSavedIt",
            {},
            {},
            [](UUIDChain &c) {
                auto other = VKTManagedObjectContext::make(
                    Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
                // Set on the store's coordinator and not on a parent, so its save goes straight to
                // the store and main is not told through the chain.
                other->setPersistentStoreCoordinator(c.coordinator);
                VKTModel::setUseExtendedValidations(other.get(), true);
                static_cast<VKTTag *>(other->objectWithID(c.ids.at(1)))->setUuidData(c.fresh);
                EXPECT_TRUE(other->save());
                // In main's view b still has its earlier UUID, so nothing there clashes with this.
                // The row just saved for b holds the fresh UUID, and the save is refused only if
                // the store itself is asked.
                c.inMain(0)->setUuidData(c.fresh);
            },
            true,
            false }),
    [](const auto &info) { return std::string(info.param.name); });

struct UUIDDataCase
{
    const char *name;
    QByteArray data;
    bool valid;
};

class UUIDDataLength : public ::testing::TestWithParam<UUIDDataCase>
{
};

// Only 16 bytes make a UUID; a present but empty value counts as no value.
TEST_P(UUIDDataLength, OnlySixteenBytesOrNoneAreValid)
{
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, true);
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context);
    // Keeps the two empty cases apart. A null array becomes a variant with no value, while
    // QByteArray("") is empty but not null and goes in as a value of zero bytes. Both are expected
    // to be valid.
    QVariant value = GetParam().data.isNull() ? QVariant() : QVariant(GetParam().data);
    Platform::Error error;
    // The value is handed to the validator without being set on the tag, so the tag keeps the UUID
    // it was made with and the length decides the outcome.
    EXPECT_EQ(tag->validateUuidData(value, &error), GetParam().valid);
    if (!GetParam().valid) {
        EXPECT_EQ(error.code(), VKTModelErrorInvalidUUID);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContextMaps, UUIDDataLength,
    ::testing::Values(UUIDDataCase { "Fifteen", QByteArray(15, '\x5a'), false },
                      UUIDDataCase { "Sixteen", QByteArray(16, '\x5a'), true },
                      UUIDDataCase { "Seventeen", QByteArray(17, '\x5a'), false },
                      UUIDDataCase { "PresentButEmpty", QByteArray(""), true },
                      UUIDDataCase { "None", QByteArray(), true }),
    [](const auto &info) { return std::string(info.param.name); });

class NumberValidation : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(NumberValidation, NumberUsedTwice)
{
    ModelKitTest::ModelStores stores(
        VKTProjectModel::managedObjectModelWithVersionIdentifier(GetParam().version));
    VKTManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, GetParam().extended);
    VKTDocument *saved = VKTDocument::insertInManagedObjectContext(context);
    // The first holder of number 1 is saved, so the clash below is between a new document and a
    // stored one.
    saved->setNumberValue(1);
    ASSERT_TRUE(context->save());
    VKTDocument *clash = VKTDocument::insertInManagedObjectContext(context);
    // The name goes into the error's description, which is compared as a whole further down.
    clash->setName(u"Interview"_s);
    clash->setNumberValue(1);
    Platform::Error error;
    EXPECT_EQ(context->save(&error), !GetParam().expectFailure);
    if (GetParam().expectFailure) {
        // value(0) gives an error without a code when the detail list is empty, so the checks
        // below fail in the normal way where an index past the end would stop the run.
        const Platform::Error first = error.code() == Platform::ValidationMultipleErrorsError
            ? error.detailedErrors().value(0)
            : error;
        EXPECT_EQ(first.code(), VKTModelErrorNonUniqueNumber);
        EXPECT_EQ(first.localizedDescription(),
                  u"Document \"Interview\" has a non unique number"_s);
        // The refused save is not rolled back, so the document is still pending. With 2 instead of
        // 1 it no longer clashes, and the same context can save it.
        clash->setNumberValue(2);
        EXPECT_TRUE(context->save());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContextMaps, NumberValidation,
    ::testing::Values(ValidationCase { "Version7Extended", u"7"_s, true, false },
                      ValidationCase { "Version8Extended", u"8"_s, true, true },
                      ValidationCase { "Version10Plain", u"10"_s, false, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContextMaps, PerformBlockAndWaitHandsBackASafeError)
{
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
    Platform::Error error;
    // The block reports an error that holds the tag itself twice: under the validation object key,
    // and under the value key of the underlying error. A managed object belongs to its context's
    // queue, so what reaches the caller may carry IDs in its place.
    const bool result = VKTModel::performBlockAndWait(
        context(),
        [&](Platform::Error *blockError) {
            *blockError
                = VKTModelErrors::invalidRelationType()
                      .withUserInfoValue(Platform::ValidationObjectErrorKey,
                                         Platform::objectVariant(tag))
                      .withUnderlyingError(VKTModelErrors::invalidUUID(u"x"_s).withUserInfoValue(
                          Platform::ValidationValueErrorKey, Platform::objectVariant(tag)));
            return false;
        },
        &error);
    EXPECT_FALSE(result);
    EXPECT_EQ(error.code(), VKTModelErrorInvalidRelationship);
    // The two places are treated differently. The object key goes away and the ID appears under a
    // key of its own, while the value key in the underlying error stays and has its object
    // replaced by the ID. The second also shows that nested errors are converted.
    EXPECT_FALSE(error.userInfo().contains(Platform::ValidationObjectErrorKey));
    EXPECT_EQ(error.userInfoValue(VKTValidationObjectIDErrorKey).value<Platform::ObjectID>(),
              tag->Platform::ManagedObject::objectID());
    EXPECT_EQ(error.underlyingError()
                  .userInfoValue(Platform::ValidationValueErrorKey)
                  .value<Platform::ObjectID>(),
              tag->Platform::ManagedObject::objectID());
    // The conversion changes the user info but must leave the code and the description as they
    // were.
    EXPECT_EQ(error.localizedDescription(), u"Link has an invalid relation type"_s);
    // A value that is not a managed object has to come through unchanged, here a piece of text
    // under the same value key.
    const Platform::Error plain = VKTModelErrors::invalidRelationType().withUserInfoValue(
        Platform::ValidationValueErrorKey, u"text"_s);
    EXPECT_EQ(VKTModel::safeError(plain).userInfoValue(Platform::ValidationValueErrorKey),
              QVariant(u"text"_s));
}

TEST_F(ContextMaps, PermanentIDsAreLoggedAtInfoOnlyWhenThereAreInsertions)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    // With nothing inserted the call succeeds and logs nothing, which is checked before the tags
    // are added. The null error pointer shows that a caller may do without the error.
    ASSERT_TRUE(VKTModel::obtainPermanentIDsForInsertedObjects(context(), nullptr));
    EXPECT_TRUE(sink.lines().isEmpty());
    VKTTag::insertInManagedObjectContext(context());
    VKTTag::insertInManagedObjectContext(context());
    ASSERT_TRUE(VKTModel::obtainPermanentIDsForInsertedObjects(context(), nullptr));
    // Two insertions make one line that carries the count 2, not a line for each object.
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().at(0).level, Platform::LogLevel::Info);
    EXPECT_EQ(sink.lines().at(0).message,
              u"Context '%1' is about to save: obtaining permanent IDs for 2 new inserted "
              u"object(s)."_s.arg(context()->name()));
}

TEST(TransientCache, PlainContextWarnsOnEveryRead)
{
    Platform::CapturingDiagnosticsSink sink;
    auto plain = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    // A base class context, not the model's own kind, still gets a working cache: the entry put in
    // by this call is found by the next one, so the size is 1.
    VKTModel::transientCache(plain.get()).insert(u"k"_s, std::make_shared<int>(1));
    EXPECT_EQ(VKTModel::transientCache(plain.get()).size(), 1);
    // Two reads, two lines: the warning is given per read and not once per context. The sink is
    // created before the first read, or that warning would be missed.
    EXPECT_EQ(sink.lines().size(), 2);
    EXPECT_TRUE(sink.lines().at(0).message.startsWith(
        u"Transient cache will not be clear if invalid class"_s));
}

} // namespace
