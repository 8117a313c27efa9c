#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class VKTContent;
class VKTContentHandle;
class VKTRTFConverter;
class VKTProgressMonitor;

/*!
    \brief What became of one file that needed a conversion: listed in the conversion summary of
    an import (under VKTConversionSummaryKey, as variant maps, sorted by status).

    Status 0: not classified (a fresh record); 1: converted; 2: converted with a warning
    (errorDescription); 3: not converted. A fresh record has no texts, time 0 and transparent
    false; a producer sets what it reports.
    preConversionURL is a copy of the file as it was before its conversion, kept so that the
    user can send it with an issue report (the conversion report window offers one when a
    record has it); isQHTML tells whether that copy is stored QHTML text rather than another
    file. In the variant map they are "preConversionURL" (a QUrl, absent when there is none) and
    "isQHTML".
*/
struct VKTConversionResult
{
    int status = 0;
    QString title;
    QString userFacingDescription;
    QString errorDescription;
    bool transparent = false;
    double time = 0;
    QUrl preConversionURL;
    bool isQHTML = false;

    QVariantMap toVariantMap() const;
    // "VKTConversionResult{file=<title>, errorDescription=<…>, userFacingDescription: <…>}", for
    // log lines (an empty text shows as "(null)").
    QString description() const;
    static VKTConversionResult fromVariantMap(const QVariantMap &map);
    // The summary of an error of the import, in its order; empty without one.
    static QList<VKTConversionResult> summaryOfError(const Platform::Error &error);
};

/*!
    \brief Turns a list of files into content handles of the library: each file is checked (PDF,
    image, audio and video: the preparation of VKTCreateContentHandlesAction_Preparation.cpp),
    converted where this system can (HEIC images into JPEG, HEVC videos into MPEG-4) and stored
    once as a content (VKTContentAction::createContentWithURL), then named by a handle.

    The type of a file decides (by conformance, first match): PDF; image; movie or audio;
    presentation; text. Plain texts, HTML and the other text types except RTF are stored as they
    are. Word-processor documents and RTF files become QHTML2 with their pictures as sub
    contents, presentations PDF, through the converter program (VKTRTFConverter, one per run); a
    file of any other type is refused with a conversion result of status 3 (264). Only audio and
    video files can be linked; any other linked file ends the run with 146.

    Every failed file leaves the null entry (an invalid pointer, isNull) in contentHandles() and
    its error in the detailed errors; the run is Success, Mixed or Failure by the number of failed
    files, and Mixed with the conversion summary when there is one. A cancelled monitor gives
    Cancelled after the file at hand and leaves contentHandles() unset.

    Only regular files are read (links are followed): a folder, a pipe or a device is refused
    before anything opens it. Converted copies are written into a fresh temporary folder that is
    removed on every way out; a converted copy is always stored in the library, also for a linked
    import. The content of a file that was not converted must hold the bytes that were hashed for
    its handle: a file that changed meanwhile fails with 262.

    \note performWithContext on the action's background thread (asserted), finishSuccessfully on
    the main thread.
*/
class VKTCreateContentHandlesAction : public VKTLibraryAction
{
public:
    // Hard assertion "Invalid parameter not satisfying: URLs" for an empty list.
    VKTCreateContentHandlesAction(const QList<QUrl> &URLs, bool linked, bool skipChecks = false);
    ~VKTCreateContentHandlesAction() override;

    QList<QUrl> URLs() const { return m_URLs; }
    bool isLinked() const { return m_linked; }
    bool skipsChecks() const { return m_skipChecks; }
    // One entry per file (null for a failed one) after a completed run; none otherwise.
    std::optional<QList<VKTContentHandle *>> contentHandles() const;
    // The handles the run found instead of making them.
    QList<VKTContentHandle *> existingContentHandles() const;
    bool wasContentHandleCreatedByThisAction(const VKTContentHandle *handle) const;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    // The preparations: the URL of the file to store (the given file or a converted copy in a
    // folder added to \a temporaryFolders), or none with \a error (VKTErrorDomain 142).
    struct Preparation
    {
        QUrl url;
        bool converted = false;
        bool conversionWasTransparent = true;
        QString converterIdentifier;
        // The content type of a converted copy; empty: typed by its file.
        QString contentType;
        // The pictures of a converted text, stored as its sub contents; the text names each by
        // its file name.
        QList<QUrl> pictures;
    };
    std::optional<Preparation> preparePDFContent(const QUrl &url, Platform::Error *error) const;
    // A text that is not HTML, as the HTML of its lines (a converted copy).
    std::optional<Preparation> preparePlainTextContent(const QUrl &url,
                                                       QStringList *temporaryFolders,
                                                       Platform::Error *error) const;
    // An HTML page in the program's own text dialect (elements with their ids; a converted copy).
    std::optional<Preparation> prepareHTMLContent(const QUrl &url, QStringList *temporaryFolders,
                                                  Platform::Error *error) const;
    // A word-processor document as QHTML2 with its pictures, or a presentation as PDF, through
    // \a importer (the converter program). The stale exception log of an earlier import goes
    // first.
    std::optional<Preparation> prepareOfficeContent(const QUrl &url, bool presentation,
                                                    VKTRTFConverter &importer,
                                                    QStringList *temporaryFolders,
                                                    Platform::Error *error) const;
    std::optional<Preparation> prepareImageContent(const QUrl &url, VKTProgressMonitor *monitor,
                                                   QStringList *temporaryFolders,
                                                   Platform::Error *error) const;
    std::optional<Preparation> prepareMultimediaContent(const QUrl &url,
                                                        VKTProgressMonitor *monitor,
                                                        QStringList *temporaryFolders,
                                                        Platform::Error *error) const;
    // Writes the page of the plain text in the file at \a source (its lines, as the memo repair
    // builds them from a plain text) as the new file \a output, read and written
    // \a bufferBytes at a time: the text is never held whole, and a run of zero bytes in the
    // page (a hole in the text) is left a hole. The encoding is read as on import: a byte-order
    // mark, else UTF-8 when the whole file is valid UTF-8, else Latin-1. On failure nothing is
    // left at \a output.
    static bool writePageOfPlainTextFile(const QString &source, const QString &output,
                                         qsizetype bufferBytes, Platform::Error *error);
    // A new empty folder in the temporary folder, or none with \a error.
    static std::optional<QString> tempConversionDirectory(Platform::Error *error);
    // \a fileName with its extension's last occurrence replaced by the destination type's
    // ("png", "jpg", "mov"; other types keep it); a name without extension stays.
    static QString convertedFilenameForFile(const QString &fileName,
                                            const QString &destinationType);

private:
    QList<QUrl> m_URLs;
    bool m_linked;
    bool m_skipChecks;
    std::optional<QList<Platform::WeakRef<VKTContentHandle>>> m_contentHandles;
    QList<Platform::WeakRef<VKTContentHandle>> m_existingContentHandles;
};
