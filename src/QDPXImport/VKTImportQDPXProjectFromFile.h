#pragma once

#include "Actions/VKTActionResult.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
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

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ZipReader;
struct ZipReaderEntry;
} // namespace Platform

class VKTActionContext;
class VKTArbitraryStringToNFCStringMapping;
class VKTColor;
class VKTDocument;
class VKTEntityGroup;
class VKTNetwork;
class VKTNode;
class VKTRelation;
class VKTHTMLLookupTable;
class VKTSynchroList;
class VKTSynchroListEntry;
struct VKTHTMLRange;
struct VKTNaturalRange;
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
    VKTImportQDPXProjectFromFile(const QUrl &URL, QByteArray XMLData,
                                 Platform::ZipReader *container,
                                 VKTActionContext &childActionContext,
                                 const QUuid &projectProxyUUID);
    virtual ~VKTImportQDPXProjectFromFile();
    VKTImportQDPXProjectFromFile(const VKTImportQDPXProjectFromFile &) = delete;
    VKTImportQDPXProjectFromFile &operator=(const VKTImportQDPXProjectFromFile &) = delete;

    void setFolderQuestion(FolderQuestion question) { m_folderQuestion = std::move(question); }

    // The import. \a newProjectProxy (may be null) receives the project's library record as
    // soon as it exists; after a complete run its counts are set. The record's password
    // verifier is derived beside the steps and stored by storePasswordVerifier().
    VKTActionResultPtr importFromQDPX(VKTActionContext &context, VKTProjectProxy **newProjectProxy);
    // Stores the new project record's password verifier, waiting for its derivation; nothing
    // when no record was made or it is stored already. The caller lets the derivation run on
    // while it stores the project, and calls this before the record is saved; the destructor
    // calls it otherwise.
    void storePasswordVerifier();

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

    // An integer attribute (int64): none when missing, garbage or beyond 64 bits.
    static std::optional<qint64> integerAttribute(const std::optional<QString> &text);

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
    // Frees what no later step reads of a text source's selections once their quotations are
    // made, so that a large project's tree shrinks while its objects are made.
    void releaseReadSelections(const Platform::XMLNode &source);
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
    // The codings of a selection's "Coding" children. A coding element whose children are all
    // "CodeRef"s is taken out of the document once its coding is made (nothing reads it again).
    VKTActionResultPtr createCodingsForQuotation(VKTQuotation *quotation,
                                                 const Platform::XMLNode &selection);
    bool onlyCodeReferencesBelow(const Platform::XMLNode &coding) const;
    // Finishes the one action performed in \a own, an action context made for it over the
    // import's contexts, right after its caller read its results.
    static void finishAtOnce(VKTActionContext &own, const VKTActionResultPtr &performed);
    // The comment of \a entity from \a element's "Description" and (with \a withNoteRefs) the
    // texts of the notes its "NoteRef"s name, each after "\n*****\n". True when one was made;
    // nothing for a blank text; a red row when the entity is missing or the comment fails.
    bool createCommentForEntity(Platform::ManagedObject *entity, const Platform::XMLNode &element,
                                bool withDescription, bool withNoteRefs);
    // A comment of \a text on \a entity (a red row titled by \a element when it fails).
    bool createCommentWithText(Platform::ManagedObject *entity, const Platform::XMLNode &element,
                               const QString &text);

    // --- Selections of pictures, PDFs, audio and video ---
    VKTActionResultPtr createPDFLocatorsInDocument(VKTDocument *document,
                                                   const Platform::XMLNode &source);
    // The "PlainTextSelection"s of a PDF source's first "Representation"; none without one.
    std::optional<QList<Platform::XMLNode>>
    textSelectionsInPlaintextRepresentationOfPDFXMLDocumentElement(
        const Platform::XMLNode &source) const;
    VKTActionResultPtr createPictureLocatorsInDocument(VKTDocument *document,
                                                       const Platform::XMLNode &source);
    VKTActionResultPtr createAudioLocatorsInDocument(VKTDocument *document,
                                                     const Platform::XMLNode &source);
    VKTActionResultPtr createVideoLocatorsInDocument(VKTDocument *document,
                                                     const Platform::XMLNode &source);

    // --- Notes and memos ---
    // The NoteRefs that make their notes memos: of the codes directly under the code book's
    // codes, of the notes, of every selection and of its codings.
    QStringList gatherMemoNoteRefs() const;
    // Those, then the NoteRefs of the links, the project, the sets and the sources.
    QStringList gatherAllNoteRefs() const;
    // The "targetGUID"s of the NoteRefs of \a elements, in order.
    QStringList noteRefsOf(const QList<Platform::XMLNode> &elements) const;
    // Whether a note something refers to is a memo all the same: a memo reference names it, or
    // it is an end of a link or a member of a set.
    bool createMemoForNote(const Platform::XMLNode &note, const QStringList &memoNoteRefs) const;
    // The text document of a note with coded selections (a fresh UUID), with its quotations and
    // a comment naming the note.
    VKTDocument *createDocumentForMemo(VKTActionResultPtr *result, const Platform::XMLNode &note);

    // --- Relations and links ---
    // The relations links may reuse: the default code-code (link type 1) and
    // quotation-quotation (2) relations first, then the ones made for links.
    struct RelationEntry
    {
        VKTRelation *relation = nullptr;
        qint64 formalType = 0;
        quint64 linkType = 0;
        VKTColor *color = nullptr;
        std::optional<QString> name;
    };
    void populateStandardRelations();
    // 0 (unsupported), 1, 2, 3, 5, 6 or 7 by the entity types of the link's two ends.
    quint64 linkTypeForLinkElement(const Platform::XMLNode &link);
    VKTActionResultPtr createLinkForElement(const Platform::XMLNode &link);
    VKTRelation *relationForLink(const Platform::XMLNode &link, quint64 linkType, qint64 formalType,
                                 Platform::Error *error);
    VKTRelation *relationForLinkAttributes(const RelationEntry &attributes) const;
    VKTRelation *createRelation(const RelationEntry &attributes, Platform::Error *error);
    const QList<RelationEntry> &relationTable() const { return m_relationTable; }

    // --- Networks, groups, cases ---
    VKTActionResultPtr createSkeletonNetworkFromGraph(const Platform::XMLNode &graph,
                                                      const QString &name);
    VKTActionResultPtr fillNetwork(const Platform::XMLNode &graph, const QString &name);
    bool changeNodeSize(VKTNode *node, const Platform::XMLNode &vertex) const;
    VKTActionResultPtr createNetworkWithGUIDs(const QStringList &GUIDs, const QString &name);
    // The registry's objects of \a GUIDs in their order (a GUID twice gives its object twice);
    // GUIDs without an object are passed over.
    QList<Platform::ManagedObject *> entitiesForGUIDs(const QStringList &GUIDs);
    VKTActionResultPtr createGroupForXMLElement(const Platform::XMLNode &set);
    VKTActionResultPtr processCase(const Platform::XMLNode &element);
    VKTActionResultPtr processVariableValuesInSources(const QList<Platform::XMLNode> &sources);
    // Puts the objects of \a referencedGUIDs of \a entityType (8 codes, 3 documents) into the
    // value groups of \a values; unchanged without references.
    VKTActionResultPtr processVariableValues(const QList<Platform::XMLNode> &values,
                                             const QStringList &referencedGUIDs,
                                             VKTEntityType entityType);
    QStringList groupNamesFromVariableValues(const QList<Platform::XMLNode> &values) const;
    QList<VKTEntityGroup *> groupsForNames(const QStringList &names, VKTEntityType type);
    std::optional<QString> valueForVariableValueType(const Platform::XMLNode &value) const;
    std::optional<QString> variableNameForVariableValueType(const Platform::XMLNode &value) const;

    // --- Transcripts ---
    // Whether a transcript names a text: a "PlainTextContent" child, a "plainTextPath" or a
    // "richTextPath".
    bool transcriptHasContent(const Platform::XMLNode &transcript) const;
    // The synchro list of one transcript of \a parent (an audio or video source), its entries
    // and the quotations of its selections.
    VKTActionResultPtr createTranscript(const Platform::XMLNode &transcript,
                                        const Platform::XMLNode &parent);
    // The text document of a transcript: a text source's of the same rich-text or plain-text
    // path when it holds the transcript's text, else one made from the transcript. The map
    // chain of the transcript's plain text to it is the current one.
    VKTDocument *findSecondaryDocumentFor(const Platform::XMLNode &transcript,
                                          Platform::Error *error);
    VKTActionResultPtr createSyncpoints(const Platform::XMLNode &transcript, VKTSynchroList *list);
    VKTActionResultPtr createSyncPoint(const Platform::XMLNode &point, VKTSynchroList *list,
                                       const VKTHTMLLookupTable *table);
    VKTActionResultPtr addSyncpoint(qint64 timeStamp, const VKTHTMLRange &HTMLRange,
                                    const VKTNaturalRange &naturalRange, const QString &GUID,
                                    VKTSynchroList *list);
    VKTActionResultPtr createTranscriptSelections(const Platform::XMLNode &transcript,
                                                  VKTSynchroList *list);
    // The passage between the text positions of a selection's two points (in either order);
    // none when either is not a synchronisation point of the import.
    VKTLocatorPtr createTextLocatorFromTranscriptSelection(const Platform::XMLNode &selection);
    VKTLocatorPtr textLocatorForSynchroPoint(const VKTSynchroListEntry *entry) const;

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
    // A selection of a picture, PDF or medium placed on its layer.
    struct PlacedSelection
    {
        Platform::XMLNode selection;
        VKTLocatorPtr locator;
    };
    // The quotations of \a placed on \a layer: one create-quotations run for the locators the
    // import has no quotation at yet (equal locators share one quotation), then names, UUIDs,
    // comments and codings per selection in order (the comment first with \a commentFirst).
    VKTActionResultPtr createQuotationsForPlacedSelections(VKTLayer *layer,
                                                           const QList<PlacedSelection> &placed,
                                                           bool commentFirst);
    // The document's layer (the first its layers give); without one a red row and the failure.
    VKTActionResultPtr mediaLayer(VKTDocument *document, VKTLayer **layer);
    // A network of \a name, numbered when another network bears it (a yellow row); a red row
    // when it cannot be made.
    VKTActionResultPtr createNetworkNamed(const QString &name, VKTNetwork **network);
    VKTActionResultPtr createMediaLocatorsInDocument(VKTDocument *document,
                                                     const Platform::XMLNode &source,
                                                     const QString &selectionElement);
    // Runs \a attempt with \a name, then with "%@ (%lu)" and the next number while \a taken
    // holds the name or the name rule refuses it as taken (514; with \a unchangedIsTaken also
    // while the action answers unchanged, handing back an object of that name). The name used
    // goes into \a taken and \a usedName.
    VKTActionResultPtr
    performWithUniqueName(const QString &name,
                          const std::function<VKTActionResultPtr(const QString &)> &attempt,
                          bool unchangedIsTaken, QSet<QString> *taken, QString *usedName);
    // \a result combined with the result of one element: a failing element never fails its
    // step (its rows say what is missing): with nothing done it leaves nothing done, with work
    // done it makes the step mixed. A cancellation ends the step.
    static VKTActionResultPtr combineElementResult(const VKTActionResultPtr &result,
                                                   const VKTActionResultPtr &element);
    // The document of the first (\a last: the last) text source whose \a pathAttribute equals
    // the transcript's.
    VKTDocument *transcriptDocumentOfTextSource(const Platform::XMLNode &transcript,
                                                const QString &pathAttribute, bool last);
    // Builds the map chain of the current plain text to \a document's text; true when the
    // document holds that text.
    bool documentHoldsCurrentPlainText(VKTDocument *document);
    // Sorts the imported lists' entries and removes those out of order (a yellow row per list).
    VKTActionResultPtr repairTranscripts();
    // The middle stage of the map chain: the text's units to its composed form's (each unit
    // itself when the text is in that form already), and the number of its locations.
    Platform::Range composedRangeForUnitRange(Platform::Range range) const;
    qint64 composedMapCount() const;
    // One row per import for a kind of element that is not carried over.
    void addDroppedKindRow(const QString &kind, const QString &title, const QString &description);
    // Links the memos of the selections' and codes' NoteRefs with those objects.
    VKTActionResultPtr linkMemosOfNoteRefs();
    // The frame of a node from a vertex: x, y, width and height.
    std::array<qint64, 4> nodeFrameForVertex(const Platform::XMLNode &vertex) const;
    // \a joined when it lies inside the chosen folder; otherwise a red row titled \a path.
    std::optional<QString> insideChosenFolder(const QString &path, const QString &joined,
                                              Platform::Error *error);
    void buildFileInfos();
    std::optional<QByteArray> extractEntry(const QString &name, Platform::Error *error);
    // The import's temporary folder, made on first use.
    QString temporaryFolder(Platform::Error *error);
    // Reads the codings of every code into the duplicate-coding map before any is made.
    void readCodingsOfCodesAhead();
    // Adds \a nanoseconds to the documents step's part \a name.
    void addPartTime(const QString &name, qint64 nanoseconds);
    // Lets go of what only the steps read (the parsed tree, the map chain, the quotations by
    // locator) when the import ends.
    void releaseStepState();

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
    // The empty password's verifier of the new project record, derived beside the steps.
    std::future<QByteArray> m_passwordVerifier;
    QString m_externalSourcesBasePathFromProject;
    QString m_externalSourcesBasePath;

    QString m_currentQDPXPlainTextContent;
    std::shared_ptr<VKTCodePointToUTF16Map> m_currentCPToUTF16CUMap;
    // None when the plain text is in the form the chain composes toward.
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> m_currentArbitraryToNFCMap;
    qint64 m_currentTextLength = 0;
    std::shared_ptr<VKTQDPXStringToStringMap> m_currentNFCStringToLUTTextMap;

    // The quotations the import made on each layer, by locator: selections of one passage share
    // one quotation.
    QHash<VKTLayer *, QHash<VKTLocatorKey, VKTQuotation *>> m_quotationsByLocator;
    // The document made last for a source.
    VKTDocument *m_lastSourceDocument = nullptr;

    // The entries made for each transcript's list, until the lists are repaired.
    QHash<VKTSynchroList *, QList<VKTSynchroListEntry *>> m_transcriptEntries;
    QSet<QString> m_createdMemoNames;
    QHash<QString, qint64> m_nextNameSuffix;
    QList<RelationEntry> m_relationTable;
    QSet<QString> m_reportedDroppedKinds;
    QSet<QString> m_createdNetworkNames;
    // The documents step's time by part, summed over its sources and logged when it ends
    // ("Import step …"), for reading where a large source's import spends it.
    QList<std::pair<QString, qint64>> m_partNanoseconds;

    QList<FileInfo> m_allFileInfos;
    QHash<QString, qint64> m_fileInfoIndexByPath;
    std::unique_ptr<QTemporaryDir> m_temporaryFolder;
};
