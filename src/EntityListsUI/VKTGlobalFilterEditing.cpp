#include "EntityListsUI/VKTGlobalFilterEditing.h"

#include "Areas/VKTSplitArea.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

#include <algorithm>
#include <cmath>

namespace VKTGlobalFilterEditing {

VKTConcreteEntityFilterEditorArea *makeFilterEditor(Platform::ManagedObjectContext *context,
                                                    bool compact)
{
    auto *editor = new VKTConcreteEntityFilterEditorArea;
    editor->setManagedObjectContext(context);
    editor->setCompact(compact);
    editor->setBackgroundColor(std::nullopt);
    editor->setCollapsible(true);
    return editor;
}

VKTConcreteEntityFilterEditorArea *
makeFilterEditor(const std::shared_ptr<VKTManagedObjectContext> &context, bool compact)
{
    return makeFilterEditor(static_cast<Platform::ManagedObjectContext *>(context.get()), compact);
}

QList<VKTConcreteEntityFilterPointer>
enabledFilters(VKTConcreteEntityFilterEditorArea *editor,
               const QList<VKTConcreteEntityFilterPointer> &filters)
{
    QList<VKTConcreteEntityFilterPointer> enabled;
    for (const VKTConcreteEntityFilterPointer &filter : filters) {
        if (!editor || editor->isEnableOfConcreteEntityFilter(filter))
            enabled.append(filter);
    }
    return enabled;
}

void showFilters(VKTConcreteEntityFilterEditorArea *editor, VKTSplitArea *split,
                 const QList<VKTConcreteEntityFilterPointer> &filters)
{
    if (!editor || !split)
        return;
    editor->setConcreteEntityFilters(filters);
    if (!filters.isEmpty()) {
        if (split->isAreaCollapsed(editor))
            split->uncollapseArea(editor, true);
        editor->setCollapsible(false);
    } else {
        editor->setCollapsible(true);
        if (!split->isAreaCollapsed(editor))
            split->collapseArea(editor, true);
    }
}

void removeGlobalFilter(VKTProjectController *projectController,
                        const VKTConcreteEntityFilterPointer &filter)
{
    if (!projectController || !filter)
        return;
    QList<VKTEntityFilterPointer> filters = projectController->globalFilters();
    filters.removeAll(filter->entityFilter());
    projectController->setGlobalFilters(filters);
}

quint64 observeGlobalFilters(VKTProjectController *projectController, std::function<void()> changed)
{
    return Platform::NotificationCenter::defaultCenter().addObserver(
        VKTGlobalFiltersDidChangeNotification, nullptr,
        [projectController, changed = std::move(changed)](const Platform::Notification &note) {
            if (note.object == projectController && changed)
                changed();
        });
}

std::pair<QSizeF, QSizeF> limitsAround(const QSizeF &min, const QSizeF &max, double extraHeight)
{
    const double minWidth = std::max(160.0, min.width());
    const double minHeight = min.height() + extraHeight;
    const double maxWidth
        = std::isnormal(max.width()) ? std::max(max.width(), minWidth) : max.width();
    const double maxHeight
        = std::isnormal(max.height()) ? std::max(max.height(), minHeight) : max.height();
    return { QSizeF(minWidth, minHeight), QSizeF(maxWidth, maxHeight) };
}

} // namespace VKTGlobalFilterEditing
