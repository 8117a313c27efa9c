#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"
#include "Agreement/VKTAgreementObserverStatistics.h"
#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <optional>

class QLabel;
class VKTTag;
class VKTUnitizedContinuumObserverDataView;

// Hosts one coder's strip for one code.
class VKTUnitizedContinuumObserverDataViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    VKTUnitizedContinuumObserverDataViewController(VKTAgreementSession *session,
                                                   VKTUnitizedContinuumObserverDataPointer data,
                                                   VKTTag *tag, QObject *parent = nullptr);
    ~VKTUnitizedContinuumObserverDataViewController() override;

    const VKTUnitizedContinuumObserverDataPointer &observerData() const { return m_data; }
    // The strip shows \a data from now on.
    void setObserverData(VKTUnitizedContinuumObserverDataPointer data);
    VKTTag *tag() const { return m_tag.get(); }
    VKTUnitizedContinuumObserverDataView *observerDataView() const;

protected:
    void loadView() override;

private:
    VKTUnitizedContinuumObserverDataPointer m_data;
    Platform::WeakRef<VKTTag> m_tag;
    QPointer<VKTUnitizedContinuumObserverDataView> m_view;
};

// The line under a strip: "<applications>× · <units coded> ⧸ <units> · <share>" in the
// user's locale. The label shows it with "∕" or "/" in place of "⧸" where its font has no
// glyph for that character.
class VKTAgreementObserverStatisticsViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    VKTAgreementObserverStatisticsViewController(VKTAgreementSession *session,
                                                 VKTAgreementObserverStatistics statistics,
                                                 QObject *parent = nullptr);
    ~VKTAgreementObserverStatisticsViewController() override;

    const VKTAgreementObserverStatistics &statistics() const { return m_statistics; }
    void setStatistics(VKTAgreementObserverStatistics statistics);
    QString statisticsString() const;
    QLabel *label() const;

protected:
    void loadView() override;

private:
    VKTAgreementObserverStatistics m_statistics;
    QPointer<QLabel> m_label;
};

/*!
    \brief The row of one coder under a code: the coder's strip and the statistics line below
    it. A row is no selectable item and stands for no model of its own: a Delete reaching it
    removes nothing and beeps.

    \note Main thread only. Made by make(), which refuses a row without data or code.
*/
class VKTAgreementObserverResultsViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    // Null without observer data or code.
    static VKTAgreementObserverResultsViewController *
    make(VKTAgreementSession *session, VKTUnitizedContinuumObserverDataPointer data, VKTTag *tag);
    ~VKTAgreementObserverResultsViewController() override;

    const VKTUnitizedContinuumObserverDataPointer &observerData() const { return m_data; }
    // The same coder's codings of a newer continuum: the strip and the line below it follow,
    // the row's views stay.
    void setObserverData(VKTUnitizedContinuumObserverDataPointer data);
    VKTTag *tag() const { return m_tag.get(); }
    VKTUnitizedContinuumObserverDataViewController *dataViewController() const
    {
        return m_dataViewController;
    }
    VKTAgreementObserverStatisticsViewController *statisticsViewController() const
    {
        return m_statisticsViewController;
    }

    bool isSelectable() const override { return false; }
    QString name() const override { return {}; }
    void removeModelsForItemViewControllers(
        const QList<VKTAgreementItemViewController *> &children) override;

protected:
    void loadView() override;

private:
    VKTAgreementObserverResultsViewController(VKTAgreementSession *session,
                                              VKTUnitizedContinuumObserverDataPointer data,
                                              VKTTag *tag);

    VKTUnitizedContinuumObserverDataPointer m_data;
    Platform::WeakRef<VKTTag> m_tag;
    VKTTagID m_tagID;
    QPointer<VKTUnitizedContinuumObserverDataViewController> m_dataViewController;
    QPointer<VKTAgreementObserverStatisticsViewController> m_statisticsViewController;
};
