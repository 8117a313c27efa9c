// Makes the project of research scale (BenchProjectContents.h: 1,000 documents, 100,000
// quotations, 5,000 codes, 200,000 links) as "Scale study" in the library of the user it runs
// as, through the headless library and project controllers, so that the program's own windows
// can be tried at that size:
//
//   HOME=<home> XDG_DATA_HOME=... QT_QPA_PLATFORM=offscreen bench/ScaleProjectMaker
//
// Prints "made Scale study" and exits 0, or names the step that failed and exits 1.

#include "BenchProjectContents.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString projectName = u"Scale study"_s;
    Platform::Error error;
    const auto library = VKTProjectLibraryController::makeStarted(
        VKTProjectLibraryControllerOptionHeadless | VKTProjectLibraryControllerOptionCheck, &error);
    if (!library) {
        std::fprintf(stderr, "the library's start failed: %s\n",
                     qPrintable(error.debugDescription()));
        return 1;
    }
    int status = 1;
    const auto create = std::make_shared<VKTCreateProjectAction>(projectName);
    if (const auto result = VKTActions::performAction(*library, create);
        !result || !result->isSuccess() || !create->projectProxy()) {
        std::fprintf(stderr, "creating the project failed\n");
    } else if (const auto controller = VKTProjectController::make(
                   create->projectProxy(), VKTProjectControllerOptionHeadless, &error);
               !controller) {
        std::fprintf(stderr, "opening the project failed: %s\n",
                     qPrintable(error.debugDescription()));
    } else {
        library->addProjectController(controller);
        const auto context = controller->managedObjectContext();
        context->performAndWait([&] {
            fillBenchProject(context.get());
            // The program's actions give each code and document to the project, as the
            // project's own lists (the explorer's) expect.
            auto *project = dynamic_cast<VKTProject *>(
                Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
            for (auto *object :
                 Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
                static_cast<VKTTag *>(object)->setProject(project);
            for (auto *object :
                 Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName()))
                static_cast<VKTDocument *>(object)->setProject(project);
        });
        if (!controller->save(&error))
            std::fprintf(stderr, "saving the project failed: %s\n",
                         qPrintable(error.debugDescription()));
        else
            status = 0;
        // Closed as the program closes a project, so that the program opens the saved copy.
        if (!controller->close(true)) {
            std::fprintf(stderr, "closing the project failed\n");
            status = 1;
            controller->closeImmediately();
        }
    }
    if (!library->shutdown(&error)) {
        std::fprintf(stderr, "the library's shutdown failed: %s\n",
                     qPrintable(error.debugDescription()));
        status = 1;
    }
    // The lock the library took is given back, as the program does when it quits.
    QFile::remove(VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile());
    if (status == 0)
        std::printf("made %s\n", qPrintable(projectName));
    return status;
}
