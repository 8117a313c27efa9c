/*
 * Turns a drag over a table into a row and an on-or-between answer, and puts off the work of a
 * drop until the event loop runs again. importFilesAfterTheDrop() builds an import action and
 * passes it to performAfterTheDrop(), whose completion callback reads the created documents back
 * from that same action.
 */
#include "EntityListsUI/VKTEntitiesDropSupport.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/ViewController.h"
#include "ProjectController/VKTProjectController.h"

#include <QPointer>
#include <QUrl>

namespace VKTEntitiesDropSupport {

QStringList filenamesOnPasteboard(Platform::Pasteboard *pasteboard)
{
    QStringList paths;
    for (const QUrl &url : pasteboard->readURLs(true)) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool locateDrop(Platform::TableView *table, Platform::DraggingInfo &info, qint64 *row, bool *onRow)
{
    // Without a table, row and onRow are left unwritten, so callers must test the result before
    // reading them.
    if (!table)
        return false;
    const Platform::Point point
        = table->convertPointFromViewport(info.locationInWidget(table->viewport()));
    *row = table->rowAtPoint(point);
    *onRow = false;
    if (*row >= 0) {
        const Platform::Rect rect = table->rectOfRow(*row);
        // A row from y 40 to 60 has quarters of 5, so 45 to 55, both ends included, counts as on
        // the row.
        const double quarter = rect.height() / 4;
        *onRow = point.y >= rect.minY() + quarter && point.y <= rect.maxY() - quarter;
    }
    return true;
}

void performAfterTheDrop(Platform::ViewController *area, VKTProjectController *controller,
                         const VKTActionPtr &action, std::function<void()> completed)
{
    // The queued call has the area as its context, so Qt discards it if the area is destroyed
    // first.
    QPointer<Platform::ViewController> weak(area);
    QMetaObject::invokeMethod(
        area,
        [weak, controller, action, completed] {
            if (!weak)
                return;
            VKTPerformOptions options;
            options.sender = dynamic_cast<Platform::Object *>(weak.data());
            const VKTActionResultPtr result = VKTActions::projectControllerForAction(weak)
                ? VKTActions::performAction(weak, action, options)
                : VKTActions::performAction(controller->shared_from_this(), action, options);
            // Performing the action can destroy the area, so the pointer is tested again before
            // the callback runs.
            if (weak && result && !result->hasNotCompleted() && completed)
                completed();
        },
        Qt::QueuedConnection);
}

void importFilesAfterTheDrop(
    Platform::ViewController *area, VKTProjectController *controller, VKTProject *project,
    const QList<QUrl> &urls,
    std::function<void(const QList<VKTEntity *> &documents, qsizetype entries)> imported)
{
    auto action = std::make_shared<VKTCreateDocumentsAction>(project, urls, false);
    // The callback's shared pointer keeps the action, and so its document list, available until it
    // has run.
    performAfterTheDrop(area, controller, action, [action, imported] {
        const auto documents = action->documents();
        if (!documents || documents->isEmpty() || !imported)
            return;
        QList<VKTEntity *> created;
        for (VKTDocument *document : *documents) {
            if (document)
                created.append(document);
        }
        // Null entries are dropped from the list but still counted: three entries with one null
        // give two documents and a count of 3.
        imported(created, documents->size());
    });
}

} // namespace VKTEntitiesDropSupport
