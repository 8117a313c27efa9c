#pragma once

#include "ModelKit/Model/VKTEntity.h"

// The keys every link entity declares.
struct VKTLinkAttributes : VKTEntityAttributes
{
};

struct VKTLinkRelationships : VKTEntityRelationships
{
    static QString color() { return QStringLiteral("color"); }
    static QString comments() { return QStringLiteral("comments"); }
    static QString relation() { return QStringLiteral("relation"); }
    static QString source() { return QStringLiteral("source"); }
    static QString target() { return QStringLiteral("target"); }
};

/*!
    \brief The root of the six link entities: a stored, directed connection between two entities,
    qualified by a relation of the link's own type.

    The relation is validated when the context saves: a relation whose type differs from the
    link's fails with VKTModelErrorDomain 11 "Link has an invalid relation type"; no relation is
    valid.
*/
class VKTLink : public VKTEntity
{
    TAVREL_OBJECT(VKTLink, VKTEntity)
public:
    explicit VKTLink(const Platform::EntityDescription &entity);

    VKTEntityType entityType() const final { return VKTEntityTypeLink; }
    virtual VKTLinkType linkType() const = 0;

    // The link's two ends, untyped.
    VKTEntity *sourceEntity() const;
    VKTEntity *targetEntity() const;

    bool validateRelation(QVariant &value, Platform::Error *error);
};
