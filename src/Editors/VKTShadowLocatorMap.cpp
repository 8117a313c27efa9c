/*
 * Holds provisional positions by object ID, laid over the stored ones. The first change copies the
 * stored positions of the document's quotations and timestamps into the map; from then on lookups
 * read the map alone, until it is removed and the stored locators count again. Because of that
 * switch the map has to be filled completely before a single entry is changed.
 */
#include "Editors/VKTShadowLocatorMap.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"

void VKTShadowLocatorMap::create(const QList<VKTQuotation *> &currentQuotations,
                                 const VKTDocument *document)
{
    // Works on a copy of the existing map, so entries of objects not visited below survive, and
    // m_map is replaced only once the new contents are complete.
    QHash<Platform::ObjectID, VKTLocatorPtr> map = m_map.value_or(decltype(map)());
    for (const VKTQuotation *quotation : currentQuotations) {
        if (VKTLocatorPtr locator = quotation->locatorObject())
            map.insert(quotation->objectID(), std::move(locator));
        else
            map.remove(quotation->objectID());
    }
    if (document) {
        for (const VKTSynchroList *list : document->synchroLists()) {
            const qsizetype position
                = list->documents().indexOf(const_cast<VKTDocument *>(document));
            // indexOf() gives -1 for a list without this document; such a list has no locator for
            // it.
            if (position != 0 && position != 1)
                continue;
            for (const VKTSynchroListEntry *entry : list->entries()) {
                // A null locator is inserted as it is, whereas a quotation without one loses its
                // entry; lookups return null in both cases.
                map.insert(entry->objectID(),
                           position == 0 ? entry->locator1Object() : entry->locator2Object());
            }
        }
    }
    m_map = std::move(map);
}

void VKTShadowLocatorMap::setLocatorForObject(const Platform::ObjectID &object,
                                              const VKTLocatorPtr &locator,
                                              const QList<VKTQuotation *> &currentQuotations,
                                              const VKTDocument *document)
{
    // Filling comes before the insert: a map holding just this one entry would make the other
    // objects look as if they had no position.
    if (!m_map)
        create(currentQuotations, document);
    m_map->insert(object, locator);
}

void VKTShadowLocatorMap::removeLocatorForObject(const Platform::ObjectID &object)
{
    // Does not bring the stored locator back: while the map exists, the object then has no
    // position.
    if (m_map)
        m_map->remove(object);
}

VKTLocatorPtr VKTShadowLocatorMap::locatorForQuotation(const VKTQuotation *quotation) const
{
    if (!quotation)
        return nullptr;
    // QHash::value() yields a null pointer for an unknown ID, so a missing entry and the null
    // marker read the same.
    if (m_map)
        return m_map->value(quotation->objectID());
    return quotation->locatorObject();
}

VKTLocatorPtr VKTShadowLocatorMap::locatorForSynchroListEntry(const VKTSynchroListEntry *entry,
                                                              const VKTDocument *document) const
{
    if (!entry)
        return nullptr;
    if (m_map)
        return m_map->value(entry->objectID());
    return storedLocatorForSynchroListEntry(entry, document);
}

VKTLocatorPtr
VKTShadowLocatorMap::storedLocatorForSynchroListEntry(const VKTSynchroListEntry *entry,
                                                      const VKTDocument *document)
{
    const VKTSynchroList *list = entry ? entry->synchroList() : nullptr;
    if (!list || !document)
        return nullptr;
    const qsizetype position = list->documents().indexOf(const_cast<VKTDocument *>(document));
    if (position == 0)
        return entry->locator1Object();
    if (position == 1)
        return entry->locator2Object();
    return nullptr;
}
