/*
 * Sorts a memo's links by creation date and derives directed links from the sorted lists. Each
 * directed getter first sorts afresh, then passes the result and the memo to the cache of its own
 * kind, which decides whether an earlier list can be reused. The sorted lists are also published
 * as keys, with dependencies on the unsorted relationships, so observers can follow them.
 */
#include "ModelKit/Model/VKTMemo.h"

#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTSortedLinks.h"

using namespace Qt::StringLiterals;

namespace {

// Runs parallel to memoLinksKeys: position 0 pairs sortedLinksToTags with linksToTags, position 1
// sortedLinksFromMemos with linksFromMemos. Both lists need the same order and length.
const QStringList memoSortedLinksKeys { u"sortedLinksToTags"_s, u"sortedLinksFromMemos"_s,
                                        u"sortedLinksToMemos"_s, u"sortedLinksToQuotations"_s };
const QStringList memoLinksKeys { u"linksToTags"_s, u"linksFromMemos"_s, u"linksToMemos"_s,
                                  u"linksToQuotations"_s };

// Takes any concrete link class and returns base-class pointers, so the four kinds share one sort
// and one result type.
template<class L> QList<VKTLink *> memoLinksByCreationDate(const QList<L *> &links)
{
    return VKTSortedLinks::sorted(links, { &VKTSortedLinks::compareCreationDates });
}

} // namespace

const Platform::ObjectClass &VKTMemo::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMemo>(u"VKTMemo"_s)
              .add(u"sortedLinksToTags"_s,
                   VKTSortedLinks::listGetter<VKTMemo>(&VKTMemo::sortedLinksToTags), {}, false)
              .add(u"sortedLinksFromMemos"_s,
                   VKTSortedLinks::listGetter<VKTMemo>(&VKTMemo::sortedLinksFromMemos), {}, false)
              .add(u"sortedLinksToMemos"_s,
                   VKTSortedLinks::listGetter<VKTMemo>(&VKTMemo::sortedLinksToMemos), {}, false)
              .add(u"sortedLinksToQuotations"_s,
                   VKTSortedLinks::listGetter<VKTMemo>(&VKTMemo::sortedLinksToQuotations), {},
                   false)
              .build();
    return info;
}

QList<VKTLink *> VKTMemo::sortedLinksToTags() const
{
    return memoLinksByCreationDate(linksToTags());
}

QList<VKTLink *> VKTMemo::sortedLinksFromMemos() const
{
    return memoLinksByCreationDate(linksFromMemos());
}

QList<VKTLink *> VKTMemo::sortedLinksToMemos() const
{
    return memoLinksByCreationDate(linksToMemos());
}

QList<VKTLink *> VKTMemo::sortedLinksToQuotations() const
{
    return memoLinksByCreationDate(linksToQuotations());
}

VKTLink::DirectedLinks VKTMemo::sortedDirectedLinksToTags()
{
    // Each kind keeps a cache of its own; sharing one would mix lists of different kinds and
    // defeat reuse.
    return m_toTags.directedLinks(sortedLinksToTags(), this);
}

VKTLink::DirectedLinks VKTMemo::sortedDirectedLinksFromMemos()
{
    return m_fromMemos.directedLinks(sortedLinksFromMemos(), this);
}

VKTLink::DirectedLinks VKTMemo::sortedDirectedLinksToMemos()
{
    return m_toMemos.directedLinks(sortedLinksToMemos(), this);
}

VKTLink::DirectedLinks VKTMemo::sortedDirectedLinksToQuotations()
{
    return m_toQuotations.directedLinks(sortedLinksToQuotations(), this);
}

QStringList VKTMemo::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = _VKTMemoReferrer::keyPathsForValuesAffectingValueForKey(key);
    // Added to the inherited key paths rather than replacing them, so dependencies declared by the
    // base classes stay in force.
    keys << VKTSortedLinks::keysAffectingSortedLinks(key, memoSortedLinksKeys, memoLinksKeys);
    return keys;
}
