/*
 * Derives one result type from a stored object, or from a list of them. The entity type picks the
 * branch: a link is asked for its type directly, a relation or group goes through
 * currentOrSavedNumber() and then its backup value, and any other entity is classified by its
 * entity type alone. The list function runs the single-object function on its elements and gives
 * up at the first difference.
 */
#include "ModelKit/Model/VKTResultTypeOfEntity.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// The attribute's value, else its last saved value; nothing when both are nil.
std::optional<quint64> currentOrSavedNumber(const Platform::ManagedObject &object,
                                            const QString &key)
{
    QVariant value = object.value(key);
    if (!value.isValid())
        value = object.committedValues({ key }).value(key);
    if (!value.isValid())
        return std::nullopt;
    // Keeps the low 16 bits as a signed number and sign-extends them, so negative types survive
    // the unsigned return type: a stored 65535 becomes -1 and is returned as 18446744073709551615,
    // while 3 stays 3.
    return quint64(qint64(qint16(value.toLongLong())));
}

QString describe(const Platform::ManagedObject *object)
{
    return u"0x%1(%2)"_s.arg(QString::number(quintptr(object), 16),
                             object->objectID().uriRepresentation().toString());
}

} // namespace

VKTResultType VKTResultTypeFromEntity(const Platform::ManagedObject *object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(object);
    TAVREL_PARAMETER_ASSERT(entity);
    switch (entity->entityType()) {
    case VKTEntityTypeLink:
        // The static_cast is unchecked, so an entity that reports VKTEntityTypeLink has to be a
        // VKTLink.
        return VKTResultTypeWithLinkType(static_cast<const VKTLink *>(entity)->linkType());
    case VKTEntityTypeRelation: {
        std::optional<quint64> type = currentOrSavedNumber(*entity, u"relationType"_s);
        // Tests for a missing value, not for zero: a stored 0 counts as an answer and keeps the
        // backup from being read.
        if (!type) {
            if (const auto *relation = dynamic_cast<const VKTRelation *>(entity);
                relation && relation->relationTypeBackup().isValid())
                type = relation->relationTypeBackupValue();
        }
        TAVREL_SOFT_ASSERT_MSG(
            type.has_value(),
            u"Unable to determine relation type of entity: %1"_s.arg(describe(entity)), {});
        return VKTResultTypeWithRelationType(type.value_or(0));
    }
    case VKTEntityTypeGroup: {
        std::optional<quint64> type = currentOrSavedNumber(*entity, u"itemEntityType"_s);
        if (!type) {
            if (const auto *group = dynamic_cast<const VKTEntityGroup *>(entity);
                group && group->itemEntityTypeBackup().isValid())
                type = group->itemEntityTypeBackupValue();
        }
        TAVREL_SOFT_ASSERT_MSG(
            type.has_value(),
            u"Unable to determine item entity type of entity: %1"_s.arg(describe(entity)), {});
        return VKTResultTypeWithItemEntityType(type.value_or(0));
    }
    default:
        return VKTResultTypeWithEntityType(entity->entityType());
    }
}

VKTResultType VKTResultTypeFromEntities(const QList<Platform::ManagedObject *> &entities)
{
    if (entities.isEmpty())
        return VKTResultTypeUnknown;
    const VKTResultType first = VKTResultTypeFromEntity(entities.first());
    for (const Platform::ManagedObject *entity : entities) {
        if (!VKTResultTypeEquals(VKTResultTypeFromEntity(entity), first))
            return VKTResultTypeUnknown;
    }
    return first;
}
