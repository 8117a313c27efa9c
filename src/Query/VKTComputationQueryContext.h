#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTObjectIDKeyedMap.h"
#include "Query/VKTResultIDs.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {
class ManagedObjectContext;
struct Notification;
} // namespace Platform

class VKTComputationCustomQueryTerm;
class VKTEntity;
struct VKTComputationQueryContextPrivate;
struct VKTQueryCacheState;
class VKTQuotationQuotationRelationMap;

// Posted by the query context (sender) after its change handling; user info
// "VKTComputationQueryContextInvalidatedQueryTerms": the invalidated terms
// (QVariant of VKTComputationQueryTerms).
extern const QString VKTComputationQueryContextDidInvalidate;
extern const QString VKTComputationQueryContextInvalidatedQueryTerms;
// Posted after a pass applied its results; user info
// "VKTComputationQueryContextValidatedQueryTerms": the terms computed by the pass (QVariant of
// VKTComputationQueryTerms).
extern const QString VKTComputationQueryContextDidFinishComputation;
extern const QString VKTComputationQueryContextValidatedQueryTerms;

// Object ID to a set of object IDs: the derived relationship caches.
using VKTObjectIDSetMap = VKTObjectIDKeyedMap<VKTResultIDs>;
// Object ID to one object ID (a quotation's layer, a layer's document).
using VKTObjectIDMap = VKTObjectIDKeyedMap<Platform::ObjectID>;

/*!
    \brief The registry of the computation and custom query terms of one object context, which
    invalidates them after the context's changes and recomputes them in validation passes.

    One per object context, reached through VKTComputationQueries::queryContext(), which makes it
    on first use and attaches it to the object context (which holds it). Passes run on the query
    context's own serial queue in private child contexts ("Query Library Child Context", "Query
    Project Child Context") and apply their results on the object context's queue; then
    VKTComputationQueryContextDidFinishComputation is posted. A one-shot timer of 1/60 s on the
    run loop of the thread that invalidated a valid query context starts the next pass, so all
    changes until it fires are handled by one pass.

    The derived relationship caches (smart codes and groups, code-quotation and code-code links,
    group memberships) live here, each with its validity flag; passes recompute the caches whose
    flag is clear before any term is calculated.

    \note Thread: the object context's queue; the pass's own operation runs on the query
    context's queue and touches only what is guarded.
*/
class VKTComputationQueryContext : public std::enable_shared_from_this<VKTComputationQueryContext>
{
public:
    // The smart entity's defining computation term, or null for an ordinary code or group. The
    // stored query terms install the real one; until then (and in tests) a resolver may be set.
    using EntityTermResolver = std::function<VKTComputationQueryTermPointer(VKTEntity *entity)>;
    using CalculationBlock = std::function<QVariant(Platform::ManagedObjectContext *context)>;
    using ValidationBlock = std::function<bool(const Platform::ObjectSet &inserted,
                                               const Platform::ObjectSet &updated,
                                               const Platform::ObjectSet &deleted)>;

    // Made by VKTComputationQueries::queryContext(); invalid, with its first pass scheduled.
    // A null context fails the hard assertion "Invalid parameter not satisfying: %@" ("context").
    static std::shared_ptr<VKTComputationQueryContext>
    make(const std::shared_ptr<Platform::ManagedObjectContext> &context);
    ~VKTComputationQueryContext();

    // The object context; null when it is gone.
    std::shared_ptr<Platform::ManagedObjectContext> context() const;
    // Whether \a context is the object context (which still exists), without a reference taken.
    bool isQueryContextOf(const Platform::ManagedObjectContext *context) const;

    // --- Factory and registry -------------------------------------------------------------
    VKTComputationQueryTermPointer
    queryTermWithResultType(const VKTResultType &resultType, quint64 operation,
                            const VKTQueryArguments &arguments = {},
                            const VKTComputationQueryTerms &subTerms = {});
    std::shared_ptr<VKTComputationCustomQueryTerm>
    customQueryTermWithCalculationBlock(CalculationBlock calculationBlock,
                                        ValidationBlock validationBlock);

    // The registered term equal to \a term, or null.
    VKTComputationQueryTermPointer registeredQueryTerm(const VKTComputationQueryTerm &term) const;
    // The registered terms that still exist.
    VKTComputationQueryTerms registeredQueryTerms() const;
    QList<std::shared_ptr<VKTComputationCustomQueryTerm>> registeredCustomQueryTerms() const;
    // Registers \a term unless an equal term is registered, and answers the registered one
    // (\a term itself when it was registered now, invalid).
    VKTComputationQueryTermPointer registerQueryTerm(const VKTComputationQueryTermPointer &term);
    // By identity; called from the term's destructor (on any thread).
    void deregisterQueryTerm(const VKTComputationQueryTerm *term);
    void registerCustomQueryTerm(const std::shared_ptr<VKTComputationCustomQueryTerm> &term);
    void deregisterCustomQueryTerm(const VKTComputationCustomQueryTerm *term);

    // --- Invalidation and validation ----------------------------------------------------------
    void invalidateQueryTerm(VKTComputationQueryTerm *term);
    void invalidateCustomQueryTerm(VKTComputationCustomQueryTerm *term);
    void invalidate();
    void validate();
    void revalidate();
    void synchronousValidate();
    // For an object context whose store is about to go (its project closes): the timer is
    // dropped, a running pass is cancelled and waited for (the main thread's run loop turns
    // meanwhile, as the pass applies its results there), and no pass of either kind starts
    // again, so that nothing reads the store once it is gone. Terms keep their last results.
    void stop();
    bool isStopped() const;
    bool isValid() const;
    bool isValidatingQueryTerms() const;
    // How long the last change handling, the last pass's calculation (its caches and terms, on
    // the pass's thread) and its apply step (on the object context's queue) took, and how many
    // terms that pass computed. For benchmarks and diagnostics.
    //
    // Where the time between a change and the valid results goes, as points on the steady
    // clock (nanoseconds since its epoch, 0 until they happened): the scheduling of the delay
    // timer that started the last timed pass (at the first invalidation after a valid state),
    // its firing (the delay plus the time the main thread was busy when it fell due), the start
    // of the last pass's apply step (after its calculation and the wait for the object
    // context's queue) and the end of its announcement (the observers of the finished
    // computation included).
    struct Timings
    {
        qint64 changeHandlingNanoseconds = 0;
        qint64 calculationNanoseconds = 0;
        qint64 applyNanoseconds = 0;
        qsizetype computedTerms = 0;
        qint64 timerScheduledAt = 0;
        qint64 timerFiredAt = 0;
        qint64 applyStartedAt = 0;
        qint64 announcedAt = 0;
    };
    Timings lastTimings() const;
    // The threads a pass computes the terms of one step with, beside its own, where the step
    // reads only data that stays as it is meanwhile (the terms' fixed parts, the results of the
    // steps before, the caches' maps): \a workers threads (0: none, every term on the pass's
    // thread) for a step of at least \a minimumTerms terms. -1 for either is the default: the
    // hardware's threads less one, at most seven and none with two or fewer, for steps of
    // 4,096 terms or more. Process-wide, for tests and benchmarks; a pass reads it as it starts.
    static void setCalculationThreads(int workers, qsizetype minimumTerms);
    // The object context's objects-did-change notification.
    void invalidateQueryTermsWithNotification(const Platform::Notification &notification);
    // The object context's did-save notification. The save discards the context's per-context
    // maps of quotation positions, which are built from the stored state: when it wrote
    // quotations or layers, the terms that read those maps (co-occurrence, and the custom terms
    // that the saved objects concern) were computed from the state before the save and become
    // due, with the terms over them.
    void invalidateQueryTermsAfterSave(const Platform::Notification &didSave);

    static bool containsEntityWithResultType(const VKTResultType &resultType,
                                             const Platform::ObjectSet &objects);
    static bool containsEntityWithEntityType(VKTEntityType entityType,
                                             const Platform::ObjectSet &objects);
    // Every term before its sub-terms (consumers walk it in reverse); a cycle is logged ("Found
    // cycle in query terms: %@") and its terms appended.
    static VKTComputationQueryTerms sortQueryTerms(const VKTComputationQueryTerms &terms);

    void scheduleTimer();
    void invalidateTimer();
    // Records the delay timer's firing in the timings (the timer's action, on the main thread).
    void noteTimerFired();

    // The defining terms of smart entities (see EntityTermResolver).
    void setEntityTermResolver(EntityTermResolver resolver);
    VKTComputationQueryTermPointer computationQueryTermOfEntity(VKTEntity *entity) const;

    // --- Derived relationship caches ----------------------------------------------------------
    // Each recomputes its caches, in \a context, when a flag of them is clear, and sets the flags
    // (unless a change cleared them meanwhile). A pass calls them in this order. Each answers
    // false when a read failed (logged): its caches then keep what they held, flags clear.
    bool calculateSmartTagsInContext(Platform::ManagedObjectContext *context);
    // \a finish, where a calculation takes it, is set to finish the calculation where there is
    // one to do and it is worth a thread: the rows read are then computed into the cache on a
    // thread of their own, beside the reads of the caches that follow, and stored under the
    // caches' mutex; calling it (or letting go of its last copy) waits for them. Left unset, the
    // cache is stored when the calculation returns.
    bool calculateTagQuotationLinksInContext(Platform::ManagedObjectContext *context,
                                             std::function<void()> *finish = nullptr);
    bool calculateTagTagLinksInContext(Platform::ManagedObjectContext *context,
                                       std::function<void()> *finish = nullptr);
    bool calculateSmartGroupsInContext(Platform::ManagedObjectContext *context);
    bool calculateGroupMembershipsInContext(Platform::ManagedObjectContext *context);
    // The quotations of every document through its layers: a pass computes it when several
    // terms of the quotations of documents are due; from then on it follows the changes.
    // \a quotationIDs, when given and the quotations are read, gets the ID of every quotation
    // as \a context sees it (a pass's identities of quotations need no read of their own) when
    // this returns. \a finish as above.
    bool calculateQuotationsOfDocumentsInContext(Platform::ManagedObjectContext *context,
                                                 std::vector<Platform::ObjectID> *quotationIDs
                                                 = nullptr,
                                                 std::function<void()> *finish = nullptr);
    // The caches a pass reads, each after those it is built from: the smart codes, the codings,
    // the quotations of documents where \a quotationsOfDocuments, the code links, the smart
    // groups, the group memberships. \a cancelled, when given, is asked before each: once it
    // answers true, the caches not reached stay due. The reads run one after the other in
    // \a context, and what a cache computes from its rows alone runs beside the reads after it
    // (see \a finish above); every cache is stored when this returns, or, where \a finish is
    // given, once \a finish has been called (or its last copy let go), which this sets to wait
    // for what still runs beside. \a quotationIDs as for
    // calculateQuotationsOfDocumentsInContext(). False when a read failed: the caches after it
    // are not read either, and a pass must not answer from any of them.
    bool calculateCachesInContext(Platform::ManagedObjectContext *context,
                                  bool quotationsOfDocuments,
                                  const std::function<bool()> &cancelled = {},
                                  std::vector<Platform::ObjectID> *quotationIDs = nullptr,
                                  std::function<void()> *finish = nullptr);
    // Takes the changes of these objects into the caches that can follow them and clears the
    // flags of the others (change handling).
    void invalidateCachesForChanges(const Platform::ObjectSet &inserted,
                                    const Platform::ObjectSet &updated,
                                    const Platform::ObjectSet &deleted);
    // Clears every cache flag: the object context forgot all its objects (a reset), which no
    // change in place can express, so every cache is fetched again.
    void invalidateAllCaches();

    VKTResultIDs smartTagIDs() const;
    VKTResultIDs smartGroupIDs() const;
    // Code ID → IDs of the quotations linked to it (links of ordinary codes only).
    std::shared_ptr<const VKTObjectIDSetMap> quotationIDsLinkedToTagIDs() const;
    // Quotation ID → IDs of the ordinary codes linked to it.
    std::shared_ptr<const VKTObjectIDSetMap> tagIDsLinkedToQuotationIDs() const;
    // Code ID → IDs of the codes linked to it in either direction (symmetric).
    std::shared_ptr<const VKTObjectIDSetMap> tagIDsLinkedToTagIDs() const;
    // Ordinary group ID → IDs of its members (an empty group has an empty set).
    std::shared_ptr<const VKTObjectIDSetMap> memberIDsInGroupIDs() const;
    // Member ID → IDs of the ordinary groups that include it.
    std::shared_ptr<const VKTObjectIDSetMap> groupIDsWithMemberIDs() const;
    // Document ID → IDs of the quotations of its layers (a document without quotations has no
    // entry); null while it is not valid.
    std::shared_ptr<const VKTObjectIDSetMap> quotationIDsInDocumentIDs() const;

    // The co-occurrence map of the stored quotation positions is built by the first pass that
    // reads it, in that pass's child context, and lent to the child contexts of the passes that
    // follow, until the object context changes or saves (which drops it and advances its
    // generation). The kept map (null when none) and the generation it stands for.
    std::pair<std::shared_ptr<VKTQuotationQuotationRelationMap>, quint64>
    sharedQuotationRelationMap() const;
    // Keeps \a map, built from the stored state after sharedQuotationRelationMap() answered
    // \a generation; nothing when a change or save came meanwhile.
    void keepSharedQuotationRelationMap(std::shared_ptr<VKTQuotationQuotationRelationMap> map,
                                        quint64 generation);
    void dropSharedQuotationRelationMap();

    bool smartTagIDsValid() const;
    bool quotationIDsLinkedToTagIDsValid() const;
    bool tagIDsLinkedToQuotationIDsValid() const;
    bool tagIDsLinkedToTagIDsValid() const;
    bool smartGroupIDsValid() const;
    bool memberIDsInGroupIDsValid() const;
    bool groupIDsWithMemberIDsValid() const;
    bool quotationIDsInDocumentIDsValid() const;

private:
    VKTComputationQueryContext();
    friend class VKTComputationQueryTerm;
    friend class VKTComputationCustomQueryTerm;

    // Made in the _Caches file (its state is private to it).
    static std::shared_ptr<VKTQueryCacheState> makeCacheState();

    std::unique_ptr<VKTComputationQueryContextPrivate> d;
    std::shared_ptr<VKTQueryCacheState> m_caches;
};
