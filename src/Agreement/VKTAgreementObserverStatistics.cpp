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
                observedUnits += range.length;
            });
        totalUnits = m_observerData->continuumLength();
    }
    m_observations = observations;
    m_observedUnits = observedUnits;
    m_totalUnits = totalUnits;
    m_ratio = totalUnits != 0 ? double(observedUnits) / double(totalUnits) : 0.0;
}

QString VKTAgreementObserverStatistics::statisticsString() const
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // One fraction digit, halves to even (the current rounding mode's nearest).
    const double percent = std::nearbyint(m_ratio * 1000.0) / 10.0;
    return QStringLiteral("%1× · %2 ⧸ %3 · %4 %")
        .arg(english.toString(m_observations), english.toString(m_observedUnits),
             english.toString(m_totalUnits), QString::asprintf("%0.1f", percent));
}
