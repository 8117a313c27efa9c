#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

/*!
    The object models of the two stores, built from the model tables VKTProject.model and
    VKTLocalLibrary.model by the generator of this folder (the definitions are generated into the
    build folder).

    Each model version carries one version identifier, a decimal number. Building a version that
    the table does not list answers a null model and fills \a error. Every call builds a new model
    object; VKTProjectModel and VKTLocalLibraryModel keep the ones the program uses. Any thread.
*/
namespace VKTModelTables {

// Versions in table order (oldest first) and the current one.
QStringList VKTProjectVersions();
QString VKTProjectCurrentVersion();
// The stored entity name of each entity class of the model.
QHash<QString, QString> VKTProjectEntityNamesByClassName();
Platform::ObjectModel buildVKTProjectModel(const QString &version,
                                           Platform::Error *error = nullptr);

QStringList VKTLocalLibraryVersions();
QString VKTLocalLibraryCurrentVersion();
QHash<QString, QString> VKTLocalLibraryEntityNamesByClassName();
Platform::ObjectModel buildVKTLocalLibraryModel(const QString &version,
                                                Platform::Error *error = nullptr);

} // namespace VKTModelTables
