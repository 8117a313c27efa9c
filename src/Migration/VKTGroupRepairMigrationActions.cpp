/*
 * Four project steps correct stored groups, tags and query terms through the action context's
 * project context. Each fetches the objects it works on and returns unchanged or the outcome of
 * its pass. Three of them hand the objects to VKTRepairStep::walk with a callback that edits one
 * object and reports whether it changed; the step for tags runs its own loop, since it can perform
 * a nested action and end with that action's result. Edits go straight to the managed objects, and
 * nothing here saves the context.
 */
#include "Migration/VKTGroupRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// Terms of these three operations may give way to a lone operand or be merged into a parent of the
// same operation; a term of another operation keeps its place in the tree however few operands it
// has.
bool isSetOperation(qint64 operation)
{
    return operation == 8 || operation == 9 || operation == 10;
}

} // namespace

QString VKTInvalidGroupMembersMigrationAction::className() const
{
    return u"VKTInvalidGroupMembersMigrationAction"_s;
}

VKTActionResultPtr
VKTInvalidGroupMembersMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    const QList<Platform::ManagedObject *> groups
        = VKTRepairStep::fetchAll(project, VKTEntityGroup::entityName());
    if (groups.isEmpty())
        return VKTActionResult::unchanged();
    // Pairs an item type with the to-many key that holds its members. The test on itemType below
    // names the same four numbers, so a type added here must be added there too, or its groups are
    // deleted before this table is consulted.
    static const QList<std::pair<qint64, QString>> members = {
        { 3, u"includedDocuments"_s },
        { 7, u"includedMemos"_s },
        { 8, u"includedTags"_s },
        { 12, u"includedNetworks"_s },
    };
    return VKTRepairStep::walk(
        context, groups,
        [&](Platform::ManagedObject &object) {
            Platform::ManagedObject *group = &object;
            bool changed = false;
            const qint64 itemType = group->integerValue(u"itemEntityType"_s);
            if (itemType != 3 && itemType != 7 && itemType != 8 && itemType != 12) {
                project.deleteObject(group);
                changed = true;
            } else {
                // A group with a query term counts as smart and is emptied under all four keys.
                // Otherwise the key of its own type is spared: with itemType 7, includedMemos
                // stays and the other three are cleared.
                const bool smart = group->toOne(u"queryTerm"_s) != nullptr;
                for (const auto &[kind, key] : members) {
                    // The count check keeps a group that is already in order from being written
                    // and reported as changed.
                    if ((smart || kind != itemType) && group->toManyCount(key) > 0) {
                        group->setToMany(key, {});
                        changed = true;
                    }
                }
            }
            return changed;
        },
        true, false);
}

QString VKTLinkedSmartTagMigrationAction::className() const
{
    return u"VKTLinkedSmartTagMigrationAction"_s;
}

VKTActionResultPtr VKTLinkedSmartTagMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    auto *owner = dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(project, VKTProject::entityName()));
    // The sort by name decides which tag is handled first, and so which one gets first pick when
    // several new names compete.
    QList<Platform::ManagedObject *> codes = VKTRepairStep::fetchAll(
        project, VKTTag::entityName(), {}, { Platform::SortDescriptor(u"name"_s) });
    if (codes.isEmpty())
        return VKTActionResult::unchanged();
    // Only a project with a smart code that holds codings needs the current user.
    VKTUser *user = nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VKTRepairStep::Task task(codes.size(), false);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (Platform::ManagedObject *code : codes) {
        // This list is taken before anything moves; the loop that re-points the codings runs over
        // it and not over the relationship it is changing.
        const QList<Platform::ManagedObject *> codings = code->toMany(u"linksToQuotations"_s);
        if (code->toOne(u"queryTerm"_s) && !codings.isEmpty()) {
            if (!user) {
                if (!owner)
                    return VKTRepairStep::missingProjectFailure();
                auto check = std::make_shared<VKTCheckOrCreateUserAction>(owner);
                // An incomplete nested action ends the step with that action's own result, before
                // the new tag for this code is created.
                const VKTActionResultPtr checked = context.performAction(check);
                if (checked->hasNotCompleted())
                    return checked;
                user = check->user();
            }
            Platform::Error error;
            auto *created
                = dynamic_cast<VKTTag *>(Platform::ObjectStoreConvenience::createInContext(
                    project, VKTTag::entityName(), &error));
            if (!created)
                return VKTActionResult::failureWithError(error);
            created->setValue(u"name"_s, QString(code->stringValue(u"name"_s) + u" (new)"_s));
            created->setValue(u"creationDate"_s, now);
            created->setValue(u"modificationDate"_s, now);
            for (const QString &key : { u"owner"_s, u"creatingUser"_s, u"modifyingUser"_s })
                created->setToOne(key, user);
            created->setToOne(u"project"_s, owner);
            // The rule works on the new tag once it has its project and a provisional name. A tag
            // named "Trust" gives the base name "Trust (new)", which the rule then makes unique.
            const VKTEntityNameRule rule(created);
            created->setValue(u"name"_s, rule.uniqueNameWithBaseName(created->name()));
            for (Platform::ManagedObject *coding : codings)
                coding->setToOne(u"source"_s, created);
            result = VKTActionResult::success();
        }
        // Cancellation is looked at after a tag is finished, so no tag is left with part of its
        // codings moved.
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

QString VKTRemoveUnnecessaryQueryTermsMigrationAction::className() const
{
    return u"VKTRemoveUnnecessaryQueryTermsMigrationAction"_s;
}

VKTActionResultPtr
VKTRemoveUnnecessaryQueryTermsMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    const QList<Platform::ManagedObject *> terms
        = VKTRepairStep::fetchAll(project, VKTQueryTerm::entityName());
    return VKTRepairStep::walk(
        context, terms,
        [&](Platform::ManagedObject &object) {
            Platform::ManagedObject *term = &object;
            bool changed = false;
            const qint64 operation = term->integerValue(u"operation"_s);
            bool deleted = false;
            const QList<Platform::ManagedObject *> operands = term->toMany(u"subTerms"_s);
            // First case: a set operation over one operand is replaced by that operand in
            // whichever places the term held, be it a tag, a group or a parent term.
            if (operands.size() == 1 && isSetOperation(operation)) {
                Platform::ManagedObject *operand = operands.first();
                // The operand is detached first, so that it no longer hangs below the term when
                // the term is deleted.
                term->removeFromToMany(u"subTerms"_s, operand);
                if (Platform::ManagedObject *code = term->toOne(u"owningTag"_s))
                    code->setToOne(u"queryTerm"_s, operand);
                if (Platform::ManagedObject *group = term->toOne(u"owningGroup"_s))
                    group->setToOne(u"queryTerm"_s, operand);
                if (Platform::ManagedObject *super = term->toOne(u"superTerm"_s)) {
                    // The index has to be read while the term is still in the list. With the
                    // parent holding [a, t, b] and t holding x, the result is [a, x, b].
                    const qsizetype index = super->toMany(u"subTerms"_s).indexOf(term);
                    super->removeFromToMany(u"subTerms"_s, term);
                    super->insertIntoToMany(u"subTerms"_s, operand, index);
                }
                project.deleteObject(term);
                deleted = true;
                changed = true;
            }
            // A term deleted by the first case must not be used again; the null parent makes the
            // second case pass it over.
            Platform::ManagedObject *super = deleted ? nullptr : term->toOne(u"superTerm"_s);
            if (super && isSetOperation(operation)
                && super->integerValue(u"operation"_s) == operation) {
                const qsizetype index = super->toMany(u"subTerms"_s).indexOf(term);
                super->removeFromToMany(u"subTerms"_s, term);
                const QList<Platform::ManagedObject *> moved = term->toMany(u"subTerms"_s);
                term->setToMany(u"subTerms"_s, {});
                // Inserting from last to first at one fixed index keeps the operands in order. For
                // [a, t, b] with t holding x and y, the index is 1: y gives [a, y, b], then x
                // gives [a, x, y, b].
                for (qsizetype i = moved.size() - 1; i >= 0; --i)
                    super->insertIntoToMany(u"subTerms"_s, moved.at(i), index);
                project.deleteObject(term);
                changed = true;
            }
            return changed;
        },
        false, true);
}

QString VKTSwitchOverlapOperatorsAction::className() const
{
    return u"VKTSwitchOverlapOperatorsAction"_s;
}

VKTActionResultPtr VKTSwitchOverlapOperatorsAction::performWithContext(VKTActionContext &context)
{
    const QList<Platform::ManagedObject *> terms
        = VKTRepairStep::fetchAll(*context.projectContext(), VKTQueryTerm::entityName());
    return VKTRepairStep::walk(
        context, terms,
        [&](Platform::ManagedObject &object) {
            Platform::ManagedObject *term = &object;
            bool changed = false;
            const qint64 operation = term->integerValue(u"operation"_s);
            // The new value comes from the one read above, so a term is exchanged once per run; a
            // second run would turn 35 and 36 back again.
            if (operation == 35 || operation == 36) {
                term->setValue(u"operation"_s, operation == 35 ? 36 : 35);
                changed = true;
            }
            return changed;
        },
        false, true);
}
