#pragma once

#include "Actions/VKTAction.h"

#include <QList>

/*!
    \brief A list of actions run as one action, with one result and one undo name.

    All members are validated against the state before any of them runs; they are performed in
    order through the context (so each is recorded and finished on its own), their results
    combined with or without mixed results; without mixed results the run stops at the first
    member that does not complete. A cancelled monitor stops the run with Cancelled.
*/
class VKTCompoundAction : public VKTAction
{
public:
    // \a actions must not be empty (hard assertion "actions.count >= 1").
    VKTCompoundAction(const QList<VKTActionPtr> &actions, bool allowsMixedResult,
                      const QString &actionName);

    const QList<VKTActionPtr> &actions() const { return m_actions; }
    bool allowsMixedResult() const { return m_allowsMixedResult; }
    QString actionName() const { return m_actionName; }

    bool requiresProject() const override;
    bool requiresLibrary() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    // "InnerActions": the members' event names in order, runs of equal names written once with
    // " %lux" for the repeats after the first ("X 1x, Y, X").
    QVariantMap metricProperties() const override;
    QString className() const override;

private:
    QList<VKTActionPtr> m_actions;
    bool m_allowsMixedResult;
    QString m_actionName;
};
