#pragma once

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QDateTime>

class VKTQueryTerm;

/*!
    What the duplicating actions share: copies of comments (content shared, author and dates
    kept), of links (stamped for the run) and of query-term trees.

    \note Thread: the context's queue.
*/
namespace VKTEntityDuplication {

// A comment with \a original's content handle, name, text, type, authors and dates.
VKTComment *createCommentWithComment(const VKTComment &original,
                                     Platform::ManagedObjectContext &context);

// A copy of \a original's tree of terms (operation, distance, represented code and group, the
// sub-terms in order), sharing no term with it; a tree that loops in a damaged store is copied
// up to where it repeats.
VKTQueryTerm *createQueryTermWithQueryTerm(const VKTQueryTerm &original,
                                           Platform::ManagedObjectContext &context);

// Copies of \a owner's comments added to \a copy's.
template<class T> void copyComments(const T &owner, Platform::ManagedObject &copy)
{
    Platform::ManagedObjectContext &context = *copy.managedObjectContext();
    for (VKTComment *comment : owner.comments())
        if (comment && !comment->isDeleted())
            copy.mutableSetValueForKey(QStringLiteral("comments"))
                .add(createCommentWithComment(*comment, context));
}

enum class LinkLooks { Fresh, Copied };

// A link of \a original's relation from \a source to \a target, stamped for the run, with copies
// of \a original's comments and, when \a looks says so, its name and colour. The rest of the run
// sees it in the context's link map.
template<class Link, class Source, class Target>
Link *copyLink(const Link &original, Source *source, Target *target, const QDateTime &date,
               VKTUser *user, LinkLooks looks = LinkLooks::Fresh)
{
    Platform::ManagedObjectContext *context = source->managedObjectContext();
    auto *link = Link::insertInManagedObjectContext(context);
    link->setRelation(original.relation());
    link->setSource(source);
    link->setTarget(target);
    if (looks == LinkLooks::Copied) {
        link->setName(original.name());
        link->setColor(original.color());
    }
    VKTProjectActionSupport::stampCreated(*link, date, user);
    copyComments(original, *link);
    if (const auto map = VKTLinkMap::linkMapForLinkType(link->linkType(), context))
        map->noteInsertedLink(*link);
    return link;
}

} // namespace VKTEntityDuplication
