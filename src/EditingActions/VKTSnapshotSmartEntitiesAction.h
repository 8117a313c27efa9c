#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class VKTComment;
class VKTEntity;
class VKTEntityCreator;
class VKTProject;
class VKTUser;

/*!
    \brief The base of the actions that freeze what smart entities find into ordinary ones: the
    entities (held by object ID), their entity type, the snapshot number's suffix rule
    " [SN %lu]" (never translated) and the explanatory comment.

    A subclass sets the run's action context with beginRun() first, names each new entity by the
    name rule's numbered form with suffixRule(), and writes the comment with
    createCommentWithString(); one entity creator serves all comments of a run.
*/
class VKTSnapshotSmartEntitiesAction : public VKTProjectAction
{
public:
    ~VKTSnapshotSmartEntitiesAction() override;

    const QList<Platform::ObjectID> &entities() const { return m_entities; }
    VKTEntityType entityType() const { return m_entityType; }
    const QString &suffixRule() const { return m_suffixRule; }
    // suffixRule() with the name rule's placeholder: " [SN %1]".
    QString suffixRuleForNameRule() const;
    VKTActionContext *actionContext() const { return m_actionContext; }

    // Runs snapshot() between the start and the end of a run (the context stored, one entity
    // creator for the run's comments).
    VKTActionResultPtr performWithContext(VKTActionContext &context) final;

    // A comment of \a text in the run's project context, stamped with \a user; none with the
    // creator's error.
    VKTComment *createCommentWithString(const QString &text, VKTProject *project,
                                        VKTActionContext &context, VKTUser *user,
                                        Platform::Error *error);

protected:
    // Hard assertions: \a entityType is not 0.
    VKTSnapshotSmartEntitiesAction(const QList<VKTEntity *> &entities, VKTEntityType entityType);

    // The snapshots of one run.
    virtual VKTActionResultPtr snapshot(VKTActionContext &context) = 0;
    // The run's date in the current locale's short date and time, as the comments show it.
    static QString commentDateText(const QDateTime &date);

private:
    // The run's context; a new run gets a new entity creator.
    void beginRun(VKTActionContext &context);
    // Forgets the run's context and creator.
    void endRun();

    QList<Platform::ObjectID> m_entities;
    VKTEntityType m_entityType;
    QString m_suffixRule;
    VKTActionContext *m_actionContext = nullptr;
    std::unique_ptr<VKTEntityCreator> m_entityCreator;
};
