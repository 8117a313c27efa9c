/*
 * Keeps a frame, its size and its centre in agreement: each setter changes the frame and derives
 * the other two values, so readers may take any of the three without recomputing. The setters
 * return early when nothing differs. Archiving writes the frame, not the size or centre;
 * decodeBase() checks the numbers it reads and passes the frame back through setFrame(), which
 * restores both. Subclasses build on copyBaseInto() and decodeBase() for the shared values.
 */
#include "Networks/VKTNKLayoutAttributes.h"

#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKArchiving_p.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

VKTNKLayoutAttributes::~VKTNKLayoutAttributes() = default;

void VKTNKLayoutAttributes::setFrame(const QRectF &frame)
{
    // The components are compared one by one because Qt's == for QRectF allows a tolerance, which
    // would drop very small moves.
    if (frame.x() == m_frame.x() && frame.y() == m_frame.y() && frame.width() == m_frame.width()
        && frame.height() == m_frame.height())
        return;
    m_frame = frame;
    m_size = frame.size();
    m_center = QPointF(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
}

QRectF VKTNKLayoutAttributes::integralFrame() const
{
    return VKTRectIntegral(m_frame);
}

void VKTNKLayoutAttributes::setSize(const QSizeF &size)
{
    if (size.width() == m_size.width() && size.height() == m_size.height())
        return;
    // Half of each size difference is taken from the origin, so the centre stays put. A frame at
    // (10, 10) of 100 × 50 set to 120 × 40 gives dw 20 and dh -10, so the origin becomes (0, 15)
    // and the centre is still (60, 35).
    const double dw = size.width() - m_size.width();
    const double dh = size.height() - m_size.height();
    m_frame = QRectF(m_frame.x() - dw / 2, m_frame.y() - dh / 2, size.width(), size.height());
    m_size = size;
    m_center = QPointF(m_frame.x() + m_frame.width() / 2, m_frame.y() + m_frame.height() / 2);
}

void VKTNKLayoutAttributes::setCenter(const QPointF &center)
{
    if (center.x() == m_center.x() && center.y() == m_center.y())
        return;
    // The offset is taken from the old centre, so the frame has to move before m_center is
    // overwritten.
    m_frame.translate(center - m_center);
    m_center = center;
}

bool VKTNKLayoutAttributes::containsPoint(const QPointF &point) const
{
    return VKTRectContainsPoint(m_frame, point);
}

std::shared_ptr<VKTNKLayoutAttributes> VKTNKLayoutAttributes::copy() const
{
    auto result = std::make_shared<VKTNKLayoutAttributes>();
    // A subclass that overrides copy() can call copyBaseInto() on its own new object and then add
    // its values.
    copyBaseInto(*result);
    return result;
}

void VKTNKLayoutAttributes::copyBaseInto(VKTNKLayoutAttributes &copy) const
{
    copy.m_UUID = m_UUID;
    // The qualified call bypasses an override of setFrame() in the copy's class, and it fills size
    // and centre too. A zero frame returns early there, which is right for a new object whose size
    // and centre are already zero.
    copy.VKTNKLayoutAttributes::setFrame(m_frame);
    copy.m_alpha = m_alpha;
    copy.m_zIndex = m_zIndex;
    copy.m_selected = false;
}

QString VKTNKLayoutAttributes::description() const
{
    return u"%1\nUUID: %2\nframe: %3\ncenter: %4\nsize: %5\nalpha: %6\nzIndex: %7"_s.arg(
        VKTNKArchiving::objectDescription("VKTNKLayoutAttributes", this),
        VKTNKArchiving::uuidText(m_UUID), VKTNKArchiving::rectText(m_frame),
        VKTNKArchiving::pointText(m_center), VKTNKArchiving::sizeText(m_size),
        QString::number(m_alpha, 'f', 6), QString::number(m_zIndex));
}

QString VKTNKLayoutAttributes::classNameForKeyedArchiver() const
{
    return u"VKTNKLayoutAttributes"_s;
}

QStringList VKTNKLayoutAttributes::classHierarchyForKeyedArchiver() const
{
    // The first name comes from the virtual call, so a subclass that overrides only the class name
    // is still listed under its own name.
    return { classNameForKeyedArchiver(), u"NSObject"_s };
}

void VKTNKLayoutAttributes::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_UUID.isNull() ? QVariant() : QVariant(m_UUID), u"UUID"_s);
    coder.encodeFloat(float(m_frame.x()), u"frameOriginX"_s);
    coder.encodeFloat(float(m_frame.y()), u"frameOriginY"_s);
    coder.encodeFloat(float(m_frame.width()), u"frameSizeWidth"_s);
    coder.encodeFloat(float(m_frame.height()), u"frameSizeHeight"_s);
    coder.encodeFloat(float(m_alpha), u"alpha"_s);
    // A 32-bit float holds whole numbers exactly only up to 2^24, so a rank of 16777217 is stored
    // as 16777216.
    coder.encodeFloat(float(m_zIndex), u"zIndex"_s);
}

bool VKTNKLayoutAttributes::decodeBase(VKTNKLayoutAttributes &attributes,
                                       Platform::KeyedUnarchiver &coder)
{
    attributes.m_UUID = VKTNKArchiving::decodeUUID(coder, u"UUID"_s, true);
    const double x = coder.decodeFloatForKey(u"frameOriginX"_s);
    const double y = coder.decodeFloatForKey(u"frameOriginY"_s);
    const double width = coder.decodeFloatForKey(u"frameSizeWidth"_s);
    const double height = coder.decodeFloatForKey(u"frameSizeHeight"_s);
    const double alpha = coder.decodeFloatForKey(u"alpha"_s);
    const double zIndex = coder.decodeFloatForKey(u"zIndex"_s);
    // One check after all the reads covers every key. On a false return the attributes may already
    // hold the decoded UUID, while frame, alpha and rank are untouched.
    if (!coder.error().isNull())
        return false;
    // A frame that is not finite would carry NaN into every edge and layout; a rank that is
    // negative or not finite has no unsigned value.
    for (double value : { x, y, width, height, alpha }) {
        if (!std::isfinite(value)) {
            VKTNKArchiving::fail(coder, u"a frame or alpha value is not finite"_s);
            return false;
        }
    }
    // The negated comparison also rejects NaN, for which every ordered comparison is false.
    if (!(zIndex >= 0) || !std::isfinite(zIndex)) {
        VKTNKArchiving::fail(coder, u"a z index is out of range"_s);
        return false;
    }
    attributes.VKTNKLayoutAttributes::setFrame(QRectF(x, y, width, height));
    attributes.m_alpha = alpha;
    constexpr double maximumRank = 18446744073709551615.0; // 2^64, above every quint64
    // Converting a double of 2^64 or more to quint64 is undefined, so such a rank is clamped
    // first. The largest quint64 gets there by itself: as a float it rounds up to 2^64.
    attributes.m_zIndex
        = zIndex >= maximumRank ? std::numeric_limits<quint64>::max() : quint64(zIndex);
    attributes.m_selected = false;
    return true;
}
