/*
 * Adds one pair of locators to a synchro list at the place where both sides stay in order.
 * Validation walks the entries, compares both locators with each one and either refuses the pair
 * or leaves the index in m_entryIndex. Performing relies on that index, so validation has to run
 * first; it does not compare the locators again. The list is held by object ID and looked up anew
 * in each step, while the new entry is held weakly for finishing and for synchroListEntry().
 */
#include "EditingActions/VKTCreateSynchroListEntryAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTLocator.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// The one refusal for all order conflicts, including entries whose locators cannot be read, so
// callers cannot tell these cases apart by the error.
VKTActionResultPtr orderFailure()
{
    return VKTActionResult::failureWithError(Platform::Error::make(
        VKTErrorDomain, 174, Support::localized("Invalid order of timestamps")));
}

} // namespace

VKTCreateSynchroListEntryAction::VKTCreateSynchroListEntryAction(VKTSynchroList *synchroList,
                                                                 VKTLocatorPtr locator1,
                                                                 VKTLocatorPtr locator2)
    : m_locator1(std::move(locator1))
    , m_locator2(std::move(locator2))
{
    // The locators were already moved into the members, so the members are tested and not the
    // parameters.
    TAVREL_ASSERT(synchroList, Platform::invalidParameterMessage("synchroList"));
    TAVREL_ASSERT(m_locator1, Platform::invalidParameterMessage("locator1"));
    TAVREL_ASSERT(m_locator2, Platform::invalidParameterMessage("locator2"));
    m_listID = synchroList->objectID();
}

VKTCreateSynchroListEntryAction::~VKTCreateSynchroListEntryAction() = default;

QString VKTCreateSynchroListEntryAction::className() const
{
    return u"VKTCreateSynchroListEntryAction"_s;
}

VKTSynchroListEntry *VKTCreateSynchroListEntryAction::synchroListEntry() const
{
    return m_entry.get();
}

VKTActionResultPtr VKTCreateSynchroListEntryAction::validateWithContext(VKTActionContext &context)
{
    Platform::Error error;
    auto *list = Support::existing<VKTSynchroList>(m_listID, *context.projectContext(), &error);
    if (!list)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const QList<VKTSynchroListEntry *> entries = list->entries();
    if (entries.isEmpty()) {
        m_entryIndex = 0;
        return VKTActionResult::success();
    }
    // Looks for the first entry that lies after the new one. With positions written as numbers and
    // entries (10, 100) and (20, 200), a new (15, 150) passes the first entry and stops at the
    // second, which gives index 1.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const VKTLocatorPtr first = entries.at(i)->locator1Object();
        const VKTLocatorPtr second = entries.at(i)->locator2Object();
        if (!first || !second)
            return orderFailure();
        const int byFirst = first->compare(*m_locator1);
        const int bySecond = second->compare(*m_locator2);
        // This entry comes later in the first document, so it must come later in the second as
        // well. A new (15, 250) stops at (20, 200), where 200 is not after 250, and is refused.
        if (byFirst > 0) {
            if (bySecond > 0) {
                m_entryIndex = i;
                return VKTActionResult::success();
            }
            return orderFailure();
        }
        // The entry is not after the new one in the first document. An equal first locator is
        // refused, and so is a pair that would cross the entry: a new (15, 50) against (10, 100).
        if (byFirst == 0 || bySecond > 0)
            return orderFailure();
    }
    const VKTLocatorPtr lastFirst = entries.last()->locator1Object();
    const VKTLocatorPtr lastSecond = entries.last()->locator2Object();
    // Reached when no entry lies after the new one; the loop has already turned away entries
    // without locators. A new (25, 250) is appended at index 2, while (25, 200) is refused because
    // its second locator only equals the last one's.
    if (lastFirst->compare(*m_locator1) < 0 && lastSecond->compare(*m_locator2) < 0) {
        m_entryIndex = entries.size();
        return VKTActionResult::success();
    }
    return orderFailure();
}

VKTActionResultPtr VKTCreateSynchroListEntryAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *list = Support::existing<VKTSynchroList>(m_listID, projectContext, &error);
    if (!list)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    VKTActionProgressTask task(Support::currentMonitor(), 2,
                               Support::localized("Creating timestamp(s)…"));
    // The action stores no project of its own; the project is taken from the context and serves to
    // settle the acting user.
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(&projectContext);
    Support::stampCreated(*entry, QDateTime::currentDateTimeUtc(), acting.user);
    entry->setLocator1Object(m_locator1.get());
    entry->setLocator2Object(m_locator2.get());
    // The list may have another length than when the index was found, so the index is held between
    // 0 and the current size: index 5 on a list of three entries appends at 3.
    list->insertObjectInEntriesAtIndex(
        entry, std::clamp<qsizetype>(m_entryIndex, 0, list->entries().size()));
    // Returning here leaves m_entry and the undo name unset, as both are assigned only once the
    // run can no longer be cancelled.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    m_entry = entry;
    context.setUndoActionName(Support::localized("Create Timestamp(s)…"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateSynchroListEntryAction::finishSuccessfully(bool successfully,
                                                                       VKTActionContext &context)
{
    return Support::finishOutput(m_entry, successfully, *context.projectContext());
}
