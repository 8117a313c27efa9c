/*
 * Implements the sorted and directed link views of a code and the checks made before it is saved
 * or deleted. A directed view first builds the sorted list, turns it into base-class links and
 * hands it to VKTLink with the cache of that relationship. Insert and update share one consistency
 * check. The delete check walks up the query trees that use the code, so that its error can name
 * the smart codes and groups to remove first.
 */
#include "ModelKit/Model/VKTTag.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each link's date is read once: a busy code has tens of thousands of codings, and reading the
// stored value again in every comparison cost most of the sort.
template<class Link> QList<Link *> sortedByCreationDate(QList<Link *> links)
{
    // Pairs each link with its date so that the sort moves the two together and compares plain
    // dates.
    std::vector<std::pair<QDateTime, Link *>> keyed;
    keyed.reserve(size_t(links.size()));
    for (Link *link : std::as_const(links))
        keyed.emplace_back(link->creationDate(), link);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The list was taken by value, so writing the sorted order back into it leaves the caller's
    // list as it was.
    for (qsizetype index = 0; index < links.size(); ++index)
        links[index] = keyed[size_t(index)].second;
    return links;
}

template<class Link> QList<VKTLink *> asLinks(const QList<Link *> &links)
{
    // A QList of derived pointers does not convert to a QList of base pointers, so a new list is
    // built and each pointer is converted on the way.
    return QList<VKTLink *>(links.cbegin(), links.cend());
}

// Appends \a value to \a list unless it holds it already: a set that keeps the order in which
// its members were found.
template<class T> void appendOnce(QList<T *> &list, QSet<T *> &seen, T *value)
{
    // Ignoring null lets callers pass optional links unchecked, such as the super term of a root
    // or the owner of a term that has none.
    if (value && !seen.contains(value)) {
        seen.insert(value);
        list.append(value);
    }
}

} // namespace

const Platform::ObjectClass &VKTTag::staticObjectClass()
{
    // The dependencies form a chain: a change of "linksFromTags" affects "sortedLinksFromTags",
    // which in turn affects "sortedDirectedLinksFromTags". A new sorted view needs both steps for
    // its observers to be notified.
    static const auto info
        = Platform::ObjectClass::Builder<VKTTag>(u"VKTTag"_s)
              .readOnly(u"smart"_s, &VKTTag::isSmart)
              .affecting(u"smart"_s, { VKTTagRelationships::queryTerm() })
              .affecting(u"sortedLinksFromTags"_s, { VKTTagRelationships::linksFromTags() })
              .affecting(u"sortedLinksToTags"_s, { VKTTagRelationships::linksToTags() })
              .affecting(u"sortedLinksFromMemos"_s, { VKTTagRelationships::linksFromMemos() })
              .affecting(u"sortedLinksToQuotations"_s, { VKTTagRelationships::linksToQuotations() })
              .affecting(u"sortedDirectedLinksFromTags"_s, { u"sortedLinksFromTags"_s })
              .affecting(u"sortedDirectedLinksToTags"_s, { u"sortedLinksToTags"_s })
              .affecting(u"sortedDirectedLinksFromMemos"_s, { u"sortedLinksFromMemos"_s })
              .affecting(u"sortedDirectedLinksToQuotations"_s, { u"sortedLinksToQuotations"_s })
              .build();
    return info;
}

bool VKTTag::isSmart() const
{
    return queryTerm() != nullptr;
}

bool VKTTag::validateForInsert(Platform::Error *error)
{
    // The inherited validation runs first; if it fails, the consistency check is skipped and the
    // inherited error stays in place.
    return _VKTTag::validateForInsert(error) && validateConsistency(error);
}

bool VKTTag::validateForUpdate(Platform::Error *error)
{
    return _VKTTag::validateForUpdate(error) && validateConsistency(error);
}

bool VKTTag::validateConsistency(Platform::Error *error)
{
    // Either side alone is allowed: a smart code without codings, or codings on a code without a
    // query term.
    if (!queryTerm() || linksToQuotations().isEmpty())
        return true;
    if (error)
        *error = VKTModelErrors::smartCodeCannotBeLinked(name(), QString());
    return false;
}

bool VKTTag::validateForDelete(Platform::Error *error)
{
    // A term deleted with the code (a smart code, smart group or saved query removed in the
    // same save) no longer uses it.
    QList<VKTQueryTerm *> using_ = usedInQueryTerms();
    using_.removeIf([](const VKTQueryTerm *term) { return term->isDeleted(); });
    if (using_.isEmpty())
        return true;
    // Climb from every using term to its root, collecting the smart codes and smart groups that
    // own the roots on the way.
    QList<VKTQueryTerm *> terms;
    QSet<VKTQueryTerm *> seenTerms;
    for (VKTQueryTerm *term : using_)
        appendOnce(terms, seenTerms, term);
    QList<VKTTag *> smartCodes;
    QSet<VKTTag *> seenCodes;
    QList<VKTEntityGroup *> smartGroups;
    QSet<VKTEntityGroup *> seenGroups;
    // The list grows while it is walked, so the loop uses an index and reads the size again on
    // each pass; an append could invalidate iterators. The seen set adds a shared ancestor once
    // and ends the walk even if terms formed a cycle. If A and B both have the super term P, the
    // list starts as A, B, then A adds P, B adds nothing, and P contributes its owner: three
    // passes.
    for (qsizetype i = 0; i < terms.size(); ++i) {
        VKTQueryTerm *term = terms.at(i);
        appendOnce(terms, seenTerms, term->superTerm());
        appendOnce(smartCodes, seenCodes, term->owningTag());
        appendOnce(smartGroups, seenGroups, term->owningGroup());
    }
    // The refusal is already settled by the remaining terms; from here on only the text for the
    // error is put together.
    if (!error)
        return false;
    QString suggestion
        = u"Please remove following smart codes or smart groups to be able to delete this code."_s;
    // Each section appears only if it has names. When the terms lead to neither a smart code nor a
    // smart group, the suggestion consists of its first sentence alone.
    if (!smartCodes.isEmpty()) {
        QStringList names;
        for (const VKTTag *code : std::as_const(smartCodes))
            names << u"\"%1\""_s.arg(code->name());
        suggestion += u"\nCode is used in the following smart codes: "_s + names.join(u", "_s);
    }
    if (!smartGroups.isEmpty()) {
        QStringList names;
        for (const VKTEntityGroup *group : std::as_const(smartGroups))
            names << group->name();
        suggestion += u"\nCode is used in following smart groups: "_s + names.join(u", "_s);
    }
    *error = VKTModelErrors::cannotDeleteCode(name(), suggestion);
    return false;
}

QList<VKTTagTagLink *> VKTTag::sortedLinksFromTags() const
{
    return sortedByCreationDate(linksFromTags());
}

QList<VKTTagTagLink *> VKTTag::sortedLinksToTags() const
{
    return sortedByCreationDate(linksToTags());
}

QList<VKTMemoTagLink *> VKTTag::sortedLinksFromMemos() const
{
    return sortedByCreationDate(linksFromMemos());
}

QList<VKTTagQuotationLink *> VKTTag::sortedLinksToQuotations() const
{
    return sortedByCreationDate(linksToQuotations());
}

VKTLink::DirectedLinks VKTTag::sortedDirectedLinksFromTags()
{
    // The links are sorted before the cache is consulted, so a call that gets the same list back
    // still pays for the sort. The cache holds the last list of one relationship, which is why the
    // four views must not share one.
    return VKTLink::directedLinksForLinks(asLinks(sortedLinksFromTags()), this,
                                          &m_fromTagsCache.links, &m_fromTagsCache.map);
}

VKTLink::DirectedLinks VKTTag::sortedDirectedLinksToTags()
{
    return VKTLink::directedLinksForLinks(asLinks(sortedLinksToTags()), this, &m_toTagsCache.links,
                                          &m_toTagsCache.map);
}

VKTLink::DirectedLinks VKTTag::sortedDirectedLinksFromMemos()
{
    return VKTLink::directedLinksForLinks(asLinks(sortedLinksFromMemos()), this,
                                          &m_fromMemosCache.links, &m_fromMemosCache.map);
}

VKTLink::DirectedLinks VKTTag::sortedDirectedLinksToQuotations()
{
    return VKTLink::directedLinksForLinks(asLinks(sortedLinksToQuotations()), this,
                                          &m_toQuotationsCache.links, &m_toQuotationsCache.map);
}
