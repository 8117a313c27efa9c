/*
 * Sets up and feeds the single column of the compact lists. loadColumn() builds the table column,
 * with title, sorting and editability chosen by the listed type, and willDisplayCell() refills the
 * cell for each row about to be drawn. fitNumberColumn() works out one width for the numbers of
 * the list and keeps it; updateView() then hands it to the cell, so that a changed width shows
 * only after a redraw, which the method asks for itself. The area supplies type, rows and
 * highlighting; it can be null, and the methods that use it allow for that.
 */
#include "EntityListsUI/VKTCompactColumnController.h"

#include "Common/VKTNumDigits.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;
using Comparison = Platform::SortDescriptor::Comparison;

namespace {

// These follow the numbering of the header titles below: 3 is "Document", 6 is "Quotation", and 9
// picks the table of link titles.
constexpr VKTEntityType compactDocumentType = 3;
constexpr VKTEntityType compactQuotationType = 6;
constexpr VKTEntityType compactLinkType = 9;

VKTEntityType listedEntityType(const VKTEntitiesArea *area)
{
    // Without an area the type is 0, which the callers treat like any type without special
    // handling.
    return area ? area->resultType().entityType : 0;
}

QString titleByNumber(const QHash<quint64, QString> &titles, quint64 number,
                      const QString &otherwise)
{
    return titles.value(number, otherwise);
}

// The digits of the number a row shows: a document's number, or a quotation's "document:number".
int numberDigitsOfEntity(Platform::ManagedObject *object)
{
    if (auto *document = dynamic_cast<VKTDocument *>(object))
        return vkt_numDigitsUnsigned(document->numberValue());
    // A quotation 12 of document 3 shows "3:12": two digits, one digit and one place for the colon
    // make 4. The document is reached through the layer, and either of them may be absent.
    if (auto *quotation = dynamic_cast<VKTQuotation *>(object)) {
        const VKTLayer *layer = quotation->layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        return vkt_numDigitsUnsigned(quotation->numberValue())
            + vkt_numDigitsUnsigned(document ? document->numberValue() : 0) + 1;
    }
    // Zero leaves the running maximum of fitNumberColumn() unchanged, for null as well as for
    // other kinds of object.
    return 0;
}

} // namespace

VKTCompactColumnController::VKTCompactColumnController(VKTEntitiesArea *area,
                                                       const QString &identifier)
    : VKTNameColumnController(area, identifier)
{ }

QString VKTCompactColumnController::titleOfCompactHeader(const VKTResultType &type)
{
    // The tables are built once, on first use. Types 9, 10 and 11 are not in this one because each
    // has a table of its own.
    static const QHash<quint64, QString> entityTitles {
        { 0, u"Entities"_s }, { 1, u"Project"_s },  { 2, u"Medium"_s },    { 3, u"Document"_s },
        { 4, u"User"_s },     { 5, u"Layer"_s },    { 6, u"Quotation"_s }, { 7, u"Memo"_s },
        { 8, u"Code"_s },     { 12, u"Network"_s }, { 13, u"Query"_s },
    };
    static const QHash<quint64, QString> linkTitles {
        { 0, u"Link"_s },
        { 1, u"Code Code Link"_s },
        { 2, u"Quotation Quotation Link"_s },
        { 3, u"Code Quotation Link"_s },
        { 5, u"Memo Code Link"_s },
        { 6, u"Memo Quotation Link"_s },
        { 7, u"Memo Memo Link"_s },
    };
    static const QHash<quint64, QString> relationTitles {
        { 0, u"Relation"_s },
        { 1, u"Code Code Relation"_s },
        { 2, u"Quotation Quotation Relation"_s },
        { 3, u"Code Quotation Relation"_s },
        { 5, u"Memo Code Relation"_s },
        { 6, u"Memo Quotation Relation"_s },
        { 7, u"Memo Memo Relation"_s },
    };
    static const QHash<quint64, QString> groupTitles {
        { 3, u"Document Group"_s }, { 4, u"User Group"_s },     { 7, u"Memo Group"_s },
        { 8, u"Code Group"_s },     { 12, u"Network Group"_s },
    };
    // For links, relations and groups the entity type only picks the table and a second number
    // picks the title: type 11 with item type 8 gives "Code Group", while item type 5, which has
    // no entry, falls back to "Group".
    switch (type.entityType) {
    case 9:
        return titleByNumber(linkTitles, type.linkType, u"Link"_s);
    case 10:
        return titleByNumber(relationTitles, type.relationType, u"Relation"_s);
    case 11:
        return titleByNumber(groupTitles, type.itemEntityType, u"Group"_s);
    case 14:
    case 15:
        TAVREL_SOFT_ASSERT_MSG(
            false,
            u"<%1:%2> NOT IMPLEMENTED"_s.arg(QFileInfo(QString::fromUtf8(__FILE__)).fileName())
                .arg(__LINE__),
            return QString());
    default:
        // A type without an entry gives a null title, with no assertion.
        return entityTitles.value(type.entityType);
    }
}

QString VKTCompactColumnController::titleOfCompactHeader() const
{
    const VKTEntitiesArea *area = entitiesArea();
    return area ? titleOfCompactHeader(area->resultType()) : QString();
}

std::unique_ptr<Platform::TableColumn> VKTCompactColumnController::loadColumn()
{
    auto column = std::make_unique<Platform::TableColumn>(identifier());
    const QString title = titleOfCompactHeader();
    column->setTitle(title);
    column->setHeaderToolTip(title);
    column->setDataCell(std::make_unique<VKTCompactEntityTableCellView>());
    VKTEntitiesArea *area = entitiesArea();
    if (!supportsRenaming()) {
        // Not every such entity answers a name (links do not): the rows show titles.
        TAVREL_SOFT_ASSERT_MSG(
            false,
            u"Unsupported entity type: %1"_s.arg(
                area ? NSStringFromVKTResultType(area->resultType()) : QString()),
            (void)0);
    }
    // Editing needs both a type that can be renamed and an area that is editable at this moment.
    column->setEditable(supportsRenaming() && area && area->isEditable());
    column->setMinWidth(30);
    // As the list's one column it starts as wide as the table's visible part; without a table the
    // width asked for is 0.
    column->setWidth(area && area->tableView() ? area->tableView()->viewport()->width() : 0);
    column->setSortDescriptorPrototype(sortDescriptorAscending(true));
    return column;
}

std::optional<Platform::SortDescriptor>
VKTCompactColumnController::sortDescriptorAscending(bool ascending)
{
    // Documents and quotations are sorted by their own keys, not by name. Other types are sorted
    // by name with numbers compared as numbers, so "Code 2" comes before "Code 10".
    switch (listedEntityType(entitiesArea())) {
    case compactDocumentType:
        return Platform::SortDescriptor(u"number"_s, ascending, Comparison::Plain);
    case compactQuotationType:
        return Platform::SortDescriptor(u"sortableObject"_s, ascending, Comparison::Plain);
    case compactLinkType:
        // Links get no descriptor, so their column offers nothing to sort by.
        return std::nullopt;
    default:
        return Platform::SortDescriptor(u"name"_s, ascending,
                                        Comparison::NumericCaseDiacriticInsensitive);
    }
}

QVariant VKTCompactColumnController::objectValueForEntity(VKTEntity *entity, qint64 row)
{
    if (!entity)
        return {};
    // Must come before the call to the base, which is left to the types that can be renamed.
    if (!supportsRenaming())
        return VKTEntityView::titleForEntity(entity);
    return VKTNameColumnController::objectValueForEntity(entity, row);
}

void VKTCompactColumnController::willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity,
                                                 qint64)
{
    if (auto *compact = dynamic_cast<VKTCompactEntityTableCellView *>(cell))
        updateView(compact, entity);
}

void VKTCompactColumnController::updateView(VKTCompactEntityTableCellView *cell, VKTEntity *entity)
{
    VKTEntitiesArea *area = entitiesArea();
    if (!cell || !entity || !area)
        return;
    cell->setNameEditable(area->isEditable() && supportsRenaming());
    cell->setNumberWidth(m_numberColumnWidth);
    const QList<VKTEntity *> highlighted = area->highlightedEntities();
    // With A alone highlighted, A is marked and B is dimmed; with an empty set neither happens. A
    // highlighted entity whose content cannot be loaded is both marked and dimmed.
    const bool inHighlighted = !highlighted.isEmpty() && highlighted.contains(entity);
    cell->setHighlighted(inHighlighted);
    cell->setDimmed((!highlighted.isEmpty() && !inHighlighted) || hasUnloadableContent(entity));
    updateEntityParts(cell, entity);
}

// Shared with the checked column, which sets its own state and dimming first and does not touch
// highlighting.
void VKTCompactColumnController::updateEntityParts(VKTCompactEntityTableCellView *cell,
                                                   VKTEntity *entity)
{
    // Each part is set even when the entity has none, since the cell still holds the parts of the
    // row filled before.
    cell->setIconImage(VKTEntityView::iconImageOfEntity(entity));
    cell->setDisabledIconImage(VKTEntityView::disabledIconImageOfEntity(entity));
    cell->setColor(VKTEntityView::NSColorOfEntity(entity));
    cell->setNumberObject(VKTEntityView::numberOfEntity(entity));
    cell->setSuffixObject(VKTEntityView::suffixForEntity(entity));
    cell->setSuffixTooltip(VKTEntityView::suffixTooltipForEntity(entity));
    cell->setAdHoc(VKTEntityView::entityIsAdHocNetwork(entity));
    // Comes last, when the colour and the flags of this row, including the dimming set by the
    // caller, are in place.
    cell->updateTextColors();
}

void VKTCompactColumnController::fitNumberColumn()
{
    VKTEntitiesArea *area = entitiesArea();
    const VKTEntityType type = listedEntityType(area);
    if (!area || (type != compactDocumentType && type != compactQuotationType)) {
        // Other types reserve no room for numbers. A width left from an earlier type is dropped,
        // and a redraw is asked for only if there was one.
        if (m_numberColumnWidth != 0.0) {
            m_numberColumnWidth = 0.0;
            if (area)
                area->updateViewsInColumn(identifier());
        }
        return;
    }
    Platform::TableView *table = area->tableView();
    // No table and no such column both end as -1, which also keeps the index below in range.
    const qint64 column = table ? table->columnWithIdentifier(identifier()) : -1;
    if (column < 0) {
        TAVREL_LOG(lcEntityListsUI, Warning).noquote() << u"Could not find column"_s;
        return;
    }
    auto *cell = dynamic_cast<VKTCompactEntityTableCellView *>(
        table->tableColumnList()[size_t(column)]->dataCell());
    // The cells drawn are those of the rows that meet the viewport of a shown table: the count
    // starts at the first of them and runs to the end of the list.
    const Platform::Range drawn
        = table->isVisible() ? table->rowsInRect(table->visibleRect()) : Platform::Range(0, 0);
    std::unique_ptr<Platform::TextFieldCell> measuring;
    int digits = 0;
    VKTFetchedResultsController *controller = area->entitiesController();
    // Without a controller the loop does not run, and the width comes out as 0.
    for (qint64 row = 0, rows = table->numberOfRows(); row < rows && controller; ++row) {
        // Result rows and rows that start a group are left out of the count.
        if (area->isResultRow(row) || area->groupStartsAtRow(row))
            continue;
        const std::optional<VKTIndexPath> path = area->indexPathForRow(row);
        if (!path)
            continue;
        // The measuring cell is fetched once, at the first ordinary row that is drawn. Rows before
        // it are passed over without being counted, so a longer number above the visible part does
        // not widen the column. For a hidden table the range is empty and no row qualifies.
        if (!measuring) {
            // The end is exclusive: location 10 and length 5 cover rows 10 to 14.
            const bool loaded = row >= drawn.location && row < drawn.location + drawn.length;
            if (!loaded || !cell)
                continue;
            measuring = cell->numberTextFieldCell();
            if (!measuring)
                continue;
        }
        digits = std::max(digits, numberDigitsOfEntity(controller->objectAtIndexPath(*path)));
    }
    double width = 0.0;
    if (measuring) {
        // Only the length of the longest number matters, not its digits: 4 places, the colon
        // included, are measured as "6666". Rounding up keeps a fraction of a point from being cut
        // off, so 23.2 becomes 24.
        measuring->setStringValue(QString(digits, u'6'));
        width = std::ceil(measuring->cellSize().width);
    }
    // The exact comparison holds because both values are either 0 or the result of ceil(). An
    // unchanged width costs no redraw.
    if (width != m_numberColumnWidth) {
        m_numberColumnWidth = width;
        area->updateViewsInColumn(identifier());
    }
}

void VKTCompactColumnController::updateHighlightedEntities()
{
    // Every drawn row takes the highlighted set (and its entity's loadability) again when it is
    // painted next.
    if (VKTEntitiesArea *area = entitiesArea())
        area->updateViewsInColumn(identifier());
}
