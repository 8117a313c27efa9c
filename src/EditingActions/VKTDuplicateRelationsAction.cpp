/*
 * Supplies the relation-specific part of a duplicating action. The constructor hands the originals
 * and the texts to the base class, copyOriginal makes the copy of one relation, and relations()
 * narrows the base's list of copies to relations. Attributes are carried over one by one and
 * comments through the shared helper, while links are left alone.
 */
#include "EditingActions/VKTDuplicateRelationsAction.h"

#include "EditingActions/VKTEntityDuplication.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTDuplicateRelationsAction::VKTDuplicateRelationsAction(
    const QList<VKTRelation *> &originalRelations)
    : VKTDuplicateEntitiesAction(
        QList<Platform::ManagedObject *>(originalRelations.begin(), originalRelations.end()),
        { "Duplicating relation(s)…", "Duplicate Relation(s)", false, false })
{ }

VKTDuplicateRelationsAction::~VKTDuplicateRelationsAction() = default;

QString VKTDuplicateRelationsAction::className() const
{
    return u"VKTDuplicateRelationsAction"_s;
}

QList<VKTRelation *> VKTDuplicateRelationsAction::relations() const
{
    QList<VKTRelation *> list;
    for (VKTEntity *copy : copies())
        if (auto *relation = dynamic_cast<VKTRelation *>(copy))
            list.append(relation);
    return list;
}

VKTEntity *VKTDuplicateRelationsAction::copyOriginal(VKTEntity &entity, VKTProject &project,
                                                     const QDateTime &date, VKTUser *user)
{
    // An entity of another class is answered with null before anything is inserted.
    auto *original = dynamic_cast<VKTRelation *>(&entity);
    if (!original)
        return nullptr;
    Platform::ManagedObjectContext &context = *original->managedObjectContext();
    auto *copy = VKTRelation::insertInManagedObjectContext(&context);
    // The rule is built anew for each original because the relation type is part of what it
    // searches: the copy of a relation of type 1 needs a name unique among relations of type 1,
    // not among all relations.
    copy->setName(VKTEntityNameRule::ruleWithResultType(
                      VKTResultTypeMake(VKTEntityTypeRelation, 0, 0,
                                        VKTRelationType(original->relationTypeValue())),
                      &context)
                      .uniqueNameWithBaseName(original->name()));
    // The copy carries the date and user of the run, whereas the comments copied below keep their
    // own authors and dates.
    Support::stampCreated(*copy, date, user);
    copy->setProject(&project);
    copy->setRelationTypeValue(original->relationTypeValue());
    copy->setSymmetric(original->symmetric());
    copy->setTransitive(original->transitive());
    copy->setShortName(original->shortName());
    copy->setSymbolicName(original->symbolicName());
    copy->setColor(original->color());
    copy->setLayoutDirection(original->layoutDirection());
    copy->setLineStyle(original->lineStyle());
    copy->setLineWidth(original->lineWidth());
    VKTEntityDuplication::copyComments(*original, *copy);
    return copy;
}
