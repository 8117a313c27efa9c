#pragma once

// An observer that records every change it is told of: the key paths in order, and the change
// records.

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include <QList>
#include <QStringList>

namespace ModelKitTest {

class KeyPathRecorder : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        paths.append(keyPath);
        changes.append(change);
    }
    QStringList paths;
    QList<Platform::KeyValueChangeRecord> changes;
};

} // namespace ModelKitTest
