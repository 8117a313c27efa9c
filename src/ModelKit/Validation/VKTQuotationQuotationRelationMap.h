#pragma once

#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTLocatorEdge.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform
class VKTQuotation;

/*!
    \brief One edge of a quotation's locator during the co-occurrence sweep: the quotation's ID,
    its locator, whether it is the start edge, and the edge itself.
*/
class VKTQuotationLocatorEvent
{
public:
    VKTQuotationLocatorEvent(const Platform::ObjectID &quotationID, VKTLocatorPtr locator,
                             bool start, std::shared_ptr<const VKTLocatorEdge> locatorEdge);

    const Platform::ObjectID &quotationID() const { return m_quotationID; }
    const VKTLocatorPtr &locator() const { return m_locator; }
    bool start() const { return m_start; }
    const std::shared_ptr<const VKTLocatorEdge> &locatorEdge() const { return m_locatorEdge; }

    // By the edges; at equal edges a start event comes before an end event. -1, 0 or 1.
    int compare(const VKTQuotationLocatorEvent &other) const;

private:
    Platform::ObjectID m_quotationID;
    VKTLocatorPtr m_locator;
    bool m_start;
    std::shared_ptr<const VKTLocatorEdge> m_locatorEdge;
};

/*!
    \brief Which quotations co-occur with a quotation: those of the same document whose locator
    lies together with its own (overlaps it at either end, encloses it or is enclosed by it).

    Built from one fetch of the stored rows of every quotation (the locator record and its
    layer) and one of the layers' documents, then one sort and sweep of the locators' edges per
    document: only quotations whose edges overlap in sweep order are tested, each pair once. The
    locators are decoded, and the documents swept, on the calling thread and a few threads of the
    global queue; the map is the same as one thread would make.
    The pairs found are laid out as one run of IDs per quotation, in one vector (100,000
    quotations would otherwise make as many sets). Every quotation's set holds the quotation
    itself. Locators of different kinds in one
    document never co-occur. Quotations without a readable locator, a layer or a document are
    left out with a Warning line. Kept in the context's transient cache under
    "VKTQuotationQuotationRelationMap", so a save always starts a fresh map; every answer is
    checked against the live objects.

    The stored rows lag behind a context with unsaved changes: a quotation inserted or moved there
    is missing or in its old place. quotationQuotationRelationMapIncludingPendingChanges() builds
    the same map from the rows as the context sees them (its own and its ancestors' pending
    changes laid over the stored rows), the layers' documents too: the quotations of a layer
    moved to another document are found there. While neither the context nor an ancestor has a
    quotation, layer or document inserted or deleted, a quotation with another locator or layer,
    or a layer with another document (codings and renames change none), it answers the map of
    the stored rows, read on the calling thread. A context without changes of its own keeps it
    under "VKTQuotationQuotationRelationMapIncludingPendingChanges" until its next save; one with
    changes gets a new map on every call, since it may change again before it saves. Changes
    made in an ancestor after the map was kept are not seen: the cached form suits a context
    made for one computation and dropped afterwards (a worker's child context).

    \note Thread: the context's queue.
*/
class VKTQuotationQuotationRelationMap
{
public:
    using QuotationIDs = QSet<Platform::ObjectID>;

    // A failed fetch is logged and leaves the map empty.
    explicit VKTQuotationQuotationRelationMap(Platform::ManagedObjectContext *context,
                                              bool includingPendingChanges = false);

    // The context's map, built on first use.
    static std::shared_ptr<VKTQuotationQuotationRelationMap>
    quotationQuotationRelationMap(Platform::ManagedObjectContext *context);
    // The context's map of the quotations as it sees them, built on first use.
    static std::shared_ptr<VKTQuotationQuotationRelationMap>
    quotationQuotationRelationMapIncludingPendingChanges(Platform::ManagedObjectContext *context);
    // The map of the stored rows the context keeps, or null; nothing is built.
    static std::shared_ptr<VKTQuotationQuotationRelationMap>
    keptQuotationQuotationRelationMap(Platform::ManagedObjectContext *context);
    // Keeps \a map as the context's map of the stored rows until its next save: a map another
    // context over the same stored state built (a null map drops the kept one).
    static void
    keepQuotationQuotationRelationMap(Platform::ManagedObjectContext *context,
                                      std::shared_ptr<VKTQuotationQuotationRelationMap> map);

    // The mapped quotations, in no particular order.
    const std::vector<Platform::ObjectID> &quotationIDs() const { return m_ids; }
    // The IDs co-occurring with \a id, itself first, each once; empty when it is not mapped.
    std::span<const Platform::ObjectID> cooccurringIDs(const Platform::ObjectID &id) const;

    // The IDs co-occurring with \a quotationID, itself included; nothing when it is not mapped.
    std::optional<QuotationIDs>
    cooccurringQuotationIDsByQuotationID(const Platform::ObjectID &id) const;
    // The live, not deleted quotations of \a context for those IDs (the quotation itself
    // included); nothing when the quotation is not mapped.
    std::optional<QSet<VKTQuotation *>>
    cooccurringQuotationsByQuotation(const VKTQuotation *quotation,
                                     Platform::ManagedObjectContext *context) const;

private:
    std::span<const Platform::ObjectID> cooccurringIDsAt(quint32 row) const
    {
        return { m_cooccurring.data() + m_offsets[row], m_offsets[row + 1] - m_offsets[row] };
    }

    // Row by quotation; per row its quotation and the start of its run of co-occurring IDs
    // (the quotation's own ID first), the runs one after the other.
    QHash<Platform::ObjectID, quint32> m_rowOfQuotation;
    std::vector<Platform::ObjectID> m_ids;
    std::vector<std::size_t> m_offsets;
    std::vector<Platform::ObjectID> m_cooccurring;
};
