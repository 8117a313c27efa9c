/*
 * Wraps an action bar in an area and forwards the area's properties to it. There are two ways in:
 * the public accessors go through actionBar(), which loads the view, while the getters registered
 * for key-value reads go through actionBarValue(), which gives null until a view is there. The
 * area stores none of these values itself, so items, insets, style and colour live in the bar.
 * loadView() sets the defaults on the bar before handing it to setView().
 */
#include "Areas/VKTActionBarArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/Foundation/ObjectClass.h"

#include <limits>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTActionBarArea::staticObjectClass()
{
    using A = VKTActionBarArea;
    // Each dependent key names a path through actionBar, so it is announced both when the bar
    // changes that property and when the bar itself arrives or is replaced.
    static const auto info
        = Platform::ObjectClass::Builder<A>(u"VKTActionBarArea"_s)
              .readOnly(u"actionBar"_s, &A::actionBarValue)
              .readOnly(u"items"_s, &A::itemsValue)
              .readOnly(u"edgeInsets"_s, &A::edgeInsetsValue)
              .readOnly(u"style"_s, &A::styleValue)
              .readOnly(u"backgroundColor"_s, &A::backgroundColorValue)
              .affecting(u"items"_s, { u"actionBar.items"_s })
              .affecting(u"edgeInsets"_s, { u"actionBar.edgeInsets"_s })
              .affecting(u"style"_s, { u"actionBar.style"_s })
              .affecting(u"backgroundColor"_s, { u"actionBar.backgroundColor"_s })
              .build();
    return info;
}

VKTActionBarArea::VKTActionBarArea(QObject *parent)
    : VKTArea({}, parent)
{
    setCollapsible(false);
    setMinSize(QSizeF(100, 21));
    setMaxSize(QSizeF(std::numeric_limits<double>::max(), 21));
}

VKTActionBarArea::~VKTActionBarArea() = default;

void VKTActionBarArea::loadView()
{
    auto *bar = new WZActionBar(Platform::Rect(0, 0, 100, 21));
    bar->setEdgeInsets({ 0, 0, 0, 6 });
    bar->setStyle(0);
    bar->setBackgroundColor(VKTInterfaceColor::calibratedWhite_0_95_alpha_1_0());
    setView(bar);
}

void VKTActionBarArea::setView(Platform::View *view)
{
    // The base call runs inside the announcement because it is what takes actionBarValue() from
    // null to the bar.
    changeValueForKey(u"actionBar"_s, [&] { VKTArea::setView(view); });
}

WZActionBar *VKTActionBarArea::actionBar()
{
    // The cast is unchecked: it relies on loadView(), or whoever calls setView(), installing a
    // WZActionBar.
    return static_cast<WZActionBar *>(view());
}

// Key-value reads never load the view: before it exists there is no bar to read through.
WZActionBar *VKTActionBarArea::actionBarValue() const
{
    auto *self = const_cast<VKTActionBarArea *>(this);
    return self->isViewLoaded() ? self->actionBar() : nullptr;
}

WZActionBar::ItemList VKTActionBarArea::items()
{
    return actionBar()->items();
}

void VKTActionBarArea::setItems(const WZActionBar::ItemList &items)
{
    actionBar()->setItems(items);
}

Platform::EdgeInsets VKTActionBarArea::edgeInsets()
{
    return actionBar()->edgeInsets();
}

void VKTActionBarArea::setEdgeInsets(const Platform::EdgeInsets &insets)
{
    actionBar()->setEdgeInsets(insets);
}

quint64 VKTActionBarArea::style()
{
    return actionBar()->style();
}

void VKTActionBarArea::setStyle(quint64 style)
{
    actionBar()->setStyle(style);
}

QColor VKTActionBarArea::backgroundColor()
{
    return actionBar()->backgroundColor();
}

void VKTActionBarArea::setBackgroundColor(const QColor &color)
{
    actionBar()->setBackgroundColor(color);
}

QVariant VKTActionBarArea::itemsValue() const
{
    WZActionBar *bar = actionBarValue();
    return bar ? bar->valueForKey(u"items"_s) : QVariant();
}

QVariant VKTActionBarArea::edgeInsetsValue() const
{
    WZActionBar *bar = actionBarValue();
    return bar ? bar->valueForKey(u"edgeInsets"_s) : QVariant();
}

QVariant VKTActionBarArea::styleValue() const
{
    WZActionBar *bar = actionBarValue();
    return bar ? bar->valueForKey(u"style"_s) : QVariant();
}

QVariant VKTActionBarArea::backgroundColorValue() const
{
    WZActionBar *bar = actionBarValue();
    // The colour is wrapped in a QVariant here instead of being read by key; without a bar the
    // result is an invalid QVariant.
    return bar ? QVariant(bar->backgroundColor()) : QVariant();
}
