#pragma once

#include "Platform/Foundation/ObjectValue.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QList>
#include <QSet>

#include <memory>
#include <optional>

class VKTComputationCustomQueryTerm;
class VKTEntity;
class VKTEntityGroup;
class VKTQuotation;
class VKTRedundantCoding;
class VKTTag;

/*!
    What a code answers through the query engine: a smart code's defining computation term and
    the use tests of its definition, and the code's derived relationships (see
    VKTEntityQueries for how they are cached and read).

    \note Thread: the code's object context's queue.
*/
namespace VKTTagQueries {

// The computation term of the defining query term; null for a code that is not smart.
VKTComputationQueryTermPointer computationQueryTerm(VKTTag *tag);
// Whether the definition uses the code, the group or either; NO without a definition.
bool usingTag(const VKTTag *tag, const VKTTag *usedTag);
bool usingGroup(const VKTTag *tag, const VKTEntityGroup *usedGroup);
bool usingEntity(const VKTTag *tag, const VKTEntity *usedEntity);

// The codes linked with the code.
VKTComputationQueryTermPointer linkedWithTagsComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> linkedWithTags(VKTTag *tag);
quint64 linkedWithTagsCount(VKTTag *tag);
QSet<VKTEntity *> validLinkedWithTags(VKTTag *tag);

// The quotations coded with the code.
VKTComputationQueryTermPointer linkedWithQuotationsComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> linkedWithQuotations(VKTTag *tag);
quint64 linkedWithQuotationsCount(VKTTag *tag);
QSet<VKTEntity *> validLinkedWithQuotations(VKTTag *tag);

// The memos linked with the code.
VKTComputationQueryTermPointer linkedWithMemosComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> linkedWithMemos(VKTTag *tag);
quint64 linkedWithMemosCount(VKTTag *tag);
QSet<VKTEntity *> validLinkedWithMemos(VKTTag *tag);

// The code groups that contain the code.
VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> memberOfGroups(VKTTag *tag);
quint64 memberOfGroupsCount(VKTTag *tag);
QSet<VKTEntity *> validMemberOfGroups(VKTTag *tag);

// The documents in which the code is used.
VKTComputationQueryTermPointer linkedInDocumentsComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> linkedInDocuments(VKTTag *tag);
quint64 linkedInDocumentsCount(VKTTag *tag);
QSet<VKTEntity *> validLinkedInDocuments(VKTTag *tag);

// The document groups of those documents.
VKTComputationQueryTermPointer linkedInDocumentGroupsComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> linkedInDocumentGroups(VKTTag *tag);
quint64 linkedInDocumentGroupsCount(VKTTag *tag);
QSet<VKTEntity *> validLinkedInDocumentGroups(VKTTag *tag);
// The codes co-occurring with the code: codes, 25 over (codes, 14 over (quotations, 29 over
// (all quotations, the linked quotations)), the identity); never the code itself.
VKTComputationQueryTermPointer cooccurringTagsComputationQueryTerm(VKTTag *tag);
QSet<VKTEntity *> cooccurringTags(VKTTag *tag);
quint64 cooccurringTagsCount(VKTTag *tag);
QSet<VKTEntity *> validCooccurringTags(VKTTag *tag);
// The same with the co-occurring quotations taken from \a filterTerm's (quotations of the code's
// query context; hard assertions otherwise); a null filter answers the term above. The term is
// kept for the last filter term asked for.
VKTComputationQueryTermPointer
cooccurringTagsWithFilterTermComputationQueryTerm(VKTTag *tag,
                                                  const VKTComputationQueryTermPointer &filterTerm);
// Its valid result (computed synchronously when it is not current).
QSet<VKTEntity *>
validCooccurringTagsWithFilterTerm(VKTTag *tag, const VKTComputationQueryTermPointer &filterTerm);

// The codes applied to the code's quotations (its valid linked quotations) or to quotations
// co-occurring with them, without the code itself; with \a filter, only those quotations count
// (on both sides). Reads valid results, so it validates the query context synchronously.
QSet<VKTTag *> cooccurringTagsWithFilteredQuotations(
    VKTTag *tag, const std::optional<QSet<VKTQuotation *>> &filter = std::nullopt);

// The code's redundant codings (pairs of co-occurring quotations both coded with it, from the
// context's redundant-codings map), as a custom term recalculated after any change of a code or
// a quotation; its result is a QList<VKTRedundantCoding> (empty before the first pass).
std::shared_ptr<VKTComputationCustomQueryTerm> redundantCodingsComputationQueryTerm(VKTTag *tag);
// Whether a change can change redundant codings: a code or a quotation among the objects
// inserted, updated or deleted (the validation rule of the terms built on the map).
bool changeMayAffectRedundantCodings(const Platform::ObjectSet &inserted,
                                     const Platform::ObjectSet &updated,
                                     const Platform::ObjectSet &deleted);
QList<VKTRedundantCoding> redundantCodings(VKTTag *tag);
quint64 redundantCodingsCount(VKTTag *tag);

} // namespace VKTTagQueries
