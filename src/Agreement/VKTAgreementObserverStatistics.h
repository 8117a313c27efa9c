#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"

#include <QString>

class QLocale;

/*!
    \brief How often and how much one coder applied one code within one continuum.

    Applications are counted as recorded: overlapping or touching ranges of one code count
    separately with their whole lengths, unclipped, so the ratio can pass 1.

    \note Thread: any; the observer data does not change after construction.
*/
class VKTAgreementObserverStatistics
{
public:
    // \a observerData may be null: all figures 0.
    VKTAgreementObserverStatistics(VKTUnitizedContinuumObserverDataPointer observerData,
                                   const VKTTagID &tagID);

    void updateStatistics();

    quint64 numberOfObservations() const { return m_observations; }
    quint64 numberOfObservedUnits() const { return m_observedUnits; }
    quint64 numberOfTotalUnits() const { return m_totalUnits; }
    double ratioOfObservedUnits() const { return m_ratio; }
    void setNumberOfObservations(quint64 value) { m_observations = value; }
    void setNumberOfObservedUnits(quint64 value) { m_observedUnits = value; }
    void setNumberOfTotalUnits(quint64 value) { m_totalUnits = value; }
    void setRatioOfObservedUnits(double value) { m_ratio = value; }
    const VKTUnitizedContinuumObserverDataPointer &observerData() const { return m_observerData; }
    const VKTTagID &tagID() const { return m_tagID; }

    // "<observations>× · <observed> ⧸ <total> · <ratio>" in \a locale: the counts with the
    // locale's group separators, the ratio as a percentage with one decimal (halves to even),
    // without grouping, a blank and the locale's percent sign.
    QString statisticsString(const QLocale &locale) const;
    // The same in English (United States): "1,234× · 5,678 ⧸ 10,000 · 56.8 %".
    QString statisticsString() const;

private:
    VKTUnitizedContinuumObserverDataPointer m_observerData;
    VKTTagID m_tagID;
    quint64 m_observations = 0;
    quint64 m_observedUnits = 0;
    quint64 m_totalUnits = 0;
    double m_ratio = 0.0;
};
