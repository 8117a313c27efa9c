#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

#include <optional>

class VKTLink;
class VKTQuotation;
struct VKTActionQuestion;

/*!
    \brief Deletes codings, each with a tombstone (entity type 9), and, when asked to, offers to
    delete the quotations they leave without any link.

    A quotation is left without links when, the codings deleted in the run no longer counted, no
    code, memo or other quotation is linked with it (comments, groups and network nodes do not
    count); each is counted once, however many of its codings go. The question "Delete orphaned
    quotations?" is asked only when askToDeleteOrphanedQuotations is set and the run is not
    headless: "Delete" deletes them through VKTDeleteQuotationsAction, "Keep" keeps them,
    "Cancel" cancels the run (nothing is deleted). With its check box ticked, "Delete" or "Keep"
    is remembered for the rest of the process and answers every later run without asking. A run
    that asks nothing keeps them. Progress "Unlinking quotation(s)…" (a unit per link and one),
    undo name "Unlink Quotation(s)". Usage "ItemCount": the links given.
*/
class VKTUnlinkTagsFromQuotationsAction : public VKTProjectAction
{
public:
    explicit VKTUnlinkTagsFromQuotationsAction(const QList<VKTLink *> &links,
                                               bool askToDeleteOrphanedQuotations = false);
    // The same for the codings of \a linkIDs (each once), without the question: reads nothing
    // until it runs.
    static std::shared_ptr<VKTUnlinkTagsFromQuotationsAction>
    withLinkIDs(const QList<Platform::ObjectID> &linkIDs);
    ~VKTUnlinkTagsFromQuotationsAction() override;

    // The remembered answer: true delete, false keep; none until a check box remembered one.
    // Read and replaced whole under a lock (the question is answered on the main thread, the
    // answer read by the run's thread).
    static std::optional<bool> rememberedOrphanAnswer();
    static void setRememberedOrphanAnswer(std::optional<bool> answer);

    // The question about \a orphans (not empty), without a check box: "Delete", "Keep",
    // "Cancel". Deleting codes asks it too.
    static VKTActionQuestion orphanQuestion(const QList<VKTQuotation *> &orphans);

    bool askToDeleteOrphanedQuotations() const { return m_askToDeleteOrphanedQuotations; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    struct IDsTag
    {
    };
    VKTUnlinkTagsFromQuotationsAction(IDsTag, const QList<Platform::ObjectID> &linkIDs);

    QList<Platform::ObjectID> m_linkIDs;
    qsizetype m_givenCount = 0;
    bool m_askToDeleteOrphanedQuotations = false;
};
