#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QSet>

#include <optional>

class VKTQuotation;
class VKTRedundantCoding;
class VKTTag;

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

/*!
    The rules of the redundant-codings window without its widgets: which pairs it lists under a
    quotation filter, whether a pair is still one at the moment a repair is asked for, and into
    which quotation a merge goes.

    The pairs themselves come from the context's redundant-codings map, which reads the stored
    state: between an action and the save after it a listed pair may be gone. A repair therefore
    checks the pair again in the context as it is (isCurrentRedundantCoding()).
*/
namespace VKTRedundantCodingsRules {

// Into which quotation a merge goes: the right one into the left, the left one into the
// right, or the user is asked.
enum class MergeDirection { RightIntoLeft, LeftIntoRight, Ask };

// Fewer than two code links, and no links from memos, from quotations or to quotations. Two
// links of one code (duplicates) already make a quotation not simple.
bool isSimpleQuotation(const VKTQuotation *quotation);
// A simple right quotation goes into the left one without a question (whatever the left one
// is); otherwise a simple left one into the right one; otherwise the user chooses.
MergeDirection mergeDirection(bool leftIsSimple, bool rightIsSimple);
MergeDirection mergeDirection(const VKTQuotation *left, const VKTQuotation *right);

// The pairs both of whose quotations are among \a allowedQuotations, in their order; all of
// them without a filter.
QList<VKTRedundantCoding>
filteredRedundantCodings(const QList<VKTRedundantCoding> &codings,
                         const std::optional<QSet<Platform::ObjectID>> &allowedQuotations);

// The quotation of \a id in \a context as it is now: null when it is gone or deleted (also
// when the deletion has not been saved).
VKTQuotation *existingQuotation(Platform::ManagedObjectContext *context,
                                const Platform::ObjectID &id);
// Whether \a coding is still a redundant coding of \a tag in \a context as it is now: both
// quotations exist, differ, lie in one document, their positions co-occur and both are still
// coded with the code.
bool isCurrentRedundantCoding(Platform::ManagedObjectContext *context, const VKTTag *tag,
                              const VKTRedundantCoding &coding);

// The codes that have redundant codings in \a context's redundant-codings map, sorted (the
// code list's filter).
QList<Platform::ObjectID> tagsWithRedundantCodings(Platform::ManagedObjectContext *context);

} // namespace VKTRedundantCodingsRules
