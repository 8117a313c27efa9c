#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString layerKey = u"layer"_s;
const QString storedMapKey = u"VKTQuotationQuotationRelationMap"_s;
const QString documentKey = u"document"_s;

struct LocatedQuotation
{
    Platform::ObjectID quotationID;
    VKTLocatorPtr locator;
};

QString describe(const Platform::ObjectID &id)
{
    return id.uriRepresentation().toString();
}

// Whether the closing quotation's locator lies together with the open one's. Locators of
// different kinds never do, and a relation that raises counts as none.
bool cooccur(const VKTLocator &closing, const VKTLocator &open)
{
    if (!closing.isOfReceiverClass(&open) || !open.isOfReceiverClass(&closing))
        return false;
    try {
        return closing.cooccursLocator(&open);
    } catch (const Platform::Exception &exception) {
        TAVREL_LOG(lcModel, Warning).noquote() << u"Cannot relate %1 and %2: %3"_s.arg(
            closing.className(), open.className(), exception.reason());
        return false;
    }
}

// Whether what the map reads (the quotations' locator and layer, the layers' document) is in
// \a context and each of its ancestors as stored: no quotation, layer or document inserted or
// deleted there, no quotation with another locator or layer, no layer with another document
// (a coding changes none of them). Each level is asked on its own queue.
bool positionsAsStored(Platform::ManagedObjectContext *context)
{
    const QString locatorKey = VKTQuotationAttributes::locator();
    const auto positional = [](const Platform::ManagedObject *object) {
        return dynamic_cast<const VKTQuotation *>(object) || dynamic_cast<const VKTLayer *>(object)
            || dynamic_cast<const VKTDocument *>(object);
    };
    for (Platform::ManagedObjectContext *level = context; level; level = level->parentContext()) {
        bool stored = true;
        const auto read = [&] {
            for (const QList<Platform::ManagedObject *> &objects :
                 { level->insertedObjects(), level->deletedObjects() }) {
                if (std::any_of(objects.cbegin(), objects.cend(), positional)) {
                    stored = false;
                    return;
                }
            }
            for (const Platform::ManagedObject *object : level->updatedObjects()) {
                if ((dynamic_cast<const VKTQuotation *>(object)
                     && (object->hasChangedValueForKey(locatorKey)
                         || object->hasChangedValueForKey(layerKey)))
                    || (dynamic_cast<const VKTLayer *>(object)
                        && object->hasChangedValueForKey(documentKey))) {
                    stored = false;
                    return;
                }
            }
        };
        if (level == context)
            read();
        else
            level->performAndWait(read);
        if (!stored)
            return false;
    }
    return true;
}

// Runs \a work for every index below \a count, on this thread and on a few threads of the
// global queue, and returns once every index is done. Each index is claimed by one thread; a
// helper that starts after the last one was claimed leaves at once, touching nothing of the
// caller's.
void forEachIndexConcurrently(std::size_t count, const std::function<void(std::size_t)> &work)
{
    // Read once: it reads the system's list of processors.
    static const unsigned hardware = std::thread::hardware_concurrency();
    const std::size_t helpers
        = std::min<std::size_t>(hardware <= 2 ? 0 : std::min(hardware - 1, 3u), count - 1);
    if (count < 2 || helpers == 0) {
        for (std::size_t index = 0; index < count; ++index)
            work(index);
        return;
    }
    struct Shared
    {
        std::atomic<std::size_t> next { 0 };
        std::size_t count = 0;
        const std::function<void(std::size_t)> *work = nullptr;
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t done = 0;
        std::exception_ptr failure;
    };
    const auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->work = &work;
    const auto run = [](Shared &state) {
        for (std::size_t index = state.next++; index < state.count; index = state.next++) {
            std::exception_ptr failure;
            try {
                (*state.work)(index);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(state.mutex);
            if (failure && !state.failure)
                state.failure = failure;
            if (++state.done == state.count)
                state.finished.notify_all();
        }
    };
    for (std::size_t helper = 0; helper < helpers; ++helper)
        Platform::DispatchQueue::global().async([shared, run] { run(*shared); });
    run(*shared);
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->count; });
    // What one index threw reaches the caller, as it would have without the helpers.
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

// How many stored rows one thread decodes at a time.
constexpr std::size_t decodedRowsPerTask = 2048;

} // namespace

VKTQuotationLocatorEvent::VKTQuotationLocatorEvent(
    const Platform::ObjectID &quotationID, VKTLocatorPtr locator, bool start,
    std::shared_ptr<const VKTLocatorEdge> locatorEdge)
    : m_quotationID(quotationID)
    , m_locator(std::move(locator))
    , m_start(start)
    , m_locatorEdge(std::move(locatorEdge))
{ }

int VKTQuotationLocatorEvent::compare(const VKTQuotationLocatorEvent &other) const
{
    const int edges = m_locatorEdge->compare(*other.m_locatorEdge);
    if (edges != 0)
        return edges;
    if (m_start == other.m_start)
        return 0;
    return m_start ? -1 : 1;
}

VKTQuotationQuotationRelationMap::VKTQuotationQuotationRelationMap(
    Platform::ManagedObjectContext *context, bool includingPendingChanges)
{
    TAVREL_PARAMETER_ASSERT(context);
    // Plain columns, each table read once: the key path "layer.document" would make the store
    // read every quotation's whole row and keep it.
    const auto fetch
        = [&](VKTEntityType type, const QStringList &properties, Platform::Error *error) {
              Platform::FetchRequest request(VKTEntityNameFromEntityType(type));
              request.includesPendingChanges = includingPendingChanges;
              request.propertiesToFetch = properties;
              return includingPendingChanges
                  ? context->fetchDictionariesIncludingPendingChanges(request, error)
                  : context->fetchDictionaries(request, error);
          };
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = fetch(VKTEntityTypeQuotation, { VKTQuotationAttributes::locator(), layerKey }, &error);
    const std::optional<QList<Platform::StoreRow>> layers
        = rows ? fetch(VKTEntityTypeLayer, { documentKey }, &error) : std::nullopt;
    if (!rows || !layers) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch quotations: %1"_s.arg(error.localizedDescription()));
        return;
    }
    QHash<Platform::ObjectID, Platform::ObjectID> documentOfLayer;
    documentOfLayer.reserve(layers->size());
    for (const Platform::StoreRow &row : *layers)
        documentOfLayer.insert(row.objectID,
                               row.values.value(documentKey).value<Platform::ObjectID>());

    // The locators are decoded on a few threads, each a run of rows; then taken in row order.
    std::vector<VKTLocatorPtr> locators(std::size_t(rows->size()));
    forEachIndexConcurrently(
        (locators.size() + decodedRowsPerTask - 1) / decodedRowsPerTask, [&](std::size_t task) {
            const std::size_t end = std::min(locators.size(), (task + 1) * decodedRowsPerTask);
            for (std::size_t at = task * decodedRowsPerTask; at < end; ++at)
                locators[at] = VKTQuotation::locatorFromRecord(
                    (*rows)[qsizetype(at)].values.value(VKTQuotationAttributes::locator()));
        });
    QHash<Platform::ObjectID, QList<LocatedQuotation>> byDocument;
    byDocument.reserve(200);
    for (qsizetype at = 0; at < rows->size(); ++at) {
        const Platform::StoreRow &row = (*rows)[at];
        const auto document
            = documentOfLayer.value(row.values.value(layerKey).value<Platform::ObjectID>());
        VKTLocatorPtr locator = std::move(locators[std::size_t(at)]);
        if (document.isNull() || !locator) {
            TAVREL_LOG(lcModel, Warning).noquote()
                << u"Left out of the co-occurrences, without %1: %2"_s.arg(
                       document.isNull() ? u"document"_s : u"locator"_s, describe(row.objectID));
            continue;
        }
        QList<LocatedQuotation> &quotations = byDocument[document];
        if (quotations.isEmpty())
            quotations.reserve(100);
        quotations.append({ row.objectID, std::move(locator) });
    }

    // Rows in the order of the documents' lists.
    m_ids.reserve(std::size_t(rows->size()));
    m_rowOfQuotation.reserve(rows->size());
    std::vector<const QList<LocatedQuotation> *> documents;
    documents.reserve(std::size_t(byDocument.size()));
    for (const QList<LocatedQuotation> &quotations : std::as_const(byDocument)) {
        documents.push_back(&quotations);
        for (const LocatedQuotation &quotation : quotations) {
            if (!m_rowOfQuotation.contains(quotation.quotationID)) {
                m_rowOfQuotation.insert(quotation.quotationID, quint32(m_ids.size()));
                m_ids.push_back(quotation.quotationID);
            }
        }
    }
    // Each document swept on its own, on a few threads; the pairs as rows, each pair once.
    std::vector<std::vector<std::pair<quint32, quint32>>> pairsOfDocument(documents.size());
    forEachIndexConcurrently(documents.size(), [&](std::size_t at) {
        const QList<LocatedQuotation> &quotations = *documents[at];
        std::vector<std::pair<quint32, quint32>> &pairs = pairsOfDocument[at];
        QList<VKTQuotationLocatorEvent> events;
        events.reserve(quotations.size() * 2);
        for (const LocatedQuotation &quotation : quotations) {
            std::shared_ptr<const VKTLocatorEdge> startEdge(quotation.locator->startEdge());
            std::shared_ptr<const VKTLocatorEdge> endEdge(quotation.locator->endEdge());
            // A stored locator may end before it starts (a negative duration, a PDF range whose
            // end page comes first): it is opened at its earlier edge, so that it is closed again
            // and tested against every quotation its span meets.
            if (endEdge->compare(*startEdge) < 0)
                std::swap(startEdge, endEdge);
            events.append({ quotation.quotationID, quotation.locator, true, std::move(startEdge) });
            events.append({ quotation.quotationID, quotation.locator, false, std::move(endEdge) });
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const VKTQuotationLocatorEvent &a, const VKTQuotationLocatorEvent &b) {
                             return a.compare(b) < 0;
                         });
        QHash<Platform::ObjectID, const VKTQuotationLocatorEvent *> open;
        open.reserve(10);
        for (const VKTQuotationLocatorEvent &event : std::as_const(events)) {
            if (event.start()) {
                open.insert(event.quotationID(), &event);
                continue;
            }
            open.remove(event.quotationID());
            for (auto it = open.cbegin(); it != open.cend(); ++it) {
                if (!cooccur(*event.locator(), *it.value()->locator()))
                    continue;
                pairs.emplace_back(m_rowOfQuotation.value(event.quotationID()),
                                   m_rowOfQuotation.value(it.key()));
            }
        }
    });
    std::vector<std::pair<quint32, quint32>> pairs;
    std::size_t pairCount = 0;
    for (const auto &found : pairsOfDocument)
        pairCount += found.size();
    pairs.reserve(pairCount);
    for (auto &found : pairsOfDocument) {
        pairs.insert(pairs.end(), found.begin(), found.end());
        found = {};
    }

    // Each row's run: its own ID, then the others, each once.
    std::vector<std::size_t> counts(m_ids.size(), 1);
    for (const auto &[a, b] : pairs) {
        ++counts[a];
        ++counts[b];
    }
    m_offsets.resize(m_ids.size() + 1);
    m_offsets[0] = 0;
    for (std::size_t row = 0; row < m_ids.size(); ++row)
        m_offsets[row + 1] = m_offsets[row] + counts[row];
    m_cooccurring.resize(m_offsets.back());
    std::vector<std::size_t> filled(m_offsets.begin(), m_offsets.end() - 1);
    for (std::size_t row = 0; row < m_ids.size(); ++row)
        m_cooccurring[filled[row]++] = m_ids[row];
    for (const auto &[a, b] : pairs) {
        m_cooccurring[filled[a]++] = m_ids[b];
        m_cooccurring[filled[b]++] = m_ids[a];
    }
    // A pair met twice (or a quotation paired with itself) is kept once, as a set would.
    std::size_t kept = 0;
    std::size_t start = 0;
    for (std::size_t row = 0; row < m_ids.size(); ++row) {
        const auto first = m_cooccurring.begin() + std::ptrdiff_t(start);
        const auto last = m_cooccurring.begin() + std::ptrdiff_t(m_offsets[row + 1]);
        std::sort(first + 1, last);
        auto end = std::unique(first + 1, last);
        end = std::remove(first + 1, end, *first);
        start = m_offsets[row + 1];
        for (auto it = first; it != end; ++it)
            m_cooccurring[kept++] = *it;
        m_offsets[row + 1] = kept;
    }
    m_cooccurring.resize(kept);
}

std::shared_ptr<VKTQuotationQuotationRelationMap>
VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    return VKTModel::transientCacheValue<VKTQuotationQuotationRelationMap>(
        context, storedMapKey,
        [&] { return std::make_shared<VKTQuotationQuotationRelationMap>(context); });
}

std::shared_ptr<VKTQuotationQuotationRelationMap>
VKTQuotationQuotationRelationMap::keptQuotationQuotationRelationMap(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    return std::static_pointer_cast<VKTQuotationQuotationRelationMap>(
        VKTModel::transientCache(context).value(storedMapKey));
}

void VKTQuotationQuotationRelationMap::keepQuotationQuotationRelationMap(
    Platform::ManagedObjectContext *context, std::shared_ptr<VKTQuotationQuotationRelationMap> map)
{
    TAVREL_PARAMETER_ASSERT(context);
    VKTModel::TransientCache &entries = VKTModel::transientCache(context);
    if (map)
        entries.insert(storedMapKey, std::move(map));
    else
        entries.remove(storedMapKey);
}

std::shared_ptr<VKTQuotationQuotationRelationMap>
VKTQuotationQuotationRelationMap::quotationQuotationRelationMapIncludingPendingChanges(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    // With the positions as stored, the rows over the pending changes are the stored rows: the
    // map of those is read from the store on this thread (a fetch over pending changes asks
    // each ancestor for its rows on its queue, the main context's on the main thread).
    if (positionsAsStored(context))
        return quotationQuotationRelationMap(context);
    // The transient cache is emptied by saves only: a map built over unsaved changes would miss
    // every change made after it. While the context has changes of its own, build it anew.
    if (context->hasChanges())
        return std::make_shared<VKTQuotationQuotationRelationMap>(context, true);
    return VKTModel::transientCacheValue<VKTQuotationQuotationRelationMap>(
        context, u"VKTQuotationQuotationRelationMapIncludingPendingChanges"_s,
        [&] { return std::make_shared<VKTQuotationQuotationRelationMap>(context, true); });
}

std::span<const Platform::ObjectID>
VKTQuotationQuotationRelationMap::cooccurringIDs(const Platform::ObjectID &id) const
{
    const auto found = m_rowOfQuotation.constFind(id);
    if (found == m_rowOfQuotation.cend())
        return {};
    return cooccurringIDsAt(*found);
}

std::optional<VKTQuotationQuotationRelationMap::QuotationIDs>
VKTQuotationQuotationRelationMap::cooccurringQuotationIDsByQuotationID(
    const Platform::ObjectID &id) const
{
    const auto found = m_rowOfQuotation.constFind(id);
    if (found == m_rowOfQuotation.cend())
        return std::nullopt;
    const std::span<const Platform::ObjectID> ids = cooccurringIDsAt(*found);
    return QuotationIDs(ids.begin(), ids.end());
}

std::optional<QSet<VKTQuotation *>>
VKTQuotationQuotationRelationMap::cooccurringQuotationsByQuotation(
    const VKTQuotation *quotation, Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(quotation);
    TAVREL_PARAMETER_ASSERT(context);
    const auto found = m_rowOfQuotation.constFind(quotation->objectID());
    if (found == m_rowOfQuotation.cend())
        return std::nullopt;
    const std::span<const Platform::ObjectID> ids = cooccurringIDsAt(*found);
    QSet<VKTQuotation *> quotations;
    quotations.reserve(qsizetype(ids.size()));
    for (const Platform::ObjectID &id : ids) {
        auto *object = dynamic_cast<VKTQuotation *>(VKTObjectUUIDMap::existingObject(context, id));
        if (object && !object->isDeleted())
            quotations.insert(object);
    }
    return quotations;
}
