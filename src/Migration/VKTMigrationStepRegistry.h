#pragma once

#include "Actions/VKTAction.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>

// How a library run creates a step: without arguments, with the project's UUID, or with the UUID
// and whether the run works on the project's working copy.
enum class VKTMigrationStepInitializer {
    NoArgument,
    ProjectProxyUUID,
    ProjectProxyUUIDAndWorkingCopy
};

/*!
    \brief The step classes the migration table names, by class name: how each is created and
    its maker. A class the table names without an entry here is not available: a library run
    that selects it fails (138), an import run logs it and goes on.

    Built once, with every row of VKTMigrationSteps and the steps of other modules the table
    names. Any thread.
*/
class VKTMigrationStepRegistry
{
public:
    // Makes a fresh step; the arguments are handed on as the initializer kind takes them.
    using Maker = std::function<VKTActionPtr(const QUuid &projectProxyUUID, bool workingCopy)>;
    struct Entry
    {
        VKTMigrationStepInitializer initializer = VKTMigrationStepInitializer::NoArgument;
        Maker make;
    };

    static VKTMigrationStepRegistry &sharedRegistry();

    // Registers (or replaces) the maker of \a className.
    void registerStep(const QString &className, VKTMigrationStepInitializer initializer,
                      Maker make);
    // Removes the entry of \a className (for tests).
    void unregisterStep(const QString &className);

    std::optional<Entry> entryForClass(const QString &className) const;
    QStringList registeredClasses() const;

    // A fresh step of \a className for a library run (by its initializer kind), or null when
    // the class is not registered.
    VKTActionPtr makeForLibraryRun(const QString &className, const QUuid &projectProxyUUID,
                                   bool workingCopy) const;
    // The same for an import run, which creates every step without arguments.
    VKTActionPtr makeForImportRun(const QString &className) const;

private:
    VKTMigrationStepRegistry();

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};
