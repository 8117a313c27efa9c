/*
 * Answers questions about the inheritance tree by following super-entity pointers up or sub-entity
 * lists down, and finds properties by name. Short property lists are scanned and longer ones go
 * through hashes that hold positions in the same vectors, so hash and vector have to agree.
 * Lookups return pointers into the entity's own vectors, and callers may turn such a pointer into
 * a position by subtracting the vector's start.
 */
#include "Platform/ObjectStore/EntityDescription.h"

namespace Platform {

const EntityDescription *EntityDescription::rootEntity() const
{
    const EntityDescription *entity = this;
    while (entity->m_superentity)
        entity = entity->m_superentity;
    return entity;
}

// Compares descriptions by address, so both have to come from the same model. An entity is a kind
// of itself, and a null \a other gives false.
bool EntityDescription::isKindOfEntity(const EntityDescription *other) const
{
    for (const EntityDescription *entity = this; entity; entity = entity->m_superentity) {
        if (entity == other)
            return true;
    }
    return false;
}

QList<const EntityDescription *> EntityDescription::entityAndSubentities() const
{
    // An entity stands before those below it: A with sub-entities B and C, and D below B, gives A,
    // B, D, C.
    QList<const EntityDescription *> result { this };
    for (const EntityDescription *sub : m_subentities)
        result += sub->entityAndSubentities();
    return result;
}

namespace {

// Entities mostly have a handful of properties: comparing lengths first finds a name among a
// few faster than hashing it.
constexpr size_t ScannedProperties = 12;

template<typename Property>
const Property *scanned(const std::vector<Property> &properties, const QString &name)
{
    for (const Property &property : properties) {
        if (property.name().size() == name.size() && property.name() == name)
            return &property;
    }
    return nullptr;
}

} // namespace

const AttributeDescription *EntityDescription::attributeNamed(const QString &name) const
{
    // 12 attributes are still scanned; from 13 on the hash answers.
    if (m_attributes.size() <= ScannedProperties)
        return scanned(m_attributes, name);
    const auto it = m_attributeIndex.constFind(name);
    return it == m_attributeIndex.cend() ? nullptr : &m_attributes[size_t(*it)];
}

const RelationshipDescription *EntityDescription::relationshipNamed(const QString &name) const
{
    if (m_relationships.size() <= ScannedProperties)
        return scanned(m_relationships, name);
    const auto it = m_relationshipIndex.constFind(name);
    return it == m_relationshipIndex.cend() ? nullptr : &m_relationships[size_t(*it)];
}

QStringList EntityDescription::attributeNames() const
{
    QStringList names;
    for (const AttributeDescription &attribute : m_attributes)
        names += attribute.name();
    return names;
}

QStringList EntityDescription::relationshipNames() const
{
    QStringList names;
    for (const RelationshipDescription &relationship : m_relationships)
        names += relationship.name();
    return names;
}

} // namespace Platform
