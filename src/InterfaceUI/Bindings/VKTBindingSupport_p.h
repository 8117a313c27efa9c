#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QString>
#include <QVariant>

namespace VKTBindingSupport {

// The validation of \a value for \a keyPath on \a object: the stored object at the end of the
// path (all but the last key) validates its key and may replace the value; other objects take
// every value.
inline bool validateValueForKeyPath(Platform::Object *object, const QString &keyPath,
                                    QVariant &value, Platform::Error *error)
{
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    Platform::Object *owner = object;
    if (dot >= 0)
        owner = Platform::objectFromVariant(object->valueForKeyPath(keyPath.left(dot)));
    auto *stored = dynamic_cast<Platform::ManagedObject *>(owner);
    if (!stored)
        return true;
    return stored->validateValue(keyPath.mid(dot + 1), value, error);
}

} // namespace VKTBindingSupport
