#pragma once

#include "Actions/VKTAction.h"
#include "Positions/VKTTextTransformationLog.h"

#include <QByteArray>
#include <QSet>
#include <QUuid>

#include <optional>

/*!
    \brief Folds away the temporary versions of media that no document shows: a project action
    that the project controller performs when it closes a project.

    Temporary media whose UUID is among exportedMediumUUIDs become permanent (an exported file
    names them). Then, successors before their predecessors, every temporary medium without
    documents goes: a first version without successors is deleted; one with a single successor
    is deleted and that successor becomes the first version of its chain (no predecessor, no
    "TRAN" data); one with two or more successors stays. A later version hands its successors to
    its predecessor, each successor's "TRAN" data becoming the removed version's log followed by
    its own, compacted, so that it leads from the predecessor straight to itself. Every medium
    touched is stamped with the run's start time and the project's current user.

    The result is Unchanged when nothing changed, else Success. A removed version or one of its
    successors without "TRAN" data fails the run with VKTErrorDomain 133 ("Missing transformation
    log for document"), data that cannot be read with the reader's error (269), and predecessor
    links that form a cycle (a damaged store) with 133 "Found cycle in media: …": the pipeline then
    stores nothing of the run. The project must be in the action's project context (hard
    assertion "Entity not found in context").
*/
class VKTCompactMediaAction : public VKTProjectAction
{
public:
    explicit VKTCompactMediaAction(const QSet<QUuid> &exportedMediumUUIDs = {});
    ~VKTCompactMediaAction() override;

    QSet<QUuid> exportedMediumUUIDs() const { return m_exportedMediumUUIDs; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The log of a medium's stored "TRAN" data: null with 133 ("Missing transformation log for
    // document") for none, with the reader's error for data that cannot be read; each logged at
    // warning level.
    static VKTTextTransformationLogPtr transformationLogFromData(const QByteArray &data,
                                                                 Platform::Error *error);
    // \a first followed by the log of \a secondData, compacted, as "TRAN" data; nothing with the
    // error of transformationLogFromData for \a secondData.
    static std::optional<QByteArray> foldedTransformationData(const VKTTextTransformationLog &first,
                                                              const QByteArray &secondData,
                                                              Platform::Error *error);

private:
    QSet<QUuid> m_exportedMediumUUIDs;
};
