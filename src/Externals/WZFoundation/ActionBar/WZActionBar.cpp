/*
 * Turns a list of item models into a row of child controls and keeps the two in step. While the
 * bar is installed, a new list goes through updateItemViews, which drops the item observations,
 * makes or adopts a view per item, lets the old ones go and ends in adjustSubviews to share out
 * the width. Later changes to an item come back through key observations, and the key decides
 * whether the bar rebuilds, lays out again or copies properties across. Validation takes a
 * separate path: user events schedule it, a notification runs it at once, and its result reaches
 * the controls through the enabled property of the items.
 */
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarCheckboxButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarPopupButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarSeparator.h"
#include "Externals/WZFoundation/Common/WZLayoutUtilities.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QGuiApplication>
#include <QPainter>
// Toolbar.h reads its QPointer<QToolBar> inline.
#include <QToolBar>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using Platform::Rect;
using Platform::View;

namespace {

const QString ValidateItemsNotification = u"WZValidateItemsNotification"_s;

// The item keys whose change needs new controls, new geometry, or new control properties.
const QStringList &rebuildKeys()
{
    // The type picks the control class, and target and action are handed over only in makeControl,
    // so applyItem could not bring an existing control up to date for these.
    static const QStringList keys { u"type"_s, u"target"_s, u"action"_s, u"hidden"_s };
    return keys;
}

const QStringList &layoutKeys()
{
    static const QStringList keys { u"minSize"_s, u"maxSize"_s, u"priorityIndex"_s, u"edgeInsets"_s,
                                    u"hidden"_s };
    return keys;
}

const QStringList &boundKeys()
{
    // A change to one of these runs applyItem, which copies the whole set again, so a key added
    // here also needs its line there.
    static const QStringList keys {
        u"image"_s,   u"alternateImage"_s, u"state"_s,
        u"enabled"_s, u"hidden"_s,         u"tag"_s,
        u"toolTip"_s, u"keyEquivalent"_s,  u"keyEquivalentModifierMask"_s,
        u"label"_s
    };
    return keys;
}

// Copies the item's bound properties into a control the bar made.
void applyItem(View *control, const WZActionBarItem &item)
{
    // A separator takes nothing but the hidden flag; a view that is neither separator nor button
    // is left as it is.
    if (auto *separator = dynamic_cast<WZActionBarSeparator *>(control)) {
        separator->setHidden(item.isHidden());
        return;
    }
    auto *button = dynamic_cast<WZActionBarButton *>(control);
    if (!button)
        return;
    button->setImage(item.image());
    if (!dynamic_cast<WZActionBarPopupButton *>(button)) {
        button->setAlternateImage(item.alternateImage());
        button->setState(item.state());
    }
    button->setTitle(item.label().isNull() ? u""_s : item.label());
    button->setEnabled(item.isEnabled());
    button->setHidden(item.isHidden());
    button->setTag(item.tag());
    button->setToolTip(item.toolTip());
    button->setKeyEquivalent(item.keyEquivalent());
    button->setKeyEquivalentModifierMask(item.keyEquivalentModifierMask());
}

} // namespace

WZActionBar::WZActionBar(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    // The invocation is shared through validateItemsInvocation() and can outlive the bar, so its
    // block holds a guarded pointer instead of a bare this.
    QPointer<WZActionBar> self(this);
    m_validateItemsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->validateItems();
        },
        0, u"WZActionBar validateItemsInvocation"_s);
    m_validateItemsInvocation->setDelay(0.1);
}

WZActionBar::~WZActionBar()
{
    // In a destructor this call reaches the version of this class, not an override in a subclass,
    // whose part is already gone.
    if (isInstalled())
        viewWillUninstall();
    // A run can be pending on a bar that is not installed, because updateItemViews schedules one
    // without asking whether it is.
    if (m_validateItemsInvocation)
        m_validateItemsInvocation->cancel();
    cancelItemObservations();
    // Items' own views belong to their owners: hand them back before Qt deletes the children.
    for (const QPointer<View> &view : std::as_const(m_itemViews)) {
        if (view && !m_ownControls.contains(view))
            view->removeFromSuperview();
    }
}

const Platform::ObjectClass &WZActionBar::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<WZActionBar>(u"WZActionBar"_s)
                                 .readOnly(u"items"_s, &WZActionBar::itemsValue)
                                 .readOnly(u"edgeInsets"_s, &WZActionBar::edgeInsetsValue)
                                 .readOnly(u"style"_s, &WZActionBar::style)
                                 .build();
    return info;
}

QVariantList WZActionBar::itemsValue() const
{
    // The addresses serve to tell items apart; as plain numbers they keep no item alive.
    QVariantList addresses;
    for (const std::shared_ptr<WZActionBarItem> &item : m_items)
        addresses << QVariant::fromValue(quintptr(item.get()));
    return addresses;
}

QVariantList WZActionBar::edgeInsetsValue() const
{
    return { m_edgeInsets.top, m_edgeInsets.left, m_edgeInsets.bottom, m_edgeInsets.right };
}

void WZActionBar::setItems(const ItemList &items)
{
    if (items == m_items)
        return;
    // The old items live until the rebuild has dropped their observations.
    ItemList old;
    // The swap happens inside the change block so that observers of the key are told about it; old
    // then holds the previous items until this method returns, after the rebuild.
    changeValueForKey(u"items"_s, [&] { old = std::exchange(m_items, items); });
    if (isInstalled())
        updateItemViews();
}

void WZActionBar::setEdgeInsets(const Platform::EdgeInsets &insets)
{
    if (m_edgeInsets != insets)
        changeValueForKey(u"edgeInsets"_s, [&] { m_edgeInsets = insets; });
    // Runs for equal insets too, so setting the same value again still forces a layout.
    adjustSubviews();
}

void WZActionBar::setStyle(quint64 style)
{
    if (m_style == style)
        return;
    changeValueForKey(u"style"_s, [&] { m_style = style; });
    // Separators take the bar's style.
    for (const QPointer<View> &view : std::as_const(m_itemViews)) {
        if (auto *separator = dynamic_cast<WZActionBarSeparator *>(view.data()))
            separator->setStyle(style);
    }
    if (isInstalled())
        update();
}

QList<View *> WZActionBar::itemViews() const
{
    // Views deleted elsewhere are left out, so the result can be shorter than the item list.
    // adjustSubviews compares the two counts for this reason, as index i must mean the same item
    // in both.
    QList<View *> views;
    for (const QPointer<View> &view : m_itemViews) {
        if (view)
            views.append(view);
    }
    return views;
}

void WZActionBar::setItemViews(const QList<View *> &views)
{
    // Only the record is replaced: no view is added to the bar or taken out of it. The caller has
    // to do that first, as updateItemViews does.
    m_itemViews.clear();
    for (View *view : views)
        m_itemViews.append(view);
}

void WZActionBar::setValidateItemsInvocation(std::shared_ptr<WZDelayedInvocation> invocation)
{
    // Null is accepted, since the uses outside the constructor test the pointer. The event and
    // notification blocks read the member each time they run, so they pick up a replacement
    // without a new install.
    m_validateItemsInvocation = std::move(invocation);
}

void WZActionBar::viewDidInstall()
{
    WZView::viewDidInstall();
    QPointer<WZActionBar> self(this);
    m_barObservations.append(WZMajorEventObservation::observationWithBlock(
        [self](WZMajorEventObservation &, const QEvent &) {
            if (self && self->m_validateItemsInvocation)
                self->m_validateItemsInvocation->schedule();
        }));
    m_validateToken = Platform::NotificationCenter::defaultCenter().addObserver(
        ValidateItemsNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self && self->m_validateItemsInvocation)
                self->m_validateItemsInvocation->invoke();
        },
        u"WZActionBar"_s);
    // The border colours depend on whether the window is key or main, so each of these state
    // changes needs a repaint.
    const auto redraw = [self] {
        if (self)
            self->update();
    };
    m_connections.append(
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, redraw));
    if (Platform::Window *window = platformWindow()) {
        for (auto signal : { &Platform::Window::didBecomeKey, &Platform::Window::didResignKey,
                             &Platform::Window::didBecomeMain, &Platform::Window::didResignMain })
            m_connections.append(QObject::connect(window, signal, this, redraw));
        // The top line follows the toolbar; decided by the style at install time.
        Platform::Toolbar *toolbar = Platform::Toolbar::toolbarOfWindow(window);
        if (m_style == WZActionBarStyleTop && toolbar) {
            m_barObservations.append(WZBlockObservation::observationWithObject(
                toolbar, u"visible"_s, WZKeyValueObservingOptionEqualCheck,
                [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                    if (self)
                        self->update();
                }));
        }
    }
    updateItemViews();
    // updateItemViews does not schedule while a validation is executing, so a bar that has just
    // been installed asks for its own here.
    if (m_validateItemsInvocation)
        m_validateItemsInvocation->schedule();
}

void WZActionBar::viewWillUninstall()
{
    WZView::viewWillUninstall();
    cancelBarObservations();
    cancelItemObservations();
    if (m_validateItemsInvocation)
        m_validateItemsInvocation->cancel();
}

void WZActionBar::cancelBarObservations()
{
    WZKitViewSupport::cancelAll(m_barObservations);
    // Zero means not registered. Resetting the token lets this method run a second time without
    // removing the observer twice.
    if (m_validateToken) {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_validateToken);
        m_validateToken = 0;
    }
    // The application and the window live on after the bar leaves, so without this a bar moved to
    // another window would still repaint for the old one, and each reinstall would add another
    // set.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

void WZActionBar::cancelItemObservations()
{
    // The list holds both the observations from observeItem and the control bindings from
    // makeControl, so a rebuild drops them together.
    WZKitViewSupport::cancelAll(m_itemObservations);
}

void WZActionBar::observeItem(WZActionBarItem *item)
{
    QPointer<WZActionBar> self(this);
    // The rebuild cancels every item observation, the one being delivered included, and registers
    // new ones for the current items.
    for (const QString &key : rebuildKeys()) {
        m_itemObservations.append(WZBlockObservation::observationWithObject(
            item, key, WZKeyValueObservingOptionEqualCheck,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (self)
                    self->updateItemViews();
            }));
    }
    for (const QString &key : layoutKeys()) {
        m_itemObservations.append(WZBlockObservation::observationWithObject(
            item, key, WZKeyValueObservingOptionEqualCheck,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (self)
                    self->adjustSubviews();
            }));
    }
}

View *WZActionBar::makeControl(WZActionBarItem &item)
{
    View *control = nullptr;
    // The order of the tests decides: separator type, then own view, then menu, then checkbox
    // type. An item of checkbox type that has a menu therefore becomes a popup button.
    if (item.type() == WZActionBarItemTypeSeparator) {
        auto *separator = new WZActionBarSeparator;
        separator->setStyle(m_style);
        control = separator;
    } else if (View *view = item.view()) {
        // A child before it is shown: shown without a parent, it would become a window of its
        // own, made only to be taken back.
        if (view->superview() != this)
            addSubview(view);
        // An own view gets no bindings, target or action and is not entered in m_ownControls. Its
        // hidden state follows the item only because "hidden" is also a rebuild key, which leads
        // back to this line.
        view->setHidden(item.isHidden());
        return view;
    } else if (item.menu()) {
        auto *popup = new WZActionBarPopupButton;
        popup->setMenuCopyOf(item.menu());
        control = popup;
    } else if (item.type() == WZActionBarItemTypeCheckbox) {
        control = new WZActionBarCheckboxButton;
    } else {
        control = new WZActionBarButton;
    }
    if (auto *button = dynamic_cast<WZActionBarButton *>(control)) {
        button->setTarget(item.target());
        button->setAction(item.action());
    }
    addSubview(control);
    // The observations below report changes, so the present values have to be copied once by hand.
    applyItem(control, item);
    // The bindings: item to control, never back.
    QPointer<View> weakControl(control);
    // A bare pointer is enough because the item outlives the observation: m_items holds it, and
    // setItems keeps replaced items until the rebuild has cancelled their observations.
    WZActionBarItem *source = &item;
    for (const QString &key : boundKeys()) {
        m_itemObservations.append(WZBlockObservation::observationWithObject(
            &item, key, Platform::KeyValueObservingOptionNew,
            [weakControl, source](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weakControl)
                    applyItem(weakControl, *source);
            }));
    }
    m_ownControls.append(control);
    return control;
}

void WZActionBar::releaseControl(View *view)
{
    if (m_ownControls.contains(view)) {
        m_ownControls.removeAll(view);
        // Deleted later, as a hidden child until then: the control may be the one whose click
        // led here.
        view->hide();
        // Until the deferred deletion the control is still a subview but no longer in
        // m_ownControls. Without this entry, another rebuild in the meantime would take it for a
        // foreign view and release it again.
        m_retiredControls.append(view);
        view->deleteLater();
    } else {
        view->removeFromSuperview();
    }
}

void WZActionBar::updateItemViews()
{
    // Comes first, so that no change made during the rebuild reaches a control that is about to
    // go.
    cancelItemObservations();
    QList<View *> views;
    // The new views are gathered before the old ones are released, so an item's own view that
    // stays in the list is found there and is not taken out and put back.
    for (const std::shared_ptr<WZActionBarItem> &item : std::as_const(m_items)) {
        observeItem(item.get());
        views.append(makeControl(*item));
    }

    // The guarded pointers become null once Qt has deleted the controls, and those entries are
    // dropped here.
    m_retiredControls.removeAll(nullptr);
    // Any other subview that belongs to no item goes too, including one that other code added
    // directly.
    for (View *old : subviews()) {
        if (!views.contains(old) && !m_retiredControls.contains(old))
            releaseControl(old);
    }
    // Retired controls that are no longer subviews (moved away by someone else).
    for (const QPointer<View> &old : QList<QPointer<View>>(m_ownControls)) {
        if (old && !views.contains(old.data()))
            releaseControl(old);
    }
    for (View *view : std::as_const(views)) {
        if (view->superview() != this)
            addSubview(view);
        view->raise();
    }
    // Must precede the layout, which reads the views back from m_itemViews.
    setItemViews(views);
    adjustSubviews();
    // A validator that hides an item rebuilds from inside the validation: that pass already
    // validates the items, and the new controls follow them through their bindings.
    if (m_validateItemsInvocation && !m_validateItemsInvocation->isExecuting())
        m_validateItemsInvocation->schedule();
}

qint64 WZActionBar::convertWidthToBacking(double width) const
{
    // At two pixels per point, 12.3 points are 24.6 pixels and round to 25, which
    // convertWidthFromBacking turns into 12.5 points.
    return qint64(std::llround(convertSizeToBacking(Platform::Size(width, 0)).width));
}

double WZActionBar::convertWidthFromBacking(qint64 pixels) const
{
    return convertSizeFromBacking(Platform::Size(double(pixels), 0)).width;
}

void WZActionBar::adjustSubviews()
{
    const qsizetype n = m_items.size();
    const QList<View *> views = itemViews();
    if (n == 0 || views.size() != n)
        return;

    const Rect b = bounds();
    const Platform::EdgeInsets &insets = m_edgeInsets;
    const double vertical = insets.top + insets.bottom;

    const auto count = size_t(n);
    std::vector<double> heights(count), available(count);
    std::vector<qint64> sizes(count, 0), minimums(count), maximums(count);
    std::vector<quint64> priorities(count);
    for (qsizetype i = 0; i < n; ++i) {
        const WZActionBarItem &item = *m_items[i];
        const Platform::EdgeInsets j = item.edgeInsets();
        available[i] = b.size.height - vertical - (j.top + j.bottom);
        // A positive maximum is taken as the height itself, otherwise the item fills the available
        // height; the minimum is applied last and wins over both. With 28 points available, a
        // maximum of 20 gives 20, and a minimum of 24 raises that to 24.
        double height = item.maxSize().height > 0 ? item.maxSize().height : available[i];
        if (item.minSize().height > 0)
            height = std::max(height, item.minSize().height);
        heights[i] = item.isHidden() ? 0 : height;

        const qint64 horizontal = convertWidthToBacking(j.left + j.right);
        // The item's side insets are part of its slot and come off again when the frame is made.
        // At two pixels per point, a minimum of 24 with insets of 2 and 2 becomes 48 + 8 = 56
        // pixels, a slot of 28 points and a control 24 wide.
        minimums[i] = convertWidthToBacking(item.minSize().width) + horizontal;
        const qint64 maximum = convertWidthToBacking(item.maxSize().width);
        // A maximum of zero means no limit. It is tested before the insets are added, which would
        // hide the zero, and the limit value gets no insets because the sum would overflow.
        maximums[i] = maximum == 0 ? std::numeric_limits<qint64>::max() : maximum + horizontal;
        priorities[i] = item.priorityIndex();
    }

    // Insets wider than the bar leave a width of zero, not a negative one.
    const qint64 width
        = convertWidthToBacking(std::max(0.0, b.size.width - insets.left - insets.right));
    WZDistributeSpace(sizes.data(), minimums.data(), maximums.data(), priorities.data(), quint64(n),
                      width);

    double x = insets.left;
    for (qsizetype i = 0; i < n; ++i) {
        const Platform::EdgeInsets j = m_items[i]->edgeInsets();
        const double slot = convertWidthFromBacking(sizes[size_t(i)]);
        double y = isFlipped() ? insets.top + j.top : insets.bottom + j.bottom;
        // A control lower than its space is centred, rounded down to whole points: 20 in 27 leaves
        // 7, so it moves by 3. One that is as high or higher starts at the inset.
        if (heights[i] < available[i])
            y += std::floor((available[i] - heights[i]) * 0.5);
        const Rect frame(x + j.left, y, slot - (j.left + j.right), heights[i]);
        WZKitViewSupport::setFrameIfChanged(views[i], frame);
        x += slot;
    }
}

void WZActionBar::validateItems()
{
    Platform::Application &application = Platform::Application::shared();
    for (const std::shared_ptr<WZActionBarItem> &item : std::as_const(m_items)) {
        // Items that do not validate themselves keep the enabled state their owner gave them.
        if (!item->autovalidates())
            continue;
        if (item->action().isEmpty()) {
            item->setEnabled(true);
            continue;
        }
        // The target search answers only a target that responds to the action.
        Platform::Responder *target
            = application.targetForAction(item->action(), item->target(), this);
        // With no responder for the action the item is disabled. The new state reaches the control
        // through its "enabled" binding, without a rebuild.
        item->setEnabled(target ? target->validateUserInterfaceItem(*item) : false);
    }
}

bool WZActionBar::isActive() const
{
    // A bar outside any window counts as inactive and takes the inactive colours.
    const Platform::Window *window = platformWindow();
    return window && (window->isKeyWindow() || window->isMainWindow());
}

QColor WZActionBar::topBorderColor() const
{
    return isActive() ? VKTInterfaceColor::actionBarBorderTopActive()
                      : VKTInterfaceColor::actionBarBorderTopInactive();
}

QColor WZActionBar::bottomBorderColor() const
{
    if (m_style == WZActionBarStyleBar)
        return isActive() ? VKTInterfaceColor::barBorderBottomActive()
                          : VKTInterfaceColor::barBorderBottomInactive();
    return isActive() ? VKTInterfaceColor::actionBarBorderBottomActive()
                      : VKTInterfaceColor::actionBarBorderBottomInactive();
}

bool WZActionBar::isWindowToolbarVisible() const
{
    const Platform::Toolbar *toolbar = Platform::Toolbar::toolbarOfWindow(platformWindow());
    return toolbar && toolbar->isVisible();
}

void WZActionBar::drawRect(QPainter &painter, const Rect &)
{
    const Rect b = bounds();
    // The plain and rule styles match neither branch and draw nothing.
    if (m_style == WZActionBarStyleBar) {
        drawBottomBorderInBounds(painter, b);
    } else if (m_style == WZActionBarStyleTop) {
        if (isWindowToolbarVisible())
            drawTopBorderInBounds(painter, b);
        drawBottomBorderInBounds(painter, b);
    }
}

void WZActionBar::drawTopBorderInBounds(QPainter &painter, const Rect &b)
{
    // Half a point inside the edge, so the one-point pen stays within the bounds: at a height of
    // 30 the line is centred on 29.5 and covers 29 to 30.
    const double y = b.origin.y + b.size.height - 0.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(topBorderColor(), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(b.origin.x, y), QPointF(b.origin.x + b.size.width, y));
    painter.restore();
}

void WZActionBar::drawBottomBorderInBounds(QPainter &painter, const Rect &b)
{
    const double y = b.origin.y + 0.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(bottomBorderColor(), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(b.origin.x, y), QPointF(b.origin.x + b.size.width, y));
    painter.restore();
}

void WZActionBar::viewDidChangeBackingProperties()
{
    WZView::viewDidChangeBackingProperties();
    adjustSubviews();
}

void WZActionBar::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    // Also reached before the bar is installed; with items but no views yet, the count check in
    // adjustSubviews makes it do nothing.
    adjustSubviews();
}
