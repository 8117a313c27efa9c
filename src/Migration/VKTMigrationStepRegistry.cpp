/*
 * Maps a step's class name to a maker, so that a run can turn the names in its table into fresh
 * actions. The shared instance fills itself on first use from VKTMigrationSteps, then adds steps
 * that have no row there, some of which take the project's UUID. Lookups copy the entry under the
 * mutex and call the maker after releasing it. A library run passes the arguments the entry's
 * initializer kind asks for; an import run passes a null UUID and false to every maker.
 */
#include "Migration/VKTMigrationStepRegistry.h"

#include "EditingActions/VKTMergeUsersByNameAction.h"
#include "Library/VKTProjectLibrarySynchronizationAction.h"
#include "Migration/VKTAttributeRepairMigrationActions.h"
#include "Migration/VKTColorRepairMigrationActions.h"
#include "Migration/VKTFixMissingSynchroListDocumentRelationshipsAction.h"
#include "Migration/VKTMigrationSteps.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

template<typename Step> VKTMigrationStepRegistry::Maker noArgumentMaker()
{
    return [](const QUuid &, bool) -> VKTActionPtr { return std::make_shared<Step>(); };
}

} // namespace

VKTMigrationStepRegistry &VKTMigrationStepRegistry::sharedRegistry()
{
    // Built on the first call. C++ makes other threads wait until the constructor is done, which
    // is why the constructor can fill m_entries without taking the mutex.
    static VKTMigrationStepRegistry registry;
    return registry;
}

VKTMigrationStepRegistry::VKTMigrationStepRegistry()
{
    // Every row of the project steps registers its maker; a class with several rows once.
    for (const VKTMigrationStep &row : VKTMigrationSteps::steps()) {
        // Copied so that the maker owns its function. For a class with several rows, such as
        // VKTRelationRepairMigrationAction, each insert replaces the one before, so all rows of
        // one class must create the same type.
        const std::function<VKTActionPtr()> make = row.make;
        m_entries.insert(row.className,
                         { VKTMigrationStepInitializer::NoArgument,
                           [make](const QUuid &, bool) { return make(); } });
    }
    m_entries.insert(
        u"VKTMergeUsersByNameAction"_s,
        { VKTMigrationStepInitializer::NoArgument, noArgumentMaker<VKTMergeUsersByNameAction>() });
    m_entries.insert(u"VKTProjectLibrarySynchronizationAction"_s,
                     { VKTMigrationStepInitializer::NoArgument,
                       noArgumentMaker<VKTProjectLibrarySynchronizationAction>() });
    // Registered by hand because its constructor takes two arguments, which the argument-free make
    // of a table row cannot supply.
    m_entries.insert(
        u"VKTFixMissingSynchroListDocumentRelationshipsAction"_s,
        { VKTMigrationStepInitializer::ProjectProxyUUIDAndWorkingCopy,
          [](const QUuid &uuid, bool workingCopy) -> VKTActionPtr {
              return std::make_shared<VKTFixMissingSynchroListDocumentRelationshipsAction>(
                  uuid, workingCopy);
          } });
    m_entries.insert(u"VKTFixProjectProxyUUIDAction"_s,
                     { VKTMigrationStepInitializer::ProjectProxyUUID,
                       [](const QUuid &uuid, bool) -> VKTActionPtr {
                           return std::make_shared<VKTFixProjectProxyUUIDAction>(uuid);
                       } });
    m_entries.insert(u"VKTStopListMigrationAction"_s,
                     { VKTMigrationStepInitializer::ProjectProxyUUIDAndWorkingCopy,
                       [](const QUuid &uuid, bool workingCopy) -> VKTActionPtr {
                           return std::make_shared<VKTStopListMigrationAction>(uuid, workingCopy);
                       } });
}

// The maker must be callable: both run methods invoke it without a check, and an empty
// std::function throws when called.
void VKTMigrationStepRegistry::registerStep(const QString &className,
                                            VKTMigrationStepInitializer initializer, Maker make)
{
    std::lock_guard lock(m_mutex);
    m_entries.insert(className, { initializer, std::move(make) });
}

void VKTMigrationStepRegistry::unregisterStep(const QString &className)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(className);
}

std::optional<VKTMigrationStepRegistry::Entry>
VKTMigrationStepRegistry::entryForClass(const QString &className) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(className);
    if (found == m_entries.cend())
        return std::nullopt;
    // A copy, so the caller's entry stays usable when another thread replaces or removes the
    // stored one after the lock is released.
    return *found;
}

QStringList VKTMigrationStepRegistry::registeredClasses() const
{
    std::lock_guard lock(m_mutex);
    QStringList names = m_entries.keys();
    // QHash keeps no fixed key order; sorting makes the list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

VKTActionPtr VKTMigrationStepRegistry::makeForLibraryRun(const QString &className,
                                                         const QUuid &projectProxyUUID,
                                                         bool workingCopy) const
{
    const std::optional<Entry> entry = entryForClass(className);
    if (!entry)
        return nullptr;
    switch (entry->initializer) {
    case VKTMigrationStepInitializer::NoArgument:
        return entry->make(QUuid(), false);
    case VKTMigrationStepInitializer::ProjectProxyUUID:
        return entry->make(projectProxyUUID, false);
    case VKTMigrationStepInitializer::ProjectProxyUUIDAndWorkingCopy:
        return entry->make(projectProxyUUID, workingCopy);
    }
    // Reached only if initializer holds a value outside the enumerators.
    return nullptr;
}

VKTActionPtr VKTMigrationStepRegistry::makeForImportRun(const QString &className) const
{
    const std::optional<Entry> entry = entryForClass(className);
    return entry ? entry->make(QUuid(), false) : nullptr;
}
