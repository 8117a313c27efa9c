#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTComputationQueryTerm.h"

#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

class VKTColor;
class VKTEntity;
namespace Platform {
class ManagedObjectContext;
class Object;
} // namespace Platform

/*!
    What the presentations of the entity kinds share: the groups of an entity as one text, the
    valid count of a derived relationship, sorting entities by sort descriptors, and the type
    identifier of the current text dialect.
*/
namespace VKTPresentationSupport {

// The type identifier of the program's current text dialect, as the main contents of loadable
// texts carry it (the application shell names it UTTypeQHTML2).
QString currentTextDialectType();

// \a entities sorted by \a descriptors, reading each key path through the entities' key-value
// coding (derived keys included); stable.
QList<VKTEntity *> sortedEntities(const QList<VKTEntity *> &entities,
                                  const QList<Platform::SortDescriptor> &descriptors);
template<class Collection>
QList<VKTEntity *> sortedEntities(const Collection &entities,
                                  const QList<Platform::SortDescriptor> &descriptors)
{
    return sortedEntities(QList<VKTEntity *>(entities.begin(), entities.end()), descriptors);
}

// \a objects sorted by \a descriptors in the same way.
QList<Platform::Object *> sortedObjects(const QList<Platform::Object *> &objects,
                                        const QList<Platform::SortDescriptor> &descriptors);

// The plain titles of \a groups sorted by the default order of groups of \a itemEntityType,
// joined by ", "; a group without title is left out; no groups give the empty text.
QString joinedTitles(const QSet<VKTEntity *> &groups, VKTEntityType itemEntityType);

// The number of the term's validResultIDs (the query context brought up to date first); 0
// without term.
quint64 validCount(const VKTComputationQueryTermPointer &term);

// \a number as the entity number formatter writes it: at least four characters, filled with
// U+2007 FIGURE SPACE in front, no grouping.
QString paddedEntityNumber(quint64 number);

// \a numberPart in the text colour at alpha 0.6, then \a name; the small control font and a
// paragraph style that truncates in the middle over both (the attributed names of lists).
Platform::AttributedString attributedNumberAndName(const QString &numberPart, const QString &name);

// The first colour of \a context whose "uuidData" is \a uuid's 16 bytes; null when none matches
// or without a context.
VKTColor *colorWithUUID(Platform::ManagedObjectContext *context, const QUuid &uuid);

} // namespace VKTPresentationSupport
