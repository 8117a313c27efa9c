#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
struct StoreRow;
} // namespace Platform
class VKTEntity;

/*!
    \brief The entities of one result type by their name.

    Keys are folded names (case and diacritics removed, no locale), so "Résumé" and "resume" share
    a key; an answer keeps only the entities whose current name equals the asked one ignoring case
    in the current locale, so they do not match each other while "Interview" and "interview" do.
    Groups are kept apart by item kind and relations by relation type. Filled from the stored state
    one key at a time, at the key's first question (a query for the names equal to the asked one
    ignoring case and diacritics), or wholly once many keys have been asked; kept in the context's
    transient cache under "VKTEntityNameMap" per result type and so dropped by every save; each
    answer is checked against the live objects of the asking context.

    \note Thread: the context's queue.
*/
class VKTEntityNameMap
{
public:
    VKTEntityNameMap(const VKTResultType &resultType, Platform::ManagedObjectContext *context);

    // The context's map for \a resultType, built on first use ("entitiyNameMapWithType:").
    static std::shared_ptr<VKTEntityNameMap>
    entitiyNameMapWithType(const VKTResultType &resultType,
                           Platform::ManagedObjectContext *context);

    // The live, undeleted entities whose name matches \a name; nothing when the map has no entry
    // for the folded name (an empty list when it has one but no entity still matches).
    std::optional<QList<Platform::ManagedObject *>>
    entitiesByName(const QString &name, Platform::ManagedObjectContext *context) const;

    // Notes that the entity \a objectID now bears \a name in the map's context, so that later
    // answers of the same context see names given since the map was built (a run that creates
    // or renames several entities). Nothing when the ID is listed under that name already.
    void noteEntityName(const QString &name, const Platform::ObjectID &objectID);
    // Notes \a entity's current name in the map of its kind in its context (nothing for an
    // entity without a name or a context).
    static void noteNameOfEntity(VKTEntity &entity);
    // Reads the stored entries of all of \a names with one query, so that a run over several
    // names does not ask the store once per name.
    void loadNames(const QStringList &names) const;
    // The key of \a name in the map.
    static QString foldedName(const QString &name);

private:
    // The IDs of \a key, its stored entries read first when they are not yet.
    QList<Platform::ObjectID> &entryOfKey(const QString &key, const QString &name) const;
    void loadKeys(const QHash<QString, QString> &namesByKey) const;
    void loadAll() const;
    void addRows(const QList<Platform::StoreRow> &rows, const QSet<QString> *keys) const;

    VKTResultType m_resultType;
    Platform::ManagedObjectContext *m_context = nullptr;
    // Filled as keys are asked; the stored state read is that of each key's first question.
    mutable bool m_loadedAll = false;
    mutable QSet<QString> m_loadedKeys;
    mutable QHash<QString, QList<Platform::ObjectID>> m_objectIDsByName;
};
