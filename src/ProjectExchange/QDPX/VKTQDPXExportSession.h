#pragma once

#include "Library/VKTCreateContentHandlesAction.h"
#include "ProjectExchange/QDPX/VKTUTF16ToCodePointMap.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace Platform {
class Error;
class ManagedObject;
} // namespace Platform

class VKTActionContext;
class VKTActionProgressTask;
class VKTColor;
class VKTDocument;
class VKTEntity;
class VKTEntityGroup;
class VKTHTMLLookupTable;
class VKTLayer;
class VKTMedium;
class VKTMemo;
class VKTNetwork;
class VKTProject;
class VKTQDPXDefinition;
class VKTQuotation;
class VKTSynchroList;
class VKTTag;
class VKTUser;
class VKTWordList;

/*!
    \brief The state of one REFI-QDA export: what the file holds, gathered once; the notes of
    what the format cannot carry (the export summary); the names of the source files in the
    archive and the media folder; and the flags the element writers read while they write.

    Documents the format cannot take (geographic documents, legacy internal documents whose
    content is HTML) are left out everywhere: from the sources, from the members of sets, from
    the links that touch one of their quotations, and their media write no file. Every document
    of a medium gets that medium's file names, so documents sharing a medium all have a path.

    Lists come in a stable order: documents by number, every other kind by UUID, so that two
    exports of one project differ only in the fresh GUIDs.

    \note The export's thread; no locks.
*/
class VKTQDPXExportSession
{
public:
    // \a definition must outlive the session; \a actionContext (may be null) is where smart
    // codes are evaluated. Adds the password note when the project's library record has one.
    VKTQDPXExportSession(VKTProject *project, const VKTQDPXDefinition *definition,
                         VKTActionContext *actionContext = nullptr);
    ~VKTQDPXExportSession();
    VKTQDPXExportSession(const VKTQDPXExportSession &) = delete;
    VKTQDPXExportSession &operator=(const VKTQDPXExportSession &) = delete;

    VKTProject *project() const { return m_project; }
    const VKTQDPXDefinition &definition() const { return *m_definition; }
    VKTActionContext *actionContext() const { return m_actionContext; }

    // The folder of external sources ("<destination without extension> Media").
    const QString &basePath() const { return m_basePath; }
    void setBasePath(const QString &path) { m_basePath = path; }
    const QString &temporaryMediaDirectory() const { return m_temporaryMediaDirectory; }
    void setTemporaryMediaDirectory(const QString &path) { m_temporaryMediaDirectory = path; }

    // Gathers (unless gatherEntities() ran), budgets and writes the project file at \a path,
    // UTF-8 in one streaming pass,
    // and validates it against the format's schema; false with the writer's error (a file that
    // cannot be written, the schema missing (175), the document refused by the schema).
    bool generateXML(const QString &path, Platform::Error *error);

    // Collects the project's entities step by step with the progress texts; notes what is left
    // out.
    void gatherEntities();
    // The units of the export's task: gathered documents × 100 + 800; sets the task name.
    quint64 calculateCost() const;
    // The export's task on the current progress monitor, begun once (by generateXML() at the
    // latest) and ended with the session.
    VKTActionProgressTask *beginProgressTask();
    VKTActionProgressTask *progressTask() const { return m_task.get(); }

    // Whether the link's source or target is a quotation of a document left out of the export.
    bool isLinkedToLeftOutDocument(const Platform::ManagedObject *link) const;
    bool isLeftOut(const VKTDocument *document) const;
    // Whether the document is among documents().
    bool isExported(const VKTDocument *document) const;

    // The source's path attribute ("internal://…", "relative:///…"), or a null text when the
    // document has no file name; \a representation: the plain text of a PDF document.
    QString pathAttributeForDocument(const VKTDocument &document, bool representation) const;
    // Where the export writes that file (inside the archive's "sources/" or the temporary media
    // folder); a null text when there is no name.
    QString exportPathForDocument(const VKTDocument &document, bool representation) const;
    // The file name of a document (or of a representation or rich-text UUID text).
    QString exportNameForUUID(const QString &uuidText) const
    {
        return m_exportNameByDocumentUUID.value(uuidText);
    }
    QString plaintextUUIDForPDFDocument(const VKTDocument &document) const;
    // The file made for an export name before the document is written (a text's DOCX, a
    // re-encoded picture); a null text when there is none.
    QString preparedFile(const QString &exportName) const
    {
        return m_preparedFiles.value(exportName);
    }
    void setPreparedFile(const QString &exportName, const QString &path)
    {
        m_preparedFiles.insert(exportName, path);
    }
    // Whether the text document's rich text (DOCX) was made.
    bool hasRichText(const VKTDocument &document) const;
    // A picture that does not decode keeps its bytes, so its name keeps its own extension.
    void keepPictureExtension(const VKTMedium &medium);
    // The medium's exported documents, in the order of documents().
    QList<VKTDocument *> documentsOfMedium(const VKTMedium *medium) const;
    // The text written as a source's plain text and counted in its positions: unpaired
    // surrogates become U+FFFD, everything else stays.
    static QString sanitizedSourceText(const QString &text);
    // The plain text of a source as written and as its positions count: a text document's
    // lookup-table text, a PDF document's page texts joined without separator; sanitised.
    static QString plainTextOfDocument(VKTDocument *document);
    // A PDF document's page texts, sanitised each (a pair is never split between pages);
    // empty without a lookup table.
    static QStringList pageTextsOfPDFDocument(VKTDocument *document);
    QString richTextUUIDForTextDocument(const VKTDocument &document) const;

    // What gathering collected.
    const QList<VKTUser *> &users() const { return m_users; }
    const QList<VKTColor *> &colors() const { return m_colors; }
    const QList<VKTMemo *> &memos() const { return m_memos; }
    const QList<VKTSynchroList *> &synchroLists() const { return m_synchroLists; }
    const QList<VKTDocument *> &documents() const { return m_documents; }
    const QList<VKTLayer *> &layers() const { return m_layers; }
    // The media with at least one exported document, by UUID.
    const QList<VKTMedium *> &media() const { return m_media; }
    const QList<VKTTag *> &tags() const { return m_tags; }
    const QList<VKTNetwork *> &networks() const { return m_networks; }
    const QList<VKTEntityGroup *> &tagGroups() const { return m_tagGroups; }
    const QList<VKTEntityGroup *> &memoGroups() const { return m_memoGroups; }
    const QList<VKTEntityGroup *> &docGroups() const { return m_docGroups; }
    const QList<Platform::ManagedObject *> &tagTagLinks() const { return m_tagTagLinks; }
    const QList<Platform::ManagedObject *> &quotationQuotationLinks() const
    {
        return m_quotationQuotationLinks;
    }
    const QList<Platform::ManagedObject *> &memoQuotationLinks() const
    {
        return m_memoQuotationLinks;
    }
    const QList<Platform::ManagedObject *> &memoTagLinks() const { return m_memoTagLinks; }
    const QList<Platform::ManagedObject *> &memoMemoLinks() const { return m_memoMemoLinks; }
    const QList<VKTWordList *> &wordLists() const { return m_wordLists; }

    // The smart codes whose current results hold the quotation (by UUID), by UUID.
    QList<VKTTag *> smartTagsForQuotation(const VKTQuotation &quotation) const;

    bool requiresExternalSourceStorage() const { return m_requiresExternalSourceStorage; }
    // Set while a PDF source's text representation writes its quotations again.
    bool convertPDFLocatorsToPlaintextSelections() const { return m_convertPDFLocators; }
    void setConvertPDFLocatorsToPlaintextSelections(bool on) { m_convertPDFLocators = on; }

    // The code point map and the text lookup table of the text source being written (a bare
    // map and none outside one).
    const VKTUTF16ToCodePointMap &currentCodePointMap() const { return m_currentMap; }
    void setCurrentCodePointMap(VKTUTF16ToCodePointMap map) { m_currentMap = std::move(map); }
    const std::shared_ptr<const VKTHTMLLookupTable> &currentTextTable() const
    {
        return m_currentTextTable;
    }
    void setCurrentTextTable(std::shared_ptr<const VKTHTMLLookupTable> table)
    {
        m_currentTextTable = std::move(table);
    }

    // The GUIDs of the later page parts of a split PDF quotation, in page order, by the
    // quotation's own GUID: the links and graphs that refer to it copy themselves for each.
    void addSplitPart(const VKTQuotation &quotation, const QString &GUID);
    QStringList splitPartsOf(const QString &quotationGUID) const
    {
        return m_splitParts.value(quotationGUID);
    }

    // The note that holds a link's comments, by the link's GUID; a null text for none.
    void setCommentNoteOfLink(const QString &linkGUID, const QString &noteGUID)
    {
        m_commentNoteByLink.insert(linkGUID, noteGUID);
    }
    QString commentNoteOfLink(const QString &linkGUID) const
    {
        return m_commentNoteByLink.value(linkGUID);
    }
    // Every link of the five lists, in the order of the links section.
    QList<Platform::ManagedObject *> allLinks() const
    {
        return m_tagTagLinks + m_quotationQuotationLinks + m_memoQuotationLinks + m_memoTagLinks
            + m_memoMemoLinks;
    }

    // The GUIDs of the sync points written, in order.
    void addSynchroEntryGUID(const QString &GUID) { m_synchroEntryGUIDs.append(GUID); }
    const QStringList &synchroEntryGUIDs() const { return m_synchroEntryGUIDs; }

    // The notes of what the format could not carry, in the order they were made.
    const QList<VKTConversionResult> &exportSummary() const { return m_exportSummary; }
    void addNote(int status, const QString &title, const QString &description);

    // Comments with no place in the format: counted per kind (users, codings, …) while writing,
    // one note per kind by noteCommentsWithoutPlace().
    void countCommentsWithoutPlace(const QString &kind, qsizetype count);
    void noteCommentsWithoutPlace();

    // The UUID text of the file: upper case, 8-4-4-4-12.
    static QString GUIDString(const QUuid &uuid);
    static QString GUIDString(const VKTEntity *entity);
    static QString freshGUID();

private:
    QString pictureName(const QString &name) const;
    void addDictionaryEntriesForMedium(VKTMedium *medium, const QList<VKTDocument *> &documents);

    VKTProject *m_project;
    const VKTQDPXDefinition *m_definition;
    VKTActionContext *m_actionContext;
    QString m_basePath;
    QString m_temporaryMediaDirectory;

    QList<VKTUser *> m_users;
    QList<VKTColor *> m_colors;
    QList<VKTMemo *> m_memos;
    QList<VKTSynchroList *> m_synchroLists;
    QList<VKTDocument *> m_documents;
    QSet<const VKTDocument *> m_leftOutDocuments;
    QSet<const VKTDocument *> m_exportedDocuments;
    QHash<const VKTMedium *, QList<VKTDocument *>> m_documentsByMedium;
    QList<VKTLayer *> m_layers;
    QList<VKTMedium *> m_media;
    QList<VKTTag *> m_tags;
    QList<VKTNetwork *> m_networks;
    QList<VKTEntityGroup *> m_tagGroups, m_memoGroups, m_docGroups;
    QList<Platform::ManagedObject *> m_tagTagLinks, m_quotationQuotationLinks, m_memoQuotationLinks,
        m_memoTagLinks, m_memoMemoLinks;
    QList<VKTWordList *> m_wordLists;

    QHash<QUuid, QList<VKTTag *>> m_smartTagsForQuotation;
    QHash<QString, QString> m_exportNameByDocumentUUID;
    QHash<QString, QString> m_plaintextUUIDByPDFDocumentUUID;
    QHash<QString, QString> m_richTextUUIDByTextSourceUUID;
    QHash<QString, QString> m_preparedFiles;
    QSet<QString> m_keptPictureExtensions;
    bool m_gathered = false;

    bool m_requiresExternalSourceStorage = false;
    bool m_convertPDFLocators = false;
    QList<VKTConversionResult> m_exportSummary;
    QList<std::pair<QString, qsizetype>> m_commentsWithoutPlace;
    std::unique_ptr<VKTActionProgressTask> m_task;
    VKTUTF16ToCodePointMap m_currentMap;
    QHash<QString, QStringList> m_splitParts;
    QStringList m_synchroEntryGUIDs;
    QHash<QString, QString> m_commentNoteByLink;
    std::shared_ptr<const VKTHTMLLookupTable> m_currentTextTable;
};
