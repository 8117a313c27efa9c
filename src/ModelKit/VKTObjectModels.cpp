/*
 * Serves the project and library models from two process-wide families, which the public static
 * methods merely forward to. A family holds a builder function and version names, and builds a
 * value only when it is first asked for. The list without duplicates and the lookup by identifier
 * both start from the full list, so either of them builds every version, whereas asking for the
 * current model builds just that one.
 */
#include "ModelKit/VKTObjectModels.h"

#include "ModelKit/Model/Generated/VKTModelTables.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The cached models of one of the two stores, each value made under its own once-only guard.
class ModelFamily
{
public:
    using Builder = Platform::ObjectModel (*)(const QString &, Platform::Error *);

    // Only stores its arguments; no model is built until one of the getters is called.
    ModelFamily(const QString &name, Builder build, QStringList versions, QString current)
        : m_name(name)
        , m_build(build)
        , m_versions(std::move(versions))
        , m_currentVersion(std::move(current))
    { }

    Platform::ObjectModel current()
    {
        // Other threads wait here until the first build is done. Afterwards the member is never
        // written again, which is why it can be returned without a lock.
        std::call_once(m_currentOnce, [this] { m_current = buildOrFail(m_currentVersion); });
        return m_current;
    }

    QList<Platform::ObjectModel> all()
    {
        std::call_once(m_allOnce, [this] {
            for (const QString &version : m_versions)
                m_all.append(buildOrFail(version));
        });
        return m_all;
    }

    QList<Platform::ObjectModel> unique()
    {
        // Calls all() from inside its own guard. This works because all() waits on a different
        // flag; sharing one flag would make the call wait for itself.
        std::call_once(m_uniqueOnce, [this] {
            for (const Platform::ObjectModel &model : all()) {
                // Compares the models by value and keeps the first of equal ones, so the order of
                // the full list is preserved.
                if (!m_unique.contains(model))
                    m_unique.append(model);
            }
        });
        return m_unique;
    }

    Platform::ObjectModel withVersionIdentifier(const QString &identifier)
    {
        return Platform::ObjectModel::modelWithVersionIdentifier(all(), identifier);
    }

private:
    Platform::ObjectModel buildOrFail(const QString &version) const
    {
        // Receives the builder's reason for a failure, which ends up in the assertion's message.
        Platform::Error error;
        Platform::ObjectModel model = m_build(version, &error);
        TAVREL_ASSERT(!model.isNull(),
                      u"Unable to load model %1 version %2: %3"_s.arg(
                          m_name, version, error.localizedDescription()));
        return model;
    }

    QString m_name;
    Builder m_build;
    QStringList m_versions;
    QString m_currentVersion;
    // One flag for each cached value. A once_flag can be neither copied nor moved, so a family
    // cannot be either and is handed out by reference.
    std::once_flag m_currentOnce;
    std::once_flag m_allOnce;
    std::once_flag m_uniqueOnce;
    Platform::ObjectModel m_current;
    QList<Platform::ObjectModel> m_all;
    QList<Platform::ObjectModel> m_unique;
};

// The function-local static is constructed on the first call, and the language makes that safe
// against concurrent first calls. It also keeps the version tables from being read during static
// initialisation.
ModelFamily &projectFamily()
{
    static ModelFamily family(u"VKTProject"_s, &VKTModelTables::buildVKTProjectModel,
                              VKTModelTables::VKTProjectVersions(),
                              VKTModelTables::VKTProjectCurrentVersion());
    return family;
}

ModelFamily &libraryFamily()
{
    static ModelFamily family(u"VKTLocalLibrary"_s, &VKTModelTables::buildVKTLocalLibraryModel,
                              VKTModelTables::VKTLocalLibraryVersions(),
                              VKTModelTables::VKTLocalLibraryCurrentVersion());
    return family;
}

} // namespace

Platform::ObjectModel VKTProjectModel::currentManagedObjectModel()
{
    return projectFamily().current();
}

QList<Platform::ObjectModel> VKTProjectModel::allManagedObjectModels()
{
    return projectFamily().all();
}

QList<Platform::ObjectModel> VKTProjectModel::uniqueManagedObjectModels()
{
    return projectFamily().unique();
}

Platform::ObjectModel
VKTProjectModel::managedObjectModelWithVersionIdentifier(const QString &identifier)
{
    return projectFamily().withVersionIdentifier(identifier);
}

Platform::ObjectModel VKTLocalLibraryModel::currentManagedObjectModel()
{
    return libraryFamily().current();
}

QList<Platform::ObjectModel> VKTLocalLibraryModel::allManagedObjectModels()
{
    return libraryFamily().all();
}

QList<Platform::ObjectModel> VKTLocalLibraryModel::uniqueManagedObjectModels()
{
    return libraryFamily().unique();
}

Platform::ObjectModel
VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(const QString &identifier)
{
    return libraryFamily().withVersionIdentifier(identifier);
}
