#pragma once

// A store in a temporary folder over the test model, with helpers that build change sets in
// one line per object.

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace StoreTest {

class StoreFixture
{
public:
    StoreFixture();

    QString storePath() const { return m_folder.filePath(QStringLiteral("Test.store")); }
    QString folderPath() const { return m_folder.path(); }
    // Opens (creating) the store at storePath() over the test model; fails the test on error.
    std::unique_ptr<Platform::SQLiteStore> openStore(const Platform::SQLiteStoreOptions &options
                                                     = {});

    // Queues an insert into \a changes with a freshly allocated ID and returns that ID.
    Platform::ObjectID insert(Platform::SQLiteStore &store, Platform::StoreChangeSet &changes,
                              const QString &entity, const Platform::StoreValues &values);

private:
    QTemporaryDir m_folder;
};

QVariant ids(const QList<Platform::ObjectID> &list);
QVariant id(const Platform::ObjectID &objectID);

} // namespace StoreTest
