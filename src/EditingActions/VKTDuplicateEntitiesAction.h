#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;
class VKTProject;
class VKTUser;

/*!
    \brief The shape of the actions that copy codes, memos, groups and relations inside their
    project: each original still there gets one copy named uniquely after it by the name rule of
    its kind ("Topic (2)", "Interviews (2) (2)"), stamped with the run's date and user, with
    copies of its comments; the copies are handed back (the run's context after performing, the
    main context after finishing, none when the run did not complete).

    Names given in the run are noted in the context's name map, so a later step of the run sees
    them. A copy's stored content is the original's content handle: nothing of the library is
    read or written. Usage "ItemCount": the copies.
*/
class VKTDuplicateEntitiesAction : public VKTProjectAction
{
public:
    ~VKTDuplicateEntitiesAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

protected:
    struct Texts
    {
        const char *progress;
        const char *undoName;
        // One more task unit than originals.
        bool extraUnit;
        // The project is that of the originals (else the context's); codes and groups.
        bool projectOfOriginals;
    };
    VKTDuplicateEntitiesAction(const QList<Platform::ManagedObject *> &originals, Texts texts);

    // Whether the run copies nothing in \a project (codes: the intercoder mode).
    virtual bool refusesProject(const VKTProject &project) const;
    // Makes the copy of \a original, found in the run's context.
    virtual VKTEntity *copyOriginal(VKTEntity &original, VKTProject &project, const QDateTime &date,
                                    VKTUser *user)
        = 0;
    // After every copy is made (memos: their links).
    virtual void finishCopying(const QDateTime &date, VKTUser *user);

    const QList<Platform::ObjectID> &originalIDs() const { return m_originalIDs; }
    QList<VKTEntity *> copies() const;

private:
    VKTProject *originalsProject(Platform::ManagedObjectContext &context,
                                 Platform::Error *error) const;

    QList<Platform::ObjectID> m_originalIDs;
    Texts m_texts;
    QList<Platform::WeakRef<VKTEntity>> m_copies;
};
