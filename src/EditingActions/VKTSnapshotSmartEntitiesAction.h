#pragma once

#include "Actions/VKTAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class VKTComment;
class VKTEntity;
class VKTProject;
class VKTUser;

/*!
    \brief The base of the actions that freeze what smart entities find into ordinary ones: the
    entities (held by object ID), their entity type, the snapshot number's suffix rule
    " [SN %lu]" (never translated) and the explanatory comment.

    A subclass sets the run's action context with beginRun() first, names each new entity by the
    name rule's numbered form with suffixRule(), and writes the comment with
    createCommentWithString(), the plain-text comment step of the run's action context.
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

    // The given entities still in \a context and smart, in the given order.
    template<class T>
    QList<T *> existingSmartEntities(Platform::ManagedObjectContext &context) const
    {
        QList<T *> smart;
        for (const Platform::ObjectID &id : m_entities) {
            T *entity = VKTProjectActionSupport::existing<T>(id, context);
            if (entity && !entity->isDeleted() && entity->isSmart())
                smart.append(entity);
        }
        return smart;
    }

    // The acting user of a run and its date, with the texts the comments show (the date in the
    // current locale's short date and time, the user's name).
    struct RunStamps
    {
        VKTProjectActionSupport::ActingUser acting;
        QDateTime date;
        QString dateText;
        QString userName;
    };
    // The user step for \a project performed through \a context; acting.result says whether it
    // completed.
    static RunStamps runStamps(VKTActionContext &context, VKTProject *project);

private:
    // The run's context.
    void beginRun(VKTActionContext &context);
    // Forgets the run's context.
    void endRun();

    QList<Platform::ObjectID> m_entities;
    VKTEntityType m_entityType;
    QString m_suffixRule;
    VKTActionContext *m_actionContext = nullptr;
};
