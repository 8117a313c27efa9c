/*
 * Adds up one coder's recorded ranges of one code and formats the figures. The constructor fills
 * them through updateStatistics, and statisticsString reads the stored values, including values
 * put in by the setters.
 */
#include "Agreement/VKTAgreementObserverStatistics.h"

#include <QLocale>

#include <cmath>

VKTAgreementObserverStatistics::VKTAgreementObserverStatistics(
    VKTUnitizedContinuumObserverDataPointer observerData, const VKTTagID &tagID)
    : m_observerData(std::move(observerData))
    , m_tagID(tagID)
{
    updateStatistics();
}

void VKTAgreementObserverStatistics::updateStatistics()
{
    quint64 observations = 0;
    quint64 observedUnits = 0;
    quint64 totalUnits = 0;
    if (m_observerData) {
        m_observerData->enumerateRangesForTagID(
            m_tagID, [&](VKTDocumentRange range, const VKTQuotationID &) {
                ++observations;
                // Two overlapping ranges of 30 units count as 60, so a continuum of 40 units gives
                // a ratio of 1.5.
                observedUnits += range.length;
            });
        totalUnits = m_observerData->continuumLength();
    }
    m_observations = observations;
    m_observedUnits = observedUnits;
    m_totalUnits = totalUnits;
    m_ratio = totalUnits != 0 ? double(observedUnits) / double(totalUnits) : 0.0;
}

QString VKTAgreementObserverStatistics::statisticsString(const QLocale &locale) const
{
    QLocale grouped = locale;
    // This brings the group separators back even if the locale passed in had them switched off.
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
    // One fraction digit, halves to even (the current rounding mode's nearest), on the tenths
    // of a percent so that the locale writes exactly that digit.
    const double tenths = std::nearbyint(m_ratio * 1000.0);
    // A ratio of 0.0625 gives 62.5 tenths, which rounds to the even 62 and prints as 6.2.
    const QString ratio = ungrouped.toString(tenths / 10.0, 'f', 1) + u' ' + locale.percent();
    // The four texts go in with one call, so no inserted text is searched for place markers.
    return QStringLiteral("%1× · %2 ⧸ %3 · %4")
        .arg(grouped.toString(m_observations), grouped.toString(m_observedUnits),
             grouped.toString(m_totalUnits), ratio);
}

QString VKTAgreementObserverStatistics::statisticsString() const
{
    return statisticsString(QLocale(QLocale::English, QLocale::UnitedStates));
}
