/*
 * Keeps three things in step: the item list, the matrix's cells and the weakly held selected item.
 * Changes to the items or their observed properties lead to updateButtons(), which rebuilds all
 * cells and restores the selection by item. A click travels the other way: the matrix selects its
 * cell, then runs selectBarButton(), which consults the delegate and records the item. Before
 * installation, setters only store their values; viewDidInstall() applies them and starts the
 * observations.
 */
#include "Externals/WZFoundation/TabBar/WZTabBar.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/TabBar/WZTabBarMatrix.h"
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"

#include <cmath>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

constexpr double TabWidth = 32;

} // namespace

WZTabBarDelegate::~WZTabBarDelegate() = default;
bool WZTabBarDelegate::shouldSelectItem(WZTabBar *, WZTabBarItem *)
{
    return true;
}
void WZTabBarDelegate::willSelectItem(WZTabBar *, WZTabBarItem *) { }
void WZTabBarDelegate::didSelectItem(WZTabBar *, WZTabBarItem *) { }

WZTabBar::WZTabBar(const Rect &frame, QWidget *parent)
    : WZBar(frame, parent)
{
    m_matrix = new WZTabBarMatrix;
    m_matrix->setAction([this] { selectBarButton(); });
    addSubview(m_matrix);

    // The prototype only sets the look of future cells; none exist until updateButtons() renews
    // the row.
    WZTabBarButtonCell prototype;
    prototype.buttonType = 4; // radio
    prototype.bordered = true;
    prototype.title = u""_s;
    prototype.imagePosition = 1;
    prototype.sendActionOn = 2; // left mouse down
    m_matrix->setPrototype(prototype);
}

// The second stop also covers observations begun through the public startObservationOfItem() while
// the bar was not installed. It finds an empty table after a normal uninstall.
WZTabBar::~WZTabBar()
{
    if (isInstalled())
        viewWillUninstall();
    stopObservingAll();
}

WZTabBarItem *WZTabBar::selectedItem() const
{
    // The raw pointer outlives the temporary lock because m_items, or another owner, still holds
    // the item.
    return m_selectedItem.lock().get();
}

qsizetype WZTabBar::indexOfItem(const WZTabBarItem *item) const
{
    if (!item)
        return -1;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return i;
    }
    return -1;
}

void WZTabBar::setItems(const ItemList &items)
{
    if (items == m_items)
        return;
    // The old list keeps removed items alive until their observations have been cancelled below.
    const ItemList old = std::exchange(m_items, items);
    if (!isInstalled())
        return;
    for (const auto &item : old) {
        if (!m_items.contains(item))
            stopObservationOfItem(item.get());
    }
    for (const auto &item : std::as_const(m_items)) {
        if (!old.contains(item))
            startObservationOfItem(item.get());
    }
    // Also moves the selection to the first item if the selected one is no longer in the list.
    updateButtons();
}

void WZTabBar::setSelectedItem(WZTabBarItem *item)
{
    if (item == selectedItem())
        return;
    const qsizetype index = indexOfItem(item);
    // Held weakly: only an item of the bar can be held (another reads as none).
    m_selectedItem = index >= 0 ? m_items[index] : std::shared_ptr<WZTabBarItem>();
    if (isInstalled())
        updateButtonState();
}

void WZTabBar::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Before installation the flag is only kept; viewDidInstall() passes it to the matrix.
    if (isInstalled())
        m_matrix->setEnabled(enabled);
}

void WZTabBar::styleDidChange()
{
    WZBar::styleDidChange();
    if (isInstalled()) {
        updateButtonStyle();
        updateButtons();
    }
}

void WZTabBar::viewDidInstall()
{
    WZBar::viewDidInstall();
    m_matrix->setEnabled(m_enabled);
    for (const auto &item : std::as_const(m_items))
        startObservationOfItem(item.get());
    updateButtonStyle();
    updateButtons();
    updateButtonState();
}

void WZTabBar::viewWillUninstall()
{
    WZBar::viewWillUninstall();
    stopObservingAll();
}

void WZTabBar::stopObservingAll()
{
    // Emptying the table before cancelling leaves no entry behind that points at an item already
    // given up.
    auto observed = std::exchange(m_itemObservations, {});
    for (auto &observations : observed)
        WZKitViewSupport::cancelAll(observations);
}

void WZTabBar::startObservationOfItem(WZTabBarItem *item)
{
    // A second start for the same item would replace its stored handles, and the first set could
    // no longer be cancelled from here.
    if (!item || m_itemObservations.contains(item))
        return;
    // The callback holds the bar weakly, so one that fires after the bar is gone does nothing.
    QPointer<WZTabBar> self(this);
    QList<WZCancellablePtr> observations;
    for (const QString &key : { u"image"_s, u"toolTip"_s, u"keyEquivalent"_s,
                                u"keyEquivalentModifierMask"_s, u"enabled"_s }) {
        observations.append(WZBlockObservation::observationWithObject(
            item, key, WZKeyValueObservingOptionEqualCheck,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (self)
                    self->updateButtons();
            }));
    }
    m_itemObservations.insert(item, observations);
}

void WZTabBar::stopObservationOfItem(WZTabBarItem *item)
{
    // take() gives an empty list for an item that is not observed, so stopping twice does no harm.
    QList<WZCancellablePtr> observations = m_itemObservations.take(item);
    WZKitViewSupport::cancelAll(observations);
}

void WZTabBar::adjustSubviews()
{
    const Rect b = bounds();
    const double width = double(m_items.size()) * TabWidth;
    // Three tabs are 96 wide: in a bar of 201 they start at floor(52.5) = 52, a whole point. In a
    // bar of 64 the start is -16, so the row overhangs equally on both sides.
    const Rect frame(std::floor((b.size.width - width) * 0.5), 0, width, b.size.height - 1);
    WZKitViewSupport::setFrameIfChanged(m_matrix, frame);
    const Platform::Size cell(TabWidth, b.size.height - 1);
    if (m_matrix->cellSize() != cell)
        m_matrix->setCellSize(cell);
}

void WZTabBar::updateButtons()
{
    // Found through the item, not the matrix's column, which the rebuild resets. If the selected
    // item moved from place 0 to 2, column 2 is selected afterwards.
    const qsizetype remembered = indexOfItem(selectedItem());
    m_matrix->removeAllRows();
    m_matrix->removeAllColumns();
    m_matrix->renewRows(1, int(m_items.size()));
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const WZTabBarItem &item = *m_items[i];
        WZTabBarButtonCell *cell = m_matrix->cellAtColumn(int(i));
        cell->image = item.image();
        cell->enabled = item.enabled();
        m_matrix->setToolTipForColumn(int(i), item.toolTip());
        cell->accessibilityIdentifier = item.accessibilityIdentifier();
        // A null key equivalent becomes an empty string.
        cell->keyEquivalent = item.keyEquivalent().isNull() ? u""_s : item.keyEquivalent();
        cell->keyEquivalentModifierMask = item.keyEquivalentModifierMask();
        cell->tag = item.tag();
    }
    // The cells were filled in through pointers, which the matrix does not notice. Without this
    // call its shortcuts would still reflect the blank prototype copies.
    m_matrix->cellsDidChange();
    adjustSubviews();
    // Falls back to the first tab without telling the delegate. For an empty list the matrix turns
    // column 0 into no selection.
    if (remembered < 0 || remembered >= m_items.size()) {
        m_matrix->selectCellAtColumn(0);
        m_selectedItem = m_items.isEmpty() ? std::shared_ptr<WZTabBarItem>() : m_items.first();
    } else {
        m_matrix->selectCellAtColumn(int(remembered));
    }
}

void WZTabBar::updateButtonState()
{
    const qsizetype index = indexOfItem(selectedItem());
    // With no selected item the matrix is left as it is.
    if (index >= 0 && m_matrix->selectedColumn() != index)
        m_matrix->selectCellAtColumn(int(index));
}

void WZTabBar::updateButtonStyle()
{
    // Bordered for every style.
    m_matrix->prototype().bordered = true;
    // Existing cells are copies of the prototype, so a change to it shows only after a rebuild.
    updateButtons();
}

// Runs after the matrix has already moved its selection, while m_selectedItem still names the
// previous tab. Clicking the tab that is already selected goes through the delegate again.
void WZTabBar::selectBarButton()
{
    const qsizetype previous = indexOfItem(selectedItem());
    const int column = m_matrix->selectedColumn();
    if (column < 0 || column >= m_items.size())
        return;
    // The local strong reference keeps the item alive even if a delegate call replaces the bar's
    // items.
    const std::shared_ptr<WZTabBarItem> item = m_items[column];
    if (m_delegate && !m_delegate->shouldSelectItem(this, item.get())) {
        // Puts the matrix back in line with m_selectedItem; a previous index of -1 deselects every
        // cell.
        m_matrix->selectCellAtColumn(int(previous));
        return;
    }
    if (m_delegate)
        m_delegate->willSelectItem(this, item.get());
    // Set between the two calls, so selectedItem() is still the old tab in willSelectItem() and
    // the new one in didSelectItem().
    m_selectedItem = item;
    if (m_delegate)
        m_delegate->didSelectItem(this, item.get());
}

void WZTabBar::resizeEvent(QResizeEvent *event)
{
    WZBar::resizeEvent(event);
    adjustSubviews();
}
