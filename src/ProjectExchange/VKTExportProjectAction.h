#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class VKTProject;
class VKTHPRXExportSession;
class VKTExchangeEntryWriter;

/*!
    \brief Writes the open project into one exchange archive at a file URL: HPRX 2.2
    ("vrqproj", container format 2): one zip with the document "project.vrqx" and every content
    file. Changes nothing in the project: a completed run is Unchanged.

    The document is written into a buffered file in a replacement folder beside the destination,
    checked there against the HPRX schema in one streaming pass (not well-formed is a failure;
    a schema complaint only a soft assertion, the document goes out as written, without the
    schema location), and streamed into the archive with the content files (contents/<handle
    UUID>/content, subContents/<loc>, contents/<handle UUID>/<loc> for PDF lookup tables; parts
    over the part size split as P, P.1 …).

    The archive is built beside the destination and takes its name only when complete: any
    failure (a content file that cannot be read, a linked file missing (147), the disk full, a
    folder in the destination's place) and Cancel leave the old file as it was, and no temporary
    remains.

    Container format 3 (REFI-QDA, "qdpx"): one zip with the document "project.qde", written and
    validated against the format's schema beside the destination, and the text, PDF and picture
    sources under "sources/", no entry split into parts; audio and video go into the media
    folder "<destination without extension> Media", which replaces an older one as a whole once
    the archive is in place (one holding visible files only when the user agrees). A completed
    run is Mixed with VKTErrorDomain 261 carrying the export summary (what the format could not
    carry, "Relations" last) under VKTConversionSummaryKey.

    \note Made on the main thread, performed once by the pipeline on the project's queue.
*/
class VKTExportProjectAction : public VKTProjectAction
{
public:
    static constexpr quint64 containerFormatHPRX = 2;
    static constexpr quint64 containerFormatQDPX = 3;

    // \a url and \a project are required.
    VKTExportProjectAction(const QUrl &url, VKTProject *project, quint64 containerFormat);
    ~VKTExportProjectAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QUrl &url() const { return m_url; }
    quint64 containerFormat() const { return m_containerFormat; }

    // The size of the archive's parts (2,000,000,000 unless a test makes it small).
    void setPartSize(qint64 partSize) { m_partSize = partSize; }

    // The question about an existing external media folder that holds files ("External media
    // folder already exists."): true for "Overwrite", false for "Cancel Export". Asked on the
    // main thread; installed at start-up. Without one, and in a headless library, the export
    // fails and the folder is not touched.
    using ExternalMediaQuestion = std::function<bool(VKTActionContext &context)>;
    static void setExternalMediaQuestion(ExternalMediaQuestion question);
    static ExternalMediaQuestion externalMediaQuestion();

    // The "loc" of a content file: its stored hash as text, a dot and the extension of its
    // current file (the hash alone without an extension).
    static QString contentLocation(const class VKTContent &content);

private:
    VKTActionResultPtr performHPRX(VKTProject &project);
    VKTActionResultPtr performQDPX(VKTProject &project, VKTActionContext &context);
    // \a beforeClose runs once every entry is written, before the archive takes its name; false
    // (with its error) discards the archive.
    bool packZip(const QString &documentPath, VKTHPRXExportSession &session,
                 const std::function<bool(Platform::Error *)> &beforeClose, Platform::Error *error);

    QUrl m_url;
    Platform::ObjectID m_projectID;
    quint64 m_containerFormat;
    qint64 m_partSize;
};
