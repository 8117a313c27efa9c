#pragma once

#include "Actions/VKTAction.h"

#include <QList>

#include <memory>

class VKTLink;
class VKTProject;

/*!
    \brief Deletes every coding of a project after the user confirms it ("Unlink"; a headless
    run does not ask), through VKTUnlinkTagsFromQuotationsAction without the question about
    quotations left without links. Any other answer cancels: every coding stays. The codings are
    those the project's codes have when the action is built. Unchanged for a project without
    codings, without asking. Progress "Unlinking All Codes from All Quotations…", undo name
    "Unlink All Codes from All Quotations". Usage "ItemCount": the codings collected.
*/
class VKTUnlinkAllTagsFromAllQuotationsAction : public VKTProjectAction
{
public:
    // Main thread. \a project must not be null (hard assertion "project").
    explicit VKTUnlinkAllTagsFromAllQuotationsAction(VKTProject *project);
    ~VKTUnlinkAllTagsFromAllQuotationsAction() override;

    // Success for a count other than 0, Unchanged for 0.
    static VKTActionResultPtr actionResultForLinkCount(quint64 count);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    qsizetype m_linkCount = 0;
    // Holds the codings' IDs; it reads the codings when it runs, after the confirmation.
    std::shared_ptr<VKTAction> m_unlink;
};
