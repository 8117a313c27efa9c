#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class VKTEntity;
class VKTProject;
class VKTProjectController;
namespace Platform {
class DraggingInfo;
class Pasteboard;
class ViewController;
class TableView;
} // namespace Platform

/*!
    What the entity lists and the explorer share when something is dropped on their rows: the
    dropped files, where over the rows a drag is, and the drop's action run after the drop.
*/
namespace VKTEntitiesDropSupport {

// The local files among the pasteboard's file URLs, in item order.
QStringList filenamesOnPasteboard(Platform::Pasteboard *pasteboard);
// The row under the drag (−1 below the rows) and whether the drag is on it: the middle half of
// a row is on it, its top and bottom quarters are between rows. False without a table.
bool locateDrop(Platform::TableView *table, Platform::DraggingInfo &info, qint64 *row, bool *onRow);
// Runs \a action as menu commands run (progress, heads-up message and errors shown), for
// \a area, or through \a controller when the area's responder chain has no project controller,
// on a later pass of the event loop, after the drop has returned; then \a completed when the
// action completed. Nothing runs once \a area has gone.
void performAfterTheDrop(Platform::ViewController *area, VKTProjectController *controller,
                         const VKTActionPtr &action, std::function<void()> completed);

// Imports \a urls as documents of \a project as performAfterTheDrop() runs actions; then, when
// the import completed with documents, \a imported with them and the number of entries it made.
void importFilesAfterTheDrop(
    Platform::ViewController *area, VKTProjectController *controller, VKTProject *project,
    const QList<QUrl> &urls,
    std::function<void(const QList<VKTEntity *> &documents, qsizetype entries)> imported);

} // namespace VKTEntitiesDropSupport
