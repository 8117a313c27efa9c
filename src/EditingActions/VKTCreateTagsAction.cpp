/*
 * Turns a list of names into a list of codes, creating a code only where a lookup in the name map
 * finds none. Validation cleans the names, stores them back and, when each one already has its
 * code, fills the result list itself. Performing repeats the lookup in its own context, inserts
 * what is missing and notes each new name in the map, which is how repeats within one run are
 * found. The resulting codes are held weakly, and finishing swaps them for the objects of the
 * context it is given.
 */
#include "EditingActions/VKTCreateTagsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

const VKTResultType codeType = VKTResultTypeWithEntityType(VKTEntityTypeTag);

// The first code of \a context bearing \a name (ignoring case), or none.
VKTTag *codeNamed(const QString &name, const VKTEntityNameMap *map,
                  Platform::ManagedObjectContext *context)
{
    // Without a map nothing can be looked up, and the caller treats the name as borne by no code.
    if (!map)
        return nullptr;
    const auto codes = map->entitiesByName(name, context);
    if (!codes)
        return nullptr;
    // The map answers with general managed objects; the cast passes over those that are not codes.
    for (Platform::ManagedObject *object : *codes)
        if (auto *code = dynamic_cast<VKTTag *>(object))
            return code;
    return nullptr;
}

} // namespace

VKTCreateTagsAction::VKTCreateTagsAction(VKTProject *project, const QStringList &tagNames)
    : m_tagNames(tagNames)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!tagNames.isEmpty(), Platform::invalidParameterMessage("tagNames.count > 0"));
    // The comparison is exact, so "Joy" and "joy" get through here and are brought together only
    // while performing.
    TAVREL_ASSERT(
        QSet<QString>(tagNames.begin(), tagNames.end()).size() == tagNames.size(),
        Platform::invalidParameterMessage("[NSSet setWithArray:tagNames].count == tagNames.count"));
    m_projectID = project->objectID();
}

VKTCreateTagsAction::~VKTCreateTagsAction() = default;

QString VKTCreateTagsAction::className() const
{
    return u"VKTCreateTagsAction"_s;
}

QList<VKTTag *> VKTCreateTagsAction::tags() const
{
    QList<VKTTag *> list;
    for (const Platform::WeakRef<VKTTag> &code : m_tags)
        list.append(code.get());
    return list;
}

void VKTCreateTagsAction::setTags(const QList<VKTTag *> &tags)
{
    m_tags.clear();
    for (VKTTag *code : tags)
        m_tags.append(code);
    // Tells a list that was set from one that never was. Validation sets it too when all names
    // have codes, so finishing can carry over codes that were merely found.
    m_hasTags = true;
}

VKTActionResultPtr VKTCreateTagsAction::validateWithContext(VKTActionContext &context)
{
    if (m_tagNames.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(codeType, projectContext);
    const auto map = VKTEntityNameMap::entitiyNameMapWithType(codeType, projectContext);
    if (map)
        map->loadNames(m_tagNames);

    // Starts as unchanged and turns to success at the first name without a code: with "Joy"
    // existing and "Fear" not, the run has work to do.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    QStringList cleaned;
    QList<VKTTag *> existing;
    for (const QString &given : std::as_const(m_tagNames)) {
        QString name = given;
        Platform::Error error;
        // The rule works on a copy of the name. A taken name is let through because the lookup
        // below then finds the code to reuse.
        if (!rule.validateName(name, false, &error)
            && !error.hasDomainAndCode(VKTErrorDomain, VKTErrorCodeNameTaken))
            return VKTActionResult::failureWithError(error);
        cleaned.append(name);
        if (VKTTag *code = codeNamed(name, map.get(), projectContext))
            existing.append(code);
        else
            result = VKTActionResult::success();
    }
    // Stored only after the whole loop has passed, so a failing name leaves the given list
    // untouched.
    m_tagNames = cleaned;
    // Unchanged means that no lookup came back empty, so the list holds one code for each name, in
    // name order.
    if (result->isUnchanged())
        setTags(existing);
    return result;
}

VKTActionResultPtr VKTCreateTagsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_tagNames.size()),
                               Support::localized("Creating code(s)…"));
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, *projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;

    const QDateTime date = QDateTime::currentDateTimeUtc();
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(codeType, projectContext);
    const auto map = VKTEntityNameMap::entitiyNameMapWithType(codeType, projectContext);
    if (map)
        map->loadNames(m_tagNames);
    QList<VKTTag *> codes;
    QList<VKTTag *> created;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const QString &given : std::as_const(m_tagNames)) {
        // Cleaned here as well, so that the lookup, the new code and the map all use the same form
        // of the name.
        const QString name = rule.cleanNameForName(given);
        if (VKTTag *code = codeNamed(name, map.get(), projectContext)) {
            codes.append(code);
            // Counts names, not distinct codes, and leaves out codes made in this run. If no code
            // "Joy" exists, "Joy" and "joy" count 0; if one does, they count 2. Either way the
            // code is listed twice.
            if (!created.contains(code))
                ++m_preexistingTagsCount;
            continue;
        }
        VKTTag *code = VKTTag::insertInManagedObjectContext(projectContext);
        code->setName(name);
        Support::stampCreated(*code, date, acting.user);
        code->setProject(project);
        // Later names of the run that equal this one find it.
        if (map)
            map->noteEntityName(name, code->objectID());
        codes.append(code);
        created.append(code);
        result = VKTActionResult::success();
        // Leaving here skips setTags(), so tags() does not show the codes of a run that was broken
        // off.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    setTags(codes);
    // Decided by the number of names, not of codes: "Joy" and "joy" get the plural form even
    // though they share one code. The name is put in after translation, so the translated text has
    // to keep its placeholder.
    if (m_tagNames.size() == 1) {
        context.setUndoActionName(
            Support::localized("Create Code \"%@\"").replace(u"%@"_s, m_tagNames.first()));
    } else {
        context.setUndoActionName(Support::localized("Create Code(s)"));
    }
    return result;
}

VKTActionResultPtr VKTCreateTagsAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    // Dropping the list and its flag together keeps tags() from handing out codes of a run that
    // did not succeed.
    if (!successfully || !m_hasTags) {
        m_tags.clear();
        m_hasTags = false;
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects;
    for (VKTTag *code : tags())
        objects.append(code);
    Platform::Error error;
    const auto found = Support::objectsInContext(objects, *context.projectContext(), &error);
    if (!found) {
        m_tags.clear();
        m_hasTags = false;
        return VKTActionResult::failureWithError(error);
    }
    QList<VKTTag *> codes;
    for (Platform::ManagedObject *object : *found)
        codes.append(dynamic_cast<VKTTag *>(object));
    setTags(codes);
    return VKTActionResult::unchanged();
}

QVariantMap VKTCreateTagsAction::metricMeasurements() const
{
    const QList<VKTTag *> codes = tags();
    // A length is given only for a single code that is still there: "Joy" gives 3, two codes give
    // 0.
    const qint64 nameLength = codes.size() == 1 && codes.first() ? codes.first()->name().size() : 0;
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_tagNames.size()) },
             { VKTMetricsNameLengthMeasurementsKey, nameLength },
             { VKTMetricsPreexistingItemCountMeasurementsKey, qint64(m_preexistingTagsCount) } };
}
