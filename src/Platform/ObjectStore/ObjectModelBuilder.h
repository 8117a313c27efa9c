#pragma once

#include "Platform/ObjectStore/ObjectModel.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace Platform {

class Error;

/*!
    \brief Declares an object model compactly in code.

    Each call adds to the current entity; the modifiers after an attribute or relationship apply to
    the property just added:

        Error error;
        ObjectModel model = ObjectModelBuilder(u"VKTProject"_s, {u"11"_s})
            .entity(u"Entity"_s).abstract()
                .attribute(u"uuidData"_s, AttributeType::Binary).required()
                .toOne(u"color"_s, u"Color"_s).deleteRule(DeleteRule::Nullify)
            .entity(u"Quotation"_s, u"Entity"_s).className(u"VKTQuotation"_s)
                .attribute(u"number"_s, AttributeType::Integer32).defaultValue(0)
                .toOne(u"layer"_s, u"Layer"_s, u"quotations"_s)
            .entity(u"Layer"_s, u"Entity"_s)
                .toMany(u"quotations"_s, u"Quotation"_s, u"layer"_s).deleteRule(DeleteRule::Cascade)
            .entity(u"Color"_s)
            .build(&error);

    build() checks the whole model: unknown destinations or super-entities, inverses that do not
    point back, clashing or invalid names (names are identifiers: a letter or '_' then letters,
    digits or '_'), defaults of the wrong kind. On failure it returns a null model and fills
    \a error (CocoaErrorDomain 134000, the description names the fault).
*/
class ObjectModelBuilder
{
public:
    explicit ObjectModelBuilder(const QString &modelName,
                                const QStringList &versionIdentifiers = {});

    ObjectModelBuilder &versionIdentifiers(const QStringList &identifiers);
    // Starts an entity; \a superentityName may name an entity declared later.
    ObjectModelBuilder &entity(const QString &name, const QString &superentityName = {});
    ObjectModelBuilder &className(const QString &className);
    ObjectModelBuilder &factory(const ManagedObjectFactory &factory);
    ObjectModelBuilder &abstract(bool isAbstract = true);

    ObjectModelBuilder &attribute(const QString &name, AttributeType type);
    ObjectModelBuilder &transformable(const QString &name, const QString &transformerName);
    // Modifiers of the attribute just added.
    ObjectModelBuilder &optional(bool isOptional = true);
    ObjectModelBuilder &required() { return optional(false); }
    ObjectModelBuilder &transient(bool isTransient = true);
    ObjectModelBuilder &indexed(bool isIndexed = true);
    // An Integer 16 or 32 attribute that takes the 64-bit range (AttributeDescription::isWide()).
    ObjectModelBuilder &wide(bool isWide = true);
    ObjectModelBuilder &defaultValue(const QVariant &value);

    ObjectModelBuilder &toOne(const QString &name, const QString &destination,
                              const QString &inverse = {});
    ObjectModelBuilder &toMany(const QString &name, const QString &destination,
                               const QString &inverse = {});
    ObjectModelBuilder &orderedToMany(const QString &name, const QString &destination,
                                      const QString &inverse = {});
    // Modifiers of the relationship just added (optional()/required() apply too).
    ObjectModelBuilder &deleteRule(DeleteRule rule);
    ObjectModelBuilder &minCount(int count);
    ObjectModelBuilder &maxCount(int count);

    [[nodiscard]] ObjectModel build(Error *error = nullptr) const;

private:
    struct EntitySpec
    {
        QString name;
        QString superentityName;
        QString className;
        ManagedObjectFactory factory;
        bool isAbstract = false;
        std::vector<AttributeDescription> attributes;
        std::vector<RelationshipDescription> relationships;
    };
    enum class LastProperty { None, Attribute, Relationship };

    EntitySpec &currentEntity();
    AttributeDescription *lastAttribute();
    RelationshipDescription *lastRelationship();
    ObjectModelBuilder &addRelationship(const QString &name, const QString &destination,
                                        const QString &inverse, bool toMany, bool ordered);
    void fail(const QString &message);

    QString m_modelName;
    QStringList m_versionIdentifiers;
    std::vector<EntitySpec> m_entities;
    LastProperty m_last = LastProperty::None;
    QString m_firstFault;
};

} // namespace Platform
