/*
 * Shows a table of tags against documents as two tables side by side: row headings on the left,
 * values on the right, with a placeholder laid over both. A new table, an option change or a
 * scheduled request ends in updateView(), which either covers the tables or rebuilds columns,
 * counts and header heights and then reloads. Afterwards the tables call back into the data source
 * and delegate methods, which read the current table, the options and the stored row and column
 * counts. Those counts must therefore be set before a reload. Selection is kept here as a row and
 * a column, apart from the table views' own row selection.
 */
#include "AnalysisTablesUI/VKTTagDocumentTableArea.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"
#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableCellFormat.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "AnalysisTablesUI/AnalysisTablesUILogging.h"
#include "AnalysisTablesUI/VKTAnalysisTableViewSupport_p.h"
#include "AnalysisTablesUI/VKTTagDocumentTableCell.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Tables/VKTAnalysisTableHeaderCell.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTTag+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace VKTAnalysisTableViewSupport;
namespace CellFormat = VKTTagCooccurrenceCellFormat;

namespace {

// Identifies the single column of the headings table. tableColumnWithAttributedTitle() chooses the
// table to search by this identifier, while entity columns use the entity's UUID string.
const QString TagDocumentHeaderIdentifier = u"VKTTagDocumentColumnHeader"_s;
const QString TagDocumentTotalsIdentifier = u"VKTTagDocumentColumnTotals"_s;
// Holds its own address, which gives a unique token without a separate object. Observations under
// this token last from install to uninstall; those under the next one last from loading the view
// to unloading it.
const void *const TagDocumentInstallContext = &TagDocumentInstallContext;
const void *const TagDocumentViewContext = &TagDocumentViewContext;

// Passes the controller through so that it can be checked inside the constructor's initializer
// list, before the constructor asks it for its context.
VKTProjectController *requiredTagDocumentController(VKTProjectController *controller)
{
    TAVREL_ASSERT(controller != nullptr, Platform::invalidParameterMessage("projectController"));
    return controller;
}

QString totalsText()
{
    return VKTAnalysisTableSupport::localized("Totals");
}

// The totals row's title, in the font of the entities' titles above it.
Platform::AttributedString totalsTitle()
{
    return Platform::AttributedString(totalsText(),
                                      { { Platform::FontAttributeName,
                                          QVariant::fromValue(VKTEntityView::controlContentFont(
                                              VKTEntityView::ControlSizeSmall)) } });
}

QString totalsToolTip()
{
    return VKTAnalysisTableSupport::localized(
        "Number of quotations or words coded with selected codes");
}

// Accepts null and answers an empty string, so callers can pass the result of rowEntity() without
// checking for a totals row.
QString entityName(VKTEntity *entity)
{
    return entity ? entity->name() : QString();
}

} // namespace

// The key strings here must match those given to changeValueForKey() in the setters, or observers
// of a key would miss its changes. The static is built on the first call and shared by later ones.
const Platform::ObjectClass &VKTTagDocumentTableArea::staticObjectClass()
{
    using A = VKTTagDocumentTableArea;
    static const auto info
        = Platform::ObjectClass::Builder<A>(u"VKTTagDocumentTableArea"_s)
              .readOnly(u"selectedRow"_s, &A::selectedRow)
              .readOnly(u"selectedColumn"_s, &A::selectedColumn)
              .readOnly(u"numberOfRows"_s, &A::numberOfRows)
              .readOnly(u"numberOfColumns"_s, &A::numberOfColumns)
              .property(u"placeholderString"_s, &A::placeholderString, &A::setPlaceholderString)
              .property(u"placeholderSecondaryString"_s, &A::placeholderSecondaryString,
                        &A::setPlaceholderSecondaryString)
              .property(u"progressIndeterminate"_s, &A::progressIndeterminate,
                        &A::setProgressIndeterminate)
              .property(u"progress"_s, &A::progress, &A::setProgress)
              .property(u"showProgress"_s, &A::showProgress, &A::setShowProgress)
              .build();
    return info;
}

// Members initialize in declaration order, so the null check runs before projectController is
// dereferenced as long as m_projectController is declared ahead of m_context. The default options
// object lets the other methods use m_options without a null check; setOptions() keeps that true
// by ignoring null.
VKTTagDocumentTableArea::VKTTagDocumentTableArea(VKTProjectController *projectController)
    : m_projectController(requiredTagDocumentController(projectController))
    , m_context(projectController->managedObjectContext())
    , m_options(std::make_shared<VKTTagDocumentTableOptions>())
    , m_rowView(std::make_unique<UnhighlightedRowView>())
{
    setMinSize(QSizeF(260, 80));
}

// Removes both groups of observations, so an area destroyed without a prior uninstall or unload
// leaves none behind under either token.
VKTTagDocumentTableArea::~VKTTagDocumentTableArea()
{
    WZObservations::removeAllObservationsForContext(this, TagDocumentInstallContext);
    WZObservations::removeAllObservationsForContext(this, TagDocumentViewContext);
}

// Compares pointers, not contents: passing the same table object again does nothing. While the
// area is not installed the table is just stored, and viewDidInstall() shows it later. Null is
// accepted and leads to the placeholder.
void VKTTagDocumentTableArea::setTagDocumentTable(
    const std::shared_ptr<const VKTTagDocumentTable> &table)
{
    if (table == m_table)
        return;
    m_table = table;
    if (m_installed)
        updateView();
}

// Null is ignored, so m_options stays valid. Before the view is loaded the new options are just
// stored, as loadView() starts observing whichever options are set by then. Afterwards the
// observation has to move to the new object and the view has to catch up with its values at once.
void VKTTagDocumentTableArea::setOptions(const std::shared_ptr<VKTTagDocumentTableOptions> &options)
{
    if (!options || options == m_options)
        return;
    m_options = options;
    if (m_tableView) {
        observeOptions();
        updateView();
    }
}

// Called from loadView() and again whenever the options object is replaced. Removing the earlier
// observations first keeps the old object from triggering updates and prevents double
// registration. Because these belong to the view's life and not to installation, an option change
// updates a loaded view even while it is not installed.
void VKTTagDocumentTableArea::observeOptions()
{
    WZObservations::removeAllObservationsForContext(this, TagDocumentViewContext);
    QPointer<VKTTagDocumentTableArea> weak(this);
    // Counting words and normalising make the window compute a new table.
    WZObservations::addObservationWithObject(
        this, m_options.get(),
        QStringList { u"orientation"_s, u"showsExtendedHeaders"_s, u"rowTotals"_s,
                      u"columnTotals"_s, u"absoluteFrequencies"_s, u"rowRelativeFrequencies"_s,
                      u"columnRelativeFrequencies"_s, u"tableRelativeFrequencies"_s,
                      u"binarizeCounts"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateView();
        },
        TagDocumentViewContext);
}

// --- Placeholder: the view's copy follows the area's for as long as the view lives ---

void VKTTagDocumentTableArea::setPlaceholderImage(const QPixmap &image)
{
    m_placeholderImage = image;
    if (m_placeholderView)
        m_placeholderView->setImage(image);
}

// The value is stored even when there is no view yet; loadView() copies it into the placeholder it
// creates. The assignment happens inside changeValueForKey() so that observers of the key are told
// of it.
void VKTTagDocumentTableArea::setPlaceholderString(const QString &string)
{
    changeValueForKey(u"placeholderString"_s, [&] { m_placeholderString = string; });
    if (m_placeholderView)
        m_placeholderView->setString(string);
}

void VKTTagDocumentTableArea::setPlaceholderSecondaryString(const QString &string)
{
    changeValueForKey(u"placeholderSecondaryString"_s,
                      [&] { m_placeholderSecondaryString = string; });
    if (m_placeholderView)
        m_placeholderView->setSecondaryString(string);
}

void VKTTagDocumentTableArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    m_placeholderEdgeInsets = insets;
    if (m_placeholderView)
        m_placeholderView->setEdgeInsets(insets);
}

void VKTTagDocumentTableArea::setProgressIndeterminate(bool indeterminate)
{
    changeValueForKey(u"progressIndeterminate"_s, [&] { m_progressIndeterminate = indeterminate; });
    if (m_placeholderView)
        m_placeholderView->setProgressIndeterminate(indeterminate);
}

void VKTTagDocumentTableArea::setProgress(double progress)
{
    changeValueForKey(u"progress"_s, [&] { m_progress = progress; });
    if (m_placeholderView)
        m_placeholderView->setProgress(progress);
}

void VKTTagDocumentTableArea::setShowProgress(bool show)
{
    changeValueForKey(u"showProgress"_s, [&] { m_showProgress = show; });
    if (m_placeholderView)
        m_placeholderView->setShowProgress(show);
}

// --- View ---

void VKTTagDocumentTableArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 400, 200));
    root->setBackgroundColor(VKTInterfaceColor::analysisTableBackground());
    const QRectF bounds(0, 0, 400, 200);

    auto *header = new VKTTableView;
    header->setObjectName(u"TagDocumentHeaderTable"_s);
    header->setRowHeight(24);
    header->setGridStyleMask(Platform::TableViewSolidHorizontalGridLine);
    header->setGridColor(VKTInterfaceColor::analysisTableGrid());
    header->setAllowsMultipleSelection(false);
    header->setAllowsEmptySelection(true);
    header->setFrameShape(QFrame::NoFrame);
    // The headings table shows no scroll bars of its own; its hidden vertical bar is still used
    // below to follow the values table.
    header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Base, VKTInterfaceColor::analysisTableHeaderBackground());
    header->setPalette(headerPalette);
    // Must be set before the next call, which looks up m_headerTableView to find or add the
    // heading column. That column is created once here, and updateView() does not touch it when it
    // adds and removes value columns.
    m_headerTableView = header;
    tableColumnWithAttributedTitle({}, {}, QString(), TagDocumentHeaderIdentifier);

    auto *values = new VKTTableView;
    values->setObjectName(u"TagDocumentValueTable"_s);
    values->setRowHeight(24);
    values->setGridStyleMask(Platform::TableViewSolidHorizontalGridLine
                             | Platform::TableViewSolidVerticalGridLine);
    values->setGridColor(VKTInterfaceColor::analysisTableGrid());
    values->setAllowsMultipleSelection(false);
    values->setAllowsEmptySelection(true);
    values->setFrameShape(QFrame::NoFrame);
    values->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    values->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette valuePalette = values->palette();
    valuePalette.setColor(QPalette::Base, VKTInterfaceColor::analysisTableBackground());
    values->setPalette(valuePalette);
    // The closures below hold a weak pointer, so a click or double-click arriving after the area
    // is gone does nothing.
    QPointer<VKTTagDocumentTableArea> weak(this);
    values->setAction([weak](Platform::TableView *) {
        if (weak)
            weak->clickedCell();
    });
    m_tableView = values;

    // Ties the two vertical bars together in both directions so that a heading stays beside its
    // row. This does not loop, since a Qt scroll bar emits valueChanged only when its value really
    // changes. Equal row heights in both tables are needed too, which is why updateView() sets
    // them as a pair.
    QObject::connect(values->verticalScrollBar(), &QScrollBar::valueChanged,
                     header->verticalScrollBar(), &QScrollBar::setValue);
    QObject::connect(header->verticalScrollBar(), &QScrollBar::valueChanged,
                     values->verticalScrollBar(), &QScrollBar::setValue);
    // Double-clicking the handle between column headers fits that column to its header. The column
    // is looked up with value(), which yields null for a section outside the list, so such a
    // section is ignored.
    QObject::connect(
        values->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
        [weak](int section) {
            if (!weak || !weak->m_tableView)
                return;
            if (Platform::TableColumn *column = weak->m_tableView->tableColumns().value(section))
                column->setWidth(weak->sizeToFitWidthOfColumn(weak->m_tableView, section));
        });
    values->installEventFilter(new TableEvents<VKTTagDocumentTableArea>(this, values, values));
    values->viewport()->installEventFilter(
        new TableEvents<VKTTagDocumentTableArea>(this, values, values));
    header->viewport()->installEventFilter(
        new TableEvents<VKTTagDocumentTableArea>(this, header, header));

    // The headings pane may be 160 to 500 wide. The values pane needs at least 60 and has no upper
    // bound.
    auto headerItem
        = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(160, 500, 0, false);
    headerItem->setView(wrappedHeadings(header, values->horizontalScrollBar(),
                                        VKTInterfaceColor::analysisTableHeaderBackground()));
    auto valueItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        60, WZPrioritySplitViewItem::unboundedLength, 1, false);
    valueItem->setView(wrappedTable(values));
    auto *layout = new QGridLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split
        = new WZPrioritySplitView(Platform::Rect(0, 0, bounds.width(), bounds.height() + 1), root);
    split->setVertical(true);
    split->setLevel(2);
    split->setDividerColor(VKTInterfaceColor::analysisTableGrid());
    split->setItems({ headerItem, valueItem });
    header->resize(210, int(bounds.height()));
    m_splitView = split;
    layout->addWidget(split, 0, 0);

    // Takes everything that was set through the placeholder setters before the view existed.
    auto *placeholder = new VKTPlaceholderView(Platform::Rect(bounds), root);
    placeholder->setImage(m_placeholderImage);
    placeholder->setString(m_placeholderString);
    placeholder->setSecondaryString(m_placeholderSecondaryString);
    placeholder->setEdgeInsets(m_placeholderEdgeInsets);
    placeholder->setProgressIndeterminate(m_progressIndeterminate);
    placeholder->setProgress(m_progress);
    placeholder->setShowProgress(m_showProgress);
    m_placeholderView = placeholder;
    // Shares grid cell (0, 0) with the split view, so the two overlap and fill the same space.
    // raise() puts the placeholder on top; updateView() hides it when there is a table to show.
    layout->addWidget(placeholder, 0, 0);
    placeholder->raise();
    setView(root);

    header->setDataSource(this);
    header->setDelegate(this);
    values->setDataSource(this);
    values->setDelegate(this);
    // The options' observations, from here on for the view's life.
    observeOptions();
}

// Brings the view up to date with whatever changed while it was not installed, such as a table
// given to setTagDocumentTable(). m_installed is set first because updates deferred by
// scheduleUpdate() run only while it is true.
void VKTTagDocumentTableArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    if (m_splitView)
        m_splitView->adjustSubviews();
    observeTableUpdates(this, m_context.get(), TagDocumentInstallContext);
    updateView();
}

// Ends the observations started in viewDidInstall(). The option observations stay, as they belong
// to the loaded view, and so does the table, which is shown again on the next install.
void VKTTagDocumentTableArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    m_installed = false;
    WZObservations::removeAllObservationsForContext(this, TagDocumentInstallContext);
}

// Runs before the base class unloads the view, while the tables can still be reached: they were
// given this area as data source and delegate and must be detached from it first.
void VKTTagDocumentTableArea::viewWillUnload()
{
    WZObservations::removeAllObservationsForContext(this, TagDocumentViewContext);
    detachTables({ m_tableView.data(), m_headerTableView.data() });
    VKTArea::viewWillUnload();
}

bool VKTTagDocumentTableArea::showsTable() const
{
    return isTableShown(m_splitView, m_placeholderView);
}

// Sets the counts to zero before covering the tables, so that numberOfRowsInTableView() answers 0
// and the grid checks for selection and redrawing reject any cell. m_table, the options and the
// selected row and column are left as they are.
void VKTTagDocumentTableArea::showPlaceholder()
{
    m_queriedHeaderNumbers.clear();
    m_numberOfColumns = 0;
    m_numberOfRows = 0;
    coverWithPlaceholder({ m_tableView.data(), m_headerTableView.data() }, m_splitView,
                         m_placeholderView);
}

// Merges a burst of requests into one update. The first sets m_updatePending and starts a zero
// timer, which fires once control is back in the event loop; further requests return early. If
// updateView() runs directly in between, it clears the flag and the timer then does nothing. If
// the area is not installed when the timer fires, the flag stays set until viewDidInstall() calls
// updateView().
void VKTTagDocumentTableArea::scheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QPointer<VKTTagDocumentTableArea> weak(this);
    QTimer::singleShot(0, this, [weak] {
        if (weak && weak->m_updatePending && weak->m_installed)
            weak->updateView();
    });
}

// Rebuilds the view from m_table and m_options, or shows the placeholder if there is nothing to
// show. Safe order matters throughout: columns first, then the counts, then widths and heights
// that depend on them, then the reloads.
void VKTTagDocumentTableArea::updateView()
{
    // Cleared ahead of the early returns, so that an update given up below does not block later
    // calls of scheduleUpdate().
    m_updatePending = false;
    if (m_projectController && m_projectController->isClosing()) {
        TAVREL_LOG(lcAnalysisTablesUI, Info).noquote()
            << u"%1  Project controller is closing, canceling update."_s.arg(
                   QString::fromLatin1(Q_FUNC_INFO));
        return;
    }
    if (!m_tableView)
        return;
    if (!m_table || m_table->isEmpty()) {
        showPlaceholder();
        return;
    }
    Platform::ManagedObjectContext *context = m_context.get();
    const quint64 orientation = m_options->orientation();
    const bool rowTotals = m_options->rowTotals();
    const bool columnTotals = m_options->columnTotals();
    // Single entities come first and groups after them, on both sides. The columns are created in
    // this order, so it also decides which position a column gets.
    const QList<VKTEntity *> documentSide
        = m_table->documentsInContext(context) + m_table->documentGroupsInContext(context);
    const QList<VKTEntity *> tagSide
        = m_table->tagsInContext(context) + m_table->tagGroupsInContext(context);
    // Orientation 0 puts documents in the columns and tags in the rows; any other value swaps
    // them. rowEntity() and columnEntity() follow the same rule and have to change together with
    // this.
    const QList<VKTEntity *> &columnEntities = orientation == 0 ? documentSide : tagSide;
    const QList<VKTEntity *> &rowEntities = orientation == 0 ? tagSide : documentSide;
    const qint64 columns
        = m_table->numberOfColumnsWithOrientation(orientation, rowTotals, columnTotals);
    const qint64 rows = m_table->numberOfRowsWithOrientation(orientation, rowTotals, columnTotals);
    // An entity deleted since the computation: no table with a gap.
    if (columns != columnEntities.size() + (columnTotals ? 1 : 0)
        || rows != rowEntities.size() + (rowTotals ? 1 : 0)) {
        // Example: a table of 3 documents and 5 tags, orientation 0, column totals on and row
        // totals off, counts 4 columns and 5 rows. If one document can no longer be found,
        // columnEntities holds 2, and 4 differs from 2 + 1, so the placeholder is shown instead of
        // columns shifted against their values.
        showPlaceholder();
        return;
    }

    const VKTTagDocumentTableCellFormat::CellFlags flags {
        m_options->absoluteFrequencies(),       m_options->rowRelativeFrequencies(),
        m_options->columnRelativeFrequencies(), m_options->tableRelativeFrequencies(),
        m_options->normalizeCounts(),           m_options->binarizeCounts(),
    };
    // 36 for cells that show two lines, 24 otherwise. Both tables get the same height, or headings
    // and values would drift apart while scrolling.
    const double rowHeight = VKTTagDocumentTableCellFormat::showsBothLines(flags) ? 36 : 24;
    m_tableView->setRowHeight(rowHeight);
    m_headerTableView->setRowHeight(rowHeight);

    const bool extended = m_options->showsExtendedHeaders();
    // The columns the table should end up with, in order. It stays empty when there are no columns
    // or no rows, and the loop below then removes all value columns. Columns that exist already
    // are found again by UUID, so they are reused with new titles and not created anew.
    QList<Platform::TableColumn *> wanted;
    if (columns > 0 && rows > 0) {
        for (VKTEntity *entity : columnEntities) {
            wanted.append(tableColumnWithAttributedTitle(
                VKTEntityView::attributedTitleForEntity(entity, true, true, true, false),
                extended ? additionalAttributedTitleForEntity(entity)
                         : Platform::AttributedString(),
                entity->name(), uuidString(entity)));
        }
        // The totals column is appended last, which is where isTotalsColumn() expects it.
        if (columnTotals)
            wanted.append(tableColumnWithAttributedTitle(Platform::AttributedString(totalsText()),
                                                         {}, totalsToolTip(),
                                                         TagDocumentTotalsIdentifier));
    }
    // removeTableColumn() hands back ownership. Here the result is dropped, which destroys the
    // column, so this must not be done to a column in wanted, whose pointers are used below.
    for (Platform::TableColumn *column : m_tableView->tableColumns()) {
        if (!wanted.contains(column))
            m_tableView->removeTableColumn(column);
    }
    // New columns were added as they were created, so the order can differ from the wanted one:
    // with A and C present and A, B, C wanted, the table may hold A, C, B. All columns are then
    // taken out and put back in order, with taken owning them in between. The order matters
    // because objectValueForTableColumn() uses a column's position as its index into m_table.
    if (m_tableView->tableColumns() != wanted) {
        std::vector<std::unique_ptr<Platform::TableColumn>> taken;
        for (Platform::TableColumn *column : wanted)
            taken.push_back(m_tableView->removeTableColumn(column));
        for (std::unique_ptr<Platform::TableColumn> &column : taken)
            m_tableView->addTableColumn(std::move(column));
    }

    // Must come before fitSuffixColumns() and the reloads: rowEntity() relies on isTotalsRow(),
    // which finds the totals row from m_numberOfRows, and the data source reports that same
    // number.
    m_numberOfColumns = quint64(columns);
    m_numberOfRows = quint64(rows);
    fitSuffixColumns();
    const double height = CellFormat::headerHeight(extended);
    // Both headers get the same height, taller if extended headers are on, so that the first rows
    // of the two tables start level.
    VKTAnalysisTableHeaderAdditions::updateAnalysisTableHeaderWithHeight(
        *m_tableView, height, VKTInterfaceColor::analysisTableHeaderBackground());
    VKTAnalysisTableHeaderAdditions::updateAnalysisTableHeaderWithHeight(
        *m_headerTableView, height, VKTInterfaceColor::analysisTableHeaderBackground());
    m_headerTableView->reloadData();
    m_tableView->reloadData();
    m_splitView->setHidden(false);
    m_placeholderView->setHidden(true);
    // Taken last, since queriedHeaderNumbers() answers an empty list as long as showsTable() is
    // false. It records the counts that the headers have just been built from.
    m_queriedHeaderNumbers = queriedHeaderNumbers();
}

// Lists the counts shown in extended headers, two per entity, columns first and then rows,
// skipping totals. A missing count is entered as -1, which keeps the positions fixed: a tag with
// 12 quotations gives -1, 12, and a group of 3 items with 7 quotations gives 3, 7. The list is
// empty when extended headers are off or the table is not shown.
QList<qint64> VKTTagDocumentTableArea::queriedHeaderNumbers() const
{
    if (!m_table || !m_options->showsExtendedHeaders() || !showsTable())
        return {};
    QList<qint64> numbers;
    const auto add = [&](VKTEntity *entity) {
        numbers.append(suffix1PartsForEntity(entity).second.value_or(-1));
        numbers.append(suffix2PartsForEntity(entity).second.value_or(-1));
    };
    for (quint64 column = 0; column < m_numberOfColumns; ++column)
        if (!isTotalsColumn(qint64(column)))
            add(columnEntity(qint64(column)));
    for (quint64 row = 0; row < m_numberOfRows; ++row)
        if (!isTotalsRow(qint64(row)))
            add(rowEntity(qint64(row)));
    return numbers;
}

// Finds the column by identifier or creates it, then sets titles and tooltip in both cases. A
// renamed entity therefore keeps its column, and a width the user has dragged survives an update,
// since the width is set only at creation. The table owns the returned column. The identifier must
// not be empty, and the table it belongs to must already exist.
Platform::TableColumn *VKTTagDocumentTableArea::tableColumnWithAttributedTitle(
    const Platform::AttributedString &title, const Platform::AttributedString &additional,
    const QString &toolTip, const QString &identifier)
{
    TAVREL_ASSERT(!identifier.isEmpty(), Platform::invalidParameterMessage("identifier"));
    const bool isHeader = identifier == TagDocumentHeaderIdentifier;
    Platform::TableView *table = isHeader ? m_headerTableView.data() : m_tableView.data();
    Platform::TableColumn *column = table->tableColumnWithIdentifier(identifier);
    if (!column) {
        auto made = std::make_unique<Platform::TableColumn>(identifier);
        auto headerCell = std::make_unique<VKTAnalysisTableHeaderCell>();
        drawsPicturesInPoints(*headerCell);
        drawsPicturesInPoints(*headerCell->vkt_textFieldCell());
        drawsPicturesInPoints(*headerCell->vkt_additionalTextFieldCell());
        headerCell->setAlignment(Platform::TextAlignment::Center);
        headerCell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
        // The heading column holds titles with up to two suffixes and so gets a cell with fields
        // for them. Value columns get a cell that draws a table result.
        if (isHeader) {
            headerCell->setSeparatorColor(VKTInterfaceColor::analysisTableHeaderBackground());
            auto cell = std::make_unique<VKTSecondaryAnalysisTableHeaderCell>();
            drawsPicturesInPoints(*cell);
            drawsPicturesInPoints(*cell->suffix1TextFieldCell());
            drawsPicturesInPoints(*cell->suffix2TextFieldCell());
            cell->setEditable(false);
            cell->setAlignment(Platform::TextAlignment::Center);
            cell->setUsesSingleLineMode(true);
            cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
            cell->setWraps(false);
            cell->setControlSize(Platform::ControlSize::Small);
            made->setDataCell(std::move(cell));
            made->setResizingMask(Platform::TableColumn::AutoresizingMask);
            made->setWidth(120);
        } else {
            // Set only at creation, which is enough because a column keeps its identifier and so
            // cannot turn into or out of the totals column.
            if (identifier == TagDocumentTotalsIdentifier)
                headerCell->setBackgroundColor(VKTInterfaceColor::analysisTableTotalsBackground());
            auto cell = std::make_unique<VKTTagDocumentTableCell>(QString());
            cell->setEditable(false);
            made->setDataCell(std::move(cell));
            made->setResizingMask(Platform::TableColumn::UserResizingMask);
            made->setWidth(125);
        }
        made->setHeaderCell(std::move(headerCell));
        // These limits also bound the fitting on double-click, as sizeToFitWidthOfColumn() reads
        // them back from the column.
        made->setMinWidth(60);
        made->setMaxWidth(500);
        column = table->addTableColumn(std::move(made));
    }
    column->headerCell()->setObjectValue(QVariant::fromValue(title));
    column->setHeaderToolTip(toolTip);
    // The second line of the header. It is written on each call, so an empty text clears what was
    // there once extended headers are turned off.
    if (auto *cell = dynamic_cast<VKTAnalysisTableHeaderCell *>(column->headerCell()))
        cell->vkt_additionalTextFieldCell()->setObjectValue(QVariant::fromValue(additional));
    return column;
}

// --- Titles and suffixes ---

std::pair<QString, std::optional<qint64>>
VKTTagDocumentTableArea::suffix1PartsForEntity(VKTEntity *entity) const
{
    auto *group = dynamic_cast<VKTEntityGroup *>(entity);
    if (!group)
        return {};
    const QString icon = group->itemEntityTypeValue() == VKTEntityTypeTag
        ? u"VKTNewIcon_Code"_s
        : u"VKTNewIcon_Document_Generic"_s;
    return { icon, qint64(VKTEntityGroupQueries::allEntitiesCount(group)) };
}

// The second suffix is the number of quotations, taken from a different query for tags, documents
// and groups. The icon is set in all cases, so unlike the first suffix it needs no check for an
// empty icon; for null or another kind of entity just the count is missing.
std::pair<QString, std::optional<qint64>>
VKTTagDocumentTableArea::suffix2PartsForEntity(VKTEntity *entity) const
{
    std::optional<qint64> count;
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        count = qint64(VKTTagView::groundedness(*tag));
    else if (auto *document = dynamic_cast<VKTDocument *>(entity))
        count = qint64(VKTDocumentQueries::allQuotationsCount(document));
    else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
        count = qint64(VKTEntityGroupQueries::allQuotationsCount(group));
    return { u"VKTNewIcon_Quotation_Generic"_s, count };
}

Platform::AttributedString VKTTagDocumentTableArea::suffix1ForEntity(VKTEntity *entity) const
{
    const auto [icon, number] = suffix1PartsForEntity(entity);
    return icon.isEmpty() ? Platform::AttributedString() : suffixWithIcon(icon, number);
}

Platform::AttributedString VKTTagDocumentTableArea::suffix2ForEntity(VKTEntity *entity) const
{
    const auto [icon, number] = suffix2PartsForEntity(entity);
    return suffixWithIcon(icon, number);
}

Platform::AttributedString
VKTTagDocumentTableArea::additionalAttributedTitleForEntity(VKTEntity *entity) const
{
    Platform::AttributedString title = suffix1ForEntity(entity);
    // The gap is added only when there is a first suffix, so that the text of a single tag or
    // document does not start with spaces, which would push it off center.
    if (title.length() > 0)
        title.append(Platform::AttributedString(u"   "_s));
    title.append(suffix2ForEntity(entity));
    return title;
}

// Finds the widest first and second suffix over all rows, so that willDisplayCell() can give both
// suffixes a common width and they line up from row to row. Column headers are left out because
// they show their suffixes as one centered text. Both widths stay 0 without extended headers.
void VKTTagDocumentTableArea::fitSuffixColumns()
{
    m_maxSuffix1Width = 0;
    m_maxSuffix2Width = 0;
    if (!m_options->showsExtendedHeaders() || !m_table)
        return;
    double widest1 = 0;
    double widest2 = 0;
    for (quint64 row = 0; row < m_numberOfRows; ++row) {
        // Null for the totals row, which has no suffixes and must not affect the widths.
        VKTEntity *entity = rowEntity(qint64(row));
        if (!entity)
            continue;
        const auto [icon1, number1] = suffix1PartsForEntity(entity);
        widest1 = std::max(widest1, suffixWidth(icon1, number1));
        const auto [icon2, number2] = suffix2PartsForEntity(entity);
        widest2 = std::max(widest2, suffixWidth(icon2, number2));
    }
    m_maxSuffix1Width = CellFormat::suffixColumnWidth(widest1, true);
    m_maxSuffix2Width = CellFormat::suffixColumnWidth(widest2, true);
}

// With row totals on, the totals row is the last one: of 6 rows it is row 5. The test for a count
// above zero keeps a row of -1 from matching when the table is empty, as 0 - 1 is -1.
bool VKTTagDocumentTableArea::isTotalsRow(qint64 row) const
{
    return m_options->rowTotals() && m_numberOfRows > 0 && row == qint64(m_numberOfRows) - 1;
}

bool VKTTagDocumentTableArea::isTotalsColumn(qint64 column) const
{
    return m_options->columnTotals() && m_numberOfColumns > 0
        && column == qint64(m_numberOfColumns) - 1;
}

// Answers null for the totals row or without a table, so callers have to check. The column passed
// on is 0 since the entity of a row is the same in all its cells.
VKTEntity *VKTTagDocumentTableArea::rowEntity(qint64 row) const
{
    if (!m_table || isTotalsRow(row))
        return nullptr;
    const quint64 orientation = m_options->orientation();
    // Under orientation 0 the rows are the code side.
    return orientation == 0
        ? m_table->tagObjectForColumn(0, row, orientation, m_context.get())
        : m_table->documentObjectForColumn(0, row, orientation, m_context.get());
}

// The mirror image of rowEntity(): null for the totals column, and row 0 stands in for any row.
VKTEntity *VKTTagDocumentTableArea::columnEntity(qint64 column) const
{
    if (!m_table || isTotalsColumn(column))
        return nullptr;
    const quint64 orientation = m_options->orientation();
    return orientation == 0
        ? m_table->documentObjectForColumn(column, 0, orientation, m_context.get())
        : m_table->tagObjectForColumn(column, 0, orientation, m_context.get());
}

QString VKTTagDocumentTableArea::nameForEntityInRow(qint64 row) const
{
    return entityName(rowEntity(row));
}

// --- Selection ---

void VKTTagDocumentTableArea::redrawCell(qint64 row, qint64 column)
{
    if (!m_tableView || !CellFormat::isCellInGrid(row, column, m_numberOfRows, m_numberOfColumns))
        return;
    m_tableView->reloadDataForRowIndexes(Platform::IndexSet(row), Platform::IndexSet(column));
}

// Clicks, arrow moves and row selection changes all come through here. The early return stops
// repeated notifications when the same cell is reported twice, for instance by the click action
// and by selectionDidChange().
void VKTTagDocumentTableArea::changeSelectedRow(qint64 row, qint64 column)
{
    if (row == m_selectedRow && column == m_selectedColumn)
        return;
    const qint64 oldRow = m_selectedRow;
    const qint64 oldColumn = m_selectedColumn;
    changeValueForKey(u"selectedRow"_s, [&] { m_selectedRow = row; });
    changeValueForKey(u"selectedColumn"_s, [&] { m_selectedColumn = column; });
    // Both members already hold the new selection at this point. willDisplayCell() compares
    // against them, so the old cell is redrawn as unselected and the new one as selected.
    redrawCell(oldRow, oldColumn);
    if (CellFormat::isCellInGrid(row, column, m_numberOfRows, m_numberOfColumns)) {
        redrawCell(row, column);
        QPointer<VKTTagDocumentTableArea> weak(this);
        // The delayed call reads the selection as it is 300 ms later and not the cell passed in
        // here. After several quick moves, the pending calls therefore all aim at the latest cell
        // and do not scroll through the earlier ones.
        QTimer::singleShot(300, this, [weak] {
            if (weak)
                weak->scrollToSelectedCell();
        });
    }
}

// Checks the grid again, because the table may have been replaced or covered since the timer was
// started.
void VKTTagDocumentTableArea::scrollToSelectedCell()
{
    if (!m_tableView
        || !CellFormat::isCellInGrid(m_selectedRow, m_selectedColumn, m_numberOfRows,
                                     m_numberOfColumns))
        return;
    const QRectF frame
        = m_tableView->frameOfCellAtColumn(m_selectedColumn, m_selectedRow).toQRectF();
    // A cell that is fully visible is left where it is, so that selecting it does not move the
    // table. A partly hidden one is scrolled into view.
    if (m_tableView->visibleRect().toQRectF().contains(frame))
        return;
    m_tableView->scrollRowToVisible(m_selectedRow);
    m_tableView->scrollTo(m_tableView->model()->index(int(m_selectedRow), int(m_selectedColumn)),
                          QAbstractItemView::EnsureVisible);
}

// Negative values mean that the click did not hit a cell; the selection then stays unchanged.
void VKTTagDocumentTableArea::clickedCell()
{
    if (!m_tableView)
        return;
    const qint64 row = m_tableView->clickedRow();
    const qint64 column = m_tableView->clickedColumn();
    if (row >= 0 && column >= 0)
        changeSelectedRow(row, column);
}

// Moves within the selected row and beeps at the edge without changing anything. The row is passed
// on unchanged.
void VKTTagDocumentTableArea::moveLeft()
{
    if (!CellFormat::canMoveLeft(m_selectedColumn)) {
        Platform::Application::shared().beep();
        return;
    }
    changeSelectedRow(m_selectedRow, m_selectedColumn - 1);
}

void VKTTagDocumentTableArea::moveRight()
{
    if (!CellFormat::canMoveRight(m_selectedColumn, m_numberOfColumns)) {
        Platform::Application::shared().beep();
        return;
    }
    changeSelectedRow(m_selectedRow, m_selectedColumn + 1);
}

// --- Data source and delegate ---

qint64 VKTTagDocumentTableArea::numberOfRowsInTableView(Platform::TableView *)
{
    return qint64(m_numberOfRows);
}

// For the headings table the value is a title; for the values table it is a result looked up by
// column position and row. Totals cells take the same path as the others there, with no special
// case. An empty result gives an invalid QVariant.
QVariant VKTTagDocumentTableArea::objectValueForTableColumn(Platform::TableView *tableView,
                                                            Platform::TableColumn *column,
                                                            qint64 row)
{
    if (!m_table)
        return {};
    if (tableView == m_headerTableView) {
        if (column->identifier() != TagDocumentHeaderIdentifier)
            return {};
        if (isTotalsRow(row))
            return QVariant::fromValue(totalsTitle());
        VKTEntity *entity = rowEntity(row);
        if (!entity)
            return {};
        return QVariant::fromValue(
            VKTEntityView::attributedTitleForEntity(entity, true, true, true, false));
    }
    const std::optional<VKTTagDocumentTableCellValue> value
        = m_table->resultForColumn(tableView->indexOfColumn(column), row, m_options->orientation());
    return value ? QVariant::fromValue(*value) : QVariant();
}

// A column has one data cell, which is reused for its rows. Everything that depends on the row
// must therefore be set on each call, including the off state, or a row would show the background,
// suffixes or selection of the one drawn before it.
void VKTTagDocumentTableArea::willDisplayCell(Platform::TableView *tableView,
                                              Platform::TextFieldCell *cell,
                                              Platform::TableColumn *column, qint64 row)
{
    cell->setHighlighted(false);
    cell->setBackgroundStyle(Platform::CellBackgroundStyleNormal);
    if (tableView == m_headerTableView) {
        auto *headerCell = dynamic_cast<VKTSecondaryAnalysisTableHeaderCell *>(cell);
        if (!headerCell)
            return;
        headerCell->setDrawsBackground(isTotalsRow(row));
        headerCell->setBackgroundColor(VKTInterfaceColor::analysisTableTotalsBackground());
        // Null for the totals row or when extended headers are off; both suffixes are then cleared
        // and their widths set to 0.
        VKTEntity *entity = m_options->showsExtendedHeaders() ? rowEntity(row) : nullptr;
        const Platform::AttributedString suffix1
            = entity ? suffix1ForEntity(entity) : Platform::AttributedString();
        const Platform::AttributedString suffix2
            = entity ? suffix2ForEntity(entity) : Platform::AttributedString();
        headerCell->suffix1TextFieldCell()->setObjectValue(QVariant::fromValue(suffix1));
        headerCell->suffix2TextFieldCell()->setObjectValue(QVariant::fromValue(suffix2));
        // A row with no first suffix reserves no space for it, even if groups elsewhere in the
        // table do have one.
        headerCell->setSuffix1Width(suffix1.length() > 0 ? m_maxSuffix1Width : 0);
        headerCell->setSuffix2Width(suffix2.length() > 0 ? m_maxSuffix2Width : 0);
        return;
    }
    auto *valueCell = dynamic_cast<VKTTagDocumentTableCell *>(cell);
    if (!valueCell)
        return;
    const qint64 index = tableView->indexOfColumn(column);
    valueCell->setFlags({
        m_options->absoluteFrequencies(),
        m_options->rowRelativeFrequencies(),
        m_options->columnRelativeFrequencies(),
        m_options->tableRelativeFrequencies(),
        m_options->normalizeCounts(),
        m_options->binarizeCounts(),
    });
    // The selected cell is marked from the area's own row and column, since the table view's
    // selection covers whole rows. Native highlighting is switched off above for that reason.
    valueCell->setSelected(row == m_selectedRow && index == m_selectedColumn);
    valueCell->setTotal(isTotalsColumn(index) || isTotalsRow(row));
}

QString VKTTagDocumentTableArea::toolTipForCell(Platform::TableView *tableView,
                                                Platform::TableColumn *column, qint64 row)
{
    if (tableView == m_headerTableView)
        return isTotalsRow(row) ? totalsToolTip() : nameForEntityInRow(row);
    if (!m_table || !column)
        return {};
    const qint64 index = tableView->indexOfColumn(column);
    const quint64 orientation = m_options->orientation();
    Platform::ManagedObjectContext *context = m_context.get();
    VKTEntity *document = m_table->documentObjectForColumn(index, row, orientation, context);
    VKTEntity *tag = m_table->tagObjectForColumn(index, row, orientation, context);
    // An ordinary cell has both entities and shows both names, document first in either
    // orientation. If just one is found, its name alone is shown, and if neither is, the tooltip
    // is empty.
    if (document && tag)
        return u"%1 \u2014 %2"_s.arg(document->name(), tag->name());
    return entityName(document ? document : tag);
}

// Takes the row from the values table, whichever table sent the change, and keeps the selected
// column. A negative row, meaning no selection, becomes NotFound.
void VKTTagDocumentTableArea::selectionDidChange(Platform::TableView *)
{
    if (m_tableView)
        changeSelectedRow(m_tableView->selectedRow() < 0 ? NotFound : m_tableView->selectedRow(),
                          m_selectedColumn);
}

// The same row view serves all rows. It stays owned by the area, so the caller must not delete it.
Platform::TableRowView *VKTTagDocumentTableArea::rowViewForRow(Platform::TableView *, qint64)
{
    return m_rowView.get();
}

// Fits to the header cell, not to the values below it, within the column's minimum and maximum
// width. An index with no column gives 0.
double VKTTagDocumentTableArea::sizeToFitWidthOfColumn(Platform::TableView *tableView, qint64 index)
{
    Platform::TableColumn *column = tableView->tableColumns().value(index);
    if (!column)
        return 0;
    return CellFormat::fittedColumnWidth(column->headerCell()->cellSize().width, column->minWidth(),
                                         column->maxWidth());
}
