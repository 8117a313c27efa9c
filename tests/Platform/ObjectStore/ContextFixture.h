#pragma once

// A store of the test model behind a coordinator, with a main context over it, and a recorder
// of the change notifications a context posts.

#include "StoreFixture.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QSet>
#include <QString>

#include <memory>

namespace StoreTest {

// What one objects-did-change notification listed, by the objects' "name" values (objects
// without a name by entity name).
struct ChangeRecord
{
    QSet<QString> inserted;
    QSet<QString> updated;
    QSet<QString> deleted;
};

class ChangeRecorder
{
public:
    explicit ChangeRecorder(const Platform::ManagedObjectContext *context,
                            const QString &name
                            = Platform::NSManagedObjectContextObjectsDidChangeNotification);
    ~ChangeRecorder();
    QList<ChangeRecord> records;
    QList<Platform::Notification> notifications;

private:
    Platform::NotificationCenter::ObserverToken m_token = 0;
};

QString label(Platform::ManagedObject *object);

class ContextFixture : public StoreFixture
{
public:
    ContextFixture();

    // Makes the coordinator and the context anew over \a model (classes registered on a model of
    // the test's own, from freshModel(), stay out of the other tests).
    void useModel(const Platform::ObjectModel &model);

    std::shared_ptr<Platform::PersistentStoreCoordinator>
    makeCoordinator(const Platform::SQLiteStoreOptions &options = {});
    std::shared_ptr<Platform::ManagedObjectContext>
    makeContext(Platform::ManagedObjectContext::ConcurrencyType type
                = Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    std::shared_ptr<Platform::ManagedObjectContext>
    makeChild(const std::shared_ptr<Platform::ManagedObjectContext> &parent,
              Platform::ManagedObjectContext::ConcurrencyType type
              = Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);

    // A new object with "name" set (for entities that have it).
    Platform::ManagedObject *make(Platform::ManagedObjectContext &context, const QString &entity,
                                  const QString &name = {});
    void save(Platform::ManagedObjectContext &context);
    // The names of the objects of \a entity that the store holds (a fresh context reads them).
    QStringList storedNames(const QString &entity, const QString &predicate = {});

    Platform::ObjectModel objectModel;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<Platform::ManagedObjectContext> context;
};

} // namespace StoreTest
