#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QUrl>

#include <optional>

class VKTDocument;
class VKTProject;

/*!
    \brief Adds files to a project as documents. The library's content-handle step stores (or
    links) each file; every file it accepts becomes a document named after the file (cleaned,
    not made unique), numbered after the project's highest document number, with a temporary
    medium on its content handle and one layer. The kind follows the stored content's type:
    PDF (its PDF and search lookup tables stored as metadata), image, text (its lookup table made
    by the run's text import helper), audio or video (video when the file has a video track),
    else undefined.

    Files the step refused leave a null entry in documents() and a line in the import message:
    some refused → Mixed, all refused → Failure (262). A run that makes no document is never a
    success: when the step converted nothing usable it fails with the step's summary, so the
    conversion report is shown without an undo step.
*/
class VKTCreateDocumentsAction : public VKTProjectAction
{
public:
    VKTCreateDocumentsAction(VKTProject *project, const QList<QUrl> &URLs, bool linked,
                             bool transient = false, bool skipContentHandleChecks = false);
    ~VKTCreateDocumentsAction() override;

    QString className() const override;
    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricProperties() const override;
    QVariantMap metricMeasurements() const override;

    // With true, each text document's lookup table also goes into the project context's cache
    // as it is stored (VKTDocumentView::rememberTextLookupTable), for a caller that reads it
    // next: it is not read back from its archive. Off by default: the cache would keep every
    // new document's table until it is emptied.
    void setRemembersTextLookupTables(bool remembers) { m_remembersTextLookupTables = remembers; }

    // One entry per URL after a completed run (null for a refused file); none otherwise.
    std::optional<QList<VKTDocument *>> documents() const;
    quint64 documentLengthForMetrics() const { return m_documentLength; }
    quint64 documentPageCountForMetrics() const { return m_documentPageCount; }

private:
    Platform::ObjectID m_project;
    QList<QUrl> m_URLs;
    bool m_linked = false;
    bool m_transient = false;
    bool m_skipContentHandleChecks = false;
    bool m_remembersTextLookupTables = false;
    std::optional<QList<Platform::WeakRef<VKTDocument>>> m_documents;
    quint64 m_documentLength = 0;
    quint64 m_documentPageCount = 0;
};
