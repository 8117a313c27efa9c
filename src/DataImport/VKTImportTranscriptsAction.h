#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/XML/XMLEventParser.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>

#include <chrono>

class VKTDocument;
class VKTLayer;
class VKTSynchroList;
class VKTSynchroListEntry;

/*!
    \brief Imports transcripts of an audio or video document: each chosen file (RTF, DOCX, DOC,
    TXT) becomes a text document and a synchro list that joins it to the media document, one
    entry per time mark of the transcript. Undo name "Import Transcript".

    The converter's mode "transcriptF4" writes per file the transcript's text as QHTML2 and the
    transcript XML beside it (the first reported file with the extension "xml"): a
    "TranscriptDocument" of one "textFile" (the text's path, percent-encoded; taken only inside
    the run's request folder) and "timeCode" elements ("time" in milliseconds, "textposition" in
    natural characters of the text; the segment's text as character data, unescaped once more).
    Elements are told by their exact names; numbers are read leniently (leading blanks and a
    sign, digits up to the first other character, none gives 0, too large saturates).

    Per file: the text's content key "1 <SHA-1>" known as a document's or comment's medium name
    makes nothing more of the file; otherwise the text is validated as QHTML2 (262 "Document
    could not be converted for import."), its HTML lookup table built (136), stored as a QHTML2
    content whose original path is the key, and made into a document named after the chosen
    file (numbered after the project's highest number), its medium named by the key, its layer
    "Layer 1 for Document %lu" and its "TextLookupTable" metadatum (a failure there is logged
    and passed over). The synchro list, named after the chosen file with the text's extension
    ("talk.txt" gives "talk.html"; the converter's text file has a name of its own), holds [the
    new document, the media document]; each accepted time code adds an entry whose locator1 is
    the text locator of {position, 0} (tried once more at position − 1 when the table cannot
    place it; else 262 naming the document) and whose locator2 the empty time range at the
    time code.

    The media's duration is loaded from its file (VKTAVURLAssetCache) while the run checks its
    user; the run waits for it at most durationTimeout() (30 s), then goes on without one (a
    media document without file, or one the platform cannot measure, limits nothing). A time
    code after the duration makes nothing; after such a file the run asks "Timestamp exceeds
    media duration" ("Yes" goes on, "No" ends the run cancelled) through the editing actions'
    questions; without anyone to ask (a headless library, no question handler) it fails with 128.

    A run in which no file brought new text fails with 261 "Project already contains this
    transcript". Every failure ends the run: files after it are not converted. The request
    folder of each file goes once it has been read; the content files of a run that does not
    complete are removed (the import base).

    \note Thread: performed on the project's background queue; the parser calls back on it.
*/
class VKTImportTranscriptsAction : public VKTImportDataAction, private Platform::XMLEventHandler
{
public:
    static constexpr qint64 TimestampErrorCode = 128;
    static constexpr qint64 LookupTableErrorCode = 136;

    // The files in the order chosen, for \a multimediaDocument (any context's).
    VKTImportTranscriptsAction(VKTProject *project, const QList<QUrl> &URLs,
                               VKTDocument *multimediaDocument);
    ~VKTImportTranscriptsAction() override;

    QString className() const override;
    // Completed: the list and the document of the last file, found in the context's project
    // context; otherwise both cleared.
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;

    const QList<QUrl> &URLs() const { return m_URLs; }
    VKTSynchroList *transcriptSynchroList() const;
    VKTDocument *transcriptDocument() const;
    // The number the next document gets.
    quint64 docNumber() const { return m_docNumber; }

    // How long the run waits for the media's duration.
    std::chrono::milliseconds durationTimeout() const { return m_durationTimeout; }
    void setDurationTimeout(std::chrono::milliseconds timeout) { m_durationTimeout = timeout; }
    // The duration the run went by (invalid: none).
    const Platform::MediaTime &duration() const { return m_duration; }

    // Reads one transcript XML (\a number is not used); false with the error that stopped it.
    bool processXMLFile(const QUrl &url, quint64 number, Platform::Error *error);

    // The lenient numbers of the transcript XML.
    static qint64 signedValue(const QString &text);
    static quint64 unsignedValue(const QString &text);

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override;
    void endElement(Platform::XMLEventParser &parser, const QString &name) override;
    void characters(Platform::XMLEventParser &parser, QStringView text) override;

    // The ends of "textFile" and "timeCode"; a result that has not completed stops the reading.
    VKTActionResultPtr readTextFile(const QString &encodedPath);
    VKTActionResultPtr readTimeCode();
    VKTActionResultPtr createContent(const QByteArray &data, const QString &textFileName);
    void createDocument();
    VKTActionResultPtr addTextLocator(VKTSynchroListEntry *entry);
    // Whether a document's or comment's medium of the project is named \a key.
    bool projectHoldsContentKey(const QString &key) const;
    void loadDuration();
    // The question after a file whose time codes exceeded the duration; Unchanged goes on.
    VKTActionResultPtr askAboutExceedingTimestamps(VKTActionContext &context);

    QList<QUrl> m_URLs;
    Platform::ObjectID m_multimediaID;
    VKTDocument *m_multimediaDocument = nullptr;
    quint64 m_docNumber = 1;
    std::chrono::milliseconds m_durationTimeout = std::chrono::seconds(30);
    Platform::MediaTime m_duration;
    struct DurationWait;
    std::shared_ptr<DurationWait> m_durationWait;
    QDateTime m_nowDate;
    QString m_currentText;
    qint64 m_currentTimeCode = 0;
    quint64 m_currentTextPosition = 0;
    QString m_currentHash;
    QString m_currentInputFileName;
    bool m_timestampsExceeding = false;
    // The file's text is known: the rest of its XML makes nothing.
    bool m_skipFile = false;
    VKTSynchroList *m_currentSynchroList = nullptr;
    VKTDocument *m_currentDocument = nullptr;
    VKTLayer *m_currentLayer = nullptr;
    VKTContentHandle *m_currentContentHandle = nullptr;
    Platform::WeakRef<VKTSynchroList> m_transcriptSynchroList;
    Platform::WeakRef<VKTDocument> m_transcriptDocument;
};
