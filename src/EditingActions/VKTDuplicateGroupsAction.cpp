/*
 * Supplies the group-specific step for the common duplication run: copyOriginal builds one new
 * group in the context its original lives in, and the base class does the looking up, recording
 * and finishing. The project is taken from the originals, with one progress unit more than there
 * are groups.
 */
#include "EditingActions/VKTDuplicateGroupsAction.h"

#include "EditingActions/VKTEntityDuplication.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Duplication = VKTEntityDuplication;

VKTDuplicateGroupsAction::VKTDuplicateGroupsAction(const QList<VKTEntityGroup *> &originalGroups)
    : VKTDuplicateEntitiesAction(
        QList<Platform::ManagedObject *>(originalGroups.begin(), originalGroups.end()),
        { "Duplicating group(s)…", "Duplicate Group(s)", true, true })
{ }

VKTDuplicateGroupsAction::~VKTDuplicateGroupsAction() = default;

QString VKTDuplicateGroupsAction::className() const
{
    return u"VKTDuplicateGroupsAction"_s;
}

QList<VKTEntityGroup *> VKTDuplicateGroupsAction::groups() const
{
    QList<VKTEntityGroup *> list;
    for (VKTEntity *copy : copies())
        if (auto *group = dynamic_cast<VKTEntityGroup *>(copy))
            list.append(group);
    return list;
}

// An entity that is not a group gives null, which the base class counts as progress but not as a
// copy.
VKTEntity *VKTDuplicateGroupsAction::copyOriginal(VKTEntity &entity, VKTProject &project,
                                                  const QDateTime &date, VKTUser *user)
{
    auto *original = dynamic_cast<VKTEntityGroup *>(&entity);
    if (!original)
        return nullptr;
    Platform::ManagedObjectContext &context = *original->managedObjectContext();
    const quint64 itemType = original->itemEntityTypeValue();
    auto *copy = VKTEntityGroup::insertInManagedObjectContext(&context);
    copy->setItemEntityTypeValue(itemType);
    Support::stampCreated(*copy, date, user);
    copy->setOwner(original->owner());
    // The original's own project comes first, as the run's project was found through only one of
    // the originals.
    copy->setProject(original->project() ? original->project() : &project);
    copy->setColor(original->color());
    // The rule is chosen by item type, so a memo group does not take a name from a document group.
    copy->setName(VKTEntityNameRule::ruleWithResultType(
                      VKTResultTypeWithItemEntityType(VKTEntityType(itemType)), &context)
                      .uniqueNameWithBaseName(original->name()));
    // The member sets are handed over whole: the copy refers to the same documents, memos,
    // networks and tags, which are not themselves duplicated.
    for (const QString &key :
         { u"includedDocuments"_s, u"includedMemos"_s, u"includedNetworks"_s, u"includedTags"_s })
        copy->setValueForKey(key, original->valueForKey(key));
    // The copy gets a query tree of its own instead of sharing the original's terms. A group
    // without a query term is left without one.
    if (VKTQueryTerm *term = original->queryTerm())
        copy->setQueryTerm(Duplication::createQueryTermWithQueryTerm(*term, context));
    Duplication::copyComments(*original, *copy);
    return copy;
}
