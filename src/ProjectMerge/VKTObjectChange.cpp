/*
 * Builds the records of single merge differences and renders them as text. The three factories
 * check their arguments and then share one helper, which fills a default-constructed record
 * through its setters. Which object pointers are set depends on the kind of change, and the
 * description picks the object it names by the same kind.
 */
#include "ProjectMerge/VKTObjectChange.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"

namespace {

// Checks nothing itself, since a null source or target is legitimate here: an insertion passes no
// target, a deletion no source. The callers assert what their kind requires.
VKTObjectChangePtr makeObjectChange(const Platform::EntityDescription *entity,
                                    Platform::ManagedObject *source,
                                    Platform::ManagedObject *target, quint64 type)
{
    auto change = std::make_shared<VKTObjectChange>();
    change->setEntityDescription(entity);
    change->setSourceObject(source);
    change->setTargetObject(target);
    change->setType(type);
    return change;
}

// Accepts null, so a change can still be described after its source object was cleared.
QString objectIdentifierOf(const Platform::ManagedObject *object)
{
    return object ? object->objectID().uriRepresentation().toString() : QStringLiteral("(null)");
}

} // namespace

VKTObjectChangePtr VKTObjectChange::insertionWithEntityDescription(
    const Platform::EntityDescription *entityDescription, Platform::ManagedObject *sourceObject)
{
    TAVREL_PARAMETER_ASSERT(entityDescription);
    TAVREL_PARAMETER_ASSERT(sourceObject);
    return makeObjectChange(entityDescription, sourceObject, nullptr, VKTObjectChangeTypeInsertion);
}

VKTObjectChangePtr
VKTObjectChange::deletionWithEntityDescription(const Platform::EntityDescription *entityDescription,
                                               Platform::ManagedObject *targetObject)
{
    TAVREL_PARAMETER_ASSERT(entityDescription);
    TAVREL_PARAMETER_ASSERT(targetObject);
    return makeObjectChange(entityDescription, nullptr, targetObject, VKTObjectChangeTypeDeletion);
}

VKTObjectChangePtr
VKTObjectChange::changeWithEntityDescription(const Platform::EntityDescription *entityDescription,
                                             Platform::ManagedObject *sourceObject,
                                             Platform::ManagedObject *targetObject, quint64 type)
{
    // The type is stored unchecked; passing 0 or 1 would make description() report an addition or
    // a deletion.
    TAVREL_PARAMETER_ASSERT(entityDescription);
    TAVREL_PARAMETER_ASSERT(sourceObject);
    TAVREL_PARAMETER_ASSERT(targetObject);
    return makeObjectChange(entityDescription, sourceObject, targetObject, type);
}

QString VKTObjectChange::description() const
{
    // A default-constructed change has no entity; its name is then left empty.
    const QString entity = m_entityDescription ? m_entityDescription->name() : QString();
    switch (m_type) {
    case VKTObjectChangeTypeInsertion:
        return QStringLiteral("Added %1(%2)").arg(entity, objectIdentifierOf(m_sourceObject));
    case VKTObjectChangeTypeDeletion:
        return QStringLiteral("Deleted %1(%2)").arg(entity, objectIdentifierOf(m_targetObject));
    // Type 4, for example, ends the text in ".4".
    default:
        return QStringLiteral("Changed %1(%2).%3")
            .arg(entity, objectIdentifierOf(m_sourceObject))
            .arg(m_type);
    }
}
