/*
 * Frames a snapshot run and supplies the steps its subclasses share. performWithContext() stores
 * the context, lets the subclass's snapshot() do the work and clears the pointer again before it
 * hands back the result. Within snapshot(), one call of runStamps() gives the whole run a single
 * user and date, which the texts passed to createCommentWithString() then show.
 */
#include "EditingActions/VKTSnapshotSmartEntitiesAction.h"

#include "EditingActions/VKTPlainTextComment.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"

#include <QLocale>

using namespace Qt::StringLiterals;

VKTSnapshotSmartEntitiesAction::VKTSnapshotSmartEntitiesAction(const QList<VKTEntity *> &entities,
                                                               VKTEntityType entityType)
    : m_entities(VKTProjectActionSupport::objectIDs(entities))
    , m_entityType(entityType)
    , m_suffixRule(u" [SN %lu]"_s)
{
    TAVREL_ASSERT(entityType != 0, Platform::invalidParameterMessage("entityType"));
}

VKTSnapshotSmartEntitiesAction::~VKTSnapshotSmartEntitiesAction() = default;

QString VKTSnapshotSmartEntitiesAction::suffixRuleForNameRule() const
{
    // QString::replace() edits in place, so a copy is changed and the stored rule keeps its %lu.
    return QString(m_suffixRule).replace(u"%lu"_s, u"%1"_s);
}

VKTActionResultPtr VKTSnapshotSmartEntitiesAction::performWithContext(VKTActionContext &context)
{
    beginRun(context);
    VKTActionResultPtr result = snapshot(context);
    endRun();
    return result;
}

VKTSnapshotSmartEntitiesAction::RunStamps
VKTSnapshotSmartEntitiesAction::runStamps(VKTActionContext &context, VKTProject *project)
{
    RunStamps stamps;
    stamps.acting = VKTProjectActionSupport::actingUser(context, project);
    stamps.date = QDateTime::currentDateTimeUtc();
    // The stamp stays in UTC and only the text is in local time; both come from one clock reading.
    stamps.dateText = QLocale().toString(stamps.date.toLocalTime(), QLocale::ShortFormat);
    // A user step that did not complete may leave no user, and callers look at acting.result only
    // after this returns.
    stamps.userName = stamps.acting.user ? stamps.acting.user->name() : QString();
    return stamps;
}

void VKTSnapshotSmartEntitiesAction::beginRun(VKTActionContext &context)
{
    m_actionContext = &context;
}

void VKTSnapshotSmartEntitiesAction::endRun()
{
    m_actionContext = nullptr;
}

VKTComment *VKTSnapshotSmartEntitiesAction::createCommentWithString(const QString &text,
                                                                    VKTProject *,
                                                                    VKTActionContext &context,
                                                                    VKTUser *user,
                                                                    Platform::Error *error)
{
    return VKTPlainTextComment::createComment(context, user, text, error);
}
