#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

#include <optional>

class VKTProject;
class VKTRelation;

/*!
    \brief Creates one relation of a relation type (1 code-code, 2 quotation-quotation, 3
    code-quotation, 5 memo-code, 6 memo-quotation, 7 memo-memo) and hands it back.

    A given name is cleaned and checked by the relation name rule of that type in validation
    (515 "No relation name given.", 514 when another relation of the type bears it: letter case
    is ignored, diacritics count); without one the perform takes the rule's free name after
    "Relation" ("Relation (2)" …). The new relation has the colour of preset 0 (none when the
    project lacks it), the run's date and the acting user; its name is seen by the rest of the
    run. Undo name "Create Relation"; no progress task.

    relation() is the new relation of the run's context right after the perform (for an outer
    action), of the main context after finishing, none when the run did not complete.
*/
class VKTCreateRelationAction : public VKTProjectAction
{
public:
    // \a project is required (hard assertion "project").
    VKTCreateRelationAction(VKTProject *project, std::optional<QString> relationName,
                            quint64 relationType);
    ~VKTCreateRelationAction() override;

    const std::optional<QString> &relationName() const { return m_relationName; }
    quint64 relationType() const { return m_relationType; }
    VKTRelation *relation() const;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the created relation's name, 0 without one.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    Platform::ObjectID m_projectID;
    std::optional<QString> m_relationName;
    quint64 m_relationType;
    Platform::WeakRef<VKTRelation> m_relation;
};
