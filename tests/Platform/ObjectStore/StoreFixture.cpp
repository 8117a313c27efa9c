/*
 * Opens stores at one path in the fixture's own temporary folder, so reopening finds the same
 * file, and gathers new rows in a change set that the caller must apply.
 */
#include "StoreFixture.h"

#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

using namespace Platform;

namespace StoreTest {

// QTemporaryDir replaces the X's with unique characters and deletes the folder when the fixture is
// destroyed.
StoreFixture::StoreFixture()
    : m_folder(TavrelTest::sandboxPath() + QStringLiteral("/store-XXXXXX"))
{ }

std::unique_ptr<SQLiteStore> StoreFixture::openStore(const SQLiteStoreOptions &options)
{
    Error error;
    std::unique_ptr<SQLiteStore> store = SQLiteStore::open(storePath(), model(), options, &error);
    // A failed expectation doesn't return, so callers can still receive null.
    EXPECT_TRUE(store) << error.debugDescription().toStdString();
    return store;
}

ObjectID StoreFixture::insert(SQLiteStore &store, StoreChangeSet &changes, const QString &entity,
                              const StoreValues &values)
{
    Error error;
    const QList<ObjectID> allocated = store.allocateObjectIDs(entity, 1, &error);
    EXPECT_EQ(allocated.size(), 1) << error.debugDescription().toStdString();
    // The expectation above doesn't stop the test, and first() needs a non-empty list.
    if (allocated.isEmpty())
        return ObjectID();
    changes.insertedRows += StoreRow { allocated.first(), values };
    return allocated.first();
}

QVariant ids(const QList<ObjectID> &list)
{
    // Holds one typed list, not a QVariantList with an element per ID.
    return QVariant::fromValue(list);
}

QVariant id(const ObjectID &objectID)
{
    return QVariant::fromValue(objectID);
}

} // namespace StoreTest
