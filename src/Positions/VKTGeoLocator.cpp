/*
 * Implements a locator for a geographic view given by latitude, longitude, altitude, heading,
 * distance and pitch, and formats coordinates as text. Equality looks at all fields with a small
 * tolerance, while order is exact and uses latitude, then longitude. The ordering methods throw
 * for a locator of another class; the remaining relations give fixed answers without looking at
 * their argument.
 */
#include "Positions/VKTGeoLocator.h"

#include "Positions/VKTDoubleConversion_p.h"
#include "Positions/VKTGeoLocatorEdge.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/Text/StringFormat.h"

#include <cmath>
#include <typeinfo>

namespace {

// The difference must be strictly smaller: 10.000001 and 10.000005 count as equal. Such equality
// does not carry over a chain of values, each close to the next.
constexpr double geoTolerance = 0.00001;

// False when either value is NaN.
bool withinTolerance(double a, double b)
{
    return std::fabs(a - b) < geoTolerance;
}

QString degreesMinutesSeconds(double value, const QString &separator, const QString &hemisphere)
{
    using VKTDoubleConversion::truncatedSigned;
    // The sign is dropped here because the hemisphere letter carries it. Each unit is cut from the
    // whole value and reduced by the next larger one: -12.53125 as a latitude gives 12 degrees, 31
    // minutes and 52.5 seconds S.
    const double a = std::fabs(value);
    const qint64 degrees = truncatedSigned(a);
    const qint64 minutes = truncatedSigned(a * 60) % 60;
    const qint64 seconds = truncatedSigned(a * 3600) % 60;
    const qint64 tenths = truncatedSigned(std::round(a * 36000)) % 10;
    // All six texts go into a single arg call, so a percent sign in a localized text is not taken
    // for a marker.
    return QStringLiteral("%1\u00B0 %2\u2032 %3%4%5\u2033 %6")
        .arg(QString::number(degrees), QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')),
             QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')), separator,
             QString::number(tenths), hemisphere);
}

} // namespace

VKTGeoLocator::VKTGeoLocator(double latitude, double longitude, double targetAltitude,
                             qint64 targetAltitudeMode, double heading, double distance,
                             double pitch)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_targetAltitude(targetAltitude)
    , m_targetAltitudeMode(targetAltitudeMode)
    , m_heading(heading)
    , m_distance(distance)
    , m_pitch(pitch)
{ }

QString VKTGeoLocator::localizedDegreesMinutesSecondsStringForLatitude(double latitude,
                                                                       double longitude)
{
    using VKTLocalization::VKTLocalizedString;
    const QString separator = Platform::localizedDecimalSeparator();
    const QString north = VKTLocalizedString("GeoNorthShort", QStringLiteral("N"));
    const QString south = VKTLocalizedString("GeoSouthShort", QStringLiteral("S"));
    const QString east = VKTLocalizedString("GeoEastShort", QStringLiteral("E"));
    const QString west = VKTLocalizedString("GeoWestShort", QStringLiteral("W"));
    // Zero counts as north, and below as east.
    const QString latitudeText
        = degreesMinutesSeconds(latitude, separator, latitude >= 0 ? north : south);
    const QString longitudeText
        = degreesMinutesSeconds(longitude, separator, longitude >= 0 ? east : west);
    return latitudeText + QLatin1Char(' ') + longitudeText;
}

QString VKTGeoLocator::className() const
{
    return QStringLiteral("VKTGeoLocator");
}

// Accepts subclasses too, and answers false for null, since dynamic_cast passes null through.
// isEqual is stricter and wants the very same type.
bool VKTGeoLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTGeoLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTGeoLocator::copy() const
{
    return std::make_unique<VKTGeoLocator>(*this);
}

bool VKTGeoLocator::isEqual(const VKTLocator *other) const
{
    // Makes a locator equal to itself even when a field is NaN, which the tolerance test would
    // reject.
    if (other == this)
        return true;
    // The null test must come first, as typeid of a dereferenced null pointer throws. The matching
    // types then make the static_cast below valid.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTGeoLocator *>(other);
    return m_targetAltitudeMode == o->m_targetAltitudeMode
        && withinTolerance(m_latitude, o->m_latitude)
        && withinTolerance(m_longitude, o->m_longitude)
        && withinTolerance(m_targetAltitude, o->m_targetAltitude)
        && withinTolerance(m_heading, o->m_heading) && withinTolerance(m_distance, o->m_distance)
        && withinTolerance(m_pitch, o->m_pitch);
}

size_t VKTGeoLocator::hash() const
{
    // Uses only the field that isEqual compares exactly. Equal locators may differ slightly in the
    // others, and hashing those could give equal locators different hashes. The price is that all
    // locators with the same altitude mode collide.
    return size_t(quint64(m_targetAltitudeMode));
}

const VKTGeoLocator &VKTGeoLocator::otherGeo(const VKTLocator *other) const
{
    // Null fails this check as well, so the reference handed to startsBefore and endsAfter always
    // refers to a locator of this class.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return *static_cast<const VKTGeoLocator *>(other);
}

bool VKTGeoLocator::startsBefore(const VKTLocator *other) const
{
    const VKTGeoLocator &o = otherGeo(other);
    // Compared without tolerance, so two locators that isEqual accepts can still be ordered. (10,
    // 20) starts before both (10, 30) and (11, 0).
    if (m_latitude != o.m_latitude)
        return o.m_latitude > m_latitude;
    return o.m_longitude > m_longitude;
}

// The mirror of startsBefore; for identical coordinates both answer false.
bool VKTGeoLocator::endsAfter(const VKTLocator *other) const
{
    const VKTGeoLocator &o = otherGeo(other);
    if (m_latitude != o.m_latitude)
        return m_latitude > o.m_latitude;
    return m_longitude > o.m_longitude;
}

std::unique_ptr<VKTLocatorEdge> VKTGeoLocator::startEdge() const
{
    return std::make_unique<VKTGeoLocatorEdge>(m_latitude, m_longitude);
}

std::unique_ptr<VKTLocatorEdge> VKTGeoLocator::endEdge() const
{
    // The same point as the start edge, as the locator marks one place; altitude, heading,
    // distance and pitch do not enter the edges.
    return std::make_unique<VKTGeoLocatorEdge>(m_latitude, m_longitude);
}

VKTComparisonResult VKTGeoLocator::distanceToLocator(const VKTLocator *) const
{
    // The argument is not examined, so a locator of another class raises no exception here, unlike
    // in startsBefore.
    return VKTComparisonResultMake(-3, 0);
}

bool VKTGeoLocator::enclosesLocator(const VKTLocator *) const
{
    return false;
}

bool VKTGeoLocator::isEquivalentToLocator(const VKTLocator *) const
{
    // False even for a locator that isEqual accepts; the two methods are not interchangeable.
    return false;
}

bool VKTGeoLocator::overlapsAtLocatorStart(const VKTLocator *) const
{
    return false;
}

bool VKTGeoLocator::overlapsAtLocatorEnd(const VKTLocator *) const
{
    return false;
}

bool VKTGeoLocator::hasZeroSize() const
{
    // False although both edges lie at the same point, so a caller cannot infer the answer from
    // the edges.
    return false;
}

bool VKTGeoLocator::cooccursLocator(const VKTLocator *) const
{
    return false;
}

bool VKTGeoLocator::isEnclosedByLocator(const VKTLocator *) const
{
    return false;
}

Platform::Exception VKTGeoLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    // Builds the exception and leaves the throwing to the caller. A null locator is reported with
    // an empty class name and is not dereferenced.
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTGeoLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
