#pragma once

#include "Actions/VKTActionResult.h"

class QString;
class QUrl;
class VKTProgressMonitor;
namespace Platform {
class Error;
}

// What both halves of the library migration runner share (VKTAbstractLibraryMigrationAction.cpp
// and its model migration, VKTAbstractLibraryMigrationAction_Model.cpp).
namespace VKTLibraryMigrationRunner {

// The local path of \a url without trailing slashes.
QString pathOf(const QUrl &url);
// The run's progress monitor, if one is current.
VKTProgressMonitor *runnerMonitor();
// "Migration of project library failed. (Error code: …)" (VKTErrorCodeLibraryNotMigrated).
Platform::Error migrationFailedError();
VKTActionResultPtr failure(const Platform::Error &error);

} // namespace VKTLibraryMigrationRunner
