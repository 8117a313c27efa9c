/*
 * Shows one row per quotation and one check box column per code, while the ticks themselves live
 * in the shared assignments object and the boxes only mirror them. updateView rebuilds
 * m_quotations, the columns and the rows; it runs on load, on object changes in the original
 * code's context and when that code is forgotten. Clicks and keys both end in selectRow, which
 * edits the assignments through the tick rules and then re-reads only the affected rows. Row
 * numbers are indexes into m_quotations, so they are checked against that list before use.
 */
#include "CodingToolsUI/VKTSplitTagTableArea.h"

#include "CodingTools/VKTSplitTagAssignments.h"
#include "CodingToolsUI/VKTButtonTableHeaderCell.h"
#include "CodingToolsUI/VKTButtonTableHeaderView.h"
#include "CodingToolsUI/VKTSplitTagTableAreaDelegate.h"
#include "CodingToolsUI/VKTSplitTagTableView.h"
#include "Common/NSAttributedString+VKTAdditions.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/AttributedString.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Presentation/VKTQuotationSortableObject.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

namespace Tick = VKTSplitTagTickRules;

// translate() hands back the key itself when no translation is installed, so getting the key back
// means the English text has to be used; otherwise the user would read
// "loadView.placeholderView.string".
QString splitTableText(const char *key, const char *english)
{
    const QString text = QCoreApplication::translate("VKTSplitTagTableArea_", key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

void splitTableBeep()
{
    Platform::Application::shared().beep();
}

// Names of dynamic properties on each check box. A cell can be reused for another row, so its
// click handler looks up the current row and column here.
const char *const rowProperty = "VKTSplitTagRow";

// An icon lowered by 3 points, a space and the text.
Platform::AttributedString headerTitle(const QString &iconName, const QString &text)
{
    // At the header's text size: the named icons come larger.
    QImage icon = VKTEntityIcons::namedIcon(iconName);
    // Only shrinks: an icon 24 high becomes 12, one 10 high keeps its size, and a null image is
    // left alone.
    if (!icon.isNull() && icon.height() > 12)
        icon = icon.scaledToHeight(12, Qt::SmoothTransformation);
    Platform::AttributedString title = VKTEntityView::attributedStringWithImage(icon);
    // Has to run while the title holds nothing but the icon; text appended afterwards keeps the
    // normal baseline.
    title.addAttribute(Platform::BaselineOffsetAttributeName, -3.0,
                       Platform::Range { 0, title.length() });
    title.append(Platform::AttributedString(u" "_s + text));
    return title;
}
const char *const columnProperty = "VKTSplitTagColumn";

} // namespace

VKTSplitTagTableArea::VKTSplitTagTableArea(VKTTag *originalTag, VKTSplitTagAssignments *assignments,
                                           QObject *parent)
    : VKTArea({}, parent)
    , m_originalTag(originalTag)
    , m_assignments(assignments)
{
    TAVREL_PARAMETER_ASSERT(originalTag);
    TAVREL_PARAMETER_ASSERT(assignments);
    setMinSize(QSizeF(300, 50));
    setCollapsible(false);
    setActivatable(true);
}

VKTSplitTagTableArea::~VKTSplitTagTableArea()
{
    // A token of 0 means that nothing is registered, which is also the state viewWillUnload leaves
    // behind, so the observer is not removed twice.
    if (m_contextObservation)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObservation);
    // The table may already be gone with its view. If it still lives, it must lose its pointers to
    // this area before they dangle.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
        m_tableView->setKeyHandler({});
    }
}

QList<VKTQuotation *> VKTSplitTagTableArea::codedQuotations(VKTTag *tag)
{
    QList<VKTQuotation *> quotations;
    if (!tag || tag->isDeleted())
        return quotations;
    // The code's links themselves: the same quotations as its valid linked ones, read at once.
    QSet<VKTQuotation *> seen;
    for (VKTTagQuotationLink *link : tag->sortedLinksToQuotations()) {
        VKTQuotation *quotation = link && !link->isDeleted() ? link->target() : nullptr;
        // Two links can lead to the same quotation; the set lets only the first one through, so
        // links to A, B, A give two rows, not three.
        if (quotation && !quotation->isDeleted() && !seen.contains(quotation)) {
            seen.insert(quotation);
            quotations.append(quotation);
        }
    }
    // compare() is negative when the left one comes first. The strict "< 0" makes equal quotations
    // count as unordered, as std::sort requires.
    std::sort(quotations.begin(), quotations.end(),
              [](const VKTQuotation *left, const VKTQuotation *right) {
                  return VKTQuotationView::sortableObject(*left).compare(
                             VKTQuotationView::sortableObject(*right))
                      < 0;
              });
    return quotations;
}

Platform::AttributedString VKTSplitTagTableArea::headerTitleForCodeName(const QString &name)
{
    return VKTAdditions::vkt_attributedStringWithLineBreakMode(
        headerTitle(u"VKTNewIcon_Code"_s, name), Platform::LineBreakMode::ByTruncatingMiddle);
}

VKTSplitTagTableView *VKTSplitTagTableArea::tableView() const
{
    return m_tableView;
}

VKTPlaceholderView *VKTSplitTagTableArea::placeholderView() const
{
    return m_placeholderView;
}

void VKTSplitTagTableArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->resize(200, 200);
    root->setBackgroundColor(Qt::white);

    auto *table = new VKTSplitTagTableView(root);
    // One unit taller than the root. eventFilter repeats the same sum on each resize, so both
    // places have to change together.
    table->setGeometry(0, 0, root->width(), root->height() + 1);
    table->setObjectName(areaIdentifier().isEmpty() ? u"VKTSplitTagTable"_s : areaIdentifier());
    table->setAccessibleName(table->objectName());
    table->setFrameShape(QFrame::NoFrame);
    table->setRowHeight(16);
    table->setAlternatingRowColors(true);
    table->setAllowsMultipleSelection(true);
    table->setAllowsEmptySelection(false);
    // Lets viewForTableColumn get earlier cells back by column identifier, which is why it writes
    // row, column and tick anew each time.
    table->setUsesViewPool(true);
    // Digit keys follow the order of the code names, so a dragged column would no longer stand
    // where its digit suggests.
    table->horizontalHeader()->setSectionsMovable(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new VKTButtonTableHeaderView(table);
    const QPointer<VKTSplitTagTableArea> self(this);
    // If the area is gone the handler answers false, and the key gets the table's usual handling.
    table->setKeyHandler([self](QKeyEvent *event) { return self && self->keyDown(event); });
    // Set before the first makeTickColumn call, which measures the name with this table's header
    // font and falls back to a width of 80 without a table.
    m_tableView = table;

    auto codings = std::make_unique<Platform::TableColumn>(codingsColumn);
    const QString quotationTitle
        = splitTableText("loadTableColumnCodings.columnHeader.title", "Quotation");
    codings->setTitle(quotationTitle);
    codings->headerCell()->setObjectValue(
        QVariant::fromValue(headerTitle(u"VKTNewIcon_Quotation_Generic"_s, quotationTitle)));
    codings->setHeaderToolTip(
        splitTableText("loadTableColumnCodings.columnHeader.toolTip", "Quotation"));
    codings->setMinWidth(60);
    codings->setWidth(220);
    codings->setResizingMask(Platform::TableColumn::UserResizingMask);
    codings->setEditable(false);
    codings->setDataCell(std::make_unique<VKTCompactEntityTableCellView>());
    // The original code's column comes first and has no remove button; the quotations follow, and
    // updateView later appends the new codes behind these two.
    table->addTableColumn(makeTickColumn(originalTagColumn,
                                         m_originalTag ? m_originalTag->name() : QString(), false));
    table->addTableColumn(std::move(codings));
    table->setDelegate(this);
    table->setDataSource(this);

    m_placeholderView = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), root);
    m_placeholderView->setGeometry(root->rect());
    m_placeholderView->setString(splitTableText("loadView.placeholderView.string",
                                                "Code is not assigned to any quotations"));
    // No layout manages the table and the placeholder, so the root's resize events are watched to
    // size them by hand.
    root->installEventFilter(this);
    // Must precede the updateView call below, which does nothing as long as no view is loaded.
    setView(root);

    // Without a code or a context nothing is observed, and the table then changes only through
    // direct calls of updateView.
    if (Platform::ManagedObjectContext *context
        = m_originalTag ? m_originalTag->managedObjectContext() : nullptr) {
        // Matched by address: a later context at the address of a context that is gone (with
        // the code this area shows) must not reach it.
        const std::weak_ptr<Platform::ManagedObjectContext> observed = context->weak_from_this();
        // A context not held by a shared_ptr yields a weak pointer that is expired from the start.
        // Remembering this keeps its notifications from being dropped; for such a context only the
        // address counts.
        const bool tracked = !observed.expired();
        m_contextObservation = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, context,
            [self, observed, tracked](const Platform::Notification &) {
                if (self && !(tracked && observed.expired()))
                    self->updateView();
            },
            u"VKTSplitTagTableArea"_s);
    }
    updateView();
}

void VKTSplitTagTableArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_contextObservation)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObservation);
    // Marks the observer as removed for the destructor; loading the view again registers a new
    // one.
    m_contextObservation = 0;
}

bool VKTSplitTagTableArea::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        if (m_tableView)
            m_tableView->setGeometry(0, 0, view()->width(), view()->height() + 1);
        if (m_placeholderView)
            m_placeholderView->setGeometry(view()->rect());
    }
    // The event is only observed here, so the base class still decides whether it goes on to the
    // root.
    return VKTArea::eventFilter(watched, event);
}

std::unique_ptr<Platform::TableColumn>
VKTSplitTagTableArea::makeTickColumn(const QString &identifier, const QString &name, bool button)
{
    TAVREL_PARAMETER_ASSERT(!identifier.isEmpty());
    auto column = std::make_unique<Platform::TableColumn>(identifier);
    if (button) {
        auto cell = std::make_unique<VKTButtonTableHeaderCell>();
        const QPointer<VKTSplitTagTableArea> self(this);
        cell->setAction([self, identifier](QWidget *) {
            if (self)
                self->removeCode(identifier);
        });
        // The cell is exchanged before alignment, line breaking and title are set, since those go
        // to whichever header cell the column has at that moment.
        column->setHeaderCell(std::move(cell));
    }
    column->headerCell()->setAlignment(Platform::TextAlignment::Center);
    // A code's name too long for its column loses its middle: names of one stem stay apart.
    column->headerCell()->setLineBreakMode(Platform::LineBreakMode::ByTruncatingMiddle);
    column->setTitle(name);
    column->headerCell()->setObjectValue(QVariant::fromValue(headerTitleForCodeName(name)));
    column->setHeaderToolTip(name);
    column->setMinWidth(40);
    // Text width plus room for margins and, if present, the button, held between 40 and 80. With a
    // button, a name 30 wide gives 64, while one 70 wide gives 104 and is cut to 80. The user can
    // still widen the column.
    const double natural = m_tableView
        ? m_tableView->horizontalHeader()->fontMetrics().horizontalAdvance(name)
            + (button ? 34 : 20)
        : 80;
    column->setWidth(std::clamp(natural, 40.0, 80.0));
    column->setResizingMask(Platform::TableColumn::UserResizingMask);
    column->setEditable(false);
    return column;
}

void VKTSplitTagTableArea::updateView()
{
    // forgetOriginalTag can get here before the view exists; loadView fills the table later.
    if (!isViewLoaded() || !m_tableView)
        return;
    Platform::TableView *table = m_tableView;
    table->headerView()->viewport()->update();

    // Replaced before reloadData, because the row callbacks index this list and must not meet
    // quotations that have since been deleted.
    m_quotations = codedQuotations(m_originalTag);

    // The wanted columns; existing ones are moved, never made again, so their widths stay.
    QStringList wanted { originalTagColumn, codingsColumn };
    // A code named "Joy" gets the identifier "VKTSplitTagTableColumnTag:Joy". The name is the
    // column's identity, so a renamed new code loses its old column and gets a fresh one.
    for (const QString &name : m_assignments->tagNames())
        wanted.append(newTagColumnPrefix + name);
    for (Platform::TableColumn *column : table->tableColumns())
        if (!wanted.contains(column->identifier()))
            table->removeTableColumn(column);
    if (Platform::TableColumn *original = table->tableColumnWithIdentifier(originalTagColumn)) {
        const QString name
            = m_originalTag && !m_originalTag->isDeleted() ? m_originalTag->name() : QString();
        // The tool tip holds the plain full name, so it serves to detect a rename. Title, header
        // and tool tip are therefore always updated together; a deleted code leaves them empty.
        if (original->headerToolTip() != name) {
            original->setTitle(name);
            original->headerCell()->setObjectValue(
                QVariant::fromValue(headerTitleForCodeName(name)));
            original->setHeaderToolTip(name);
        }
    }
    // Names are only appended or removed, so adding the missing columns in order keeps the
    // table's order that of the names.
    for (const QString &identifier : std::as_const(wanted))
        if (!table->tableColumnWithIdentifier(identifier))
            table->addTableColumn(
                makeTickColumn(identifier, identifier.mid(newTagColumnPrefix.size()), true));

    // The selection is carried over by row number. With rows 1 and 4 selected and three quotations
    // left, only row 1 is selected again.
    const Platform::IndexSet selected = table->selectedRowIndexes();
    table->reloadData();
    if (!selected.isEmpty()) {
        Platform::IndexSet kept;
        selected.enumerateIndexes([&](qint64 row, bool *) {
            if (row < qint64(m_quotations.size()))
                kept.addIndex(row);
        });
        table->selectRowIndexes(kept, false);
    }
    m_placeholderView->setVisible(m_quotations.isEmpty());
    m_placeholderView->raise();
}

// Translates to the numbering of the tick rules, independent of positions in the table. With new
// codes "A" and "B", the identifier of "B" has index 1 and gives column 3.
qint64 VKTSplitTagTableArea::columnOfIdentifier(const QString &identifier) const
{
    if (identifier == originalTagColumn)
        return Tick::OriginalTagColumn;
    if (identifier == codingsColumn)
        return Tick::CodingsColumn;
    if (!identifier.startsWith(newTagColumnPrefix))
        return -1;
    const qsizetype index
        = m_assignments->tagNames().indexOf(identifier.mid(newTagColumnPrefix.size()));
    // A column can briefly outlive its name in the assignments; it then counts as no column.
    return index < 0 ? -1 : Tick::FirstNewTagColumn + index;
}

bool VKTSplitTagTableArea::valueForRow(qint64 row, qint64 column) const
{
    if (row < 0 || row >= m_quotations.size())
        return false;
    // Ticks are stored by the quotation's object ID, so they survive a change in the order or
    // number of rows.
    return Tick::value(*m_assignments, m_quotations.at(row)->objectID(), column);
}

void VKTSplitTagTableArea::selectRow(qint64 row, qint64 column, bool value)
{
    if (row < 0 || row >= m_quotations.size() || !Tick::isTickColumn(*m_assignments, column))
        return splitTableBeep();
    Platform::IndexSet rows(row);
    // With rows 2, 3 and 5 selected, a tick in row 3 applies to all three, while one in row 7
    // applies to row 7 alone and leaves the selection as it is.
    if (m_tableView && m_tableView->isRowSelected(row))
        rows = m_tableView->selectedRowIndexes();
    QList<Platform::ObjectID> targets;
    rows.enumerateIndexes([&](qint64 index, bool *) {
        if (index >= 0 && index < m_quotations.size())
            targets.append(m_quotations.at(index)->objectID());
    });
    Tick::setTick(*m_assignments, targets, column, value, m_mutuallyExclusive);
    // Reads back every tick column of these rows, not just the changed one, so anything the rules
    // did to neighbouring ticks shows as well.
    reloadTicksOfRows(rows);
}

void VKTSplitTagTableArea::reloadTicksOfRows(const Platform::IndexSet &rows)
{
    if (!m_tableView)
        return;
    // Only the changed rows: a tick in a long table repaints one row, not the table.
    rows.enumerateIndexes([&](qint64 row, bool *) {
        for (qint64 index = 0; index < m_tableView->numberOfColumns(); ++index) {
            // With false no cell is created: a row not shown yet has none and takes its tick from
            // the assignments in viewForTableColumn.
            QWidget *cell = m_tableView->viewAtColumn(index, row, false);
            auto *box = cell ? cell->findChild<QCheckBox *>() : nullptr;
            if (!box)
                continue;
            const bool on = valueForRow(
                row, columnOfIdentifier(m_tableView->tableColumns().at(index)->identifier()));
            // setChecked does not emit clicked, so this refresh cannot lead back into selectRow.
            if (box->isChecked() != on)
                box->setChecked(on);
        }
    });
}

void VKTSplitTagTableArea::removeCode(const QString &columnIdentifier)
{
    if (!columnIdentifier.startsWith(newTagColumnPrefix))
        return splitTableBeep();
    const QString name = columnIdentifier.mid(newTagColumnPrefix.size());
    if (!m_assignments->tagNames().contains(name) || !m_delegate)
        return splitTableBeep();
    // Nothing is removed here. The column stays until the name has left the assignments and
    // updateView runs.
    m_delegate->splitTagTableAreaDidRemoveTagName(this, name);
}

bool VKTSplitTagTableArea::keyDown(QKeyEvent *event)
{
    // VKTSplitTagTableView makes the same test, but this method is public and can be called
    // without it.
    if (!event || event->text().size() != 1 || event->modifiers() != Qt::NoModifier)
        return false;
    const std::optional<qint64> column = Tick::columnForKey(event->text());
    if (!column)
        return false;
    const qint64 row = m_tableView ? m_tableView->selectedRow() : -1;
    if (row < 0 || row >= m_quotations.size()) {
        splitTableBeep();
        // Counts as handled although nothing was ticked; otherwise the table would also act on the
        // key.
        return true;
    }
    // One value is worked out from a single row and then given to all selected rows, so mixed
    // ticks are brought into line instead of each being flipped.
    const bool value = Tick::valueForKey(*m_assignments, m_quotations.at(row)->objectID(), *column,
                                         m_mutuallyExclusive);
    // columnForKey sees only the character, not how many codes there are; selectRow checks that
    // the column exists and beeps if not.
    selectRow(row, *column, value);
    return true;
}

void VKTSplitTagTableArea::makeActive()
{
    VKTArea::makeActive();
    // The table needs the keyboard focus for Space and the digits to reach keyDown.
    if (m_tableView)
        m_tableView->setFocus(Qt::OtherFocusReason);
}

qint64 VKTSplitTagTableArea::numberOfRowsInTableView(Platform::TableView *)
{
    return m_quotations.size();
}

QVariant VKTSplitTagTableArea::objectValueForTableColumn(Platform::TableView *,
                                                         Platform::TableColumn *column, qint64 row)
{
    // Only the quotation column has an object value; the tick columns get their content as widgets
    // from viewForTableColumn.
    if (!column || row < 0 || row >= m_quotations.size() || column->identifier() != codingsColumn)
        return {};
    return VKTEntityView::titleForEntity(m_quotations.at(row));
}

void VKTSplitTagTableArea::willDisplayCell(Platform::TableView *, Platform::TextFieldCell *cell,
                                           Platform::TableColumn *column, qint64 row)
{
    auto *compact = dynamic_cast<VKTCompactEntityTableCellView *>(cell);
    if (!compact || !column || row < 0 || row >= m_quotations.size())
        return;
    VKTQuotation *quotation = m_quotations.at(row);
    // The column has one data cell for all its rows, so icon, number and name are all set each
    // time; one left out would still show the previous row's.
    compact->setIconImage(VKTEntityView::iconImageOfEntity(quotation));
    compact->setNumberObject(VKTEntityView::numberOfEntity(quotation));
    compact->setNameString(VKTEntityView::titleForEntity(quotation));
}

QWidget *VKTSplitTagTableArea::viewForTableColumn(Platform::TableView *tableView,
                                                  Platform::TableColumn *column, qint64 row)
{
    // Null for the quotation column leaves it to the data cell that willDisplayCell fills.
    if (!column || column->identifier() == codingsColumn || row < 0 || row >= m_quotations.size())
        return nullptr;
    QWidget *container = tableView->makeViewWithIdentifier(column->identifier());
    QCheckBox *box = container ? container->findChild<QCheckBox *>() : nullptr;
    if (!box) {
        container = new QWidget;
        Platform::TableView::setIdentifierOfView(container, column->identifier());
        auto *layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        box = new QCheckBox(container);
        box->setFixedSize(18, 18);
        QFont font = box->font();
        font.setPointSizeF(
            VKTEntityView::systemFontSizeForControlSize(VKTEntityView::ControlSizeSmall));
        box->setFont(font);
        // Keeps the focus on the table after a click. A focused box would take Space itself and
        // toggle without passing through keyDown.
        box->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(box, 0, Qt::AlignCenter);
        const QPointer<VKTSplitTagTableArea> self(this);
        // Connected once per box, with row and column read at click time, since captured values
        // would go stale on reuse. clicked comes from user action only, so setChecked in here does
        // not call the handler again.
        QObject::connect(box, &QCheckBox::clicked, box, [self, box](bool on) {
            if (!self || !self->m_tableView)
                return;
            const qint64 clickedRow = box->property(rowProperty).toLongLong();
            const qint64 clickedColumn
                = self->columnOfIdentifier(box->property(columnProperty).toString());
            self->selectRow(clickedRow, clickedColumn, on);
            // What the rules made of the click (a refusal keeps the tick as it was).
            box->setChecked(self->valueForRow(clickedRow, clickedColumn));
        });
    }
    // Written for new and reused cells alike; a reused one still carries the row it served before.
    box->setProperty(rowProperty, row);
    box->setProperty(columnProperty, column->identifier());
    const bool on = Tick::value(*m_assignments, m_quotations.at(row)->objectID(),
                                columnOfIdentifier(column->identifier()));
    if (box->isChecked() != on)
        box->setChecked(on);
    box->setEnabled(true);
    return container;
}

void VKTSplitTagTableArea::selectionDidChange(Platform::TableView *tableView)
{
    const qint64 row = tableView ? tableView->selectedRow() : -1;
    // The range check covers a selection reported while the table still has more rows than the
    // list; the delegate then hears null, as it does for no selection.
    m_selectedQuotation = row >= 0 && row < m_quotations.size() ? m_quotations.at(row) : nullptr;
    if (m_delegate)
        m_delegate->splitTagTableAreaDidSelectQuotation(this, m_selectedQuotation);
}
