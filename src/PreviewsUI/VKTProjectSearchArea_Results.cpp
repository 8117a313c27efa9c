// The results of the project search: the outline, the snippets of the hits, opening on
// selection, copying, dragging, dropping and the context menu.

#include "PreviewsUI/VKTProjectSearchArea.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Areas/NSView+VKTIdentifier.h"
#include "Common/NSAttributedString+VKTAdditions.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "EntityListsUI/VKTEntitiesDropSupport.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Tables/VKTTableRowView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTComment+VKTView.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTQuotation+VKTTextSearch.h"
#include "PreviewsUI/VKTProjectSearchTableCellView.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Shows the search results as a two-level outline, results above their hits, and acts on the rows.
// The outline's items are the addresses of the entries in m_results and their location lists, so
// those lists must stay in place while the outline uses them. A hit's snippet is requested when
// its cell is made, computed in batches by m_previewWorker, and kept in m_snippets under the hit's
// address. Selecting a single row opens what it stands for. Copying, dragging, dropping and the
// context menu work on the entities of result rows and pass over hits.
constexpr double searchResultRowHeight = 18;
constexpr double searchLocationOffset = 10;

// Drags over the results: only a drop onto a result row with an entity counts.
class SearchResultsDropDestination : public Platform::DraggingDestination
{
public:
    explicit SearchResultsDropDestination(VKTProjectSearchArea *area)
        : m_area(area)
    { }
    // Null once the area is gone; the outline stands for the destination as long as the area
    // lives.
    QObject *destinationObject() override { return m_area ? m_area->outlineView() : nullptr; }
    // Finds the row under the pointer and leaves the decision to validateDrop(). Without an area
    // or a located row the drag is refused.
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override
    {
        qint64 row = -1;
        bool onRow = false;
        if (!m_area || !locate(info, &row, &onRow))
            return Platform::DragOperationNone;
        return Platform::DragOperation(m_area->validateDrop(info.draggingPasteboard(), row, onRow));
    }
    // The row under the pointer can change with each move, so the whole check is repeated instead
    // of keeping the first answer.
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override
    {
        return draggingEntered(info);
    }
    // Locates the row anew from the drop itself; nothing is remembered from the hovering. The drop
    // point is handed on in global coordinates, mapped from the viewport.
    bool performDragOperation(Platform::DraggingInfo &info) override
    {
        qint64 row = -1;
        bool onRow = false;
        if (!m_area || !locate(info, &row, &onRow))
            return false;
        QWidget *viewport = m_area->outlineView()->viewport();
        return m_area->acceptDrop(info.draggingPasteboard(), row, onRow,
                                  viewport->mapToGlobal(info.locationInWidget(viewport)));
    }

private:
    // Uses m_area without a check, so callers have to test it first, as both of them do.
    bool locate(Platform::DraggingInfo &info, qint64 *row, bool *onRow) const
    {
        return VKTEntitiesDropSupport::locateDrop(m_area->outlineView(), info, row, onRow);
    }

    // Turns null when the area is destroyed, which the methods above test before they use it.
    QPointer<VKTProjectSearchArea> m_area;
};

// Gives an empty icon when the bundle has no such file, and the hit's cell then shows no picture.
QIcon searchResultIcon(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// The display name the search worker matched a name hit in.
QString searchResultName(const Platform::ManagedObject &object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(&object);
    if (!entity)
        return {};
    // The hit's range counts characters in the name that was searched, so the highlight has to be
    // applied to that same string. The hooks are tried first, and the stored name is the fallback.
    const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
    if (hooks.answersKey && hooks.valueForKey && hooks.answersKey(*entity, u"displayName"_s)) {
        const QString displayName = hooks.valueForKey(*entity, u"displayName"_s).toString();
        // Tests for null and not for empty: a display name that exists but is empty is returned as
        // it is.
        if (!displayName.isNull())
            return displayName;
    }
    return entity->name();
}

// The snippet of a text hit in \a object; none for an entity without text.
std::optional<Platform::AttributedString>
searchResultContentSnippet(Platform::ManagedObject *object, const VKTLocator *locator,
                           bool selected)
{
    if (auto *document = dynamic_cast<VKTDocument *>(object))
        return VKTDocumentView::highlightedResultForLocator(document, locator, selected);
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(object))
        return VKTQuotationView::highlightedResultForLocator(*quotation, locator, selected);
    if (const auto *memo = dynamic_cast<const VKTMemo *>(object))
        return VKTMemoView::highlightedResultForLocator(*memo, locator, selected);
    return std::nullopt;
}

} // namespace

// --- The outline -----------------------------------------------------------------------------

void VKTProjectSearchArea::setUpOutline(WZView *view)
{
    auto *outline = new VKTOutlineView(view);
    m_outlineView = outline;
    // The pane's own identifier is used when it has one, else a fixed name.
    VKTIdentifier::vkt_setIdentifier(
        outline, areaIdentifier().isEmpty() ? u"VKTProjectSearch"_s : areaIdentifier());
    outline->setRowHeight(searchResultRowHeight);
    // No indentation per level; the offset of the hits comes from
    // outlineViewFrameOfCellAtColumn().
    outline->setIndentationPerLevel(0);
    // At most one row is selected, which fits selectionDidChange(): it opens something when
    // exactly one row is selected.
    outline->setAllowsMultipleSelection(false);
    outline->setAllowsEmptySelection(true);
    outline->horizontalHeader()->hide();
    outline->setFrameShape(QFrame::NoFrame);
    outline->setFocusPolicy(Qt::StrongFocus);
    outline->setAttribute(Qt::WA_MacShowFocusRect, false);
    outline->setFloatsGroupRows(true);
    // Cells of rows that go out of use can come back through makeViewWithIdentifier(), so
    // viewForTableColumn() has to reset everything a cell shows.
    outline->setUsesViewPool(true);
    outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outline->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = outline->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    outline->setPalette(palette);
    outline->setAlternatingRowColors(false);
    auto column = std::make_unique<Platform::TableColumn>(u"VKTProjectSearchResultColumn"_s);
    column->setMinWidth(30);
    column->setWidth(250);
    column->setEditable(false);
    // This one cell draws all result rows, and willDisplayCell() fills it anew for each. Hit rows
    // use views of their own.
    column->setDataCell(std::make_unique<VKTCompactEntityTableCellView>());
    outline->setOutlineTableColumn(outline->addTableColumn(std::move(column)));
    outline->horizontalHeader()->setStretchLastSection(true);

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 250, 400), view);
    m_placeholderView = placeholder;
    placeholder->setString(tr("No Results"));
    // The placeholder is created after the outline and covers the same rectangle, so without this
    // it would catch the clicks meant for the rows.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The provider below may be asked after the area is gone; the guarded pointer then makes it
    // answer with no menu.
    const QPointer<VKTProjectSearchArea> self(this);
    Platform::Menu::setContextMenuProvider(outline->viewport(), [self](const QPoint &position) {
        return self ? self->menuForContextMenuAt(position) : nullptr;
    });
    auto *destination = new SearchResultsDropDestination(this);
    // The area keeps the destination in this member, while the drop target below receives a plain
    // pointer to it.
    m_dropDestination.reset(destination);
    destination->registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    new Platform::DropTarget(outline->viewport(), destination);
    outline->setDragEnabled(true);
    // Data source and delegate come last, when the column, its cell and the members their
    // callbacks use are in place.
    outline->setOutlineDataSource(this);
    outline->setOutlineDelegate(this);
}

// Tells whether an item is a result by testing if its address lies within the array of m_results;
// the item is not dereferenced. With three results the addresses first to first + 2 pass and first
// + 3 does not. Hits, null and items without results give null.
const VKTSearchResult *VKTProjectSearchArea::resultOfItem(void *item) const
{
    if (!item || !m_results)
        return nullptr;
    const VKTSearchResult *first = m_results->constData();
    const auto *candidate = static_cast<const VKTSearchResult *>(item);
    return candidate >= first && candidate < first + m_results->size() ? candidate : nullptr;
}

// Looks for the address in the location list of each result in turn, so the cost grows with the
// number of results. Result items are turned away first, which keeps the two levels apart: an item
// is a result, a hit or neither.
const VKTSearchResultLocation *VKTProjectSearchArea::locationOfItem(void *item) const
{
    if (!item || !m_results || resultOfItem(item))
        return nullptr;
    const auto *candidate = static_cast<const VKTSearchResultLocation *>(item);
    for (const VKTSearchResult &result : *m_results) {
        const VKTSearchResultLocation *first = result.locations().constData();
        if (candidate >= first && candidate < first + result.locations().size())
            return candidate;
    }
    return nullptr;
}

// A null item is the invisible root, whose children are the results. A hit is no result and
// therefore has no children.
qint64 VKTProjectSearchArea::numberOfChildrenOfItem(Platform::OutlineView *, void *item)
{
    if (!item)
        return m_results ? m_results->size() : 0;
    const VKTSearchResult *result = resultOfItem(item);
    return result ? result->locations().size() : 0;
}

// Hands out the address of the list entry itself, which resultOfItem() and locationOfItem()
// recognise later; the address of a copy would match neither. The const_cast serves the outline's
// untyped item pointers. An index outside the list gives null.
void *VKTProjectSearchArea::childOfItem(Platform::OutlineView *, qint64 index, void *item)
{
    if (!item)
        return m_results && index >= 0 && index < m_results->size()
            ? const_cast<VKTSearchResult *>(&m_results->at(index))
            : nullptr;
    const VKTSearchResult *result = resultOfItem(item);
    if (!result || index < 0 || index >= result->locations().size())
        return nullptr;
    return const_cast<VKTSearchResultLocation *>(&result->locations().at(index));
}

// A result without locations gets no children to open, and neither does a hit.
bool VKTProjectSearchArea::isItemExpandable(Platform::OutlineView *, void *item)
{
    const VKTSearchResult *result = resultOfItem(item);
    return result && !result->locations().isEmpty();
}

// Supplies the title for result rows. A hit gives an invalid value because its own view shows the
// text, and a result whose object is not a VKTEntity gives an empty title.
QVariant VKTProjectSearchArea::objectValueForTableColumn(Platform::OutlineView *,
                                                         Platform::TableColumn *, void *item)
{
    const VKTSearchResult *result = resultOfItem(item);
    const auto *entity = result ? dynamic_cast<const VKTEntity *>(result->entity()) : nullptr;
    return result ? QVariant(entity ? VKTEntityView::titleForEntity(entity) : QString())
                  : QVariant();
}

// Fills the shared data cell before it draws a row. Each value is set on every call, empty where
// there is no entity, because the cell still holds what the previous row put in.
void VKTProjectSearchArea::willDisplayCell(Platform::OutlineView *, Platform::TextFieldCell *cell,
                                           Platform::TableColumn *, void *item)
{
    auto *compact = dynamic_cast<VKTCompactEntityTableCellView *>(cell);
    if (!compact)
        return;
    const VKTSearchResult *result = resultOfItem(item);
    const auto *entity = result ? dynamic_cast<const VKTEntity *>(result->entity()) : nullptr;
    compact->setIconImage(entity ? VKTEntityView::iconImageOfEntity(entity) : QImage());
    compact->setDisabledIconImage(entity ? VKTEntityView::disabledIconImageOfEntity(entity)
                                         : QImage());
    compact->setColor(entity ? VKTEntityView::NSColorOfEntity(entity) : QColor());
    compact->setNumberObject(entity ? VKTEntityView::numberOfEntity(entity) : QVariant());
    compact->setSuffixObject(entity ? VKTEntityView::suffixForEntity(entity) : QVariant());
    compact->setSuffixTooltip(entity ? VKTEntityView::suffixTooltipForEntity(entity) : QString());
    compact->setAdHoc(entity && VKTEntityView::entityIsAdHocNetwork(entity));
    compact->setNameEditable(false);
    // Runs after the colour and the other values are set, so the text colours follow the current
    // row.
    compact->updateTextColors();
}

// Gives a hit its cell view and returns null for a result, which leaves that row to the data cell.
// Making the cell is also what requests a missing snippet, so hits that are not shown cost no
// computation.
QWidget *VKTProjectSearchArea::viewForTableColumn(Platform::OutlineView *outlineView,
                                                  Platform::TableColumn *, void *item)
{
    const VKTSearchResultLocation *location = locationOfItem(item);
    if (!location)
        return nullptr;
    // A pooled cell comes back with its old content; a new one gets the same identifier so that it
    // can be found again later.
    auto *cell = qobject_cast<VKTProjectSearchTableCellView *>(
        outlineView->makeViewWithIdentifier(u"VKTProjectSearchResultLocatorCell"_s));
    if (!cell) {
        cell = new VKTProjectSearchTableCellView;
        Platform::TableView::setIdentifierOfView(cell, u"VKTProjectSearchResultLocatorCell"_s);
    }
    // Loaded once, when the first hit is shown, and shared by all cells from then on.
    static const QIcon name = searchResultIcon(u"VKTNameResultTemplate"_s);
    static const QIcon content = searchResultIcon(u"VKTTextContentResultTemplate"_s);
    static const QIcon comment = searchResultIcon(u"VKTCommentResultTemplate"_s);
    const QIcon *icon = location->type() == VKTSearchResultLocationTypeName ? &name
        : location->type() == VKTSearchResultLocationTypeContents           ? &content
        : location->type() == VKTSearchResultLocationTypeComment            ? &comment
                                                                            : nullptr;
    // A hit of any other type clears the picture instead of keeping the one from the cell's last
    // use.
    cell->imageView()->setPixmap(icon ? icon->pixmap(16, 16) : QPixmap());
    const auto found = m_snippets.constFind(location);
    if (found != m_snippets.constEnd()) {
        cell->setResult(found->unselected);
        cell->setSelectedResult(found->selected);
    } else {
        // Emptied while the snippet is on its way, or a reused cell would show the text of another
        // hit. snippetComputed() fills it in later.
        cell->setResult({});
        cell->setSelectedResult({});
        ensurePreviewForItem(location);
    }
    // The row can be -1 for an item the outline does not list; the cell then gets the unselected
    // style.
    const qint64 row = outlineView->rowForItem(item);
    cell->setBackgroundStyle(row >= 0 && outlineView->isRowSelected(row) ? 1 : 0);
    return cell;
}

// One row view is created on first use and handed out for all rows, so nothing that belongs to a
// single row may be stored in it.
Platform::TableRowView *VKTProjectSearchArea::rowViewForItem(Platform::OutlineView *, void *)
{
    if (!m_rowView)
        m_rowView = std::make_unique<VKTTableRowView>();
    return m_rowView.get();
}

double VKTProjectSearchArea::heightOfRowByItem(Platform::OutlineView *, void *item)
{
    // Only a hit row's measured snippet changes its height; the outline asks every row when the
    // rows change, so asking starts no snippet (the row's cell does, once it is shown).
    const VKTSearchResultLocation *location = locationOfItem(item);
    if (!location)
        return searchResultRowHeight;
    // Until the snippet is there the row has the plain height of 18; snippetComputed() then asks
    // the outline to measure the row again.
    const auto found = m_snippets.constFind(location);
    return found != m_snippets.constEnd() ? found->height : searchResultRowHeight;
}

std::optional<qint64> VKTProjectSearchArea::outlineViewLevelForItem(VKTOutlineView *, void *item)
{
    return locationOfItem(item) ? 1 : 0;
}

std::optional<Platform::Rect>
VKTProjectSearchArea::outlineViewFrameOfCellAtColumn(VKTOutlineView *outlineView, qint64,
                                                     qint64 row, const Platform::Rect &proposed)
{
    // No disclosure triangles and no indentation: the result cell spans the row, a hit's cell
    // starts 10 points in.
    Platform::Rect frame = proposed;
    // The cell is widened to the left edge of the row while its right edge stays: x 26 and width
    // 224 in a row starting at 0 become x 0 and width 250. The width has to be changed first,
    // since it is worked out from the old x.
    const Platform::Rect rowRect = outlineView->rectOfRow(row);
    frame.size.width += frame.origin.x - rowRect.origin.x;
    frame.origin.x = rowRect.origin.x;
    // For a hit the same amount is added to x and taken from the width, so the right edge stays
    // put: 0 and 250 become 10 and 240.
    if (locationOfItem(outlineView->itemAtRow(row))) {
        frame.origin.x += searchLocationOffset;
        frame.size.width -= searchLocationOffset;
    }
    return frame;
}

// Draws the entities behind the dragged rows into one image; hits contribute nothing because
// entitiesOfRows() passes over them.
QPixmap VKTProjectSearchArea::outlineViewDragImageForRowsWithIndexes(
    VKTOutlineView *, const Platform::IndexSet &rows, const QList<Platform::TableColumn *> &,
    QPoint *)
{
    QList<VKTEntity *> entities;
    for (Platform::ManagedObject *object : entitiesOfRows(rows)) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
    }
    return QPixmap::fromImage(VKTEntityView::dragImageForEntities(entities));
}

// --- Snippets --------------------------------------------------------------------------------

void VKTProjectSearchArea::ensurePreviewForItem(const VKTSearchResultLocation *location)
{
    // One computation per hit and search: every row drawing or measuring asks, and the
    // project's queue is shared with every action.
    if (!location || !m_previewWorker || m_snippets.contains(location)
        || m_snippetsInFlight.contains(location))
        return;
    // A hit stays in this set from the request until snippetComputed(), also after its run has
    // taken it off the waiting list. That is what stops a second request while the run is working.
    m_snippetsInFlight.insert(location);
    m_snippetsWaiting.append(location);
    ++m_snippetComputations;
    startSnippetRun();
}

// Takes the first waiting hits, lets the worker compute both versions of their snippets and starts
// the next run from the report. A request made during a run just waits in the list, since the
// report calls this method again.
void VKTProjectSearchArea::startSnippetRun()
{
    // One run at a time, of at most a few dozen hits: the queue is free for an action between
    // two runs, and runs never wait behind each other on the queue.
    if (m_snippetRunActive || m_snippetsWaiting.isEmpty() || !m_previewWorker)
        return;
    // All a run needs for one hit, copied before it starts. Objects are passed as IDs because the
    // worker looks them up in its own context. The location serves as the key for the report and
    // is not dereferenced by the worker.
    struct Request
    {
        const VKTSearchResultLocation *location;
        quint64 type;
        Platform::ObjectID entity;
        Platform::ObjectID comment;
        Platform::Range range;
        std::shared_ptr<const VKTLocator> locator;
        std::optional<Platform::AttributedString> unselected;
        std::optional<Platform::AttributedString> selected;
    };
    // Shared by the two blocks below: the first writes the snippets into the requests and the
    // second reads them.
    auto requests = std::make_shared<QList<Request>>();
    // With 100 hits waiting the runs take 40, 40 and 20.
    const qsizetype batch = std::min<qsizetype>(m_snippetsWaiting.size(), 40);
    for (qsizetype i = 0; i < batch; ++i) {
        const VKTSearchResultLocation *location = m_snippetsWaiting.at(i);
        requests->append(
            Request { location, location->type(),
                      location->entity() ? location->entity()->objectID() : Platform::ObjectID(),
                      location->comment() ? location->comment()->objectID() : Platform::ObjectID(),
                      location->range(), location->locator(), std::nullopt, std::nullopt });
    }
    // Taken off the list before the run starts, so the next run begins with the hits behind them.
    m_snippetsWaiting.remove(0, batch);
    m_snippetRunActive = true;
    const QPointer<VKTProjectSearchArea> self(this);
    // Kept to recognise a late report: when a newer search has changed the number, the locations
    // in these requests may no longer exist.
    const quint64 generation = m_searchGeneration;
    // The worker is told the IDs only now: it makes the new objects' IDs permanent first.
    m_previewWorker->performBlock(
        [requests](Platform::ManagedObjectContext &child, Platform::ManagedObjectContext &) {
            for (Request &request : *requests) {
                // A missing ID or an object that cannot be found leaves the snippets unset, and
                // the hit ends up with empty text.
                Platform::ManagedObject *entity = request.entity.isNull()
                    ? nullptr
                    : child.existingObjectWithID(request.entity);
                switch (request.type) {
                case VKTSearchResultLocationTypeName:
                    // Both versions are made now, so changing the selection later needs no new
                    // computation.
                    if (entity) {
                        const QString name = searchResultName(*entity);
                        request.unselected = VKTAdditions::vkt_highlightedAttributedStringForRange(
                            name, request.range, false);
                        request.selected = VKTAdditions::vkt_highlightedAttributedStringForRange(
                            name, request.range, true);
                    }
                    break;
                case VKTSearchResultLocationTypeContents:
                    if (entity) {
                        request.unselected
                            = searchResultContentSnippet(entity, request.locator.get(), false);
                        request.selected
                            = searchResultContentSnippet(entity, request.locator.get(), true);
                    }
                    break;
                case VKTSearchResultLocationTypeComment:
                    // A hit in a comment is highlighted in the comment object, not in the entity
                    // it belongs to, hence the separate ID.
                    if (auto *comment = dynamic_cast<VKTComment *>(
                            request.comment.isNull()
                                ? nullptr
                                : child.existingObjectWithID(request.comment))) {
                        request.unselected = VKTCommentView::highlightedResultForLocator(
                            *comment, request.locator.get(), false);
                        request.selected = VKTCommentView::highlightedResultForLocator(
                            *comment, request.locator.get(), true);
                    }
                    break;
                default:
                    break;
                }
            }
        },
        [self, generation, requests](const std::shared_ptr<Platform::ManagedObjectContext> &,
                                     const std::shared_ptr<Platform::ManagedObjectContext> &) {
            // A run of an earlier search was cancelled with it and never reports; this guards
            // a report already on its way.
            if (!self || generation != self->m_searchGeneration)
                return;
            // Cleared after the check on the search, so that an outdated report does not clear the
            // flag of a newer run. It also has to come before startSnippetRun() below, which
            // returns at once while the flag is set.
            self->m_snippetRunActive = false;
            // Each hit of the batch is reported, also one without a snippet, which is stored as
            // empty text. Otherwise it would stay in flight for good, or be requested again each
            // time its cell is made.
            for (const Request &request : std::as_const(*requests))
                self->snippetComputed(request.location,
                                      request.unselected.value_or(Platform::AttributedString()),
                                      request.selected.value_or(Platform::AttributedString()));
            self->startSnippetRun();
        });
}

// Stores the finished snippet with its height and updates the row if the outline has one. The
// height is measured on the unselected version and used for both, so selecting a row does not
// change its height.
void VKTProjectSearchArea::snippetComputed(const VKTSearchResultLocation *location,
                                           const Platform::AttributedString &unselected,
                                           const Platform::AttributedString &selected)
{
    m_snippetsInFlight.remove(location);
    // A viewport of 250 leaves 207 for the text, which is also the width assumed when there is no
    // outline.
    const double width = m_outlineView ? m_outlineView->viewport()->width() - 43.0 : 207.0;
    const double height = VKTProjectSearchTableCellView::heightForText(unselected, width) + 4;
    m_snippets.insert(location, Snippet { unselected, selected, height });
    if (!m_outlineView)
        return;
    // The hit may have no row, for example while its result is closed. Its snippet stays stored
    // and is used when the row appears.
    const qint64 row = m_outlineView->rowForItem(const_cast<VKTSearchResultLocation *>(location));
    if (row < 0)
        return;
    m_outlineView->noteHeightOfRowsWithIndexesChanged(Platform::IndexSet(row));
    // Asks for an existing cell without making one; a cell made later reads the stored snippet
    // itself.
    if (auto *cell = qobject_cast<VKTProjectSearchTableCellView *>(
            m_outlineView->viewAtColumn(0, row, false))) {
        cell->setResult(unselected);
        cell->setSelectedResult(selected);
    }
}

// Nothing means that no snippet has been stored yet. A hit that was computed without text gives an
// empty string instead.
std::optional<Platform::AttributedString>
VKTProjectSearchArea::resultPreview(const VKTSearchResultLocation *location, bool selected) const
{
    const auto found = m_snippets.constFind(location);
    if (found == m_snippets.constEnd())
        return std::nullopt;
    return selected ? found->selected : found->unselected;
}

// Gives the full row height, margin included, or nothing until the snippet has been measured.
std::optional<double>
VKTProjectSearchArea::resultPreviewHeight(const VKTSearchResultLocation *location) const
{
    const auto found = m_snippets.constFind(location);
    return found == m_snippets.constEnd() ? std::nullopt : std::optional<double>(found->height);
}

// --- Opening on selection --------------------------------------------------------------------

void VKTProjectSearchArea::selectionDidChange(Platform::OutlineView *)
{
    // Comes before the early returns below, so that a cell also loses its selected style when the
    // selection is cleared.
    updateSelectedCells();
    if (!m_outlineView || m_outlineView->numberOfSelectedRows() != 1) {
        // Forgetting the row lets it open again when it is selected after the selection was empty.
        m_lastOpenedRow = -1;
        return;
    }
    const qint64 row = m_outlineView->selectedRow();
    // A further notice for the row that was opened last does nothing.
    if (row == m_lastOpenedRow)
        return;
    // Noted before the row is opened, so a notice for the same row that arrives during the opening
    // stops at the check above.
    m_lastOpenedRow = row;
    // Opening runs code outside the pane, which may move the focus or remove the outline; both are
    // checked again afterwards.
    openRow(row);
    // The keyboard stays in the results.
    if (m_outlineView && !m_outlineView->hasFocus())
        m_outlineView->setFocus(Qt::OtherFocusReason);
}

// Sets the style of the cells in view. Rows further away need nothing here, since
// viewForTableColumn() sets the style when it supplies their cell.
void VKTProjectSearchArea::updateSelectedCells()
{
    if (!m_outlineView)
        return;
    const Platform::Range shown = m_outlineView->rowsInRect(m_outlineView->visibleRect());
    for (qint64 row = shown.location; row < shown.location + shown.length; ++row) {
        if (auto *cell = qobject_cast<VKTProjectSearchTableCellView *>(
                m_outlineView->viewAtColumn(0, row, false)))
            cell->setBackgroundStyle(m_outlineView->isRowSelected(row) ? 1 : 0);
    }
}

// Decides by the kind of row: a result opens its entity, and a hit in a name or comment opens the
// entity that contains it. A hit in the contents leads to the place in the text where a document
// is available. The outline must exist, which the caller has checked.
void VKTProjectSearchArea::openRow(qint64 row)
{
    void *item = m_outlineView->itemAtRow(row);
    // The return belongs to the result and not to the opening: a result without an entity ends
    // here too and is not looked up as a hit.
    if (const VKTSearchResult *result = resultOfItem(item)) {
        if (result->entity())
            openEntity(result->entity());
        return;
    }
    const VKTSearchResultLocation *location = locationOfItem(item);
    if (!location || !location->entity())
        return;
    if (location->type() != VKTSearchResultLocationTypeContents) {
        openEntity(location->entity());
        return;
    }
    if (auto *document = dynamic_cast<VKTDocument *>(location->entity())) {
        openDocumentAtLocator(document, location->locator());
        return;
    }
    // A quotation is opened first and then its document at the hit. Without a layer or a document
    // it remains with the quotation.
    if (auto *quotation = dynamic_cast<VKTQuotation *>(location->entity())) {
        openEntity(quotation);
        VKTLayer *layer = quotation->layer();
        if (VKTDocument *document = layer ? layer->document() : nullptr)
            openDocumentAtLocator(document, location->locator());
        return;
    }
    // Reached by contents hits in other entities, such as memos, which open without going to the
    // hit.
    openEntity(location->entity());
}

// Picks the opening method by the entity's class; whatever is none of the four named kinds goes to
// the browser. Nothing happens without an entity or when the project controller has no windowed
// controller.
void VKTProjectSearchArea::openEntity(Platform::ManagedObject *entity)
{
    const auto controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    if (!windowed || !entity)
        return;
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        windowed->openDocument(document, false);
    else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        windowed->openQuotation(quotation, false);
    else if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        windowed->openMemo(memo, false);
    else if (auto *network = dynamic_cast<VKTNetwork *>(entity))
        windowed->openNetwork(network, false);
    else
        windowed->openEntitiesInBrowser({ entity });
}

// Does nothing when the project has no windowed controller.
void VKTProjectSearchArea::openDocumentAtLocator(VKTDocument *document,
                                                 const std::shared_ptr<const VKTLocator> &locator)
{
    const auto controller = projectController();
    if (VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(controller.get()))
        windowed->openDocumentWithLocator(document, locator, false);
}

// --- Copy, drag and drop ---------------------------------------------------------------------

QList<Platform::ManagedObject *>
VKTProjectSearchArea::entitiesOfRows(const Platform::IndexSet &rows) const
{
    QList<Platform::ManagedObject *> entities;
    if (!m_outlineView)
        return entities;
    // Collects each entity once, in the order the rows are visited. A hit's row adds nothing, so
    // selecting a hit alone gives an empty list.
    rows.enumerateIndexes([&](qint64 row, bool *) {
        const VKTSearchResult *result = resultOfItem(m_outlineView->itemAtRow(row));
        if (result && result->entity() && !entities.contains(result->entity()))
            entities.append(result->entity());
    });
    return entities;
}

QList<Platform::ManagedObject *> VKTProjectSearchArea::selectedEntities() const
{
    return m_outlineView ? entitiesOfRows(m_outlineView->selectedRowIndexes())
                         : QList<Platform::ManagedObject *>();
}

// Chooses what the context menu applies to: the selection when the clicked row is part of it, else
// the clicked row alone. With row 2 selected, a click on row 5 gives the entity of row 5 and
// leaves the selection as it is.
QList<Platform::ManagedObject *> VKTProjectSearchArea::selectedEntitiesForContextMenu() const
{
    if (!m_outlineView)
        return {};
    // The outline's clicked row comes first; the row noted by menuForContextMenuAt() stands in
    // when the outline reports none.
    const qint64 clicked
        = m_outlineView->clickedRow() >= 0 ? m_outlineView->clickedRow() : m_contextMenuRow;
    // Covers the -1 of an empty place as well as a noted row that is past the end because the list
    // has become shorter.
    if (clicked < 0 || clicked >= m_outlineView->numberOfRows())
        return {};
    return entitiesOfRows(m_outlineView->isRowSelected(clicked)
                              ? m_outlineView->selectedRowIndexes()
                              : Platform::IndexSet(clicked));
}

void VKTProjectSearchArea::copy()
{
    const QList<Platform::ManagedObject *> entities = selectedEntities();
    // Beeps and leaves the pasteboard as it is, for example when just a hit is selected.
    if (entities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    QList<VKTEntity *> kept;
    for (Platform::ManagedObject *object : entities) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            kept.append(entity);
    }
    VKTManagedObjectPasteboardSupport::putEntities(kept, pasteboard);
}

// Puts the entities of the dragged results on the pasteboard. The false for a drag of hits alone
// means that there is nothing to drag, and the pasteboard is not cleared in that case.
bool VKTProjectSearchArea::writeItems(Platform::OutlineView *, const QList<void *> &items,
                                      Platform::Pasteboard *pasteboard)
{
    QList<VKTEntity *> entities;
    for (void *item : items) {
        const VKTSearchResult *result = resultOfItem(item);
        auto *entity = result ? dynamic_cast<VKTEntity *>(result->entity()) : nullptr;
        // Each entity is written once, even if it comes up in several of the items.
        if (entity && !entities.contains(entity))
            entities.append(entity);
    }
    if (entities.isEmpty() || !pasteboard)
        return false;
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
    return true;
}

// Accepts drops directly on the row of a result with an entity; places between rows, hits and rows
// out of range are refused. Which operation is possible for the dragged content is then decided by
// VKTDropAction.
quint64 VKTProjectSearchArea::validateDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow)
{
    if (!pasteboard || !m_context || !onRow || !m_outlineView || row < 0
        || row >= m_outlineView->numberOfRows())
        return VKTDragOperationNone;
    const VKTSearchResult *result = resultOfItem(m_outlineView->itemAtRow(row));
    auto *entity = result ? dynamic_cast<VKTEntity *>(result->entity()) : nullptr;
    if (!entity)
        return VKTDragOperationNone;
    return VKTDropAction::dragOperationWithDestinationEntity(
        entity, vkt_dropPasteboardFromPasteboard(pasteboard), *m_context);
}

bool VKTProjectSearchArea::acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow,
                                      const QPointF &screenPoint)
{
    // Checked again at the drop itself. Passing it also proves that the row holds a result with a
    // VKTEntity, which is why the lines below use both without testing for null.
    if (validateDrop(pasteboard, row, onRow) == VKTDragOperationNone)
        return false;
    const VKTSearchResult *result = resultOfItem(m_outlineView->itemAtRow(row));
    auto *entity = dynamic_cast<VKTEntity *>(result->entity());
    const auto controller = projectController();
    // The action is handed over with the entity, the pasteboard content and the drop point, and
    // the method reports success without knowing the outcome.
    VKTEntitiesDropSupport::performAfterTheDrop(
        this, controller.get(),
        std::make_shared<VKTDropAction>(entity, vkt_dropPasteboardFromPasteboard(pasteboard),
                                        screenPoint),
        {});
    return true;
}

// --- Context menu ----------------------------------------------------------------------------

Platform::Menu *VKTProjectSearchArea::menuForContextMenuAt(const QPoint &viewportPosition)
{
    if (!m_outlineView)
        return nullptr;
    // Has to be noted before selectedEntitiesForContextMenu() is called below, which falls back on
    // this row. The position comes in viewport coordinates and is converted to the outline's own
    // first.
    m_contextMenuRow = m_outlineView->rowAtPoint(
        m_outlineView->convertPointFromViewport(QPointF(viewportPosition)));
    const auto controller = projectController();
    auto *windowed = VKTWindowedProjectController::from(controller.get());
    QList<Platform::Object *> objects;
    for (Platform::ManagedObject *entity : selectedEntitiesForContextMenu())
        objects.append(entity);
    // The menu is made on the first request and used again afterwards, so the connection below is
    // made a single time.
    if (!m_contextMenu) {
        m_contextMenu = new Platform::Menu();
        // Owned by the outline, so that it goes with the pane; the window flags keep it a pop-up
        // (a plain reparent would make it a child widget over the rows).
        m_contextMenu->setParent(m_outlineView, m_contextMenu->windowFlags());
        // The clicked row stays until the chosen item's action has run. Connected once: a
        // connection per request piled up on a menu that is seldom shown.
        const QPointer<VKTProjectSearchArea> self(this);
        QObject::connect(m_contextMenu.data(), &QMenu::aboutToHide, this, [self] {
            // The hiding is reported before the chosen action runs, so the row is reset in the
            // next pass of the event loop. The guarded pointer covers an area that is destroyed in
            // between.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->m_contextMenuRow = -1;
            });
        });
    }
    // The menu still holds the items of the last request, which were made for other entities.
    m_contextMenu->clear();
    if (windowed && !objects.isEmpty()) {
        for (Platform::MenuItem *item : windowed->contextMenuItemsForEntities(objects, 5, this))
            m_contextMenu->addItem(item);
    }
    // No menu is returned when there is nothing to offer, such as for a click on a hit or below
    // the last row.
    return m_contextMenu->isEmpty() ? nullptr : m_contextMenu.data();
}
