#pragma once

#include "ProjectImport/VKTHPRXParser.h"

#include <QHash>
#include <QSet>

class VKTProject;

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
    exactly so. At the end of the document the import validation runs (for the log). A failed
    import (not a cancelled one) removes the linked files it wrote.

    The family operations are virtual: each family fills its own. So far they read the root (the
    creator check ends the import with its refusal) and the project element's name, and at the
    root's end make the new project in the import's contexts (its store's project with the first
    user, the super user, the preset colours and default relations, and the library record named
    by projectProxyUUID(), named after the project element, else after the file, made unique
    among the library's projects); every other element passes by.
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
    VKTActionResultPtr willParse() override;
    void didParse(const VKTActionResult &result) override;
    void didEndElement(Platform::XMLEventParser &parser, const QString &name) override;
    void didEndDocument() override;

    // Stores \a result as the outcome without stopping at once: the element's routing ends
    // first, and the next event stops the parse.
    void recordResult(const VKTActionResultPtr &result);
    void setHasLinkedContents(bool linked) { m_hasLinkedContents = linked; }

    // The project check of guarded elements: true when the project is there to hold them, else
    // records the failure.
    virtual bool checkProject();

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
    virtual void createGeoLocatorWithAttributes(const Attributes &attributes);
    virtual void createGraphicLocatorWithAttributes(const Attributes &attributes);
    virtual VKTActionResultPtr createTextLocatorWithAttributes(const Attributes &attributes);
    virtual VKTActionResultPtr createPDFTextLocatorWithAttributes(const Attributes &attributes);
    virtual void createPDFGraphicLocatorWithAttributes(const Attributes &attributes);
    virtual void createMultimediaLocatorWithAttributes(const Attributes &attributes);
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
    // Relations and links.
    virtual void createTagTagRelationWithAttributes(const Attributes &attributes);
    virtual void createQuotationQuotationRelationWithAttributes(const Attributes &attributes);
    virtual void createTagTagLinkWithAttributes(const Attributes &attributes);
    virtual void createQuotationQuotationLinkWithAttributes(const Attributes &attributes);
    virtual void createTagQuotationLinkWithAttributes(const Attributes &attributes);
    virtual void createMemoQuotationLinkWithAttributes(const Attributes &attributes);
    virtual void createMemoTagLinkWithAttributes(const Attributes &attributes);
    virtual void createMemoMemoLinkWithAttributes(const Attributes &attributes);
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

private:
    struct StartRoute;
    struct EndRoute;
    static const StartRoute s_startTable[];
    static const EndRoute s_endTable[];
    void buildRoutes();
    void createProject();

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

    bool m_rootSeen = false;
    bool m_projectCreated = false;
    QString m_projectName;
};
