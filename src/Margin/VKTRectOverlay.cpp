/*
 * Stores a rectangle as an opaque QVariant and registers it under the key "rect" with setRect as
 * its setter, so that each write goes through changeValueForKey.
 */
#include "Margin/VKTRectOverlay.h"

#include "Platform/Text/StringFormat.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTRectOverlay::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTRectOverlay>(u"VKTRectOverlay"_s)
              .property(u"rect"_s, &VKTRectOverlay::rect, &VKTRectOverlay::setRect)
              .build();
    return info;
}

VKTRectOverlay::VKTRectOverlay() = default;
VKTRectOverlay::~VKTRectOverlay() = default;

void VKTRectOverlay::setRect(const QVariant &rect)
{
    // The assignment runs inside the closure so that it falls within the reported change; it also
    // runs for an equal value.
    changeValueForKey(u"rect"_s, [&] { m_rect = rect; });
}

QString VKTRectOverlay::description() const
{
    // "%p" of the platform's format: the address in hexadecimal with "0x".
    const QString address = u"0x"_s + QString::number(quintptr(this), 16);
    return Platform::stringWithFormat(u"<%@: %@> {rect=%@}"_s, { className(), address, m_rect });
}
