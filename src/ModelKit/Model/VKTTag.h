#pragma once

#include "Common/VKTWeakReferenceKey.h"
#include "ModelKit/Model/Generated/_VKTTag.h"
#include "ModelKit/Model/VKTLink.h"

/*!
    \brief A code: the project's classification of quotations. Codes code quotations
    (code-quotation links), are related to each other (code-code links) and to memos (memo-code
    links), belong to code groups and are shown by network nodes.

    A code with a defining query term (queryTerm) is a smart code: it stands for the quotations
    its query yields and must have no codings of its own (VKTModelErrorDomain 12 on insert and
    update). A code that a query term uses as its operand cannot be deleted (code 12, naming the
    smart codes and smart groups whose trees use it).

    The sorted link views order a relationship's links by their creation date, on every call.
    The directed views hand back the same list, and the same directed-link objects, for as long
    as the sorted sequence of links stays the same; any change of it, also of the order alone,
    gives a new list.

    \note Thread: the context's queue.
*/
class VKTTag : public _VKTTag
{
    TAVREL_OBJECT(VKTTag, _VKTTag)
public:
    using _VKTTag::_VKTTag;

    QList<VKTTagNode *> allRepresentingNodes() const { return nodes(); }

    // True when the code has a defining query term. Observers of "smart" hear changes of
    // "queryTerm".
    bool isSmart() const;

    bool validateForInsert(Platform::Error *error = nullptr) override;
    bool validateForUpdate(Platform::Error *error = nullptr) override;
    // A smart code must have no code-quotation links.
    bool validateConsistency(Platform::Error *error);
    // Refused while query terms that are not deleted themselves use the code. Does not run the
    // inherited delete validation.
    bool validateForDelete(Platform::Error *error = nullptr) override;

    // The links of a relationship sorted by their "creationDate", ascending; links of the same
    // date keep no defined order.
    QList<VKTTagTagLink *> sortedLinksFromTags() const;
    QList<VKTTagTagLink *> sortedLinksToTags() const;
    QList<VKTMemoTagLink *> sortedLinksFromMemos() const;
    QList<VKTTagQuotationLink *> sortedLinksToQuotations() const;

    // One directed link per sorted link, seen from this code (VKTLink::directedLinksForLinks
    // with this code's caches).
    VKTLink::DirectedLinks sortedDirectedLinksFromTags();
    VKTLink::DirectedLinks sortedDirectedLinksToTags();
    VKTLink::DirectedLinks sortedDirectedLinksFromMemos();
    VKTLink::DirectedLinks sortedDirectedLinksToQuotations();

private:
    struct DirectedLinkCache
    {
        VKTLink::DirectedLinks links;
        VKTLink::DirectedLinkMap map;
    };

    DirectedLinkCache m_fromTagsCache;
    DirectedLinkCache m_toTagsCache;
    DirectedLinkCache m_fromMemosCache;
    DirectedLinkCache m_toQuotationsCache;
};
