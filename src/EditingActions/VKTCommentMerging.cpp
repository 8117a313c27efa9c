/*
 * Moves comments from merged entities or links to the one that is kept, and words the headings
 * above the joined parts. LinkRecords gathers the comments per kept link while a merge runs;
 * mergeComments then attaches a list to its owner and leaves the joining of texts to an inner
 * action. Comments and headings travel as parallel lists, so their order must stay the same.
 */
#include "EditingActions/VKTCommentMerging.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTMergeCommentsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Presentation/VKTQuotation+VKTView.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Owners are generic managed objects, so the relationship is looked for first; an entity type
// without comments gives an empty list.
QList<VKTComment *> commentsOfOwner(const Platform::ManagedObject &owner)
{
    if (!owner.entity().hasRelationship(u"comments"_s))
        return {};
    return owner.toManyAs<VKTComment>(u"comments"_s);
}

} // namespace

QString VKTCommentMerging::headingDate()
{
    return QLocale().toString(QDateTime::currentDateTime().toLocalTime(), QLocale::ShortFormat);
}

QString VKTCommentMerging::entityHeading(const QString &name)
{
    return Support::filledFormat(Support::localized("Merged comment from %@ on %@"),
                                 { name, headingDate() });
}

QString VKTCommentMerging::linkHeading(const VKTLink &link)
{
    return Support::filledFormat(
        Support::localized("Merged comment from %@ -> %@ on %@"),
        { headingName(link.sourceEntity()), headingName(link.targetEntity()), headingDate() });
}

// A link may lack an end, in which case the heading gets an empty name.
QString VKTCommentMerging::headingName(const VKTEntity *entity)
{
    if (!entity)
        return {};
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return VKTQuotationView::documentAndQuotationNumberAndName(*quotation);
    return entity->name();
}

VKTComment *VKTCommentMerging::singleComment(const Platform::ManagedObject &owner)
{
    const QList<VKTComment *> comments = commentsOfOwner(owner);
    return comments.size() == 1 ? comments.first() : nullptr;
}

// A link gets its record even when no comment comes with it, so records() also lists links with
// nothing to join. A null link is ignored.
void VKTCommentMerging::LinkRecords::carry(VKTLink *link, VKTComment *comment,
                                           const QString &heading)
{
    if (!link)
        return;
    auto index = m_indexOfLink.constFind(link);
    if (index == m_indexOfLink.cend()) {
        // The index is the size before the append: the first link gets 0, the second 1. Positions
        // are stored because pointers into the list would not survive its growth.
        index = m_indexOfLink.insert(link, m_records.size());
        m_records.append(LinkAndComments(link));
    }
    if (comment)
        m_records[*index].addComment(comment, heading);
}

VKTActionResultPtr VKTCommentMerging::mergeComments(Platform::ManagedObject &owner,
                                                    const QList<VKTComment *> &comments,
                                                    const QList<QString> &headings,
                                                    VKTActionContext &context)
{
    if (comments.isEmpty())
        return VKTActionResult::unchanged();
    // Read before anything is attached, since the choice below depends on how many comments the
    // owner had beforehand.
    const QList<VKTComment *> own = commentsOfOwner(owner);
    // The comment that receives the joined text: the owner's single one, or the first carried
    // one when the owner has none.
    VKTComment *target = own.size() == 1 ? own.first() : comments.first();
    QList<VKTComment *> remaining = comments;
    QList<QString> remainingHeadings = headings;
    // With carried comments A, B, C and an owner without one, A becomes the target and loses its
    // heading, and B and C remain to be joined under theirs.
    if (own.isEmpty()) {
        remaining.removeFirst();
        if (!remainingHeadings.isEmpty())
            remainingHeadings.removeFirst();
    } else if (own.size() > 1) {
        // No single comment to join into: the carried ones stay beside the owner's.
        remaining.clear();
    }
    Platform::MutableSetProxy ownComments = owner.mutableSetValueForKey(u"comments"_s);
    // All carried comments are attached, including those about to be joined. The membership test
    // avoids adding one the owner already has.
    for (VKTComment *comment : comments) {
        if (!ownComments.contains(comment))
            ownComments.add(comment);
    }
    if (remaining.isEmpty())
        return VKTActionResult::success();
    Platform::Error error;
    // Looked up only here, because a plain move needs no project.
    VKTProject *project = Support::projectInContext(*context.projectContext(), &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // Headings are passed on only when there is one for each remaining comment; otherwise the
    // inner action gets none, so that no part stands under the wrong heading.
    std::optional<QList<QString>> joinHeadings;
    if (remainingHeadings.size() == remaining.size())
        joinHeadings = remainingHeadings;
    return context.performAction(std::make_shared<VKTMergeCommentsAction>(
        target, std::nullopt, remaining, joinHeadings, project));
}
