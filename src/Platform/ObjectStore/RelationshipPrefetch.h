#pragma once

#include <QList>
#include <QStringList>

namespace Platform {

class ManagedObject;
class ManagedObjectContext;

/*!
    \brief Reads relationships of many objects at once, before something reads them object by
    object (a sort by a value that goes through a relationship, a column of a list).

    Each key path names relationships from the objects on ("links", "links.code"), and may end
    in an attribute ("links.code.name") or an operator ("links.@count"): the members of each
    to-many and the destinations of each to-one on the way are read for all the objects of one
    step together, the rows of the objects a step reaches when a further step or the attribute
    reads them. Reading those relationships (and that attribute) afterwards asks the store
    nothing, one object after the other.

    What the objects answer does not change: a relationship already read, one that holds changes
    of this context not read from below, and the relationships of objects inserted here are left
    as they are; objects deleted here are skipped. Over the store, relationships kept in join
    tables and ordered ones are read as before (on first use). A context over a parent context
    takes each step from the parent in one visit: the faults' rows, and each to-many (of any
    kind) as the parent answers it to a read on its own, the parent reading it for the objects
    it holds together; an owner or a fault the parent has deleted is left to its first use. A
    read that fails leaves the relationships to be read on first use.

    Owners are asked for in chunks (the store's lists stay short); from many owners on, a
    to-many is read for the whole destination entity in one query and kept for the owners asked.

    \note On the context's queue.
*/
namespace RelationshipPrefetch {

// At most this many object IDs go into one query.
inline constexpr qsizetype ChunkSize = 250;
// From this many owners on, a to-many is read with one query over its destination entity.
inline constexpr qsizetype WholeEntityThreshold = 2000;

// \a keyPaths are dot-separated names, each starting at the entity of the objects (objects of
// other entities in \a objects are left alone for that path); the first name that is no
// relationship of the objects reached ends the path.
void prefetch(ManagedObjectContext &context, const QList<ManagedObject *> &objects,
              const QStringList &keyPaths);

} // namespace RelationshipPrefetch

} // namespace Platform
