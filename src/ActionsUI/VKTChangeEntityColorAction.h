#pragma once

#include "Actions/VKTAction.h"

#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTColor;
class VKTEntity;

namespace Platform {
class ManagedObjectContext;
}

/*!
    \brief Gives entities a colour (or none): a project action named "Change Code Color" whatever
    the entities are.

    Validation fails (VKTErrorDomain 516, "Entity has no color. (Error code: 516)") as soon as one
    entity has no colour to set; it answers Success when some entity found in the project context
    has another colour, else Unchanged. Performing sets the colour, modification date and modifying
    user (the project's current user) of each entity whose colour differs; entities that the
    context does not have are passed over. The entities and the colour are held by their object
    IDs and found again in the action's project context.
*/
class VKTChangeEntityColorAction : public VKTProjectAction
{
public:
    // \a color null: no colour.
    VKTChangeEntityColorAction(const QList<VKTEntity *> &entities, VKTColor *color);
    ~VKTChangeEntityColorAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    const QList<Platform::ObjectID> &entities() const { return m_entities; }
    Platform::ObjectID color() const { return m_color; }

private:
    struct Target
    {
        bool hasColorProperty = false;
        VKTEntity *entity = nullptr; // null: not in the context
    };
    QList<Target> targets(Platform::ManagedObjectContext &context) const;

    QList<Platform::ObjectID> m_entities;
    QList<bool> m_hasColorProperty;
    Platform::ObjectID m_color;
};
