#pragma once

#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QUuid>

namespace Platform {
struct FetchRequest;
}
class VKTUser;

// The keys every named entity declares.
struct VKTEntityAttributes
{
    static QString creationDate() { return QStringLiteral("creationDate"); }
    static QString modificationDate() { return QStringLiteral("modificationDate"); }
    static QString name() { return QStringLiteral("name"); }
    static QString uuidData() { return QStringLiteral("uuidData"); }
};

struct VKTEntityRelationships
{
    static QString creatingUser() { return QStringLiteral("creatingUser"); }
    static QString modifyingUser() { return QStringLiteral("modifyingUser"); }
    static QString owner() { return QStringLiteral("owner"); }
};

/*!
    \brief The root of the named, numbered, owned entities of the project store.

    A new entity gets a fresh random UUID; uuidData holds its 16 bytes and uuidDataBackup the last
    non-empty value it had, so code reacting to changes and deletions can still read it. With the
    context's extended validations on and a model of version 8 or later, the UUID data of an
    entity must make a valid UUID (code 1) that no other object of the context carries (code 2).

    \note Thread: the context's queue.
*/
class VKTEntity : public VKTModelObject
{
    TAVREL_OBJECT(VKTEntity, VKTModelObject)
public:
    explicit VKTEntity(const Platform::EntityDescription &entity);

    // The entity's kind; each class answers its own.
    virtual VKTEntityType entityType() const = 0;

    void awakeFromInsert() override;
    void commonAwake() override;

    QString name() const;
    void setName(const QString &name);
    QDateTime creationDate() const;
    void setCreationDate(const QDateTime &date);
    QDateTime modificationDate() const;
    void setModificationDate(const QDateTime &date);
    QByteArray uuidData() const;
    // Announces "uuidData", stores the data and refreshes the backup.
    void setUuidData(const QByteArray &data);
    VKTUser *creatingUser() const;
    virtual void setCreatingUser(VKTUser *user);
    VKTUser *modifyingUser() const;
    void setModifyingUser(VKTUser *user);
    VKTUser *owner() const;
    void setOwner(VKTUser *user);

    // The UUID of uuidData; the hard assertion "Entity has invalid UUID: %@" fails when the data
    // is missing or not 16 bytes.
    QUuid UUID() const;
    void setUUID(const QUuid &uuid);
    QByteArray uuidDataBackup() const { return m_uuidDataBackup; }
    QUuid UUIDBackup() const;
    void updateUUIDDataBackup();

    bool hasCommentsRelationship() const;
    bool hasNodesRelationship() const;
    // Any one comment, or null (also for an entity without comments).
    Platform::ManagedObject *currentComment() const;
    // The first node of "nodes" in \a network, for the entity kinds that have nodes; else null.
    Platform::ManagedObject *nodeInNetwork(const Platform::ManagedObject *network) const;

    // The links of quotations, codes and memos: a new set, the union of their four link
    // relationships (empty for other kinds). Observers of "allLinks" hear changes of the four.
    QList<Platform::ManagedObject *> allLinks() const;
    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;
    // Stored keys and the class's own properties first; any other key goes to the
    // presentation's derived keys (ModelKit/VKTPresentationHooks.h) when one is installed that
    // answers it.
    QVariant valueForKey(const QString &key) const override;

    // Case-, diacritic-insensitive, numeric comparison of the names; an entity without a name
    // compares as the same as any other. -1, 0 or 1.
    virtual int compare(const VKTEntity &other) const;

    // The per-attribute validation of "uuidData".
    bool validateUuidData(QVariant &value, Platform::Error *error);

    // Sets \a request to fetch every object of the result type's class: relations only of its
    // relation type, groups only of its item type. False for a type without a class.
    static bool fetchRequestWithResultType(const VKTResultType &resultType,
                                           Platform::FetchRequest *request);
    // Every object of the result type's class in \a context (pending changes included, no
    // order): relations only of its relation type, groups only of its item type. Nothing for a
    // type without a class (link type 0, entity type 0).
    static QList<Platform::ManagedObject *>
    allWithResultType(const VKTResultType &resultType, Platform::ManagedObjectContext *context);

    // Each member's name in typographic quotation marks, joined by ", "; members that are not
    // entities are skipped.
    static QString
    entityNamesQuotedAndJoinedByCommaForEntities(const QList<Platform::ManagedObject *> &entities);

private:
    QByteArray m_uuidDataBackup;
};
