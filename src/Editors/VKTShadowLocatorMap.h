#pragma once

#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QHash>
#include <QList>

#include <optional>

class VKTDocument;
class VKTQuotation;
class VKTSynchroListEntry;

/*!
    \brief The provisional positions of a document editor's quotations and timestamps while the
    document changes and nothing is stored yet.

    While the map exists it is the only source of positions: an object without an entry, or with
    the null marker (a null locator: no position in the document as it is now), has none. Without
    the map the stored locators count; a timestamp's is locator1 when the document is the first
    of its list's documents, locator2 when it is the second, and none otherwise.

    \note Main thread.
*/
class VKTShadowLocatorMap
{
public:
    bool exists() const { return m_map.has_value(); }

    // Creates the map (or keeps the existing one) and resets the entries of \a currentQuotations
    // and of the timestamps of \a document's synchro lists to their stored positions; a
    // quotation without a stored locator loses its entry.
    void create(const QList<VKTQuotation *> &currentQuotations, const VKTDocument *document);
    void remove() { m_map.reset(); }

    // Creates the map when there is none (from the same objects) and sets the entry; a null
    // \a locator is the null marker.
    void setLocatorForObject(const Platform::ObjectID &object, const VKTLocatorPtr &locator,
                             const QList<VKTQuotation *> &currentQuotations,
                             const VKTDocument *document);
    void removeLocatorForObject(const Platform::ObjectID &object);

    VKTLocatorPtr locatorForQuotation(const VKTQuotation *quotation) const;
    VKTLocatorPtr locatorForSynchroListEntry(const VKTSynchroListEntry *entry,
                                             const VKTDocument *document) const;

    // The stored position of \a entry in \a document (see above).
    static VKTLocatorPtr storedLocatorForSynchroListEntry(const VKTSynchroListEntry *entry,
                                                          const VKTDocument *document);

private:
    std::optional<QHash<Platform::ObjectID, VKTLocatorPtr>> m_map;
};
