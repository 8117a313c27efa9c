#pragma once

#include <QString>

#include <memory>

namespace Platform {
class EntityDescription;
class ManagedObject;
} // namespace Platform

// The kinds of difference a merge records between an object of the project merged in (the
// source) and its partner in the open project (the target).
enum VKTObjectChangeType : quint64 {
    VKTObjectChangeTypeInsertion = 0,
    VKTObjectChangeTypeDeletion = 1,
    VKTObjectChangeTypeName = 2,
    VKTObjectChangeTypeNumber = 3,
    VKTObjectChangeTypeContent = 4,
    VKTObjectChangeTypeComment = 5,
    VKTObjectChangeTypeGeoLocation = 6,
    VKTObjectChangeTypeLocator = 7,
    VKTObjectChangeTypeFirstLocator = 8,
    VKTObjectChangeTypeSecondLocator = 9,
    VKTObjectChangeTypeColor = 10,
    VKTObjectChangeTypeQuery = 11,
    VKTObjectChangeTypeMembers = 12,
    VKTObjectChangeTypeNodeLayout = 13,
    VKTObjectChangeTypeRelation = 14,
    VKTObjectChangeTypeDirection = 15,
    VKTObjectChangeTypeLayoutDirection = 16,
    VKTObjectChangeTypeLineStyle = 17,
    VKTObjectChangeTypeLineWidth = 18,
    VKTObjectChangeTypeShortName = 19,
    VKTObjectChangeTypeSymbolicName = 20,
    VKTObjectChangeTypeFormalType = 21,
    VKTObjectChangeTypeWordListType = 22,
    VKTObjectChangeTypeWordEnabled = 23,
    VKTObjectChangeTypeWordText = 24,
    VKTObjectChangeTypeRegularExpression = 25,
    VKTObjectChangeTypeWordComment = 26,
};

class VKTObjectChange;
using VKTObjectChangePtr = std::shared_ptr<VKTObjectChange>;

/*!
    \brief One difference a merge found: its type, the entity of the changed kind (from the
    source project's model), the source object and the target object.

    An insertion has no target object until the merge creates it; a deletion has no source
    object (reserved: nothing records one). The objects are not owned: they live in their
    contexts, which outlive the merge's use of them; the merge clears the source object once
    the source store is closed.
*/
class VKTObjectChange
{
public:
    // Hard assertions on a missing entity or object ("entityDescription", "sourceObject",
    // "targetObject").
    [[nodiscard]] static VKTObjectChangePtr
    insertionWithEntityDescription(const Platform::EntityDescription *entityDescription,
                                   Platform::ManagedObject *sourceObject);
    [[nodiscard]] static VKTObjectChangePtr
    deletionWithEntityDescription(const Platform::EntityDescription *entityDescription,
                                  Platform::ManagedObject *targetObject);
    [[nodiscard]] static VKTObjectChangePtr
    changeWithEntityDescription(const Platform::EntityDescription *entityDescription,
                                Platform::ManagedObject *sourceObject,
                                Platform::ManagedObject *targetObject, quint64 type);

    const Platform::EntityDescription *entityDescription() const { return m_entityDescription; }
    void setEntityDescription(const Platform::EntityDescription *entity)
    {
        m_entityDescription = entity;
    }
    Platform::ManagedObject *sourceObject() const { return m_sourceObject; }
    void setSourceObject(Platform::ManagedObject *object) { m_sourceObject = object; }
    Platform::ManagedObject *targetObject() const { return m_targetObject; }
    void setTargetObject(Platform::ManagedObject *object) { m_targetObject = object; }
    quint64 type() const { return m_type; }
    void setType(quint64 type) { m_type = type; }

    // "Added %@(%@)" (entity name, source object's ID), "Deleted %@(%@)" (target object's ID),
    // else "Changed %@(%@).%lu" with the source object's ID and the type number.
    QString description() const;

private:
    const Platform::EntityDescription *m_entityDescription = nullptr;
    Platform::ManagedObject *m_sourceObject = nullptr;
    Platform::ManagedObject *m_targetObject = nullptr;
    quint64 m_type = VKTObjectChangeTypeInsertion;
};
