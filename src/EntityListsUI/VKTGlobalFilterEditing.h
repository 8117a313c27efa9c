#pragma once

#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QList>
#include <QSizeF>

#include <functional>
#include <memory>
#include <utility>

class VKTManagedObjectContext;
namespace Platform {
class ManagedObjectContext;
}
class VKTProjectController;
class VKTSplitArea;

// What the list areas with a global filter editor share.
namespace VKTGlobalFilterEditing {

// A filter editor set up as the lists' filter panes want it: the context, compact in narrow side
// panes, each rule in the colour of its result kind, collapsible. The host sets itself as
// delegate and hands in the filters.
VKTConcreteEntityFilterEditorArea *makeFilterEditor(Platform::ManagedObjectContext *context,
                                                    bool compact);
VKTConcreteEntityFilterEditorArea *
makeFilterEditor(const std::shared_ptr<VKTManagedObjectContext> &context, bool compact);

// \a filters of the editor (every one without an editor) that it shows enabled, in order.
QList<VKTConcreteEntityFilterPointer>
enabledFilters(VKTConcreteEntityFilterEditorArea *editor,
               const QList<VKTConcreteEntityFilterPointer> &filters);
// Hands \a filters to \a editor: with at least one it is shown and not collapsible, with none
// collapsible and collapsed in \a split.
void showFilters(VKTConcreteEntityFilterEditorArea *editor, VKTSplitArea *split,
                 const QList<VKTConcreteEntityFilterPointer> &filters);
// Takes the removed filter's entity filter out of the project's global filters.
void removeGlobalFilter(VKTProjectController *projectController,
                        const VKTConcreteEntityFilterPointer &filter);
// Runs \a changed on every change of \a projectController's global filters (not of another
// project's); the token for NotificationCenter::removeObserver.
quint64 observeGlobalFilters(VKTProjectController *projectController,
                             std::function<void()> changed);
// The limits of an area around \a min and \a max of its inner areas: at least 160 wide, \a
// extraHeight higher; a normal maximum grows to the minimum, another stays as it is.
std::pair<QSizeF, QSizeF> limitsAround(const QSizeF &min, const QSizeF &max, double extraHeight);

} // namespace VKTGlobalFilterEditing
