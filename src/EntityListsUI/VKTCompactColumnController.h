#pragma once

#include "EntityListsUI/VKTEntitiesCommonColumns.h"

class VKTCompactEntityTableCellView;

/*!
    \brief The one column of the compact lists ("VKTTableColumnCompact"): each row is a
    VKTCompactEntityTableCellView with the entity's colour bar, icon, number, name and count
    suffix, painted for the rows being drawn.

    The column is titled after the listed type, sorts by the type's natural key (documents by
    number, quotations in document order, links not at all, anything else by name as people read
    it) and renames in place as the Name column does. Document and quotation lists give every
    row's number one common width, that of the widest number from the first drawn row on, so that
    the names line up. With a highlighted set, its members show their names in bold and the rest
    are greyed; entities whose content cannot be loaded are greyed as well.

    Lists of a type that cannot be renamed here (0, 2, 5, 9, 13, 14, 15) show each entity's title
    read-only, after the soft assertion "Unsupported entity type: %@" when the column is made.
*/
class VKTCompactColumnController : public VKTNameColumnController,
                                   public VKTEntitiesOneColumnModeColumn
{
public:
    VKTCompactColumnController(VKTEntitiesArea *area, const QString &identifier);

    std::unique_ptr<Platform::TableColumn> loadColumn() override;
    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override;
    // The name; in lists whose entities cannot be renamed here, the entity's title.
    QVariant objectValueForEntity(VKTEntity *entity, qint64 row) override;
    void willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity, qint64 row) override;

    // The header title of lists of \a type ("Code", "Code Code Link", "Document Group"...); the
    // synchro kinds (14, 15) have none, after the soft assertion "<%@:%d> NOT IMPLEMENTED".
    static QString titleOfCompactHeader(const VKTResultType &type);
    QString titleOfCompactHeader() const;

    void fitNumberColumn() override;
    void updateHighlightedEntities() override;
    double numberColumnWidth() const { return m_numberColumnWidth; }
    void setNumberColumnWidth(double width) { m_numberColumnWidth = width; }

    // Fills \a cell with \a entity's parts, as the row shows them.
    void updateView(VKTCompactEntityTableCellView *cell, VKTEntity *entity);

protected:
    // The parts every one-column cell shows of \a entity: icons, colour, number, suffix with its
    // tool tip, the ad-hoc flag, then the colours they are drawn in.
    static void updateEntityParts(VKTCompactEntityTableCellView *cell, VKTEntity *entity);

private:
    double m_numberColumnWidth = 0.0;
};
