/*
 * Copies comments and query-term trees field by field into a given context. The comment copy
 * refers to the same content handle data as its original, while a term copy is a new tree that
 * still points to the same codes and groups. Neither is attached to an owner here; that is the
 * caller's part.
 */
#include "EditingActions/VKTEntityDuplication.h"

#include "ModelKit/Model/VKTQueryTerm.h"

#include <QSet>

namespace VKTEntityDuplication {

VKTComment *createCommentWithComment(const VKTComment &original,
                                     Platform::ManagedObjectContext &context)
{
    auto *comment = VKTComment::insertInManagedObjectContext(&context);
    comment->setContentHandleUUIDData(original.contentHandleUUIDData());
    comment->setCreationDate(original.creationDate());
    comment->setCreatingUser(original.creatingUser());
    comment->setModificationDate(original.modificationDate());
    comment->setModifyingUser(original.modifyingUser());
    comment->setName(original.name());
    comment->setPlainText(original.plainText());
    comment->setType(original.type());
    return comment;
}

namespace {

VKTQueryTerm *copyTerm(const VKTQueryTerm &original, Platform::ManagedObjectContext &context,
                       QSet<const VKTQueryTerm *> &onPath)
{
    // Holds the terms from the root down to this one, not all terms seen. In a loop T → U → T, U's
    // copy leaves T out and the recursion ends; a term reached through two separate branches is
    // copied in each, because it is taken off the path again below.
    onPath.insert(&original);
    auto *term = VKTQueryTerm::insertInManagedObjectContext(&context);
    term->setMaxDistance(original.maxDistance());
    term->setOperation(original.operation());
    term->setRepresentedGroup(original.representedGroup());
    term->setRepresentedTag(original.representedTag());
    QList<VKTQueryTerm *> subTerms;
    for (VKTQueryTerm *subTerm : original.subTerms())
        if (subTerm && !subTerm->isDeleted() && !onPath.contains(subTerm))
            subTerms.append(copyTerm(*subTerm, context, onPath));
    term->setSubTerms(subTerms);
    onPath.remove(&original);
    return term;
}

} // namespace

VKTQueryTerm *createQueryTermWithQueryTerm(const VKTQueryTerm &original,
                                           Platform::ManagedObjectContext &context)
{
    QSet<const VKTQueryTerm *> onPath;
    return copyTerm(original, context, onPath);
}

} // namespace VKTEntityDuplication
