#pragma once

#include "InterfaceUI/Search/VKTSearchResult.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {
class ManagedObject;
template<typename K, typename V> class Cache;
} // namespace Platform
class VKTBackgroundWorker;
class VKTProgressMonitor;
class VKTProjectController;
class VKTSearchScanCache;

/*!
    \brief Searches entities of an open project for a text or a regular expression, in their
    names, text contents and comments, on the project's background queue.

    findResults() snapshots the settings and the entities' IDs and hands the search to a
    background worker named "Auto Coding Window Controller", which runs it in a private child
    context of the project's main context; a new search cancels the one still running. The
    results come back on the main thread as one VKTSearchResult per entity with hits, in the order
    of entities(), with entities, comments and hits found again in the main context (whatever was
    deleted meanwhile is dropped).

    The scan itself is VKTSearchScan's (VKTSearchScanRun). The expression is compiled once per
    run, with line anchors, case-insensitive when ignoreCase() is set, and from the escaped search
    string unless useGrep() is set. A pattern that does not compile, and a match the engine gives
    up on because it takes too many steps (a pattern like "(a+)+$"), end the run with a warning
    and an empty result list: a list that stopped part-way is never delivered as if it were
    complete. Cancellation reaches inside an entity: the searches poll the run's progress monitor
    between matches.

    The runs share what their child contexts derive (the decoded lookup tables of the texts,
    VKTSearchScanCache): a second search of unchanged texts does not decode their tables again.
    The shared cache is dropped whenever the project's main context reports a change.

    The run is done in slices of about sliceDuration() of work (whole entities, at least one
    per slice), each an operation of its own on the project's queue: what other callers hand to
    the queue meanwhile (the steps of an action) runs between two slices instead of waiting for
    the whole search. The results are those of one uninterrupted search.

    Context and extension types are text units numbered as VKTSearchExtendType (1 to 6); any
    other value reads as 0, and a context of 0 finds nothing.

    \note Main thread, except the background work it starts.
*/
class VKTSearchWorker
{
public:
    using Results = QList<VKTSearchResult>;
    using Completion = std::function<void(const Results &results)>;

    // A null controller fails the hard assertion "Invalid parameter not satisfying:
    // projectController".
    explicit VKTSearchWorker(const std::shared_ptr<VKTProjectController> &projectController);
    ~VKTSearchWorker();
    VKTSearchWorker(const VKTSearchWorker &) = delete;
    VKTSearchWorker &operator=(const VKTSearchWorker &) = delete;

    std::shared_ptr<VKTProjectController> projectController() const
    {
        return m_projectController.lock();
    }
    const std::shared_ptr<VKTBackgroundWorker> &backgroundWorker() const
    {
        return m_backgroundWorker;
    }
    // The results of the last finished search (copied under a lock).
    Results results() const;
    // Whether the last delivered search ended without results because the pattern does not
    // compile or the engine gave up on a match (read it in the completion).
    bool lastSearchFailed() const { return m_lastSearchFailed; }

    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &searchString) { m_searchString = searchString; }
    bool ignoreCase() const { return m_ignoreCase; }
    void setIgnoreCase(bool ignoreCase) { m_ignoreCase = ignoreCase; }
    bool useGrep() const { return m_useGrep; }
    void setUseGrep(bool useGrep) { m_useGrep = useGrep; }
    quint64 contextType() const { return m_contextType; }
    void setContextType(quint64 contextType) { m_contextType = contextType; }
    quint64 extendType() const { return m_extendType; }
    void setExtendType(quint64 extendType) { m_extendType = extendType; }
    unsigned elementsType() const { return m_elementsType; }
    void setElementsType(unsigned elementsType) { m_elementsType = elementsType; }
    // The entities searched, of the project's main context, in the order results take.
    const QList<Platform::ManagedObject *> &entities() const { return m_entities; }
    void setEntities(const QList<Platform::ManagedObject *> &entities) { m_entities = entities; }
    // How much work one slice of a search does before the rest is queued again (40 ms, so that
    // with an entity as slow as the slowest before it a slice stays within 50 ms). Zero searches
    // one entity per slice.
    std::chrono::nanoseconds sliceDuration() const { return m_sliceDuration; }
    void setSliceDuration(std::chrono::nanoseconds duration) { m_sliceDuration = duration; }

    // Handed on to the background worker: before a run is queued, every 0.1 s while it runs
    // (with its monitor), when it ends or is cancelled.
    const std::function<void()> &onStart() const { return m_onStart; }
    void setOnStart(std::function<void()> onStart);
    const std::function<void(VKTProgressMonitor &)> &onProgress() const { return m_onProgress; }
    void setOnProgress(std::function<void(VKTProgressMonitor &)> onProgress);
    const std::function<void()> &onFinish() const { return m_onFinish; }
    void setOnFinish(std::function<void()> onFinish);

    // Starts a search with the current settings. An empty search string cancels the running one
    // and calls \a completion at once with no results.
    void findResults(Completion completion);
    // Cancels the running search: onFinish is called, the completion never.
    void cancel();
    // The cache the next search's contexts share (the decoded tables of the texts searched
    // since the project's main context last changed), for another child of that context that
    // reads the same texts; none without a project. Emptied and dropped by the next change of
    // the main context.
    std::shared_ptr<Platform::Cache<QString, QVariant>> sharedCache();

private:
    void setResults(const Results &results);

    std::weak_ptr<VKTProjectController> m_projectController;
    std::shared_ptr<VKTBackgroundWorker> m_backgroundWorker;
    // Cleared with the worker, so that a run's completion does not reach a worker that has gone.
    std::shared_ptr<VKTSearchWorker *> m_self;
    mutable QMutex m_resultsMutex;
    Results m_results;
    QString m_searchString;
    bool m_ignoreCase = false;
    bool m_useGrep = false;
    quint64 m_contextType = 2;
    quint64 m_extendType = 0;
    unsigned m_elementsType = VKTSearchElementsTypeContents;
    QList<Platform::ManagedObject *> m_entities;
    std::chrono::nanoseconds m_sliceDuration = std::chrono::milliseconds(40);
    // What the children of the runs derive, while the main context has not changed since.
    std::unique_ptr<VKTSearchScanCache> m_sharedCache;
    bool m_lastSearchFailed = false;
    std::function<void()> m_onStart;
    std::function<void(VKTProgressMonitor &)> m_onProgress;
    std::function<void()> m_onFinish;
};
