#pragma once

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Presentation/VKTPresentationModelHooks.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Registering the derived keys of one entity kind.

// The entity as the kind's class; the table calls a getter only for entities of its type.
template<class Kind> Kind &entityKindViewKind(const VKTEntity &entity)
{
    return const_cast<Kind &>(static_cast<const Kind &>(entity));
}

template<class Kind, class Getter>
void entityKindViewRegister(VKTEntityType type, const QString &key, Getter getter,
                            QStringList (*dependencies)(const QString &))
{
    VKTPresentationKeys::registerKey(
        type, key,
        [getter](const VKTEntity &entity) {
            return QVariant::fromValue(getter(entityKindViewKind<Kind>(entity)));
        },
        dependencies(key));
}
