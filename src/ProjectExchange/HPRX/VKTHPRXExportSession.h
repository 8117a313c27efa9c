#pragma once

#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportable.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>

namespace Platform {
class ManagedObject;
class Object;
} // namespace Platform

class VKTProject;
class VKTUser;
class VKTColor;
class VKTMemo;
class VKTDocument;
class VKTLayer;
class VKTMedium;
class VKTMediumMetadatum;
class VKTContentHandle;
class VKTSynchroList;
class VKTTag;
class VKTNetwork;
class VKTEntityGroup;
class VKTRelation;
class VKTQueryTerm;
class VKTWordList;
class VKTHPRXDateFormatter;

// A memo type of the file: the one element of every memo with this type text ("memoType",
// its ID "mt_%lu" and the escaped type text as "name").
class VKTMemoTypeForHPRXExport : public VKTHPRXExportable
{
public:
    explicit VKTMemoTypeForHPRXExport(const QString &typeString)
        : m_typeString(typeString)
    { }
    const QString &typeString() const { return m_typeString; }

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &session) const override;

private:
    QString m_typeString;
};

// The query term of a smart code or group, written once in the query-terms section.
class VKTQueryTermContainerForHPRXExport
{
public:
    explicit VKTQueryTermContainerForHPRXExport(VKTQueryTerm *queryTerm)
        : m_queryTerm(queryTerm)
    { }
    VKTQueryTerm *queryTerm() const { return m_queryTerm; }

private:
    VKTQueryTerm *m_queryTerm;
};

/*!
    \brief One HPRX export of a project: what the file holds, gathered once in a fixed order; the
    work it counts for the progress; the file's identifiers (HPRX IDs), dates and booleans; and
    the registers of memo types and query terms.

    Lists come in a stable order (F8): documents by number, every other kind by UUID (handles
    too), memo types by their text; two exports of one project then differ only in "saved".

    IDs follow the order of first request: the first code asked for gets t_1, whatever its place
    in tags(). Documents and quotations are numbered by their own numbers (doc_5, q_5_1).
    Relations of other types than 1 and 2, groups of other item types and every other kind get
    no ID (an empty text).

    \note The thread of the export, inside its private project context; no locks.
*/
class VKTHPRXExportSession
{
public:
    // \a definition is required ("HPRXDefinition needed").
    VKTHPRXExportSession(VKTProject *project, const VKTHPRXDefinition *definition);
    ~VKTHPRXExportSession();
    VKTHPRXExportSession(const VKTHPRXExportSession &) = delete;
    VKTHPRXExportSession &operator=(const VKTHPRXExportSession &) = delete;

    // Collects the project's entities, step by step with the progress texts. Stops between two
    // steps once the current progress monitor is cancelled, leaving the lists partial: the
    // caller checks the monitor before it goes on.
    void gatherEntities();
    // The units of the export's task: (every item, handles twice) × 100 + 200; the terms are
    // logged at the verbose level.
    quint64 calculateCost() const;

    VKTProject *project() const { return m_project; }
    const VKTHPRXDefinition &HPRXDefinition() const { return *m_definition; }

    // The HPRX ID of \a object, or an empty text for kinds without one.
    QString HPRXIDForElement(const Platform::Object *object);
    QString HPRXIDForMemoType(const VKTMemoTypeForHPRXExport *memoType);
    QString HPRXIDForQueryTermContainer(const VKTQueryTermContainerForHPRXExport *container);

    // The date as the file writes it, through the session's date formatter (made on first
    // use); a null date gives the placeholder of a missing date.
    QString stringFromDate(const QDateTime &date) const;
    static QString stringFromBoolean(bool value)
    {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }

    const VKTMemoTypeForHPRXExport *memoTypeForTypeString(const QString &typeString);
    const VKTQueryTermContainerForHPRXExport *queryTermContainerForTerm(VKTQueryTerm *term);
    QList<const VKTQueryTermContainerForHPRXExport *> queryTermContainers() const;

    void addMetadataAttachment(VKTMediumMetadatum *metadatum, const QUuid &contentHandleUUID);
    QList<VKTMediumMetadatum *> metadataAttachmentsForContentHandleUUID(const QUuid &uuid) const;

    // What gathering collected.
    const QList<VKTContentHandle *> &contentHandles() const { return m_contentHandles; }
    const QList<VKTMediumMetadatum *> &contentAttachmentMetadata() const { return m_attachments; }
    const QList<VKTMedium *> &media() const { return m_media; }
    const QList<VKTUser *> &users() const { return m_users; }
    const QList<VKTColor *> &colors() const { return m_colors; }
    const QList<VKTDocument *> &documents() const { return m_documents; }
    const QList<VKTLayer *> &layers() const { return m_layers; }
    const QList<VKTSynchroList *> &synchroLists() const { return m_synchroLists; }
    const QList<VKTTag *> &tags() const { return m_tags; }
    const QList<VKTMemo *> &memos() const { return m_memos; }
    QList<const VKTMemoTypeForHPRXExport *> memoTypes() const;
    const QList<VKTNetwork *> &networks() const { return m_networks; }
    const QList<VKTEntityGroup *> &tagGroups() const { return m_tagGroups; }
    const QList<VKTEntityGroup *> &memoGroups() const { return m_memoGroups; }
    const QList<VKTEntityGroup *> &docGroups() const { return m_docGroups; }
    const QList<VKTEntityGroup *> &netGroups() const { return m_netGroups; }
    const QList<VKTRelation *> &tagTagRelations() const { return m_tagTagRelations; }
    const QList<VKTRelation *> &quotationQuotationRelations() const
    {
        return m_quotationQuotationRelations;
    }
    // The six kinds of links, in the order of the links section.
    const QList<Platform::ManagedObject *> &tagTagLinks() const { return m_tagTagLinks; }
    const QList<Platform::ManagedObject *> &quotationQuotationLinks() const
    {
        return m_quotationQuotationLinks;
    }
    const QList<Platform::ManagedObject *> &tagQuotationLinks() const
    {
        return m_tagQuotationLinks;
    }
    const QList<Platform::ManagedObject *> &memoQuotationLinks() const
    {
        return m_memoQuotationLinks;
    }
    const QList<Platform::ManagedObject *> &memoTagLinks() const { return m_memoTagLinks; }
    const QList<Platform::ManagedObject *> &memoMemoLinks() const { return m_memoMemoLinks; }
    const QList<VKTWordList *> &wordLists() const { return m_wordLists; }

    // Whether \a handle is one of the contents section's, so that a reference to it resolves.
    bool writesContentHandle(const VKTContentHandle *handle) const
    {
        return handle && m_contentHandleSet.contains(handle);
    }

    // An element that cannot be written records why (the first reason stays); the document
    // stops after that item with this error: VKTErrorDomain 0, the reason as its description.
    void recordElementFailure(const QString &reason);
    const Platform::Error &elementFailure() const { return m_elementFailure; }

    bool hasLinkedContent() const { return m_hasLinkedContent; }
    bool hasQHTML1Content() const { return m_hasQHTML1Content; }
    quint64 numberOfQuotations() const { return m_numberOfQuotations; }
    // The number of \a document's quotations that gathering counted (its all-quotations term's
    // valid results), so that the documents section does not compute them again.
    quint64 numberOfQuotationsOfDocument(const VKTDocument *document) const
    {
        return m_quotationCounts.value(document);
    }
    quint64 numberOfSubContents() const { return m_numberOfSubContents; }

    // Once the document is written: lets go of what only its writers read, the IDs given and
    // every list but the contents, their attachments, the media, the documents and the memos,
    // which the packing reads. No ID is to be asked for afterwards.
    void documentWritten();

private:
    void addContentHandle(VKTContentHandle *handle, QSet<VKTContentHandle *> &seen);

    VKTProject *m_project;
    const VKTHPRXDefinition *m_definition;

    QList<VKTContentHandle *> m_contentHandles;
    QList<VKTMediumMetadatum *> m_attachments;
    QList<VKTMedium *> m_media;
    QList<VKTUser *> m_users;
    QList<VKTColor *> m_colors;
    QList<VKTDocument *> m_documents;
    QList<VKTLayer *> m_layers;
    QList<VKTSynchroList *> m_synchroLists;
    QList<VKTTag *> m_tags;
    QList<VKTMemo *> m_memos;
    QList<VKTNetwork *> m_networks;
    QList<VKTEntityGroup *> m_tagGroups, m_memoGroups, m_docGroups, m_netGroups;
    QList<VKTRelation *> m_tagTagRelations, m_quotationQuotationRelations;
    QList<Platform::ManagedObject *> m_tagTagLinks, m_quotationQuotationLinks, m_tagQuotationLinks,
        m_memoQuotationLinks, m_memoTagLinks, m_memoMemoLinks;
    QList<VKTWordList *> m_wordLists;

    bool m_hasLinkedContent = false;
    bool m_hasQHTML1Content = false;
    quint64 m_numberOfQuotations = 0;
    quint64 m_numberOfSubContents = 0;

    QSet<const VKTContentHandle *> m_contentHandleSet;
    QHash<const VKTDocument *, quint64> m_quotationCounts;
    Platform::Error m_elementFailure;
    mutable std::unique_ptr<VKTHPRXDateFormatter> m_dateFormatter;
    QHash<QUuid, QList<VKTMediumMetadatum *>> m_attachmentsByHandle;
    // The IDs given, by UUID, each held in one word (the kind and its numbers); the few whose
    // numbers do not fit one word as their text.
    QHash<QUuid, quint64> m_entries;
    QHash<QUuid, QString> m_entryTexts;
    QHash<const Platform::Object *, QString> m_entriesWithoutUUID;
    std::vector<std::unique_ptr<VKTMemoTypeForHPRXExport>> m_memoTypes;
    std::vector<std::unique_ptr<VKTQueryTermContainerForHPRXExport>> m_queryTermContainers;

    quint64 m_numTags = 0, m_numMedia = 0, m_numTagTagRelations = 0,
            m_numQuotationQuotationRelations = 0, m_numMemos = 0, m_numUsers = 0,
            m_numDataSources = 0, m_numNetworks = 0, m_numDocGroups = 0, m_numTagGroups = 0,
            m_numMemoGroups = 0, m_numNetworkGroups = 0, m_numColors = 0;
};
