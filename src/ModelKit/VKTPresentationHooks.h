#pragma once

#include <QStringList>
#include <QVariant>

class VKTEntity;

/*!
    \brief What the data model asks of the presentation, which sits above it: the derived keys
    that lists read from entities by key path ("displayName", "iconImage" and the others). The
    model declares the hooks and forwards to them, the presentation installs them
    (VKTPresentationModelHooks::install(), called by whoever starts the application and by the
    presentation suite's test environment).

    Every hook may be null (nothing installed): the model then answers its own keys only.

    \note Thread: install before any object context is used; the hooks are read on each
    context's queue.
*/
struct VKTPresentationHooks
{
    // Whether \a entity answers the derived key \a key.
    bool (*answersKey)(const VKTEntity &entity, const QString &key) = nullptr;
    // The value of the derived key \a key of \a entity (called only when answersKey() holds).
    QVariant (*valueForKey)(const VKTEntity &entity, const QString &key) = nullptr;
    // The key paths whose changes change the derived key \a key of \a entity.
    QStringList (*keyPathsForValuesAffectingKey)(const VKTEntity &entity, const QString &key)
        = nullptr;
};

namespace VKTModelPresentationHooks {

void install(const VKTPresentationHooks &hooks);
// The installed hooks; all null before install().
VKTPresentationHooks installed();

} // namespace VKTModelPresentationHooks
