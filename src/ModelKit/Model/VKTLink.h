#pragma once

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/WeakRef.h"

#include <QHash>
#include <QList>

#include <memory>

class VKTDirectedLink;
class VKTWeakReferenceKey;

// The keys every link entity declares.
struct VKTLinkAttributes : VKTEntityAttributes
{
};

struct VKTLinkRelationships : VKTEntityRelationships
{
    static QString color() { return QStringLiteral("color"); }
    static QString comments() { return QStringLiteral("comments"); }
    static QString relation() { return QStringLiteral("relation"); }
    static QString source() { return QStringLiteral("source"); }
    static QString target() { return QStringLiteral("target"); }
};

/*!
    \brief The root of the six link entities: a stored, directed connection between two entities,
    qualified by a relation of the link's own type.

    Validation when the context saves: a relation whose type differs from the link's fails with
    VKTModelErrorDomain 11 "Link has an invalid relation type" (no relation is valid). With the
    context's extended validations on, a link must also be the only one of its type from its
    source to its target (code 6; code-code and quotation-quotation links count the reverse
    direction too), and code-code, quotation-quotation and memo-memo links must not join an
    entity with itself (code 7). The uniqueness check reads the context's VKTLinkMap, which sees
    the unsaved links of the context and of its parent chain.

    The link keeps the last non-empty creating user, source and target as backups, so code that
    reacts to changed or deleted links can still read who made a link and what it joined. They
    are refreshed on every awake, by the setters and when the link is validated.

    \note Thread: the context's queue.
*/
class VKTLink : public VKTEntity
{
    TAVREL_OBJECT(VKTLink, VKTEntity)
public:
    explicit VKTLink(const Platform::EntityDescription &entity);

    VKTEntityType entityType() const final { return VKTEntityTypeLink; }
    virtual VKTLinkType linkType() const = 0;

    void commonAwake() override;

    // The link's two ends, untyped.
    VKTEntity *sourceEntity() const;
    VKTEntity *targetEntity() const;
    Platform::ManagedObject *relationObject() const;

    // Announces the key, stores the user and refreshes the backups.
    void setCreatingUser(VKTUser *user) override;

    VKTUser *creatingUserBackup() const;
    VKTEntity *sourceBackup() const;
    VKTEntity *targetBackup() const;
    void updateBackupPropertiesFromExistingRelationships();

    // Sources first (their own order), then targets, then relations, then the creating users'
    // names (localized standard comparison). -1, 0 or 1.
    int compare(const VKTEntity &other) const override;

    // The target when \a entity is the link's source, else the source.
    VKTEntity *correspondingEntityForEntity(const Platform::ManagedObject *entity) const;
    // Forward exactly when \a entity is the link's source, respectively its target.
    [[nodiscard]] std::shared_ptr<VKTDirectedLink>
    directedLinkForSource(const Platform::ManagedObject *entity);
    [[nodiscard]] std::shared_ptr<VKTDirectedLink>
    directedLinkForTarget(const Platform::ManagedObject *entity);

    using DirectedLinks = QList<std::shared_ptr<VKTDirectedLink>>;
    using DirectedLinkMap = QHash<VKTWeakReferenceKey, std::shared_ptr<VKTDirectedLink>>;
    // One directed link per link of \a links, seen from \a source, reusing those of \a map. When
    // one was made or the links differ from those of \a cached in number or order, \a cached and
    // \a map are replaced and the new list is returned; otherwise \a cached is returned as it is,
    // so observers of the list see no change.
    static DirectedLinks directedLinksForLinks(const QList<VKTLink *> &links,
                                               const Platform::ManagedObject *source,
                                               DirectedLinks *cached, DirectedLinkMap *map);

    bool validateRelation(QVariant &value, Platform::Error *error);
    bool validateForInsert(Platform::Error *error = nullptr) override;
    bool validateForUpdate(Platform::Error *error = nullptr) override;
    // Uniqueness and self-links, with extended validations only.
    bool validateConsistency(Platform::Error *error);

protected:
    // The generated setters of "source" and "target": announce, store, refresh the backups.
    void setLinkEnd(const QString &key, VKTEntity *entity);

private:
    // The last non-empty object of one to-one: its ID, and the object itself (weakly: the
    // context owns its objects; deleted ones stay readable until its reset) once it was made.
    // Awake takes the IDs only, so fetching links makes no objects for their ends.
    struct Backup
    {
        Platform::WeakRef<Platform::ManagedObject> object;
        Platform::ObjectID id;
    };
    void updateBackup(Backup &backup, const QString &key);
    Platform::ManagedObject *backupObject(const Backup &backup) const;

    Backup m_creatingUserBackup;
    Backup m_sourceBackup;
    Backup m_targetBackup;
};
