/*
 * Builds a coordinator with one SQLite store, makes contexts that reach it, and turns change
 * notifications into sets of names. The constructor runs useModel() first, since the other
 * factories read the objectModel and coordinator it sets. Contexts from makeContext() share the
 * coordinator, while those from makeChild() reach the store through their parent, so a child's
 * changes are stored only once the parent saves too.
 */
#include "ContextFixture.h"

#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"

#include <algorithm>

using namespace Platform;

namespace StoreTest {

QString label(ManagedObject *object)
{
    if (object->entity().hasAttribute(QStringLiteral("name"))) {
        const QString name = object->stringValue(QStringLiteral("name"));
        if (!name.isEmpty())
            return name;
    }
    // An empty name ends up here as well as an entity that has no such attribute.
    return object->entityName();
}

ChangeRecorder::ChangeRecorder(const ManagedObjectContext *context, const QString &name)
{
    // The handler captures this, so the registration must not outlast the recorder; the destructor
    // ends it through the token.
    m_token = NotificationCenter::defaultCenter().addObserver(
        name, context, [this](const Notification &notification) {
            notifications.append(notification);
            ChangeRecord record;
            // Sets merge equal labels: two unnamed objects of one entity leave a single entry, so
            // a set's size is not an object count.
            const auto collect = [&](const QString &key, QSet<QString> &into) {
                for (ManagedObject *object : objectsInNotification(notification, key))
                    into.insert(label(object));
            };
            collect(NSInsertedObjectsKey, record.inserted);
            collect(NSUpdatedObjectsKey, record.updated);
            collect(NSDeletedObjectsKey, record.deleted);
            records.append(record);
        });
}

ChangeRecorder::~ChangeRecorder()
{
    NotificationCenter::defaultCenter().removeObserver(m_token);
}

ContextFixture::ContextFixture()
{
    useModel(model());
}

void ContextFixture::useModel(const ObjectModel &model)
{
    context.reset();
    coordinator.reset();
    // The model must be in place before makeCoordinator(), which reads objectModel.
    objectModel = model;
    coordinator = makeCoordinator();
    context = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::MainQueue);
    context->setPersistentStoreCoordinator(coordinator);
}

std::shared_ptr<PersistentStoreCoordinator>
ContextFixture::makeCoordinator(const SQLiteStoreOptions &options)
{
    auto made = std::make_shared<PersistentStoreCoordinator>(objectModel);
    Error error;
    // A failed expectation marks the test failed but does not stop it, so the coordinator is
    // returned even without its store.
    EXPECT_TRUE(made->addPersistentStore(SQLiteStoreType, storePath(), options, &error))
        << error.debugDescription().toStdString();
    return made;
}

std::shared_ptr<ManagedObjectContext>
ContextFixture::makeContext(ManagedObjectContext::ConcurrencyType type)
{
    auto made = ManagedObjectContext::make(type);
    made->setPersistentStoreCoordinator(coordinator);
    return made;
}

std::shared_ptr<ManagedObjectContext>
ContextFixture::makeChild(const std::shared_ptr<ManagedObjectContext> &parent,
                          ManagedObjectContext::ConcurrencyType type)
{
    auto made = ManagedObjectContext::make(type);
    made->setParentContext(parent);
    return made;
}

ManagedObject *ContextFixture::make(ManagedObjectContext &in, const QString &entity,
                                    const QString &name)
{
    ManagedObject *object = in.insertNewObject(entity);
    EXPECT_TRUE(object);
    if (object && !name.isEmpty())
        object->setValue(QStringLiteral("name"), name);
    return object;
}

void ContextFixture::save(ManagedObjectContext &in)
{
    Error error;
    bool saved = false;
    // Runs on the context's own queue and carries the result out, so that the assertion below
    // leaves this method and not just the lambda.
    in.performAndWait([&] { saved = in.save(&error); });
    ASSERT_TRUE(saved) << error.debugDescription().toStdString();
}

QStringList ContextFixture::storedNames(const QString &entity, const QString &predicate)
{
    // A new context has no pending changes of its own, so unsaved work in other contexts stays out
    // of the answer.
    auto fresh = makeContext(ManagedObjectContext::ConcurrencyType::PrivateQueue);
    QStringList names;
    fresh->performAndWait([&] {
        FetchRequest request(entity);
        if (!predicate.isEmpty())
            request.predicate = *Predicate::parse(predicate);
        const auto objects = fresh->fetch(request);
        EXPECT_TRUE(objects);
        for (ManagedObject *object : objects.value_or(QList<ManagedObject *>()))
            names.append(object->stringValue(QStringLiteral("name")));
    });
    // The fetch asks for no order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace StoreTest
