#pragma once

#include "EntityListsUI/VKTCompactColumnController.h"

class VKTCheckedEntityTableCellView;

/*!
    \brief The one column of the checked lists ("VKTTableColumnChecked"): the compact column
    (title, sort, renaming, common number width) whose cells carry a check box after the colour
    bar, each showing whether its entity is among the list's checked entities.

    A click on a box changes the list's checked entities (checkEntity()): for the whole
    selection when the clicked row's entity is selected, else for that entity alone. The list
    is always replaced as a whole, in the order of the fetched objects, so checked entities that
    are no longer listed drop out; it is set only when it differs.

    Highlighted entities: the others are greyed; no name turns bold. Project lists cannot use
    this mode: the column loads after the soft assertion "Unsupported entity type: %@" and its
    names are never editable, as for the kinds the compact column cannot rename.
*/
class VKTCheckedColumnController : public VKTCompactColumnController
{
public:
    VKTCheckedColumnController(VKTEntitiesArea *area, const QString &identifier);

    std::unique_ptr<Platform::TableColumn> loadColumn() override;
    void willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity, qint64 row) override;
    void editabilityDidChange(bool editable) override;
    bool acceptObjectValue(const QVariant &value, VKTEntity *entity, qint64 row,
                           Platform::Error *error) override;

    // Fills \a cell with \a entity's parts and its box state.
    void updateView(VKTCheckedEntityTableCellView *cell, VKTEntity *entity);

    // The box of \a row now shows \a state (a click has just moved it): on (1) checks, any other
    // state unchecks. A row without an entity beeps and changes nothing.
    void checkEntity(qint64 row, int state);

private:
    bool supportsCheckedRenaming() const;
};
