/*
 * Keeps one process-wide table from entity type and key to a getter and its dependency paths, and
 * answers the data model's questions about derived keys from it. Registration locks the table
 * exclusively and lookups share the lock. Lookups work on a copied entry, so a getter runs after
 * the lock is released. install() gives the lookup functions to the model, then runs the key
 * registration and the query engine's installation.
 */
#include "Presentation/VKTPresentationModelHooks.h"

#include "Presentation/VKTEntityKindViewKeys.h"
#include "Presentation/VKTPresentationQueryHooks.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/VKTPresentationHooks.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace {

struct DerivedKey
{
    VKTPresentationKeys::Getter getter;
    QStringList dependencies;
};

struct KeyTable
{
    std::shared_mutex mutex;
    QHash<VKTEntityType, QHash<QString, DerivedKey>> keys;
};

// The static is built on the first call, so the table exists however early a registration comes.
KeyTable &keyTable()
{
    static KeyTable table;
    return table;
}

// Returns a copy, because a pointer into the hash could dangle once the lock is gone and another
// registration changes the table.
std::optional<DerivedKey> derivedKey(const VKTEntity &entity, const QString &key)
{
    KeyTable &table = keyTable();
    const std::shared_lock lock(table.mutex);
    const auto type = table.keys.constFind(entity.entityType());
    if (type == table.keys.constEnd())
        return std::nullopt;
    const auto found = type->constFind(key);
    if (found == type->constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

namespace VKTPresentationKeys {

void registerKey(VKTEntityType entityType, const QString &key, Getter getter,
                 const QStringList &dependencies)
{
    KeyTable &table = keyTable();
    const std::unique_lock lock(table.mutex);
    // The first key of a type creates its inner table; registering a key again replaces getter and
    // dependencies together.
    table.keys[entityType].insert(key, DerivedKey { std::move(getter), dependencies });
}

bool answersKey(const VKTEntity &entity, const QString &key)
{
    const std::optional<DerivedKey> found = derivedKey(entity, key);
    // An entry with an empty getter counts as unanswered, although its dependencies are still
    // reported.
    return found && found->getter;
}

QVariant valueForKey(const VKTEntity &entity, const QString &key)
{
    const std::optional<DerivedKey> found = derivedKey(entity, key);
    // No lock is held here, so a getter may itself read other derived keys without locking the
    // mutex twice on one thread.
    return found && found->getter ? found->getter(entity) : QVariant();
}

QStringList keyPathsForValuesAffectingKey(const VKTEntity &entity, const QString &key)
{
    const std::optional<DerivedKey> found = derivedKey(entity, key);
    return found ? found->dependencies : QStringList();
}

} // namespace VKTPresentationKeys

namespace VKTPresentationModelHooks {

void install()
{
    VKTPresentationHooks hooks;
    hooks.answersKey = &VKTPresentationKeys::answersKey;
    hooks.valueForKey = &VKTPresentationKeys::valueForKey;
    hooks.keyPathsForValuesAffectingKey = &VKTPresentationKeys::keyPathsForValuesAffectingKey;
    VKTModelPresentationHooks::install(hooks);
    VKTEntityKindViewKeys::registerKeys();
    VKTPresentationQueryHooks::install();
}

} // namespace VKTPresentationModelHooks
