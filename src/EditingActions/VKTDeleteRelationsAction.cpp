/*
 * Deletes relations that are neither built in nor used by a link. Validation stops at the first
 * relation that may not go and returns an error that says why; the perform repeats both tests and
 * deletes what passes, with a tombstone. isUsed and namesAtLinkEnds walk the same six lists of
 * links, so a further kind of link has to be added to both, or the refusal and the names it lists
 * drift apart.
 */
#include "EditingActions/VKTDeleteRelationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 relationNotDeletableCode = 12;
// The most names the suggestion spells out; it keeps the message short for a relation with many
// links.
constexpr qsizetype listedNamesLimit = 20;

// The three overloads let addEnds treat every kind of link alike. A missing end gives a null
// string, which addEnds tells apart from an end whose name is merely empty.
QString endName(const VKTTag *code)
{
    return code ? code->name() : QString();
}
QString endName(const VKTMemo *memo)
{
    return memo ? memo->name() : QString();
}
QString endName(const VKTQuotation *quotation)
{
    return quotation ? quotation->displayName() : QString();
}

// Each link class has its own types of source and target, and the matching endName is chosen at
// compile time. The set merges an end that several links share, so it is named once.
template<class Link> void addEnds(const QList<Link *> &links, QSet<QString> &names)
{
    for (Link *link : links) {
        // Deleted links are passed over just as in isUsed, so the names belong to links that
        // really hold the relation.
        if (!link || link->isDeleted())
            continue;
        for (const QString &name : { endName(link->source()), endName(link->target()) })
            if (!name.isNull())
                names.insert(name);
    }
}

// Stops at the first link that is still there. A link with both ends missing counts as use
// although it yields no name.
bool isUsed(const VKTRelation &relation)
{
    // Generic, because the six lists hold pointers to different link classes.
    const auto used = [](const auto &links) {
        for (auto *link : links)
            if (link && !link->isDeleted())
                return true;
        return false;
    };
    return used(relation.tagTagLinks()) || used(relation.quotationQuotationLinks())
        || used(relation.tagQuotationLinks()) || used(relation.memoTagLinks())
        || used(relation.memoQuotationLinks()) || used(relation.memoMemoLinks());
}

Platform::Error refusal(const VKTRelation &relation, const QString &suggestion)
{
    return WZRecovery::errorWithDomain(
        VKTErrorDomain, relationNotDeletableCode,
        Support::localized("Unable to delete relation \"%@\"").replace(u"%@"_s, relation.name()),
        suggestion);
}

QString linkListSuggestion(const VKTRelation &relation)
{
    QString suggestion = Support::localized(
        "Please remove the links to the following objects to be able to delete this relation.");
    const QStringList names = VKTDeleteRelationsAction::namesAtLinkEnds(relation);
    // Possible even for a relation in use, when its links have no ends to name; the general advice
    // then stands alone.
    if (names.isEmpty())
        return suggestion;
    suggestion += u'\n' + Support::localized("The relation is used in links to: ");
    QStringList quoted;
    // With 23 names the first 20 are quoted and "[…]" follows; with exactly 20 all are quoted and
    // no mark is added.
    for (qsizetype i = 0; i < names.size() && i < listedNamesLimit; ++i)
        quoted.append(u"\"%1\""_s.arg(names.at(i)));
    suggestion += quoted.join(u", "_s);
    if (names.size() > listedNamesLimit)
        suggestion += u"[…]"_s;
    return suggestion;
}

} // namespace

VKTDeleteRelationsAction::VKTDeleteRelationsAction(const QList<VKTRelation *> &relations)
    : m_relationIDs(Support::objectIDs(relations))
    , m_givenCount(relations.size())
{ }

VKTDeleteRelationsAction::~VKTDeleteRelationsAction() = default;

QString VKTDeleteRelationsAction::className() const
{
    return u"VKTDeleteRelationsAction"_s;
}

QVariantMap VKTDeleteRelationsAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

QStringList VKTDeleteRelationsAction::namesAtLinkEnds(const VKTRelation &relation)
{
    QSet<QString> names;
    addEnds(relation.tagTagLinks(), names);
    addEnds(relation.quotationQuotationLinks(), names);
    addEnds(relation.tagQuotationLinks(), names);
    addEnds(relation.memoTagLinks(), names);
    addEnds(relation.memoQuotationLinks(), names);
    addEnds(relation.memoMemoLinks(), names);
    // A QSet has no fixed order, so sorting is what keeps the message the same from one call to
    // the next, and decides which names fall within the limit.
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Reports one relation at a time: with two that may not go, the second comes up only after the
// first has been dealt with.
VKTActionResultPtr VKTDeleteRelationsAction::validateWithContext(VKTActionContext &context)
{
    if (m_relationIDs.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Fetched from the context in which the relations are looked up below, because contains
    // compares pointers.
    const QSet<VKTRelation *> builtIn
        = VKTRelation::defaultRelationsForManagedObjectContext(&projectContext);
    for (const Platform::ObjectID &id : std::as_const(m_relationIDs)) {
        auto *relation = Support::existing<VKTRelation>(id, projectContext);
        if (!relation || relation->isDeleted())
            continue;
        // Tested before use, because removing the links would not make a default relation
        // deletable and the advice to do so would mislead.
        if (builtIn.contains(relation)) {
            return VKTActionResult::failureWithError(refusal(
                *relation, Support::localized("Deletion of default relations is not possible")));
        }
        if (isUsed(*relation))
            return VKTActionResult::failureWithError(
                refusal(*relation, linkListSuggestion(*relation)));
    }
    return VKTActionResult::success();
}

VKTActionResultPtr VKTDeleteRelationsAction::performWithContext(VKTActionContext &context)
{
    if (m_relationIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_relationIDs.size()),
                               Support::localized("Deleting relation(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const Support::Run run = Support::beginRun(context);
    // Nothing has been deleted yet at this point, so the run can end with the result it was given.
    if (run.stop)
        return run.stop;
    const QDateTime &date = run.date;
    const QSet<VKTRelation *> builtIn
        = VKTRelation::defaultRelationsForManagedObjectContext(&projectContext);

    // Turns to success with the first deletion; a run in which every relation was gone or held
    // back stays unchanged.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : std::as_const(m_relationIDs)) {
        auto *relation = Support::existing<VKTRelation>(id, projectContext);
        if (!relation || relation->isDeleted())
            continue;
        // Validation refused these already; a second guard, and no link loses its relation.
        if (!builtIn.contains(relation) && !isUsed(*relation)) {
            Support::deleteWithTombstone(*relation, date, run.user);
            result = VKTActionResult::success();
        }
        // A relation held back by the guard still uses up its unit, while one that was gone is
        // skipped before this point.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(Support::localized("Delete Relation(s)"));
    return result;
}
