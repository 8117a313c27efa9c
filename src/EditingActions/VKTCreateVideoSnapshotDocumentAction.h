#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class MediaAsset;
}
class VKTDocument;

/*!
    \brief Turns the frame of a video document at a time into a new image document: the frame,
    exactly at the time and upright as the track's display matrix shows it, is stored as PNG
    content in the library, with a temporary medium "<name>.png", the document (numbered after
    the project's highest document number) and its first layer.

    Without a name the document is "<source name> @ <time>" ("Interview @ 01:15.50",
    "1:02:05.25" from one hour on), made unique among the documents; a given name is only cleaned
    by the document name rule (515 when nothing is left). The time text is computed in integers
    from the rational time, so 0.29 s reads "00:00.29". A time that is not numeric, or is
    negative, is taken as zero. No frame at the time fails with 134 "Could not load image." before
    anything is stored. Progress "Creating snapshot document…", undo name "Create Video Snapshot
    Document", measurement "NameLength".
*/
class VKTCreateVideoSnapshotDocumentAction : public VKTProjectAction
{
public:
    // \a sourceDocument must be a video document.
    VKTCreateVideoSnapshotDocumentAction(VKTDocument *sourceDocument,
                                         const Platform::MediaTime &time,
                                         std::optional<QString> documentName = {});
    ~VKTCreateVideoSnapshotDocumentAction() override;

    QString className() const override;
    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

    const Platform::MediaTime &time() const { return m_time; }
    // The given name; cleaned once validated.
    const std::optional<QString> &documentName() const { return m_documentName; }
    // The source's asset, kept from the frame's read on.
    const std::shared_ptr<Platform::MediaAsset> &asset() const { return m_asset; }
    // The new document: the run's context's after performing, the main context's after
    // finishing; null when the run did not complete.
    VKTDocument *document() const { return m_document.get(); }

    // "[h:]mm:ss.hh" of \a time, in whole hundredths of the rational time (truncated); times
    // before zero and times that are not numeric read as zero.
    static QString timeText(const Platform::MediaTime &time);

private:
    Platform::ObjectID m_sourceDocument;
    Platform::MediaTime m_time;
    std::optional<QString> m_documentName;
    std::shared_ptr<Platform::MediaAsset> m_asset;
    Platform::WeakRef<VKTDocument> m_document;
};
