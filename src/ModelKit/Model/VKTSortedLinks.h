#pragma once

#include "Common/VKTWeakReferenceKey.h"
#include "ModelKit/Model/VKTLink.h"

#include <QList>

#include <algorithm>
#include <functional>

/*!
    The sort steps of the entities' sorted link lists. Each comparison answers -1, 0 or 1 and puts
    a missing value (no name, no date, no end) before every present one, as sort descriptors do.
    Any thread that may read the links.
*/
namespace VKTSortedLinks {

// The directed-link list of one kind last handed out, and its directed links by link.
struct DirectedLinkCache
{
    VKTLink::DirectedLinks list;
    VKTLink::DirectedLinkMap map;

    // VKTLink::directedLinksForLinks over this cache.
    VKTLink::DirectedLinks directedLinks(const QList<VKTLink *> &links,
                                         const Platform::ManagedObject *source)
    {
        return VKTLink::directedLinksForLinks(links, source, &list, &map);
    }
};

using Comparison = std::function<int(const VKTLink *, const VKTLink *)>;

// Localized, case-insensitive; a null name first.
int compareNames(const QString &a, const QString &b);
// The names of the links' sources, and those of their creating users.
int compareSourceNames(const VKTLink *a, const VKTLink *b);
int compareCreatingUserNames(const VKTLink *a, const VKTLink *b);
int compareCreationDates(const VKTLink *a, const VKTLink *b);

// \a links as links, in the order of the first comparison that tells two apart (stable).
template<class L>
QList<VKTLink *> sorted(const QList<L *> &links, const QList<Comparison> &comparisons)
{
    QList<VKTLink *> result;
    result.reserve(links.size());
    for (L *link : links)
        result.append(link);
    std::stable_sort(result.begin(), result.end(), [&](const VKTLink *a, const VKTLink *b) {
        for (const Comparison &comparison : comparisons) {
            if (const int order = comparison(a, b))
                return order < 0;
        }
        return false;
    });
    return result;
}

// What "sortedLinks<Kind>" (\a sortedLinksKeys) and "sortedDirectedLinks<Kind>" depend on: the
// link relationship of the same place in \a linksKeys, respectively "sortedLinks<Kind>". Nothing
// for another key.
QStringList keysAffectingSortedLinks(const QString &key, const QStringList &sortedLinksKeys,
                                     const QStringList &linksKeys);

// A key-value getter answering the sorted links of \a method as an ObjectOrderedSet.
template<class T> Platform::ObjectClass::Getter listGetter(QList<VKTLink *> (T::*method)() const)
{
    return [method](const Platform::Object &object) {
        Platform::ObjectOrderedSet links;
        for (VKTLink *link : (static_cast<const T &>(object).*method)())
            links.append(link);
        return QVariant::fromValue(links);
    };
}

} // namespace VKTSortedLinks
