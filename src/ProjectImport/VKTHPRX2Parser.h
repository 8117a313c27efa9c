#pragma once

#include "ProjectImport/VKTHPRXContentEntry.h"
#include "ProjectImport/VKTHPRXParser.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class EntityDescription;
class ManagedObject;
} // namespace Platform
class VKTColor;
class VKTComment;
class VKTContentHandle;
class VKTDocument;
class VKTEntityGroup;
class VKTMemo;
class VKTNetwork;
class VKTQueryTerm;
class VKTRelation;
class VKTTag;
class VKTLayer;
class VKTLocator;
class VKTMedium;
class VKTPDFLookupTable;
class VKTProject;
class VKTQuotation;
class VKTSynchroList;
class VKTSynchroListEntry;
class VKTTextImportHelper;
class VKTHPRXPositionDefinition;
class VKTUser;
class VKTWordList;

// Numbers handed out as "the smallest free number from the one proposed", each once. The
// taken numbers are kept as runs, so proposals that repeat one number or count up one by one
// (as files number their quotations) keep a single run: logarithmic time in the number of runs.
class VKTHPRX2NextFreeNumbers
{
public:
    quint64 take(quint64 proposed);

private:
    std::map<quint64, quint64> m_runs; // the first number of a run of taken ones → its last
};

// Objects by their exchange ID, for the references later elements make. The IDs are copied
// into a few large blocks the table owns: many IDs cost no allocation each, and the table goes
// with a few frees. An ID filed again names the later object.
template<class T> class VKTHPRXObjectsByID
{
public:
    void reserve(qsizetype size) { m_objects.reserve(size); }
    void insert(QStringView id, T *object)
    {
        if (const auto found = m_objects.find(id); found != m_objects.end())
            *found = object;
        else
            m_objects.insert(kept(id), object);
    }
    T *value(QStringView id) const { return m_objects.value(id); }
    qsizetype size() const { return m_objects.size(); }

private:
    // \a id copied into the blocks.
    QStringView kept(QStringView id)
    {
        static constexpr qsizetype blockSize = 1 << 15;
        if (m_blocks.empty() || m_used + id.size() > m_blockSize) {
            m_blockSize = std::max(blockSize, id.size());
            m_blocks.push_back(std::make_unique<char16_t[]>(size_t(m_blockSize)));
            m_used = 0;
        }
        char16_t *place = m_blocks.back().get() + m_used;
        std::copy(id.utf16(), id.utf16() + id.size(), place);
        m_used += id.size();
        return QStringView(place, id.size());
    }

    QHash<QStringView, T *> m_objects;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    qsizetype m_used = 0;
    qsizetype m_blockSize = 0;
};

/*!
    \brief The reader of HPRX 2.0, 2.1 and 2.2 files.

    It reads the spool twice. The pre-pass counts the elements of 21 kinds in the whole file
    (names compared exactly) and looks for a linked medium; after the linked-media decision the main
   pass routes every element start and end by its lower-cased name to the operation of its family,
   through two tables built from the version's vocabulary (a name the version does not define routes
    nowhere; "content" starts a content entry). Guarded rows run checkProject() first; the three
    locator and position rows return a result that stops the parse when it has not completed.
    After a start's operation, and before an end's, a stored failure or a cancel stops the parse:
    nothing is routed after it. The ends of "dataSources" and "media" are routed only when written
    exactly so. At the end of the document the import validation runs (for the log). An import
    that does not complete (failed or cancelled, at any step) removes the linked files it wrote.

    The family operations are virtual: each family fills its own (the project, users and
    colours, the change log and the validation in VKTHPRX2Parser_Project.cpp). The project
    element makes the library record (named by projectProxyUUID(), after the project element,
    else after the file, made unique among the library's projects) and the store's project with
    its current user, the super user, the preset colours and default relations, and carries the
    file's password over (asked for unless it is the empty one). Every UUID the file gives is
    handed out once per import: a repeat gets a new one, with a warning.
*/
class VKTHPRX2Parser : public VKTHPRXParser
{
public:
    using Attributes = Platform::XMLAttributes;

    // The pre-pass's element counts, compared with the project by the import validation.
    struct ElementCounts
    {
        qint64 numUsers = 0;
        qint64 numColors = 0;
        qint64 numDocs = 0;
        qint64 numComments = 0;
        qint64 numMemos = 0;
        qint64 numLayers = 0;
        qint64 numQuotations = 0;
        qint64 numMedia = 0;
        qint64 numTags = 0;
        qint64 numNetworks = 0;
        qint64 numDocGroups = 0;
        qint64 numTagGroups = 0;
        qint64 numMemoGroups = 0;
        qint64 numNetworkGroups = 0;
        qint64 numNetworkNodes = 0;
        qint64 numTagTagLinks = 0;
        qint64 numMemoTagLinks = 0;
        qint64 numMemoMemoLinks = 0;
        qint64 numMemoQuotationLinks = 0;
        qint64 numQuotatonQuotationLinks = 0;
        qint64 numTagQuotationLinks = 0;
    };

    VKTHPRX2Parser(quint64 version, const VKTHPRXCreatorInfo &creator,
                   const Platform::TextSpool &spool, bool transient,
                   VKTHPRXParserDelegate *delegate);
    ~VKTHPRX2Parser() override;

    const ElementCounts &elementCounts() const { return m_counts; }
    VKTProject *project() const { return m_project; }
    // The project's current user, and its super user.
    VKTUser *user() const { return m_user; }
    VKTUser *superUser() const { return m_superUser; }
    // The users and colours of the file by their exchange IDs.
    const QHash<QString, VKTUser *> &users() const { return m_users; }
    const QHash<QString, VKTColor *> &colors() const { return m_colors; }
    bool allowsMultipleCodings() const { return m_allowsMultipleCodings; }
    // The entity a following comment element belongs to, and the entities by UUID.
    QUuid currentEntityUUID() const { return m_currentEntityUUID; }
    const QHash<QUuid, Platform::ManagedObject *> &entitiesByUUID() const
    {
        return m_entitiesByUUID;
    }
    bool hasLinkedContents() const { return m_hasLinkedContents; }
    bool importLinkedAsLinked() const { return m_importLinkedAsLinked; }
    QString linkedContentsPath() const { return m_linkedContentsPath; }
    // Linked files this import wrote; removed again when it fails.
    QSet<QString> &createdLinkedContentFiles() { return m_createdLinkedContentFiles; }

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Attributes &attributes) override;
    // The pre-pass's start of an element: counts it (exact names), hands a medium to the
    // linked-media check until one is linked.
    void preParserStartElement(Platform::XMLEventParser &parser, const QString &name,
                               const Attributes &attributes);

protected:
    // The version 1 reader, which shares the families' operations and state but routes its
    // own vocabulary: no version check and no routes of this reader.
    struct SharedFamilies
    {
    };
    VKTHPRX2Parser(SharedFamilies, quint64 version, const VKTHPRXCreatorInfo &creator,
                   const Platform::TextSpool &spool, bool transient,
                   VKTHPRXParserDelegate *delegate);

    VKTActionResultPtr willParse() override;
    void didParse(const VKTActionResult &result) override;
    // Parses the spool once with \a pass, before the main pass: a parse error (not a stop of
    // the pass's own) is stored as the failure, a cancel (\a cancelled after it) as the
    // outcome, unless a failure is stored already.
    void runPrePass(Platform::XMLEventHandler &pass, const std::function<bool()> &cancelled);
    // Sizes the tables the main pass fills per element from the pre-pass's counts.
    void reserveForCounts();
    void didEndElement(Platform::XMLEventParser &parser, const QString &name) override;
    void didEndDocument() override;

    // Stores \a result as the outcome without stopping at once: the element's routing ends
    // first, and the next event stops the parse.
    void recordResult(const VKTActionResultPtr &result);
    void setHasLinkedContents(bool linked) { m_hasLinkedContents = linked; }

    // The project check of guarded elements: true when the project is there to hold them, else
    // records the failure.
    virtual bool checkProject();
    // Makes the store's project for the library record \a proxy, with its current user, the
    // super user, the preset colours and the default relations.
    VKTActionResultPtr createProjectWithProxy(VKTProjectProxy *proxy);
    // The change log of \a object from an element's attributes: who created it and when, who
    // owns it and who changed it last, each falling back (to the current user, or with
    // \a fallbackToSuperUser to the super user; to the placeholder date) and written only where
    // the object's kind has it.
    void populateChangelogOfEntity(Platform::ManagedObject *object, const Attributes &attributes,
                                   bool fallbackToSuperUser = false);
    // The UUID of a "guid" value: the strict 8-4-4-4-12 text, else a new random one; one the
    // import already handed out gets a new one too, with a warning naming \a element. \a fresh,
    // when given, is the random UUID the new object already has, taken instead of making one.
    QUuid uniqueUUIDFromText(const QString &text, const QString &element, const QUuid &fresh = {});
    // Marks \a uuid as handed out (the store's own objects: presets, default relations).
    void registerUUID(const QUuid &uuid) { m_registeredUUIDs.insert(uuid); }
    void setCurrentEntity(const QUuid &uuid, Platform::ManagedObject *entity);
    // A warning of the import (the delegate collects them).
    void warn(const QString &line);

    // Contents: the library handle of a content entry, stored once per content ID (cached):
    // texts read whole (their lookup tables built and kept by the text import helper), other
    // files streamed from the container into the library. None for "geo" contents without an
    // error; none with \a error for a content that cannot be stored. \a data: the bytes when
    // the caller has them; the lookup tables are built only for the contents of documents.
    VKTContentHandle *contentHandleForContentEntry(const VKTContentEntry &entry,
                                                   Platform::Error *error,
                                                   const QByteArray *data = nullptr,
                                                   bool forDocument = true);
    // The renderer type of a content type; the extension becomes "html" for texts.
    virtual QString rendererTypeForTypeString(const QString &type, QString &extension,
                                              Platform::Error *error) const;
    virtual Platform::Error errorForFailedProcessingOfContentOfFile(const QString &loc) const;
    // 141 "Could not locate file %@ in vrqproj archive at %@." for an entry the container lacks.
    Platform::Error missingEntryError(const QString &path) const;
    // A failure of \a code with \a text and the suggestion for the file's creator.
    Platform::Error contentError(qint64 code, const QString &text) const;
    VKTTextImportHelper &textImportHelper();
    const QHash<QString, std::shared_ptr<VKTContentEntry>> &contentEntries() const
    {
        return m_contentEntries;
    }
    const QHash<QString, VKTDocument *> &documents() const { return m_documents; }
    const QHash<QString, VKTMedium *> &media() const { return m_media; }
    VKTDocument *currentDocument() const { return m_currentDocument; }
    VKTLayer *currentLayer() const { return m_currentLayer; }
    const VKTHPRXObjectsByID<VKTQuotation> &quotations() const { return m_quotations; }
    VKTQuotation *currentQuotation() const { return m_currentQuotation; }
    VKTSynchroList *currentSynchroList() const { return m_currentSynchroList; }
    VKTSynchroListEntry *currentSynchroListEntry() const { return m_currentSynchroListEntry; }

    // The entity an earlier element made under a typed file ID ("doc_3", "usr_1", "cnt_2"…):
    // the prefix before the first "_", compared exactly, picks the map, the whole ID is the key;
    // none for other prefixes and unknown IDs. Content IDs give the library's content handle.
    virtual Platform::ManagedObject *entityForIDString(const QString &identifier) const;

    // Comments: the plain text of a stored comment or memo text; none after recording a
    // failure.
    std::optional<QString> plainTextForContentHandle(VKTContentHandle *handle);
    // The plain text of HTML bytes; none when they do not parse.
    static std::optional<QString> plainTextOfHTMLData(const QByteArray &data);
    // Makes the comments the file's comment elements recorded, reading their texts in one
    // walk over the container.
    void createComments();

    // The operations the element starts route to, by family.
    // Project, users, colours.
    virtual void checkStoredProjectWithAttributes(const Attributes &attributes);
    virtual void createProjectWithAttributes(const Attributes &attributes);
    virtual void createUserWithAttributes(const Attributes &attributes);
    virtual void createColorWithAttributes(const Attributes &attributes);
    // Contents, media, documents.
    virtual void createContentEntryWithAttributes(const Attributes &attributes);
    virtual void createSubContentEntryWithAttributes(const Attributes &attributes);
    virtual void createAttachmentEntryWithAttributes(const Attributes &attributes);
    virtual void createMediumWithAttributes(const Attributes &attributes);
    virtual void createMediaLinkWithAttributes(const Attributes &attributes);
    virtual void createDocumentWithAttributes(const Attributes &attributes);
    virtual void createGeoDocumentWithAttributes(const Attributes &attributes);
    virtual void createLayerWithAttributes(const Attributes &attributes);
    // Comments.
    virtual void markCommentForCreationWithAttributes(const Attributes &attributes);
    // Quotations and locators.
    virtual void createQuotationWithAttributes(const Attributes &attributes);
    // The number a quotation element proposes: "number", else the fourth piece of a four-piece
    // ID, else 1.
    virtual qint64 proposedQuotationNumber(const QString &id, const Attributes &attributes);
    virtual void createGeoLocatorWithAttributes(const Attributes &attributes);
    virtual void createGraphicLocatorWithAttributes(const Attributes &attributes);
    virtual VKTActionResultPtr createTextLocatorWithAttributes(const Attributes &attributes);
    virtual VKTActionResultPtr createPDFTextLocatorWithAttributes(const Attributes &attributes);
    virtual void createPDFGraphicLocatorWithAttributes(const Attributes &attributes);
    virtual void createMultimediaLocatorWithAttributes(const Attributes &attributes);
    // The current quotation's time range from milliseconds as the file writes them (the order
    // not checked); \a element names the element in warnings.
    void setTimeRangeOfCurrentQuotation(const QString &start, const QString &end,
                                        const QString &element);
    // Transcripts and word lists.
    virtual void createSynchroListWithAttributes(const Attributes &attributes);
    virtual void addDocumentToCurrentSynchroList(const QString &documentID);
    virtual void createSynchroListEntryWithAttributes(const Attributes &attributes);
    virtual void createWordListWithAttributes(const Attributes &attributes);
    virtual void createWordListEntryAttributes(const Attributes &attributes);
    // Text positions.
    virtual VKTActionResultPtr createTextPositionWithAttributes(const Attributes &attributes);
    virtual void createMultimediaPositionWithAttributes(const Attributes &attributes);
    // Codes, memos, groups.
    virtual void registerMemoTypeWithAttributes(const Attributes &attributes);
    virtual void createMemoWithAttributes(const Attributes &attributes);
    virtual void createTagWithAttributes(const Attributes &attributes);
    virtual void createTagGroupWithAttributes(const Attributes &attributes);
    virtual void createDocumentGroupWithAttributes(const Attributes &attributes);
    virtual void createNetworkGroupWithAttributes(const Attributes &attributes);
    virtual void createMemoGroupWithAttributes(const Attributes &attributes);
    virtual void addItemToCurrentGroup(const Attributes &attributes);
    // Relations and links; a relation's line style of its "dash" and its layout direction
    // ("dashed" alone is dashed; 4 unless named).
    virtual qint64 relationLineStyle(const QString &dashType) const;
    virtual qint64 relationLayoutDirection(const QString &direction) const;
    virtual void createTagTagRelationWithAttributes(const Attributes &attributes);
    virtual void createQuotationQuotationRelationWithAttributes(const Attributes &attributes);
    virtual void createTagTagLinkWithAttributes(const Attributes &attributes);
    virtual void createQuotationQuotationLinkWithAttributes(const Attributes &attributes);
    virtual void createTagQuotationLinkWithAttributes(const Attributes &attributes);
    virtual void createMemoQuotationLinkWithAttributes(const Attributes &attributes);
    virtual void createMemoTagLinkWithAttributes(const Attributes &attributes);
    virtual void createMemoMemoLinkWithAttributes(const Attributes &attributes);
    // The coding of the code \a tagID and the quotation \a quotationID (file IDs).
    void createTagQuotationLink(const Attributes &attributes, const QString &tagID,
                                const QString &quotationID);
    // Networks.
    virtual void createNetworkWithAttributes(const Attributes &attributes);
    virtual void markNetworkNodeForCreationWithAttributes(const Attributes &attributes);
    // Queries.
    virtual void createQueryTermWithAttributes(const Attributes &attributes);
    virtual void createQueryTermEmptyWithAttributes(const Attributes &attributes);
    virtual void createQueryTermIdentityWithAttributes(const Attributes &attributes);
    virtual void createQueryTermQuotationCooccurrenceWithAttributes(const Attributes &attributes);
    virtual void createQueryTermQuotationEnclosesWithAttributes(const Attributes &attributes);
    virtual void createQueryTermQuotationFollowsWithAttributes(const Attributes &attributes);
    virtual void createQueryTermQuotationIsEnclosedByWithAttributes(const Attributes &attributes);
    virtual void createQueryTermQuotationOverlapsAtEndWithAttributes(const Attributes &attributes);
    virtual void
    createQueryTermQuotationOverlapsAtStartWithAttributes(const Attributes &attributes);
    virtual void createQueryTermQuotationPrecedesWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSemanticAllAncestorsWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSemanticAllDescendantsWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSemanticSiblingsWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSetComplementWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSetIntersectionWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSetExactlyOneWithAttributes(const Attributes &attributes);
    virtual void createQueryTermSetUnionWithAttributes(const Attributes &attributes);

    // The work at element ends: the ends of sections finalize them, the ends of elements that
    // hold others let go of their element.
    virtual void finalizeImport();
    virtual void finalizeProject();
    virtual void finalizeMedia();
    virtual void finalizeMemos();
    virtual void finalizeQueries();
    virtual void clearCurrentDocument();
    virtual void clearCurrentLayer();
    virtual void clearCurrentSynchroList();
    virtual void clearCurrentSynchroListEntry();
    virtual void clearCurrentQuotation();
    virtual void clearCurrentTag();
    virtual void clearCurrentQueryTerm();
    virtual void popCurrentQueryTermStack();
    virtual void clearCurrentNetwork();
    virtual void clearCurrentWordList();
    // After the main pass's end of the document: compares the counts with the project, for the
    // log only.
    virtual void validateProject();

    // The linked media: the pre-pass's look at each medium, the question, the folder and the
    // files already in it.
    virtual void checkMediumXMLElementForLinkedContents(const Attributes &attributes);
    virtual bool askUserIfLinkedDocumentsShouldImportAsLinked();
    virtual QString showLinkedDocumentsFolderPicker();
    virtual bool initializeExistingLinkedContentFilesWithError(Platform::Error *error);
    // The handle linking a linked audio or video content to its file in the chosen folder.
    VKTContentHandle *linkedContentHandleForContentEntry(const VKTContentEntry &entry,
                                                         const QString &contentType,
                                                         Platform::Error *error);

public:
    void removeWrittenLinkedFiles() override;

protected:
    // Writes the owner's name and the counts of documents, quotations, tags and memos of the
    // imported project to its proxy in the library.
    void recordProjectFigures();
    // The unescaped name of the project element; none before the root element, and none, with a
    // warning, for a second project element.
    std::optional<QString> projectElementName(const Attributes &attributes);
    // Makes the project's proxy in the library (with the password's verifier, where the file has
    // one) and the project; false, with the failure recorded, where either cannot be made.
    bool createProjectAndProxy(const QString &elementName, const QUuid &projectUUID,
                               const QByteArray *passwordHash);
    // Sets the document's position from its latitude and longitude attributes; a pair that does
    // not read as two finite numbers is left out with a warning.
    void readDocumentPosition(VKTDocument *document, const Attributes &attributes);
    // Sets the term's operation and, for the follows and precedes operations, its distance.
    void setQueryTermOperation(VKTQueryTerm *term, quint64 operation, const Attributes &attributes);

    // The element routing both readers share. A reader keeps a table of rows, each naming an
    // element by its vocabulary property and the operation of the reader it starts or ends (a
    // start row also says whether the project check comes first; a row without an operation is
    // the check alone), and an index from the lower-cased names to the rows (the first row of a
    // name wins).
    template<class Reader> struct StartRow
    {
        const char16_t *property;
        bool guarded;
        void (Reader::*operation)(const Attributes &) = nullptr;
        VKTActionResultPtr (Reader::*resultOperation)(const Attributes &) = nullptr;
        void (Reader::*documentOperation)(const QString &) = nullptr;
    };
    // An exact end row routes only the name as the vocabulary writes it.
    template<class Reader> struct EndRow
    {
        const char16_t *property;
        bool exact;
        void (Reader::*operation)();
    };
    // The index of a table of rows, given the property of each row.
    QHash<QString, int> routeIndex(int rows,
                                   const std::function<const char16_t *(int row)> &property) const;
    // Ends the parse with the cancelled result once the monitor is cancelled; true then.
    bool cancelParseIfAsked();
    // Stops the parse at its first failure.
    void abortParseOnFailure(Platform::XMLEventParser &parser);
    // Runs the element's start row, if it has one (a guarded row only once a project is there);
    // a failed result becomes the parse's result. Defined in VKTHPRXRoutes_p.h.
    template<class Reader>
    void routeStartElement(Reader *reader, const QString &name, const Attributes &attributes,
                           const StartRow<Reader> *table, const QHash<QString, int> &routes);
    // Runs the element's end row, if it has one, unless the parse has failed.
    template<class Reader>
    void routeEndElement(Reader *reader, Platform::XMLEventParser &parser, const QString &name,
                         const EndRow<Reader> *table, const QHash<QString, int> &routes);

private:
    // The version 1 readers fill and read the same maps of entities.
    friend class VKTHPRX1Parser;
    friend class VKTHPRXiPadParser;
    using StartRoute = StartRow<VKTHPRX2Parser>;
    using EndRoute = EndRow<VKTHPRX2Parser>;
    static const StartRoute s_startTable[];
    static const EndRoute s_endTable[];
    void buildRoutes();
    QString projectNameForElementName(const QString &elementName) const;
    void askForPasswordHash(const QByteArray &hash);
    VKTContentHandle *storeStreamedContent(const VKTContentEntry &entry,
                                           const QList<VKTSubContentInfo> &subContents,
                                           const QString &extension, const QString &contentType,
                                           Platform::Error *error);
    static QString nameWithNumberOfID(const QString &name, const char *kind, const QString &id);
    VKTDocument *createDocumentEntity(const Attributes &attributes, const char *progressText);
    void registerDocument(const QString &id, VKTDocument *document);
    bool storeMetadatum(const QByteArray &data, VKTMedium *medium, const QString &name);
    bool storePDFLookupTables(const VKTContentEntry &entry, VKTMedium *medium);
    // The vocabulary of positions in legacy texts: the file's own in version 1 files, else that
    // of version 1.1 files of the file's creator (legacy texts of later files keep their form).
    const VKTHPRXPositionDefinition &legacyPositionDefinition();
    // The text locators of the two text dialects, and the failures of locators and positions.
    VKTActionResultPtr createQHTML1TextLocatorWithAttributes(const Attributes &attributes);
    VKTActionResultPtr createQHTML2TextLocatorWithAttributes(const Attributes &attributes);
    VKTActionResultPtr quotationFailure(const char *key, const QString &text,
                                        const QString &description) const;
    VKTActionResultPtr positionConversionFailure(const VKTDocument *document,
                                                 const QString &description) const;
    // A media time of \a milliseconds at timescale 10000 (a value past the range is its bound,
    // warned).
    qint64 mediaTimeValueForMilliseconds(qint64 milliseconds, const QString &element);
    // The transcript's failures stop the parse with a 262 of \a text.
    void failTranscript(const QString &text);
    void addLocatorToCurrentSynchroListEntryForDocument(const VKTLocator &locator,
                                                        VKTDocument *document);
    // Codes, memos and groups; relations and links; networks and queries.
    VKTEntityGroup *groupWithAttributes(const Attributes &attributes, quint64 itemEntityType);
    VKTRelation *relationWithAttributes(const Attributes &attributes, quint64 relationType);
    void createRelationWithAttributes(const Attributes &attributes, quint64 relationType);
    // The link of \a entityName from \a source to \a target (the relation \a relation), made the
    // current entity; with no source or target none, the current entity cleared (warned).
    Platform::ManagedObject *
    createLinkWithAttributes(const Attributes &attributes, const QString &entityName,
                             Platform::ManagedObject *source, Platform::ManagedObject *target,
                             VKTRelation *relation, const char *progressText);
    void createNetworkNodes();
    bool createNetworkNodeWithAttributes(const Attributes &attributes, VKTNetwork *network,
                                         const QString &networkID);
    virtual void createOperationQueryTerm(quint64 operation, const Attributes &attributes);
    void addQueryTermToParent(VKTQueryTerm *term);
    void failQueryReconciliation();
    VKTQueryTerm *copyOfQueryTerm(VKTQueryTerm *term);

    QHash<QString, int> m_startRoutes; // lower-cased name → row of the start table
    QHash<QString, int> m_endRoutes; // lower-cased name → row of the end table
    QHash<QString, qint64 ElementCounts::*> m_countedNames; // exact names of the pre-pass
    QString m_mediumName;
    ElementCounts m_counts;
    bool m_hasLinkedContents = false;
    bool m_importLinkedAsLinked = false;
    QString m_linkedContentsPath;
    QSet<QString> m_createdLinkedContentFiles;
    QSet<QString> m_temporaryLinkedContentFilesToRemoveAfterSuccess;
    bool m_linkedFilesIndexed = false;
    QHash<quint64, QSet<QString>> m_existingLinkedFilesBySize;
    QHash<QString, QByteArray> m_linkedFileDigests; // a file of the folder → its MD5

    bool m_rootSeen = false;
    bool m_allowsMultipleCodings = false;
    VKTProject *m_project = nullptr;
    VKTUser *m_user = nullptr;
    VKTUser *m_superUser = nullptr;
    // The change log's keys of the entity populateChangelogOfEntity() saw last.
    struct ChangelogKeys
    {
        const Platform::EntityDescription *entity = nullptr;
        bool owner = false;
        bool creatingUser = false;
        bool creationDate = false;
        bool modificationDate = false;
        bool modifyingUser = false;
    };
    ChangelogKeys m_changelogKeys;
    // The names every quotation and code element reads, looked up in the vocabulary once.
    struct ElementNames
    {
        QString id, name, guid, number, quotationKind, tagKind;
        QString creatingUser, creationDate, owner, modificationDate, modificationUser;
    };
    const ElementNames &elementNames();
    std::optional<ElementNames> m_elementNames;
    QString m_projectAuthorID;
    QHash<QString, VKTUser *> m_users;
    QList<VKTUser *> m_usersWithoutID; // owned and placed at the project's end all the same
    QSet<QString> m_userNamesFolded; // the users' names, case folded
    QHash<QString, VKTColor *> m_colors;
    QUuid m_currentEntityUUID;
    QHash<QUuid, Platform::ManagedObject *> m_entitiesByUUID;
    QSet<QUuid> m_registeredUUIDs;

    QHash<QString, std::shared_ptr<VKTContentEntry>> m_contentEntries;
    std::shared_ptr<VKTContentEntry> m_currentContentEntry;
    QHash<QString, std::shared_ptr<VKTContentEntry>> m_contentEntriesByMediumID;
    QStringList m_mediumIDsInOrder;
    QHash<QString, VKTContentHandle *> m_contentHandles;
    QHash<QString, QString> m_rendererTypes;
    QHash<QString, VKTMedium *> m_media;
    QHash<QString, VKTMediaImportLink> m_mediaLinks;
    QHash<QString, VKTDocument *> m_documents;
    VKTHPRX2NextFreeNumbers m_documentNumbers;
    // The quotation numbers given in the current layer: a number is unique within its layer,
    // so every layer starts afresh and the file's numbers come back as written.
    VKTHPRX2NextFreeNumbers m_quotationNumbers;
    VKTDocument *m_currentDocument = nullptr;
    VKTLayer *m_currentLayer = nullptr;
    QSet<VKTDocument *> m_QHTML1Documents;
    // The content ID of each text document's medium: the key of its lookup table.
    QHash<VKTDocument *, QString> m_contentKeysByDocument;
    VKTHPRXObjectsByID<VKTQuotation> m_quotations;
    QHash<QString, VKTTag *> m_tags;
    QSet<QString> m_tagNames;
    QHash<QString, qint64> m_tagNameCounters; // a name → the next counter to try for it
    VKTTag *m_currentTag = nullptr;
    QHash<QString, VKTMemo *> m_memos;
    QHash<QString, QString> m_memoTypes;
    QHash<QString, std::shared_ptr<VKTContentEntry>> m_contentEntriesByMemoID;
    QHash<QString, VKTEntityGroup *> m_groups;
    VKTEntityGroup *m_currentGroup = nullptr;
    // Smart entities by the ID of their query, in file order (several may name one).
    QHash<QString, QList<VKTTag *>> m_smartTagsByQueryTermID;
    QHash<QString, QList<VKTEntityGroup *>> m_smartGroupsByQueryTermID;
    QHash<QString, VKTRelation *> m_tagTagRelations;
    QHash<QString, VKTRelation *> m_quotationQuotationRelations;
    QSet<QString> m_linkKeys; // the kind and ends (and coder) of every link made so far
    QHash<QString, VKTNetwork *> m_networks;
    QString m_currentNetworkID;
    QStringList m_networkIDsInOrder;
    QHash<QString, QList<Attributes>> m_networkNodeAttributesByNetwork;
    QString m_currentQueryTermID;
    bool m_inQueryTerm = false;
    bool m_queriesFinalized = false;
    QList<VKTQueryTerm *> m_currentQueryTermStack;
    QHash<QString, VKTQueryTerm *> m_rootQueryTerms;
    VKTQuotation *m_currentQuotation = nullptr;
    VKTSynchroList *m_currentSynchroList = nullptr;
    VKTSynchroListEntry *m_currentSynchroListEntry = nullptr;
    VKTWordList *m_currentWordList = nullptr;
    std::shared_ptr<VKTPDFLookupTable> m_currentPDFLookupTable;
    std::unique_ptr<VKTTextImportHelper> m_textImportHelper;
    std::unique_ptr<VKTHPRXPositionDefinition> m_legacyPositionDefinition;
    // The comment elements by the UUID of the entity they belong to, in file order.
    QHash<QUuid, QList<Attributes>> m_commentAttributesByEntityUUID;
    QList<QUuid> m_commentedEntityUUIDs;
};
