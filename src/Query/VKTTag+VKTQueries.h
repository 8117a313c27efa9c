#pragma once

#include "Query/VKTComputationQueryTerm.h"

class VKTEntity;
class VKTEntityGroup;
class VKTTag;

/*!
    What a code answers through the query engine: a smart code's defining computation term and
    the use tests of its definition.

    \note Thread: the code's object context's queue.
*/
namespace VKTTagQueries {

// The computation term of the defining query term; null for a code that is not smart.
VKTComputationQueryTermPointer computationQueryTerm(VKTTag *tag);
// Whether the definition uses the code, the group or either; NO without a definition.
bool usingTag(const VKTTag *tag, const VKTTag *usedTag);
bool usingGroup(const VKTTag *tag, const VKTEntityGroup *usedGroup);
bool usingEntity(const VKTTag *tag, const VKTEntity *usedEntity);

} // namespace VKTTagQueries
