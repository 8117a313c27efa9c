/*
 * Copies memos in two steps of the common duplication run. copyOriginal makes the memo itself and
 * notes the pair of original and copy; finishCopying then uses these pairs to copy the links to
 * and from quotations, tags and other memos. The split is needed because a memo may link to one
 * that is copied later in the same run.
 */
#include "EditingActions/VKTDuplicateMemosAction.h"

#include "EditingActions/VKTEntityDuplication.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Duplication = VKTEntityDuplication;

// The last flag is false, so the project passed to copyOriginal is that of the context and not
// looked up through the memos.
VKTDuplicateMemosAction::VKTDuplicateMemosAction(const QList<VKTMemo *> &originalMemos)
    : VKTDuplicateEntitiesAction(
        QList<Platform::ManagedObject *>(originalMemos.begin(), originalMemos.end()),
        { "Duplicating memo(s)…", "Duplicate Memo(s)", true, false })
{ }

VKTDuplicateMemosAction::~VKTDuplicateMemosAction() = default;

QString VKTDuplicateMemosAction::className() const
{
    return u"VKTDuplicateMemosAction"_s;
}

QList<VKTMemo *> VKTDuplicateMemosAction::memos() const
{
    QList<VKTMemo *> list;
    for (VKTEntity *copy : copies())
        if (auto *memo = dynamic_cast<VKTMemo *>(copy))
            list.append(memo);
    return list;
}

VKTEntity *VKTDuplicateMemosAction::copyOriginal(VKTEntity &entity, VKTProject &project,
                                                 const QDateTime &date, VKTUser *user)
{
    auto *original = dynamic_cast<VKTMemo *>(&entity);
    if (!original)
        return nullptr;
    Platform::ManagedObjectContext &context = *original->managedObjectContext();
    auto *copy = VKTMemo::insertInManagedObjectContext(&context);
    copy->setName(VKTEntityNameRule::ruleWithResultType(
                      VKTResultTypeWithEntityType(VKTEntityTypeMemo), &context)
                      .uniqueNameWithBaseName(original->name()));
    Support::stampCreated(*copy, date, user);
    copy->setProject(&project);
    copy->setContentHandleUUIDData(original->contentHandleUUIDData());
    copy->setPlainText(original->plainText());
    Duplication::copyComments(*original, *copy);
    // The list keeps the order in which the memos were copied, and the hash answers which copy
    // belongs to an original; both are filled together, so finishCopying finds a copy for each
    // listed memo.
    m_originals.append(original);
    m_copyOf.insert(original, copy);
    return copy;
}

void VKTDuplicateMemosAction::finishCopying(const QDateTime &date, VKTUser *user)
{
    for (VKTMemo *original : std::as_const(m_originals)) {
        VKTMemo *copy = m_copyOf.value(original);
        // Quotations and tags are not copied here, so the new link leads to the same target as the
        // old one.
        for (VKTMemoQuotationLink *link : original->linksToQuotations())
            if (link && !link->isDeleted() && link->target())
                Duplication::copyLink(*link, copy, link->target(), date, user);
        for (VKTMemoTagLink *link : original->linksToTags())
            if (link && !link->isDeleted() && link->target())
                Duplication::copyLink(*link, copy, link->target(), date, user);
        // A target that was copied too is replaced by its copy. With M linked to N, copying both
        // links the two copies, while copying M alone links its copy to the original N.
        for (VKTMemoMemoLink *link : original->linksToMemos())
            if (link && !link->isDeleted() && link->target())
                Duplication::copyLink(*link, copy, m_copyOf.value(link->target(), link->target()),
                                      date, user);
        // Links between two copied memos were copied from the source's side.
        for (VKTMemoMemoLink *link : original->linksFromMemos())
            if (link && !link->isDeleted() && link->source() && !m_copyOf.contains(link->source()))
                Duplication::copyLink(*link, link->source(), copy, date, user);
    }
    // The noted pointers belong to this run's context, so they are dropped as soon as the links
    // are made.
    m_originals.clear();
    m_copyOf.clear();
}
