#include "Positions/VKTTimeLocator.h"

#include "Positions/VKTDoubleConversion_p.h"
#include "Positions/VKTTextRangeRelations_p.h"
#include "Positions/VKTTimeLocatorEdge.h"

#include <typeinfo>

using Platform::MediaTime;

namespace {

// The time of a stored value and timescale; an invalid time (timescale <= 0) counts as 0 s.
MediaTime numericTime(qint64 value, qint32 timescale)
{
    const MediaTime time = MediaTime::make(value, timescale);
    return time.isNumeric() ? time : MediaTime::zero();
}

} // namespace

VKTTimeLocator::VKTTimeLocator(const Platform::MediaTimeRange &timeRange)
{
    setTimeRange(timeRange);
}

Platform::MediaTimeRange VKTTimeLocator::timeRange() const
{
    return { MediaTime::make(m_startTimeValue, m_startTimeScale),
             MediaTime::make(m_durationTimeValue, m_durationTimeScale) };
}

void VKTTimeLocator::setTimeRange(const Platform::MediaTimeRange &timeRange)
{
    if (m_startTimeValue != timeRange.start().value())
        m_startTimeValue = timeRange.start().value();
    if (m_startTimeScale != timeRange.start().timescale())
        m_startTimeScale = timeRange.start().timescale();
    if (m_durationTimeValue != timeRange.duration().value())
        m_durationTimeValue = timeRange.duration().value();
    if (m_durationTimeScale != timeRange.duration().timescale())
        m_durationTimeScale = timeRange.duration().timescale();
}

MediaTime VKTTimeLocator::start() const
{
    return numericTime(m_startTimeValue, m_startTimeScale);
}

MediaTime VKTTimeLocator::end() const
{
    return start().added(numericTime(m_durationTimeValue, m_durationTimeScale));
}

QString VKTTimeLocator::description() const
{
    return QStringLiteral("%1 (%2 - %3)")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             QString::number(start().seconds(), 'f', 6), QString::number(end().seconds(), 'f', 6));
}

QString VKTTimeLocator::className() const
{
    return QStringLiteral("VKTTimeLocator");
}

bool VKTTimeLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTTimeLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTTimeLocator::copy() const
{
    return std::make_unique<VKTTimeLocator>(*this);
}

bool VKTTimeLocator::isSuitableForAgreement() const
{
    return classIsSuitableForAgreement();
}

bool VKTTimeLocator::classIsSuitableForAgreement()
{
    return true;
}

bool VKTTimeLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTTimeLocator *>(other);
    return m_startTimeValue == o->m_startTimeValue && m_startTimeScale == o->m_startTimeScale
        && m_durationTimeValue == o->m_durationTimeValue
        && m_durationTimeScale == o->m_durationTimeScale;
}

size_t VKTTimeLocator::hash() const
{
    return size_t(quint64(m_startTimeValue) ^ quint64(m_durationTimeValue)
                  ^ quint64(qint64(m_startTimeScale)) ^ quint64(qint64(m_durationTimeScale)));
}

const VKTTimeLocator &VKTTimeLocator::otherTime(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return *static_cast<const VKTTimeLocator *>(other);
}

bool VKTTimeLocator::startsBefore(const VKTLocator *other) const
{
    return start() < otherTime(other).start();
}

bool VKTTimeLocator::endsAfter(const VKTLocator *other) const
{
    return end() > otherTime(other).end();
}

std::unique_ptr<VKTLocatorEdge> VKTTimeLocator::startEdge() const
{
    return std::make_unique<VKTTimeLocatorEdge>(start());
}

std::unique_ptr<VKTLocatorEdge> VKTTimeLocator::endEdge() const
{
    return std::make_unique<VKTTimeLocatorEdge>(end());
}

bool VKTTimeLocator::enclosesLocator(const VKTLocator *other) const
{
    const VKTTimeLocator &o = otherTime(other);
    return start() <= o.start() && end() >= o.end();
}

bool VKTTimeLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    const VKTTimeLocator &o = otherTime(other);
    return start() == o.start() && end() == o.end();
}

bool VKTTimeLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    const VKTTimeLocator &o = otherTime(other);
    return start() < o.start() && end() > o.start();
}

bool VKTTimeLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    const VKTTimeLocator &o = otherTime(other);
    return start() < o.end() && end() > o.end();
}

VKTComparisonResult VKTTimeLocator::distanceToLocator(const VKTLocator *other) const
{
    const VKTTimeLocator &o = otherTime(other);
    const double after = o.start().seconds() - end().seconds();
    if (after >= 0)
        return VKTComparisonResultMake(-1, VKTDoubleConversion::roundedUnsigned(after * 1000));
    const double before = start().seconds() - o.end().seconds();
    if (before >= 0)
        return VKTComparisonResultMake(1, VKTDoubleConversion::roundedUnsigned(before * 1000));
    return VKTComparisonResultMake(0, 0);
}

bool VKTTimeLocator::hasZeroSize() const
{
    return m_durationTimeValue == 0;
}

std::unique_ptr<VKTLocator> VKTTimeLocator::mergeWithLocator(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        return nullptr;
    const auto *o = static_cast<const VKTTimeLocator *>(other);
    const MediaTime first = std::min(start(), o->start());
    const MediaTime last = std::max(end(), o->end());
    return std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange::fromTimeToTime(first, last));
}

Platform::Exception VKTTimeLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTTimeLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
