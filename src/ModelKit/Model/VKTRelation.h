#pragma once

#include "ModelKit/Model/Generated/_VKTRelation.h"

#include <QSet>
#include <QVariantMap>

#include <functional>

/*!
    \brief The kind of a link: for which link type it may be used (relationType), its full, short
    and symbolic names, whether it is symmetric or transitive, and how its links are drawn.

    Every project holds default relations: the code-code and quotation-quotation relations of the
    bundle's lists "TagTagRelations" and "QuotationQuotationRelations" (keyed by UUID string, each
    value a dictionary of relation values) and four built-in relations with fixed UUIDs for the
    link types that have a single relation (memo-memo, memo-code, code-quotation,
    memo-quotation). Defaults are owned by the super user and dated in the distant past.

    Relations found or made by UUID are remembered per context (the context cache's
    "VKTCachedRelations", UUID string to object ID); every hit is checked against the context, so
    a relation deleted, gone or given another UUID since is never handed out but fetched again.

    relationTypeBackup copies relationType at every wake-up and whenever the type is set through
    setRelationType(), so a deleted relation still answers its type.

    \note Thread: the context's queue.
*/
class VKTRelation : public _VKTRelation
{
    TAVREL_OBJECT(VKTRelation, _VKTRelation)
public:
    using _VKTRelation::_VKTRelation;

    // The four built-in relations.
    static const QString memoMemoRelationUUIDString;
    static const QString memoTagRelationUUIDString;
    static const QString tagQuotationRelationUUIDString;
    static const QString memoQuotationRelationUUIDString;
    // The names of the bundle's two lists of default relations (type "plist").
    static const QString quotationQuotationRelationsListName;
    static const QString tagTagRelationsListName;

    using ValuesProvider = std::function<QVariantMap()>;

    // Makes what is missing of the two lists' relations, then of the four built-ins; true when
    // it made at least one.
    // When one cannot be inserted (a read-only store, a full disk): false with \a error saying
    // why and nothing more made, or the hard assertion without \a error.
    static bool
    createDefaultRelationsForManagedObjectContext(Platform::ManagedObjectContext *context,
                                                  Platform::Error *error = nullptr);
    // The relations of both lists and the built-ins that exist.
    static QSet<VKTRelation *>
    defaultRelationsForManagedObjectContext(Platform::ManagedObjectContext *context);
    // The existing relations of a list; empty ones fail the soft assertion "Missing default
    // relations".
    static QSet<VKTRelation *> defaultQuotationQuotationRelationsForManagedObjectContext(
        Platform::ManagedObjectContext *context);
    static QSet<VKTRelation *>
    defaultTagTagRelationsForManagedObjectContext(Platform::ManagedObjectContext *context);
    // A built-in relation, or null after the soft assertion "Missing default relation".
    static VKTRelation *
    memoMemoRelationForManagedObjectContext(Platform::ManagedObjectContext *context);
    static VKTRelation *
    memoTagRelationForManagedObjectContext(Platform::ManagedObjectContext *context);
    static VKTRelation *
    tagQuotationRelationForManagedObjectContext(Platform::ManagedObjectContext *context);
    static VKTRelation *
    memoQuotationRelationForManagedObjectContext(Platform::ManagedObjectContext *context);

    // The entries of a relation list \a name: UUID string and value dictionary. An entry whose
    // key is no UUID, whose value is no dictionary, or with a value of the wrong shape (a number
    // that is not a whole number 0 to 32767, a colour preset outside 0 to 12, a flag that is no
    // boolean, a name that is no string) is left out with a Warning line; a list that is no
    // dictionary gives none.
    static QList<std::pair<QString, QVariantMap>> relationEntriesFromList(const QVariant &list,
                                                                          const QString &name);
    // Makes the relations of the bundle list \a name (without extension) that are missing; true
    // when it made any. A list that is missing makes nothing and logs a Warning line; so do the
    // entries relationEntriesFromList() leaves out.
    static bool createRelationsForPlistName(const QString &name,
                                            Platform::ManagedObjectContext *context,
                                            Platform::Error *error = nullptr);
    static QSet<VKTRelation *>
    defaultRelationsForPlistName(const QString &name, Platform::ManagedObjectContext *context);
    // Makes the relation of \a uuidString from the provider's values unless one exists; true
    // when it made it. The relation belongs to the context's project (hard assertion "Missing
    // project entity" without one) and to the super user.
    static bool createRelationForUUIDString(const QString &uuidString,
                                            Platform::ManagedObjectContext *context,
                                            const ValuesProvider &valuesProvider,
                                            Platform::Error *error = nullptr);
    // The relation with that UUID, or null (also for a string that is no UUID).
    static VKTRelation *relationForUUIDString(const QString &uuidString,
                                              Platform::ManagedObjectContext *context);
    // Fetches the relation with that UUID (null when none) and hands back the parsed UUID.
    static VKTRelation *fetchedRelationForUUIDString(const QString &uuidString,
                                                     Platform::ManagedObjectContext *context,
                                                     QUuid *uuid = nullptr);

    void commonAwake() override;

    bool isDefaultRelation() const;

    // 2 when transitive, else 0 when symmetric, else 1. Observers of "formalType" hear changes
    // of "symmetric" and "transitive".
    qint64 formalType() const;
    // 0 symmetric, 1 asymmetric, 2 transitive. Another value changes nothing and answers false;
    // -1 (undefined) also logs the Warning line "There is no relation type that corresponds to:
    // %lu".
    bool setFormalType(qint64 formalType);

    // Stores the type and copies it into the backup while the change is announced.
    void setRelationType(const QVariant &value);
    void setRelationTypeValue(quint64 value) { setRelationType(QVariant::fromValue(value)); }
    void updateRelationTypeBackup();
    QVariant relationTypeBackup() const { return m_relationTypeBackup; }
    // The backup as a 16-bit value widened to an unsigned integer; 0 without a backup.
    quint64 relationTypeBackupValue() const;

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;

private:
    QVariant m_relationTypeBackup;
};
