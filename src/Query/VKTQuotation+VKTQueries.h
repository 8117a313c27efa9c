#pragma once

#include "Query/VKTComputationQueryTerm.h"

#include <QSet>

class VKTEntity;
class VKTQuotation;

/*!
    The derived relationships of a quotation, each a cached computation term (see VKTEntityQueries
   for how they are cached and read).

    \note Thread: the quotation's object context's queue.
*/
namespace VKTQuotationQueries {

// The codes linked with the quotation.
VKTComputationQueryTermPointer linkedWithTagsComputationQueryTerm(VKTQuotation *quotation);
QSet<VKTEntity *> linkedWithTags(VKTQuotation *quotation);
quint64 linkedWithTagsCount(VKTQuotation *quotation);
QSet<VKTEntity *> validLinkedWithTags(VKTQuotation *quotation);

// The quotations linked with the quotation.
VKTComputationQueryTermPointer linkedWithQuotationsComputationQueryTerm(VKTQuotation *quotation);
QSet<VKTEntity *> linkedWithQuotations(VKTQuotation *quotation);
quint64 linkedWithQuotationsCount(VKTQuotation *quotation);
QSet<VKTEntity *> validLinkedWithQuotations(VKTQuotation *quotation);

// The memos linked with the quotation.
VKTComputationQueryTermPointer linkedWithMemosComputationQueryTerm(VKTQuotation *quotation);
QSet<VKTEntity *> linkedWithMemos(VKTQuotation *quotation);
quint64 linkedWithMemosCount(VKTQuotation *quotation);
QSet<VKTEntity *> validLinkedWithMemos(VKTQuotation *quotation);

// The code groups of the codes linked with the quotation.
VKTComputationQueryTermPointer linkedWithTagGroupsComputationQueryTerm(VKTQuotation *quotation);
QSet<VKTEntity *> linkedWithTagGroups(VKTQuotation *quotation);
quint64 linkedWithTagGroupsCount(VKTQuotation *quotation);
QSet<VKTEntity *> validLinkedWithTagGroups(VKTQuotation *quotation);

} // namespace VKTQuotationQueries
