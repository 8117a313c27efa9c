#pragma once

#include "Actions/VKTActionResult.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/XML/XMLDocument.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ZipReader;
struct ZipReaderEntry;
} // namespace Platform

class VKTActionContext;
class VKTArbitraryStringToNFCStringMapping;
class VKTDocument;
class VKTLayer;
class VKTQuotation;
class VKTCodePointToUTF16Map;
class VKTHPRXCreatorInfo;
class VKTQDPXStringToStringMap;
class VKTProgressMonitor;
class VKTProject;
class VKTProjectProxy;

// Statuses of the import's summary rows: the conversion report shows them green, yellow, red.
enum VKTQDPXSummaryStatus : int {
    VKTQDPXSummaryInformation = 1,
    VKTQDPXSummaryWarning = 2,
    VKTQDPXSummaryError = 3,
};

// Codes of the REFI-QDA import.
enum VKTQDPXImportErrorCode : qint64 {
    VKTQDPXImportErrorCodeLookupTableMissing = 136,
    VKTQDPXImportErrorCodeEntry = 141,
    VKTQDPXImportErrorCodeNoRoot = 151,
    VKTQDPXImportErrorCodeSource = 178,
    VKTQDPXImportErrorCodeCorruptOrInvalid = 179,
    VKTQDPXImportErrorCodeFinished = 261,
    VKTQDPXImportErrorCodeUnsupported = 262,
};
// The import-error domain of the REFI-QDA vocabulary.
inline const QString QDPXImportErrorDomain = QStringLiteral("QDPXImportError");

/*!
    \brief The REFI-QDA importer: turns one project file of the exchange standard (a zip
    container holding one project XML entry and its sources) into the content of a new, empty
    project. One importer per file; importFromQDPX() is called once, on the import action's
    background thread, inside a block on the new project's context queue.

    The entry parses the XML (once more with libxml2's recovery when it is not well-formed, a
    yellow row), reads the version from the root's namespace (only "1.0"), checks the document
    against the schema resource (a yellow row listing the first five problems: the import goes
    on), then runs the creation steps in a fixed order; the first step that does not complete
    ends the import with its result. A complete run ends with a plain success, or with a mixed
    result whose error (VKTErrorDomain 261) carries the summary rows under
    VKTConversionSummaryKey. A document type declaration, a parse failure after the retry, a
    missing root or a missing or unsupported version are refused with 179 "corrupted".

    GUIDs become UUIDs by one rule (UUIDFromGUID), and every object made from an element with a
    GUID is registered under its UUID; a second object of one UUID is a red row and gets a fresh
    UUID of its own, so that no two objects of the project ever share one.

    The importer neither saves nor undoes: the caller stores the project when the result has
    completed and discards it otherwise. Temporary copies of container entries live in one
    folder of the import, removed with the importer.

    \note Thread: the import's (the new project's context queue); the folder question runs on
    the main thread through the action context's user interaction while the import waits.
*/
class VKTImportQDPXProjectFromFile
{
public:
    // The folder question: the message of the panel and the folder it starts in (empty for
    // none); the chosen folder's path, nothing when cancelled. Runs on the main thread.
    using FolderQuestion
        = std::function<std::optional<QString>(const QString &message, const QString &startPath)>;

    // \a container may be null (no sources can be read then); it and \a childActionContext
    // must outlive the importer. The current progress monitor of the calling thread, if any,
    // receives the progress.
    VKTImportQDPXProjectFromFile(const QUrl &URL, const QByteArray &XMLData,
                                 Platform::ZipReader *container,
                                 VKTActionContext &childActionContext,
                                 const QUuid &projectProxyUUID);
    virtual ~VKTImportQDPXProjectFromFile();
    VKTImportQDPXProjectFromFile(const VKTImportQDPXProjectFromFile &) = delete;
    VKTImportQDPXProjectFromFile &operator=(const VKTImportQDPXProjectFromFile &) = delete;

    void setFolderQuestion(FolderQuestion question) { m_folderQuestion = std::move(question); }

    // The import. \a newProjectProxy (may be null) receives the project's library record as
    // soon as it exists; after a complete run its counts are set.
    VKTActionResultPtr importFromQDPX(VKTActionContext &context, VKTProjectProxy **newProjectProxy);

    // --- The project entry of a container ---
    // The project XML of a container: the entry "project.qde", else the single entry whose
    // extension is "qde" (any case); 141 without one, or with several and no "project.qde".
    static std::optional<QByteArray> projectXMLData(Platform::ZipReader &container, const QUrl &URL,
                                                    Platform::Error *error);

    // --- Registry, GUIDs, summary ---
    // Registers \a object under \a uuid; false (a red row, the object given a fresh UUID) when
    // another object holds it already. A null UUID registers nothing (true).
    bool addQDPXCreatedEntityByUUID(const QUuid &uuid, Platform::ManagedObject *object);
    // Registers an object that is no element of the file (the built-in ones, the current user)
    // under its UUID, so that no element takes that UUID and references to it find the object.
    void registerBuiltIn(Platform::ManagedObject *object);
    Platform::ManagedObject *createdEntity(const QUuid &uuid) const;
    // The UUID of a GUID text: blank or all-zero gives none; braces are dropped and letter case
    // ignored; any other text names a UUID derived from it (VKTUUIDForExchangeIdentifier, a
    // yellow row once per import).
    QUuid UUIDFromGUID(const QString &GUID);
    QUuid UUIDFromGUID(const std::optional<QString> &GUID)
    {
        return GUID ? UUIDFromGUID(*GUID) : QUuid();
    }
    void addSummaryItem(int status, const QString &title, const QString &description);
    const QList<VKTConversionResult> &importSummary() const { return m_importSummary; }
    // The entry's result from the last step's: failures and cancellations unchanged; otherwise
    // a plain success without rows, a mixed 261 with them.
    VKTActionResultPtr prepareSummaryAndFinish(const VKTActionResultPtr &result) const;

    // --- Errors ---
    static QVariantMap userInfoForErrorWithLocalizedDescription(const QString &description,
                                                                const QString &recoverySuggestion,
                                                                const Platform::Error &underlying);
    QString defaultErrorRecoverySuggestionForCreatorInfo(const VKTHPRXCreatorInfo *creator) const;
    // The name rows give an element: its "name", else its "guid", else its element name, else
    // "Entity" (blank texts skipped).
    static QString userfacingElementName(const Platform::XMLNode &element);
    static Platform::Error corruptFileError();
    static Platform::Error invalidFileError();
    // 141 for an entry of the container that cannot be located (or, with \a closeCode, closed).
    Platform::Error entryError(const QString &entryName, const Platform::Error &underlying,
                               std::optional<qint64> closeCode = std::nullopt) const
    {
        return entryErrorOfFile(m_URL, entryName, underlying, closeCode);
    }
    static Platform::Error entryErrorOfFile(const QUrl &URL, const QString &entryName,
                                            const Platform::Error &underlying,
                                            std::optional<qint64> closeCode = std::nullopt);

    // --- State the steps share ---
    const Platform::XMLDocument *QDPXMLDocument() const { return m_document.get(); }
    const VKTQDPXDefinition *QDPXDefinition() const
    {
        return m_definition ? &*m_definition : nullptr;
    }
    VKTProject *QDPXProject() const { return m_project; }
    VKTProjectProxy *projectProxy() const { return m_projectProxy; }
    QDateTime QDPXImportTime() const { return m_importTime; }
    QString externalSourcesBasePath() const { return m_externalSourcesBasePath; }
    QString externalSourcesBasePathFromProject() const
    {
        return m_externalSourcesBasePathFromProject;
    }

    // --- Container entries and source files ---
    struct FileInfo
    {
        QString name;
        qint64 size = 0;
    };
    const QList<FileInfo> &allFileInfos() const { return m_allFileInfos; }
    // The number of parts of an entry (the entry, then ".1", ".2" … while they exist), at most
    // 127; 0 when the entry is missing.
    qint64 numberOfFilePartsForBasePath(const QString &base) const;
    static QString filenameForBaseFilename(const QString &base, qint64 part);
    // The whole content of the entry \a path ("sources/…" also as "Sources/…"), its parts
    // joined; nothing without such an entry (no error) or when it cannot be read (the error).
    std::optional<QByteArray> extractDataForPath(const QString &path, Platform::Error *error);
    // The file on disk of a source element's paths, in the order they are tried.
    std::optional<QString> fileOnDiskURLForSource(const Platform::XMLNode &source,
                                                  Platform::Error *error);
    std::optional<QString> fileOnDiskURLForPaths(const QStringList &paths, Platform::Error *error);
    QStringList pathsInXML(const Platform::XMLNode &source) const;
    std::optional<QString> URLForInternalPath(const QString &path, Platform::Error *error);
    std::optional<QString> URLForExternalPath(const QString &path, Platform::Error *error);
    // An "absolute://" path: looked for under the chosen folder (the part below the project's
    // base path, else the file name), never where it points.
    std::optional<QString> URLForAbsolutePath(const QString &path, Platform::Error *error);
    // A path of neither kind (no scheme): the container entry "sources/<path>", "Sources/<path>"
    // or the one entry matching case-insensitively.
    std::optional<QString> URLForContainerRelativePath(const QString &path, Platform::Error *error);
    VKTActionResultPtr askForExternalSourcesBasePath();
    // Writes \a data into a new folder of the import's temporary folder under \a fileName (its
    // last path component; "", ".", "..", NUL and names over 255 bytes refused).
    std::optional<QString> writeFileDataToDisk(const QByteArray &data, const QString &fileName,
                                               Platform::Error *error);

    // --- Text position maps ---
    // Builds the current chain of one text source: code points of \a plainText (a leading
    // U+FEFF dropped) to its UTF-16 units, those to its composed form, that to
    // \a lookupTableText. True when the last stage is exact (the target holds the text).
    bool buildPositionMaps(const QString &plainText, const QString &lookupTableText);
    // A code-point range (start, end − start) of the plain text to UTF-16 units of the
    // lookup-table text; (NotFound, NotFound) when it cannot be placed. \a positionChanged is
    // set (never cleared) when a stage clipped the range. A reversed range gives the one unit
    // at its start.
    Platform::Range documentRangeForQDPXRange(Platform::Range range, bool *positionChanged) const;
    // A code-point position to an empty range of the lookup-table text; a position past the
    // end is placed at the start of the last code point; location NotFound when it maps nowhere.
    Platform::Range documentRangeForQDPXSyncPointPosition(qint64 position) const;
    const QString &currentQDPXPlainTextContent() const { return m_currentQDPXPlainTextContent; }

    // --- Documents and text selections ---
    // The source elements of the first "Sources", in document order.
    QList<Platform::XMLNode> parseSources() const;
    VKTActionResultPtr createDocumentAndQuotations(const Platform::XMLNode &source);
    // The document of a source: its file (rich text first for a text source unless
    // \a usePlainText), made by the create-documents action, given the source's GUID (a fresh
    // UUID with \a refreshGUID) and name; its plain text kept as the current one. None, with a
    // red row, when it cannot be made.
    VKTDocument *createDocumentForXMLElement(const Platform::XMLNode &element,
                                             VKTQDPXSourceType type, Platform::Error *error,
                                             bool refreshGUID, bool usePlainText);
    std::optional<QString> getPlaintextForXMLElement(const Platform::XMLNode &element,
                                                     Platform::Error *error);
    bool hasPlainTextContent(const Platform::XMLNode &element, QString *plainText) const;
    VKTActionResultPtr createQuotationsFromDocumentXMLElement(const Platform::XMLNode &source,
                                                              VKTDocument *document,
                                                              VKTQDPXSourceType type);
    // The map chain of a text document; a document whose text does not hold the plain text is
    // made again from the plain text (handed back through \a newDocument). Cancelled for a
    // document without text.
    VKTActionResultPtr createMappings(VKTDocument *document, const Platform::XMLNode &element,
                                      VKTDocument **newDocument);
    VKTActionResultPtr createTextLocatorsAndCodingsInDocument(VKTDocument *document,
                                                              const Platform::XMLNode &element);
    VKTActionResultPtr createCodingsForQuotation(VKTQuotation *quotation,
                                                 const Platform::XMLNode &selection);
    // The comment of \a entity from \a element's "Description" and (with \a withNoteRefs) the
    // texts of the notes its "NoteRef"s name, each after "\n*****\n". True when one was made;
    // nothing for a blank text; a red row when the entity is missing or the comment fails.
    bool createCommentForEntity(Platform::ManagedObject *entity, const Platform::XMLNode &element,
                                bool withDescription, bool withNoteRefs);

protected:
    // The steps, in the order the entry runs them.
    virtual VKTActionResultPtr parseXML();
    virtual VKTActionResultPtr extractQDPXVersionAndInitialiseQDPXDefinition();
    virtual VKTActionResultPtr createProjectAndUsers(VKTProjectProxy **newProjectProxy);
    virtual VKTActionResultPtr createCodes();
    virtual VKTActionResultPtr createDocumentsAndQuotations();
    virtual VKTActionResultPtr createMemos();
    virtual VKTActionResultPtr createTranscripts();
    virtual VKTActionResultPtr createGroups();
    virtual VKTActionResultPtr createRelationsAndLinks();
    virtual VKTActionResultPtr processCasesAndVariables();
    virtual VKTActionResultPtr createNetworks();

    // The version the root names ("1.0"), or nothing.
    std::optional<QString> version() const;
    // The schema check: a yellow row with the first problems when the document breaks it.
    void validateAgainstSchema();
    bool addCodesToCreatedEntities();

    VKTActionContext &childActionContext() const { return m_childActionContext; }
    VKTProgressMonitor *monitor() const { return m_monitor; }

private:
    void setCounts(VKTProjectProxy *proxy);
    // \a joined when it lies inside the chosen folder; otherwise a red row titled \a path.
    std::optional<QString> insideChosenFolder(const QString &path, const QString &joined,
                                              Platform::Error *error);
    void buildFileInfos();
    std::optional<QByteArray> extractEntry(const QString &name, Platform::Error *error);
    // The import's temporary folder, made on first use.
    QString temporaryFolder(Platform::Error *error);

    QUrl m_URL;
    QByteArray m_XMLData;
    Platform::ZipReader *m_container = nullptr;
    VKTActionContext &m_childActionContext;
    QUuid m_projectProxyUUID;
    VKTProgressMonitor *m_monitor = nullptr;
    FolderQuestion m_folderQuestion;

    QDateTime m_importTime;
    QHash<QUuid, Platform::ManagedObject *> m_createdEntityByUUID;
    QList<VKTConversionResult> m_importSummary;
    bool m_reportedReplacedIdentifiers = false;

    std::unique_ptr<Platform::XMLDocument> m_document;
    std::optional<VKTQDPXDefinition> m_definition;
    VKTProject *m_project = nullptr;
    VKTProjectProxy *m_projectProxy = nullptr;
    QString m_externalSourcesBasePathFromProject;
    QString m_externalSourcesBasePath;

    QString m_currentQDPXPlainTextContent;
    std::shared_ptr<VKTCodePointToUTF16Map> m_currentCPToUTF16CUMap;
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> m_currentArbitraryToNFCMap;
    std::shared_ptr<VKTQDPXStringToStringMap> m_currentNFCStringToLUTTextMap;

    // The quotations the import made on each layer, by locator: selections of one passage share
    // one quotation.
    QHash<VKTLayer *, QHash<VKTLocatorKey, VKTQuotation *>> m_quotationsByLocator;
    // The document made last for a source.
    VKTDocument *m_lastSourceDocument = nullptr;

    QList<FileInfo> m_allFileInfos;
    QHash<QString, qint64> m_fileInfoIndexByPath;
    std::unique_ptr<QTemporaryDir> m_temporaryFolder;
};
