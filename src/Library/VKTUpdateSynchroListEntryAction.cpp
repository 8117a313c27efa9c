/*
 * Changes the two locators of a synchro list entry, provided both keep their place between the
 * neighbouring entries. Validation reads the list and compares the new positions with the entries
 * directly before and after; performing then writes the locators that differ and stamps the entry
 * if any did. Each of the two methods finds the entry again by its ID, so no pointer is carried
 * from one to the other. The order is not tested again while performing.
 */
#include "Library/VKTUpdateSynchroListEntryAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTContentUpdateAction_p.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTLocator.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

namespace {

constexpr qint64 VKTErrorCodeInvalidTimestampOrder = 174;
constexpr char entryStringTable[] = "VKTUpdateSynchroListEntryAction_";

// A missing stored locator equals only a missing given one. As the constructor asserts both given
// locators, an entry that lacks one is treated as changed.
bool sameEntryLocator(const VKTLocatorPtr &stored, const VKTLocatorPtr &given)
{
    return stored ? stored->isEqual(given.get()) : !given;
}

// Whether \a position lies strictly on the \a order side (1 after, -1 before) of \a bound; a
// missing bound sets no limit.
bool keepsEntryOrder(const VKTLocator &position, const VKTLocatorPtr &bound, int order)
{
    // Equal positions make compare answer 0, which matches neither 1 nor -1, so they are refused
    // on both sides. The test relies on compare answering exactly 1 or -1, not just a positive or
    // negative number.
    return !bound || position.compare(*bound) == order;
}

} // namespace

VKTUpdateSynchroListEntryAction::VKTUpdateSynchroListEntryAction(
    VKTSynchroListEntry *synchroListEntry, const VKTLocatorPtr &locator1,
    const VKTLocatorPtr &locator2)
    : m_synchroListEntry(synchroListEntry ? synchroListEntry->objectID() : Platform::ObjectID())
    , m_locator1(locator1)
    , m_locator2(locator2)
{
    TAVREL_ASSERT(synchroListEntry, Platform::invalidParameterMessage("synchroListEntry"));
    TAVREL_ASSERT(locator1, Platform::invalidParameterMessage("locator1"));
    TAVREL_ASSERT(locator2, Platform::invalidParameterMessage("locator2"));
}

VKTUpdateSynchroListEntryAction::~VKTUpdateSynchroListEntryAction() = default;

QString VKTUpdateSynchroListEntryAction::className() const
{
    return u"VKTUpdateSynchroListEntryAction"_s;
}

VKTActionResultPtr VKTUpdateSynchroListEntryAction::validateWithContext(VKTActionContext &context)
{
    Platform::Error error;
    auto *entry
        = objectAs<VKTSynchroListEntry>(context.projectContext().get(), m_synchroListEntry, &error);
    if (!entry)
        return VKTActionResult::failureWithError(error);
    const QList<VKTSynchroListEntry *> entries
        = entry->synchroList() ? entry->synchroList()->entries() : QList<VKTSynchroListEntry *>();
    // The index is -1 when the entry has no list or is not in it; both neighbour checks are then
    // skipped and validation succeeds. Looking at the direct neighbours is enough as long as the
    // list is already in strict order.
    const qsizetype index = entries.indexOf(entry);
    bool ordered = true;
    if (index > 0) {
        const VKTSynchroListEntry *before = entries.at(index - 1);
        // Both positions must pass on their own. With the entry before at 10 and 20, new positions
        // 12 and 20 fail, because the second is not strictly after 20.
        ordered = keepsEntryOrder(*m_locator1, before->locator1Object(), 1)
            && keepsEntryOrder(*m_locator2, before->locator2Object(), 1);
    }
    // Testing ordered first keeps a failure against the entry before from being overwritten by a
    // good comparison with the entry after. In a list of three, index 1 is checked against 0 and
    // 2, while index 2 stops here because 3 < 3 is false.
    if (ordered && index >= 0 && index + 1 < entries.size()) {
        const VKTSynchroListEntry *after = entries.at(index + 1);
        ordered = keepsEntryOrder(*m_locator1, after->locator1Object(), -1)
            && keepsEntryOrder(*m_locator2, after->locator2Object(), -1);
    }
    if (!ordered) {
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, VKTErrorCodeInvalidTimestampOrder,
            VKTContentUpdateDetail::localizedInTable(
                entryStringTable,
                "validateWithContext.error.invalidSynchroListEntryOrder.description",
                u"Invalid order of timestamps"_s)));
    }
    return VKTActionResult::success();
}

VKTActionResultPtr VKTUpdateSynchroListEntryAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(
        currentMonitor(), 1,
        VKTContentUpdateDetail::localizedInTable(
            entryStringTable, "performWithContext.monitor.taskName", u"Updating timestamp…"_s));
    Platform::Error error;
    auto *entry
        = objectAs<VKTSynchroListEntry>(context.projectContext().get(), m_synchroListEntry, &error);
    if (!entry)
        return VKTActionResult::failureWithError(error);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    // The locators are compared and set one by one, so an unchanged one is not written again; a
    // single difference is enough for Success.
    if (!sameEntryLocator(entry->locator1Object(), m_locator1)) {
        entry->setLocator1Object(m_locator1.get());
        result = VKTActionResult::success();
    }
    if (!sameEntryLocator(entry->locator2Object(), m_locator2)) {
        entry->setLocator2Object(m_locator2.get());
        result = VKTActionResult::success();
    }
    if (result->isSuccess()) {
        // The user comes from the project of the entry's list. An entry without a list or project
        // still gets the date, but its modifying user is set to null.
        VKTProject *project = entry->synchroList() ? entry->synchroList()->project() : nullptr;
        entry->setModificationDate(QDateTime::currentDateTimeUtc());
        entry->setModifyingUser(project ? project->currentUser() : nullptr);
    }
    task.advance();
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    context.setUndoActionName(VKTContentUpdateDetail::localizedInTable(
        entryStringTable, "performWithContext.context.undoActionName", u"Update Timestamp"_s));
    return result;
}
