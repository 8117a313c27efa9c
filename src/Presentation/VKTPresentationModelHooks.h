#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QStringList>
#include <QVariant>

#include <functional>

class VKTEntity;

/*!
    Connects the data model to the presentation: installs the model's presentation hooks
    (ModelKit/VKTPresentationHooks.h) with this module's table of derived keys, so that the keys
    lists read by key path ("displayName", "iconImage" and the others) answer. Whoever starts the
    application calls install() once before opening a store; the presentation suite's tests do the
    same.
*/
namespace VKTPresentationModelHooks {

void install();

} // namespace VKTPresentationModelHooks

/*!
    The table of derived keys: per entity type, a key, how to read it and the key paths it depends
    on (observers of the key are told when one of them changes). Keys the entity stores itself are
    never asked here. Register during start-up, before any object context is used; reads take a
    lock, so any thread may read.
*/
namespace VKTPresentationKeys {

using Getter = std::function<QVariant(const VKTEntity &)>;

// Registers (or replaces) \a key for entities of \a entityType.
void registerKey(VKTEntityType entityType, const QString &key, Getter getter,
                 const QStringList &dependencies = {});
bool answersKey(const VKTEntity &entity, const QString &key);
// The value of \a key of \a entity; invalid when the key is not registered for its type.
QVariant valueForKey(const VKTEntity &entity, const QString &key);
QStringList keyPathsForValuesAffectingKey(const VKTEntity &entity, const QString &key);

} // namespace VKTPresentationKeys
