// What the makers of the black boxes' projects (MarginProjectMaker, WordsProjectMaker) share:
// the headless library started, the project created and opened through the same actions the
// program performs, filled by the maker, saved, closed and the library shut down.
#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace ProjectMaker {

// Prints the step that failed with the action's description; returns the exit status 1.
inline int failed(const char *step, const VKTActionResultPtr &result)
{
    std::fprintf(stderr, "%s failed: %s\n", step,
                 result ? qPrintable(result->description()) : "no result");
    return 1;
}

// Makes the project \a projectName in the library of the user it runs as (its home and XDG
// folders, as the program does) and fills it with \a fill, which returns 0 or the exit status of
// the step that failed. Prints "made <project>" and returns 0, or names the step that failed and
// returns 1.
inline int
make(const QString &projectName,
     const std::function<int(const std::shared_ptr<VKTProjectController> &, VKTProject *)> &fill)
{
    Platform::Error error;
    const auto library = VKTProjectLibraryController::makeStarted(
        VKTProjectLibraryControllerOptionHeadless | VKTProjectLibraryControllerOptionCheck, &error);
    if (!library) {
        std::fprintf(stderr, "the library's start failed: %s\n",
                     qPrintable(error.debugDescription()));
        return 1;
    }
    int status = 0;
    [&] {
        const auto create = std::make_shared<VKTCreateProjectAction>(projectName);
        if (const auto result = VKTActions::performAction(*library, create);
            !result || !result->isSuccess() || !create->projectProxy()) {
            status = failed("creating the project", result);
            return;
        }
        const auto controller = VKTProjectController::make(
            create->projectProxy(), VKTProjectControllerOptionHeadless, &error);
        if (!controller) {
            std::fprintf(stderr, "opening the project failed: %s\n",
                         qPrintable(error.debugDescription()));
            status = 1;
            return;
        }
        library->addProjectController(controller);
        const auto context = controller->managedObjectContext();
        auto *project = dynamic_cast<VKTProject *>(
            Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
        // A new project holds the preset colours (coders and codes are drawn in them); the
        // maker lacking the program's resources would make one without.
        if (!VKTColor::colorForPreset(1, context.get())) {
            std::fprintf(stderr, "the new project has no preset colours\n");
            status = 1;
            return;
        }
        status = fill(controller, project);
        if (status == 0 && !controller->save(&error)) {
            std::fprintf(stderr, "saving the project failed: %s\n",
                         qPrintable(error.debugDescription()));
            status = 1;
        }
        // Closed as the program closes a project, so that its store is shut down and the
        // program does not restore it from the working copy.
        if (!controller->close(true)) {
            std::fprintf(stderr, "closing the project failed\n");
            status = 1;
            controller->closeImmediately();
        }
    }();
    if (!library->shutdown(&error)) {
        std::fprintf(stderr, "the library's shutdown failed: %s\n",
                     qPrintable(error.debugDescription()));
        status = 1;
    }
    // The lock the library took is given back, as the program does when it quits: the program
    // would otherwise ask whether another user still has the library open.
    QFile::remove(VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile());
    if (status == 0)
        std::printf("made %s\n", qPrintable(projectName));
    return status;
}

} // namespace ProjectMaker
