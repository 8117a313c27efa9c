#pragma once

#include "Platform/ObjectStore/ObjectModel.h"

#include <QList>
#include <QString>

/*!
    The two object models of the program, each in every version: the project model (every entity
    of a project store) and the library model (projects as the library sees them, content handles
    and contents). Built from the model tables on first request and kept for the life of the
    process; each value has its own once-only guard, so first requests may come from any thread.

    The current model is built apart from the list of all models, so it is a distinct object from
    the list's entry of the same version (equal in content: same entities and version hash).
*/
class VKTProjectModel
{
public:
    // The current version's model. A model that cannot be built fails the hard assertion
    // "Unable to load model ..." (the application cannot open a store without it).
    static Platform::ObjectModel currentManagedObjectModel();
    // Every version, oldest first.
    static QList<Platform::ObjectModel> allManagedObjectModels();
    // The same models without duplicates.
    static QList<Platform::ObjectModel> uniqueManagedObjectModels();
    // The first model of allManagedObjectModels() whose identifiers contain \a identifier; a
    // null model when none does.
    static Platform::ObjectModel managedObjectModelWithVersionIdentifier(const QString &identifier);
};

class VKTLocalLibraryModel
{
public:
    static Platform::ObjectModel currentManagedObjectModel();
    static QList<Platform::ObjectModel> allManagedObjectModels();
    static QList<Platform::ObjectModel> uniqueManagedObjectModels();
    static Platform::ObjectModel managedObjectModelWithVersionIdentifier(const QString &identifier);
};
