#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Foundation/MediaTimeRange.h"

#include <memory>

/*!
    \brief Where a quotation lies in an audio or video document: a time range, kept as the value
    and timescale of its start and of its duration (flags and epochs are not kept). Synchro list
    entries use it too, to align a transcript with its media.

    The relations compare the start and the end (start + duration) exactly as fractions. A stored
    time with a timescale of 0 or less is an invalid media time; the relations, edges, distances
    and descriptions take it as 0 s, so that such a locator sorts and measures like one at the
    start of the media instead of giving NaN or sorting after every other time. The four fields
    keep what was stored.

    Relating it to a locator that is not a time locator (or a subclass) raises the bad-comparison
    exception; merging with one answers null. Suitable for intercoder agreement.
*/
class VKTTimeLocator : public VKTLocator
{
public:
    explicit VKTTimeLocator(const Platform::MediaTimeRange &timeRange);

    qint64 startTimeValue() const { return m_startTimeValue; }
    void setStartTimeValue(qint64 value) { m_startTimeValue = value; }
    qint32 startTimeScale() const { return m_startTimeScale; }
    void setStartTimeScale(qint32 value) { m_startTimeScale = value; }
    qint64 durationTimeValue() const { return m_durationTimeValue; }
    void setDurationTimeValue(qint64 value) { m_durationTimeValue = value; }
    qint32 durationTimeScale() const { return m_durationTimeScale; }
    void setDurationTimeScale(qint32 value) { m_durationTimeScale = value; }

    // The range of MediaTime::make() of the start and of the duration fields (invalid times where
    // a timescale is 0 or less).
    Platform::MediaTimeRange timeRange() const;
    // Stores the start's and the duration's value and timescale, each only when it differs.
    void setTimeRange(const Platform::MediaTimeRange &timeRange);

    // "<VKTTimeLocator: 0x...> (start - end)" in seconds with six decimals.
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    bool isSuitableForAgreement() const override;
    static bool classIsSuitableForAgreement();
    // The same class exactly with all four fields equal: 600/600 and 1000/1000 are equivalent
    // but not equal.
    bool isEqual(const VKTLocator *other) const override;
    size_t hash() const override;

    bool startsBefore(const VKTLocator *other) const override;
    bool endsAfter(const VKTLocator *other) const override;
    std::unique_ptr<VKTLocatorEdge> startEdge() const override;
    std::unique_ptr<VKTLocatorEdge> endEdge() const override;
    bool enclosesLocator(const VKTLocator *other) const override;
    bool isEquivalentToLocator(const VKTLocator *other) const override;
    bool overlapsAtLocatorStart(const VKTLocator *other) const override;
    bool overlapsAtLocatorEnd(const VKTLocator *other) const override;
    // Apart: -1 or 1 with the gap in whole milliseconds (rounded half away from zero);
    // overlapping: (0, 0).
    VKTComparisonResult distanceToLocator(const VKTLocator *other) const override;
    // The duration's value is 0, whatever its timescale.
    bool hasZeroSize() const override;
    // A new time locator from the earlier start to the later end; null for another kind.
    [[nodiscard]] std::unique_ptr<VKTLocator>
    mergeWithLocator(const VKTLocator *other) const override;

    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

private:
    // The start and the end as the relations take them (an invalid time as 0 s).
    Platform::MediaTime start() const;
    Platform::MediaTime end() const;
    const VKTTimeLocator &otherTime(const VKTLocator *other) const;

    qint64 m_startTimeValue = 0;
    qint32 m_startTimeScale = 0;
    qint64 m_durationTimeValue = 0;
    qint32 m_durationTimeScale = 0;
};
