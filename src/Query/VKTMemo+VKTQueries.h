#pragma once

#include "Query/VKTComputationQueryTerm.h"

#include <QSet>

class VKTEntity;
class VKTMemo;

/*!
    The derived relationships of a memo, each a cached computation term (see VKTEntityQueries for
    how they are cached and read).

    \note Thread: the memo's object context's queue.
*/
namespace VKTMemoQueries {

// The codes linked with the memo.
VKTComputationQueryTermPointer linkedWithTagsComputationQueryTerm(VKTMemo *memo);
QSet<VKTEntity *> linkedWithTags(VKTMemo *memo);
quint64 linkedWithTagsCount(VKTMemo *memo);
QSet<VKTEntity *> validLinkedWithTags(VKTMemo *memo);

// The quotations linked with the memo.
VKTComputationQueryTermPointer linkedWithQuotationsComputationQueryTerm(VKTMemo *memo);
QSet<VKTEntity *> linkedWithQuotations(VKTMemo *memo);
quint64 linkedWithQuotationsCount(VKTMemo *memo);
QSet<VKTEntity *> validLinkedWithQuotations(VKTMemo *memo);

// The memos linked with the memo.
VKTComputationQueryTermPointer linkedWithMemosComputationQueryTerm(VKTMemo *memo);
QSet<VKTEntity *> linkedWithMemos(VKTMemo *memo);
quint64 linkedWithMemosCount(VKTMemo *memo);
QSet<VKTEntity *> validLinkedWithMemos(VKTMemo *memo);

// The memo groups that contain the memo.
VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTMemo *memo);
QSet<VKTEntity *> memberOfGroups(VKTMemo *memo);
quint64 memberOfGroupsCount(VKTMemo *memo);
QSet<VKTEntity *> validMemberOfGroups(VKTMemo *memo);

} // namespace VKTMemoQueries
