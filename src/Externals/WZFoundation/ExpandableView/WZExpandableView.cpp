/*
 * Stacks the header, a line, the item's body and a second line, and keeps them in step with the
 * item and the expanded flag. Item changes arrive through two observations, header clicks through
 * didExpand(); they end in bodyChanged() and setExpanded(), which update the children and lay out
 * again. Layout, height and teardown work on m_shownBody, the body installed here, which is
 * updated from the item's body only in bodyChanged(). The view does not change its own height; it
 * only announces preferredHeight.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableView.h"

#include "Externals/WZFoundation/ExpandableView/WZExpandableSeparatorView.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"

#include <QResizeEvent>

using namespace Qt::StringLiterals;
using Platform::Rect;
using Platform::View;

WZExpandableViewDelegate::~WZExpandableViewDelegate() = default;

const Platform::ObjectClass &WZExpandableView::staticObjectClass()
{
    // Because preferredHeight is declared as depending on expanded, setExpanded() need not
    // announce it. Changes of the body have no such link and are announced by hand.
    static const auto info = Platform::ObjectClass::Builder<WZExpandableView>(u"WZExpandableView"_s)
                                 .readOnly(u"expanded"_s, &WZExpandableView::isExpanded)
                                 .readOnly(u"preferredHeight"_s, &WZExpandableView::preferredHeight)
                                 .affecting(u"preferredHeight"_s, { u"expanded"_s })
                                 .build();
    return info;
}

WZExpandableView::WZExpandableView(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setupView();
}

WZExpandableView::~WZExpandableView()
{
    if (isInstalled())
        viewWillUninstall();
    // Comes first so that no item change reaches the view while it is being taken apart.
    cancelItemObservations();
    // The body belongs to its owner: hand it back before Qt deletes the children.
    if (m_shownBody) {
        m_shownBody->removeEventFilter(this);
        // The owner may have moved the body to another parent in the meantime; it is detached only
        // if it still sits here.
        if (m_shownBody->superview() == this)
            m_shownBody->removeFromSuperview();
    }
}

void WZExpandableView::setupView()
{
    m_header = new WZExpandableHeaderView;
    m_header->setDelegate(this);
    addSubview(m_header);
    m_headerSeparator = new WZExpandableSeparatorView;
    addSubview(m_headerSeparator);
    m_bodySeparator = new WZExpandableSeparatorView;
    addSubview(m_bodySeparator);
    // m_expanded starts as false, so this call gets past the equality check and does the first
    // layout. It uses all three children, so it must stay after their creation.
    setExpanded(true);
}

View *WZExpandableView::headerSeparator() const
{
    return m_headerSeparator;
}

View *WZExpandableView::bodySeparator() const
{
    return m_bodySeparator;
}

void WZExpandableView::cancelItemObservations()
{
    WZKitViewSupport::cancelAll(m_itemObservations);
}

void WZExpandableView::setItem(const std::shared_ptr<WZExpandableItem> &item)
{
    if (item == m_item)
        return;
    // Must precede the assignment to m_item: that may release the last reference to the old item,
    // which the observations know only by raw pointer.
    cancelItemObservations();
    m_item = item;
    QPointer<WZExpandableView> self(this);
    if (m_item) {
        // The header's title is bound to the item's name.
        m_itemObservations.append(WZBlockObservation::observationWithObject(
            m_item.get(), u"name"_s,
            Platform::KeyValueObservingOptionInitial | Platform::KeyValueObservingOptionNew,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &change) {
                if (self)
                    self->m_header->setTitle(change.newValue().toString());
            }));
        // Without the Initial option the block does not run at registration; the bodyChanged()
        // call at the end of this method installs the first body and also handles a null item.
        m_itemObservations.append(WZBlockObservation::observationWithObject(
            m_item.get(), u"body"_s, WZKeyValueObservingOptionEqualCheck,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (self)
                    self->bodyChanged(self->m_shownBody, self->m_item->body());
            }));
    } else {
        m_header->setTitle({});
    }
    bodyChanged(m_shownBody, m_item ? m_item->body() : nullptr);
}

void WZExpandableView::bodyChanged(View *oldBody, View *newBody)
{
    // Also covers null to null and two items sharing one body: nothing is reparented and no height
    // change is announced.
    if (oldBody == newBody) {
        layoutSubviews();
        return;
    }
    if (oldBody) {
        oldBody->removeEventFilter(this);
        if (oldBody->superview() == this)
            oldBody->removeFromSuperview();
    }
    // The swap sits between the will and did calls, so the old height is still readable at the
    // first and the new one at the second. Replacing a 40-point body with a 100-point one while
    // expanded moves preferredHeight from 60 to 120.
    willChangeValueForKey(u"preferredHeight"_s);
    m_shownBody = newBody;
    if (newBody) {
        addSubview(newBody);
        newBody->installEventFilter(this);
    }
    didChangeValueForKey(u"preferredHeight"_s);
    layoutSubviews();
}

void WZExpandableView::announcePreferredHeight()
{
    // The body already has its new height when this runs, so preferredHeight() gives the new value
    // at both calls; the pair serves only to notify.
    willChangeValueForKey(u"preferredHeight"_s);
    didChangeValueForKey(u"preferredHeight"_s);
}

bool WZExpandableView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a changed height counts. layoutSubviews() sets the body's width on each resize of the
    // section, and that does not affect preferredHeight.
    if (watched == m_shownBody && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->size().height() != resize->oldSize().height())
            announcePreferredHeight();
    }
    return WZView::eventFilter(watched, event);
}

void WZExpandableView::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    changeValueForKey(u"expanded"_s, [&] { m_expanded = expanded; });
    // After a header click this repeats the value the header already has. The header's
    // setExpanded() does not call its delegate, so no loop arises.
    m_header->setExpanded(expanded);
    layoutSubviews();
    if (m_shownBody)
        m_shownBody->setHidden(!expanded);
    m_bodySeparator->setHidden(!expanded);
}

double WZExpandableView::preferredHeight() const
{
    if (!m_expanded)
        return HeaderHeight + SeparatorHeight;
    const double body = m_shownBody ? m_shownBody->bounds().size.height : 0;
    // A 40-point body gives 18 + 40 + 2 = 60 expanded, against 19 collapsed.
    return HeaderHeight + body + 2 * SeparatorHeight;
}

void WZExpandableView::layoutSubviews()
{
    const Rect b = bounds();
    const auto place = WZKitViewSupport::setFrameIfChanged;
    place(m_header, Rect(b.origin.x, b.origin.y, b.size.width, HeaderHeight));
    const double headerBottom = b.origin.y + HeaderHeight;
    place(m_headerSeparator, Rect(b.origin.x, headerBottom, b.size.width, SeparatorHeight));
    const double separatorBottom = headerBottom + SeparatorHeight;
    // This is the position without a body. If there is one, the line is moved below it further
    // down: a 40-point body starts at y 19 and the line lands at y 59.
    place(m_bodySeparator, Rect(b.origin.x, separatorBottom, b.size.width, SeparatorHeight));
    if (m_shownBody) {
        // The body keeps its own height and only its width follows the section, so whoever sizes
        // the body decides the section's preferred height.
        const double height = m_shownBody->frame().size.height;
        place(m_shownBody, Rect(b.origin.x, separatorBottom, b.size.width, height));
        place(m_bodySeparator,
              Rect(b.origin.x, separatorBottom + height, b.size.width, SeparatorHeight));
    }
}

void WZExpandableView::didExpand(WZExpandableHeaderView *, bool expanded)
{
    // The section is updated before its own delegate is told, so the delegate can read the new
    // preferredHeight().
    setExpanded(expanded);
    if (m_delegate)
        m_delegate->didExpand(this, m_expanded);
}

void WZExpandableView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    layoutSubviews();
}
