#pragma once

#include "Positions/VKTLocator.h"

#include <memory>

/*!
    \brief Where a quotation lies in a geographic document: a point on the map (latitude and
    longitude in degrees, north and east positive) with the map camera under which it was marked
    (target altitude and its mode, heading, distance, pitch; these take no part in any relation).

    A geographic quotation has no extent: it never overlaps, encloses or merges, and only sorts,
    by latitude, then longitude. Not suitable for intercoder agreement.

    Equality allows a difference below 0.00001 in each double, so the hash uses the altitude mode
    alone: equal locators always hash alike (they are keys of the quotation maps).
*/
class VKTGeoLocator : public VKTLocator
{
public:
    VKTGeoLocator(double latitude, double longitude, double targetAltitude,
                  qint64 targetAltitudeMode, double heading, double distance, double pitch);

    double latitude() const { return m_latitude; }
    void setLatitude(double value) { m_latitude = value; }
    double longitude() const { return m_longitude; }
    void setLongitude(double value) { m_longitude = value; }
    double targetAltitude() const { return m_targetAltitude; }
    void setTargetAltitude(double value) { m_targetAltitude = value; }
    qint64 targetAltitudeMode() const { return m_targetAltitudeMode; }
    void setTargetAltitudeMode(qint64 value) { m_targetAltitudeMode = value; }
    double heading() const { return m_heading; }
    void setHeading(double value) { m_heading = value; }
    double distance() const { return m_distance; }
    void setDistance(double value) { m_distance = value; }
    double pitch() const { return m_pitch; }
    void setPitch(double value) { m_pitch = value; }

    // The point as degrees, minutes, seconds and tenths with the localized hemisphere letters
    // ("GeoNorthShort" and the others, defaults N, S, E, W) and the current locale's decimal
    // separator, latitude first: "52° 30′ 00.0″ N 13° 15′ 00.0″ W".
    static QString localizedDegreesMinutesSecondsStringForLatitude(double latitude,
                                                                   double longitude);

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    // The same class exactly, the same altitude mode, and each double within 0.00001.
    bool isEqual(const VKTLocator *other) const override;
    // The altitude mode alone (see the class description).
    size_t hash() const override;

    // By latitude, then longitude; raise the bad-comparison exception for another kind.
    bool startsBefore(const VKTLocator *other) const override;
    bool endsAfter(const VKTLocator *other) const override;
    // Both edges hold the locator's point.
    std::unique_ptr<VKTLocatorEdge> startEdge() const override;
    std::unique_ptr<VKTLocatorEdge> endEdge() const override;
    // (-3, 0) for any argument.
    VKTComparisonResult distanceToLocator(const VKTLocator *other) const override;
    // False for any argument, without testing its kind.
    bool enclosesLocator(const VKTLocator *other) const override;
    bool isEquivalentToLocator(const VKTLocator *other) const override;
    bool overlapsAtLocatorStart(const VKTLocator *other) const override;
    bool overlapsAtLocatorEnd(const VKTLocator *other) const override;
    bool hasZeroSize() const override;
    // False for any argument: a point lies with nothing.
    bool cooccursLocator(const VKTLocator *other) const override;
    bool isEnclosedByLocator(const VKTLocator *other) const override;

    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

private:
    const VKTGeoLocator &otherGeo(const VKTLocator *other) const;

    double m_latitude;
    double m_longitude;
    double m_targetAltitude;
    qint64 m_targetAltitudeMode;
    double m_heading;
    double m_distance;
    double m_pitch;
};
