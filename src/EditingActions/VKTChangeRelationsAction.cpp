/*
 * Sets one property on many relations through a shared validation and run, with small subclasses
 * for line style, line width, formal type and layout direction. The base class stores object IDs
 * and looks the relations up again each time, so those deleted in between are skipped. The
 * subclasses supply hasValue to tell whether a relation already matches and setValue to write it;
 * both must use the same property, or a relation would be stamped again on each run. validateValue
 * can refuse the value itself before any lookup.
 */
#include "EditingActions/VKTChangeRelationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

// The undo name is kept as a bare pointer and read at the end of the run, so it must outlive the
// action; the subclasses here pass string literals.
VKTChangeRelationsAction::VKTChangeRelationsAction(const QList<VKTRelation *> &relations,
                                                   const char *undoName)
    : m_relationIDs(Support::objectIDs(relations))
    , m_undoName(undoName)
{ }

VKTChangeRelationsAction::~VKTChangeRelationsAction() = default;

// Accepts any value by default; only the formal type action narrows this.
VKTActionResultPtr VKTChangeRelationsAction::validateValue() const
{
    return VKTActionResult::success();
}

VKTActionResultPtr VKTChangeRelationsAction::validateWithContext(VKTActionContext &context)
{
    if (m_relationIDs.isEmpty())
        return VKTActionResult::unchanged();
    // Comes before the loop, so a refused value fails even when every relation has been deleted.
    if (const VKTActionResultPtr valid = validateValue(); valid->hasNotCompleted())
        return valid;
    // One differing relation is enough for Success, so the search ends there; perform does the
    // full pass.
    for (const Platform::ObjectID &id : std::as_const(m_relationIDs)) {
        auto *relation = Support::existing<VKTRelation>(id, *context.projectContext());
        if (relation && !relation->isDeleted() && !hasValue(*relation))
            return VKTActionResult::success();
    }
    return VKTActionResult::unchanged();
}

// The value itself is not checked here: validateValue is called only from validateWithContext, so
// a perform relies on validation having passed first.
VKTActionResultPtr VKTChangeRelationsAction::performWithContext(VKTActionContext &context)
{
    if (m_relationIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_relationIDs.size()) + 1,
                               Support::localized("Changing relation(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const Support::Run run = Support::beginRun(context);
    // A set stop ends the run with that result before any relation is touched.
    if (run.stop)
        return run.stop;
    const QDateTime &date = run.date;

    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : std::as_const(m_relationIDs)) {
        auto *relation = Support::existing<VKTRelation>(id, projectContext);
        // Covers both a relation the lookup no longer finds and one that is found but marked
        // deleted.
        if (!relation || relation->isDeleted())
            continue;
        // With line widths 1, 2 and 2 and a new width of 2, only the first relation is written and
        // stamped, and the run returns Success.
        if (!hasValue(*relation)) {
            setValue(*relation);
            Support::stampChanged(*relation, date, run.user);
            result = VKTActionResult::success();
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // The stored text serves as the localization key, so it is translated when the action runs,
    // not when it is built.
    context.setUndoActionName(Support::localized(m_undoName));
    return result;
}

VKTChangeRelationLineStyleAction::VKTChangeRelationLineStyleAction(
    const QList<VKTRelation *> &relations, quint64 lineStyle)
    : VKTChangeRelationsAction(relations, "Change Relation Line Style")
    , m_lineStyle(lineStyle)
{ }

QString VKTChangeRelationLineStyleAction::className() const
{
    return u"VKTChangeRelationLineStyleAction"_s;
}

// An exact comparison with the stored number, and the only test that decides whether a relation is
// written and stamped.
bool VKTChangeRelationLineStyleAction::hasValue(const VKTRelation &relation) const
{
    return relation.lineStyleValue() == m_lineStyle;
}

void VKTChangeRelationLineStyleAction::setValue(VKTRelation &relation) const
{
    relation.setLineStyleValue(m_lineStyle);
}

VKTChangeRelationLineWidthAction::VKTChangeRelationLineWidthAction(
    const QList<VKTRelation *> &relations, quint64 lineWidth)
    : VKTChangeRelationsAction(relations, "Change Relation Line Width")
    , m_lineWidth(lineWidth)
{ }

QString VKTChangeRelationLineWidthAction::className() const
{
    return u"VKTChangeRelationLineWidthAction"_s;
}

bool VKTChangeRelationLineWidthAction::hasValue(const VKTRelation &relation) const
{
    return relation.lineWidthValue() == m_lineWidth;
}

void VKTChangeRelationLineWidthAction::setValue(VKTRelation &relation) const
{
    relation.setLineWidthValue(m_lineWidth);
}

// The value is signed, unlike those of the other three actions, so a negative number arrives as
// such and can be reported as too small.
VKTChangeRelationFormalTypeAction::VKTChangeRelationFormalTypeAction(
    const QList<VKTRelation *> &relations, qint64 formalType)
    : VKTChangeRelationsAction(relations, "Change Relation Formal Type")
    , m_formalType(formalType)
{ }

QString VKTChangeRelationFormalTypeAction::className() const
{
    return u"VKTChangeRelationFormalTypeAction"_s;
}

VKTActionResultPtr VKTChangeRelationFormalTypeAction::validateValue() const
{
    // Both ends are included: 0, 1 and 2 pass, -1 gives the too small error and 3 the too large
    // one.
    if (m_formalType >= 0 && m_formalType <= 2)
        return VKTActionResult::success();
    // The relation's setter ignores these values: storing none and reporting a change would be
    // a failure shown as success.
    return VKTActionResult::failureWithError(Platform::Error::make(
        Platform::CocoaErrorDomain,
        m_formalType < 0 ? Platform::ValidationNumberTooSmallError
                         : Platform::ValidationNumberTooLargeError,
        Support::localized("There is no relation type that corresponds to: %lu")
            .replace(u"%lu"_s, QString::number(m_formalType))));
}

bool VKTChangeRelationFormalTypeAction::hasValue(const VKTRelation &relation) const
{
    return relation.formalType() == m_formalType;
}

void VKTChangeRelationFormalTypeAction::setValue(VKTRelation &relation) const
{
    relation.setFormalType(m_formalType);
}

VKTChangeRelationLayoutDirectionAction::VKTChangeRelationLayoutDirectionAction(
    const QList<VKTRelation *> &relations, quint64 layoutDirection)
    : VKTChangeRelationsAction(relations, "Change Relation Layout Direction")
    , m_layoutDirection(layoutDirection)
{ }

QString VKTChangeRelationLayoutDirectionAction::className() const
{
    return u"VKTChangeRelationLayoutDirectionAction"_s;
}

// There is no range check for this property, so a relation differs whenever the numbers do.
bool VKTChangeRelationLayoutDirectionAction::hasValue(const VKTRelation &relation) const
{
    return relation.layoutDirectionValue() == m_layoutDirection;
}

void VKTChangeRelationLayoutDirectionAction::setValue(VKTRelation &relation) const
{
    relation.setLayoutDirectionValue(m_layoutDirection);
}
