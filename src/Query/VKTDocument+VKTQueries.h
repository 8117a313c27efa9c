#pragma once

#include "Query/VKTComputationQueryTerm.h"

#include <QSet>

class VKTEntity;
class VKTDocument;

/*!
    The derived relationships of a document, each a cached computation term (see VKTEntityQueries
   for how they are cached and read).

    \note Thread: the document's object context's queue.
*/
namespace VKTDocumentQueries {

// The quotations of the document.
VKTComputationQueryTermPointer allQuotationsComputationQueryTerm(VKTDocument *document);
QSet<VKTEntity *> allQuotations(VKTDocument *document);
quint64 allQuotationsCount(VKTDocument *document);
QSet<VKTEntity *> validAllQuotations(VKTDocument *document);

// The document groups that contain the document.
VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTDocument *document);
QSet<VKTEntity *> memberOfGroups(VKTDocument *document);
quint64 memberOfGroupsCount(VKTDocument *document);
QSet<VKTEntity *> validMemberOfGroups(VKTDocument *document);

// The codes applied to the document's quotations.
VKTComputationQueryTermPointer usedTagsComputationQueryTerm(VKTDocument *document);
QSet<VKTEntity *> usedTags(VKTDocument *document);
quint64 usedTagsCount(VKTDocument *document);
QSet<VKTEntity *> validUsedTags(VKTDocument *document);

// The code groups of those codes.
VKTComputationQueryTermPointer usedTagGroupsComputationQueryTerm(VKTDocument *document);
QSet<VKTEntity *> usedTagGroups(VKTDocument *document);
quint64 usedTagGroupsCount(VKTDocument *document);
QSet<VKTEntity *> validUsedTagGroups(VKTDocument *document);

} // namespace VKTDocumentQueries
