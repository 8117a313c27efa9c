#pragma once

#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>

class VKTEntity;
class VKTEntityGroup;
class VKTRelation;
class VKTTag;

// How an entity filter combines its chosen entities.
using VKTEntityFilterMode = quint64;
enum : VKTEntityFilterMode {
    VKTEntityFilterModeAny = 0, // related to at least one
    VKTEntityFilterModeAll = 1, // related to every one
    // Any other value: related to exactly one.
};

/*!
    The ephemeral trees behind entity filters. Each call builds a new tree (nothing is shared
    between calls). The chosen entities are given as a list in the order the nodes list them;
    callers holding a set pass its enumeration order. Neither the kind nor the object context of
    the entities is checked here: a wrong entity shows when the tree is computed.

    \note Thread: any; the trees are read on the queue of the object context they are asked with.
*/
namespace VKTEphemeralQueryTermFilters {

VKTEphemeralQueryTermPointer quotationFilterByTags(const QList<VKTTag *> &tags,
                                                   VKTEntityFilterMode mode);
VKTEphemeralQueryTermPointer linkFilterByRelations(const QList<VKTRelation *> &relations,
                                                   VKTLinkType linkType, VKTEntityFilterMode mode);
VKTEphemeralQueryTermPointer entityFilterByGroups(const QList<VKTEntityGroup *> &groups,
                                                  VKTEntityType entityType,
                                                  VKTEntityFilterMode mode);
VKTEphemeralQueryTermPointer quotationFilterByDocumentGroups(const QList<VKTEntityGroup *> &groups,
                                                             VKTEntityFilterMode mode);
// The links of \a linkType whose source and target are both in the result of \a term (the same
// object is the only sub-term of both ends' nodes).
VKTEphemeralQueryTermPointer linkFilterByQueryTerm(const VKTEphemeralQueryTermPointer &term,
                                                   VKTLinkType linkType);
VKTEphemeralQueryTermPointer
quotationQuotationLinkFilterByDocumentGroups(const QList<VKTEntityGroup *> &groups,
                                             VKTEntityFilterMode mode);
VKTEphemeralQueryTermPointer quotationQuotationLinkFilterByTags(const QList<VKTTag *> &tags,
                                                                VKTEntityFilterMode mode);

} // namespace VKTEphemeralQueryTermFilters
