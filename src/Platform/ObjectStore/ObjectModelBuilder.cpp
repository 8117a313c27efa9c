/*
 * Collects entity and property declarations through chained calls, then checks them and turns them
 * into a finished model. Each modifier acts on the entity or property declared last, so the order
 * of calls carries meaning. A misplaced call does not stop the chain: the first fault is kept and
 * makes build() fail. build() works in stages that depend on one another: entities,
 * super-entities, ID names, inherited properties, destinations with their inverses, and last the
 * hash of the stored shape.
 */
#include "Platform/ObjectStore/ObjectModelBuilder.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectModel_p.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

namespace Platform {

namespace {

// Besides ruling out names such as "2nd", this keeps '/', ':', ';' and '|' out of names. Those
// characters separate the parts of ID keys, URIs and the hashed shape, which would otherwise
// become ambiguous.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

} // namespace

ObjectModelBuilder::ObjectModelBuilder(const QString &modelName,
                                       const QStringList &versionIdentifiers)
    : m_modelName(modelName)
    , m_versionIdentifiers(versionIdentifiers)
{ }

ObjectModelBuilder &ObjectModelBuilder::versionIdentifiers(const QStringList &identifiers)
{
    m_versionIdentifiers = identifiers;
    return *this;
}

void ObjectModelBuilder::fail(const QString &message)
{
    // Later faults are often consequences of the first, so only the first is reported.
    if (m_firstFault.isEmpty())
        m_firstFault = message;
}

ObjectModelBuilder::EntitySpec &ObjectModelBuilder::currentEntity()
{
    if (m_entities.empty()) {
        fail(QStringLiteral("A property was declared before any entity."));
        // An empty entity stands in so that callers get a valid reference and the chain can go on.
        // It never reaches a model, because the fault just recorded makes build() fail.
        m_entities.push_back(EntitySpec {});
    }
    return m_entities.back();
}

AttributeDescription *ObjectModelBuilder::lastAttribute()
{
    // The kind of the last property is checked as well as the list. After attribute() and then
    // toOne(), a call to indexed() is therefore a fault and does not silently change the earlier
    // attribute.
    if (m_last != LastProperty::Attribute || m_entities.empty()
        || m_entities.back().attributes.empty()) {
        fail(QStringLiteral("An attribute modifier follows no attribute."));
        return nullptr;
    }
    return &m_entities.back().attributes.back();
}

RelationshipDescription *ObjectModelBuilder::lastRelationship()
{
    if (m_last != LastProperty::Relationship || m_entities.empty()
        || m_entities.back().relationships.empty()) {
        fail(QStringLiteral("A relationship modifier follows no relationship."));
        return nullptr;
    }
    return &m_entities.back().relationships.back();
}

ObjectModelBuilder &ObjectModelBuilder::entity(const QString &name, const QString &superentityName)
{
    EntitySpec spec;
    spec.name = name;
    spec.superentityName = superentityName;
    m_entities.push_back(std::move(spec));
    // Forgets the previous entity's last property, so a modifier directly after entity() is
    // recorded as a fault.
    m_last = LastProperty::None;
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::className(const QString &className)
{
    currentEntity().className = className;
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::factory(const ManagedObjectFactory &factory)
{
    currentEntity().factory = factory;
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::abstract(bool isAbstract)
{
    currentEntity().isAbstract = isAbstract;
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::attribute(const QString &name, AttributeType type)
{
    currentEntity().attributes.emplace_back(name, type);
    m_last = LastProperty::Attribute;
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::transformable(const QString &name,
                                                      const QString &transformerName)
{
    attribute(name, AttributeType::Transformable);
    // Taking the last entity is sound here, because attribute() has just made sure that one exists
    // and appended to it.
    m_entities.back().attributes.back().setValueTransformerName(transformerName);
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::optional(bool isOptional)
{
    // The one modifier that fits both kinds of property. With no property declared yet, it falls
    // to lastAttribute(), which records the fault.
    if (m_last == LastProperty::Relationship) {
        if (RelationshipDescription *relationship = lastRelationship())
            relationship->setOptional(isOptional);
    } else if (AttributeDescription *attribute = lastAttribute()) {
        attribute->setOptional(isOptional);
    }
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::transient(bool isTransient)
{
    if (AttributeDescription *attribute = lastAttribute())
        attribute->setTransient(isTransient);
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::indexed(bool isIndexed)
{
    if (AttributeDescription *attribute = lastAttribute())
        attribute->setIndexed(isIndexed);
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::wide(bool isWide)
{
    if (AttributeDescription *attribute = lastAttribute())
        attribute->setWide(isWide);
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::defaultValue(const QVariant &value)
{
    if (AttributeDescription *attribute = lastAttribute()) {
        // The default is stored in the attribute's own type, not in whatever type the caller
        // passed. A value that cannot be converted records a fault, so no model with that default
        // can be built.
        QVariant coerced;
        if (!attribute->coerceValue(value, &coerced))
            fail(QStringLiteral("The default value of attribute “%1” is not a %2.")
                     .arg(attribute->name(), attributeTypeName(attribute->attributeType())));
        attribute->setDefaultValue(coerced);
    }
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::addRelationship(const QString &name,
                                                        const QString &destination,
                                                        const QString &inverse, bool toMany,
                                                        bool ordered)
{
    // Destination and inverse are kept as names, since the entities they name may be declared
    // later. build() resolves them to pointers.
    RelationshipDescription relationship(name, destination, toMany);
    relationship.setInverseRelationshipName(inverse);
    relationship.setOrdered(ordered);
    currentEntity().relationships.push_back(relationship);
    m_last = LastProperty::Relationship;
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::toOne(const QString &name, const QString &destination,
                                              const QString &inverse)
{
    return addRelationship(name, destination, inverse, false, false);
}

ObjectModelBuilder &ObjectModelBuilder::toMany(const QString &name, const QString &destination,
                                               const QString &inverse)
{
    return addRelationship(name, destination, inverse, true, false);
}

ObjectModelBuilder &ObjectModelBuilder::orderedToMany(const QString &name,
                                                      const QString &destination,
                                                      const QString &inverse)
{
    return addRelationship(name, destination, inverse, true, true);
}

ObjectModelBuilder &ObjectModelBuilder::deleteRule(DeleteRule rule)
{
    if (RelationshipDescription *relationship = lastRelationship())
        relationship->setDeleteRule(rule);
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::minCount(int count)
{
    if (RelationshipDescription *relationship = lastRelationship())
        relationship->setMinCount(count);
    return *this;
}

ObjectModelBuilder &ObjectModelBuilder::maxCount(int count)
{
    if (RelationshipDescription *relationship = lastRelationship())
        relationship->setMaxCount(count);
    return *this;
}

ObjectModel ObjectModelBuilder::build(Error *error) const
{
    // Every failed check returns through here with a null model. The data built so far belongs to
    // build() alone and is dropped, so a caller never sees a partly built model.
    const auto failed = [&](const QString &message) {
        setError(
            error,
            Error::make(
                CocoaErrorDomain, ObjectModelInvalidError,
                QStringLiteral("The object model “%1” is invalid: %2").arg(m_modelName, message)));
        return ObjectModel();
    };
    if (!m_firstFault.isEmpty())
        return failed(m_firstFault);

    // Each call makes new data from the recorded declarations, so models built twice from one
    // builder share no entities and compare unequal, though their version hashes match.
    auto data = std::make_shared<ObjectModel::Data>();
    data->name = m_modelName;
    data->versionIdentifiers
        = QSet<QString>(m_versionIdentifiers.cbegin(), m_versionIdentifiers.cend());

    // Entities first, so that super-entities and destinations may be declared in any order.
    for (const EntitySpec &spec : m_entities) {
        if (!isIdentifier(spec.name))
            return failed(QStringLiteral("“%1” is not a valid entity name.").arg(spec.name));
        if (data->entitiesByName.contains(spec.name))
            return failed(QStringLiteral("The entity “%1” is declared twice.").arg(spec.name));
        auto entity = std::make_unique<EntityDescription>();
        entity->m_name = spec.name;
        entity->m_className = spec.className.isEmpty() ? spec.name : spec.className;
        entity->m_superentityName = spec.superentityName;
        entity->m_abstract = spec.isAbstract;
        // The position is taken before the append. Since each declaration adds exactly one entity,
        // it is also the position in m_entities, which the property stage uses to find the
        // declaration again.
        entity->m_index = int(data->entities.size());
        data->entitiesByName.insert(spec.name, entity.get());
        data->entities.push_back(std::move(entity));
        // An entity with only a factory is registered under its own name as the class name. The
        // registry mutex is not needed yet, because no other thread can reach this data.
        if (spec.factory || !spec.className.isEmpty())
            data->registry.insert(
                spec.name, { spec.className.isEmpty() ? spec.name : spec.className, spec.factory });
    }
    for (auto &entity : data->entities) {
        if (entity->m_superentityName.isEmpty())
            continue;
        const EntityDescription *super = data->entitiesByName.value(entity->m_superentityName);
        if (!super)
            return failed(QStringLiteral("The super-entity “%1” of “%2” does not exist.")
                              .arg(entity->m_superentityName, entity->m_name));
        // A cycle in the declared names would make every walk up the tree endless.
        QString name = entity->m_superentityName;
        // Meeting the entity again proves a cycle through it. The step limit catches a cycle
        // further up: if A inherits from B, and B and C from each other, the walk from A never
        // returns to A but stops at step 4 with three entities. A missing name higher up ends the
        // walk and is reported when its own entity is checked.
        for (size_t steps = 0; !name.isEmpty(); ++steps) {
            const EntityDescription *up = data->entitiesByName.value(name);
            if (up == entity.get() || steps > data->entities.size())
                return failed(
                    QStringLiteral("The entity “%1” inherits from itself.").arg(entity->m_name));
            name = up ? up->m_superentityName : QString();
        }
        entity->m_superentity = super;
        // Links only direct children, in declaration order. The cast is sound because the entity
        // was created non-const above.
        const_cast<EntityDescription *>(super)->m_subentities += entity.get();
    }

    // Needs its own pass: the names include the root entity's, which can be found only once all
    // super-entity links are set. Constructing an ID from these entities then needs no lookup of
    // names.
    for (auto &entity : data->entities)
        entity->m_objectIDNames = ObjectID::namesFor(entity.get());

    // Properties in inheritance order: an entity's list starts with its super-entity's.
    std::vector<EntityDescription *> done;
    // Fills the super-entity first, however late it was declared, and skips entities already done
    // so that their properties are not added twice. The recursion ends because cycles were refused
    // above. On failure it puts the reason in fault and returns false through all levels.
    std::function<bool(EntityDescription *, QString *)> fillProperties
        = [&](EntityDescription *entity, QString *fault) -> bool {
        if (std::find(done.begin(), done.end(), entity) != done.end())
            return true;
        const EntitySpec &spec = m_entities[size_t(entity->m_index)];
        if (entity->m_superentity) {
            auto *super = const_cast<EntityDescription *>(entity->m_superentity);
            if (!fillProperties(super, fault))
                return false;
            // Copying the inherited lists first gives a property the same index throughout the
            // tree. If Item has title and Note adds body, title is 0 in both and body is 1 in
            // Note.
            entity->m_attributes = super->m_attributes;
            entity->m_relationships = super->m_relationships;
        }
        for (const AttributeDescription &attribute : spec.attributes)
            entity->m_attributes.push_back(attribute);
        for (RelationshipDescription relationship : spec.relationships) {
            // Set on the declaring entity's copy only. Sub-entities inherit it unchanged, so
            // m_entity names where a relationship was declared, not the entity whose list holds
            // it.
            relationship.m_entity = entity;
            entity->m_relationships.push_back(relationship);
        }
        // One set serves attributes and relationships, inherited ones included. An attribute and a
        // relationship cannot share a name, and a sub-entity cannot redeclare a property of its
        // super-entity.
        QSet<QString> names;
        for (size_t i = 0; i < entity->m_attributes.size(); ++i) {
            const QString &name = entity->m_attributes[i].name();
            if (!isIdentifier(name) || names.contains(name)) {
                *fault = QStringLiteral("The property “%1” of “%2” is invalid or declared twice.")
                             .arg(name, entity->m_name);
                return false;
            }
            names.insert(name);
            entity->m_attributeIndex.insert(name, int(i));
        }
        for (size_t i = 0; i < entity->m_relationships.size(); ++i) {
            const QString &name = entity->m_relationships[i].name();
            if (!isIdentifier(name) || names.contains(name)) {
                *fault = QStringLiteral("The property “%1” of “%2” is invalid or declared twice.")
                             .arg(name, entity->m_name);
                return false;
            }
            names.insert(name);
            entity->m_relationshipIndex.insert(name, int(i));
        }
        done.push_back(entity);
        return true;
    };
    for (auto &entity : data->entities) {
        QString fault;
        if (!fillProperties(entity.get(), &fault))
            return failed(fault);
    }

    // Destinations and inverses: an inverse must exist on the destination and point back.
    for (auto &entity : data->entities) {
        // Inherited copies are resolved too, since each entity holds its own. All property lists
        // must be filled before this, because an inverse may itself be inherited by the
        // destination.
        for (RelationshipDescription &relationship : entity->m_relationships) {
            const EntityDescription *destination
                = data->entitiesByName.value(relationship.destinationEntityName());
            if (!destination)
                return failed(QStringLiteral("The destination “%1” of %2.%3 does not exist.")
                                  .arg(relationship.destinationEntityName(), entity->m_name,
                                       relationship.name()));
            relationship.m_destination = destination;
            // The inverse is optional; a one-way relationship needs just its destination.
            if (relationship.inverseRelationshipName().isEmpty())
                continue;
            const RelationshipDescription *inverse
                = destination->relationshipNamed(relationship.inverseRelationshipName());
            // The two sides must name each other, and the declaring entity must be, or descend
            // from, the inverse's destination. With Item.folder and Folder.items as inverses, the
            // copy of folder in Note passes as well, because its m_entity is still Item.
            if (!inverse || inverse->inverseRelationshipName() != relationship.name()
                || !relationship.m_entity->isKindOfEntity(
                    data->entitiesByName.value(inverse->destinationEntityName())))
                return failed(QStringLiteral("The inverse “%1” of %2.%3 does not point back.")
                                  .arg(relationship.inverseRelationshipName(), entity->m_name,
                                       relationship.name()));
            // Points into the destination's own list, which must therefore not grow or be
            // reordered from here on.
            relationship.m_inverse = inverse;
            if (relationship.isOrdered() && !relationship.isToMany())
                return failed(QStringLiteral("The to-one %1.%2 cannot be ordered.")
                                  .arg(entity->m_name, relationship.name()));
        }
    }

    // The stored shape, written out canonically and hashed. A wide attribute is named by its
    // declared kind: the store holds it as it holds every integer, so the shape is the same.
    QStringList shape;
    for (const auto &entity : data->entities) {
        // Inherited properties are part of each entity's line, so a change to a stored attribute
        // of a super-entity alters the lines of its sub-entities too.
        QStringList parts { QStringLiteral("E:") + entity->m_name,
                            QStringLiteral("S:") + entity->m_superentityName };
        QStringList attributes;
        for (const AttributeDescription &attribute : entity->m_attributes) {
            if (!attribute.isTransient())
                attributes
                    += attribute.name() + u':' + attributeTypeName(attribute.attributeType());
        }
        attributes.sort();
        QStringList relationships;
        for (const RelationshipDescription &relationship : entity->m_relationships) {
            // A to-one folder to Folder with the inverse items becomes "folder:Folder:1U:items".
            // Delete rules, counts and optionality are absent, so changing them keeps the hash.
            relationships += relationship.name() + u':' + relationship.destinationEntityName()
                + u':' + (relationship.isToMany() ? u'M' : u'1')
                + (relationship.isOrdered() ? u'O' : u'U') + u':'
                + relationship.inverseRelationshipName();
        }
        relationships.sort();
        shape += parts.join(u';') + u'|' + attributes.join(u';') + u'|' + relationships.join(u';');
    }
    // With properties and entities both sorted, declaring them in another order gives the same
    // hash, although entities() keeps the declared order.
    shape.sort();
    // Stores record this value, so changing a separator, a prefix or an attribute type's name here
    // would make existing stores mismatch a model whose shape has not changed.
    data->versionHash
        = QCryptographicHash::hash(shape.join(u'\n').toUtf8(), QCryptographicHash::Sha256);

    ObjectModel model;
    // The data becomes reachable only now, with every check passed and every link set.
    model.d = std::move(data);
    return model;
}

} // namespace Platform
