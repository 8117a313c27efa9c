/*
 * Copies codes along with their place in the project: group membership, query tree, comments and
 * links to memos, codes and quotations. The base class drives the run, and copyOriginal does the
 * work for one code, using the shared helpers for terms, comments and links. The set m_runCopies
 * connects the calls of one run: each finished copy is entered, and later calls use it to tell
 * links of the originals from links the run has just made.
 */
#include "EditingActions/VKTDuplicateTagsAction.h"

#include "EditingActions/VKTEntityDuplication.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Duplication = VKTEntityDuplication;

VKTDuplicateTagsAction::VKTDuplicateTagsAction(const QList<VKTTag *> &originalTags)
    : VKTDuplicateEntitiesAction(
        QList<Platform::ManagedObject *>(originalTags.begin(), originalTags.end()),
        { "Changing original code(s)…", "Copy Code(s)", true, true })
{ }

VKTDuplicateTagsAction::~VKTDuplicateTagsAction() = default;

QString VKTDuplicateTagsAction::className() const
{
    return u"VKTDuplicateTagsAction"_s;
}

QList<VKTTag *> VKTDuplicateTagsAction::tags() const
{
    QList<VKTTag *> list;
    for (VKTEntity *copy : copies())
        if (auto *tag = dynamic_cast<VKTTag *>(copy))
            list.append(tag);
    return list;
}

VKTActionResultPtr VKTDuplicateTagsAction::performWithContext(VKTActionContext &context)
{
    // The set holds plain pointers that mean something only during one run. It is emptied before
    // and after, so that no pointer outlives its object and a later object at the same address is
    // not mistaken for a copy.
    m_runCopies.clear();
    VKTActionResultPtr result = VKTDuplicateEntitiesAction::performWithContext(context);
    m_runCopies.clear();
    return result;
}

bool VKTDuplicateTagsAction::refusesProject(const VKTProject &project) const
{
    // True makes the base class leave the project as it is, so copyOriginal may count on a project
    // that does not allow duplicate codings.
    return project.allowsDuplicateTagQuotationLinksValue();
}

VKTEntity *VKTDuplicateTagsAction::copyOriginal(VKTEntity &entity, VKTProject &project,
                                                const QDateTime &date, VKTUser *user)
{
    auto *original = dynamic_cast<VKTTag *>(&entity);
    if (!original)
        return nullptr;
    Platform::ManagedObjectContext &context = *original->managedObjectContext();
    const QString name = VKTEntityNameRule::ruleWithResultType(
                             VKTResultTypeWithEntityType(VKTEntityTypeTag), &context)
                             .uniqueNameWithBaseName(original->name());
    auto *copy = VKTTag::insertInManagedObjectContext(&context);
    Support::stampCreated(*copy, date, user);
    copy->setOwner(original->owner());
    copy->setProject(&project);
    copy->setColor(original->color());
    copy->setName(name);
    for (VKTEntityGroup *group : original->entityGroupsIncludedIn()) {
        if (!group || group->isDeleted())
            continue;
        // The copy is added from the group's side, so the group itself is changed and gets the
        // run's date and user.
        group->mutableSetValueForKey(u"includedTags"_s).add(copy);
        Support::stampChanged(*group, date, user);
    }
    // Null for a code without a query. Otherwise the copy gets terms of its own, so that editing
    // one code's query leaves the other's alone.
    if (VKTQueryTerm *term = original->queryTerm())
        copy->setQueryTerm(Duplication::createQueryTermWithQueryTerm(*term, context));
    Duplication::copyComments(*original, *copy);

    // The original's own links only: those made to copies of this run are not copied, so two
    // copied codes are not linked with each other.
    const auto skipped = [&](const auto *link, VKTEntity *otherEnd) {
        return !link || link->isDeleted() || !otherEnd || m_runCopies.contains(otherEnd);
    };
    constexpr auto looks = Duplication::LinkLooks::Copied;
    // Traced for A → B with both copied: A' is made first and gets A' → B. When B's turn comes,
    // its incoming links are A → B and A' → B; the first yields A → B', the second is skipped
    // because A' is in m_runCopies. Without the check A' → B' would appear as well.
    for (VKTMemoTagLink *link : original->linksFromMemos())
        if (!skipped(link, link ? link->source() : nullptr))
            Duplication::copyLink(*link, link->source(), copy, date, user, looks);
    for (VKTTagTagLink *link : original->linksFromTags())
        if (!skipped(link, link ? link->source() : nullptr))
            Duplication::copyLink(*link, link->source(), copy, date, user, looks);
    // The copy becomes the source and the quotation stays the target, so both codes end up on the
    // same quotation.
    for (VKTTagQuotationLink *link : original->linksToQuotations())
        if (!skipped(link, link ? link->target() : nullptr))
            Duplication::copyLink(*link, copy, link->target(), date, user, looks);
    for (VKTTagTagLink *link : original->linksToTags())
        if (!skipped(link, link ? link->target() : nullptr))
            Duplication::copyLink(*link, copy, link->target(), date, user, looks);
    m_runCopies.insert(copy);
    return copy;
}
