/*
 * Repairs stored names in two separate steps. VKTUniqueNamesMigrationAction hands VKTRepairStep
 * one callback each for names, symbolic names and short names; names of documents and quotations
 * are only cleaned, those of other kinds are also made distinct.
 * VKTFixQuotationNamesMigrationAction empties quotation names equal to the rule's base name, the
 * very value the first step stores where cleaning leaves nothing, and it has the higher number in
 * the table, 432 against 184. The loops report success once a value has changed, and cancelled as
 * soon as their task is.
 */
#include "Migration/VKTNameRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The stored name cleaned by the entity's rule; the rule's base name where nothing remains.
QString uniqueNamesCleanName(VKTEntity *entity)
{
    const VKTEntityNameRule rule(entity);
    const QString cleaned = rule.cleanNameForName(entity->name());
    return cleaned.isEmpty() ? rule.baseName() : cleaned;
}

// A relation's symbolic or short name cleaned by the relation's rule; none where nothing
// remains.
VKTActionResultPtr uniqueNamesCleanRelationField(const QList<VKTEntity *> &relations,
                                                 const QString &key)
{
    if (relations.isEmpty())
        return VKTActionResult::unchanged();
    VKTRepairStep::Task task(relations.size(), false);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTEntity *entity : relations) {
        const VKTEntityNameRule rule(entity);
        const QVariant stored = entity->value(key);
        QString cleaned = rule.cleanNameForName(stored.isNull() ? QString() : stored.toString());
        // A null and an empty QString compare equal in Qt but are distinct states; this turns the
        // empty one into null, so a field with nothing left is passed on as no value rather than
        // as an empty text.
        if (cleaned.isEmpty())
            cleaned = QString();
        if (VKTRepairStep::storeStringIfDifferent(*entity, key, cleaned))
            result = VKTActionResult::success();
        // Checked after the write, so the entity in hand is finished. Values stored before a
        // cancel are not taken back here.
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

} // namespace

QString VKTUniqueNamesMigrationAction::className() const
{
    return u"VKTUniqueNamesMigrationAction"_s;
}

VKTActionResultPtr VKTUniqueNamesMigrationAction::performWithContext(VKTActionContext &context)
{
    // The kind is read from the first entity only, so a list must hold entities of a single kind;
    // a mixed one would be treated wholly like its first element.
    return VKTRepairStep::performNameStages(
        context,
        [this](const QList<VKTEntity *> &entities) {
            // Documents and quotations are cleaned only; every other kind is made unique.
            if (!entities.isEmpty()
                && (dynamic_cast<VKTDocument *>(entities.first())
                    || dynamic_cast<VKTQuotation *>(entities.first())))
                return makeEntityNamesValid(entities);
            return makeEntityNamesUnique(entities);
        },
        [this](const QList<VKTEntity *> &e) { return makeEntitySymbolicNamesValid(e); },
        [this](const QList<VKTEntity *> &e) { return makeEntityShortNamesValid(e); });
}

// Leaves duplicates alone: two documents whose names clean to the same text both keep it.
VKTActionResultPtr
VKTUniqueNamesMigrationAction::makeEntityNamesValid(const QList<VKTEntity *> &entities)
{
    if (entities.isEmpty())
        return VKTActionResult::unchanged();
    VKTRepairStep::Task task(entities.size(), false);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTEntity *entity : entities) {
        if (VKTRepairStep::storeStringIfDifferent(*entity, u"name"_s, uniqueNamesCleanName(entity)))
            result = VKTActionResult::success();
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

// Two passes are needed so that a suffix never takes a name another entity already holds. With the
// clean names A, A and A (2), the first pass reserves A for the first entity and A (2) for the
// third; in the second pass the second entity finds A (2) taken and becomes A (3). The order of
// the list decides who keeps the plain name.
VKTActionResultPtr
VKTUniqueNamesMigrationAction::makeEntityNamesUnique(const QList<VKTEntity *> &entities)
{
    if (entities.isEmpty())
        return VKTActionResult::unchanged();
    // Each pass advances the task once per entity, so 3 entities make 6 units.
    VKTRepairStep::Task task(entities.size() * 2, false);
    // First pass: every clean name is taken; the first object in order owns it.
    QList<QString> cleanNames;
    cleanNames.reserve(entities.size());
    QSet<QString> taken;
    QHash<QString, VKTEntity *> owners;
    for (VKTEntity *entity : entities) {
        const QString clean = uniqueNamesCleanName(entity);
        cleanNames.append(clean);
        // The comparison is exact, so names that differ only in case count as different.
        if (!taken.contains(clean)) {
            taken.insert(clean);
            owners.insert(clean, entity);
        }
        // A cancel in this pass leaves the stored names untouched, since writing starts in the
        // second.
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Second pass: owners keep their clean name, the others the lowest free suffix.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (qsizetype i = 0; i < entities.size(); ++i) {
        VKTEntity *entity = entities.at(i);
        const QString &clean = cleanNames.at(i);
        QString name = clean;
        if (owners.value(clean) != entity) {
            for (quint64 suffix = 2;; ++suffix) {
                name = u"%1 (%2)"_s.arg(clean).arg(suffix);
                if (!taken.contains(name))
                    break;
            }
            // Reserved at once so that the next duplicate moves on: B, B, B becomes B, B (2), B
            // (3).
            taken.insert(name);
            owners.insert(name, entity);
        }
        if (VKTRepairStep::storeStringIfDifferent(*entity, u"name"_s, name))
            result = VKTActionResult::success();
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

VKTActionResultPtr
VKTUniqueNamesMigrationAction::makeEntitySymbolicNamesValid(const QList<VKTEntity *> &relations)
{
    return uniqueNamesCleanRelationField(relations, u"symbolicName"_s);
}

VKTActionResultPtr
VKTUniqueNamesMigrationAction::makeEntityShortNamesValid(const QList<VKTEntity *> &relations)
{
    return uniqueNamesCleanRelationField(relations, u"shortName"_s);
}

QString VKTFixQuotationNamesMigrationAction::className() const
{
    return u"VKTFixQuotationNamesMigrationAction"_s;
}

VKTActionResultPtr
VKTFixQuotationNamesMigrationAction::performWithContext(VKTActionContext &context)
{
    // Index 1 has to remain the quotations' stage; if the stages were reordered, this step would
    // empty names of another kind.
    const QList<VKTEntity *> quotations = VKTRepairStep::fetchNameStage(
        *context.projectContext(), VKTRepairStep::nameStages().at(1), nullptr);
    if (quotations.isEmpty())
        return VKTActionResult::unchanged();
    VKTRepairStep::Task task(quotations.size(), false);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTEntity *quotation : quotations) {
        const VKTEntityNameRule rule(quotation);
        const QString name = quotation->name();
        // The match is exact, so a base name followed by anything else is kept. Names already null
        // are skipped, and do not count as a change.
        if (!name.isNull() && name == rule.baseName()) {
            quotation->setValue(u"name"_s, QVariant());
            result = VKTActionResult::success();
        }
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}
