#include "ModelKit/Model/VKTQueryTerm.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/VKTQueryHooks.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTQueryTerm::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQueryTerm>(u"VKTQueryTerm"_s).build();
    return info;
}

std::optional<VKTQueryOperation> VKTQueryTerm::queryOperationFromValue(quint64 value)
{
    switch (value) {
    case VKTQueryOperationUndefined:
    case VKTQueryOperationGroup:
    case VKTQueryOperationTag:
    case VKTQueryOperationComplement:
    case VKTQueryOperationIntersection:
    case VKTQueryOperationUnion:
    case VKTQueryOperationExactlyOneOf:
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings:
    case VKTQueryOperationCooccurrence:
    case VKTQueryOperationEncloses:
    case VKTQueryOperationIsEnclosedBy:
    case VKTQueryOperationOverlapsAtStart:
    case VKTQueryOperationOverlapsAtEnd:
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes:
    case VKTQueryOperationEmpty:
        return VKTQueryOperation(value);
    default:
        return std::nullopt;
    }
}

std::optional<VKTQueryOperation> VKTQueryTerm::queryOperation() const
{
    const quint64 value = operationValue();
    const std::optional<VKTQueryOperation> operation = queryOperationFromValue(value);
    if (!operation)
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"Query term %1 has an unknown operation: %2"_s
                   .arg(objectID().uriRepresentation().toString())
                   .arg(value);
    return operation;
}

bool VKTQueryOperationIsIdentity(quint64 operation)
{
    return operation == VKTQueryOperationGroup || operation == VKTQueryOperationTag;
}

// --- Factories -------------------------------------------------------------------------------

namespace {

VKTQueryTerm *insertQueryTerm(Platform::ManagedObjectContext *context, VKTQueryOperation operation)
{
    VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context);
    term->setOperationValue(operation);
    return term;
}

VKTQueryTerm *insertQueryTermOverSubTerms(Platform::ManagedObjectContext *context,
                                          VKTQueryOperation operation,
                                          const QList<VKTQueryTerm *> &subTerms)
{
    VKTQueryTerm *term = insertQueryTerm(context, operation);
    for (VKTQueryTerm *subTerm : subTerms)
        term->addSubTermsObject(subTerm);
    return term;
}

VKTQueryTerm *insertQueryTermForTag(Platform::ManagedObjectContext *context,
                                    VKTQueryOperation operation, VKTTag *tag)
{
    VKTQueryTerm *term = insertQueryTerm(context, operation);
    term->setRepresentedTag(tag);
    return term;
}

} // namespace

VKTQueryTerm *VKTQueryTerm::emptyTermInManagedObjectContext(Platform::ManagedObjectContext *context)
{
    return insertQueryTerm(context, VKTQueryOperationEmpty);
}

VKTQueryTerm *VKTQueryTerm::identityTermForEntityGroup(VKTEntityGroup *group,
                                                       Platform::ManagedObjectContext *context)
{
    VKTQueryTerm *term = insertQueryTerm(context, VKTQueryOperationGroup);
    term->setRepresentedGroup(group);
    return term;
}

VKTQueryTerm *VKTQueryTerm::identityTermForTag(VKTTag *tag, Platform::ManagedObjectContext *context)
{
    return insertQueryTermForTag(context, VKTQueryOperationTag, tag);
}

VKTQueryTerm *VKTQueryTerm::termWithComplementOfSubTerm(VKTQueryTerm *subTerm,
                                                        Platform::ManagedObjectContext *context)
{
    return insertQueryTermOverSubTerms(context, VKTQueryOperationComplement, { subTerm });
}

VKTQueryTerm *VKTQueryTerm::termWithIntersectionOfSubTerms(const QList<VKTQueryTerm *> &subTerms,
                                                           Platform::ManagedObjectContext *context)
{
    return insertQueryTermOverSubTerms(context, VKTQueryOperationIntersection, subTerms);
}

VKTQueryTerm *VKTQueryTerm::termWithUnionOfSubTerms(const QList<VKTQueryTerm *> &subTerms,
                                                    Platform::ManagedObjectContext *context)
{
    return insertQueryTermOverSubTerms(context, VKTQueryOperationUnion, subTerms);
}

VKTQueryTerm *VKTQueryTerm::termWithExactlyOneOfSubTerms(const QList<VKTQueryTerm *> &subTerms,
                                                         Platform::ManagedObjectContext *context)
{
    return insertQueryTermOverSubTerms(context, VKTQueryOperationExactlyOneOf, subTerms);
}

VKTQueryTerm *
VKTQueryTerm::termWithQuotationsOfAllDescendantsOfTag(VKTTag *tag,
                                                      Platform::ManagedObjectContext *context)
{
    return insertQueryTermForTag(context, VKTQueryOperationAllDescendants, tag);
}

VKTQueryTerm *
VKTQueryTerm::termWithQuotationsOfAllAncestorsOfTag(VKTTag *tag,
                                                    Platform::ManagedObjectContext *context)
{
    return insertQueryTermForTag(context, VKTQueryOperationAllAncestors, tag);
}

VKTQueryTerm *
VKTQueryTerm::termWithQuotationsOfSiblingsOfTag(VKTTag *tag,
                                                Platform::ManagedObjectContext *context)
{
    return insertQueryTermForTag(context, VKTQueryOperationSiblings, tag);
}

VKTQueryTerm *VKTQueryTerm::positionTerm(VKTQueryOperation operation, VKTQueryTerm *subTerm1,
                                         VKTQueryTerm *subTerm2,
                                         Platform::ManagedObjectContext *context,
                                         qint64 maxDistance)
{
    TAVREL_PARAMETER_ASSERT(operation >= VKTQueryOperationCooccurrence
                            && operation <= VKTQueryOperationPrecedes);
    VKTQueryTerm *term = insertQueryTerm(context, operation);
    if (operation == VKTQueryOperationFollows || operation == VKTQueryOperationPrecedes)
        term->setMaxDistanceValue(maxDistance);
    term->addSubTermsObject(subTerm1);
    term->addSubTermsObject(subTerm2);
    return term;
}

// --- The tree --------------------------------------------------------------------------------

qsizetype VKTQueryTerm::numberOfChildren() const
{
    return subTerms().size();
}

VKTQueryTerm *VKTQueryTerm::childAtIndex(qsizetype index) const
{
    const QList<VKTQueryTerm *> children = subTerms();
    TAVREL_PARAMETER_ASSERT(index >= 0 && index < children.size());
    return children.at(index);
}

quint64 VKTQueryTerm::validNumberOfChildren() const
{
    switch (operationValue()) {
    case VKTQueryOperationComplement:
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings:
        return 1;
    case VKTQueryOperationIntersection:
    case VKTQueryOperationUnion:
    case VKTQueryOperationExactlyOneOf:
        return std::numeric_limits<quint64>::max();
    case VKTQueryOperationCooccurrence:
    case VKTQueryOperationEncloses:
    case VKTQueryOperationIsEnclosedBy:
    case VKTQueryOperationOverlapsAtStart:
    case VKTQueryOperationOverlapsAtEnd:
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes:
        return 2;
    default:
        return 0;
    }
}

QList<VKTQueryTerm *> VKTQueryTerm::allSubTerms() const
{
    QList<VKTQueryTerm *> result;
    QSet<const VKTQueryTerm *> seen;
    QList<VKTQueryTerm *> stack { const_cast<VKTQueryTerm *>(this) };
    while (!stack.isEmpty()) {
        VKTQueryTerm *term = stack.takeLast();
        if (seen.contains(term))
            continue;
        seen.insert(term);
        result.append(term);
        const QList<VKTQueryTerm *> children = term->subTerms();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(*it);
    }
    return result;
}

quint64 VKTQueryTerm::depth() const
{
    quint64 depth = 0;
    QSet<const VKTQueryTerm *> seen { this };
    for (const VKTQueryTerm *term = superTerm(); term && !seen.contains(term);
         term = term->superTerm()) {
        seen.insert(term);
        ++depth;
    }
    return depth;
}

bool VKTQueryTerm::containsTerm(const VKTQueryTerm *term) const
{
    if (!term)
        return false;
    return allSubTerms().contains(term);
}

namespace {

enum class QueryTermUse { Tag, Group, Entity };

bool queryTermUses(const VKTQueryTerm *root, const VKTEntity *entity, QueryTermUse use,
                   QSet<const VKTQueryTerm *> &asked)
{
    for (const VKTQueryTerm *term : root->allSubTerms()) {
        if (asked.contains(term))
            continue;
        asked.insert(term);
        if (use != QueryTermUse::Group) {
            VKTTag *tag = term->representedTag();
            if (tag && static_cast<const VKTEntity *>(tag) == entity)
                return true;
            if (tag && tag->queryTerm() && queryTermUses(tag->queryTerm(), entity, use, asked))
                return true;
        }
        if (use != QueryTermUse::Tag) {
            VKTEntityGroup *group = term->representedGroup();
            if (group && static_cast<const VKTEntity *>(group) == entity)
                return true;
            if (group && group->queryTerm()
                && queryTermUses(group->queryTerm(), entity, use, asked))
                return true;
        }
    }
    return false;
}

} // namespace

bool VKTQueryTerm::usingTag(const VKTTag *tag) const
{
    QSet<const VKTQueryTerm *> asked;
    return tag && queryTermUses(this, tag, QueryTermUse::Tag, asked);
}

bool VKTQueryTerm::usingGroup(const VKTEntityGroup *group) const
{
    QSet<const VKTQueryTerm *> asked;
    return group && queryTermUses(this, group, QueryTermUse::Group, asked);
}

bool VKTQueryTerm::usingEntity(const VKTEntity *entity) const
{
    QSet<const VKTQueryTerm *> asked;
    return entity && queryTermUses(this, entity, QueryTermUse::Entity, asked);
}

VKTResultType VKTQueryTerm::resultType() const
{
    QSet<const VKTQueryTerm *> seen;
    for (const VKTQueryTerm *term = this; term && !seen.contains(term); term = term->superTerm()) {
        seen.insert(term);
        if (term->owningTag())
            return VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        if (VKTEntityGroup *group = term->owningGroup())
            return VKTResultTypeWithEntityType(group->itemEntityTypeValue());
    }
    return VKTResultTypeUnknown;
}

// --- Validation ------------------------------------------------------------------------------

bool VKTQueryTerm::validateForInsert(Platform::Error *error)
{
    return _VKTQueryTerm::validateForInsert(error) && validateConsistency(error);
}

bool VKTQueryTerm::validateForUpdate(Platform::Error *error)
{
    return _VKTQueryTerm::validateForUpdate(error) && validateConsistency(error);
}

bool VKTQueryTerm::validateConsistency(Platform::Error *error) const
{
    if (owningTag() || owningGroup() || superTerm())
        return true;
    if (VKTModel::modelVersion(managedObjectContext()) < 10)
        return true;
    if (error)
        *error = VKTModelErrors::orphanedQueryTerm(description());
    return false;
}

// --- Texts -----------------------------------------------------------------------------------

QString VKTQueryTerm::displayValue() const
{
    switch (operationValue()) {
    case VKTQueryOperationGroup:
        return u"Group \"%1\""_s.arg(representedGroup() ? representedGroup()->name() : QString());
    case VKTQueryOperationTag:
        return u"Code \"%1\""_s.arg(representedTag() ? representedTag()->name() : QString());
    case VKTQueryOperationComplement:
        return u"None of the following are true"_s;
    case VKTQueryOperationIntersection:
        return u"All of the following are true"_s;
    case VKTQueryOperationUnion:
        return u"Any of the following are true"_s;
    case VKTQueryOperationExactlyOneOf:
        return u"Exactly one of the following is true"_s;
    case VKTQueryOperationAllDescendants:
        return u"All children of"_s;
    case VKTQueryOperationAllAncestors:
        return u"All ancestors of"_s;
    case VKTQueryOperationSiblings:
        return u"Siblings"_s;
    case VKTQueryOperationCooccurrence:
        return u"Quotation cooccurrences"_s;
    case VKTQueryOperationEncloses:
        return u"Quotations enclosing"_s;
    case VKTQueryOperationIsEnclosedBy:
        return u"Quotations being enclosed by"_s;
    case VKTQueryOperationOverlapsAtStart:
        return u"Quotations overlapping at start"_s;
    case VKTQueryOperationOverlapsAtEnd:
        return u"Quotations overlapping at end"_s;
    case VKTQueryOperationFollows:
        return u"Quotations following"_s;
    case VKTQueryOperationPrecedes:
        return u"Quotations preceding"_s;
    case VKTQueryOperationEmpty:
        return u"Empty"_s;
    default:
        return u"invalid"_s;
    }
}

QString VKTQueryTerm::description() const
{
    return u"<VKTQueryTerm 0x%1>"_s.arg(quintptr(this), 0, 16) + subtreeDescription();
}

namespace {

QString queryTermTagFragment(const VKTQueryTerm *term)
{
    return u" (Tag \"%1\")"_s.arg(term->representedTag() ? term->representedTag()->name()
                                                         : QString());
}

void appendQueryTermSubtreeDescription(const VKTQueryTerm *term, QString &text,
                                       QSet<const VKTQueryTerm *> &seen)
{
    if (seen.contains(term))
        return;
    seen.insert(term);
    const quint64 operation = term->operationValue();
    if (!VKTQueryOperationIsIdentity(operation))
        text += u'\n' + QString(qsizetype(2 * term->depth()), u' ');
    switch (operation) {
    case VKTQueryOperationUndefined:
        text += u"(UNDEFINED OPERATION)"_s;
        break;
    case VKTQueryOperationGroup:
        text += u" (Group \"%1\")"_s.arg(term->representedGroup() ? term->representedGroup()->name()
                                                                  : QString());
        break;
    case VKTQueryOperationTag:
        text += queryTermTagFragment(term);
        break;
    case VKTQueryOperationComplement:
        text += u"Complement of:"_s;
        break;
    case VKTQueryOperationIntersection:
        text += u"Intersection of:"_s;
        break;
    case VKTQueryOperationUnion:
        text += u"Union of:"_s;
        break;
    case VKTQueryOperationExactlyOneOf:
        text += u"Exactly one of:"_s;
        break;
    case VKTQueryOperationAllDescendants:
        text += u"All descendants of:"_s + queryTermTagFragment(term);
        break;
    case VKTQueryOperationAllAncestors:
        text += u"All ancestors of:"_s + queryTermTagFragment(term);
        break;
    case VKTQueryOperationSiblings:
        text += u"Siblings of:"_s + queryTermTagFragment(term);
        break;
    case VKTQueryOperationCooccurrence:
        text += u"Cooccurrence of:"_s;
        break;
    case VKTQueryOperationEncloses:
        text += u"Encloses:"_s;
        break;
    case VKTQueryOperationIsEnclosedBy:
        text += u"Is enclosed by:"_s;
        break;
    case VKTQueryOperationOverlapsAtStart:
        text += u"Overlaps at start:"_s;
        break;
    case VKTQueryOperationOverlapsAtEnd:
        text += u"Overlaps at end:"_s;
        break;
    case VKTQueryOperationFollows:
        text += u"Follows(Distance=%1):"_s.arg(term->maxDistanceValue());
        break;
    case VKTQueryOperationPrecedes:
        text += u"Precedes(Distance=%1):"_s.arg(term->maxDistanceValue());
        break;
    case VKTQueryOperationEmpty:
        text += u"Empty"_s;
        break;
    default:
        break;
    }
    for (const VKTQueryTerm *subTerm : term->subTerms())
        appendQueryTermSubtreeDescription(subTerm, text, seen);
}

} // namespace

QString VKTQueryTerm::subtreeDescription() const
{
    QString text;
    QSet<const VKTQueryTerm *> seen;
    appendQueryTermSubtreeDescription(this, text, seen);
    return text;
}

// --- Lifecycle -------------------------------------------------------------------------------

void VKTQueryTerm::commonAwake()
{
    _VKTQueryTerm::commonAwake();
    if (const auto hook = VKTModelQueryHooks::installed().queryTermDidAwake)
        hook(this);
}

void VKTQueryTerm::stopObservations()
{
    _VKTQueryTerm::stopObservations();
    if (const auto hook = VKTModelQueryHooks::installed().queryTermStopObservations)
        hook(this);
}
