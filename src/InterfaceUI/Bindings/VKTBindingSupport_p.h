#pragma once

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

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

// The update block of a configuration: validates the value for \a keyPath on the object and
// sets it, or answers false with the validation error. The object is held weakly: once it is
// gone every value is taken without writing.
inline std::function<bool(const QVariant &, Platform::Error *)>
keyPathUpdateBlock(Platform::Object *object, const QString &keyPath)
{
    const Platform::WeakRef<Platform::Object> weakObject(object);
    return [weakObject, keyPath](const QVariant &value, Platform::Error *error) {
        Platform::Object *target = weakObject.get();
        if (!target)
            return true;
        QVariant validated = value;
        if (!validateValueForKeyPath(target, keyPath, validated, error))
            return false;
        target->setValueForKeyPath(keyPath, validated);
        return true;
    };
}

// The fetch block of a configuration: the object's value for \a keyPath, nil once it is gone.
inline std::function<QVariant()> keyPathFetchBlock(Platform::Object *object, const QString &keyPath)
{
    const Platform::WeakRef<Platform::Object> weakObject(object);
    return [weakObject, keyPath]() -> QVariant {
        Platform::Object *source = weakObject.get();
        return source ? source->valueForKeyPath(keyPath) : QVariant();
    };
}

// Points a binding at \a keyPath of \a object: its update block (left as it is when read-only), its
// fetch block, and an observation that calls \a changed at every change of the value.
template<class UpdateBlock, class FetchBlock>
inline void configureForKeyPath(Platform::Object *object, const QString &keyPath, bool readonly,
                                UpdateBlock &update, FetchBlock &fetch,
                                std::shared_ptr<WZBlockObservation> &observation,
                                std::function<void()> changed)
{
    if (!readonly)
        update = keyPathUpdateBlock(object, keyPath);
    fetch = keyPathFetchBlock(object, keyPath);
    observation = WZBlockObservation::observationWithObject(
        object, keyPath, 0,
        [changed = std::move(changed)](WZBlockObservation &,
                                       const Platform::KeyValueChangeRecord &) { changed(); });
}

} // namespace VKTBindingSupport
