#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>

class QVariant;
namespace Platform {
class ManagedObject;
class ManagedObjectContext;
template<typename K, typename V> class Cache;
} // namespace Platform
class VKTLocator;

// Where a hit of a search lies.
enum VKTSearchResultLocationType : quint64 {
    VKTSearchResultLocationTypeName = 0,
    VKTSearchResultLocationTypeContents = 1,
    VKTSearchResultLocationTypeComment = 2,
};

// Which parts of each entity a search looks at (bits).
enum VKTSearchElementsType : unsigned {
    VKTSearchElementsTypeNames = 1,
    VKTSearchElementsTypeContents = 2,
    VKTSearchElementsTypeComments = 4,
};

// What one search looks for.
struct VKTSearchScanSettings
{
    QString searchString;
    bool ignoreCase = false;
    bool useGrep = false;
    // Text units numbered as the search worker's extension type (1 to 6); any other value reads
    // as 0, and a context of 0 finds nothing.
    quint64 contextType = 2;
    quint64 extendType = 0;
    unsigned elementsType = VKTSearchElementsTypeContents;
};

// One hit, its comment named by ID so that another context can find it again.
struct VKTSearchScanHit
{
    quint64 type = VKTSearchResultLocationTypeName;
    Platform::ObjectID comment;
    Platform::Range range;
    std::shared_ptr<const VKTLocator> locator;
};

// The hits of one entity, in the order of its parts (names, contents, comments).
struct VKTSearchScanFound
{
    Platform::ObjectID entity;
    QList<VKTSearchScanHit> hits;
};

/*!
    The scan behind every project search: the expression (line anchors, case-insensitive when
    asked, the escaped search string unless it is a pattern), compiled once per scan, over the
    names, text contents and comments of entities, each hit widened to its unit. The expression
    looks for a text all its matches hold before the engine is asked (see
    Platform::RegularExpression::mayMatch()). The search worker runs it on the project's
    background queue in slices (VKTSearchScanRun); headless callers run it where their objects
    live (VKTSearchScan::scan()).

    \note Thread: the entities' context's queue; progress and cancellation through the thread's
    monitor (one unit per entity).
*/
namespace VKTSearchScan {

// Appends to \a found one entry per entity with hits, in the order of \a entities. False, with
// \a found emptied and a warning logged, when the pattern does not compile or the engine gave
// up on a match: a list that stopped part-way is never handed on as if it were complete.
bool scan(const VKTSearchScanSettings &settings, const QList<Platform::ManagedObject *> &entities,
          QList<VKTSearchScanFound> &found);

} // namespace VKTSearchScan

/*!
    A scan done in slices of whole entities, each of about a given time (at least one entity per
    slice), all in contexts of the same reading (the child contexts of one background run): the
    results are those of one uninterrupted scan. The entities are named by ID and looked up in
    the context of each slice; those gone there are skipped.

    A cache given to the run is made the cache of the context of its first slice
    (VKTModel::setCache()), so that runs one after another share what their contexts derive;
    VKTSearchScanCache hands out such a cache.

    \note Thread: one slice at a time, on the queue of its context.
*/
class VKTSearchScanRun
{
public:
    enum class Step {
        More, // entities remain: call scanSlice() again
        Done, // every entity is searched, or the run's monitor was cancelled
        Failed, // the pattern does not compile or the engine gave up on a match: no results
    };

    VKTSearchScanRun(VKTSearchScanSettings settings, QList<Platform::ObjectID> entities,
                     std::shared_ptr<Platform::Cache<QString, QVariant>> cache = {});
    ~VKTSearchScanRun();
    VKTSearchScanRun(const VKTSearchScanRun &) = delete;
    VKTSearchScanRun &operator=(const VKTSearchScanRun &) = delete;

    // Searches the next entities in \a context until \a budget is spent (the next entity is
    // started only when one as slow as the slowest of this slice still fits) or all are searched.
    Step scanSlice(Platform::ManagedObjectContext &context, std::chrono::nanoseconds budget);
    // The hits found so far; empty after a failed run.
    const QList<VKTSearchScanFound> &found() const;
    bool failed() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

/*!
    The cache successive scans of one main context's children share (the decoded lookup tables of
    the texts, entered at the size of their archives, up to 256 MB), while that context reports no
    change that may touch a table: a change notification of it (an edit, an undo, a merged save)
    that holds anything but coding (quotations, code–quotation links, codes, layers, relations),
    or a reset, empties and drops the cache (a scan that took it but has not read its documents
    yet finds nothing of before), and the next scan gets a new one. Coding and its undo keep it.
   cacheFor() has the context process its pending changes first, so that a change made in the same
   event-loop turn is reported (and drops the cache) before a scan takes it.

    \note Thread: main.
*/
class VKTSearchScanCache
{
public:
    VKTSearchScanCache();
    ~VKTSearchScanCache();
    VKTSearchScanCache(const VKTSearchScanCache &) = delete;
    VKTSearchScanCache &operator=(const VKTSearchScanCache &) = delete;

    // The cache for the children of \a context; none without a context.
    std::shared_ptr<Platform::Cache<QString, QVariant>>
    cacheFor(const std::shared_ptr<Platform::ManagedObjectContext> &context);

private:
    struct Data;
    std::shared_ptr<Data> d;
};
