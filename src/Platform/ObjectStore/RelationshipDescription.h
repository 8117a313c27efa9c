#pragma once

#include <QString>

namespace Platform {

class EntityDescription;

// What happens to the destination objects when the source object is deleted.
enum class DeleteRule {
    NoAction, // leave the destinations alone (the store still removes references to the row)
    Nullify, // clear the inverse references
    Cascade, // delete the destinations too
    Deny, // refuse the delete while a destination exists
};

QString deleteRuleName(DeleteRule rule);

/*!
    \brief One relationship of an entity: destination, cardinality, ordering, inverse, delete rule.

    Built by Platform::ObjectModelBuilder; the destination and inverse pointers are resolved when
    the model is built and stay valid as long as a copy of the Platform::ObjectModel lives.

    How the store keeps it (see storage()):
    - a to-one has its own key column on the source's table;
    - a to-many whose inverse is a to-one reads that inverse's key column (and, when ordered, an
      order column beside it);
    - any other to-many (many-to-many, or no inverse) lives in a join table.
*/
class RelationshipDescription
{
public:
    enum class Storage { KeyColumn, InverseKeyColumn, JoinTable };

    RelationshipDescription() = default;
    RelationshipDescription(const QString &name, const QString &destinationEntityName, bool toMany);

    const QString &name() const { return m_name; }
    const QString &destinationEntityName() const { return m_destinationEntityName; }
    const EntityDescription *destinationEntity() const { return m_destination; }
    // The entity that declares this relationship (a super-entity for inherited ones).
    const EntityDescription *entity() const { return m_entity; }
    const QString &inverseRelationshipName() const { return m_inverseName; }
    const RelationshipDescription *inverseRelationship() const { return m_inverse; }
    bool isToMany() const { return m_toMany; }
    bool isOrdered() const { return m_ordered; }
    bool isOptional() const { return m_optional; }
    DeleteRule deleteRule() const { return m_deleteRule; }
    // 0 means no bound.
    int minCount() const { return m_minCount; }
    int maxCount() const { return m_maxCount; }
    bool isManyToMany() const { return m_toMany && m_inverse && m_inverse->isToMany(); }
    Storage storage() const;

    void setOrdered(bool ordered) { m_ordered = ordered; }
    void setOptional(bool optional) { m_optional = optional; }
    void setDeleteRule(DeleteRule rule) { m_deleteRule = rule; }
    void setMinCount(int count) { m_minCount = count; }
    void setMaxCount(int count) { m_maxCount = count; }
    void setInverseRelationshipName(const QString &name) { m_inverseName = name; }

private:
    friend class ObjectModelBuilder;

    QString m_name;
    QString m_destinationEntityName;
    QString m_inverseName;
    const EntityDescription *m_destination = nullptr;
    const EntityDescription *m_entity = nullptr;
    const RelationshipDescription *m_inverse = nullptr;
    bool m_toMany = false;
    bool m_ordered = false;
    bool m_optional = true;
    DeleteRule m_deleteRule = DeleteRule::Nullify;
    int m_minCount = 0;
    int m_maxCount = 0;
};

} // namespace Platform
