// Opening a store of an older model version through a migration.
//
// The store starts on the test model with documents, a quotation with a rating and entities the
// next version drops. The cases check what a lightweight migration must do (defaults on existing
// rows, dropped columns and tables, the new version recorded), that a custom step sees the old
// values and writes through the ordinary save, and that a failing step or a missing source
// model leaves the store exactly as it was, still openable with its own model.

#include "StoreFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QFile>

#include <algorithm>

using namespace Platform;
using namespace StoreTest;

namespace {

// Each test starts from a store written and closed with the old model. The members keep what is
// needed to find the same rows again after a migration: the IDs and the UUID of the store.
class StoreMigration : public ::testing::Test, public StoreFixture
{
protected:
    // Also called directly by the table test for each of its cases, so it must set every member
    // anew and rely on nothing but an absent store file.
    void SetUp() override
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        StoreChangeSet changes;
        m_document = insert(*store, changes, QStringLiteral("Document"),
                            { { QStringLiteral("name"), QStringLiteral("doc") } });
        const ObjectID layer = insert(*store, changes, QStringLiteral("Layer"),
                                      { { QStringLiteral("document"), id(m_document) } });
        // The rating is the value the custom step later reads back as a legacy value; 2.5 is exact
        // in binary, so it can be compared with ==.
        m_quotation
            = insert(*store, changes, QStringLiteral("Quotation"),
                     { { QStringLiteral("layer"), id(layer) }, { QStringLiteral("rating"), 2.5 } });
        insert(*store, changes, QStringLiteral("Tag"),
               { { QStringLiteral("name"), QStringLiteral("t") } });
        Error error;
        ASSERT_TRUE(store->save(changes, nullptr, &error))
            << error.debugDescription().toStdString();
        // Taken while the store is open, because IDs for the migrated store are built by hand from
        // entity, key and UUID.
        m_uuid = store->storeUUID();
    }

    // Offers two source models, so the opening has to pick the one that fits the store and pass
    // over nextModel(), which is the target. Without a step the migration is a purely lightweight
    // one.
    SQLiteStoreOptions migrating(std::function<bool(StoreMigrationContext &, Error *)> step = {})
    {
        SQLiteStoreOptions options;
        options.migrationSourceModels = { nextModel(), model() };
        options.migrationStep = std::move(step);
        return options;
    }

    // These IDs belong to the old model's entities. After a migration their keys are combined with
    // the entity of the new model.
    ObjectID m_document;
    ObjectID m_quotation;
    QUuid m_uuid;
};

TEST_F(StoreMigration, LightweightMigrationAddsDefaultsAndDropsWhatIsGone)
{
    Error error;
    auto store = SQLiteStore::open(storePath(), nextModel(), migrating(), &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    // The UUID is part of every object ID, so a new one would orphan the IDs held elsewhere.
    EXPECT_EQ(store->storeUUID(), m_uuid);
    EXPECT_EQ(store->metadata().value(StoreModelVersionIdentifiersKey).toStringList(),
              QStringList { QStringLiteral("2") });
    // Same key and UUID as before, but the entity comes from the next model: the row must have
    // kept its key through the migration.
    const auto rows = store->rowsForObjectIDs({ ObjectID(
        nextModel().entityNamed(QStringLiteral("Document")), m_document.key(), m_uuid) });
    ASSERT_TRUE(rows && rows->size() == 1);
    // SetUp() stored no pageCount, so the 7 has to come from the migration filling in a default on
    // an existing row.
    EXPECT_EQ(rows->first().values.value(QStringLiteral("pageCount")).toLongLong(), 7);
    EXPECT_EQ(rows->first().values.value(QStringLiteral("name")), QStringLiteral("doc"));
    EXPECT_TRUE(store->checkIntegrity(&error));
    // Closes the migrated store, so that the two openings below start from the file alone.
    store.reset();

    // Reopens with the new model directly; the old model no longer fits.
    EXPECT_TRUE(SQLiteStore::open(storePath(), nextModel(), {}, &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(SQLiteStore::open(storePath(), model(), {}, &error));
    EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
}

TEST_F(StoreMigration, CustomStepReadsOldValuesAndSavesNewOnes)
{
    // Filled by the step, which runs inside open(); it can be checked once open() has returned.
    QVariant seen;
    const auto step = [&](StoreMigrationContext &context, Error *error) {
        EXPECT_EQ(context.sourceModel(), model());
        // The ID is built on the entity of the store being migrated, not on the one m_quotation
        // carries, which is from the old model.
        const ObjectID quotation(context.store().model().entityNamed(QStringLiteral("Quotation")),
                                 m_quotation.key(), m_uuid);
        seen = context.legacyValue(quotation, QStringLiteral("rating"));
        // Writes the old number as text: rating 2.5 becomes label "2.5". The change set lists
        // inserted, updated and deleted rows in that order, so the row goes in the second place.
        // The result of the save is the result of the step, and a failed save thus fails the
        // migration.
        return context.store().save(
            { {},
              { StoreRow { quotation,
                           { { QStringLiteral("label"), QString::number(seen.toDouble()) } } } },
              {} },
            nullptr, error);
    };
    Error error;
    auto store = SQLiteStore::open(storePath(), nextModel(), migrating(step), &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(seen.toDouble(), 2.5);
    // Fetching by the new label shows that the step's write is in the store that open() returned,
    // not just in the step's own context.
    const auto labels = store->fetchRows(FetchRequest(
        QStringLiteral("Quotation"), *Predicate::parse(QStringLiteral("label == '2.5'"))));
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->size(), 1);
}

TEST_F(StoreMigration, FailedStepLeavesTheStoreAsItWas)
{
    // The whole file is read before the attempt, so that the last line can compare it byte for
    // byte.
    const QByteArray before = [&] {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const auto step = [](StoreMigrationContext &, Error *error) {
        // The result of setError() is what the step returns, and the opening must fail on it.
        return setError(error, Error::make(QStringLiteral("Test"), 1, QStringLiteral("no")));
    };
    Error error;
    EXPECT_FALSE(SQLiteStore::open(storePath(), nextModel(), migrating(step), &error));
    EXPECT_EQ(error.code(), MigrationError);
    // The opening reports its own code and keeps the step's error beneath it, so a caller can
    // still see why the step failed.
    EXPECT_EQ(error.underlyingError().domain(), QStringLiteral("Test"));
    auto store = SQLiteStore::open(storePath(), model(), {}, &error);
    ASSERT_TRUE(store) << error.debugDescription().toStdString();
    EXPECT_EQ(*store->countForFetchRequest(FetchRequest(QStringLiteral("Tag"))), 1);
    // The store is closed before the file is read. The comparison then covers both the failed
    // migration and the opening with the old model after it.
    store.reset();
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Two refusals with the same code: first the sources hold just the target model, which does not
// fit the store, then the sources are right but the store is opened read-only.
TEST_F(StoreMigration, NoMatchingSourceModelFailsWith134100)
{
    SQLiteStoreOptions options;
    options.migrationSourceModels = { nextModel() };
    Error error;
    EXPECT_FALSE(SQLiteStore::open(storePath(), nextModel(), options, &error));
    EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
    options = migrating();
    options.readOnly = true;
    EXPECT_FALSE(SQLiteStore::open(storePath(), nextModel(), options, &error))
        << "read-only never migrates";
    EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
}

// A store of one shape under another identifier: opened as is unless the caller asks to migrate
// between identifiers, then migrated (step run, identifier recorded, progress 0 to 1) only from
// a source of its own identifiers.
TEST_F(StoreMigration, EqualShapesMigrateBetweenIdentifiersOnlyWhenAsked)
{
    // Differs from model() in its identifier but not in its version hash; the next line makes sure
    // of that, since the whole test rests on it.
    const ObjectModel relabelled = modelWithIdentifier(QStringLiteral("2"));
    ASSERT_EQ(relabelled.versionHash(), model().versionHash());
    struct Case
    {
        const char *name;
        bool asked;
        bool readOnly;
        QString sourceIdentifier;
        // False expects open() to refuse with the incompatible-version code.
        bool opens;
        // The identifier found in the file's metadata afterwards, also when the opening was
        // refused.
        QString recorded;
        int steps;
        QString target = QStringLiteral("2"); // the identifier of the model it is opened with
    };
    // The store is at identifier "1" at the start of each case. With "2" as target and asked set,
    // a source labelled "1" runs the step once and records "2", while a source labelled "3" does
    // not describe the store and the opening fails. The last case overrides the target with "1",
    // so there is nothing to migrate although it was asked for.
    const Case cases[] = {
        { "not asked: opens as is", false, false, QStringLiteral("1"), true, QStringLiteral("1"),
          0 },
        { "asked: migrates", true, false, QStringLiteral("1"), true, QStringLiteral("2"), 1 },
        { "asked, no source of its identifier", true, false, QStringLiteral("3"), false,
          QStringLiteral("1"), 0 },
        { "asked, read-only: opens as is", true, true, QStringLiteral("1"), true,
          QStringLiteral("1"), 0 },
        { "asked, already at the model's identifier: opens as is", true, false, QStringLiteral("1"),
          true, QStringLiteral("1"), 0, QStringLiteral("1") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case that migrated leaves the file at identifier "2", so each case gets a new store.
        QFile::remove(storePath());
        SetUp();
        int steps = 0;
        QList<double> progress;
        SQLiteStoreOptions options;
        options.readOnly = c.readOnly;
        options.createIfMissing = false;
        options.migratesOtherIdentifiers = c.asked;
        options.migrationSourceModels = { modelWithIdentifier(c.sourceIdentifier) };
        options.migrationStep = [&](StoreMigrationContext &context, Error *) {
            ++steps;
            EXPECT_EQ(context.sourceModel().versionIdentifiers(),
                      QSet<QString> { c.sourceIdentifier });
            return true;
        };
        options.migrationProgress = [&](double fraction) { progress.append(fraction); };
        // Read after SetUp() and before the opening under test; the inner scope closes the file
        // again.
        QByteArray bytes;
        {
            QFile file(storePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        Error error;
        {
            // The store lives in its own scope, so it is closed before the metadata and the bytes
            // are read from the file.
            auto store
                = SQLiteStore::open(storePath(), modelWithIdentifier(c.target), options, &error);
            ASSERT_EQ(bool(store), c.opens) << error.debugDescription().toStdString();
            if (!store)
                EXPECT_EQ(error.code(), PersistentStoreIncompatibleVersionHashError);
        }
        EXPECT_EQ(steps, c.steps);
        // Reads the metadata by path, without a model, and so works for the refused case as well.
        const auto metadata = SQLiteStore::metadataForStoreAtPath(storePath(), &error);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->value(StoreModelVersionIdentifiersKey).toStringList(),
                  QStringList { c.recorded });
        // Progress may repeat a value but not go back, and has to end at exactly 1. Cases without
        // a migration must not report any.
        if (c.steps) {
            ASSERT_FALSE(progress.isEmpty());
            EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
            EXPECT_EQ(progress.last(), 1.0);
        } else {
            EXPECT_TRUE(progress.isEmpty());
            // Nothing is rewritten.
            QFile file(storePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes);
        }
        // The rows are those of the store before, whatever its label.
        auto reopened = SQLiteStore::open(storePath(), relabelled, {}, &error);
        // Opens under either recorded identifier, because the version hash is the same and no
        // migration is asked for.
        ASSERT_TRUE(reopened);
        EXPECT_EQ(*reopened->countForFetchRequest(FetchRequest(QStringLiteral("Document"))), 1);
    }
}

} // namespace
