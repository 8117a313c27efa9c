/*
 * Lets the user pick a colour from a list in a popover. editColor() starts a round: it has the
 * table built, fetches and sorts the colours, sizes and shows the popover and selects the current
 * colour's row. A click returns through the table's action to tableViewAction(), which informs the
 * delegate and closes the popover; popoverDidClose() then drops both. The listed colours are plain
 * pointers, good only while the weakly held context lives, so they are read through checks on its
 * expiry.
 */
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"

#include "Common/NSString+VKTLocalization.h"
#include "InterfaceUI/ColorChooser/VKTColorTableCellView.h"
#include "ModelKit/Model/VKTColor.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr double colorTableMinimumWidth = 50.0;
constexpr double colorTableNameExtra = 42.0;
constexpr double colorTableHeightPerColor = 16.0;
constexpr double colorTableExtraHeight = 60.0;
constexpr double colorTableMinimumHeight = 30.0;

const QString colorTableColumnIdentifier = u"VKTColorTableColumn"_s;

// The colour list: a click's release is the table's action.
class VKTColorTableView : public Platform::TableView
{
public:
    // The controller is held through a QPointer, so a click that arrives after its destruction
    // does nothing.
    explicit VKTColorTableView(VKTColorTableController *controller)
        : m_controller(controller)
    {
        setAction([this](Platform::TableView *) {
            if (m_controller)
                m_controller->tableViewAction();
        });
    }

private:
    QPointer<VKTColorTableController> m_controller;
};

} // namespace

VKTColorTableControllerDelegate::~VKTColorTableControllerDelegate() = default;

VKTColorTableController &VKTColorTableController::sharedColorTableController()
{
    // The QPointer turns null when the controller is destroyed, so a later call makes a new one
    // instead of returning a dangling reference.
    static QPointer<VKTColorTableController> shared;
    if (!shared) {
        shared = new VKTColorTableController;
        shared->setParent(QCoreApplication::instance());
        // Gone before the application tears its windows down: as a mere child of the
        // application its popover and table would be deleted after the widgets they refer to.
        static bool cleanupRegistered = false;
        // The routine is registered once even if the controller is made again. It reads the
        // pointer when it runs, so it deletes whichever instance exists then; deleting null has no
        // effect.
        if (!cleanupRegistered) {
            cleanupRegistered = true;
            qAddPostRoutine([] { delete shared.data(); });
        }
    }
    return *shared;
}

VKTColorTableController::VKTColorTableController()
    : WZViewController(u"VKTColorTableController"_s)
{ }

VKTColorTableController::~VKTColorTableController()
{
    if (m_popover) {
        // The delegate is removed before closing so that popoverDidClose() is not called on a
        // controller that is being destroyed, where it would also schedule a second deletion of
        // the popover deleted below.
        m_popover->setDelegate(nullptr);
        m_popover->close();
        delete m_popover.data();
    }
    if (m_table) {
        // The table belongs to the view and may outlive this object, so it must not keep asking it
        // for rows.
        m_table->setDelegate(nullptr);
        m_table->setDataSource(nullptr);
    }
}

void VKTColorTableController::loadView()
{
    // The interface the design keeps in a file: a table of one column without a header, on
    // the light appearance, inside the popover's view.
    auto *view = new Platform::View;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(3, 3, 3, 3);
    auto *table = new VKTColorTableView(this);
    table->setObjectName(u"tableColorList"_s);
    table->setRowHeight(colorTableHeightPerColor);
    auto column = std::make_unique<Platform::TableColumn>(colorTableColumnIdentifier);
    // willDisplayCell() casts the cell to this type; with another data cell the rows would show
    // names without dots.
    column->setDataCell(std::make_unique<VKTColorTableCellView>());
    table->addTableColumn(std::move(column));
    if (QHeaderView *header = table->horizontalHeader())
        header->hide();
    QPalette light = table->palette();
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    table->setPalette(light);
    // The layout makes the table a child of the view, which from then on owns it.
    layout->addWidget(table);
    m_table = table;
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    setView(view);
}

Platform::TableView *VKTColorTableController::tableColorList()
{
    // m_table is set in loadView(), so the view is requested first to have it built.
    view();
    return m_table;
}

Platform::ManagedObjectContext *VKTColorTableController::managedObjectContext() const
{
    return m_context.lock().get();
}

void VKTColorTableController::setManagedObjectContext(Platform::ManagedObjectContext *context)
{
    // Comparing pointers is not enough: once the old context has died, managedObjectContext()
    // gives null, and setting null would look like no change while m_colors still held pointers
    // into the dead context. The expiry check makes that case go on to the clearing below.
    if (context == managedObjectContext() && !m_context.expired())
        return;
    m_context
        = context ? context->weak_from_this() : std::weak_ptr<Platform::ManagedObjectContext>();
    // The shared controller outlives projects: the old context's colours must not be read.
    m_colors.clear();
    m_selectedColor = nullptr;
    if (m_table)
        m_table->reloadData();
}

const QList<VKTColor *> &VKTColorTableController::loadedColors() const
{
    // The static empty list gives the returned reference something lasting to refer to when the
    // context has gone.
    static const QList<VKTColor *> none;
    return m_context.expired() ? none : m_colors;
}

QList<VKTColor *> VKTColorTableController::colors() const
{
    return loadedColors();
}

VKTColor *VKTColorTableController::selectedColor() const
{
    // The chosen colour is subject to the same rule as the list: with its context gone, the
    // pointer must not be handed out.
    return m_context.expired() ? nullptr : m_selectedColor;
}

void VKTColorTableController::setAllowNoColor(bool allow)
{
    if (m_allowNoColor == allow)
        return;
    m_allowNoColor = allow;
    // The extra row shifts each colour by one, so the table has to ask for its contents again.
    if (m_table)
        m_table->reloadData();
}

void VKTColorTableController::loadColors()
{
    // Clearing first means that without a context the result is an empty list, not the previous
    // one.
    m_colors.clear();
    if (Platform::ManagedObjectContext *context = managedObjectContext()) {
        const QList<Platform::ManagedObject *> found
            = Platform::ObjectStoreConvenience::findAll(*context, VKTColor::entityName());
        for (Platform::ManagedObject *object : found) {
            if (auto *color = dynamic_cast<VKTColor *>(object))
                m_colors.append(color);
        }
        const auto compare = VKTColor::hueComparator();
        // The comparator gives a negative number when the first colour goes before the second. The
        // stable sort keeps colours that compare equal in the order in which they were fetched.
        std::stable_sort(m_colors.begin(), m_colors.end(),
                         [&](const VKTColor *a, const VKTColor *b) { return compare(a, b) < 0; });
    }
    if (m_table)
        m_table->reloadData();
}

Platform::Size VKTColorTableController::contentSize() const
{
    // The names are measured in the small system font that the row cells use. Ten colours whose
    // widest name takes 30 units give a width of 30 + 42 = 72 and a height of 16 * 10 + 60 = 220;
    // with short names or no colours the width stays at 50.
    const QFontMetricsF metrics(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    double width = colorTableMinimumWidth;
    const QList<VKTColor *> &colors = loadedColors();
    for (const VKTColor *color : colors)
        width = std::max(width, metrics.horizontalAdvance(color->name()) + colorTableNameExtra);
    const double height
        = std::max(colorTableMinimumHeight,
                   colorTableHeightPerColor * double(colors.size()) + colorTableExtraHeight);
    return Platform::Size(width, height);
}

void VKTColorTableController::makePopoverIfNeeded()
{
    // popoverDidClose() discards the popover, so each showing after a close gets a new one; one
    // that is still there is reused.
    if (m_popover)
        return;
    auto *popover = new Platform::Popover(this);
    popover->setContentViewController(this);
    popover->setBehavior(Platform::PopoverBehavior::Transient);
    popover->setDelegate(this);
    m_popover = popover;
}

void VKTColorTableController::editColor(VKTColor *color, QWidget *positioningView,
                                        const Platform::Rect &frame)
{
    view();
    makePopoverIfNeeded();
    // The list is loaded before the size is computed and the row selected, since contentSize() and
    // rowForColor() both read it.
    loadColors();
    m_popover->setContentSize(contentSize());
    m_popover->showRelativeToRect(frame, positioningView, Platform::RectEdge::MinY);
    selectColor(color);
}

qint64 VKTColorTableController::rowForColor(VKTColor *color) const
{
    if (!color)
        return 0;
    const qsizetype index = loadedColors().indexOf(color);
    // A colour that is not in the list, such as one from another context, gives -1, which
    // selectColor() answers by clearing the selection.
    if (index < 0)
        return -1;
    // The row without colour comes first and moves the others down: the colour at index 2 is in
    // row 3 when that row is shown, else in row 2.
    return m_allowNoColor ? index + 1 : index;
}

VKTColor *VKTColorTableController::colorFowRow(qint64 row) const
{
    // Reverses the shift of rowForColor(). With the row without colour shown, row 0 becomes index
    // -1 and gives null, as does a row past the end.
    const qint64 index = m_allowNoColor ? row - 1 : row;
    const QList<VKTColor *> &colors = loadedColors();
    if (index < 0 || index >= colors.size())
        return nullptr;
    return colors.at(index);
}

void VKTColorTableController::selectColor(VKTColor *color)
{
    if (!m_table)
        return;
    const qint64 row = rowForColor(color);
    m_updatingSelection = true;
    // The row is checked against the table's own count as well. When there is nothing to select,
    // the list goes back to its top with no selection left from an earlier showing.
    if (row < 0 || row >= m_table->numberOfRows()) {
        m_table->scrollRowToVisible(0);
        m_table->deselectAll();
    } else {
        m_table->scrollRowToVisible(row);
        m_table->selectRowIndexes(Platform::IndexSet(row), false);
    }
    m_updatingSelection = false;
}

void VKTColorTableController::tableViewAction()
{
    if (!m_table)
        return;
    const qint64 row = m_table->clickedRow();
    // A click that hit no row leaves the popover open and the choice unchanged.
    if (row < 0 || row >= m_table->numberOfRows())
        return;
    // Null is a valid choice here: it is what the row without colour stands for, and the delegate
    // receives it as such.
    m_selectedColor = colorFowRow(row);
    // The delegate is told before the popover closes, because popoverDidClose() clears m_delegate
    // and the choice would then reach no one.
    if (m_delegate)
        m_delegate->didChooseColor(this, m_selectedColor);
    if (m_popover)
        m_popover->close();
}

qint64 VKTColorTableController::numberOfRowsInTableView(Platform::TableView *)
{
    return loadedColors().size() + (m_allowNoColor ? 1 : 0);
}

QVariant VKTColorTableController::objectValueForTableColumn(Platform::TableView *,
                                                            Platform::TableColumn *, qint64 row)
{
    // This row is handled first because colorFowRow() gives null for it, which would leave its
    // text empty.
    if (m_allowNoColor && row == 0)
        return VKTLocalization::VKTLocalizedString("VKTColorTableController.noColor",
                                                   u"No Color"_s);
    VKTColor *color = colorFowRow(row);
    return color ? QVariant(color->name()) : QVariant();
}

void VKTColorTableController::willDisplayCell(Platform::TableView *, Platform::TextFieldCell *cell,
                                              Platform::TableColumn *, qint64 row)
{
    auto *rowCell = dynamic_cast<VKTColorTableCellView *>(cell);
    if (!rowCell)
        return;
    VKTColor *color = colorFowRow(row);
    // The reference is set for rows without colour too, since the cell may still hold the one from
    // a row drawn before. The UUID is used rather than the name because two colours can share a
    // name, and a search by name would give both rows the dot of the first one found.
    rowCell->setColorReference(color ? QVariant(color->UUID()) : QVariant(),
                               managedObjectContext());
}

void VKTColorTableController::popoverDidClose(Platform::Popover &popover)
{
    // The delegate serves a single showing; whoever opens the popover again has to set it anew.
    m_delegate = nullptr;
    if (m_popover.data() == &popover) {
        // The pointer is cleared at once so that the next editColor() makes a new popover. The old
        // one is deleted later, from the event loop, because it is still in the middle of the call
        // that reports its closing.
        m_popover = nullptr;
        popover.setDelegate(nullptr);
        popover.deleteLater();
    }
}
