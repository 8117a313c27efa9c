/*
 * Shows a code co-occurrence table as two table views side by side, row headings on the left and
 * values on the right, with a placeholder over both when there is nothing to show. Everything on
 * screen comes from the stored table, the options (orientation, extended headers) and the tags
 * looked up in the object context. updateView turns these into columns, header heights and the row
 * and column counts that the data source and selection methods then rely on. Setters work before
 * the view exists: they store the value, and loadView or viewDidInstall applies it later. The
 * selected cell belongs to the area, not to the table views, and is published through observable
 * keys.
 */
#include "AnalysisTablesUI/VKTTagCooccurrenceTableArea.h"

#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"
#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTablesUI/AnalysisTablesUILogging.h"
#include "AnalysisTablesUI/VKTAnalysisTableViewSupport_p.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableCell.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Tables/VKTAnalysisTableHeaderCell.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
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
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTTag+VKTView.h"
#include "ProjectController/VKTProjectController.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace VKTAnalysisTableViewSupport;

namespace {

const QString HeaderColumnIdentifier = u"VKTTagCooccurrenceColumnHeader"_s;
// Each token holds its own address, which makes the two distinct. Observations under
// InstallContext last while the view is installed, those under ViewContext as long as the view is
// loaded, so either group can be removed without touching the other.
const void *const InstallContext = &InstallContext;
const void *const ViewContext = &ViewContext;

// Hands its argument back so that the null check can stand inside the constructor's initializer
// list, where a statement cannot.
VKTProjectController *requiredCooccurrenceController(VKTProjectController *controller)
{
    TAVREL_ASSERT(controller != nullptr, Platform::invalidParameterMessage("projectController"));
    return controller;
}

} // namespace

const Platform::ObjectClass &VKTTagCooccurrenceTableArea::staticObjectClass()
{
    using A = VKTTagCooccurrenceTableArea;
    // Built once, at the first call. The key strings must stay the same as those passed to
    // changeValueForKey in the setters and in changeSelectedRow, or observers would be bound to a
    // key that is not announced.
    static const auto info
        = Platform::ObjectClass::Builder<A>(u"VKTTagCooccurrenceTableArea"_s)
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

VKTTagCooccurrenceTableArea::VKTTagCooccurrenceTableArea(VKTProjectController *projectController)
    : m_projectController(requiredCooccurrenceController(projectController))
    , m_context(projectController->managedObjectContext())
    , m_options(std::make_shared<VKTTagCooccurrenceTableOptions>())
    , m_rowView(std::make_unique<UnhighlightedRowView>())
{
    setMinSize(QSizeF(260, 80));
}

VKTTagCooccurrenceTableArea::~VKTTagCooccurrenceTableArea()
{
    // Removes both groups, since the area may be destroyed without viewWillUninstall or
    // viewWillUnload having run first.
    WZObservations::removeAllObservationsForContext(this, InstallContext);
    WZObservations::removeAllObservationsForContext(this, ViewContext);
}

void VKTTagCooccurrenceTableArea::setTagCooccurrenceTable(
    const std::shared_ptr<const VKTTagCooccurrenceTable> &table)
{
    // Compares pointers, not contents: handing in the same table object again does nothing, even
    // if its contents were to differ.
    if (table == m_table)
        return;
    m_table = table;
    // Without an installed view the table is only kept; viewDidInstall runs updateView and picks
    // it up.
    if (m_installed)
        updateView();
}

void VKTTagCooccurrenceTableArea::setOptions(
    const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options)
{
    // Null is refused because updateView, rowTag and others dereference m_options without a check.
    // The constructor supplies a default object, so the pointer is set from the start.
    if (!options || options == m_options)
        return;
    // The observations exist only while there is a table view, so its presence tells whether the
    // old options must be let go and the new ones observed. Before loadView the options are merely
    // stored.
    const bool observed = m_tableView != nullptr;
    if (observed)
        WZObservations::removeAllObservationsForContext(this, ViewContext);
    m_options = options;
    if (observed) {
        QPointer<VKTTagCooccurrenceTableArea> weak(this);
        const auto equal = Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck);
        // These two options change the headers or swap rows with columns, so the columns must be
        // rebuilt through updateView.
        WZObservations::addObservationWithObject(
            this, m_options.get(), QStringList { u"showsExtendedHeaders"_s, u"orientation"_s },
            equal,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak)
                    weak->updateView();
            },
            ViewContext);
        // These two options leave columns, headings and row counts as they are, so reloading the
        // value table is enough and the heading table is left alone.
        WZObservations::addObservationWithObject(
            this, m_options.get(), QStringList { u"showsCounts"_s, u"showsCoefficients"_s }, equal,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak && weak->m_tableView)
                    weak->m_tableView->reloadData();
            },
            ViewContext);
        updateView();
    }
}

// --- Placeholder: the view's copy follows the area's for as long as the view lives ---

void VKTTagCooccurrenceTableArea::setPlaceholderImage(const QPixmap &image)
{
    // The image is kept in the area as well, because loadView copies it into each placeholder view
    // it makes. The other placeholder and progress setters follow the same pattern.
    m_placeholderImage = image;
    if (m_placeholderView)
        m_placeholderView->setImage(image);
}

void VKTTagCooccurrenceTableArea::setPlaceholderString(const QString &string)
{
    // The assignment runs inside changeValueForKey so that observers of the key are told of it;
    // the view's copy is updated afterwards.
    changeValueForKey(u"placeholderString"_s, [&] { m_placeholderString = string; });
    if (m_placeholderView)
        m_placeholderView->setString(string);
}

void VKTTagCooccurrenceTableArea::setPlaceholderSecondaryString(const QString &string)
{
    changeValueForKey(u"placeholderSecondaryString"_s,
                      [&] { m_placeholderSecondaryString = string; });
    if (m_placeholderView)
        m_placeholderView->setSecondaryString(string);
}

void VKTTagCooccurrenceTableArea::setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets)
{
    m_placeholderEdgeInsets = insets;
    if (m_placeholderView)
        m_placeholderView->setEdgeInsets(insets);
}

void VKTTagCooccurrenceTableArea::setProgressIndeterminate(bool indeterminate)
{
    changeValueForKey(u"progressIndeterminate"_s, [&] { m_progressIndeterminate = indeterminate; });
    if (m_placeholderView)
        m_placeholderView->setProgressIndeterminate(indeterminate);
}

void VKTTagCooccurrenceTableArea::setProgress(double progress)
{
    changeValueForKey(u"progress"_s, [&] { m_progress = progress; });
    if (m_placeholderView)
        m_placeholderView->setProgress(progress);
}

void VKTTagCooccurrenceTableArea::setShowProgress(bool show)
{
    changeValueForKey(u"showProgress"_s, [&] { m_showProgress = show; });
    if (m_placeholderView)
        m_placeholderView->setShowProgress(show);
}

// --- View ---

void VKTTagCooccurrenceTableArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->setBackgroundColor(VKTInterfaceColor::analysisTableBackground());
    const QRectF bounds(0, 0, 200, 200);

    auto *header = new VKTTableView;
    header->setObjectName(u"TagCooccurrenceHeaderTable"_s);
    header->setRowHeight(24);
    header->setGridStyleMask(Platform::TableViewSolidHorizontalGridLine);
    header->setGridColor(VKTInterfaceColor::analysisTableGrid());
    header->setAllowsMultipleSelection(false);
    header->setAllowsEmptySelection(true);
    header->setFrameShape(QFrame::NoFrame);
    header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its vertical position follows the value table's.
    header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Base, VKTInterfaceColor::analysisTableHeaderBackground());
    header->setPalette(headerPalette);
    // Must be set before the column is made below, since tableColumnWithAttributedTitle picks the
    // table through this member and dereferences it.
    m_headerTableView = header;
    Platform::TableColumn *headerColumn
        = tableColumnWithAttributedTitle({}, {}, QString(), HeaderColumnIdentifier);
    Q_UNUSED(headerColumn);

    auto *values = new VKTTableView;
    values->setObjectName(u"TagCooccurrenceValueTable"_s);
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
    QPointer<VKTTagCooccurrenceTableArea> weak(this);
    // A click supplies both row and column, whereas selectionDidChange learns only the row from
    // the table; this action is what lets a click move the selected column.
    values->setAction([weak](Platform::TableView *) {
        if (weak)
            weak->clickedCell();
    });
    m_tableView = values;

    // The two scroll together vertically.
    QObject::connect(values->verticalScrollBar(), &QScrollBar::valueChanged,
                     header->verticalScrollBar(), &QScrollBar::setValue);
    // Connecting both directions does not loop: a scroll bar emits valueChanged only when its
    // value really changes, so the echo of a value already set ends there.
    QObject::connect(header->verticalScrollBar(), &QScrollBar::valueChanged,
                     values->verticalScrollBar(), &QScrollBar::setValue);
    // A double click on a header's resize handle sets that column to the width
    // sizeToFitWidthOfColumn gives, which stays tied to the column's own minimum and maximum.
    QObject::connect(
        values->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
        [weak](int section) {
            if (!weak || !weak->m_tableView)
                return;
            Platform::TableColumn *column = weak->m_tableView->tableColumns().value(section);
            if (column)
                column->setWidth(weak->sizeToFitWidthOfColumn(weak->m_tableView, section));
        });
    // Qt delivers key events to the table widget itself but mouse and tool tip events to its
    // viewport, hence a filter on each.
    values->installEventFilter(new TableEvents<VKTTagCooccurrenceTableArea>(this, values, values));
    values->viewport()->installEventFilter(
        new TableEvents<VKTTagCooccurrenceTableArea>(this, values, values));
    header->viewport()->installEventFilter(
        new TableEvents<VKTTagCooccurrenceTableArea>(this, header, header));

    // The heading pane is held between 160 and 500, while the value pane starts at 60 and has no
    // upper bound, so extra width beyond the heading's limit goes to the values.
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
    header->resize(160, int(bounds.height()));
    m_splitView = split;
    layout->addWidget(split, 0, 0);

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(bounds), root);
    placeholder->setImage(m_placeholderImage);
    placeholder->setString(m_placeholderString);
    placeholder->setSecondaryString(m_placeholderSecondaryString);
    placeholder->setEdgeInsets(m_placeholderEdgeInsets);
    placeholder->setProgressIndeterminate(m_progressIndeterminate);
    placeholder->setProgress(m_progress);
    placeholder->setShowProgress(m_showProgress);
    m_placeholderView = placeholder;
    // Shares grid cell 0, 0 with the split view, so the two overlap exactly. Raising it puts it on
    // top, and updateView and showPlaceholder decide which of them is seen.
    layout->addWidget(placeholder, 0, 0);
    placeholder->raise();
    setView(root);

    header->setDataSource(this);
    header->setDelegate(this);
    values->setDataSource(this);
    values->setDelegate(this);

    // The options' observations, from here on for the view's life.
    auto options = m_options;
    // setOptions returns early when given the object already in place, so the member is cleared
    // first. The local copy keeps the options alive meanwhile. As m_tableView is set by now, the
    // call adds the observations and runs the first updateView.
    m_options = nullptr;
    setOptions(options);
}

void VKTTagCooccurrenceTableArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    // Set before updateView and the observations, because setTagCooccurrenceTable and the timer of
    // scheduleUpdate act only on an installed view.
    m_installed = true;
    if (m_splitView)
        m_splitView->adjustSubviews();
    observeTableUpdates(this, m_context.get(), InstallContext);
    // Catches up with a table that was set while the view was not installed, and clears an update
    // request left pending from that time.
    updateView();
}

void VKTTagCooccurrenceTableArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    m_installed = false;
    WZObservations::removeAllObservationsForContext(this, InstallContext);
}

void VKTTagCooccurrenceTableArea::viewWillUnload()
{
    // The options may outlive the view, so their observations end before the tables are detached
    // and can no longer call into them.
    WZObservations::removeAllObservationsForContext(this, ViewContext);
    detachTables({ m_tableView.data(), m_headerTableView.data() });
    VKTArea::viewWillUnload();
}

bool VKTTagCooccurrenceTableArea::showsTable() const
{
    return isTableShown(m_splitView, m_placeholderView);
}

void VKTTagCooccurrenceTableArea::showPlaceholder()
{
    // Zero counts keep the rest consistent with an empty display: the data source reports no rows
    // and isCellInGrid is asked about an empty grid. The selected row and column are left as they
    // were.
    m_queriedHeaderNumbers.clear();
    m_numberOfColumns = 0;
    m_numberOfRows = 0;
    coverWithPlaceholder({ m_tableView.data(), m_headerTableView.data() }, m_splitView,
                         m_placeholderView);
}

void VKTTagCooccurrenceTableArea::scheduleUpdate()
{
    // Several requests before the event loop runs again lead to one update: the first starts the
    // timer and the others see the flag and return.
    if (m_updatePending)
        return;
    m_updatePending = true;
    QPointer<VKTTagCooccurrenceTableArea> weak(this);
    QTimer::singleShot(0, this, [weak] {
        // The flag is checked again because a direct updateView in the meantime clears it, and the
        // queued one would then repeat the work. If the view has been uninstalled, the flag stays
        // set until viewDidInstall runs updateView.
        if (weak && weak->m_updatePending && weak->m_installed)
            weak->updateView();
    });
}

void VKTTagCooccurrenceTableArea::updateView()
{
    m_updatePending = false;
    // While the project closes, the display is left as it stands and no tags are fetched from the
    // context.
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
    const quint64 orientation = m_options->orientation();
    const QList<VKTTag *> columnTags
        = m_table->columnTagsWithOrientation(orientation, m_context.get());
    const QList<VKTTag *> rowTags = m_table->rowTagsWithOrientation(orientation, m_context.get());
    // Cells are addressed by index, so the tag lists must be as long as the table's counts. If,
    // say, the table has 5 columns but only 4 tags come back, headings would no longer line up
    // with results, and the placeholder is shown instead.
    if (columnTags.size() != m_table->numberOfColumnsWithOrientation(orientation)
        || rowTags.size() != m_table->numberOfRowsWithOrientation(orientation)) {
        showPlaceholder();
        return;
    }

    const bool extended = m_options->showsExtendedHeaders();
    QList<Platform::TableColumn *> columns;
    for (VKTTag *tag : columnTags) {
        // Columns are identified by the tag's UUID, not its position or name. A column that
        // already exists is found again and only gets a new title, so a width the user has set
        // survives the update.
        columns.append(tableColumnWithAttributedTitle(
            VKTEntityView::attributedTitleForEntity(tag, true, true, true, false),
            extended ? suffixForTag(tag) : Platform::AttributedString(), tag->name(),
            uuidString(tag)));
    }
    // Drops the columns whose tag is no longer a column, for instance those of the former
    // orientation after rows and columns were swapped.
    for (Platform::TableColumn *column : m_tableView->tableColumns()) {
        if (!columns.contains(column))
            m_tableView->removeTableColumn(column);
    }
    // Every column is in the table already; out of order, they are put back in order, each
    // with its width.
    if (m_tableView->tableColumns() != columns) {
        // New columns are added at the end, so order can be lost: with A and C present and A, B, C
        // wanted, the table holds A, C, B at this point. All three are taken out and added again
        // in the wanted order. The vector owns them in between, which keeps the raw pointers in
        // columns valid.
        std::vector<std::unique_ptr<Platform::TableColumn>> taken;
        for (Platform::TableColumn *column : columns)
            taken.push_back(m_tableView->removeTableColumn(column));
        for (std::unique_ptr<Platform::TableColumn> &column : taken)
            m_tableView->addTableColumn(std::move(column));
    }

    // Both tables get the same header height; otherwise the row headings would sit higher or lower
    // than the rows of values beside them.
    const double height = VKTTagCooccurrenceCellFormat::headerHeight(extended);
    VKTAnalysisTableHeaderAdditions::updateAnalysisTableHeaderWithHeight(
        *m_tableView, height, VKTInterfaceColor::analysisTableHeaderBackground());
    VKTAnalysisTableHeaderAdditions::updateAnalysisTableHeaderWithHeight(
        *m_headerTableView, height, VKTInterfaceColor::analysisTableHeaderBackground());

    // The counts come before the next calls because fitSuffixColumn loops over m_numberOfRows and
    // the reloads ask numberOfRowsInTableView, which returns it.
    m_numberOfColumns = quint64(columnTags.size());
    m_numberOfRows = quint64(rowTags.size());
    fitSuffixColumn();
    m_headerTableView->reloadData();
    m_tableView->reloadData();
    m_splitView->setHidden(false);
    m_placeholderView->setHidden(true);
    // Comes last since queriedHeaderNumbers reads the new counts and returns an empty list unless
    // the table is shown, which the two lines above bring about.
    m_queriedHeaderNumbers = queriedHeaderNumbers();
}

QList<qint64> VKTTagCooccurrenceTableArea::queriedHeaderNumbers() const
{
    if (!m_table || !m_options->showsExtendedHeaders() || !showsTable())
        return {};
    // Column numbers come first, then row numbers: 2 columns and 3 rows give 5 entries, with the
    // first row at index 2. A missing tag counts as -1 to keep its place and to differ from a tag
    // with a groundedness of 0.
    QList<qint64> numbers;
    const auto add
        = [&](VKTTag *tag) { numbers.append(tag ? qint64(VKTTagView::groundedness(*tag)) : -1); };
    for (quint64 column = 0; column < m_numberOfColumns; ++column)
        add(columnTag(qint64(column)));
    for (quint64 row = 0; row < m_numberOfRows; ++row)
        add(rowTag(qint64(row)));
    return numbers;
}

Platform::AttributedString VKTTagCooccurrenceTableArea::suffixForTag(VKTTag *tag) const
{
    if (!tag)
        return {};
    return suffixWithIcon(u"VKTNewIcon_Quotation_Generic"_s,
                          qint64(VKTTagView::groundedness(*tag)));
}

Platform::TableColumn *VKTTagCooccurrenceTableArea::tableColumnWithAttributedTitle(
    const Platform::AttributedString &title, const Platform::AttributedString &additional,
    const QString &toolTip, const QString &identifier)
{
    TAVREL_ASSERT(!identifier.isEmpty(), Platform::invalidParameterMessage("identifier"));
    // The reserved identifier selects the heading table and its cell type; any other identifier is
    // taken as a column of the value table.
    const bool isHeader = identifier == HeaderColumnIdentifier;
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
        if (isHeader) {
            // Drawn in the background's colour, the separator does not show.
            headerCell->setSeparatorColor(VKTInterfaceColor::analysisTableHeaderBackground());
            auto cell = std::make_unique<VKTSecondaryAnalysisTableHeaderCell>();
            drawsPicturesInPoints(*cell);
            drawsPicturesInPoints(*cell->suffix1TextFieldCell());
            cell->setEditable(false);
            cell->setAlignment(Platform::TextAlignment::Center);
            cell->setUsesSingleLineMode(true);
            cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
            cell->setWraps(false);
            cell->setControlSize(Platform::ControlSize::Small);
            made->setDataCell(std::move(cell));
            // The heading column resizes along with its table, while the value columns below
            // change width only by the user's hand or from code.
            made->setResizingMask(Platform::TableColumn::AutoresizingMask);
        } else {
            auto cell = std::make_unique<VKTTagCooccurrenceTableCell>(QString());
            cell->setEditable(false);
            cell->setAlignment(Platform::TextAlignment::Center);
            cell->setUsesSingleLineMode(true);
            cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
            cell->setWraps(false);
            cell->setControlSize(Platform::ControlSize::Small);
            made->setDataCell(std::move(cell));
            made->setResizingMask(Platform::TableColumn::UserResizingMask);
        }
        // The table takes ownership of the column; the pointer it returns is what the caller may
        // go on using until the column is removed.
        made->setHeaderCell(std::move(headerCell));
        made->setMinWidth(60);
        made->setMaxWidth(500);
        made->setWidth(120);
        column = table->addTableColumn(std::move(made));
    }
    // Runs for found columns as well as new ones, so a renamed tag or a change of the extended
    // headers reaches a column that is being reused.
    column->headerCell()->setObjectValue(QVariant::fromValue(title));
    column->setHeaderToolTip(toolTip);
    if (auto *cell = dynamic_cast<VKTAnalysisTableHeaderCell *>(column->headerCell()))
        cell->vkt_additionalTextFieldCell()->setObjectValue(QVariant::fromValue(additional));
    return column;
}

void VKTTagCooccurrenceTableArea::fitSuffixColumn()
{
    // Without extended headers no suffix is drawn, and a width of 0 reserves no room for it.
    if (!m_options->showsExtendedHeaders() || !m_table) {
        m_maxSuffixWidth = 0;
        return;
    }
    // The widest suffix of all rows sets one common width, which willDisplayCell gives to each
    // heading that has a suffix, so that the numbers line up from row to row.
    double widest = 0;
    for (quint64 row = 0; row < m_numberOfRows; ++row)
        if (VKTTag *tag = rowTag(qint64(row)))
            widest = std::max(widest,
                              suffixWidth(u"VKTNewIcon_Quotation_Generic"_s,
                                          qint64(VKTTagView::groundedness(*tag))));
        else
            widest = std::max(widest, suffixWidth(QString(), std::nullopt));
    m_maxSuffixWidth = VKTTagCooccurrenceCellFormat::suffixColumnWidth(widest, true);
}

VKTTag *VKTTagCooccurrenceTableArea::rowTag(qint64 row) const
{
    // Null without a table. The row is counted in the current orientation, so the same index can
    // name another tag once the orientation changes.
    return m_table ? m_table->tagForRow(row, m_options->orientation(), m_context.get()) : nullptr;
}

VKTTag *VKTTagCooccurrenceTableArea::columnTag(qint64 column) const
{
    return m_table ? m_table->tagForColumn(column, m_options->orientation(), m_context.get())
                   : nullptr;
}

// --- Selection ---

void VKTTagCooccurrenceTableArea::redrawCell(qint64 row, qint64 column)
{
    // The grid check lets callers pass any position, such as the old selection when there was none
    // or when the table has since become smaller.
    if (!m_tableView
        || !VKTTagCooccurrenceCellFormat::isCellInGrid(row, column, m_numberOfRows,
                                                       m_numberOfColumns))
        return;
    m_tableView->reloadDataForRowIndexes(Platform::IndexSet(row), Platform::IndexSet(column));
}

void VKTTagCooccurrenceTableArea::changeSelectedRow(qint64 row, qint64 column)
{
    if (row == m_selectedRow && column == m_selectedColumn)
        return;
    const qint64 oldRow = m_selectedRow;
    const qint64 oldColumn = m_selectedColumn;
    // The row is assigned before the column, so while selectedRow changes, selectedColumn still
    // has its old value. A move from cell 1, 1 to 2, 3 passes through 2, 1.
    changeValueForKey(u"selectedRow"_s, [&] { m_selectedRow = row; });
    changeValueForKey(u"selectedColumn"_s, [&] { m_selectedColumn = column; });
    // Redrawn only after both members have changed, because willDisplayCell compares each cell
    // with them to decide whether it is drawn as selected.
    redrawCell(oldRow, oldColumn);
    if (VKTTagCooccurrenceCellFormat::isCellInGrid(row, column, m_numberOfRows,
                                                   m_numberOfColumns)) {
        redrawCell(row, column);
        QPointer<VKTTagCooccurrenceTableArea> weak(this);
        // The scroll is delayed by 300 ms and reads the selection when it fires, so after several
        // quick moves each pending timer goes to the latest cell, not to the one it was started
        // for.
        QTimer::singleShot(300, this, [weak] {
            if (weak)
                weak->scrollToSelectedCell();
        });
    }
}

void VKTTagCooccurrenceTableArea::scrollToSelectedCell()
{
    // Checked again here because the table may have been emptied or reduced between the selection
    // and the timer.
    if (!m_tableView
        || !VKTTagCooccurrenceCellFormat::isCellInGrid(m_selectedRow, m_selectedColumn,
                                                       m_numberOfRows, m_numberOfColumns))
        return;
    const QRectF frame
        = m_tableView->frameOfCellAtColumn(m_selectedColumn, m_selectedRow).toQRectF();
    const QRectF visible = m_tableView->visibleRect().toQRectF();
    // A cell that is already fully in view causes no scrolling, which keeps the display still when
    // the user clicks on it.
    if (visible.contains(frame))
        return;
    m_tableView->scrollRowToVisible(m_selectedRow);
    const QModelIndex index
        = m_tableView->model()->index(int(m_selectedRow), int(m_selectedColumn));
    // The call above deals with the row alone; this one also brings the column into view.
    m_tableView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void VKTTagCooccurrenceTableArea::clickedCell()
{
    if (!m_tableView)
        return;
    const qint64 row = m_tableView->clickedRow();
    const qint64 column = m_tableView->clickedColumn();
    // A negative row or column means that the click hit no cell, and the selection stays.
    if (row >= 0 && column >= 0)
        changeSelectedRow(row, column);
}

void VKTTagCooccurrenceTableArea::moveLeft()
{
    // At the edge of the grid the selection stays and a beep answers. Otherwise only the column
    // changes, and changeSelectedRow does the redrawing and scrolling.
    if (!VKTTagCooccurrenceCellFormat::canMoveLeft(m_selectedColumn)) {
        Platform::Application::shared().beep();
        return;
    }
    changeSelectedRow(m_selectedRow, m_selectedColumn - 1);
}

void VKTTagCooccurrenceTableArea::moveRight()
{
    if (!VKTTagCooccurrenceCellFormat::canMoveRight(m_selectedColumn, m_numberOfColumns)) {
        Platform::Application::shared().beep();
        return;
    }
    changeSelectedRow(m_selectedRow, m_selectedColumn + 1);
}

// --- Data source and delegate ---

qint64 VKTTagCooccurrenceTableArea::numberOfRowsInTableView(Platform::TableView *)
{
    // Both tables get the same number, so each heading has its row of values and the linked scroll
    // bars cover the same rows.
    return qint64(m_numberOfRows);
}

QVariant VKTTagCooccurrenceTableArea::objectValueForTableColumn(Platform::TableView *tableView,
                                                                Platform::TableColumn *column,
                                                                qint64 row)
{
    if (!m_table)
        return {};
    if (tableView == m_headerTableView) {
        if (column->identifier() != HeaderColumnIdentifier)
            return {};
        return QVariant::fromValue(
            VKTEntityView::attributedTitleForEntity(rowTag(row), true, true, true, false));
    }
    // The column's position in the view serves as the column index of the results, which is why
    // updateView puts the columns in the order of the tags.
    return QVariant::fromValue(
        m_table->resultForColumn(tableView->indexOfColumn(column), row, m_options->orientation()));
}

void VKTTagCooccurrenceTableArea::willDisplayCell(Platform::TableView *tableView,
                                                  Platform::TextFieldCell *cell,
                                                  Platform::TableColumn *column, qint64 row)
{
    // A row the table has selected is drawn as any other (its texts are not turned white).
    cell->setHighlighted(false);
    cell->setBackgroundStyle(Platform::CellBackgroundStyleNormal);
    if (tableView == m_headerTableView) {
        auto *headerCell = dynamic_cast<VKTSecondaryAnalysisTableHeaderCell *>(cell);
        if (!headerCell)
            return;
        VKTTag *tag = m_options->showsExtendedHeaders() ? rowTag(row) : nullptr;
        const Platform::AttributedString suffix
            = tag ? suffixForTag(tag) : Platform::AttributedString();
        headerCell->suffix1TextFieldCell()->setObjectValue(QVariant::fromValue(suffix));
        // Without a suffix the width is 0, which leaves the whole cell to the title.
        headerCell->setSuffix1Width(suffix.length() > 0 ? m_maxSuffixWidth : 0);
        return;
    }
    auto *valueCell = dynamic_cast<VKTTagCooccurrenceTableCell *>(cell);
    if (!valueCell)
        return;
    // One data cell serves all rows of its column, so the mark has to be set for each cell drawn;
    // left out, it would carry over from the cell drawn before.
    valueCell->setSelected(row == m_selectedRow
                           && tableView->indexOfColumn(column) == m_selectedColumn);
    // Given at each drawing because setOptions can replace the options object after the cell was
    // made.
    valueCell->setOptions(m_options);
}

QString VKTTagCooccurrenceTableArea::toolTipForCell(Platform::TableView *tableView,
                                                    Platform::TableColumn *column, qint64 row)
{
    // Either tag may be null, and its name then becomes an empty string. The heading table shows
    // the row's name alone, the value table combines column and row.
    VKTTag *rowCode = rowTag(row);
    if (tableView == m_headerTableView)
        return rowCode ? rowCode->name() : QString();
    VKTTag *columnCode = column ? columnTag(tableView->indexOfColumn(column)) : nullptr;
    return VKTTagCooccurrenceCellFormat::cellToolTip(columnCode ? columnCode->name() : QString(),
                                                     rowCode ? rowCode->name() : QString());
}

void VKTTagCooccurrenceTableArea::selectionDidChange(Platform::TableView *)
{
    // The table knows only rows, so the column is kept: with cell 2, 3 selected, a change to row 5
    // gives cell 5, 3. A negative row becomes NotFound, which clears the row of the selection but
    // not its column.
    if (m_tableView)
        changeSelectedRow(m_tableView->selectedRow() < 0 ? NotFound : m_tableView->selectedRow(),
                          m_selectedColumn);
}

Platform::TableRowView *VKTTagCooccurrenceTableArea::rowViewForRow(Platform::TableView *, qint64)
{
    // The same object serves every row of both tables and stays owned by the area.
    return m_rowView.get();
}

double VKTTagCooccurrenceTableArea::sizeToFitWidthOfColumn(Platform::TableView *tableView,
                                                           qint64 index)
{
    // An index out of range gives a null column here, and the result is then 0.
    Platform::TableColumn *column = tableView->tableColumns().value(index);
    if (!column)
        return 0;
    // Only the header cell is measured; the values in the column do not affect the fitted width.
    const double titleWidth = column->headerCell()->cellSize().width;
    return VKTTagCooccurrenceCellFormat::fittedColumnWidth(titleWidth, column->minWidth(),
                                                           column->maxWidth());
}
