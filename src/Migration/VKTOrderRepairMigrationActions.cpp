/*
 * Gives documents and quotations that share a number new numbers, and makes the stacking orders of
 * each network's nodes rise strictly. Both repairs put the objects in order first and then walk
 * them, so the place in that order decides which object keeps its value. The stacking repair is
 * one helper behind two actions, which differ just in the flag they pass to its task. New values
 * are set on the objects as the walk goes, and a cancelled run returns without putting them back.
 */
#include "Migration/VKTOrderRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Sorting by number brings duplicates together, and the creation date orders them among
// themselves. The loops below let the first object they meet keep the number, so without the
// second key the keeper would depend on the order of the fetch.
QList<Platform::SortDescriptor> byNumberThenCreation()
{
    return { Platform::SortDescriptor(u"number"_s), Platform::SortDescriptor(u"creationDate"_s) };
}

// Keeps a missing number apart from a stored 0: objects without a number are left alone by the
// loops below, while two stored zeros count as duplicates.
std::optional<quint64> storedNumber(const Platform::ManagedObject *object)
{
    const QVariant number = object->value(u"number"_s);
    if (number.isNull())
        return std::nullopt;
    return number.toULongLong();
}

// Gives the nodes of every network strictly rising stacking orders, sorted by their stored
// ones; whether a value changed.
VKTActionResultPtr risingStackingOrders(VKTActionContext &context, bool named)
{
    const QList<Platform::ManagedObject *> networks
        = VKTRepairStep::fetchAll(*context.projectContext(), VKTNetwork::entityName());
    VKTRepairStep::Task task(networks.size(), named);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (Platform::ManagedObject *object : networks) {
        if (auto *network = dynamic_cast<VKTNetwork *>(object)) {
            QList<VKTNode *> nodes = network->allNodes();
            // The sort must be stable: nodes with equal orders keep the sequence they had in the
            // list, where a plain sort could swap them and change which one lies above the other.
            std::stable_sort(nodes.begin(), nodes.end(), [](VKTNode *a, VKTNode *b) {
                return a->integerValue(u"zIndex"_s) < b->integerValue(u"zIndex"_s);
            });
            quint64 z = 0;
            for (VKTNode *node : nodes) {
                const quint64 stored = quint64(node->integerValue(u"zIndex"_s));
                // Each order is at least one above the previous, and a larger stored value is
                // kept, so gaps survive. Stored 0, 0, 5, 5 become 1, 2, 5, 6.
                z = std::max(z + 1, stored);
                if (stored != z || node->value(u"zIndex"_s).isNull()) {
                    node->setValue(u"zIndex"_s, QVariant::fromValue(z));
                    result = VKTActionResult::success();
                }
            }
        }
        // Asked only after a network is finished, so cancelling does not leave one with half of
        // its nodes renumbered. The undo name is not set on this way out.
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    task.end();
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return result;
}

} // namespace

QString VKTUniqueNumbersMigrationAction::className() const
{
    return u"VKTUniqueNumbersMigrationAction"_s;
}

VKTActionResultPtr VKTUniqueNumbersMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    VKTRepairStep::Task task(2);
    VKTActionResultPtr result = VKTActionResult::unchanged();

    const QList<Platform::ManagedObject *> documents
        = VKTRepairStep::fetchAll(project, VKTDocument::entityName(), {}, byNumberThenCreation());
    if (!documents.isEmpty()) {
        VKTRepairStep::Task documentsTask(documents.size(), false);
        // The highest number must be known before the first change. With 1, 2, 2, 5 the second 2
        // becomes 6; counting on from the duplicate itself could hit a number that comes later in
        // the list.
        quint64 highest = 0;
        for (const Platform::ManagedObject *document : documents)
            highest = std::max(highest, storedNumber(document).value_or(0));
        QSet<quint64> seen;
        for (Platform::ManagedObject *document : documents) {
            if (std::optional<quint64> number = storedNumber(document)) {
                if (seen.contains(*number)) {
                    number = ++highest;
                    document->setValue(u"number"_s, QVariant::fromValue(*number));
                    result = VKTActionResult::success();
                }
                seen.insert(*number);
            }
            if (documentsTask.cancelled())
                return VKTActionResult::cancelled();
            documentsTask.advance();
        }
    }
    if (task.cancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const QList<Platform::ManagedObject *> quotations
        = VKTRepairStep::fetchAll(project, VKTQuotation::entityName(), {}, byNumberThenCreation());
    // The result already holds the outcome for the documents, so a project without quotations
    // still answers Success when a document got a new number.
    if (quotations.isEmpty())
        return result;
    VKTRepairStep::Task quotationsTask(quotations.size(), false);
    // A quotation belongs to a document through its layer. Where either link is missing the answer
    // is null, and both walks below pass the quotation by.
    const auto documentOf = [](const Platform::ManagedObject *quotation) {
        const Platform::ManagedObject *layer = quotation->toOne(u"layer"_s);
        return layer ? layer->toOne(u"document"_s) : nullptr;
    };
    // The highest quotation number of each document, in one walk.
    QHash<const Platform::ManagedObject *, quint64> highest;
    for (const Platform::ManagedObject *quotation : quotations) {
        if (const Platform::ManagedObject *document = documentOf(quotation)) {
            quint64 &value = highest[document];
            value = std::max(value, storedNumber(quotation).value_or(0));
        }
    }
    QHash<const Platform::ManagedObject *, QSet<quint64>> seen;
    for (Platform::ManagedObject *quotation : quotations) {
        const Platform::ManagedObject *document = documentOf(quotation);
        std::optional<quint64> number = storedNumber(quotation);
        if (document && number) {
            // Numbers are compared within one document only. If A has 1, 1, 3 and B has 1, the
            // second 1 of A becomes 4 and B keeps its 1. The raised maximum stays in the hash, so
            // a further duplicate in A would get 5.
            QSet<quint64> &numbers = seen[document];
            if (numbers.contains(*number)) {
                number = ++highest[document];
                quotation->setValue(u"number"_s, QVariant::fromValue(*number));
                result = VKTActionResult::success();
            }
            numbers.insert(*number);
        }
        if (quotationsTask.cancelled())
            return VKTActionResult::cancelled();
        quotationsTask.advance();
    }
    return result;
}

QString VKTAddNetworkNodeZIndexMigrationAction::className() const
{
    return u"VKTAddNetworkNodeZIndexMigrationAction"_s;
}

VKTActionResultPtr
VKTAddNetworkNodeZIndexMigrationAction::performWithContext(VKTActionContext &context)
{
    return risingStackingOrders(context, true);
}

QString VKTUniqueZIndexMigrationAction::className() const
{
    return u"VKTUniqueZIndexMigrationAction"_s;
}

VKTActionResultPtr VKTUniqueZIndexMigrationAction::performWithContext(VKTActionContext &context)
{
    return risingStackingOrders(context, false);
}
