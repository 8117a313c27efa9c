#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryContext_p.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "Query/QueryLogging.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

/*
    The derived relationship caches of a query context, each with its flag, and one generation
    counter per cache (or pair of caches computed together). Everything is guarded by one mutex:
    change handling clears flags on the object context's queue while a background pass computes
    the caches on the query context's queue.

    A calculation notes the generation before it fetches and sets the flag afterwards only when
    the generation is unchanged: a change that cleared the flag meanwhile (and so advanced the
    generation) leaves it clear, and the next pass fetches again. The content computed over the
    older state is stored all the same; the pass that computed it uses it, and the terms that
    the change concerns have been invalidated by change handling for the pass that follows.

    The caches are kept current from the changes while their flags are set: change handling
    applies each changed code, coding, code-code link, group, quotation and layer to them in
    place, under the mutex, and only a change they cannot take (a code that becomes or stops
    being smart, which moves its codings and code links into or out of the maps) clears flags for
    a fetch. A change that meets a clear flag advances the generation, as before. So that a link
    can be taken out again, the ends of every link with both ends are kept by the link's ID, and
    the pairs that more than one link makes are counted; the quotations of documents keep every
    quotation's layer and every layer's document and quotations, and take the changes met while
    they are fetched into the fetched content instead of counting generations.
*/
/*
    The ends of links by the link's ID. The links a fetch read are its ID rows themselves (the
    links' IDs and their two ends, kept as the fetch gave them, sorted by the IDs' keys: a copy
    of 300,000 links as pairs of IDs and ends cost 22 MB of fresh memory per pass, and a hash of
    their IDs a cache miss per link); a row without both ends counts as no link. The links changed
    since are a hash laid over them, where an entry without ends is a link taken out. The store
    gives its rows in key order, so the rows of a saved project are sorted as they come; the rows
    of links changed and not saved come after the stored ones, and then they are sorted here.
    Every ID of one index is of one entity of one store, whose keys are unique; a lookup still
    compares the whole ID.
*/
class VKTQueryLinkEndsIndex
{
public:
    using LinkEnds = std::pair<Platform::ObjectID, Platform::ObjectID>;

    // Replaces the content by the rows of one fetch of two to-ones (the ends), in any order.
    void setFetched(Platform::StoreIDRows &&rows)
    {
        m_changed.clear();
        m_ids = std::move(rows.objectIDs);
        m_ends = std::move(rows.toOnes);
        if (rows.width != 2 || m_ends.size() != 2 * m_ids.size()) {
            m_ids.clear();
            m_ends.clear();
            return;
        }
        const auto byKey = [](const Platform::ObjectID &a, const Platform::ObjectID &b) {
            return a.key() < b.key();
        };
        if (std::is_sorted(m_ids.begin(), m_ids.end(), byKey))
            return;
        std::vector<std::size_t> order(m_ids.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this, &byKey](std::size_t a, std::size_t b) {
            return byKey(m_ids[a], m_ids[b]);
        });
        std::vector<Platform::ObjectID> ids;
        std::vector<Platform::ObjectID> ends;
        ids.reserve(m_ids.size());
        ends.reserve(m_ends.size());
        for (const std::size_t row : order) {
            ids.push_back(m_ids[row]);
            ends.push_back(m_ends[2 * row]);
            ends.push_back(m_ends[2 * row + 1]);
        }
        m_ids = std::move(ids);
        m_ends = std::move(ends);
    }

    std::optional<LinkEnds> find(const Platform::ObjectID &link) const
    {
        if (const auto changed = m_changed.constFind(link); changed != m_changed.cend())
            return *changed;
        const std::size_t row = fetchedRow(link);
        if (row == NoRow)
            return std::nullopt;
        return LinkEnds { m_ends[2 * row], m_ends[2 * row + 1] };
    }

    void insert(const Platform::ObjectID &link, const LinkEnds &ends)
    {
        m_changed.insert(link, ends);
    }

    void erase(const Platform::ObjectID &link)
    {
        if (fetchedRow(link) != NoRow)
            m_changed.insert(link, std::nullopt);
        else
            m_changed.remove(link);
    }

private:
    static constexpr std::size_t NoRow = std::size_t(-1);

    // The fetched row of \a link with both ends, or NoRow.
    std::size_t fetchedRow(const Platform::ObjectID &link) const
    {
        auto it = std::lower_bound(
            m_ids.cbegin(), m_ids.cend(), link.key(),
            [](const Platform::ObjectID &id, qint64 key) { return id.key() < key; });
        for (; it != m_ids.cend() && it->key() == link.key(); ++it) {
            if (!(*it == link))
                continue;
            const std::size_t row = std::size_t(it - m_ids.cbegin());
            if (m_ends[2 * row].isNull() || m_ends[2 * row + 1].isNull())
                return NoRow;
            return row;
        }
        return NoRow;
    }

    std::vector<Platform::ObjectID> m_ids; // the fetched links
    std::vector<Platform::ObjectID> m_ends; // their source and target, two per link
    QHash<Platform::ObjectID, std::optional<LinkEnds>> m_changed;
};

struct VKTQueryCacheState
{
    mutable std::mutex mutex;

    VKTResultIDs smartTagIDs = VKTResultIDs::empty();
    VKTResultIDs smartGroupIDs = VKTResultIDs::empty();
    // Changed in place by change handling where no reader holds them (see detachedMap).
    std::shared_ptr<VKTObjectIDSetMap> quotationIDsLinkedToTagIDs
        = std::make_shared<VKTObjectIDSetMap>();
    std::shared_ptr<VKTObjectIDSetMap> tagIDsLinkedToQuotationIDs
        = std::make_shared<VKTObjectIDSetMap>();
    // Every coding with both ends (smart codes' too) by its ID: code, quotation.
    using LinkEnds = VKTQueryLinkEndsIndex::LinkEnds;
    VKTQueryLinkEndsIndex tagQuotationLinkEnds;
    // The pairs of an ordinary code and a quotation that more than one coding makes, with the
    // number of codings beyond the first.
    QHash<LinkEnds, qsizetype> tagQuotationExtraLinks;
    std::shared_ptr<VKTObjectIDSetMap> tagIDsLinkedToTagIDs = std::make_shared<VKTObjectIDSetMap>();
    // Every code-code link with both ends (smart sources' too) by its ID: source, target; and per
    // pair of codes (the lesser key first) the number of links of an ordinary source between them.
    VKTQueryLinkEndsIndex tagTagLinkEnds;
    QHash<LinkEnds, qsizetype> tagTagPairLinks;
    std::shared_ptr<VKTObjectIDSetMap> memberIDsInGroupIDs = std::make_shared<VKTObjectIDSetMap>();
    std::shared_ptr<VKTObjectIDSetMap> groupIDsWithMemberIDs
        = std::make_shared<VKTObjectIDSetMap>();
    // The quotations of each document, through the layers: every quotation's layer, every
    // layer's quotations and document, and per document its quotations.
    VKTObjectIDMap quotationLayers;
    VKTObjectIDSetMap layerQuotations;
    VKTObjectIDMap layerDocuments;
    std::shared_ptr<VKTObjectIDSetMap> quotationIDsInDocumentIDs
        = std::make_shared<VKTObjectIDSetMap>();
    // A quotation's layer or a layer's document as a change left it (null when the object is gone
    // or has none). While the quotations of documents are being fetched, the changes that meet
    // them are kept here and taken into the fetched content before it is stored: each tells an
    // object's state now, so taking one that the fetch saw already changes nothing.
    struct ToOneChange
    {
        Platform::ObjectID id;
        Platform::ObjectID end;
    };
    int documentQuotationFetches = 0;
    QList<ToOneChange> quotationChangesDuringFetch;
    QList<ToOneChange> layerChangesDuringFetch;

    bool smartTagIDsValid = false;
    bool quotationIDsLinkedToTagIDsValid = false;
    bool tagIDsLinkedToQuotationIDsValid = false;
    bool tagIDsLinkedToTagIDsValid = false;
    bool smartGroupIDsValid = false;
    bool memberIDsInGroupIDsValid = false;
    bool groupIDsWithMemberIDsValid = false;
    bool quotationIDsInDocumentIDsValid = false;

    quint64 smartTagGeneration = 0;
    quint64 tagQuotationGeneration = 0;
    quint64 tagTagGeneration = 0;
    quint64 smartGroupGeneration = 0;
    quint64 groupMembershipGeneration = 0;
    // Advanced when every object was forgotten: a fetch of the quotations of documents that
    // started before stores nothing.
    quint64 documentQuotationGeneration = 0;

    // The co-occurrence map of the stored quotation positions, lent to the passes' child
    // contexts; advanced with every change and save of the object context.
    std::shared_ptr<VKTQuotationQuotationRelationMap> storedRelationMap;
    quint64 storedRelationMapGeneration = 0;
};

namespace {

using CacheIDVectors = VKTObjectIDKeyedMap<std::vector<Platform::ObjectID>>;

// Gathers the sets of a map one after the other into one vector, which all its sets share (one
// allocation for the map's sets, not two per key).
class CacheMapRuns
{
public:
    explicit CacheMapRuns(std::size_t ids) { m_runs.reserve(ids); }

    void append(const Platform::ObjectID &id) { m_runs.push_back(id); }
    // Ends the set of \a key: the IDs appended since the last key's.
    void endSet(const Platform::ObjectID &key)
    {
        m_keys.push_back(key);
        m_ends.push_back(m_runs.size());
    }

    std::shared_ptr<VKTObjectIDSetMap> map() { return map(std::move(m_runs), m_keys, m_ends); }
    // The map of the sets held one after the other in \a runs, the i-th ending at ends[i], of
    // the keys \a keys (see VKTResultIDs::fromRuns(), also for \a runsSorted).
    static std::shared_ptr<VKTObjectIDSetMap> map(VKTResultIDs::Vector runs,
                                                  const std::vector<Platform::ObjectID> &keys,
                                                  const std::vector<std::size_t> &ends,
                                                  bool runsSorted = false)
    {
        auto map = std::make_shared<VKTObjectIDSetMap>();
        map->reserve(qsizetype(keys.size()));
        std::vector<VKTResultIDs> sets = VKTResultIDs::fromRuns(std::move(runs), ends, runsSorted);
        for (std::size_t i = 0; i < keys.size(); ++i)
            map->insert(keys[i], std::move(sets[i]));
        return map;
    }

private:
    VKTResultIDs::Vector m_runs;
    std::vector<Platform::ObjectID> m_keys;
    std::vector<std::size_t> m_ends;
};

std::shared_ptr<VKTObjectIDSetMap> cacheMapFromVectors(CacheIDVectors &&vectors)
{
    std::size_t ids = 0;
    for (const CacheIDVectors::Entry &each : std::as_const(vectors))
        ids += each.value.size();
    CacheMapRuns runs(ids);
    for (const CacheIDVectors::Entry &each : std::as_const(vectors)) {
        for (const Platform::ObjectID &id : each.value)
            runs.append(id);
        runs.endSet(each.key);
    }
    return runs.map();
}

// Runs \a work on a thread of its own, or, where none is to be had, when its result is asked
// for (the future's destructor waits for a running one).
template<typename Work> std::future<std::invoke_result_t<Work &>> cacheRunBeside(Work work)
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error &) { }
    return std::async(std::launch::deferred, std::move(work));
}

// The pairs a map is grouped from, read where they lie: the i-th pair's ends are
// firsts[i * firstStride] and seconds[i * secondStride], and a pair is passed over where the
// filter says so (a row without both ends, a coding of a smart code). The rows a fetch read are
// the pairs themselves, so that no vector of pairs is made from them (300,000 pairs of IDs were
// 14 MB of fresh memory, most of their building its page faults).
struct CachePairs
{
    const Platform::ObjectID *firsts = nullptr;
    std::size_t firstStride = 1;
    const Platform::ObjectID *seconds = nullptr;
    std::size_t secondStride = 1;
    std::size_t count = 0;
    std::function<bool(const Platform::ObjectID &, const Platform::ObjectID &)> passOver;

    // The pairs of ID rows of two to-ones (first, second).
    static CachePairs ofRows(const Platform::StoreIDRows &rows)
    {
        if (rows.width != 2 || rows.toOnes.size() != 2 * rows.objectIDs.size())
            return {};
        return { rows.toOnes.data(), 2, rows.toOnes.data() + 1, 2, rows.objectIDs.size(), {} };
    }
    // The pairs of a vector of pairs.
    static CachePairs ofPairs(const std::vector<VKTQueryCacheState::LinkEnds> &pairs)
    {
        static_assert(sizeof(VKTQueryCacheState::LinkEnds) == 2 * sizeof(Platform::ObjectID));
        if (pairs.empty())
            return {};
        return { &pairs.front().first, 2, &pairs.front().second, 2, pairs.size(), {} };
    }

    std::size_t size() const { return count; }
    const Platform::ObjectID &first(std::size_t i) const { return firsts[i * firstStride]; }
    const Platform::ObjectID &second(std::size_t i) const { return seconds[i * secondStride]; }
    bool kept(std::size_t i) const
    {
        const Platform::ObjectID &a = first(i);
        const Platform::ObjectID &b = second(i);
        return !a.isNull() && !b.isNull() && !(passOver && passOver(a, b));
    }
};

// Whether the computing of a cache from \a rows ID rows goes to a thread of its own, beside the
// reads that follow: not where the machine has two cores or fewer, nor for a few rows, where
// starting the thread costs about what it saves.
std::atomic<VKTQueryBesideWork> cacheBesideWorkMode { VKTQueryBesideWork::BySize };
constexpr std::size_t cacheBesideMinimumRows = 8192;

bool cacheComputesBeside(std::size_t rows)
{
    switch (cacheBesideWorkMode.load(std::memory_order_relaxed)) {
    case VKTQueryBesideWork::Always:
        return true;
    case VKTQueryBesideWork::Never:
        return false;
    case VKTQueryBesideWork::BySize:
        break;
    }
    static const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 && rows >= cacheBesideMinimumRows;
}

// Runs \a work, which reads nothing of an object context and stores what it computes under the
// caches' mutex: on a thread of its own when \a finish is given and cacheComputesBeside() says
// so, \a finish then set to wait for it (calling it, or letting go of its last copy); else here,
// where no thread is to be had too.
void cacheComputeBeside(std::function<void()> work, std::size_t rows, std::function<void()> *finish)
{
    if (finish && cacheComputesBeside(rows)) {
        try {
            // The future's last copy waits for the work when it goes, called or not.
            auto computed
                = std::make_shared<std::future<void>>(std::async(std::launch::async, work));
            *finish = [computed] {
                if (computed->valid())
                    computed->get();
            };
            return;
        } catch (const std::system_error &) {
            // No thread to be had: the work runs here.
        }
    }
    work();
}

// The map of \a pairs (first → second, or second → first when \a reversed), of the pairs kept
// (both ends set, not passed over). The pairs are
// grouped by sorting them as integers: an ID is its key and the number of its store among those
// met, which keeps every key's IDs in one run and equal pairs side by side. Keys are unique
// within one entity tree of a store, so this holds for pairs whose firsts are all of one tree
// and whose seconds are all of one tree (codes and quotations here): equal IDs, and only they,
// get equal integers. Each set is then ordered as results are. \a repeated, when given, counts
// per pair the occurrences beyond the first.
std::shared_ptr<VKTObjectIDSetMap>
cacheMapFromPairs(const CachePairs &pairs, bool reversed,
                  QHash<VKTQueryCacheState::LinkEnds, qsizetype> *repeated)
{
    using LinkEnds = VKTQueryCacheState::LinkEnds;
    std::vector<const QUuid *> stores;
    const auto storeNumber = [&stores](const Platform::ObjectID &id) -> quint32 {
        const QUuid *store = &id.storeUUID();
        for (std::size_t i = 0; i < stores.size(); ++i)
            if (stores[i] == store)
                return quint32(i);
        stores.push_back(store);
        return quint32(stores.size() - 1);
    };
    struct Packed
    {
        qint64 key;
        qint64 value;
        quint32 keyStore;
        quint32 valueStore;
        quint32 index; // in pairs
    };
    const auto keyOf = [&pairs, reversed](std::size_t i) -> const Platform::ObjectID & {
        return reversed ? pairs.second(i) : pairs.first(i);
    };
    const auto valueOf = [&pairs, reversed](std::size_t i) -> const Platform::ObjectID & {
        return reversed ? pairs.first(i) : pairs.second(i);
    };

    // Where the keys are small, as a store's keys are, each key gets a dense number through an
    // array per store, and the pairs are grouped by counting them per number; each group's
    // values are then sorted on their own (a few per key). Otherwise the pairs are sorted whole.
    const std::size_t keyLimit = 4 * pairs.size() + 1024;
    std::vector<std::vector<std::int32_t>> denseOfKey; // per store: key → dense number, -1 none
    std::vector<std::int32_t> denseOfPair(pairs.size(), -1); // -1: a pair not kept
    std::vector<std::size_t> firstPairOfDense;
    std::size_t keptPairs = 0;
    bool dense = true;
    for (std::size_t i = 0; i < pairs.size() && dense; ++i) {
        if (!pairs.kept(i))
            continue;
        ++keptPairs;
        const Platform::ObjectID &key = keyOf(i);
        if (key.key() < 0 || std::size_t(key.key()) >= keyLimit) {
            dense = false;
            break;
        }
        const quint32 store = storeNumber(key);
        if (store >= denseOfKey.size())
            denseOfKey.resize(store + 1);
        // Grown to the keys met (doubling), not made for the limit at once: the keys of one
        // side are often far fewer than the pairs (5,000 codes beside 300,000 codings), and an
        // array for the limit was megabytes of fresh memory to fill.
        std::vector<std::int32_t> &slots = denseOfKey[store];
        if (std::size_t(key.key()) >= slots.size())
            slots.resize(std::min(keyLimit,
                                  std::max({ std::size_t(key.key()) + 1, 2 * slots.size(),
                                             std::size_t(1024) })),
                         -1);
        std::int32_t &slot = slots[std::size_t(key.key())];
        if (slot < 0) {
            slot = std::int32_t(firstPairOfDense.size());
            firstPairOfDense.push_back(i);
        }
        denseOfPair[i] = slot;
    }
    if (dense) {
        const std::size_t groups = firstPairOfDense.size();
        std::vector<std::uint32_t> offsets(groups + 1, 0);
        for (const std::int32_t slot : denseOfPair)
            if (slot >= 0)
                ++offsets[std::size_t(slot) + 1];
        for (std::size_t g = 0; g < groups; ++g)
            offsets[g + 1] += offsets[g];
        // Each pair's value moves into its key's group as the pairs are read in their order, so
        // that a group's values lie side by side and no pair is read again out of its order (a
        // cache miss per pair, where the pairs take ten times the cache).
        VKTResultIDs::Vector grouped(keptPairs);
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (const std::int32_t slot = denseOfPair[i]; slot >= 0)
                grouped[fill[std::size_t(slot)]++] = valueOf(i);
        // Each group sorted makes a pair that more than one link makes neighbours; the groups are
        // then the map's sets where they lie (made distinct there, and not sorted again).
        std::vector<Platform::ObjectID> keys;
        keys.reserve(groups);
        std::vector<std::size_t> ends;
        ends.reserve(groups);
        for (std::size_t g = 0; g < groups; ++g) {
            const auto first = grouped.begin() + std::ptrdiff_t(offsets[g]);
            const auto last = grouped.begin() + std::ptrdiff_t(offsets[g + 1]);
            std::sort(first, last, VKTResultIDs::lessThan);
            const Platform::ObjectID &key = keyOf(firstPairOfDense[g]);
            if (repeated)
                for (auto value = first; value != last; ++value)
                    if (value != first && *value == *(value - 1))
                        ++(*repeated)[reversed ? LinkEnds(*value, key) : LinkEnds(key, *value)];
            keys.push_back(key);
            ends.push_back(offsets[g + 1]);
        }
        return CacheMapRuns::map(std::move(grouped), keys, ends, true);
    }

    std::vector<Packed> packed;
    packed.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!pairs.kept(i))
            continue;
        const Platform::ObjectID &key = keyOf(i);
        const Platform::ObjectID &value = valueOf(i);
        packed.push_back(
            { key.key(), value.key(), storeNumber(key), storeNumber(value), quint32(i) });
    }
    std::sort(packed.begin(), packed.end(), [](const Packed &a, const Packed &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.keyStore != b.keyStore)
            return a.keyStore < b.keyStore;
        if (a.value != b.value)
            return a.value < b.value;
        return a.valueStore < b.valueStore;
    });
    const auto sameKey = [](const Packed &a, const Packed &b) {
        return a.key == b.key && a.keyStore == b.keyStore;
    };
    CacheMapRuns runs(packed.size());
    for (std::size_t from = 0; from < packed.size();) {
        std::size_t to = from;
        for (; to < packed.size() && sameKey(packed[to], packed[from]); ++to) {
            const std::size_t pair = packed[to].index;
            if (to > from && packed[to].value == packed[to - 1].value
                && packed[to].valueStore == packed[to - 1].valueStore) {
                if (repeated)
                    ++(*repeated)[LinkEnds(pairs.first(pair), pairs.second(pair))];
                continue;
            }
            runs.append(valueOf(pair));
        }
        runs.endSet(keyOf(packed[from].index));
        from = to;
    }
    return runs.map();
}

// "key == nil" or "key != nil" (a comparison of the key path with the constant nil).
Platform::Predicate cacheNilPredicate(const QString &keyPath, bool equal)
{
    return Platform::Predicate::comparison(Platform::Expression::keyPath(keyPath),
                                           equal ? Platform::Predicate::Operator::Equal
                                                 : Platform::Predicate::Operator::NotEqual,
                                           Platform::Expression());
}

void cacheLogFetchFailure(const QString &entityName, const Platform::Error &error)
{
    TAVREL_LOG(lcQuery, Warning).noquote()
        << "Unable to fetch" << entityName << "for the derived caches:" << error.debugDescription();
}

std::optional<QList<Platform::ObjectID>> cacheFetchIDs(Platform::ManagedObjectContext *context,
                                                       const QString &entityName,
                                                       const Platform::Predicate &predicate)
{
    Platform::FetchRequest request(entityName, predicate);
    Platform::Error error;
    auto found = context->fetchObjectIDs(request, &error);
    if (!found)
        cacheLogFetchFailure(entityName, error);
    return found;
}

std::optional<QList<Platform::ManagedObject *>>
cacheFetchObjects(Platform::ManagedObjectContext *context, const QString &entityName,
                  const Platform::Predicate &predicate)
{
    Platform::FetchRequest request(entityName, predicate);
    request.returnsObjectsAsFaults = false;
    Platform::Error error;
    auto found = context->fetch(request, &error);
    if (!found)
        cacheLogFetchFailure(entityName, error);
    return found;
}

// The to-ones \a keys of every \a entityName object as \a context sees it (stored rows with the
// pending changes laid over them, deleted objects left out), as IDs only, so that no object and
// no value map per row is made. None when the fetch failed (logged).
std::optional<Platform::StoreIDRows> cacheFetchRows(Platform::ManagedObjectContext *context,
                                                    const QString &entityName,
                                                    const QStringList &keys)
{
    Platform::Error error;
    auto rows = context->fetchToOneIDsIncludingPendingChanges(entityName, keys, &error);
    if (!rows)
        cacheLogFetchFailure(entityName, error);
    return rows;
}

// What the caches take a changed object for. The casts that tell it answer the same for every
// object of a class, and a change lists many objects of a few classes (clearing a project's
// codings lists 600,000 codings, tombstones and quotations, each of which was tried against up
// to seven classes): the answer is kept for the last few classes seen.
enum class CacheObjectKind : quint8 {
    None, // not a managed object
    Managed,
    Entity, // none of the kinds below
    Code,
    Coding,
    CodeLink,
    Group,
    Quotation,
    Layer,
};

class CacheObjectKinds
{
public:
    CacheObjectKind operator()(Platform::Object *object)
    {
        if (!object)
            return CacheObjectKind::None;
        const std::type_info *type = &typeid(*object);
        for (const Entry &entry : m_entries) {
            if (entry.type == type)
                return entry.kind;
        }
        const CacheObjectKind kind = kindOf(object);
        m_entries[m_next] = { type, kind };
        m_next = (m_next + 1) % m_entries.size();
        return kind;
    }

private:
    static CacheObjectKind kindOf(Platform::Object *object)
    {
        if (!dynamic_cast<Platform::ManagedObject *>(object))
            return CacheObjectKind::None;
        if (dynamic_cast<VKTTag *>(object))
            return CacheObjectKind::Code;
        if (dynamic_cast<VKTTagQuotationLink *>(object))
            return CacheObjectKind::Coding;
        if (dynamic_cast<VKTTagTagLink *>(object))
            return CacheObjectKind::CodeLink;
        if (dynamic_cast<VKTEntityGroup *>(object))
            return CacheObjectKind::Group;
        if (dynamic_cast<VKTQuotation *>(object))
            return CacheObjectKind::Quotation;
        if (dynamic_cast<VKTLayer *>(object))
            return CacheObjectKind::Layer;
        return dynamic_cast<VKTEntity *>(object) ? CacheObjectKind::Entity
                                                 : CacheObjectKind::Managed;
    }

    struct Entry
    {
        const std::type_info *type = nullptr;
        CacheObjectKind kind = CacheObjectKind::None;
    };
    std::array<Entry, 8> m_entries {};
    size_t m_next = 0;
};

bool cacheSetHoldsEntityType(const Platform::ObjectSet &objects, VKTEntityType entityType)
{
    CacheObjectKinds kinds;
    for (Platform::Object *object : objects) {
        const CacheObjectKind kind = kinds(object);
        if (kind == CacheObjectKind::None || kind == CacheObjectKind::Managed)
            continue;
        // Every kind but these two is an entity; its type is asked of the object itself.
        if (static_cast<VKTEntity *>(static_cast<Platform::ManagedObject *>(object))->entityType()
            == entityType)
            return true;
    }
    return false;
}

// The map held in \a map, to be changed in place: readers take their copy of the pointer under
// the caches' mutex, which the caller holds, so a map no reader holds is changed where it is; one
// that a reader still holds (a pass calculating) is copied first and replaced.
VKTObjectIDSetMap &cacheDetachedMap(std::shared_ptr<VKTObjectIDSetMap> &map)
{
    if (map.use_count() > 1)
        map = std::make_shared<VKTObjectIDSetMap>(*map);
    else // the last reader's reads happen before its release of the pointer
        std::atomic_thread_fence(std::memory_order_acquire);
    return *map;
}

void cacheAddToSet(VKTObjectIDSetMap &map, const Platform::ObjectID &key,
                   const Platform::ObjectID &id)
{
    if (VKTResultIDs *found = map.find(key))
        *found = found->united(VKTResultIDs::single(id));
    else
        map.insert(key, VKTResultIDs::single(id));
}

// Keys whose set becomes empty are removed, as a fetch would make no entry for them.
void cacheRemoveFromSet(VKTObjectIDSetMap &map, const Platform::ObjectID &key,
                        const Platform::ObjectID &id)
{
    VKTResultIDs *found = map.find(key);
    if (!found)
        return;
    VKTResultIDs rest = found->subtracted(VKTResultIDs::single(id));
    if (rest.isEmpty())
        map.remove(key);
    else
        *found = std::move(rest);
}

// Removes \a id from the set of \a key and keeps the key, also with an empty set (a group
// without members has an entry).
void cacheRemoveFromSetKeepingKey(VKTObjectIDSetMap &map, const Platform::ObjectID &key,
                                  const Platform::ObjectID &id)
{
    if (VKTResultIDs *found = map.find(key))
        *found = found->subtracted(VKTResultIDs::single(id));
}

// What a change says of one code (whether it is smart now), one link (its ends now; none when it
// is gone or lacks an end), one group (whether it is smart now and, for an ordinary one, its
// members now), one quotation (its layer now) and one layer (its document now), read on the
// object context's queue.
struct CacheCodeChange
{
    Platform::ObjectID id;
    bool smart = false;
    bool gone = false;
    bool queryTermChanged = false;
    bool inserted = false;
};

struct CacheLinkChange
{
    Platform::ObjectID id;
    std::optional<VKTQueryCacheState::LinkEnds> ends;
};

struct CacheGroupChange
{
    Platform::ObjectID id;
    bool gone = false;
    bool smart = false;
    VKTResultIDs members; // an ordinary group's that are not deleted
};

using CacheToOneChange = VKTQueryCacheState::ToOneChange;

struct CacheChanges
{
    QList<CacheCodeChange> codes;
    QList<CacheLinkChange> codings;
    QList<CacheLinkChange> codeLinks;
    QList<CacheGroupChange> groups;
    QList<CacheToOneChange> quotations;
    QList<CacheToOneChange> layers;
    // Every object that is gone: its ID leaves the groups it was a member of.
    VKTResultIDs::Vector goneIDs;
};

// The link's ends now, or none when it is gone or lacks an end.
template<class Keys>
std::optional<VKTQueryCacheState::LinkEnds> cacheLinkEnds(const Platform::ManagedObject &link,
                                                          bool gone)
{
    if (gone)
        return std::nullopt;
    const Platform::ObjectID source = link.toOneObjectID(Keys::source());
    const Platform::ObjectID target = link.toOneObjectID(Keys::target());
    if (source.isNull() || target.isNull())
        return std::nullopt;
    return VKTQueryCacheState::LinkEnds { source, target };
}

// The IDs of the group's members of the four kinds that are not deleted.
void cacheAppendGroupMembers(const VKTEntityGroup &group, VKTResultIDs::Vector &members)
{
    const auto append = [&members](const auto &included) {
        for (const auto *member : included)
            if (member && !member->isDeleted())
                members.push_back(member->objectID());
    };
    append(group.includedDocuments());
    append(group.includedTags());
    append(group.includedMemos());
    append(group.includedNetworks());
}

CacheChanges cacheCollectChanges(const Platform::ObjectSet &inserted,
                                 const Platform::ObjectSet &updated,
                                 const Platform::ObjectSet &deleted)
{
    CacheChanges changes;
    // Every object of the deleted set is gone, also one that no longer reports itself deleted
    // or that another set lists too.
    const auto isGone = [&deleted](Platform::ManagedObject *object) {
        return object->isDeleted() || deleted.contains(object);
    };
    CacheObjectKinds kinds;
    for (const Platform::ObjectSet *objects : { &inserted, &updated, &deleted }) {
        for (Platform::Object *object : *objects) {
            const CacheObjectKind kind = kinds(object);
            if (kind == CacheObjectKind::None)
                continue;
            auto *managed = static_cast<Platform::ManagedObject *>(object);
            const bool gone = isGone(managed);
            if (gone)
                changes.goneIDs.push_back(managed->objectID());
            switch (kind) {
            case CacheObjectKind::Code: {
                auto *code = static_cast<VKTTag *>(managed);
                changes.codes.append(
                    { code->objectID(), !gone && code->queryTerm() != nullptr, gone,
                      objects == &updated
                          && code->changedValues().contains(VKTTagRelationships::queryTerm()),
                      objects == &inserted });
                break;
            }
            case CacheObjectKind::Coding: {
                auto *coding = static_cast<VKTTagQuotationLink *>(managed);
                changes.codings.append(
                    { coding->objectID(),
                      cacheLinkEnds<VKTTagQuotationLinkRelationships>(*coding, gone) });
                break;
            }
            case CacheObjectKind::CodeLink: {
                auto *codeLink = static_cast<VKTTagTagLink *>(managed);
                changes.codeLinks.append(
                    { codeLink->objectID(),
                      cacheLinkEnds<VKTTagTagLinkRelationships>(*codeLink, gone) });
                break;
            }
            case CacheObjectKind::Group: {
                auto *group = static_cast<VKTEntityGroup *>(managed);
                CacheGroupChange change {
                    group->objectID(), gone, !gone && group->queryTerm() != nullptr, {}
                };
                if (!change.gone && !change.smart) {
                    VKTResultIDs::Vector members;
                    cacheAppendGroupMembers(*group, members);
                    change.members = VKTResultIDs::fromVector(std::move(members));
                }
                changes.groups.append(std::move(change));
                break;
            }
            case CacheObjectKind::Quotation: {
                auto *quotation = static_cast<VKTQuotation *>(managed);
                changes.quotations.append(
                    { quotation->objectID(),
                      gone ? Platform::ObjectID()
                           : quotation->toOneObjectID(VKTQuotationRelationships::layer()) });
                break;
            }
            case CacheObjectKind::Layer: {
                auto *layer = static_cast<VKTLayer *>(managed);
                changes.layers.append(
                    { layer->objectID(),
                      gone ? Platform::ObjectID()
                           : layer->toOneObjectID(VKTLayerRelationships::document()) });
                break;
            }
            case CacheObjectKind::None:
            case CacheObjectKind::Managed:
            case CacheObjectKind::Entity:
                break;
            }
        }
    }
    return changes;
}

// Under the mutex: the coding's pair leaves the maps (unless another coding still makes it) or
// enters them (unless one makes it already). Codings of smart codes are kept out of the maps:
// \a smartCodes is the set before the change for what leaves and after it for what enters.
void cacheRemoveCodingPair(VKTQueryCacheState &caches, const VKTQueryCacheState::LinkEnds &pair,
                           const VKTResultIDs &smartCodes)
{
    if (smartCodes.contains(pair.first))
        return;
    if (const auto extra = caches.tagQuotationExtraLinks.find(pair);
        extra != caches.tagQuotationExtraLinks.end()) {
        if (--extra.value() == 0)
            caches.tagQuotationExtraLinks.erase(extra);
        return;
    }
    cacheRemoveFromSet(cacheDetachedMap(caches.quotationIDsLinkedToTagIDs), pair.first,
                       pair.second);
    cacheRemoveFromSet(cacheDetachedMap(caches.tagIDsLinkedToQuotationIDs), pair.second,
                       pair.first);
}

void cacheAddCodingPair(VKTQueryCacheState &caches, const VKTQueryCacheState::LinkEnds &pair,
                        const VKTResultIDs &smartCodes)
{
    if (smartCodes.contains(pair.first))
        return;
    if (caches.quotationIDsLinkedToTagIDs->value(pair.first).contains(pair.second)) {
        ++caches.tagQuotationExtraLinks[pair];
        return;
    }
    cacheAddToSet(cacheDetachedMap(caches.quotationIDsLinkedToTagIDs), pair.first, pair.second);
    cacheAddToSet(cacheDetachedMap(caches.tagIDsLinkedToQuotationIDs), pair.second, pair.first);
}

// Under the mutex: the links' states now, taken into the kept ends; each end pair that leaves
// or enters is handed to \a remove or \a add. A link whose ends are as kept changes nothing, so
// a change met twice (once through a fetch that saw it pending, once through its notification)
// counts once.
template<class Remove, class Add>
void cacheApplyLinkChanges(VKTQueryLinkEndsIndex &keptEnds, const QList<CacheLinkChange> &links,
                           Remove remove, Add add)
{
    for (const CacheLinkChange &link : links) {
        const std::optional<VKTQueryCacheState::LinkEnds> kept = keptEnds.find(link.id);
        if (kept && link.ends && *kept == *link.ends)
            continue;
        if (!kept && !link.ends)
            continue;
        if (kept) {
            keptEnds.erase(link.id);
            remove(*kept);
        }
        if (link.ends) {
            keptEnds.insert(link.id, *link.ends);
            add(*link.ends);
        }
    }
}

// The pair of codes of a code-code link, the lesser key first: links in both directions between
// two codes make the same entries of the symmetric map.
VKTQueryCacheState::LinkEnds cacheUnorderedPair(const VKTQueryCacheState::LinkEnds &ends)
{
    return VKTResultIDs::lessThan(ends.second, ends.first)
        ? VKTQueryCacheState::LinkEnds { ends.second, ends.first }
        : ends;
}

// Under the mutex: a code-code link of an ordinary source leaves or enters the symmetric map;
// each end stays in the other's set while another link joins the two codes.
void cacheRemoveCodeLinkPair(VKTQueryCacheState &caches, const VKTQueryCacheState::LinkEnds &ends,
                             const VKTResultIDs &smartCodes)
{
    if (smartCodes.contains(ends.first))
        return;
    const auto count = caches.tagTagPairLinks.find(cacheUnorderedPair(ends));
    if (count == caches.tagTagPairLinks.end())
        return;
    if (--count.value() > 0)
        return;
    caches.tagTagPairLinks.erase(count);
    VKTObjectIDSetMap &map = cacheDetachedMap(caches.tagIDsLinkedToTagIDs);
    cacheRemoveFromSet(map, ends.first, ends.second);
    cacheRemoveFromSet(map, ends.second, ends.first);
}

void cacheAddCodeLinkPair(VKTQueryCacheState &caches, const VKTQueryCacheState::LinkEnds &ends,
                          const VKTResultIDs &smartCodes)
{
    if (smartCodes.contains(ends.first))
        return;
    if (caches.tagTagPairLinks[cacheUnorderedPair(ends)]++ > 0)
        return;
    VKTObjectIDSetMap &map = cacheDetachedMap(caches.tagIDsLinkedToTagIDs);
    cacheAddToSet(map, ends.first, ends.second);
    cacheAddToSet(map, ends.second, ends.first);
}

// Under the mutex: each changed group's entry becomes its members now (none for a group that is
// gone or smart), the groups of the members that left or came with it; then every gone object
// leaves the entries of the groups it was a member of (a fetch leaves deleted members out).
void cacheApplyGroupChanges(VKTQueryCacheState &caches, const CacheChanges &changes)
{
    const auto detachedMembers = [&caches]() -> VKTObjectIDSetMap & {
        return cacheDetachedMap(caches.memberIDsInGroupIDs);
    };
    const auto detachedGroups = [&caches]() -> VKTObjectIDSetMap & {
        return cacheDetachedMap(caches.groupIDsWithMemberIDs);
    };
    for (const CacheGroupChange &group : changes.groups) {
        const VKTResultIDs *kept = std::as_const(*caches.memberIDsInGroupIDs).find(group.id);
        const bool wasKept = kept != nullptr;
        const bool keep = !group.gone && !group.smart;
        const VKTResultIDs before = wasKept ? *kept : VKTResultIDs::empty();
        if (wasKept && keep && before == group.members)
            continue;
        if (!wasKept && !keep)
            continue;
        const VKTResultIDs after = keep ? group.members : VKTResultIDs::empty();
        if (keep)
            detachedMembers().insert(group.id, after);
        else
            detachedMembers().remove(group.id);
        for (const Platform::ObjectID &left : before.subtracted(after))
            cacheRemoveFromSet(detachedGroups(), left, group.id);
        for (const Platform::ObjectID &came : after.subtracted(before))
            cacheAddToSet(detachedGroups(), came, group.id);
    }
    for (const Platform::ObjectID &gone : changes.goneIDs) {
        const VKTResultIDs *groups = std::as_const(*caches.groupIDsWithMemberIDs).find(gone);
        if (!groups)
            continue;
        const VKTResultIDs groupIDs = *groups;
        detachedGroups().remove(gone);
        for (const Platform::ObjectID &group : groupIDs)
            cacheRemoveFromSetKeepingKey(detachedMembers(), group, gone);
    }
}

// Under the mutex: the quotations of a document follow their layers and the layers' documents.
// Layers first, so that a quotation that comes with its layer finds the layer's document.
void cacheApplyDocumentQuotationChanges(VKTQueryCacheState &caches,
                                        const QList<CacheToOneChange> &layers,
                                        const QList<CacheToOneChange> &quotations)
{
    for (const CacheToOneChange &layer : layers) {
        const Platform::ObjectID before = caches.layerDocuments.value(layer.id);
        if (before == layer.end)
            continue;
        if (layer.end.isNull())
            caches.layerDocuments.remove(layer.id);
        else
            caches.layerDocuments.insert(layer.id, layer.end);
        const VKTResultIDs quotations = caches.layerQuotations.value(layer.id);
        if (quotations.isEmpty())
            continue;
        VKTObjectIDSetMap &documents = cacheDetachedMap(caches.quotationIDsInDocumentIDs);
        if (!before.isNull()) {
            if (VKTResultIDs *found = documents.find(before)) {
                VKTResultIDs rest = found->subtracted(quotations);
                if (rest.isEmpty())
                    documents.remove(before);
                else
                    *found = std::move(rest);
            }
        }
        if (!layer.end.isNull())
            documents.insert(layer.end, documents.value(layer.end).united(quotations));
    }
    for (const CacheToOneChange &quotation : quotations) {
        const Platform::ObjectID before = caches.quotationLayers.value(quotation.id);
        if (before == quotation.end)
            continue;
        if (!before.isNull()) {
            caches.quotationLayers.remove(quotation.id);
            cacheRemoveFromSet(caches.layerQuotations, before, quotation.id);
            const Platform::ObjectID document = caches.layerDocuments.value(before);
            if (!document.isNull())
                cacheRemoveFromSet(cacheDetachedMap(caches.quotationIDsInDocumentIDs), document,
                                   quotation.id);
        }
        if (!quotation.end.isNull()) {
            caches.quotationLayers.insert(quotation.id, quotation.end);
            cacheAddToSet(caches.layerQuotations, quotation.end, quotation.id);
            const Platform::ObjectID document = caches.layerDocuments.value(quotation.end);
            if (!document.isNull())
                cacheAddToSet(cacheDetachedMap(caches.quotationIDsInDocumentIDs), document,
                              quotation.id);
        }
    }
}

} // namespace

void VKTQuerySetBesideWork(VKTQueryBesideWork mode)
{
    cacheBesideWorkMode.store(mode, std::memory_order_relaxed);
}

std::shared_ptr<VKTQueryCacheState> VKTComputationQueryContext::makeCacheState()
{
    return std::make_shared<VKTQueryCacheState>();
}

bool VKTComputationQueryContext::calculateSmartTagsInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->smartTagIDsValid)
            return true;
        generation = m_caches->smartTagGeneration;
    }
    const auto ids = cacheFetchIDs(context, VKTTag::entityName(),
                                   cacheNilPredicate(VKTTagRelationships::queryTerm(), false));
    if (!ids)
        return false;
    const VKTResultIDs smartTags = VKTResultIDs::fromList(*ids);
    std::lock_guard lock(m_caches->mutex);
    m_caches->smartTagIDs = smartTags;
    if (m_caches->smartTagGeneration == generation)
        m_caches->smartTagIDsValid = true;
    return true;
}

bool VKTComputationQueryContext::calculateTagQuotationLinksInContext(
    Platform::ManagedObjectContext *context, std::function<void()> *finish)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->quotationIDsLinkedToTagIDsValid && m_caches->tagIDsLinkedToQuotationIDsValid)
            return true;
        generation = m_caches->tagQuotationGeneration;
    }
    // The links' ends as ID rows (stored rows with the pending changes laid over them), so no
    // link object is made; the links of smart codes (the smart-code cache, computed before this
    // one in the same context) are left out, as "source.queryTerm == nil" would.
    auto rows = cacheFetchRows(
        context, VKTTagQuotationLink::entityName(),
        { VKTTagQuotationLinkRelationships::source(), VKTTagQuotationLinkRelationships::target() });
    if (!rows)
        return false;
    // The pairs of ordinary codes (the rows themselves, the codings of smart codes passed over),
    // grouped by code make the first map, by quotation the second: sorting them costs less than
    // growing one vector per key in a hash. The rows become the kept ends of every coding with
    // both ends. Grouping them reads nothing of the object context, so it may run beside the
    // reads that follow: the content is stored under the mutex, as a calculation on this thread
    // stores it.
    const VKTResultIDs smartCodes = smartTagIDs();
    auto fetched = std::make_shared<Platform::StoreIDRows>(std::move(*rows));
    const std::size_t rowCount = fetched->objectIDs.size();
    const std::shared_ptr<VKTQueryCacheState> caches = m_caches;
    const auto group = [caches, fetched, smartCodes, generation] {
        CachePairs pairs = CachePairs::ofRows(*fetched);
        if (!smartCodes.isEmpty())
            pairs.passOver
                = [&smartCodes](const Platform::ObjectID &code, const Platform::ObjectID &) {
                      return smartCodes.contains(code);
                  };
        // The two maps are grouped side by side. The pairs made by more than one coding: equal
        // neighbours once the pairs are grouped.
        auto codes = cacheRunBeside([&pairs] { return cacheMapFromPairs(pairs, true, nullptr); });
        QHash<VKTQueryCacheState::LinkEnds, qsizetype> extraLinks;
        auto quotationMap = cacheMapFromPairs(pairs, false, &extraLinks);
        auto codeMap = codes.get();
        std::lock_guard lock(caches->mutex);
        caches->quotationIDsLinkedToTagIDs = std::move(quotationMap);
        caches->tagIDsLinkedToQuotationIDs = std::move(codeMap);
        caches->tagQuotationLinkEnds.setFetched(std::move(*fetched));
        caches->tagQuotationExtraLinks = std::move(extraLinks);
        if (caches->tagQuotationGeneration == generation) {
            caches->quotationIDsLinkedToTagIDsValid = true;
            caches->tagIDsLinkedToQuotationIDsValid = true;
        }
    };
    cacheComputeBeside(group, rowCount, finish);
    return true;
}

bool VKTComputationQueryContext::calculateTagTagLinksInContext(
    Platform::ManagedObjectContext *context, std::function<void()> *finish)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->tagIDsLinkedToTagIDsValid)
            return true;
        generation = m_caches->tagTagGeneration;
    }
    // The links' ends as ID rows. Links whose source is smart (the smart-code cache, computed
    // before this one in the same context) are left out, as "source.queryTerm == nil" would,
    // and those whose target is smart are kept, as the design has it (the calculation reads a
    // smart code's quotations from its own term). Every link's ends are kept, so that a link
    // can be taken out again.
    auto rows = cacheFetchRows(
        context, VKTTagTagLink::entityName(),
        { VKTTagTagLinkRelationships::source(), VKTTagTagLinkRelationships::target() });
    if (!rows)
        return false;
    const VKTResultIDs smartCodes = smartTagIDs();
    auto fetched = std::make_shared<Platform::StoreIDRows>(std::move(*rows));
    const std::size_t rowCount = fetched->objectIDs.size();
    const std::shared_ptr<VKTQueryCacheState> caches = m_caches;
    const auto group = [caches, fetched, smartCodes, generation] {
        const Platform::StoreIDRows &rows = *fetched;
        CacheIDVectors linked;
        QHash<VKTQueryCacheState::LinkEnds, qsizetype> pairLinks;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const Platform::ObjectID &source = rows.toOne(row, 0);
            const Platform::ObjectID &target = rows.toOne(row, 1);
            if (source.isNull() || target.isNull())
                continue;
            if (smartCodes.contains(source))
                continue;
            if (pairLinks[cacheUnorderedPair({ source, target })]++ > 0)
                continue;
            linked[source].push_back(target);
            linked[target].push_back(source);
        }
        auto map = cacheMapFromVectors(std::move(linked));
        std::lock_guard lock(caches->mutex);
        caches->tagIDsLinkedToTagIDs = std::move(map);
        caches->tagTagLinkEnds.setFetched(std::move(*fetched));
        caches->tagTagPairLinks = std::move(pairLinks);
        if (caches->tagTagGeneration == generation)
            caches->tagIDsLinkedToTagIDsValid = true;
    };
    cacheComputeBeside(group, rowCount, finish);
    return true;
}

bool VKTComputationQueryContext::calculateSmartGroupsInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->smartGroupIDsValid)
            return true;
        generation = m_caches->smartGroupGeneration;
    }
    const auto ids
        = cacheFetchIDs(context, VKTEntityGroup::entityName(),
                        cacheNilPredicate(VKTEntityGroupRelationships::queryTerm(), false));
    if (!ids)
        return false;
    const VKTResultIDs smartGroups = VKTResultIDs::fromList(*ids);
    std::lock_guard lock(m_caches->mutex);
    m_caches->smartGroupIDs = smartGroups;
    if (m_caches->smartGroupGeneration == generation)
        m_caches->smartGroupIDsValid = true;
    return true;
}

bool VKTComputationQueryContext::calculateGroupMembershipsInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->memberIDsInGroupIDsValid && m_caches->groupIDsWithMemberIDsValid)
            return true;
        generation = m_caches->groupMembershipGeneration;
    }
    const auto groups
        = cacheFetchObjects(context, VKTEntityGroup::entityName(),
                            cacheNilPredicate(VKTEntityGroupRelationships::queryTerm(), true));
    if (!groups)
        return false;
    // The members of every group read together: over a parent context, read group by group,
    // each of the four relationships of each group was a visit to the parent's queue.
    Platform::RelationshipPrefetch::prefetch(*context, *groups,
                                             { VKTEntityGroupRelationships::includedDocuments(),
                                               VKTEntityGroupRelationships::includedTags(),
                                               VKTEntityGroupRelationships::includedMemos(),
                                               VKTEntityGroupRelationships::includedNetworks() });
    CacheIDVectors membersByGroup;
    CacheIDVectors groupsByMember;
    for (Platform::ManagedObject *object : *groups) {
        auto *group = dynamic_cast<VKTEntityGroup *>(object);
        if (!group)
            continue;
        const Platform::ObjectID groupID = group->objectID();
        std::vector<Platform::ObjectID> &members = membersByGroup[groupID];
        cacheAppendGroupMembers(*group, members);
        for (const Platform::ObjectID &member : members)
            groupsByMember[member].push_back(groupID);
    }
    auto memberMap = cacheMapFromVectors(std::move(membersByGroup));
    auto groupMap = cacheMapFromVectors(std::move(groupsByMember));
    std::lock_guard lock(m_caches->mutex);
    m_caches->memberIDsInGroupIDs = std::move(memberMap);
    m_caches->groupIDsWithMemberIDs = std::move(groupMap);
    if (m_caches->groupMembershipGeneration == generation) {
        m_caches->memberIDsInGroupIDsValid = true;
        m_caches->groupIDsWithMemberIDsValid = true;
    }
    return true;
}

bool VKTComputationQueryContext::calculateQuotationsOfDocumentsInContext(
    Platform::ManagedObjectContext *context, std::vector<Platform::ObjectID> *quotationIDs,
    std::function<void()> *finish)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->quotationIDsInDocumentIDsValid)
            return true;
        generation = m_caches->documentQuotationGeneration;
        if (m_caches->documentQuotationFetches++ == 0) {
            m_caches->quotationChangesDuringFetch.clear();
            m_caches->layerChangesDuringFetch.clear();
        }
    }
    // The changes met meanwhile are kept until the content is stored (or the fetch fails); under
    // the mutex.
    const std::shared_ptr<VKTQueryCacheState> caches = m_caches;
    const auto fetchEnded = [caches] {
        if (--caches->documentQuotationFetches == 0) {
            caches->quotationChangesDuringFetch.clear();
            caches->layerChangesDuringFetch.clear();
        }
    };
    // Every quotation's layer and every layer's document, as ID rows.
    auto quotationRows = cacheFetchRows(context, VKTQuotation::entityName(),
                                        { VKTQuotationRelationships::layer() });
    auto layerRows = quotationRows
        ? cacheFetchRows(context, VKTLayer::entityName(), { VKTLayerRelationships::document() })
        : std::nullopt;
    if (!layerRows) {
        std::lock_guard lock(m_caches->mutex);
        fetchEnded();
        return false;
    }
    if (quotationIDs)
        quotationIDs->assign(quotationRows->objectIDs.begin(), quotationRows->objectIDs.end());
    struct Fetched
    {
        Platform::StoreIDRows quotations;
        Platform::StoreIDRows layers;
    };
    auto fetched
        = std::make_shared<Fetched>(Fetched { std::move(*quotationRows), std::move(*layerRows) });
    const std::size_t rowCount = fetched->quotations.objectIDs.size();
    // The content is computed from the rows alone, so it may be beside the reads that follow;
    // it is stored, and the fetch ends, under the mutex.
    const auto compute = [caches, fetched, generation, fetchEnded] {
        const Platform::StoreIDRows &quotationRows = fetched->quotations;
        const Platform::StoreIDRows &layerRows = fetched->layers;
        VKTObjectIDMap layerDocuments;
        layerDocuments.reserve(layerRows.size());
        for (qsizetype row = 0; row < layerRows.size(); ++row) {
            const Platform::ObjectID &document = layerRows.toOne(row, 0);
            if (!document.isNull())
                layerDocuments.insert(layerRows.objectIDs[std::size_t(row)], document);
        }
        VKTObjectIDMap quotationLayers;
        quotationLayers.reserve(quotationRows.size());
        // The (layer, quotation) pairs are the rows themselves; the (document, quotation) pairs
        // are made. Both are grouped as the coding maps are: counting them per key costs less
        // than growing one vector per key in a hash.
        std::vector<VKTQueryCacheState::LinkEnds> documentPairs;
        documentPairs.reserve(std::size_t(quotationRows.size()));
        for (qsizetype row = 0; row < quotationRows.size(); ++row) {
            const Platform::ObjectID &layer = quotationRows.toOne(row, 0);
            if (layer.isNull())
                continue;
            const Platform::ObjectID &quotation = quotationRows.objectIDs[std::size_t(row)];
            quotationLayers.insert(quotation, layer);
            if (const Platform::ObjectID *document = std::as_const(layerDocuments).find(layer))
                documentPairs.emplace_back(*document, quotation);
        }
        const CachePairs layerPairs = quotationRows.width == 1
                && quotationRows.toOnes.size() == quotationRows.objectIDs.size()
            ? CachePairs { quotationRows.toOnes.data(),    1, quotationRows.objectIDs.data(), 1,
                           quotationRows.objectIDs.size(), {} }
            : CachePairs {};
        // The two maps are grouped side by side.
        auto layers = cacheRunBeside(
            [&layerPairs] { return cacheMapFromPairs(layerPairs, false, nullptr); });
        auto documentQuotations
            = cacheMapFromPairs(CachePairs::ofPairs(documentPairs), false, nullptr);
        auto layerQuotations = layers.get();
        std::lock_guard lock(caches->mutex);
        // Another fetch stored its content first: the changes since then are in that content
        // only.
        if (!caches->quotationIDsInDocumentIDsValid
            && caches->documentQuotationGeneration == generation) {
            caches->quotationLayers = std::move(quotationLayers);
            caches->layerQuotations = std::move(*layerQuotations);
            caches->layerDocuments = std::move(layerDocuments);
            caches->quotationIDsInDocumentIDs = std::move(documentQuotations);
            cacheApplyDocumentQuotationChanges(*caches, caches->layerChangesDuringFetch,
                                               caches->quotationChangesDuringFetch);
            caches->quotationIDsInDocumentIDsValid = true;
        }
        fetchEnded();
    };
    cacheComputeBeside(compute, rowCount, finish);
    return true;
}

bool VKTComputationQueryContext::calculateCachesInContext(
    Platform::ManagedObjectContext *context, bool quotationsOfDocuments,
    const std::function<bool()> &cancelled, std::vector<Platform::ObjectID> *quotationIDs,
    std::function<void()> *finish)
{
    TAVREL_PARAMETER_ASSERT(context);
    // The codings' rows are the most to compute from and are read first; the quotations of
    // documents, the next most, come next. The smart codes are stored before anything computed
    // from them starts, and the group memberships read the groups themselves, so on this thread.
    // A finisher left uncalled (an exception) still waits for its work when it goes.
    std::function<void()> finishCodingMaps;
    std::function<void()> finishDocumentQuotations;
    std::function<void()> finishCodeLinks;
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    // In order, each after asking about a cancellation (the quotations of documents only where
    // they are wanted); after a failed read the rest are not read: what reads the caches cannot
    // go on anyway.
    const std::pair<bool, std::function<bool()>> steps[] = {
        { true, [&] { return calculateSmartTagsInContext(context); } },
        { true, [&] { return calculateTagQuotationLinksInContext(context, &finishCodingMaps); } },
        { quotationsOfDocuments,
          [&] {
              return calculateQuotationsOfDocumentsInContext(context, quotationIDs,
                                                             &finishDocumentQuotations);
          } },
        { true, [&] { return calculateTagTagLinksInContext(context, &finishCodeLinks); } },
        { true, [&] { return calculateSmartGroupsInContext(context); } },
        { true, [&] { return calculateGroupMembershipsInContext(context); } },
    };
    bool read = true;
    for (const auto &[wanted, step] : steps)
        if (wanted && (isCancelled() || !(read = step())))
            break;
    auto finishAll = [finishCodingMaps = std::move(finishCodingMaps),
                      finishDocumentQuotations = std::move(finishDocumentQuotations),
                      finishCodeLinks = std::move(finishCodeLinks)]() mutable {
        for (std::function<void()> *each :
             { &finishCodingMaps, &finishDocumentQuotations, &finishCodeLinks })
            if (*each)
                std::exchange(*each, {})();
    };
    if (finish)
        *finish = std::move(finishAll);
    else
        finishAll();
    return read;
}

void VKTComputationQueryContext::invalidateCachesForChanges(const Platform::ObjectSet &inserted,
                                                            const Platform::ObjectSet &updated,
                                                            const Platform::ObjectSet &deleted)
{
    auto holdsEntityType = [&](VKTEntityType entityType) {
        return cacheSetHoldsEntityType(inserted, entityType)
            || cacheSetHoldsEntityType(deleted, entityType)
            || cacheSetHoldsEntityType(updated, entityType);
    };

    // The changed codes, links, groups, quotations and layers as they are now, read here,
    // outside the mutex.
    const CacheChanges changes = cacheCollectChanges(inserted, updated, deleted);

    {
        std::lock_guard lock(m_caches->mutex);
        VKTQueryCacheState &caches = *m_caches;
        const VKTResultIDs smartBefore = caches.smartTagIDs;
        // A code that becomes or stops being smart moves its codings and code links into or out
        // of the maps: those are fetched again. A code inserted or deleted moves none (its
        // links come and go with it, in the same change, and are taken with the smart codes as
        // they were before the change when they go and as they are after it when they come).
        bool smartnessChanged = false;
        if (!changes.codes.isEmpty()) {
            if (caches.smartTagIDsValid) {
                VKTResultIDs::Vector becameSmart;
                VKTResultIDs::Vector stoppedBeingSmart;
                for (const CacheCodeChange &code : changes.codes) {
                    if (code.smart == caches.smartTagIDs.contains(code.id))
                        continue;
                    (code.smart ? becameSmart : stoppedBeingSmart).push_back(code.id);
                    if (!code.gone && !code.inserted)
                        smartnessChanged = true;
                }
                if (!becameSmart.empty() || !stoppedBeingSmart.empty())
                    caches.smartTagIDs
                        = caches.smartTagIDs
                              .united(VKTResultIDs::fromVector(std::move(becameSmart)))
                              .subtracted(VKTResultIDs::fromVector(std::move(stoppedBeingSmart)));
            } else {
                // The smart codes are being fetched again: what they will be is not known here.
                ++caches.smartTagGeneration;
                for (const CacheCodeChange &code : changes.codes)
                    if (code.queryTermChanged
                        || (!code.gone && code.smart != caches.smartTagIDs.contains(code.id)))
                        smartnessChanged = true;
            }
        }
        const VKTResultIDs &smartAfter = caches.smartTagIDs;

        const bool codingMapsValid = caches.smartTagIDsValid
            && caches.quotationIDsLinkedToTagIDsValid && caches.tagIDsLinkedToQuotationIDsValid;
        if (smartnessChanged || (!changes.codings.isEmpty() && !codingMapsValid)) {
            caches.quotationIDsLinkedToTagIDsValid = false;
            caches.tagIDsLinkedToQuotationIDsValid = false;
            ++caches.tagQuotationGeneration;
        } else if (!changes.codings.isEmpty()) {
            cacheApplyLinkChanges(
                caches.tagQuotationLinkEnds, changes.codings,
                [&](const auto &ends) { cacheRemoveCodingPair(caches, ends, smartBefore); },
                [&](const auto &ends) { cacheAddCodingPair(caches, ends, smartAfter); });
        }

        const bool codeLinkMapValid = caches.smartTagIDsValid && caches.tagIDsLinkedToTagIDsValid;
        if (smartnessChanged || (!changes.codeLinks.isEmpty() && !codeLinkMapValid)) {
            caches.tagIDsLinkedToTagIDsValid = false;
            ++caches.tagTagGeneration;
        } else if (!changes.codeLinks.isEmpty()) {
            cacheApplyLinkChanges(
                caches.tagTagLinkEnds, changes.codeLinks,
                [&](const auto &ends) { cacheRemoveCodeLinkPair(caches, ends, smartBefore); },
                [&](const auto &ends) { cacheAddCodeLinkPair(caches, ends, smartAfter); });
        }

        // A group's entry and smartness are read from the group itself, so every group change
        // is taken in place; a deleted member leaves the groups it was in.
        if (!changes.groups.isEmpty()) {
            if (caches.smartGroupIDsValid) {
                VKTResultIDs::Vector smart;
                VKTResultIDs::Vector notSmart;
                for (const CacheGroupChange &group : changes.groups)
                    (group.smart ? smart : notSmart).push_back(group.id);
                caches.smartGroupIDs
                    = caches.smartGroupIDs.subtracted(VKTResultIDs::fromVector(std::move(notSmart)))
                          .united(VKTResultIDs::fromVector(std::move(smart)));
            } else {
                ++caches.smartGroupGeneration;
            }
        }
        const bool membershipMapsValid
            = caches.memberIDsInGroupIDsValid && caches.groupIDsWithMemberIDsValid;
        if (membershipMapsValid)
            cacheApplyGroupChanges(caches, changes);
        else if (!changes.groups.isEmpty() || !changes.goneIDs.empty())
            ++caches.groupMembershipGeneration;

        if (caches.quotationIDsInDocumentIDsValid) {
            cacheApplyDocumentQuotationChanges(caches, changes.layers, changes.quotations);
        } else if (caches.documentQuotationFetches > 0) {
            caches.layerChangesDuringFetch.append(changes.layers);
            caches.quotationChangesDuringFetch.append(changes.quotations);
        }
    }

    // The object context's co-occurrence map (kept in its transient cache) no longer holds once a
    // quotation, its locator or a layer changed; the next reader builds it again.
    if (holdsEntityType(VKTEntityTypeQuotation) || holdsEntityType(VKTEntityTypeLayer)) {
        const std::shared_ptr<Platform::ManagedObjectContext> objectContext = context();
        if (objectContext && dynamic_cast<VKTManagedObjectContext *>(objectContext.get()))
            VKTQuotationQuotationRelationMap::keepQuotationQuotationRelationMap(objectContext.get(),
                                                                                nullptr);
    }
}

VKTResultIDs VKTComputationQueryContext::smartTagIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartTagIDs;
}

VKTResultIDs VKTComputationQueryContext::smartGroupIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartGroupIDs;
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::quotationIDsLinkedToTagIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->quotationIDsLinkedToTagIDs;
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::tagIDsLinkedToQuotationIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToQuotationIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::tagIDsLinkedToTagIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToTagIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::memberIDsInGroupIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->memberIDsInGroupIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::groupIDsWithMemberIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->groupIDsWithMemberIDs;
}

void VKTComputationQueryContext::invalidateAllCaches()
{
    std::lock_guard lock(m_caches->mutex);
    VKTQueryCacheState &caches = *m_caches;
    caches.smartTagIDsValid = false;
    caches.quotationIDsLinkedToTagIDsValid = false;
    caches.tagIDsLinkedToQuotationIDsValid = false;
    caches.tagIDsLinkedToTagIDsValid = false;
    caches.smartGroupIDsValid = false;
    caches.memberIDsInGroupIDsValid = false;
    caches.groupIDsWithMemberIDsValid = false;
    caches.quotationIDsInDocumentIDsValid = false;
    ++caches.smartTagGeneration;
    ++caches.tagQuotationGeneration;
    ++caches.tagTagGeneration;
    ++caches.smartGroupGeneration;
    ++caches.groupMembershipGeneration;
    ++caches.documentQuotationGeneration;
}

std::pair<std::shared_ptr<VKTQuotationQuotationRelationMap>, quint64>
VKTComputationQueryContext::sharedQuotationRelationMap() const
{
    std::lock_guard lock(m_caches->mutex);
    return { m_caches->storedRelationMap, m_caches->storedRelationMapGeneration };
}

void VKTComputationQueryContext::keepSharedQuotationRelationMap(
    std::shared_ptr<VKTQuotationQuotationRelationMap> map, quint64 generation)
{
    std::shared_ptr<VKTQuotationQuotationRelationMap> replaced;
    std::lock_guard lock(m_caches->mutex);
    if (m_caches->storedRelationMapGeneration != generation)
        return;
    replaced = std::exchange(m_caches->storedRelationMap, std::move(map));
}

void VKTComputationQueryContext::dropSharedQuotationRelationMap()
{
    std::shared_ptr<VKTQuotationQuotationRelationMap> dropped;
    {
        std::lock_guard lock(m_caches->mutex);
        dropped = std::exchange(m_caches->storedRelationMap, nullptr);
        ++m_caches->storedRelationMapGeneration;
    }
    // The map holds a run of IDs per quotation: change handling runs on the object context's
    // queue, usually the main thread, so the last reference goes on the global queue.
    if (dropped)
        Platform::DispatchQueue::global().async(
            [dropped = std::move(dropped)]() mutable { dropped.reset(); });
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::quotationIDsInDocumentIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    if (!m_caches->quotationIDsInDocumentIDsValid)
        return nullptr;
    return m_caches->quotationIDsInDocumentIDs;
}

bool VKTComputationQueryContext::quotationIDsInDocumentIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->quotationIDsInDocumentIDsValid;
}

bool VKTComputationQueryContext::smartTagIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartTagIDsValid;
}

bool VKTComputationQueryContext::quotationIDsLinkedToTagIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->quotationIDsLinkedToTagIDsValid;
}

bool VKTComputationQueryContext::tagIDsLinkedToQuotationIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToQuotationIDsValid;
}

bool VKTComputationQueryContext::tagIDsLinkedToTagIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToTagIDsValid;
}

bool VKTComputationQueryContext::smartGroupIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartGroupIDsValid;
}

bool VKTComputationQueryContext::memberIDsInGroupIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->memberIDsInGroupIDsValid;
}

bool VKTComputationQueryContext::groupIDsWithMemberIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->groupIDsWithMemberIDsValid;
}
