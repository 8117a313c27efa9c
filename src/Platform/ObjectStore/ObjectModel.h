#pragma once

#include "Platform/ObjectStore/EntityDescription.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {

class ManagedObject;

// Makes a new, not yet inserted object of an entity's class. The caller owns the result.
using ManagedObjectFactory = std::function<ManagedObject *(const EntityDescription &entity)>;

/*!
    \brief An object model: the entities of one model version, in model order.

    Built with Platform::ObjectModelBuilder; immutable afterwards except for the class registry.
    Copies are cheap and share the entities, so `const EntityDescription *` taken from one copy
    stays valid while any copy lives. A default-constructed model is null.

    The version hash identifies the stored shape (entities, their inheritance, stored attributes
    with their kinds, relationships with their cardinality, ordering and inverses); defaults,
    optionality, delete rules and transient attributes do not change it. A store records it and
    opens only with a model of the same hash, unless a migration is given.

    The class registry maps entity names to class names and factories per model, since two
    models may both have an entity of one name with different classes. It may be filled from any
    thread (guarded by a mutex).
*/
class ObjectModel
{
public:
    ObjectModel();

    bool isNull() const { return !d; }
    QString name() const;
    // The version identifiers of this model version (strings; callers may read them as integers).
    QSet<QString> versionIdentifiers() const;
    // SHA-256 of the stored shape, 32 bytes.
    QByteArray versionHash() const;

    // All entities in model order (declaration order).
    QList<const EntityDescription *> entities() const;
    const EntityDescription *entityNamed(const QString &name) const;
    QStringList entityNames() const;

    void registerClass(const QString &entityName, const QString &className,
                       const ManagedObjectFactory &factory = {});
    // The registered class name; else the entity's declared class name; empty for no entity.
    QString classNameForEntity(const QString &entityName) const;
    ManagedObjectFactory factoryForEntity(const QString &entityName) const;
    // Changes with every registerClass(): a factory read from the registry stands while this
    // answers the same.
    quint64 registryGeneration() const;
    // The entity whose class is \a className, or null.
    const EntityDescription *entityForClassName(const QString &className) const;

    // The first model of \a models whose identifiers contain \a identifier; a null model if none.
    static ObjectModel modelWithVersionIdentifier(const QList<ObjectModel> &models,
                                                  const QString &identifier);

    bool operator==(const ObjectModel &other) const { return d == other.d; }
    bool operator!=(const ObjectModel &other) const { return d != other.d; }

private:
    friend class ObjectModelBuilder;
    struct Data;
    std::shared_ptr<Data> d;
};

} // namespace Platform
