#pragma once

#include "Actions/VKTAction.h"
#include "Common/VKTTupleKey.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "ProjectController/VKTProjectMerging.h"
#include "ProjectMerge/VKTObjectChange.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class EntityDescription;
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTColor;
class VKTEntity;
class VKTObjectChangeNode;
class VKTProject;
class VKTProjectProxy;
class VKTQueryTerm;
class VKTRestorableStoreManager;
class VKTWord;
class VKTWordList;
struct VKTResultType;

using VKTObjectChangeNodePtr = std::shared_ptr<VKTObjectChangeNode>;

// What a merge applies (strategy 0 asks the user first, who chooses 1 or 2).
enum VKTMergeStrategy : quint64 {
    VKTMergeStrategyReview = 0,
    VKTMergeStrategyKeepTarget = 1,
    VKTMergeStrategyTakeSource = 2,
};

/*!
    \brief Merges a second project of the library (the source) into the open project (the
    target).

    The comparison pairs the objects of both projects kind by kind, in kindOrder(), by their
    identity keys (VKTMergeProjectAction_Mapping.cpp), records every difference of each pair as
    a VKTObjectChange (_Changes.cpp) and arranges the changes as a tree of titled nodes
    (_Titles.cpp, _Tree.cpp). Pairing never changes either project.

    Pairing, as this merge does it:
    - A kind whose primary key is missing or shared within one project cannot be paired: the
      comparison fails with VKTErrorDomain 150 "Unable to map objects.".
    - A primary-key pair holds only when its owners agree: a quotation's document, a link's two
      ends, a node's network and represented entity (not for group nodes: groups are paired
      later, by UUID alone, which the node's key already holds) and a synchro entry's list must
      each be paired with the target object's. Otherwise the source object is an insertion.
    - The second pass over unpaired objects (secondary keys) pairs every source object whose key
      the target holds, also a second source object of an already used key; a source object
      without a pair is an insertion. A synchro entry pairs only with an entry of its list's
      pair.
    - A synchro list of fewer than two documents is never reversed.

    Performing (a project action): a task of 3 units ("Merge project…"); the source record found
    in the action's library context and its store opened beside the open project with a
    private-queue context of its own; the comparison, the merge and the repair of the
    transcripts' timestamps (VKTInvalidSynchroEntriesMigrationAction) on the action's thread,
    reading the source through its context's queue; the review (strategy 0) and the note that
    nothing differs on the main thread through the hooks below, while the action waits. The
    source store is shut down on every way out (a failure to do so after the merge fails it;
    on the other ways out it is logged). Everything applied is one undo step, "Merge Project".
    Without a review hook a review merge is cancelled and nothing changes.

    The finish binds the applied changes to the finished project context: source objects
    dropped, target objects fetched again. A target object that is gone (a timestamp the repair
    deleted, or any other) leaves the merge saved as it is: a timestamp's change keeps no
    target, any other node is logged ("Merged object is gone: %@") and dropped from the tree.

    \note Thread: the comparison reads the source and the target context; it runs where both
    may be read (on their queues, or the calling thread for main-queue contexts used there).
    performWithContext on the action's thread; the hooks on the main thread; the finish on the
    main thread.
*/
class VKTMergeProjectAction : public VKTProjectAction, public VKTProjectMerging
{
public:
    // Hard assertion on a missing record ("projectProxy").
    explicit VKTMergeProjectAction(VKTProjectProxy *projectProxy,
                                   quint64 strategy = VKTMergeStrategyReview);
    ~VKTMergeProjectAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // The report of performedChangeNodes().
    QString changeReportHTML() const override;

    // The review of rootNodes() before anything is applied, on the main thread while the
    // action waits: answers VKTMergeStrategyKeepTarget or VKTMergeStrategyTakeSource, or
    // VKTMergeStrategyReview when the user cancelled. Any thread may set it.
    using ReviewHook = std::function<quint64(VKTMergeProjectAction &action)>;
    static void setReviewHook(ReviewHook hook);
    static ReviewHook reviewHook();
    // The note that the merged project holds nothing new ("Merge Successful" / "The merged
    // project did not contain any changes."), on the main thread; returns once dismissed. Not
    // asked in a headless library.
    using NoChangesAlertHook = std::function<void(VKTMergeProjectAction &action)>;
    static void setNoChangesAlertHook(NoChangesAlertHook hook);
    static NoChangesAlertHook noChangesAlertHook();

    // The 27 compared entity names, in the order they are paired and compared.
    static const QStringList &kindOrder();

    VKTProjectProxy *sourceProjectProxy() const { return m_sourceProjectProxy.get(); }
    quint64 strategy() const { return m_strategy; }
    VKTProject *sourceProject() const { return m_sourceProject; }
    VKTProject *targetProject() const { return m_targetProject; }
    VKTProjectProxy *targetProjectProxy() const { return m_targetProjectProxy.get(); }

    // The contexts of both projects; the target context is the action context's project context.
    Platform::ManagedObjectContext *sourceProjectContext() const { return m_sourceContext; }
    void setSourceProjectContext(Platform::ManagedObjectContext *context)
    {
        m_sourceContext = context;
    }
    Platform::ManagedObjectContext *targetProjectContext() const { return m_targetContext; }
    void setTargetProjectContext(Platform::ManagedObjectContext *context)
    {
        m_targetContext = context;
    }

    // The comparison of both contexts: finds the two project objects, refuses a source in
    // intercoder-agreement mode for a target that is not (150 "Unable to merge projects."),
    // pairs and compares every kind under a task of 55 units ("Find differences…") of the
    // current progress monitor, and builds the change tree. A kind that cannot be paired fails
    // with 150 "Unable to map objects." and leaves the later kinds unpaired.
    VKTActionResultPtr compareProjects();

    // --- Pairing ---

    // Pairs the objects of one kind and records the insertions; false when the kind cannot be
    // paired (warnings logged).
    bool findMappingForObjectsWithEntityName(const QString &entityName);
    // The primary identity key; none for an object without one. Hard assertion on null.
    std::optional<VKTTupleKey> identityKeyForObject(Platform::ManagedObject *object);
    static bool hasSecondaryIdentityKeyForEntityName(const QString &entityName);
    std::optional<VKTTupleKey> secondaryIdentityKeyForObject(Platform::ManagedObject *object);
    // The pairs of one kind: source object to target object, created on first request.
    QHash<Platform::ManagedObject *, Platform::ManagedObject *> &
    objectMappingForEntityName(const QString &entityName);
    void registerMappingForSourceObject(Platform::ManagedObject *sourceObject,
                                        Platform::ManagedObject *targetObject);
    Platform::ManagedObject *
    mappedTargetObjectForSourceObject(Platform::ManagedObject *source) const;
    const QSet<Platform::ManagedObject *> &reversedSourceSynchroLists() const
    {
        return m_reversedSourceSynchroLists;
    }
    bool isReversedSourceSynchroList(Platform::ManagedObject *list) const
    {
        return m_reversedSourceSynchroLists.contains(list);
    }
    // The link kinds that no change type compares (codings, memo links): they are paired from
    // their rows (identity, ends, coder) without an object made for each, and only the source
    // links that come in are made objects. Their pairs are kept by object ID:
    // objectMappingForEntityName() leaves them out, mappedTargetObjectForSourceObject() answers
    // them.
    static bool pairsByRows(const QString &entityName);

    // --- Detection ---

    void findChangesForObjectsWithEntityName(const QString &entityName);
    // The types looked for on a kind, in the order they are tested; nothing (soft assertion
    // "Unsupported entity type: %@") for another name.
    static QList<quint64> possibleChangeTypesForEntityName(const QString &entityName);
    bool hasChangeForSourceObject(Platform::ManagedObject *source, Platform::ManagedObject *target,
                                  quint64 type);
    bool hasChangeForSourceValue(const QVariant &sourceValue, const QVariant &targetValue) const;
    // Related objects: the pair of \a source (an unpaired one never equals a target object)
    // against \a target.
    bool hasChangeForSourceRelated(Platform::ManagedObject *source,
                                   Platform::ManagedObject *target) const;
    bool hasChangeForSourceObjects(const QList<Platform::ManagedObject *> &sourceObjects,
                                   const QList<Platform::ManagedObject *> &targetObjects) const;
    bool hasChangeInSourceQueryTerm(Platform::ManagedObject *sourceQueryTerm,
                                    Platform::ManagedObject *targetQueryTerm) const;

    // The comments of a source and a target object paired: by UUID, else by content handle.
    struct CommentPairing
    {
        QList<std::pair<Platform::ManagedObject *, Platform::ManagedObject *>> pairs;
        QList<Platform::ManagedObject *> sourceOnly;
        QList<Platform::ManagedObject *> targetOnly;
    };
    static CommentPairing pairComments(const QList<Platform::ManagedObject *> &sourceComments,
                                       const QList<Platform::ManagedObject *> &targetComments);

    const QList<VKTObjectChangePtr> &changes() const { return m_changes; }

    // --- Applying ---

    // Applies the changes the strategy allows (1: only additions; any other value: also the
    // source's values) in four passes: creation, application, uniqueness, clean-up of query
    // terms without owner. A change whose source refers to an object that has no pair and is
    // not inserted fails the merge with 150 "Unable to map objects." before anything is
    // written. Sets performedChanges() and performedChangeNodes().
    VKTActionResultPtr mergeChanges(quint64 strategy);
    void mergeSourceQueryTerm(Platform::ManagedObject *sourceQueryTerm,
                              Platform::ManagedObject *targetQueryTerm);
    void copyAttributesFromSourceObject(Platform::ManagedObject *sourceObject,
                                        Platform::ManagedObject *targetObject);
    // Hard assertion "Unable to find mapped object for source: %@" for a related object without
    // pair (mergeChanges() checks them first).
    void copyRelationshipsFromSourceObject(Platform::ManagedObject *sourceObject,
                                           Platform::ManagedObject *targetObject,
                                           const QStringList &relationshipNames, bool merge);
    void mergeModificationOfSourceObject(Platform::ManagedObject *sourceObject,
                                         Platform::ManagedObject *targetObject);
    // \a firstChoice, when given, is the first UUID data tried once the copied one is taken.
    void makeUUIDUniqueOfTargetObject(Platform::ManagedObject *target,
                                      const QByteArray &firstChoice = {});
    void makeNameUniqueOfTargetObject(Platform::ManagedObject *target);
    void makeNumberUniqueOfTargetObject(Platform::ManagedObject *target);

    // --- Titles ---

    QString titleForChange(const VKTObjectChange &change) const;
    QString titleForResultType(const VKTResultType &resultType, quint64 count) const;
    QString titleForEntity(Platform::ManagedObject *entity, quint64 count) const;
    QString titleForNodeEntity(Platform::ManagedObject *entity, quint64 count) const;
    QString titleForWordList(VKTWordList *wordList, quint64 count) const;
    QString titleForWord(VKTWord *word, quint64 count) const;
    // The name of a colour, entity, node, word list or word inside titles; nothing (soft
    // assertion "Unsuported case: %@") for anything else.
    QString nameOfEntity(Platform::ManagedObject *object) const;

    // --- Tree ---

    void calculateChangeNodes();
    QList<VKTObjectChangeNodePtr>
    calculateChangeNodesForColorChanges(const QList<VKTObjectChangePtr> &changes) const;
    QList<VKTObjectChangeNodePtr>
    calculateChangeNodesForEntityChanges(const QList<VKTObjectChangePtr> &changes) const;
    QList<VKTObjectChangeNodePtr>
    calculateChangeNodesForWordListChanges(const QList<VKTObjectChangePtr> &changes) const;
    // The node cut down to the performed changes (children replaced in place), or null.
    VKTObjectChangeNodePtr filterNodes(const VKTObjectChangeNodePtr &node) const;

    const QList<VKTObjectChangeNodePtr> &rootNodes() const { return m_rootNodes; }
    void setRootNodes(const QList<VKTObjectChangeNodePtr> &nodes) { m_rootNodes = nodes; }
    const QList<VKTObjectChangePtr> &performedChanges() const { return m_performedChanges; }
    void setPerformedChanges(const QList<VKTObjectChangePtr> &changes)
    {
        m_performedChanges = changes;
        m_performedSet.clear();
        for (const VKTObjectChangePtr &change : changes)
            m_performedSet.insert(change.get());
    }
    const QList<VKTObjectChangeNodePtr> &performedChangeNodes() const
    {
        return m_performedChangeNodes;
    }

private:
    // The 3-unit task of a run, ended once on every way out.
    struct Task;
    VKTActionResultPtr mergeWithSourceStore(VKTActionContext &context, Task &task);
    // Closes the source store (once); the source objects of every change are dropped with it.
    bool shutDownSourceStore(Platform::Error *error);
    // Forgets the pairs of objects and of link rows and the reversed synchro lists.
    void clearPairing();
    // Runs \a block on the main thread and waits: at once on the main thread, else through the
    // action context's user interaction.
    static void performOnMainThread(VKTActionContext &context, const std::function<void()> &block);

    struct NumberCounts
    {
        QHash<qint64, int> counts;
        qint64 highest = 0;
    };
    bool appliesChange(const VKTObjectChange &change, quint64 strategy) const;
    bool referencesAreResolvable(const VKTObjectChange &change, quint64 strategy,
                                 const QSet<Platform::ManagedObject *> &inserted) const;
    void applyInsertion(const VKTObjectChange &change);
    void applyChange(const VKTObjectChange &change, quint64 strategy);
    Platform::ManagedObject *copyComment(Platform::ManagedObject *sourceComment,
                                         Platform::ManagedObject *owner);
    QHash<QByteArray, int> &uuidCountsForEntity(const Platform::EntityDescription &entity);
    NumberCounts &numberCountsForScope(bool quotations, Platform::ManagedObject *layer);
    Platform::ManagedObjectContext *contextForObject(Platform::ManagedObject *object) const;
    bool ownersAgree(const QString &entityName, Platform::ManagedObject *source,
                     Platform::ManagedObject *target) const;
    QVariant identityOfEnd(Platform::ManagedObject *end) const;
    // The UUID data of the main content of \a document's medium; nil without one.
    QVariant mainContentKeyOfDocument(Platform::ManagedObject *document) const;
    // While the comparison runs: mainContentKeyOfDocument() of every document of \a context,
    // read from the rows of its documents and media and of its library's handles and contents
    // at once (reading them document by document visits the parent contexts each time); none
    // when they cannot be read.
    const QHash<Platform::ObjectID, QVariant> *
    mainContentKeysOfContext(Platform::ManagedObjectContext *context) const;
    // The UUID data the copy of an edited document, or of one of its quotations, takes where
    // the source's own is taken: made from the source's UUID data and its document's main
    // content, so that a later merge of the same copy finds it. Empty for other objects.
    QByteArray copyUUIDForSourceObject(Platform::ManagedObject *source) const;
    // The object an earlier merge made of \a source (a copy of an edited document, its
    // quotations, their nodes) among the target objects not yet paired; none when there is none.
    Platform::ManagedObject *earlierCopyOfSourceObject(
        const QString &entityName, Platform::ManagedObject *source,
        const std::function<Platform::ManagedObject *(const VKTTupleKey &)> &targetOfKey,
        const QSet<Platform::ManagedObject *> &pairedTargets);
    QString namedText(Platform::ManagedObject *entity, const QString &lead) const;
    // findMappingForObjectsWithEntityName() for a kind of pairsByRows().
    bool findMappingOfLinkRows(const QString &entityName);
    Platform::ManagedObject *mappedOrSelf(Platform::ManagedObject *object) const;

    Platform::WeakRef<VKTProjectProxy> m_sourceProjectProxy;
    Platform::ObjectID m_sourceProjectProxyID;
    std::unique_ptr<VKTRestorableStoreManager> m_storeManager;
    Platform::WeakRef<VKTProjectProxy> m_targetProjectProxy;
    quint64 m_strategy = VKTMergeStrategyReview;
    VKTProject *m_sourceProject = nullptr;
    VKTProject *m_targetProject = nullptr;
    Platform::ManagedObjectContext *m_sourceContext = nullptr;
    Platform::ManagedObjectContext *m_targetContext = nullptr;
    QHash<QString, QHash<Platform::ManagedObject *, Platform::ManagedObject *>> m_objectMapping;
    QSet<Platform::ManagedObject *> m_reversedSourceSynchroLists;
    // The pairs of the kinds of pairsByRows(): source object ID to target object ID, in the
    // order they were found; indexed at the first question (most merges ask none).
    QList<std::pair<Platform::ObjectID, Platform::ObjectID>> m_rowPairs;
    mutable QHash<Platform::ObjectID, Platform::ObjectID> m_rowPairIndex;
    mutable qsizetype m_rowPairsIndexed = 0;
    // mainContentKeysOfContext() by context, and whether the comparison reads them so (the
    // copy's are kept until its store closes).
    mutable QHash<const Platform::ManagedObjectContext *,
                  std::optional<QHash<Platform::ObjectID, QVariant>>>
        m_mainContentKeys;
    bool m_readsMainContentKeys = false;
    // Source documents paired with the copy an earlier merge made of them.
    QSet<Platform::ManagedObject *> m_pairedCopies;
    QList<VKTObjectChangePtr> m_changes;
    std::optional<QUuid> m_projectKey;
    QList<VKTObjectChangeNodePtr> m_rootNodes;
    QList<VKTObjectChangePtr> m_performedChanges;
    QSet<const VKTObjectChange *> m_performedSet;
    QList<VKTObjectChangeNodePtr> m_performedChangeNodes;
    // The uniqueness pass's state: UUID data per entity (the values it asks about) and numbers
    // per layer (quotations) or of all documents, each with how many objects hold it, kept up
    // to date as it assigns.
    QList<Platform::ManagedObject *> m_addedComments;
    QHash<QString, QHash<QByteArray, int>> m_uuidCounts;
    // The UUID data the pass asks the counts of, by entity.
    QHash<QString, QSet<QByteArray>> m_uuidsAsked;
    QHash<std::pair<bool, Platform::ManagedObject *>, NumberCounts> m_numberCounts;
    // The quotations' numbers by layer, read at the first layer's question; each layer's moves
    // into m_numberCounts when it is asked for.
    QHash<Platform::ObjectID, NumberCounts> m_quotationNumbersByLayer;
    bool m_quotationNumbersRead = false;
};
