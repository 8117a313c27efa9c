/*
 * Answers questions about a model from data that its copies share, giving empty or null results
 * when the model is null. Entities are handed out as plain pointers owned by that shared data.
 * Class names and factories sit in a registry that can change later, so its readers and writers
 * take its mutex, and a counter tells callers when something they read earlier may be out of date.
 */
#include "Platform/ObjectStore/ObjectModel.h"

#include "Platform/ObjectStore/ObjectModel_p.h"

#include <QMutexLocker>

namespace Platform {

ObjectModel::ObjectModel() = default;

QString ObjectModel::name() const
{
    return d ? d->name : QString();
}

QSet<QString> ObjectModel::versionIdentifiers() const
{
    return d ? d->versionIdentifiers : QSet<QString>();
}

QByteArray ObjectModel::versionHash() const
{
    return d ? d->versionHash : QByteArray();
}

QList<const EntityDescription *> ObjectModel::entities() const
{
    QList<const EntityDescription *> result;
    if (!d)
        return result;
    result.reserve(qsizetype(d->entities.size()));
    for (const auto &entity : d->entities)
        result += entity.get();
    return result;
}

const EntityDescription *ObjectModel::entityNamed(const QString &name) const
{
    return d ? d->entitiesByName.value(name) : nullptr;
}

QStringList ObjectModel::entityNames() const
{
    QStringList names;
    for (const EntityDescription *entity : entities())
        names += entity->name();
    return names;
}

void ObjectModel::registerClass(const QString &entityName, const QString &className,
                                const ManagedObjectFactory &factory)
{
    if (!d)
        return;
    QMutexLocker locker(&d->registryMutex);
    d->registry.insert(entityName, { className, factory });
    // Raised after the insert and still under the lock, so a thread that sees the new count and
    // then asks for a factory gets the new entry. Registering an entity again replaces its class
    // and factory together.
    d->registryGeneration.fetch_add(1, std::memory_order_release);
}

QString ObjectModel::classNameForEntity(const QString &entityName) const
{
    const EntityDescription *entity = entityNamed(entityName);
    if (!entity)
        return QString();
    QMutexLocker locker(&d->registryMutex);
    const auto it = d->registry.constFind(entityName);
    // A registered name wins over the declared one. A name registered for an entity the model
    // lacks is not reported, since the check above returns first.
    return it != d->registry.cend() ? it->className : entity->managedObjectClassName();
}

ManagedObjectFactory ObjectModel::factoryForEntity(const QString &entityName) const
{
    if (!d)
        return {};
    QMutexLocker locker(&d->registryMutex);
    const auto it = d->registry.constFind(entityName);
    // The result may be empty even for a registered entity, because a class name can be registered
    // without a factory. It is a copy, so the caller runs it outside the lock.
    return it != d->registry.cend() ? it->factory : ManagedObjectFactory();
}

quint64 ObjectModel::registryGeneration() const
{
    return d ? d->registryGeneration.load(std::memory_order_acquire) : 0;
}

const EntityDescription *ObjectModel::entityForClassName(const QString &className) const
{
    // Goes through the entities in model order and locks the registry for each one. If two
    // entities share a class, the one declared first is returned.
    for (const EntityDescription *entity : entities()) {
        if (classNameForEntity(entity->name()) == className)
            return entity;
    }
    return nullptr;
}

ObjectModel ObjectModel::modelWithVersionIdentifier(const QList<ObjectModel> &models,
                                                    const QString &identifier)
{
    for (const ObjectModel &model : models) {
        if (model.versionIdentifiers().contains(identifier))
            return model;
    }
    return ObjectModel();
}

} // namespace Platform
