/*
 * Relates a quotation to codes, quotations, memos and code groups through computation terms, and
 * reads those terms as entity sets or counts. Each relationship has one function that obtains its
 * term from VKTEntityQueries::cachedDerivedTerm() and three readers that pass this term to
 * resultOf(), resultCountOf() or validResultOf(). The readers fetch the term themselves, so no
 * call has to come before them.
 */
#include "Query/VKTQuotation+VKTQueries.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "Query/VKTEntity+VKTQueries.h"

namespace {

// Only the addresses of these variables are used: each is the key under which one term is cached
// for a quotation. The value 0 carries no meaning, but a new relationship needs a variable of its
// own, since two relationships with one key would compete for the same cached term.
const char quotationLinkedWithTagsTermKey = 0;
const char quotationLinkedWithQuotationsTermKey = 0;
const char quotationLinkedWithMemosTermKey = 0;
const char quotationLinkedWithTagGroupsTermKey = 0;

} // namespace

namespace VKTQuotationQueries {

VKTComputationQueryTermPointer linkedWithTagsComputationQueryTerm(VKTQuotation *quotation)
{
    // Made once: the term is asked for once per quotation.
    static const QList<VKTEntityQueries::DerivedTermStep> steps {
        { VKTResultTypeWithEntityType(VKTEntityTypeTag),
          VKTComputationQueryOperationHasLinkToQuotation }
    };
    // The result type given here is that of the starting point, the quotation itself; the type
    // inside the step is that of the entities the step yields.
    return VKTEntityQueries::cachedDerivedTerm(quotation, &quotationLinkedWithTagsTermKey,
                                               VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
                                               steps);
}

QSet<VKTEntity *> linkedWithTags(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultOf(linkedWithTagsComputationQueryTerm(quotation));
}

quint64 linkedWithTagsCount(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultCountOf(linkedWithTagsComputationQueryTerm(quotation));
}

QSet<VKTEntity *> validLinkedWithTags(VKTQuotation *quotation)
{
    return VKTEntityQueries::validResultOf(linkedWithTagsComputationQueryTerm(quotation));
}

VKTComputationQueryTermPointer linkedWithQuotationsComputationQueryTerm(VKTQuotation *quotation)
{
    // The operation is the same as for linked codes and memos; only the result type in the step
    // makes this term yield quotations.
    return VKTEntityQueries::cachedDerivedTerm(
        quotation, &quotationLinkedWithQuotationsTermKey,
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationHasLinkToQuotation } });
}

QSet<VKTEntity *> linkedWithQuotations(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultOf(linkedWithQuotationsComputationQueryTerm(quotation));
}

quint64 linkedWithQuotationsCount(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultCountOf(linkedWithQuotationsComputationQueryTerm(quotation));
}

QSet<VKTEntity *> validLinkedWithQuotations(VKTQuotation *quotation)
{
    return VKTEntityQueries::validResultOf(linkedWithQuotationsComputationQueryTerm(quotation));
}

VKTComputationQueryTermPointer linkedWithMemosComputationQueryTerm(VKTQuotation *quotation)
{
    return VKTEntityQueries::cachedDerivedTerm(
        quotation, &quotationLinkedWithMemosTermKey,
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
        { { VKTResultTypeWithEntityType(VKTEntityTypeMemo),
            VKTComputationQueryOperationHasLinkToQuotation } });
}

QSet<VKTEntity *> linkedWithMemos(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultOf(linkedWithMemosComputationQueryTerm(quotation));
}

quint64 linkedWithMemosCount(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultCountOf(linkedWithMemosComputationQueryTerm(quotation));
}

QSet<VKTEntity *> validLinkedWithMemos(VKTQuotation *quotation)
{
    return VKTEntityQueries::validResultOf(linkedWithMemosComputationQueryTerm(quotation));
}

VKTComputationQueryTermPointer linkedWithTagGroupsComputationQueryTerm(VKTQuotation *quotation)
{
    // The order of the steps matters, as the second works on the result of the first. With a
    // quotation linked to codes A and B, where group G holds both and group H holds B, the first
    // step gives {A, B} and the second {G, H}: G appears once, because results are sets. The item
    // entity type restricts the second step to groups of codes.
    return VKTEntityQueries::cachedDerivedTerm(
        quotation, &quotationLinkedWithTagGroupsTermKey,
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
        { { VKTResultTypeWithEntityType(VKTEntityTypeTag),
            VKTComputationQueryOperationHasLinkToQuotation },
          { VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> linkedWithTagGroups(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultOf(linkedWithTagGroupsComputationQueryTerm(quotation));
}

quint64 linkedWithTagGroupsCount(VKTQuotation *quotation)
{
    return VKTEntityQueries::resultCountOf(linkedWithTagGroupsComputationQueryTerm(quotation));
}

QSet<VKTEntity *> validLinkedWithTagGroups(VKTQuotation *quotation)
{
    return VKTEntityQueries::validResultOf(linkedWithTagGroupsComputationQueryTerm(quotation));
}

} // namespace VKTQuotationQueries
