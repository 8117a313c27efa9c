#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QWidget;
class VKTEntitiesArea;
class VKTEntity;

namespace Platform {
class Error;
class TableColumn;
class TextFieldCell;
} // namespace Platform

/*!
    \brief The owner of one column of an entity list: whether the column applies to the list's
    entity type, the table column, the column's sort descriptor and the cell of a row.

    Cells are drawn from values (objectValueForEntity(), painted by the table's one delegate for
    the rows being drawn) or, for the columns that need a control, from a widget that
    viewForEntity() makes and updateView() fills. The table column is built once, by
    loadColumn(), on the first call of tableColumn(); the list adds it to its table, which then
    owns it.

    \note Main thread. The list owns its controllers; the back reference is weak.
*/
class VKTEntitiesColumnController
{
public:
    // Hard parameter assertions: \a area is set ("entitiesArea"), \a identifier is not empty
    // ("identifier.length > 0").
    VKTEntitiesColumnController(VKTEntitiesArea *area, const QString &identifier);
    virtual ~VKTEntitiesColumnController();
    VKTEntitiesColumnController(const VKTEntitiesColumnController &) = delete;
    VKTEntitiesColumnController &operator=(const VKTEntitiesColumnController &) = delete;

    VKTEntitiesArea *entitiesArea() const;
    const QString &identifier() const { return m_identifier; }

    // The same column on every call: built by loadColumn() the first time.
    Platform::TableColumn *tableColumn();
    // The column, for the table that takes it over; null once taken.
    std::unique_ptr<Platform::TableColumn> takeTableColumn();

    // Abstract: assertion "Abstract method, which need to be implemented".
    virtual std::unique_ptr<Platform::TableColumn> loadColumn();
    virtual std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending);
    // The value painted in \a row's cell.
    virtual QVariant objectValueForEntity(VKTEntity *entity, qint64 row);
    // A widget cell, or null for a painted one (the default).
    virtual QWidget *viewForEntity(VKTEntity *entity, qint64 row);
    // Shows \a entity's value in \a view; nothing for a null view.
    virtual void updateView(QWidget *view, VKTEntity *entity, qint64 row);
    // Dresses the data cell for \a entity's row before it is drawn or edited (nothing by default).
    virtual void willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity, qint64 row);
    // A value typed in the cell of \a entity's row: false refuses it (with \a error), and the
    // editor stays open. Refused by default.
    virtual bool acceptObjectValue(const QVariant &value, VKTEntity *entity, qint64 row,
                                   Platform::Error *error);
    // The list became editable or not.
    virtual void editabilityDidChange(bool editable);

    // Whether the column of \a identifier exists for lists of \a entityType (the factory's
    // table of inclusions and exclusions); false for identifiers it does not know.
    static bool appliesToEntityType(const QString &identifier, VKTEntityType entityType);

private:
    QPointer<VKTEntitiesArea> m_area;
    QString m_identifier;
    std::unique_ptr<Platform::TableColumn> m_ownedColumn;
    Platform::TableColumn *m_column = nullptr;
};

/*!
    \brief A column shown as text: a title made from the identifier ("VKTTableColumnCreationDate"
    is "Creation Date"), the entity's value of one key path, and a sort descriptor on that key.

    The columns of the list that have no controller of their own yet use it: they show no value
    and do not sort, except the one-column modes' columns, which show the entity's title sorted
    by name.
*/
class VKTEntitiesTextColumnController : public VKTEntitiesColumnController
{
public:
    VKTEntitiesTextColumnController(VKTEntitiesArea *area, const QString &identifier);

    std::unique_ptr<Platform::TableColumn> loadColumn() override;
    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override;
    QVariant objectValueForEntity(VKTEntity *entity, qint64 row) override;

    // "Creation Date" for "VKTTableColumnCreationDate".
    static QString titleForIdentifier(const QString &identifier);
};

// The columns that show a value against the largest of the list (the quotation count,
// groundedness and density columns): the list asks them to find it again after every change.
class VKTEntitiesMaximumValueColumn
{
public:
    virtual ~VKTEntitiesMaximumValueColumn() = default;
    virtual void updateMaximumValues() = 0;
};

// The one column of the compact and checked modes: it fits its number part to the widest number
// shown and draws the highlighted entities.
class VKTEntitiesOneColumnModeColumn
{
public:
    virtual ~VKTEntitiesOneColumnModeColumn() = default;
    virtual void fitNumberColumn() = 0;
    virtual void updateHighlightedEntities() = 0;
};
