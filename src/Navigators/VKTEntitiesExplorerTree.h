#pragma once

#include "Common/VKTTupleKey.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/WeakRef.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class VKTComputationQueryTerm;
class VKTConcreteEntityFilter;
class VKTDirectedLink;
class VKTDocument;
class VKTEntity;
class VKTEntityAssociation;
class VKTProject;
namespace Platform {
class ManagedObjectContext;
}

using VKTEntitiesExplorerViewMode = quint64;
inline constexpr VKTEntitiesExplorerViewMode VKTEntitiesExplorerViewModeProject = 0;
inline constexpr VKTEntitiesExplorerViewMode VKTEntitiesExplorerViewModeCodeForest = 1;
inline constexpr VKTEntitiesExplorerViewMode VKTEntitiesExplorerViewModeCodeCooccurrence = 2;

// The kind items: constant strings standing for a kind of entity below the project.
namespace VKTEntitiesExplorerKindItems {
inline const QString documents = QStringLiteral("VKTDocumentsItem");
inline const QString synchroLists = QStringLiteral("VKTSynchroListsItem");
inline const QString tags = QStringLiteral("VKTTagsItem");
inline const QString memos = QStringLiteral("VKTMemosItem");
inline const QString networks = QStringLiteral("VKTNetworksItem");
inline const QString documentGroups = QStringLiteral("VKTDocumentGroupsItem");
inline const QString tagGroups = QStringLiteral("VKTTagGroupsItem");
inline const QString memoGroups = QStringLiteral("VKTMemoGroupsItem");
inline const QString networkGroups = QStringLiteral("VKTNetworkGroupsItem");
// The project's children, in this order.
QStringList all();
bool isKindItem(const QVariant &object);
} // namespace VKTEntitiesExplorerKindItems

/*!
    \brief A document in the transcripts branch: an audio or video document directly below the
    transcripts item (first stage), or a document reached through one of its transcripts.

    Holds the document weakly; the hash is fixed at creation, so it stays the same when the
    document goes. Two objects are equal while the document is there, for the same document and
    stage.
*/
class VKTEntitiesExplorerAdocObject : public Platform::Object
{
    TAVREL_OBJECT(VKTEntitiesExplorerAdocObject, Platform::Object)
public:
    // \a document is required ("Invalid parameter not satisfying: document").
    VKTEntitiesExplorerAdocObject(VKTDocument *document, bool firstStage);

    VKTDocument *document() const;
    bool firstStage() const { return m_firstStage; }
    quint64 storedHash() const { return m_storedHash; }
    bool isEqual(const VKTEntitiesExplorerAdocObject &other) const;
    QString description() const override;

private:
    Platform::WeakRef<VKTDocument> m_document;
    bool m_firstStage = false;
    quint64 m_storedHash = 0;
};

/*!
    \brief The explorer outline's rules without widgets: which objects stand below each object
    of the outline and in which order, how the concrete entity filters and the search text prune
    each level, and what a row shows.

    Represented objects are variants: entities, associations (a link seen from one side, a
    group's membership of one entity), kind item strings, stored query terms, transcripts
    document objects and, in view mode 2, pair keys (VKTTupleKey of the parent row's document or
    code and the row's code). The associations and transcripts objects the rules make are kept
    by the tree, one per equal value, so that a row's object stays alive and equal objects are
    the same object across reloads.

    Search text is matched at each level by itself: a row whose name does not contain it is
    hidden with its subtree, so no rule walks below the level it lists.

    \note Main thread only.
*/
class VKTEntitiesExplorerTree
{
public:
    VKTEntitiesExplorerTree(VKTProject *project, Platform::ManagedObjectContext *context,
                            VKTEntitiesExplorerViewMode viewMode);
    ~VKTEntitiesExplorerTree();
    VKTEntitiesExplorerTree(const VKTEntitiesExplorerTree &) = delete;
    VKTEntitiesExplorerTree &operator=(const VKTEntitiesExplorerTree &) = delete;

    VKTProject *project() const;
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }
    VKTEntitiesExplorerViewMode viewMode() const { return m_viewMode; }

    // Explicit roots, neither filtered nor sorted; nothing means roots by view mode.
    const std::optional<QList<VKTEntity *>> &rootEntities() const { return m_rootEntities; }
    void setRootEntities(const std::optional<QList<VKTEntity *>> &entities);
    const QList<std::shared_ptr<VKTConcreteEntityFilter>> &concreteEntityFilters() const
    {
        return m_filters;
    }
    // New filters also drop the quotation filter of view mode 2 and the pair terms.
    void setConcreteEntityFilters(const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters);
    const QString &searchString() const { return m_searchString; }
    void setSearchString(const QString &text) { m_searchString = text; }

    // Before a refresh in view mode 2: the quotation filter of the quotation filters, kept
    // until the filters change, so that lists loaded between refreshes use it too; the pair
    // terms of the refresh before are carried over. After a refresh: only the pair terms still
    // asked for stay.
    void beginRefresh();
    void endRefresh();
    std::shared_ptr<VKTComputationQueryTerm> quotationsFilterTerm();

    // The children of \a object (an invalid variant for the roots), or nothing for an object
    // that has none.
    std::optional<QVariantList> childrenOfObject(const QVariant &object);

    // The entities the filters allow for \a resultType, or nothing when no filter applies.
    std::optional<QSet<VKTEntity *>> filteredEntitiesWithResultType(const VKTResultType &type);
    QSet<VKTEntity *> filterEntities(const QSet<VKTEntity *> &entities, const VKTResultType &type);
    QList<VKTEntityAssociation *>
    filterEntityAssociations(const QList<VKTEntityAssociation *> &associations,
                             const VKTResultType &targetType);
    static QList<VKTEntity *> sortedEntities(const QSet<VKTEntity *> &entities,
                                             const VKTResultType &type);
    static QList<VKTEntityAssociation *>
    sortedEntityAssociations(const QList<VKTEntityAssociation *> &associations,
                             const VKTResultType &targetType);

    // What a row shows.
    VKTEntity *entityOfObject(const QVariant &object) const;
    QString titleOfObject(const QVariant &object);
    QString iconNameOfObject(const QVariant &object) const;
    // The number of cached pair terms (view mode 2).
    qsizetype cachedPairTermCount() const { return m_cachedTerms.size(); }

private:
    QVariantList childrenOfKindItem(const QString &kind);
    std::optional<QVariantList> childrenInCooccurrenceMode(const QVariant &object);
    std::optional<QVariantList> childrenOfQueryTerm(const QVariant &term);
    QVariantList filteredSortedEntities(const QList<VKTEntity *> &entities,
                                        const VKTResultType &type);
    QVariantList filteredSortedAssociations(const QList<VKTEntityAssociation *> &associations,
                                            const VKTEntityType targetType);
    bool matchesSearch(const VKTEntity *entity) const;
    // The one kept association equal to \a association.
    VKTEntityAssociation *keep(std::shared_ptr<VKTEntityAssociation> association);
    QList<VKTEntityAssociation *> keepAll(const QList<std::shared_ptr<VKTDirectedLink>> &links);
    QVariant keepAdoc(VKTDocument *document, bool firstStage);
    QVariant keepPair(const QVariant &first, const QVariant &second);
    std::shared_ptr<VKTComputationQueryTerm> pairTerm(const VKTTupleKey &key);

    struct Pools;
    Platform::WeakRef<VKTProject> m_project;
    Platform::ManagedObjectContext *m_context = nullptr;
    VKTEntitiesExplorerViewMode m_viewMode = 0;
    std::optional<QList<VKTEntity *>> m_rootEntities;
    QList<std::shared_ptr<VKTConcreteEntityFilter>> m_filters;
    QString m_searchString;
    std::optional<std::shared_ptr<VKTComputationQueryTerm>> m_quotationsFilterTerm;
    QHash<VKTTupleKey, std::shared_ptr<VKTComputationQueryTerm>> m_cachedTerms;
    QHash<VKTTupleKey, std::shared_ptr<VKTComputationQueryTerm>> m_previousCachedTerms;
    std::unique_ptr<Pools> m_pools;
    // While a kind item's title counts its children, which are then not sorted.
    bool m_countingOnly = false;
};
