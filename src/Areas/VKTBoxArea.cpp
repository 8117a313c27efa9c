/*
 * Frames the views of its child areas in one box view and derives the box's own size limits from
 * theirs. A change of "areas" renews the observations of the children and, once the view exists,
 * runs updatedAreas() to exchange subviews and then updateLayout() to place them. A change in a
 * child's limits goes to updateSizes() instead, which needs no view. updateLayout() and
 * updateSizes() count the same margin, title, border and padding, so a change to one must be
 * matched in the other.
 */
#include "Areas/VKTBoxArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Only the addresses of these constants matter: they mark which observations belong together. The
// size context covers the children, the view context the box's own "areas" and "title", so
// observeChildren() can drop the first group without losing the second.
const int VKTBoxAreaSizeContextValue = 0;
const void *const VKTBoxAreaSizeContext = &VKTBoxAreaSizeContextValue;
const int VKTBoxAreaViewContextValue = 0;
const void *const VKTBoxAreaViewContext = &VKTBoxAreaViewContextValue;

// The order is top, left, bottom, right; readers of "margin" and "padding" get four plain numbers
// in that order.
QVariantList boxAreaInsetsValue(const Platform::EdgeInsets &insets)
{
    return { insets.top, insets.left, insets.bottom, insets.right };
}
} // namespace

const Platform::ObjectClass &VKTBoxArea::staticObjectClass()
{
    // Built on the first call and then shared. The setters given for both keys do nothing, so
    // writing through this table leaves the insets alone; setMargin() and setPadding() change
    // them.
    static const auto info
        = Platform::ObjectClass::Builder<VKTBoxArea>(u"VKTBoxArea"_s)
              .add(
                  u"margin"_s,
                  [](const Platform::Object &o) {
                      return QVariant(
                          boxAreaInsetsValue(static_cast<const VKTBoxArea &>(o).m_margin));
                  },
                  [](Platform::Object &, const QVariant &) {}, false)
              .add(
                  u"padding"_s,
                  [](const Platform::Object &o) {
                      return QVariant(
                          boxAreaInsetsValue(static_cast<const VKTBoxArea &>(o).m_padding));
                  },
                  [](Platform::Object &, const QVariant &) {}, false)
              .build();
    return info;
}

VKTBoxArea::VKTBoxArea(QObject *parent)
    : VKTCompoundArea({}, parent)
{
    // Before the view is loaded only the observations need renewing, because loadView() fills and
    // lays out the box itself.
    WZObservations::addObservationWithObject(
        this, this, u"areas"_s, WZKeyValueObservingOptionEqualCheck,
        [this](auto &, const auto &) {
            observeChildren();
            if (isViewLoaded()) {
                updatedAreas();
                updateLayout();
            }
        },
        VKTBoxAreaViewContext);
    // Called from a constructor, this runs the version of this class even if a subclass overrides
    // updateSizes().
    updateSizes();
}

VKTBoxArea::~VKTBoxArea()
{
    // Both groups go first, since their callbacks capture this and must not run while the box is
    // being taken apart.
    WZObservations::removeAllObservationsForContext(this, VKTBoxAreaViewContext);
    WZObservations::removeAllObservationsForContext(this, VKTBoxAreaSizeContext);
    // The children's views leave the box view; they stay with their areas.
    for (VKTArea *child : areas()) {
        // Qt deletes child widgets with their parent, so a view left inside would go with the box
        // view. A view that already sits under another parent is left where it is.
        if (child->isViewLoaded() && isViewLoaded() && child->view()->parentWidget() == view())
            child->view()->moveToParentWidget(nullptr);
    }
}

QLabel *VKTBoxArea::titleView() const
{
    return m_titleView;
}

WZView *VKTBoxArea::borderView() const
{
    return m_borderView;
}

void VKTBoxArea::observeChildren()
{
    // Starting from nothing drops children that have left and keeps those that stay from being
    // observed twice.
    WZObservations::removeAllObservationsForContext(this, VKTBoxAreaSizeContext);
    for (VKTArea *child : areas()) {
        // One changed key is enough to recompute everything, as each limit of the box depends on
        // all children together.
        WZObservations::addObservationWithObject(
            this, child,
            QStringList { u"minSize"_s, u"maxSize"_s, u"collapsible"_s, u"priorityIndex"_s },
            WZKeyValueObservingOptionEqualCheck, [this](auto &, const auto &) { updateSizes(); },
            VKTBoxAreaSizeContext);
    }
}

void VKTBoxArea::setMargin(const Platform::EdgeInsets &margin)
{
    if (m_margin == margin)
        return;
    changeValueForKey(u"margin"_s, [&] { m_margin = margin; });
    updateLayout();
}

void VKTBoxArea::setPadding(const Platform::EdgeInsets &padding)
{
    if (m_padding == padding)
        return;
    changeValueForKey(u"padding"_s, [&] { m_padding = padding; });
    updateLayout();
}

void VKTBoxArea::showArea(VKTArea *) { }

// The title and border are made before the layout because updateLayout() reserves room only for
// those that exist. setView() comes before the last two calls, which return at once while no view
// is loaded.
void VKTBoxArea::loadView()
{
    auto *box = new WZView(Platform::Rect(0, 0, 250, 250));
    box->setBackgroundColor(m_backgroundColor);
    if (!title().isEmpty()) {
        auto *label = new QLabel(box);
        label->setText(title());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        // A 13 point font becomes 11.05 points, to suit the 14 point strip.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
        label->setAutoFillBackground(false);
        m_titleView = label;
        // The label belongs to the box view and may go before this area does; the callback then
        // finds null and does nothing.
        QPointer<QLabel> weakLabel(label);
        WZObservations::addObservationWithObject(
            this, this, u"title"_s, WZKeyValueObservingOptionEqualCheck,
            [this, weakLabel](auto &, const auto &) {
                if (weakLabel)
                    weakLabel->setText(title());
            },
            VKTBoxAreaViewContext);
    }
    if (m_borderColor.isValid()) {
        auto *border = new WZView(box);
        border->setBorderColor(m_borderColor);
        border->setBorderWidth(BorderWidth);
        // updatedAreas() raises the border above the children's views, where it would otherwise
        // take their mouse events.
        border->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_borderView = border;
    }
    box->installEventFilter(this);
    setView(box);
    updatedAreas();
    updateLayout();
}

bool VKTBoxArea::eventFilter(QObject *watched, QEvent *event)
{
    // The frames depend on the box's bounds, so each resize of the box view lays it out again.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        updateLayout();
    return VKTCompoundArea::eventFilter(watched, event);
}

void VKTBoxArea::updatedAreas()
{
    if (!isViewLoaded())
        return;
    Platform::View *box = view();
    QList<Platform::View *> wanted;
    for (VKTArea *child : areas())
        wanted << child->view();
    // The border view is the box's own and no child's, so it is passed over; without this test it
    // would be taken out here.
    for (Platform::View *subview : box->subviews()) {
        if (subview == m_borderView.data())
            continue;
        if (!wanted.contains(subview))
            subview->moveToParentWidget(nullptr);
    }
    for (Platform::View *childView : std::as_const(wanted)) {
        if (childView->superview() != box) {
            // Qt leaves a widget hidden when it is put into a parent that is already visible,
            // hence the explicit show().
            box->addSubview(childView);
            childView->show();
        }
    }
    // Views added after the border would otherwise cover it.
    if (m_borderView)
        m_borderView->raise();
}

// Works from the outside in. Take a 200 by 100 box with margin 10 and padding 5 on all sides, a
// title and a border. The margin leaves (10, 10, 180, 80), the title cuts the height to 66, the
// border view gets that rectangle, its line leaves (11, 11, 178, 64), and the padding leaves (16,
// 16, 168, 54) for each child.
void VKTBoxArea::updateLayout()
{
    if (!isViewLoaded())
        return;
    Platform::View *box = view();
    Platform::Rect r = box->bounds();
    const auto inset = [](Platform::Rect &rect, const Platform::EdgeInsets &insets) {
        rect.origin.x += insets.left;
        // With y counted upwards the origin is the bottom left corner, so it moves by the bottom
        // inset, not the top one.
        rect.origin.y += insets.bottom;
        rect.size.width -= insets.left + insets.right;
        rect.size.height -= insets.top + insets.bottom;
    };
    inset(r, m_margin);
    if (QLabel *label = m_titleView) {
        // The box view is unflipped: the top strip has the largest y.
        const Platform::Rect strip(r.origin.x, r.maxY() - TitleHeight, r.width(), TitleHeight);
        // Lowering the height alone cuts the strip off the top, since the origin stays at the
        // bottom.
        r.size.height -= TitleHeight;
        const Platform::Rect titleFrame(strip.origin.x + 6.0, strip.origin.y + 4.0,
                                        strip.width() - 6.0, strip.height());
        // Qt's widget rectangle of the frame: y counted from the top of the box view.
        const QRect widgetRect(int(titleFrame.origin.x),
                               int(box->bounds().height() - titleFrame.maxY()),
                               int(std::max(0.0, titleFrame.width())), int(titleFrame.height()));
        if (label->geometry() != widgetRect)
            label->setGeometry(widgetRect);
    }
    if (WZView *border = m_borderView) {
        if (border->frame() != r)
            border->setFrame(r);
        r = Platform::Rect(r.origin.x + BorderWidth, r.origin.y + BorderWidth,
                           r.width() - 2 * BorderWidth, r.height() - 2 * BorderWidth);
    }
    inset(r, m_padding);
    for (VKTArea *child : areas()) {
        // A child never gets less than its minimum. If it needs 200 points of width and 168 are
        // left, its frame is 200 wide and runs past the inside on the right.
        const QSizeF minimum = child->minSize();
        const Platform::Rect frame(r.origin,
                                   Platform::Size(std::max(minimum.width(), r.width()),
                                                  std::max(minimum.height(), r.height())));
        Platform::View *childView = child->view();
        if (childView->frame() != frame)
            childView->setFrame(frame);
    }
}

void VKTBoxArea::updateSizes()
{
    const bool border = m_borderColor.isValid();
    // h and v are what the box adds around a child. With the insets of the layout example, a
    // border and a title, h is 32 and v is 46, just what the layout takes from 200 by 100.
    const double h
        = m_margin.left + m_margin.right + m_padding.left + m_padding.right + (border ? 2.0 : 0.0);
    const double v = m_margin.top + m_margin.bottom + m_padding.top + m_padding.bottom
        + (title().isEmpty() ? 0.0 : TitleHeight) + (border ? 2.0 : 0.0);
    const QList<VKTArea *> children = areas();
    // Without children the box takes its defaults, but its minimum stays large enough for its own
    // frame. Forced values win here as they do below.
    if (children.isEmpty()) {
        const QSizeF d = defaultMinSize();
        setMinSize(
            forceMinSize().value_or(QSizeF(std::max(h, d.width()), std::max(v, d.height()))));
        setMaxSize(forceMaxSize().value_or(defaultMaxSize()));
        setPriorityIndex(forcePriorityIndex().value_or(defaultPriorityIndex()));
        setCollapsible(forceCollapsible().value_or(isDefaultCollapsible()));
        return;
    }
    constexpr double largest = std::numeric_limits<double>::max();
    double minWidth = h, minHeight = v;
    double maxWidth = largest, maxHeight = largest;
    quint64 priority = 0;
    bool allCollapsible = true;
    for (const VKTArea *child : children) {
        // All children share one frame, so the largest minimum counts, not the sum: minimum widths
        // of 100 and 80 with h 32 give 132.
        minWidth = std::max(minWidth, child->minSize().width() + h);
        minHeight = std::max(minHeight, child->minSize().height() + v);
        // A child without maximum keeps the box without one.
        const auto addTo
            = [](double limit, double extra) { return limit >= largest ? largest : limit + extra; };
        // For the same reason the smallest maximum wins: 300 and 400 with h 32 give 332.
        maxWidth = std::min(maxWidth, addTo(child->maxSize().width(), h));
        maxHeight = std::min(maxHeight, addTo(child->maxSize().height(), v));
        priority = std::max(priority, child->priorityIndex());
        allCollapsible = allCollapsible && child->isCollapsible();
    }
    setMinSize(forceMinSize().value_or(QSizeF(minWidth, minHeight)));
    setMaxSize(forceMaxSize().value_or(QSizeF(maxWidth, maxHeight)));
    setPriorityIndex(forcePriorityIndex().value_or(priority));
    // One child that cannot collapse keeps the whole box from collapsing, unless a forced value
    // says otherwise.
    setCollapsible(forceCollapsible().value_or(allCollapsible && isDefaultCollapsible()));
}
