#pragma once

#include "Platform/ObjectStore/AttributeDescription.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/RelationshipDescription.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace Platform {

class ObjectModel;

/*!
    \brief One entity of an object model: its attributes and relationships, its place in the
    inheritance tree.

    Owned by its Platform::ObjectModel; pointers to it stay valid while a copy of that model lives.
    Attributes and relationships include the inherited ones, super-entity's first, then in
    declaration order. Sub-entities share the table of their hierarchy's root entity.
*/
class EntityDescription
{
public:
    const QString &name() const { return m_name; }
    // The class that stands for this entity's objects (the registry key); the entity name if none.
    const QString &managedObjectClassName() const { return m_className; }
    bool isAbstract() const { return m_abstract; }
    const EntityDescription *superentity() const { return m_superentity; }
    const QList<const EntityDescription *> &subentities() const { return m_subentities; }
    // The top of this entity's inheritance tree (itself when it has no super-entity).
    const EntityDescription *rootEntity() const;
    // True when this entity is \a other or inherits from it.
    bool isKindOfEntity(const EntityDescription *other) const;
    // This entity and every entity below it, depth first.
    QList<const EntityDescription *> entityAndSubentities() const;
    // Position in the model's entity list.
    int index() const { return m_index; }

    const std::vector<AttributeDescription> &attributes() const { return m_attributes; }
    const std::vector<RelationshipDescription> &relationships() const { return m_relationships; }
    const AttributeDescription *attributeNamed(const QString &name) const;
    const RelationshipDescription *relationshipNamed(const QString &name) const;
    bool hasAttribute(const QString &name) const { return attributeNamed(name) != nullptr; }
    bool hasRelationship(const QString &name) const { return relationshipNamed(name) != nullptr; }
    bool hasProperty(const QString &name) const
    {
        return hasAttribute(name) || hasRelationship(name);
    }
    QStringList attributeNames() const;
    QStringList relationshipNames() const;

private:
    friend class ObjectModelBuilder;
    friend class ObjectID;

    QString m_name;
    QString m_className;
    QString m_superentityName;
    bool m_abstract = false;
    int m_index = 0;
    const EntityDescription *m_superentity = nullptr;
    QList<const EntityDescription *> m_subentities;
    std::vector<AttributeDescription> m_attributes;
    std::vector<RelationshipDescription> m_relationships;
    QHash<QString, int> m_attributeIndex;
    QHash<QString, int> m_relationshipIndex;
    // The names that the IDs of this entity share, interned when the model is built.
    const ObjectID::Names *m_objectIDNames = nullptr;
};

} // namespace Platform
