/*
 * Supplies the comparisons from which sorted() builds its order, and the key dependencies of the
 * sorted lists. The name comparisons differ only in where they fetch the name and share
 * compareNames(), so a link without a source or creating user ranks like one with a null name.
 */
#include "ModelKit/Model/VKTSortedLinks.h"

#include "ModelKit/Model/VKTUser.h"
#include "Platform/Text/StringCompare.h"

namespace VKTSortedLinks {

int compareNames(const QString &a, const QString &b)
{
    // Null is tested, not empty: a null name comes before an empty one, and two null names are
    // equal, which lets the next comparison decide.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int order = Platform::localizedCaseInsensitiveCompare(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareSourceNames(const VKTLink *a, const VKTLink *b)
{
    const VKTEntity *first = a->sourceEntity();
    const VKTEntity *second = b->sourceEntity();
    return compareNames(first ? first->name() : QString(), second ? second->name() : QString());
}

int compareCreatingUserNames(const VKTLink *a, const VKTLink *b)
{
    const VKTUser *first = a->creatingUser();
    const VKTUser *second = b->creatingUser();
    return compareNames(first ? first->name() : QString(), second ? second->name() : QString());
}

int compareCreationDates(const VKTLink *a, const VKTLink *b)
{
    const QDateTime first = a->creationDate();
    const QDateTime second = b->creationDate();
    if (!first.isValid() || !second.isValid())
        return first.isValid() == second.isValid() ? 0 : (first.isValid() ? 1 : -1);
    return first < second ? -1 : (second < first ? 1 : 0);
}

QStringList keysAffectingSortedLinks(const QString &key, const QStringList &sortedLinksKeys,
                                     const QStringList &linksKeys)
{
    static const QString directedPrefix = QStringLiteral("sortedDirectedLinks");
    if (const qsizetype place = sortedLinksKeys.indexOf(key); place >= 0)
        return { linksKeys.value(place) };
    if (!key.startsWith(directedPrefix))
        return {};
    // For example, "sortedDirectedLinksFromTags" becomes "sortedLinksFromTags", which is returned
    // only if the caller listed it.
    const QString sortedKey = QStringLiteral("sortedLinks") + key.mid(directedPrefix.size());
    if (sortedLinksKeys.contains(sortedKey))
        return { sortedKey };
    return {};
}

} // namespace VKTSortedLinks
