#pragma once

#include "Actions/VKTAction.h"

#include <QList>

#include <memory>

class VKTLink;

/*!
    \brief Deletes links of any types: one unlink action per link type, run in the fixed order
    code-code, quotation-quotation, code-quotation (never asking about quotations left without
    links), memo-code, memo-quotation, memo-memo, in the run's contexts.

    A link of an unknown type (0) is left out with the Warning line "Tried to delete unknown link
    %@"; other types without an unlink action are left out silently. The inner actions are
    validated (or performed) in order and their results combined; the first that fails or is
    cancelled ends the run with the combined result. No task, user or undo name of its own: the
    undo step carries the name of the last inner action. Unchanged with no inner action. Usage
    "ItemCount": every link given, also those left out.

    Built on the main thread, where the links are read.
*/
class VKTUnlinkEntitiesAction : public VKTProjectAction
{
public:
    explicit VKTUnlinkEntitiesAction(const QList<VKTLink *> &links);
    ~VKTUnlinkEntitiesAction() override;

    // The inner unlink actions, in their order.
    const QList<std::shared_ptr<VKTAction>> &innerActions() const { return m_innerActions; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    VKTActionResultPtr run(VKTActionContext &context, bool perform);

    qsizetype m_givenCount = 0;
    QList<std::shared_ptr<VKTAction>> m_innerActions;
};
