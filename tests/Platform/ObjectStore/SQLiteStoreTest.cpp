// The SQLite store: creating and opening, metadata, read-only use, damaged and foreign files,
// saves that land whole or not at all, delete rules, ordered relationships and raw values.
//
// Hostile files are made from a real store (truncated, a page overwritten, a column dropped, a
// newer model's hash) and from scratch (empty, garbage, an unrelated SQLite database); each
// must fail with its error in both open modes and leave the file byte for byte as it was. The
// all-or-nothing cases each put one bad row behind good ones, so a save that wrote row by row
// without a transaction would leave the good rows behind.

#include "StoreFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace Platform;
using namespace StoreTest;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

qint64 count(SQLiteStore &store, const QString &entity,
             const QString &format = QStringLiteral("TRUEPREDICATE"),
             const QVariantList &arguments = {})
{
    Error error;
    const std::optional<qint64> n = store.countForFetchRequest(
        FetchRequest(entity, *Predicate::parse(format, arguments)), &error);
    EXPECT_TRUE(n) << error.debugDescription().toStdString();
    return n.value_or(-1);
}

class SQLiteStoreTest : public ::testing::Test, public StoreFixture
{
protected:
    // A store with one document, two layers, a quotation and a colour, closed again.
    void makeSmallStore()
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        StoreChangeSet changes;
        const ObjectID color
            = insert(*store, changes, QStringLiteral("Color"), { { QStringLiteral("red"), 1 } });
        const ObjectID document = insert(*store, changes, QStringLiteral("Document"),
                                         { { QStringLiteral("name"), QStringLiteral("doc") },
                                           { QStringLiteral("color"), id(color) } });
        const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                      { { QStringLiteral("name"), QStringLiteral("l") },
                                        { QStringLiteral("document"), id(document) } });
        insert(*store, changes, QStringLiteral("Quotation"),
               { { QStringLiteral("name"), QStringLiteral("q") },
                 { QStringLiteral("layer"), id(layer) } });
        Error error;
        ASSERT_TRUE(store->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
    }
};

TEST_F(SQLiteStoreTest, CreatesAStoreWithMetadataReadableWithoutOpening)
{
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->storeUUID().isNull());
        Error error;
        ASSERT_TRUE(store->setMetadata({ { QStringLiteral("Custom"), QStringLiteral("value") },
                                         { StoreUUIDKey, QStringLiteral("ignored") } },
                                       &error))
            << error.debugDescription().toStdString();
    }
    const QByteArray before = readAll(storePath());
    Error error;
    const std::optional<QVariantMap> metadata
        = SQLiteStore::metadataForStoreAtPath(storePath(), &error);
    ASSERT_TRUE(metadata) << error.debugDescription().toStdString();
    EXPECT_EQ(metadata->value(StoreTypeKey), SQLiteStoreType);
    EXPECT_EQ(metadata->value(StoreModelVersionIdentifiersKey).toStringList(),
              QStringList { QStringLiteral("1") });
    EXPECT_EQ(metadata->value(StoreModelVersionHashKey).toByteArray(), model().versionHash());
    EXPECT_EQ(metadata->value(QStringLiteral("Custom")), QStringLiteral("value"));
    EXPECT_FALSE(QUuid::fromString(metadata->value(StoreUUIDKey).toString()).isNull());
    EXPECT_EQ(readAll(storePath()), before);
    EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-journal")));
    // Only the store is left in the folder: the temporary file it was built in is gone.
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("Test.store") });
}

TEST_F(SQLiteStoreTest, LinkedSQLiteSyncsFolders)
{
    EXPECT_FALSE(sqlite3_compileoption_used("DISABLE_DIRSYNC"));
}

TEST_F(SQLiteStoreTest, ReadOnlyNeverCreatesOrWritesFiles)
{
    SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    Error error;
    EXPECT_FALSE(SQLiteStore::open(storePath(), model(), readOnly, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_TRUE(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    makeSmallStore();
    const QByteArray before = readAll(storePath());
    auto store = SQLiteStore::open(storePath(), model(), readOnly, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document")), 1);
    EXPECT_FALSE(store->save({ {}, {}, { ObjectID() } }, nullptr, &error));
    EXPECT_TRUE(store->allocateObjectIDs(QStringLiteral("Document"), 1, &error).isEmpty());
    EXPECT_FALSE(store->setMetadata({}, &error));
    store.reset();
    EXPECT_EQ(readAll(storePath()), before);
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("Test.store") });
}

TEST_F(SQLiteStoreTest, MissingFileWithoutCreateFails)
{
    SQLiteStoreOptions options;
    options.createIfMissing = false;
    Error error;
    EXPECT_FALSE(SQLiteStore::open(storePath(), model(), options, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}

TEST_F(SQLiteStoreTest, HotJournalFailsReadOnlyWith256AndRollsBackReadWrite)
{
    makeSmallStore();
    // Copy the file and its journal while a transaction is open: the copy has a hot journal,
    // as after a crash in the middle of a save.
    const QString crashed = folderPath() + QStringLiteral("/Crashed.store");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; UPDATE \"T_Document\" SET \"a_name\" = 'changed';"
                     "CREATE TABLE filler(x); INSERT INTO filler VALUES (randomblob(100000));",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    writeAll(crashed, readAll(storePath()));
    writeAll(crashed + QStringLiteral("-journal"),
             readAll(storePath() + QStringLiteral("-journal")));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(crashed + QStringLiteral("-journal")).size(), 0);

    SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    Error error;
    EXPECT_FALSE(SQLiteStore::open(crashed, model(), readOnly, &error));
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    EXPECT_EQ(error.code(), FileReadUnknownError) << error.debugDescription().toStdString();
    EXPECT_FALSE(SQLiteStore::metadataForStoreAtPath(crashed, &error));
    EXPECT_EQ(error.code(), FileReadUnknownError);

    auto store = SQLiteStore::open(crashed, model(), {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Document"), QStringLiteral("name == 'doc'")), 1);
    EXPECT_TRUE(store->checkIntegrity(&error));
}

TEST_F(SQLiteStoreTest, AnotherModelVersionFailsWith134100)
{
    makeSmallStore();
    for (const bool readOnly : { true, false }) {
        SQLiteStoreOptions options;
        options.readOnly = readOnly;
        Error error;
        EXPECT_FALSE(SQLiteStore::open(storePath(), nextModel(), options, &error));
        EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
    }
    EXPECT_TRUE(SQLiteStore::metadataForStoreAtPath(storePath()));
}

struct HostileCase
{
    const char *name;
    std::function<void(const QString &path)> damage; // applied to a small valid store
    qint64 code;
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostileStores : public SQLiteStoreTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileStores, FailClearlyAndLeaveTheFileAlone)
{
    makeSmallStore();
    GetParam().damage(storePath());
    QFile::remove(storePath() + QStringLiteral("-journal"));
    const QByteArray damaged = readAll(storePath());
    for (const bool readOnly : { true, false }) {
        SQLiteStoreOptions options;
        options.readOnly = readOnly;
        Error error;
        EXPECT_FALSE(SQLiteStore::open(storePath(), model(), options, &error))
            << "read-only " << readOnly;
        EXPECT_EQ(error.domain(), CocoaErrorDomain);
        EXPECT_EQ(error.code(), GetParam().code) << error.debugDescription().toStdString();
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_EQ(readAll(storePath()), damaged) << "read-only " << readOnly;
    }
    // The metadata reader takes the same file without crashing or writing.
    Error error;
    const auto metadata = SQLiteStore::metadataForStoreAtPath(storePath(), &error);
    EXPECT_TRUE(metadata || !error.isNull());
    EXPECT_EQ(readAll(storePath()), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileStores,
    ::testing::Values(
        HostileCase { "EmptyFile", [](const QString &path) { writeAll(path, {}); },
                      FileReadCorruptFileError },
        HostileCase { "Garbage",
                      [](const QString &path) { writeAll(path, QByteArray(8192, '\x5a')); },
                      FileReadCorruptFileError },
        HostileCase { "HeaderThenGarbage",
                      [](const QString &path) {
                          writeAll(path,
                                   QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\xff'));
                      },
                      FileReadCorruptFileError },
        HostileCase { "TruncatedToHalf",
                      [](const QString &path) {
                          const QByteArray bytes = readAll(path);
                          writeAll(path, bytes.left(bytes.size() / 2));
                      },
                      FileReadCorruptFileError },
        HostileCase { "LastPageCutOff",
                      [](const QString &path) {
                          const QByteArray bytes = readAll(path);
                          writeAll(path, bytes.left(bytes.size() - 4096));
                      },
                      FileReadCorruptFileError },
        HostileCase { "HeaderOnly",
                      [](const QString &path) { writeAll(path, readAll(path).left(100)); },
                      FileReadCorruptFileError },
        HostileCase { "PageOverwritten",
                      [](const QString &path) {
                          QByteArray bytes = readAll(path);
                          for (qsizetype i = 4096 + 8; i < bytes.size() && i < 4096 * 3; ++i)
                              bytes[i] = char(i * 7);
                          writeAll(path, bytes);
                      },
                      FileReadCorruptFileError },
        HostileCase { "UnrelatedDatabase",
                      [](const QString &path) {
                          QFile::remove(path);
                          rawExec(path, "CREATE TABLE things(x); INSERT INTO things VALUES (1);");
                      },
                      FileReadCorruptFileError },
        HostileCase { "ColumnMissing",
                      [](const QString &path) {
                          rawExec(path, "ALTER TABLE \"T_Quotation\" DROP COLUMN \"a_rating\"");
                      },
                      FileReadCorruptFileError },
        HostileCase { "TableMissing",
                      [](const QString &path) { rawExec(path, "DROP TABLE \"J_Document_tags\""); },
                      FileReadCorruptFileError },
        HostileCase {
            "NewerModelVersion",
            [](const QString &path) {
                rawExec(path,
                        "UPDATE tavrel_metadata SET value = x'00112233' WHERE key = 'VersionHash'");
            },
            PersistentStoreIncompatibleVersionHashError },
        HostileCase {
            "MetadataUnreadable",
            [](const QString &path) {
                rawExec(path,
                        "UPDATE tavrel_metadata SET value = '{' WHERE key = 'VersionIdentifiers'");
            },
            FileReadCorruptFileError }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SQLiteStoreTest, TwoConnectionsOnOneFileSeeEachOthersSaves)
{
    auto first = openStore();
    auto second = openStore();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->storeUUID(), second->storeUUID());
    for (int i = 0; i < 5; ++i) {
        SQLiteStore &writer = i % 2 ? *first : *second;
        StoreChangeSet changes;
        insert(writer, changes, QStringLiteral("Color"), { { QStringLiteral("red"), i } });
        Error error;
        ASSERT_TRUE(writer.save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
    }
    EXPECT_EQ(count(*first, QStringLiteral("Color")), 5);
    EXPECT_EQ(count(*second, QStringLiteral("Color")), 5);
    const auto ids = first->fetchObjectIDs(FetchRequest(QStringLiteral("Color")));
    ASSERT_TRUE(ids);
    EXPECT_EQ(QSet<ObjectID>(ids->cbegin(), ids->cend()).size(), 5)
        << "keys from both connections are distinct";
}

TEST_F(SQLiteStoreTest, ConcurrentWritersOnOneFileAllLand)
{
    openStore(); // creates the file before the writers race to open it
    constexpr int Writers = 3, Saves = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int w = 0; w < Writers; ++w) {
        threads.emplace_back([&, w] {
            Error error;
            auto store = SQLiteStore::open(storePath(), model(), {}, &error);
            if (!store) {
                ++failures;
                return;
            }
            for (int i = 0; i < Saves; ++i) {
                const QList<ObjectID> ids
                    = store->allocateObjectIDs(QStringLiteral("Color"), 2, &error);
                if (ids.size() != 2
                    || !store->save({ { StoreRow { ids[0], { { QStringLiteral("red"), w } } },
                                        StoreRow { ids[1], { { QStringLiteral("red"), w } } } },
                                      {},
                                      {} },
                                    nullptr, &error))
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    auto store = openStore();
    EXPECT_EQ(count(*store, QStringLiteral("Color")), Writers * Saves * 2);
    for (int w = 0; w < Writers; ++w)
        EXPECT_EQ(count(*store, QStringLiteral("Color"), QStringLiteral("red == %d"), { w }),
                  Saves * 2);
}

TEST_F(SQLiteStoreTest, KeysArePermanentAndNeverReused)
{
    QList<ObjectID> first;
    {
        auto store = openStore();
        first = store->allocateObjectIDs(QStringLiteral("CodeLink"), 3);
        ASSERT_EQ(first.size(), 3);
        EXPECT_EQ(first[1].key(), first[0].key() + 1);
        EXPECT_FALSE(first[0].isTemporaryID());
        Error error;
        EXPECT_TRUE(store->allocateObjectIDs(QStringLiteral("Link"), 1, &error).isEmpty())
            << "abstract";
        EXPECT_TRUE(store->allocateObjectIDs(QStringLiteral("Nothing"), 1, &error).isEmpty());
    }
    auto store = openStore();
    const QList<ObjectID> again = store->allocateObjectIDs(QStringLiteral("RelationLink"), 1);
    ASSERT_EQ(again.size(), 1);
    EXPECT_GT(again[0].key(), first[2].key()) << "sub-entities share their tree's keys";
}

struct SaveFault
{
    const char *name;
    // Adds the one bad change to a change set that also inserts good rows.
    std::function<void(SQLiteStore &store, StoreChangeSet &changes, const ObjectID &good)> add;
    qint64 code;
};

void PrintTo(const SaveFault &c, std::ostream *os)
{
    *os << c.name;
}

class SaveAllOrNothing : public SQLiteStoreTest, public ::testing::WithParamInterface<SaveFault>
{
};

TEST_P(SaveAllOrNothing, FailedSaveWritesNothing)
{
    makeSmallStore();
    auto store = openStore();
    StoreChangeSet changes;
    const ObjectID good
        = insert(*store, changes, QStringLiteral("Color"), { { QStringLiteral("red"), 9 } });
    insert(*store, changes, QStringLiteral("Tag"),
           { { QStringLiteral("name"), QStringLiteral("t") } });
    const auto documents = store->fetchObjectIDs(FetchRequest(QStringLiteral("Document")));
    ASSERT_TRUE(documents && documents->size() == 1);
    changes.updatedRows += StoreRow { documents->first(),
                                      { { QStringLiteral("name"), QStringLiteral("renamed") } } };
    GetParam().add(*store, changes, good);
    Error error;
    EXPECT_FALSE(store->save(changes, nullptr, &error));
    EXPECT_EQ(error.code(), GetParam().code) << error.debugDescription().toStdString();
    EXPECT_EQ(count(*store, QStringLiteral("Color")), 1);
    EXPECT_EQ(count(*store, QStringLiteral("Tag")), 0);
    EXPECT_EQ(count(*store, QStringLiteral("Document"), QStringLiteral("name == 'doc'")), 1);
    EXPECT_EQ(count(*store, QStringLiteral("Quotation")), 1);
    // The store still takes a good save afterwards.
    StoreChangeSet next;
    insert(*store, next, QStringLiteral("Color"), {});
    EXPECT_TRUE(store->save(next, nullptr, &error)) << error.debugDescription().toStdString();
}

ObjectModel modelWithRequiredName()
{
    return ObjectModelBuilder(QStringLiteral("Required"))
        .entity(QStringLiteral("Thing"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .required()
        .build();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAllOrNothing,
    ::testing::Values(
        SaveFault {
            "UnknownKey",
            [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                const auto fresh = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                changes.insertedRows += StoreRow { fresh, { { QStringLiteral("blue"), 1 } } };
            },
            ManagedObjectValidationError },
        SaveFault { "WrongKind",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                        changes.insertedRows
                            += StoreRow { fresh,
                                          { { QStringLiteral("red"), QStringLiteral("x") } } };
                    },
                    ManagedObjectValidationError },
        SaveFault {
            "IntegerOutOfRange",
            [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                const auto fresh = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                changes.insertedRows += StoreRow { fresh, { { QStringLiteral("red"), 1 << 20 } } };
            },
            ValidationNumberTooLargeError },
        SaveFault { "TargetNotStored",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto missing
                            = store.allocateObjectIDs(QStringLiteral("Color"), 1).first();
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Document"), 1).first();
                        changes.insertedRows
                            += StoreRow { fresh, { { QStringLiteral("color"), id(missing) } } };
                    },
                    PersistentStoreSaveError },
        SaveFault { "TargetOfWrongEntity",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &good) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Layer"), 1).first();
                        changes.insertedRows
                            += StoreRow { fresh, { { QStringLiteral("document"), id(good) } } };
                    },
                    ManagedObjectValidationError },
        SaveFault { "UpdateOfMissingRow",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Tag"), 1).first();
                        changes.updatedRows
                            += StoreRow { fresh,
                                          { { QStringLiteral("name"), QStringLiteral("x") } } };
                    },
                    PersistentStoreSaveError },
        SaveFault { "InsertTwice",
                    [](SQLiteStore &, StoreChangeSet &changes, const ObjectID &good) {
                        changes.insertedRows += StoreRow { good, {} };
                    },
                    PersistentStoreSaveError },
        SaveFault { "ObjectOfAnotherStore",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto fresh
                            = store.allocateObjectIDs(QStringLiteral("Tag"), 1).first();
                        changes.insertedRows
                            += StoreRow { ObjectID(store.model().entityNamed(QStringLiteral("Tag")),
                                                   fresh.key(), QUuid::createUuid()),
                                          {} };
                    },
                    ManagedObjectValidationError },
        SaveFault { "DenyRule",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto code
                            = store.allocateObjectIDs(QStringLiteral("Code"), 1).first();
                        const auto link
                            = store.allocateObjectIDs(QStringLiteral("CodeLink"), 1).first();
                        Error error;
                        ASSERT_TRUE(store.save(
                            { { StoreRow { code, {} },
                                StoreRow { link, { { QStringLiteral("code"), id(code) } } } },
                              {},
                              {} },
                            nullptr, &error));
                        changes.deletedObjectIDs += code;
                    },
                    ValidationRelationshipDeniedDeleteError },
        SaveFault { "NilInToManyList",
                    [](SQLiteStore &store, StoreChangeSet &changes, const ObjectID &) {
                        const auto list
                            = store.allocateObjectIDs(QStringLiteral("List"), 1).first();
                        changes.insertedRows += StoreRow {
                            list, { { QStringLiteral("documents"), QVariantList { QVariant() } } }
                        };
                    },
                    ManagedObjectValidationError }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SQLiteStoreTest, RequiredValueMissingIsRefused)
{
    Error error;
    auto store = SQLiteStore::open(storePath(), modelWithRequiredName(), {}, &error);
    ASSERT_TRUE(store);
    const ObjectID thing = store->allocateObjectIDs(QStringLiteral("Thing"), 1).first();
    EXPECT_FALSE(store->save({ { StoreRow { thing, {} } }, {}, {} }, nullptr, &error));
    EXPECT_EQ(error.code(), ValidationMissingMandatoryPropertyError);
    EXPECT_EQ(error.userInfoValue(ValidationKeyErrorKey), QStringLiteral("name"));
}

TEST_F(SQLiteStoreTest, DeleteCascadesAndLeavesNoDanglingReferences)
{
    auto store = openStore();
    StoreChangeSet changes;
    const ObjectID color = insert(*store, changes, QStringLiteral("Color"), {});
    const ObjectID tag = insert(*store, changes, QStringLiteral("Tag"), {});
    const ObjectID document = insert(
        *store, changes, QStringLiteral("Document"),
        { { QStringLiteral("color"), id(color) }, { QStringLiteral("tags"), ids({ tag }) } });
    const ObjectID other = insert(*store, changes, QStringLiteral("Document"),
                                  { { QStringLiteral("color"), id(color) } });
    const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                  { { QStringLiteral("document"), id(document) } });
    const ObjectID quotation = insert(
        *store, changes, QStringLiteral("Quotation"),
        { { QStringLiteral("layer"), id(layer) }, { QStringLiteral("color"), id(color) } });
    const ObjectID code = insert(*store, changes, QStringLiteral("Code"), {});
    const ObjectID link = insert(
        *store, changes, QStringLiteral("CodeLink"),
        { { QStringLiteral("quotation"), id(quotation) }, { QStringLiteral("code"), id(code) } });
    const ObjectID list = insert(*store, changes, QStringLiteral("List"),
                                 { { QStringLiteral("documents"), ids({ other, document }) } });
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    // Document -> layers -> quotations -> links cascade; the deny rule of the code is satisfied
    // because its link goes too.
    StoreSaveResult result;
    ASSERT_TRUE(store->save({ {}, {}, { document } }, &result, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(QSet<ObjectID>(result.deletedObjectIDs.cbegin(), result.deletedObjectIDs.cend()),
              (QSet<ObjectID> { document, layer, quotation, link }));
    EXPECT_EQ(result.deletedObjectIDs.first(), document);
    EXPECT_EQ(count(*store, QStringLiteral("Layer")), 0);
    EXPECT_EQ(count(*store, QStringLiteral("Link")), 0);
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              QList<ObjectID> { other });
    EXPECT_TRUE(store->relationshipTargets(tag, QStringLiteral("documents"))->isEmpty());
    EXPECT_TRUE(store->relationshipTargets(code, QStringLiteral("links"))->isEmpty());

    // A colour referenced without inverse: deleting it clears the references.
    ASSERT_TRUE(store->save({ {}, {}, { color } }, &result, &error));
    EXPECT_EQ(result.deletedObjectIDs, QList<ObjectID> { color });
    EXPECT_EQ(count(*store, QStringLiteral("Document"), QStringLiteral("color == nil")), 1);
    EXPECT_TRUE(
        store->rowsForObjectIDs({ other })->first().values.value(QStringLiteral("color")).isNull());

    // Deleting what is already gone is no error.
    EXPECT_TRUE(store->save({ {}, {}, { color } }, &result, &error));
    EXPECT_TRUE(result.deletedObjectIDs.isEmpty());
}

TEST_F(SQLiteStoreTest, OrderedRelationshipsKeepTheirOrder)
{
    auto store = openStore();
    StoreChangeSet changes;
    const ObjectID root = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID a = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID b = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID c = insert(*store, changes, QStringLiteral("Term"), {});
    const ObjectID d1 = insert(*store, changes, QStringLiteral("Document"), {});
    const ObjectID d2 = insert(*store, changes, QStringLiteral("Document"), {});
    const ObjectID list = insert(*store, changes, QStringLiteral("List"),
                                 { { QStringLiteral("documents"), ids({ d2, d1 }) } });
    changes.insertedRows[0].values.insert(QStringLiteral("subTerms"), ids({ c, a, b }));
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    EXPECT_EQ(*store->relationshipTargets(root, QStringLiteral("subTerms")),
              (QList<ObjectID> { c, a, b }));
    EXPECT_EQ(*store->relationshipTargets(a, QStringLiteral("superTerm")),
              QList<ObjectID> { root });
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              (QList<ObjectID> { d2, d1 }));

    // Reorder and drop a member: the dropped one loses its super-term.
    ASSERT_TRUE(
        store->save({ {},
                      { StoreRow { root, { { QStringLiteral("subTerms"), ids({ b, c }) } } },
                        StoreRow { list, { { QStringLiteral("documents"), ids({ d1, d2 }) } } } },
                      {} },
                    nullptr, &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(*store->relationshipTargets(root, QStringLiteral("subTerms")),
              (QList<ObjectID> { b, c }));
    EXPECT_TRUE(store->relationshipTargets(a, QStringLiteral("superTerm"))->isEmpty());
    EXPECT_EQ(*store->relationshipTargets(list, QStringLiteral("documents")),
              (QList<ObjectID> { d1, d2 }));
    EXPECT_EQ(*store->relationshipTargets(d1, QStringLiteral("lists")), QList<ObjectID> { list });
}

TEST_F(SQLiteStoreTest, ValuesComeBackAsStored)
{
    auto store = openStore();
    StoreChangeSet changes;
    const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QByteArray bytes("\x00\xff\x10", 3);
    const ObjectID document
        = insert(*store, changes, QStringLiteral("Document"),
                 { { QStringLiteral("name"), QString() },
                   { QStringLiteral("size"), std::numeric_limits<qint64>::min() },
                   { QStringLiteral("created"), distantPast },
                   { QStringLiteral("hash"), bytes },
                   { QStringLiteral("latitude"), -0.125 },
                   { QStringLiteral("scratch"), QStringLiteral("transient") } });
    const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                  { { QStringLiteral("document"), id(document) } });
    const ObjectID quotation = insert(*store, changes, QStringLiteral("Quotation"),
                                      { { QStringLiteral("layer"), id(layer) },
                                        { QStringLiteral("locator"), bytes },
                                        { QStringLiteral("number"), 4294967295u } });
    const ObjectID loose = insert(*store, changes, QStringLiteral("Quotation"), {});
    Error error;
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();

    const auto rows = store->rowsForObjectIDs({ quotation, ObjectID(), document, loose });
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3);
    const StoreRow &q = rows->at(0), &doc = rows->at(1), &l = rows->at(2);
    EXPECT_EQ(q.values.value(QStringLiteral("locator")), QVariant(bytes));
    EXPECT_EQ(q.values.value(QStringLiteral("number")).toLongLong(), 4294967295LL);
    EXPECT_EQ(q.values.value(QStringLiteral("layer")).value<ObjectID>(), layer);
    EXPECT_EQ(doc.values.value(QStringLiteral("name")), QVariant(QString()))
        << "empty string is not nil";
    EXPECT_EQ(doc.values.value(QStringLiteral("size")).toLongLong(),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(doc.values.value(QStringLiteral("created")).toDateTime(), distantPast);
    EXPECT_EQ(doc.values.value(QStringLiteral("latitude")).toDouble(), -0.125);
    EXPECT_EQ(doc.values.value(QStringLiteral("flag")), QVariant(false)) << "default";
    EXPECT_EQ(doc.values.value(QStringLiteral("number")).toLongLong(), 0) << "default";
    EXPECT_FALSE(doc.values.contains(QStringLiteral("scratch"))) << "transient";
    EXPECT_FALSE(l.values.contains(QStringLiteral("layer"))) << "nil to-one is absent";

    FetchRequest request(QStringLiteral("Quotation"), {},
                         { SortDescriptor(QStringLiteral("number")) });
    request.propertiesToFetch
        = { QStringLiteral("locator"), QStringLiteral("layer.document"), QStringLiteral("layer") };
    const auto projected = store->fetchRows(request, &error);
    ASSERT_TRUE(projected) << error.debugDescription().toStdString();
    ASSERT_EQ(projected->size(), 2);
    EXPECT_TRUE(projected->at(0).values.isEmpty()) << "the loose quotation has none of them";
    EXPECT_EQ(projected->at(1).values.value(QStringLiteral("layer.document")).value<ObjectID>(),
              document);
    EXPECT_EQ(projected->at(1).values.value(QStringLiteral("locator")), QVariant(bytes));
    EXPECT_EQ(projected->at(1).values.size(), 3);
}

struct URICase
{
    const char *name;
    QString uri;
};

void PrintTo(const URICase &c, std::ostream *os)
{
    *os << c.name;
}

class ObjectIDURIs : public ::testing::TestWithParam<URICase>
{
};

TEST_P(ObjectIDURIs, ForeignFormsGiveNullIDs)
{
    EXPECT_TRUE(ObjectID::fromURIRepresentation(QUrl(GetParam().uri), model()).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectIDURIs,
    ::testing::Values(
        URICase { "OtherScheme",
                  QStringLiteral("http://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/p1") },
        URICase { "NoUUID", QStringLiteral("x-tavrel-store://store/Document/p1") },
        URICase {
            "UnknownEntity",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Nothing/p1") },
        URICase {
            "NoKeyPrefix",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/1") },
        URICase {
            "KeyNotANumber",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/px") },
        URICase {
            "KeyZero",
            QStringLiteral("x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/p0") },
        URICase { "ExtraPath",
                  QStringLiteral(
                      "x-tavrel-store://6ba7b810-9dad-11d1-80b4-00c04fd430c8/Document/p1/x") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ObjectID, RoundTripsItsURIAndMatchesAcrossItsTree)
{
    const QUuid store = QUuid::createUuid();
    const ObjectID link(model().entityNamed(QStringLiteral("CodeLink")), 42, store);
    EXPECT_EQ(link.uriRepresentation().toString(),
              QStringLiteral("x-tavrel-store://") + store.toString(QUuid::WithoutBraces)
                  + QStringLiteral("/CodeLink/p42"));
    const ObjectID parsed = ObjectID::fromURIRepresentation(link.uriRepresentation(), model());
    EXPECT_EQ(parsed, link);
    EXPECT_EQ(parsed.entityName(), QStringLiteral("CodeLink"));
    // A to-one to the abstract Link names the super-entity; it is the same row.
    const ObjectID viaSuper(model().entityNamed(QStringLiteral("Link")), 42, store);
    EXPECT_EQ(viaSuper, link);
    EXPECT_EQ(qHash(viaSuper), qHash(link));
    EXPECT_NE(ObjectID(model().entityNamed(QStringLiteral("Code")), 42, store), link);
    EXPECT_NE(ObjectID(model().entityNamed(QStringLiteral("CodeLink")), 42, QUuid::createUuid()),
              link);
}

} // namespace
