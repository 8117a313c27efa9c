#pragma once

#include "Platform/Foundation/KeyValueChange.h"

#include <QString>

namespace Platform {

class Object;

/*!
    \brief Receives key-value observing notifications (Object::addObserver()).

    Implementers provide observeValueForKeyPath(). It is called synchronously on the thread that
    made the change, with the key path as registered, the observed object, the change and the
    registration's context. An implementation may add and remove observations, and make further
    changes, from inside the call.
*/
class KeyValueObserver
{
public:
    virtual ~KeyValueObserver();

    virtual void observeValueForKeyPath(const QString &keyPath, Object *object,
                                        const KeyValueChangeRecord &change, void *context)
        = 0;
};

} // namespace Platform
