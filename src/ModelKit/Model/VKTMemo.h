#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMemo.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTSortedLinks.h"

using _VKTMemoReferrer = VKTContentHandleReferrer<_VKTMemo, VKTContentHandle>;

/*!
    \brief The stored memo of the project store. Its rich text lives in a library content handle,
    referred to by the handle's UUID data in contentHandleUUIDData (VKTContentHandleReferrer).

    Its four link lists are sorted by the links' creation dates (not by the names of their other
    ends), anew on every call; the directed-link lists built from them are cached per kind and the
    identical list is handed out again while the links and their order are unchanged. They run
    forward for the memo's outgoing links and backward for linksFromMemos. A memo that never had
    links of a kind answers the empty list.

    \note Thread: the context's queue.
*/
class VKTMemo : public _VKTMemoReferrer
{
    TAVREL_OBJECT(VKTMemo, _VKTMemoReferrer)
public:
    using _VKTMemoReferrer::_VKTMemoReferrer;

    QList<VKTMemoNode *> allRepresentingNodes() const { return nodes(); }

    QList<VKTLink *> sortedLinksToTags() const;
    QList<VKTLink *> sortedLinksFromMemos() const;
    QList<VKTLink *> sortedLinksToMemos() const;
    QList<VKTLink *> sortedLinksToQuotations() const;

    VKTLink::DirectedLinks sortedDirectedLinksToTags();
    VKTLink::DirectedLinks sortedDirectedLinksFromMemos();
    VKTLink::DirectedLinks sortedDirectedLinksToMemos();
    VKTLink::DirectedLinks sortedDirectedLinksToQuotations();

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;

private:
    VKTSortedLinks::DirectedLinkCache m_toTags;
    VKTSortedLinks::DirectedLinkCache m_fromMemos;
    VKTSortedLinks::DirectedLinkCache m_toMemos;
    VKTSortedLinks::DirectedLinkCache m_toQuotations;
};
