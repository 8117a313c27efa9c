#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>

namespace Platform {
class ManagedObject;
} // namespace Platform
class VKTEntity;
class VKTUser;

/*!
    \brief The shape of the actions that delete entities of one kind: each input still there is
    deleted with a tombstone beside it, one date and one user for the run.

    Validation is Success with at least one input, Unchanged with none. The perform begins a
    task of one unit per input (plus extraUnits()), finds the project and the acting user, then
    deletes each input found again in the run's context (inputs gone since are skipped) and
    checks for cancellation after each. The result is the user step's (Unchanged when the
    project has its current user) until something is deleted, then Success; the undo name is set
    either way. Nothing is stamped: no deleted entity remains to carry a date.

    Inputs are held by object ID, taken on the main thread when the action is built. The usage
    event carries "ItemCount", the inputs as handed in.
*/
class VKTDeleteEntitiesOfKindAction : public VKTProjectAction
{
public:
    ~VKTDeleteEntitiesOfKindAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

    const QList<Platform::ObjectID> &inputIDs() const { return m_inputIDs; }

protected:
    template<class T>
    VKTDeleteEntitiesOfKindAction(const QList<T *> &inputs, const char *progressText,
                                  const char *undoName)
        : VKTDeleteEntitiesOfKindAction(
            QList<Platform::ManagedObject *>(inputs.begin(), inputs.end()), progressText, undoName)
    { }
    VKTDeleteEntitiesOfKindAction(const QList<Platform::ManagedObject *> &inputs,
                                  const char *progressText, const char *undoName);

    // Deletes one input found in the run's context; the default writes its tombstone and deletes
    // it.
    virtual void deleteInput(VKTEntity &entity, const QDateTime &date, VKTUser *user);
    // After the last input, before the final check for cancellation.
    virtual void finishDeleting(const QDateTime &date, VKTUser *user);
    // Units of the task beyond one per input.
    virtual quint64 extraUnits() const;

private:
    QList<Platform::ObjectID> m_inputIDs;
    qsizetype m_givenCount = 0;
    const char *m_progressText;
    const char *m_undoName;
};
