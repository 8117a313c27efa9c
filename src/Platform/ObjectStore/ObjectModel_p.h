#pragma once

// Shared data of Platform::ObjectModel, visible to its builder only.

#include "Platform/ObjectStore/ObjectModel.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

namespace Platform {

struct ObjectModel::Data
{
    struct ClassRegistration
    {
        QString className;
        ManagedObjectFactory factory;
    };

    QString name;
    QSet<QString> versionIdentifiers;
    QByteArray versionHash;
    std::vector<std::unique_ptr<EntityDescription>> entities;
    QHash<QString, const EntityDescription *> entitiesByName;

    mutable QMutex registryMutex;
    QHash<QString, ClassRegistration> registry; // entity name -> class
    // Counts registrations: what was read from the registry stands while it reads the same.
    std::atomic<quint64> registryGeneration { 0 };
};

} // namespace Platform
