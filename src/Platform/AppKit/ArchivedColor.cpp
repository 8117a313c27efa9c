/*
 * Turns a QColor into the text components a keyed archive holds and back again. Encoding converts
 * to RGB first; decoding reads the space number, picks the key that goes with it, and accepts the
 * text once its components and their count have been checked. An unarchiver reaches decode()
 * through the class registration, and colorOf() takes the colour out of the decoded value.
 */
#include "Platform/AppKit/ArchivedColor.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Error.h"

#include <QList>

#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

constexpr qint64 CalibratedRGB = 1;
constexpr qint64 DeviceRGB = 2;
constexpr qint64 CalibratedWhite = 3;
constexpr qint64 DeviceWhite = 4;

// Nine significant digits are enough for a float to survive the trip through text unchanged.
QString componentText(double value)
{
    return QString::number(value, 'g', 9);
}

// The components of "0.5 0.25 1\0", or nothing when any is not a number in 0...1.
std::optional<QList<double>> parseComponents(const QByteArray &bytes)
{
    QByteArray text = bytes;
    if (text.endsWith('\0'))
        text.chop(1);
    QList<double> components;
    for (const QByteArray &part : text.simplified().split(' ')) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0 || value > 1)
            return std::nullopt;
        components.append(value);
    }
    return components;
}

CodingPtr decode(KeyedUnarchiver &coder)
{
    const qint64 space = coder.decodeIntegerForKey(u"NSColorSpace"_s);
    const bool rgb = space == CalibratedRGB || space == DeviceRGB;
    const bool white = space == CalibratedWhite || space == DeviceWhite;
    const auto components = rgb
        ? parseComponents(coder.decodeBytesForKey(u"NSRGB"_s))
        : (white ? parseComponents(coder.decodeBytesForKey(u"NSWhite"_s)) : std::nullopt);
    // An unknown space leaves components unset and fails below. One extra component is the alpha:
    // white "0.5 0.25" has needed 1 and size 2, so it becomes grey 0.5 with alpha 0.25.
    const qsizetype needed = rgb ? 3 : 1;
    if (!components || components->size() < needed || components->size() > needed + 1) {
        coder.failWithError(Error::make(CocoaErrorDomain, CoderReadCorruptError,
                                        u"The colour in the archive is not readable."_s));
        return nullptr;
    }
    const QList<double> &c = *components;
    const double alpha = c.size() > needed ? c.last() : 1.0;
    const QColor color = rgb
        ? QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(alpha))
        : QColor::fromRgbF(float(c[0]), float(c[0]), float(c[0]), float(alpha));
    return std::make_shared<ArchivedColor>(color);
}

} // namespace

QString ArchivedColor::classNameForKeyedArchiver() const
{
    return u"NSColor"_s;
}

void ArchivedColor::encodeWithCoder(KeyedArchiver &coder) const
{
    // A colour decoded from a white space is written as RGB too, with three equal components.
    const QColor rgb = m_color.toRgb();
    QString text = componentText(rgb.redF()) + u' ' + componentText(rgb.greenF()) + u' '
        + componentText(rgb.blueF());
    if (rgb.alphaF() != 1.0f)
        text += u' ' + componentText(rgb.alphaF());
    coder.encodeInteger(CalibratedRGB, u"NSColorSpace"_s);
    coder.encodeBytes(text.toLatin1() + '\0', u"NSRGB"_s);
}

void ArchivedColor::registerForKeyedArchiving()
{
    static std::once_flag once;
    std::call_once(once,
                   [] { KeyedUnarchiver::registerClass(u"NSColor"_s, { u"NSObject"_s }, decode); });
}

QColor ArchivedColor::colorOf(const QVariant &value)
{
    if (!value.canConvert<CodingPtr>())
        return {};
    // The cast gives null for another Coding class or a null pointer, and both end as an invalid
    // colour.
    const auto color = std::dynamic_pointer_cast<ArchivedColor>(value.value<CodingPtr>());
    return color ? color->color() : QColor();
}

} // namespace Platform
