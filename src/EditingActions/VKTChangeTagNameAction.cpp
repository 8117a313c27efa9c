/*
 * Renames a single code through the shared rename action, with a run of its own instead of the
 * inherited one. The run finds the code in the context, settles project and acting user, and only
 * then writes the name and the stamp, so a failure in those lookups leaves the code untouched.
 */
#include "EditingActions/VKTChangeTagNameAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTChangeTagNameAction::VKTChangeTagNameAction(VKTTag *tag, const QString &name)
    : VKTRenameEntitiesAction(QList<VKTEntity *> { tag }, name, Rule::SingleEntity)
{ }

VKTChangeTagNameAction::~VKTChangeTagNameAction() = default;

QString VKTChangeTagNameAction::className() const
{
    return u"VKTChangeTagNameAction"_s;
}

// Null when nothing is held or the held entity is not a code; callers have to check.
VKTTag *VKTChangeTagNameAction::tag() const
{
    const QList<VKTEntity *> held = heldEntities();
    return held.isEmpty() ? nullptr : dynamic_cast<VKTTag *>(held.first());
}

const char *VKTChangeTagNameAction::progressText() const
{
    return "Renaming code…";
}

const char *VKTChangeTagNameAction::undoName() const
{
    return "Rename Code";
}

VKTActionResultPtr VKTChangeTagNameAction::performWithContext(VKTActionContext &context)
{
    if (count() == 0)
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), 1, Support::localized(progressText()));
    // The code is looked up in the context of this run, because an object from another context
    // must not be changed here.
    const QList<VKTEntity *> found = entitiesIn(*context.projectContext());
    auto *code = found.isEmpty() ? nullptr : dynamic_cast<VKTTag *>(found.first());
    if (!code)
        return VKTActionResult::unchanged();
    // A code cut off its project (a damaged or imported store) works in the context's project;
    // without one the run fails rather than stop the program.
    Platform::Error error;
    VKTProject *project = code->project();
    if (!project)
        project = Support::projectInContext(*context.projectContext(), &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // Comes before the first write: the stamp needs the user, and a cancelled or failed user step
    // ends the run with its own result.
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;

    // Validation established that the name changes.
    code->setName(text());
    noteName(*code);
    Support::stampChanged(*code, QDateTime::currentDateTimeUtc(), acting.user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized(undoName()));
    return VKTActionResult::success();
}

// Counts the UTF-16 units of the name the code bears when asked, so after a rename to "Trust" it
// gives 5. A code that is gone counts as 0.
QVariantMap VKTChangeTagNameAction::metricMeasurements() const
{
    const VKTTag *code = tag();
    return { { VKTMetricsNameLengthMeasurementsKey, code ? qint64(code->name().size()) : 0 } };
}
