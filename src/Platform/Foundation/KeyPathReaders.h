#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace Platform {

class Object;
class ObjectClass;

/*!
    \brief Keys through which an object answers a whole multi-step key path itself, instead of
    key-value coding reading the path one step at a time.

    Reading "key.rest" of an object whose class (or a superclass) registered \a key asks the
    reader with "rest"; observing "key.rest" observes "observedAs.rest" on the same object in its
    place (so the object picks what a change of the path depends on), besides "key" itself. The
    key alone reads and observes as usual. An array controller answers "selection.name" with the
    common name of its selected objects and is observed through "selectedObjects.name".

    Registration is process-wide and lasts for the run; register once, before the first use
    (the class's staticObjectClass() is a good place). Any thread may read.
*/
struct PathKeyReader
{
    std::function<QVariant(const Object &object, const QString &rest)> read;
    QString observedAs;
};

void registerPathKeyReader(const ObjectClass &objectClass, const QString &key,
                           PathKeyReader reader);
// The reader of \a key for \a object's class, or null (no registration for it).
const PathKeyReader *pathKeyReader(const Object &object, const QString &key);

} // namespace Platform
