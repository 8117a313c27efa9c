#pragma once

#include "ProjectImport/VKTHPRX2Parser.h"

#include "ModelKit/Model/VKTContentStorage.h"

#include <QSet>

#include <optional>

namespace Platform {
class PDFDocument;
}

/*!
    \brief The reader of HPRX 1.0 and 1.1 files of the desktop editions.

    It reads the spool twice. The pre-pass collects the data sources that documents show (the
    "loc" of every document element, the name compared without regard to case as the routing
    compares it), so that only their texts get lookup tables; it stops at a cancel or a stored
    failure at the next element end. The main pass routes every element start and end by its
    lower-cased name through tables of its own vocabulary. Colours are not guarded; a data
    source, a text or PDF text locator and a text position return a result that stops the parse
    at once when it has not completed; a failure another start records stops it at the next
    element end, so the children that start before it are still routed. The end of
    "dataSources" (written exactly so) gives the project its comment, the end of "groups" the
    smart entities their queries, the root's end makes the network nodes and the record's
    counts. There is no import validation and there are no linked media.

    Contents are data sources: each is read from "documents/<loc>/content" of the container
    with its sub-contents (the other files of that folder with an extension that is not a
    number) and stored at once as a library content handle; texts that documents show get
    their EDR lookup tables, PDFs the file's "lookup" table read with the stored PDF (tables of
    either version). Comments are data sources too, made as soon as the element that names one
    starts. Every UUID comes through uniqueUUIDFromXMLAttributes(): handed out once per import.

    The families the two formats share (quotations, codes, memos, groups, links, networks,
    queries) are the version 2 reader's operations over the same maps.
*/
class VKTHPRX1Parser : public VKTHPRX2Parser
{
public:
    VKTHPRX1Parser(quint64 version, const VKTHPRXCreatorInfo &creator,
                   const Platform::TextSpool &spool, bool transient,
                   VKTHPRXParserDelegate *delegate);
    ~VKTHPRX1Parser() override;

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Attributes &attributes) override;
    // The data sources the pre-pass found documents to show.
    const QSet<QString> &documentContentIDs() const { return m_documentContentIDs; }
    const QSet<QString> &geoContentHandleIDs() const { return m_geoContentHandleIDs; }

protected:
    VKTActionResultPtr willParse() override;
    void didEndElement(Platform::XMLEventParser &parser, const QString &name) override;
    // The stored contents' files made durable; a file that cannot be is the import's failure.
    void didEndDocument() override;
    void didParse(const VKTActionResult &result) override;

    // The UUID of an element: its "guid" when that is a UUID the import has not handed out yet,
    // else a new one (a repeat warned).
    QUuid uniqueUUIDFromXMLAttributes(const Attributes &attributes, const QString &element);

    void createProjectWithAttributes(const Attributes &attributes) override;
    void createUserWithAttributes(const Attributes &attributes) override;
    void createColorWithAttributes(const Attributes &attributes) override;
    // A data source: stored in the library at once (a "geo…" source only noted).
    virtual VKTActionResultPtr createContentHandleWithAttributes(const Attributes &attributes);
    // Stores a data source's content (\a data: its bytes, else read from the container; its
    // text's lookup table when \a forDocument) and a PDF's lookup table, read with the stored
    // PDF.
    VKTActionResultPtr storeDataSource(const VKTContentEntry &entry, const QByteArray *data,
                                       bool forDocument, const QString &rendererType);
    // The file's PDF lookup table of the data source at \a location, read with \a document.
    virtual std::shared_ptr<VKTPDFLookupTable>
    createPDFLookupTableForLocation(const QString &location, const Platform::PDFDocument *document,
                                    Platform::Error *error);
    void createDocumentWithAttributes(const Attributes &attributes) override;
    // The document, its medium showing \a handle and its first layer, each made in the project
    // with the element's change log; none with the failure recorded.
    VKTDocument *insertDocument(const Attributes &attributes, const QUuid &uuid,
                                const QString &name, quint64 number, const QString &rendererType);
    VKTMedium *insertMediumOfDocument(VKTDocument *document, VKTContentHandle *handle,
                                      const QString &loc, const Attributes &attributes);
    VKTLayer *insertFirstLayer(VKTDocument *document, quint64 number, const Attributes &attributes);
    // The lookup tables of a document's medium: a PDF's table and its pages' search table, a
    // text's lookup and search tables (made current for its positions); false with the failure
    // recorded.
    bool storeLookupTablesOfDocument(VKTDocument *document, VKTMedium *medium,
                                     const QString &rendererType, const QString &loc);
    // The kinds of data sources: "bmp", "text/qhtml", "text/pdf", "vid", "snd" (plain text
    // and any other kind refused).
    QString rendererTypeForTypeString(const QString &type, QString &extension,
                                      Platform::Error *error) const override;
    // The comment whose text is the data source \a commentID, added to \a entity (nothing
    // without either); a source without a readable text fails the import.
    void addCommentWithID(const QString &commentID, Platform::ManagedObject *entity);
    virtual VKTComment *createCommentWithID(const QString &commentID);
    // Quotations: the number is the third piece of the ID ("q_<document>_<number>"), 1 for an
    // ID of fewer pieces; the comment is made with the quotation.
    qint64 proposedQuotationNumber(const QString &id, const Attributes &attributes) override;
    void createQuotationWithAttributes(const Attributes &attributes) override;
    // Transcript positions name no document: the n-th position of an entry is of the
    // transcript's n-th document.
    VKTActionResultPtr createTextPositionWithAttributes(const Attributes &attributes) override;
    void createMultimediaPositionWithAttributes(const Attributes &attributes) override;
    virtual void addEmptyPositionWithAttributes(const Attributes &attributes);
    void clearCurrentSynchroListEntry() override;
    // The families the version 2 reader makes, each with the comment its element names.
    void createTagWithAttributes(const Attributes &attributes) override;
    void createTagGroupWithAttributes(const Attributes &attributes) override;
    void createDocumentGroupWithAttributes(const Attributes &attributes) override;
    void createMemoGroupWithAttributes(const Attributes &attributes) override;
    void createTagTagRelationWithAttributes(const Attributes &attributes) override;
    void createQuotationQuotationRelationWithAttributes(const Attributes &attributes) override;
    void createTagTagLinkWithAttributes(const Attributes &attributes) override;
    void createQuotationQuotationLinkWithAttributes(const Attributes &attributes) override;
    void createNetworkWithAttributes(const Attributes &attributes) override;
    // Memos take their text at once from the data source their "loc" names.
    void createMemoWithAttributes(const Attributes &attributes) override;
    // Any "dash" but "solid" is dashed; directions not named are 1.
    qint64 relationLineStyle(const QString &dashType) const override;
    qint64 relationLayoutDirection(const QString &direction) const override;
    // Typed IDs of version 1 files: also "st" (smart codes), "ds" (data sources), "sdg",
    // "stg", "smg" (smart groups); no "cnt", no "ng".
    Platform::ManagedObject *entityForIDString(const QString &identifier) const override;
    // Query terms belong to the current group, else the current code: the top term is its
    // query at once; identity terms of entities not read yet wait for the end of the groups.
    void createOperationQueryTerm(quint64 operation, const Attributes &attributes) override;
    void createQueryTermIdentityWithAttributes(const Attributes &attributes) override;
    void finalizeQueries() override;
    // A query term element only starts a new stack of terms.
    virtual void resetQueryTermStack(const Attributes &attributes);
    // The end of the data sources: the project's comment.
    virtual void finalizeDataSources();
    // The end of the root element: the network nodes, then the record's owner and counts.
    virtual void finalizeRoot();

private:
    // The tablet reader shares the data sources, comments and families of version 1 files.
    friend class VKTHPRXiPadParser;
    using StartRoute = StartRow<VKTHPRX1Parser>;
    using EndRoute = EndRow<VKTHPRX1Parser>;
    static const StartRoute s_startTable[];
    static const EndRoute s_endTable[];
    void buildRoutes();
    void preParserStartElement(const QString &name, const Attributes &attributes);
    Platform::Error contentFailure(qint64 code, const QString &text, bool suggestion) const;
    QString archiveName() const;
    // The container's entries by their folder, in archive order (made once).
    const QHash<QString, QStringList> &entriesByFolder();

    QHash<QString, int> m_startRoutes; // lower-cased name → row of the start table
    QHash<QString, int> m_endRoutes; // lower-cased name → row of the end table
    QString m_documentName; // lower-cased, for the pre-pass
    QSet<QString> m_documentContentIDs;
    QSet<QString> m_geoContentHandleIDs;
    QHash<QString, std::shared_ptr<VKTPDFLookupTable>> m_PDFLookupTables;
    QSet<QUuid> m_givenUserUUIDs; // users taken over or made, so that a repeat is a new user
    QString m_projectCommentString;
    // The document of the next position of the current transcript entry; a failure (recorded)
    // when the transcript has too few.
    VKTDocument *documentOfNextPosition();
    // Gives the entity the operation just made (the current entity, when it is new) the
    // comment the element names.
    void addCommentToNewEntity(const QUuid &before, const Attributes &attributes);
    void attachQueryTerm(VKTQueryTerm *term);
    // A relation the operation just made that the file calls both symmetric and transitive
    // takes the formal properties of the fixed relation of its UUID (neither for another).
    void correctFormalPropertiesOfNewRelation(const QUuid &before);
    QHash<QString, QList<VKTQueryTerm *>> m_objectIDsToReconcileWithQueryTerms;
    QStringList m_objectIDsToReconcileInOrder;
    QString m_currentDataSourceID;
    qsizetype m_currentSynchroListEntryPositionCount = 0;
    QString m_currentDataSourceLoc;
    QHash<QString, QStringList> m_entriesByFolder;
    bool m_entriesByFolderBuilt = false;
    // The data sources and their lookup tables are stored as one batch of the library's
    // contents while the file is parsed: found without a fetch each, synced all at once.
    std::optional<VKTContentStorage::Batch> m_contentBatch;
};
