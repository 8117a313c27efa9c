/*
 * Drives the check-box column in both directions: before a row is drawn its state goes from the
 * area into the cell, and a click becomes a new checked set for the area. No checked state is kept
 * here, so the area's set decides what the boxes show. Whether names may be edited is settled by
 * one private test, which loading the column, changes of editability, painting and accepting a new
 * name all ask, so that they agree.
 */
#include "EntityListsUI/VKTCheckedColumnController.h"

#include "EntityListsUI/VKTCheckedEntityTableCellView.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The same number that the compact header titles "Project".
constexpr VKTEntityType checkedProjectType = 1;

} // namespace

VKTCheckedColumnController::VKTCheckedColumnController(VKTEntitiesArea *area,
                                                       const QString &identifier)
    : VKTCompactColumnController(area, identifier)
{ }

bool VKTCheckedColumnController::supportsCheckedRenaming() const
{
    const VKTEntitiesArea *area = entitiesArea();
    return supportsRenaming() && area && area->resultType().entityType != checkedProjectType;
}

std::unique_ptr<Platform::TableColumn> VKTCheckedColumnController::loadColumn()
{
    std::unique_ptr<Platform::TableColumn> column = VKTCompactColumnController::loadColumn();
    VKTEntitiesArea *area = entitiesArea();
    if (area && area->resultType().entityType == checkedProjectType) {
        TAVREL_SOFT_ASSERT_MSG(
            false,
            u"Unsupported entity type: %1"_s.arg(NSStringFromVKTResultType(area->resultType())),
            (void)0);
    }
    // Must follow the base's loadColumn(), which installs the plain compact cell and sets
    // editability without the project rule; both are replaced here.
    column->setDataCell(std::make_unique<VKTCheckedEntityTableCellView>());
    column->setEditable(supportsCheckedRenaming() && area && area->isEditable());
    return column;
}

void VKTCheckedColumnController::editabilityDidChange(bool editable)
{
    if (Platform::TableColumn *column = tableColumn())
        column->setEditable(editable && supportsCheckedRenaming());
}

bool VKTCheckedColumnController::acceptObjectValue(const QVariant &value, VKTEntity *entity,
                                                   qint64 row, Platform::Error *error)
{
    // Refuses before the base sees the value, so no name is changed.
    if (!supportsCheckedRenaming()) {
        TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported entity type: %1"_s.arg(checkedProjectType),
                               return false);
    }
    return VKTCompactColumnController::acceptObjectValue(value, entity, row, error);
}

void VKTCheckedColumnController::willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity,
                                                 qint64)
{
    if (auto *checked = dynamic_cast<VKTCheckedEntityTableCellView *>(cell))
        updateView(checked, entity);
}

void VKTCheckedColumnController::updateView(VKTCheckedEntityTableCellView *cell, VKTEntity *entity)
{
    VKTEntitiesArea *area = entitiesArea();
    if (!cell || !entity || !area)
        return;
    cell->setNameEditable(area->isEditable() && supportsCheckedRenaming());
    cell->setNumberWidth(numberColumnWidth());
    const QList<VKTEntity *> highlighted = area->highlightedEntities();
    // With A alone highlighted, B is greyed and A is not; with nothing highlighted this part greys
    // no row. Content that cannot be loaded greys a row in either case.
    cell->setDimmed((!highlighted.isEmpty() && !highlighted.contains(entity))
                    || hasUnloadableContent(entity));
    // Set for both outcomes, because the cell is filled anew for one row after another and would
    // otherwise keep the state of the row before.
    cell->setState(area->isCheckedEntity(entity) ? Platform::CellStateOn : Platform::CellStateOff);
    updateEntityParts(cell, entity);
}

void VKTCheckedColumnController::checkEntity(qint64 row, int state)
{
    VKTEntitiesArea *area = entitiesArea();
    if (!area)
        return;
    VKTEntity *entity = area->entityAtRow(row);
    // An entity alone is not enough: the row must also have an index path in the list.
    if (!entity || !area->indexPathForRow(row)) {
        Platform::Application::shared().beep();
        return;
    }
    const QList<VKTEntity *> selectedList = area->selectedEntities();
    const QSet<VKTEntity *> selected(selectedList.cbegin(), selectedList.cend());
    const QList<VKTEntity *> checkedList = area->checkedEntities();
    // Starts from the present set, so boxes outside the selection keep their state.
    QSet<VKTEntity *> checked(checkedList.cbegin(), checkedList.cend());
    const bool on = state == Platform::CellStateOn;
    // With A, B and C selected and only B checked, switching A on checks all three; switching B
    // off instead unchecks all three.
    if (selected.contains(entity)) {
        if (on)
            checked.unite(selected);
        else
            checked.subtract(selected);
    } else if (on) {
        checked.insert(entity);
    } else {
        checked.remove(entity);
    }
    // A QSet has no order, so the list order is restored before the area gets the result.
    area->setCheckedEntities(area->entitiesInListOrder(checked));
}
