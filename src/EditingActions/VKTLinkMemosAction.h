#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;
class VKTLink;
class VKTLinkMap;
class VKTProject;
class VKTRelation;

/*!
    \brief Links memos to codes, memos or quotations with the built-in relation of the link
    kind: the shape of the three memo-link actions, and of relating codes with codes and
    quotations with quotations under a given relation (the "memos" are then the sources).

    Every given memo is linked to every given target, unless a link of the kind already joins
    the pair (under any relation; memo-memo links in either direction, a memo never with
    itself). links() holds one link per pair in walk order (targets outer, memos inner): the
    existing one or the new one. Given lists are de-duplicated, and every new link is noted in
    the context's link map at once, so a later step of the same run (a merge) never makes a
    second link of a pair. Validation is Unchanged, with links() set, when every pair is linked.

    A project without the built-in relation of the kind fails with VKTErrorDomain 269 "Could
    not get relation"; a perform without the validation's local lists with 269 "Missing local
    entities".
*/
class VKTLinkMemosAction : public VKTProjectAction
{
public:
    ~VKTLinkMemosAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NumSourceItems", "NumTargetItems": the memos and targets given.
    QVariantMap metricMeasurements() const override;

    // One link per pair: of the run's context after validation or perform, of the main context
    // after finishing; empty when the run did not complete or nothing was found.
    QList<VKTLink *> links() const;

protected:
    enum class ProjectOf { FirstTarget, FirstSource };
    struct Kind
    {
        VKTLinkType linkType;
        bool eitherDirection; // memo-memo: a link either way counts, no memo with itself
        bool relationBeforeUser; // the relation is looked up before the user check
        ProjectOf projectOf;
        const char *taskName;
        const char *undoName;
    };
    VKTLinkMemosAction(const Kind &kind, const QList<Platform::ObjectID> &memos,
                       const QList<Platform::ObjectID> &targets, qsizetype givenMemos,
                       qsizetype givenTargets);

    // The built-in relation of the kind in \a context; null when the project has none.
    virtual VKTRelation *builtInRelation(Platform::ManagedObjectContext *context) const = 0;
    // Validation's check of a relation the caller gave: null to go on, else the result. Asked
    // first with no context (is there a relation at all), then with the run's context once the
    // given lists are found there (is it still there). The built-in kinds have nothing to check.
    virtual VKTActionResultPtr checkGivenRelation(Platform::ManagedObjectContext *context) const;
    // A new link of the kind from \a memo to \a target under \a relation in \a context (not
    // stamped).
    virtual VKTLink *insertLink(VKTEntity *memo, VKTEntity *target, VKTRelation *relation,
                                Platform::ManagedObjectContext *context) const = 0;

private:
    // The pair walk: the link of each pair, null for a pair not linked yet; skipped pairs leave
    // no entry. \a pairs receives the pairs in the same order.
    QList<VKTLink *> walk(Platform::ManagedObjectContext &context,
                          QList<std::pair<VKTEntity *, VKTEntity *>> *pairs) const;
    VKTLink *existingLink(const VKTLinkMap *map, VKTEntity *source, VKTEntity *target) const;
    void setLinks(const QList<VKTLink *> &links);

    Kind m_kind;
    QList<Platform::ObjectID> m_memoIDs;
    QList<Platform::ObjectID> m_targetIDs;
    qsizetype m_givenMemos = 0;
    qsizetype m_givenTargets = 0;
    QList<VKTEntity *> m_localMemos;
    QList<VKTEntity *> m_localTargets;
    bool m_hasLocals = false;
    QList<Platform::WeakRef<VKTLink>> m_links;
};
