/*
 * Stores an overlay's colours, flags and model object, and makes them reachable by name. The class
 * description ties each property name to a getter and setter, and each setter makes its assignment
 * inside a changeValueForKey block under that same name. Names in the two places have to stay
 * identical, or observers of a property would be told about another key. Default fills come from
 * one lazily made pair that new overlays copy.
 */
#include "Margin/VKTOverlay.h"

#include "Common/VKTInterfaceColor.h"

using namespace Qt::StringLiterals;

namespace {

struct DefaultFills
{
    QColor normal;
    QColor highlight;
};

const DefaultFills &defaultFills()
{
    // Made on first use and kept, so a later change of the selected-text colour does not reach the
    // defaults.
    static const DefaultFills fills = [] {
        const QColor base = VKTInterfaceColor::selectedTextBackground();
        QColor normal = base;
        // Replaces whatever alpha the base colour has; it does not multiply with it.
        normal.setAlphaF(0.6f);
        QColor highlight = base;
        highlight.setAlphaF(0.8f);
        return DefaultFills { normal, highlight };
    }();
    return fills;
}

} // namespace

const Platform::ObjectClass &VKTOverlay::staticObjectClass()
{
    // Built once, on the first call; callers share the reference.
    static const auto info
        = Platform::ObjectClass::Builder<VKTOverlay>(u"VKTOverlay"_s)
              .property(u"fillColor"_s, &VKTOverlay::fillColor, &VKTOverlay::setFillColor)
              .property(u"borderColor"_s, &VKTOverlay::borderColor, &VKTOverlay::setBorderColor)
              .property(u"highlightFillColor"_s, &VKTOverlay::highlightFillColor,
                        &VKTOverlay::setHighlightFillColor)
              .property(u"highlightBorderColor"_s, &VKTOverlay::highlightBorderColor,
                        &VKTOverlay::setHighlightBorderColor)
              .property(u"canBecomeSelected"_s, &VKTOverlay::canBecomeSelected,
                        &VKTOverlay::setCanBecomeSelected)
              .property(u"canBecomeHighlighted"_s, &VKTOverlay::canBecomeHighlighted,
                        &VKTOverlay::setCanBecomeHighlighted)
              .property(u"canBeChanged"_s, &VKTOverlay::canBeChanged, &VKTOverlay::setCanBeChanged)
              .property(u"canBeDoubleClicked"_s, &VKTOverlay::canBeDoubleClicked,
                        &VKTOverlay::setCanBeDoubleClicked)
              .property(u"representedObject"_s, &VKTOverlay::representedObject,
                        &VKTOverlay::setRepresentedObject)
              .build();
    return info;
}

// Writes the members directly, so construction announces no change. The border colours stay
// default-constructed, that is, invalid QColors.
VKTOverlay::VKTOverlay()
    : m_fillColor(defaultFills().normal)
    , m_highlightFillColor(defaultFills().highlight)
{ }

VKTOverlay::~VKTOverlay() = default;

QColor VKTOverlay::defaultFillColor()
{
    return defaultFills().normal;
}

QColor VKTOverlay::defaultHighlightFillColor()
{
    return defaultFills().highlight;
}

void VKTOverlay::setFillColor(const QColor &color)
{
    // The assignment sits in the block so that it happens within the change announced for the key.
    // Equal values are not filtered out here; the other setters follow the same pattern.
    changeValueForKey(u"fillColor"_s, [&] { m_fillColor = color; });
}

void VKTOverlay::setBorderColor(const QColor &color)
{
    changeValueForKey(u"borderColor"_s, [&] { m_borderColor = color; });
}

void VKTOverlay::setHighlightFillColor(const QColor &color)
{
    changeValueForKey(u"highlightFillColor"_s, [&] { m_highlightFillColor = color; });
}

void VKTOverlay::setHighlightBorderColor(const QColor &color)
{
    changeValueForKey(u"highlightBorderColor"_s, [&] { m_highlightBorderColor = color; });
}

void VKTOverlay::setCanBecomeSelected(bool can)
{
    changeValueForKey(u"canBecomeSelected"_s, [&] { m_canBecomeSelected = can; });
}

void VKTOverlay::setCanBecomeHighlighted(bool can)
{
    changeValueForKey(u"canBecomeHighlighted"_s, [&] { m_canBecomeHighlighted = can; });
}

void VKTOverlay::setCanBeChanged(bool can)
{
    changeValueForKey(u"canBeChanged"_s, [&] { m_canBeChanged = can; });
}

void VKTOverlay::setCanBeDoubleClicked(bool can)
{
    changeValueForKey(u"canBeDoubleClicked"_s, [&] { m_canBeDoubleClicked = can; });
}

void VKTOverlay::setRepresentedObject(const QVariant &object)
{
    // Copies the QVariant. If it holds a raw pointer, only the pointer is copied and the owner
    // must keep the object alive.
    changeValueForKey(u"representedObject"_s, [&] { m_representedObject = object; });
}
