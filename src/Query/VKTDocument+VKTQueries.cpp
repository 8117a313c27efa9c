/*
 * Describes each relationship of a document as a chain of query steps that starts at the
 * document's identity term. VKTEntityQueries::cachedDerivedTerm builds the chain on first request
 * and keeps the term in a slot of the document, found by the address of a key constant. The
 * result, count and valid forms all fetch that same term and read it through the null-tolerant
 * helpers, so a missing term reads as an empty set or zero. The document pointer itself must not
 * be null.
 */
#include "Query/VKTDocument+VKTQueries.h"

#include "ModelKit/Model/VKTDocument.h"
#include "Query/VKTEntity+VKTQueries.h"

namespace {

// The address of each constant identifies a slot, not its value, so the equal zeros do not clash.
// Two relationships sharing one key would return each other's term.
const char documentAllQuotationsTermKey = 0;
const char documentMemberOfGroupsTermKey = 0;
const char documentUsedTagsTermKey = 0;
const char documentUsedTagGroupsTermKey = 0;

} // namespace

namespace VKTDocumentQueries {

// A single step: from the document's identity to the quotations that are members of it.
VKTComputationQueryTermPointer allQuotationsComputationQueryTerm(VKTDocument *document)
{
    return VKTEntityQueries::cachedDerivedTerm(
        document, &documentAllQuotationsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeDocument),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationMemberOfDocument } });
}

QSet<VKTEntity *> allQuotations(VKTDocument *document)
{
    return VKTEntityQueries::resultOf(allQuotationsComputationQueryTerm(document));
}

// Asks the term for its count instead of building the entity set and measuring it.
quint64 allQuotationsCount(VKTDocument *document)
{
    return VKTEntityQueries::resultCountOf(allQuotationsComputationQueryTerm(document));
}

// Reads validResult() where allQuotations() reads result(); both use the same cached term.
QSet<VKTEntity *> validAllQuotations(VKTDocument *document)
{
    return VKTEntityQueries::validResultOf(allQuotationsComputationQueryTerm(document));
}

// The result type names groups by the kind of item they hold, here documents, so groups of other
// kinds stay out.
VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTDocument *document)
{
    return VKTEntityQueries::cachedDerivedTerm(
        document, &documentMemberOfGroupsTermKey,
        VKTResultTypeWithEntityType(VKTEntityTypeDocument),
        { { VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> memberOfGroups(VKTDocument *document)
{
    return VKTEntityQueries::resultOf(memberOfGroupsComputationQueryTerm(document));
}

quint64 memberOfGroupsCount(VKTDocument *document)
{
    return VKTEntityQueries::resultCountOf(memberOfGroupsComputationQueryTerm(document));
}

QSet<VKTEntity *> validMemberOfGroups(VKTDocument *document)
{
    return VKTEntityQueries::validResultOf(memberOfGroupsComputationQueryTerm(document));
}

// Two steps, where the order matters because each one takes the previous term as its input:
// document to its quotations, then quotations to the tags linked to them. With tag T on both
// quotations Q1 and Q2 of the document, the result set holds T once.
VKTComputationQueryTermPointer usedTagsComputationQueryTerm(VKTDocument *document)
{
    return VKTEntityQueries::cachedDerivedTerm(
        document, &documentUsedTagsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeDocument),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationMemberOfDocument },
          { VKTResultTypeWithEntityType(VKTEntityTypeTag),
            VKTComputationQueryOperationHasLinkToQuotation } });
}

QSet<VKTEntity *> usedTags(VKTDocument *document)
{
    return VKTEntityQueries::resultOf(usedTagsComputationQueryTerm(document));
}

quint64 usedTagsCount(VKTDocument *document)
{
    return VKTEntityQueries::resultCountOf(usedTagsComputationQueryTerm(document));
}

QSet<VKTEntity *> validUsedTags(VKTDocument *document)
{
    return VKTEntityQueries::validResultOf(usedTagsComputationQueryTerm(document));
}

// Extends the chain of the used tags by a third step to the groups containing those tags. The
// first two steps are repeated here, so a change to how used tags are found has to be made in both
// places.
VKTComputationQueryTermPointer usedTagGroupsComputationQueryTerm(VKTDocument *document)
{
    return VKTEntityQueries::cachedDerivedTerm(
        document, &documentUsedTagGroupsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeDocument),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationMemberOfDocument },
          { VKTResultTypeWithEntityType(VKTEntityTypeTag),
            VKTComputationQueryOperationHasLinkToQuotation },
          { VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> usedTagGroups(VKTDocument *document)
{
    return VKTEntityQueries::resultOf(usedTagGroupsComputationQueryTerm(document));
}

quint64 usedTagGroupsCount(VKTDocument *document)
{
    return VKTEntityQueries::resultCountOf(usedTagGroupsComputationQueryTerm(document));
}

QSet<VKTEntity *> validUsedTagGroups(VKTDocument *document)
{
    return VKTEntityQueries::validResultOf(usedTagGroupsComputationQueryTerm(document));
}

} // namespace VKTDocumentQueries
