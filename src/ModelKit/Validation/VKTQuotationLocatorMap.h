#pragma once

#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform
class VKTLayer;
class VKTQuotation;

// A locator as a key of hashes: equal and hashed by the locator's own kind (never null).
struct VKTLocatorKey
{
    VKTLocatorPtr locator;

    bool operator==(const VKTLocatorKey &other) const
    {
        return locator->isEqual(other.locator.get());
    }
};

inline size_t qHash(const VKTLocatorKey &key, size_t seed = 0)
{
    return key.locator->hash() ^ seed;
}

/*!
    \brief The quotations of one layer by their locator, so that a new quotation at a locator
    where one already sits reuses it.

    Built from one fetch of the stored rows of the layer's quotations ("locator" as the stored
    record): a quotation given its layer or locator since the last save is unknown to it. Rows
    without a record, or whose bytes are no locator record, are left out. Kept in the context's
    transient cache under "VKTQuotationLocatorMap" per layer object ID, so a save always starts
    a fresh map; every answer is checked against the live objects.

    \note Thread: the context's queue.
*/
class VKTQuotationLocatorMap
{
public:
    // A failed fetch is logged and leaves the map empty. The layer is required (hard assertion
    // "Invalid parameter not satisfying: layer").
    explicit VKTQuotationLocatorMap(const VKTLayer *layer);
    // An empty map, filled by insert() from stored rows the caller read itself (several
    // layers' quotations in one fetch); it answers only for what it was given.
    VKTQuotationLocatorMap() = default;

    // Adds the stored quotation \a id at \a locator (never null), after those already there.
    void insert(const Platform::ObjectID &id, VKTLocatorPtr locator);

    // The map of \a layer in its context, built on first use.
    static std::shared_ptr<VKTQuotationLocatorMap>
    quotationLocatorMapForLayer(const VKTLayer *layer);

    const QHash<VKTLocatorKey, QList<Platform::ObjectID>> &quotationsByLocator() const
    {
        return m_quotationsByLocator;
    }

    // Nothing when the map holds no quotation at \a locator; otherwise the live, not deleted
    // quotations of \a context whose current locator equals it (possibly none), in map order.
    std::optional<QList<VKTQuotation *>>
    quotationsByLocator(const VKTLocator *locator, Platform::ManagedObjectContext *context) const;

private:
    QHash<VKTLocatorKey, QList<Platform::ObjectID>> m_quotationsByLocator;
};
