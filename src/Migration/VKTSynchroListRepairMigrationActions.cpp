#include "Migration/VKTSynchroListRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTCreateSynchroListEntryAction.h"
#include "EditingActions/VKTDeleteSynchroListEntriesAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace VKTSynchroEntryOrder {

namespace {

bool lies_before(const VKTLocator *a, const VKTLocator *b)
{
    return a && b && a->compare(*b) < 0;
}

} // namespace

QList<qsizetype> sortedByFirstPosition(const QList<Positions> &entries)
{
    QList<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&entries](qsizetype a, qsizetype b) {
        return lies_before(entries.at(a).locator1, entries.at(b).locator1);
    });
    return order;
}

QList<bool> keptEntries(const QList<Positions> &sorted)
{
    QList<bool> kept(sorted.size(), true);
    // The least second position of the entries after the one looked at.
    const VKTLocator *leastLater = nullptr;
    for (qsizetype i = sorted.size() - 1; i >= 0; --i) {
        const Positions &entry = sorted.at(i);
        if (i + 1 < sorted.size())
            kept[i] = lies_before(entry.locator1, sorted.at(i + 1).locator1)
                && lies_before(entry.locator2, leastLater);
        if (!leastLater || lies_before(entry.locator2, leastLater))
            leastLater = entry.locator2;
    }
    return kept;
}

} // namespace VKTSynchroEntryOrder

namespace {

VKTProgressMonitor *synchroRepairMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

QList<VKTSynchroList *> synchroRepairLists(Platform::ManagedObjectContext &context)
{
    QList<VKTSynchroList *> lists;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, VKTSynchroList::entityName())) {
        if (auto *list = dynamic_cast<VKTSynchroList *>(object))
            lists.append(list);
    }
    return lists;
}

// The task of one unit per list, ended once on every way out.
class SynchroRepairTask
{
public:
    explicit SynchroRepairTask(qsizetype lists)
        : m_monitor(synchroRepairMonitor())
    {
        if (m_monitor) {
            m_monitor->beginTask(quint64(lists));
            m_monitor->setTaskName(VKTLocalization::VKTLocalizedString(
                "Validating transcripts…", u"Validating transcripts…"_s));
        }
    }
    ~SynchroRepairTask()
    {
        if (m_monitor)
            m_monitor->endTask();
    }
    SynchroRepairTask(const SynchroRepairTask &) = delete;
    SynchroRepairTask &operator=(const SynchroRepairTask &) = delete;

    // Advances one unit; whether the monitor is cancelled.
    bool advanceCancelled()
    {
        if (!m_monitor)
            return false;
        m_monitor->updateTask(1);
        return m_monitor->isCancelled();
    }

private:
    VKTProgressMonitor *m_monitor;
};

// The start of \a document for a timestamp: time zero of a recording, character 0 of a text
// (through its lookup table); none for any other document.
VKTLocatorPtr synchroRepairStartPosition(VKTDocument *document)
{
    const QString type = document->rendererType();
    if (type == VKTRendererTypeAudio || type == VKTRendererTypeVideo)
        return std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange::zero());
    if (type != VKTRendererTypeText)
        return nullptr;
    const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
        VKTDocumentView::textLookupTable(document));
    if (!table)
        return nullptr;
    return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(VKTNaturalRangeMake(0, 0),
                                                                  *table);
}

} // namespace

QString VKTInvalidSynchroEntriesMigrationAction::className() const
{
    return u"VKTInvalidSynchroEntriesMigrationAction"_s;
}

VKTActionResultPtr
VKTInvalidSynchroEntriesMigrationAction::performWithContext(VKTActionContext &context)
{
    namespace Order = VKTSynchroEntryOrder;
    const QList<VKTSynchroList *> lists = synchroRepairLists(*context.projectContext());
    SynchroRepairTask task(lists.size());
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTSynchroList *list : lists) {
        const QList<VKTSynchroListEntry *> stored = list->entries();
        // Read once: the positions of every entry, readable ones first in the sort.
        QList<VKTLocatorPtr> owned;
        QList<Order::Positions> readable;
        QList<VKTSynchroListEntry *> readableEntries;
        QList<VKTSynchroListEntry *> unreadable;
        for (VKTSynchroListEntry *entry : stored) {
            VKTLocatorPtr first = entry->locator1Object();
            VKTLocatorPtr second = entry->locator2Object();
            if (!first || !second) {
                unreadable.append(entry);
                continue;
            }
            readable.append(Order::Positions { first.get(), second.get() });
            readableEntries.append(entry);
            owned.append(std::move(first));
            owned.append(std::move(second));
        }
        const QList<qsizetype> order = Order::sortedByFirstPosition(readable);
        QList<Order::Positions> sorted;
        QList<VKTSynchroListEntry *> sortedEntries;
        sorted.reserve(order.size());
        sortedEntries.reserve(stored.size());
        for (const qsizetype index : order) {
            sorted.append(readable.at(index));
            sortedEntries.append(readableEntries.at(index));
        }
        sortedEntries += unreadable;
        if (sortedEntries != stored) {
            list->setEntries(sortedEntries);
            result = result->resultByCombiningWithResult(*VKTActionResult::success());
        }

        const QList<bool> kept = Order::keptEntries(sorted);
        QList<VKTSynchroListEntry *> doomed;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (!kept.at(i))
                doomed.append(sortedEntries.at(i));
        }
        doomed += unreadable;
        if (!doomed.isEmpty()) {
            result = result->resultByCombiningWithResult(*context.performAction(
                std::make_shared<VKTDeleteSynchroListEntriesAction>(doomed)));
            if (result->hasNotCompleted())
                return result;
        }
        if (task.advanceCancelled())
            return VKTActionResult::cancelled();
    }
    context.setUndoActionName(
        VKTLocalization::VKTLocalizedString("Validate Transcripts", u"Validate Transcripts"_s));
    return result;
}

QString VKTEnsureStartSynchroEntryMigrationAction::className() const
{
    return u"VKTEnsureStartSynchroEntryMigrationAction"_s;
}

VKTActionResultPtr
VKTEnsureStartSynchroEntryMigrationAction::performWithContext(VKTActionContext &context)
{
    const QList<VKTSynchroList *> lists = synchroRepairLists(*context.projectContext());
    SynchroRepairTask task(lists.size());
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTSynchroList *list : lists) {
        const QList<VKTDocument *> documents = list->documents();
        if (documents.size() != 2)
            continue;
        const VKTLocatorPtr start1 = synchroRepairStartPosition(documents.at(0));
        const VKTLocatorPtr start2 = synchroRepairStartPosition(documents.at(1));
        if (!start1 || !start2)
            continue;
        bool hasStart = false;
        for (VKTSynchroListEntry *entry : list->entries()) {
            const VKTLocatorPtr first = entry->locator1Object();
            const VKTLocatorPtr second = entry->locator2Object();
            if (!first || !second || start1->compare(*first) >= 0
                || start2->compare(*second) >= 0) {
                hasStart = true;
                break;
            }
        }
        if (!hasStart) {
            result = result->resultByCombiningWithResult(*context.performAction(
                std::make_shared<VKTCreateSynchroListEntryAction>(list, start1, start2)));
            if (result->hasNotCompleted())
                return result;
        }
        if (task.advanceCancelled())
            return VKTActionResult::cancelled();
    }
    context.setUndoActionName(
        VKTLocalization::VKTLocalizedString("Validate Transcript", u"Validate Transcript"_s));
    return result;
}
