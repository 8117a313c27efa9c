#include "ModelKit/VKTObjectModels.h"

#include "ModelKit/Model/Generated/VKTModelTables.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

namespace {

using Builder = Platform::ObjectModel (*)(const QString &, Platform::Error *);

Platform::ObjectModel buildOrFail(Builder build, const QString &version, const QString &name)
{
    Platform::Error error;
    Platform::ObjectModel model = build(version, &error);
    TAVREL_ASSERT(!model.isNull(), u"Unable to load model %1 version %2: %3"_s.arg(
                                       name, version, error.localizedDescription()));
    return model;
}

QList<Platform::ObjectModel> buildAll(Builder build, const QStringList &versions,
                                      const QString &name)
{
    QList<Platform::ObjectModel> models;
    for (const QString &version : versions)
        models.append(buildOrFail(build, version, name));
    return models;
}

QList<Platform::ObjectModel> withoutDuplicates(const QList<Platform::ObjectModel> &models)
{
    QList<Platform::ObjectModel> unique;
    for (const Platform::ObjectModel &model : models) {
        if (!unique.contains(model))
            unique.append(model);
    }
    return unique;
}

} // namespace

Platform::ObjectModel VKTProjectModel::currentManagedObjectModel()
{
    static const Platform::ObjectModel model =
        buildOrFail(&VKTModelTables::buildVKTProjectModel,
                    VKTModelTables::VKTProjectCurrentVersion(), u"VKTProject"_s);
    return model;
}

QList<Platform::ObjectModel> VKTProjectModel::allManagedObjectModels()
{
    static const QList<Platform::ObjectModel> models =
        buildAll(&VKTModelTables::buildVKTProjectModel, VKTModelTables::VKTProjectVersions(),
                 u"VKTProject"_s);
    return models;
}

QList<Platform::ObjectModel> VKTProjectModel::uniqueManagedObjectModels()
{
    static const QList<Platform::ObjectModel> models = withoutDuplicates(allManagedObjectModels());
    return models;
}

Platform::ObjectModel
VKTProjectModel::managedObjectModelWithVersionIdentifier(const QString &identifier)
{
    return Platform::ObjectModel::modelWithVersionIdentifier(allManagedObjectModels(), identifier);
}

Platform::ObjectModel VKTLocalLibraryModel::currentManagedObjectModel()
{
    static const Platform::ObjectModel model =
        buildOrFail(&VKTModelTables::buildVKTLocalLibraryModel,
                    VKTModelTables::VKTLocalLibraryCurrentVersion(), u"VKTLocalLibrary"_s);
    return model;
}

QList<Platform::ObjectModel> VKTLocalLibraryModel::allManagedObjectModels()
{
    static const QList<Platform::ObjectModel> models =
        buildAll(&VKTModelTables::buildVKTLocalLibraryModel,
                 VKTModelTables::VKTLocalLibraryVersions(), u"VKTLocalLibrary"_s);
    return models;
}

QList<Platform::ObjectModel> VKTLocalLibraryModel::uniqueManagedObjectModels()
{
    static const QList<Platform::ObjectModel> models = withoutDuplicates(allManagedObjectModels());
    return models;
}

Platform::ObjectModel
VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(const QString &identifier)
{
    return Platform::ObjectModel::modelWithVersionIdentifier(allManagedObjectModels(), identifier);
}
