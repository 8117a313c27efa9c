/*
 * Holds the limits, priority and view of one pane, announces changes of the limits and converts
 * them to and from a keyed archive. The public setters write through changeValueForKey(), which is
 * how a change reaches observers; decoding and the store methods write the fields directly. The
 * constructor registers the decoder, which builds an item through makeWithCoder(). The view
 * follows a separate rule: it is neither announced nor archived, and the item deletes it only
 * while it has no parent widget.
 */
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"

#include "Platform/AppKit/View.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/ObjectClass.h"

#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZPrioritySplitViewItem::staticObjectClass()
{
    using Item = WZPrioritySplitViewItem;
    // Built once, on first use. The keys are the strings the setters announce, and the writers are
    // the store methods, which assign without announcing, so a new observable property needs its
    // key in both places.
    static const auto info
        = Platform::ObjectClass::Builder<Item>(u"WZPrioritySplitViewItem"_s)
              .property(u"minLength"_s, &Item::minLength, &Item::storeMinLength)
              .property(u"maxLength"_s, &Item::maxLength, &Item::storeMaxLength)
              .property(u"priorityIndex"_s, &Item::priorityIndex, &Item::storePriorityIndex)
              .property(u"collapsible"_s, &Item::isCollapsible, &Item::storeCollapsible)
              .build();
    return info;
}

WZPrioritySplitViewItem::WZPrioritySplitViewItem(double minLength, double maxLength,
                                                 quint64 priorityIndex, bool collapsible)
    : m_minLength(minLength)
    , m_maxLength(maxLength)
    , m_priorityIndex(priorityIndex)
    , m_collapsible(collapsible)
{
    registerForKeyedArchiving();
}

WZPrioritySplitViewItem::~WZPrioritySplitViewItem()
{
    // A pane that sits in no widget tree belongs to its item alone.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

std::shared_ptr<WZPrioritySplitViewItem>
WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(double minLength, double maxLength,
                                                            quint64 priorityIndex, bool collapsible)
{
    return std::make_shared<WZPrioritySplitViewItem>(minLength, maxLength, priorityIndex,
                                                     collapsible);
}

std::shared_ptr<WZPrioritySplitViewItem>
WZPrioritySplitViewItem::makeWithCoder(Platform::KeyedUnarchiver &coder)
{
    // Starts from valid limits and then overwrites the fields directly, as nobody can be observing
    // the new item yet. An archived infinity stays infinite here; it is not below unboundedLength,
    // so description() and encodeWithCoder() treat it as no maximum.
    auto item = std::make_shared<WZPrioritySplitViewItem>(0, unboundedLength, 0, false);
    item->m_minLength = coder.decodeFloatForKey(u"minLength"_s);
    item->m_maxLength = coder.decodeFloatForKey(u"maxLength"_s);
    item->m_priorityIndex = quint64(coder.decodeIntegerForKey(u"priorityIndex"_s));
    item->m_collapsible = coder.decodeBoolForKey(u"collapsible"_s);
    return item;
}

void WZPrioritySplitViewItem::registerForKeyedArchiving()
{
    static std::once_flag once;
    // Each constructor call comes through here, including those made while decoding, but the class
    // is registered only once.
    std::call_once(once, [] {
        Platform::KeyedUnarchiver::registerClass(
            u"WZPrioritySplitViewItem"_s, { u"NSObject"_s },
            [](Platform::KeyedUnarchiver &coder) -> Platform::CodingPtr {
                return makeWithCoder(coder);
            });
    });
}

void WZPrioritySplitViewItem::setMinLength(double length)
{
    // Limits are not checked against each other here, but an observing delegate lays out on each
    // change and rejects a minimum above the maximum. To move a range from 100–200 to 300–400,
    // raise the maximum first; to move it back, lower the minimum first.
    changeValueForKey(u"minLength"_s, [&] { m_minLength = length; });
}

void WZPrioritySplitViewItem::setMaxLength(double length)
{
    changeValueForKey(u"maxLength"_s, [&] { m_maxLength = length; });
}

void WZPrioritySplitViewItem::setPriorityIndex(quint64 index)
{
    changeValueForKey(u"priorityIndex"_s, [&] { m_priorityIndex = index; });
}

void WZPrioritySplitViewItem::setCollapsible(bool collapsible)
{
    changeValueForKey(u"collapsible"_s, [&] { m_collapsible = collapsible; });
}

void WZPrioritySplitViewItem::setView(Platform::View *view)
{
    // Setting the current view again must stop here, or a view without a parent would be deleted
    // below and then stored.
    if (m_view == view)
        return;
    // Same ownership rule as in the destructor: a replaced view without a parent is deleted, one
    // in a widget tree is left to its parent. Passing null releases the view in this way.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
    m_view = view;
}

QString WZPrioritySplitViewItem::description() const
{
    // Both the largest double and an infinity read from an archive print as MAX.
    const QString maximum
        = m_maxLength < unboundedLength ? QString::asprintf("%f", m_maxLength) : u"MAX"_s;
    return QString::asprintf("<%s:%p>{minLength=%f, maxLength=", qPrintable(className()),
                             static_cast<const void *>(this), m_minLength)
        + maximum
        + QString::asprintf(", priorityIndex=%lli, collapsible=%i}",
                            static_cast<long long>(m_priorityIndex), m_collapsible ? 1 : 0);
}

QString WZPrioritySplitViewItem::classNameForKeyedArchiver() const
{
    return u"WZPrioritySplitViewItem"_s;
}

void WZPrioritySplitViewItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // An unbounded maximum does not fit a float: it is archived as infinity.
    const float maximum = m_maxLength < unboundedLength ? float(m_maxLength)
                                                        : std::numeric_limits<float>::infinity();
    // Lengths are narrowed to 32 bits, so 160 comes back exactly while 0.1 comes back slightly
    // changed. Keys and types must match those read in makeWithCoder().
    coder.encodeFloat(float(m_minLength), u"minLength"_s);
    coder.encodeFloat(maximum, u"maxLength"_s);
    coder.encodeInteger(qint64(m_priorityIndex), u"priorityIndex"_s);
    coder.encodeBool(m_collapsible, u"collapsible"_s);
}
