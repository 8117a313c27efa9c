// What the makers of the black boxes' projects (MarginProjectMaker, WordsProjectMaker) share:
// the headless library started, the project created and opened through the same actions the
// program performs, filled by the maker, saved, closed and the library shut down.
#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QFile>
#include <QString>
#include <QStringList>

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

// Creates the text document \a name of \a text in \a project: its layer, or null after printing
// the failure.
inline VKTLayer *textDocument(const std::shared_ptr<VKTProjectController> &controller,
                              VKTProject *project, const QString &name, const QString &text)
{
    const auto document = std::make_shared<VKTCreateTextDocumentAction>(project, name, text);
    const auto result = VKTActions::performAction(controller, document);
    if (!result || !result->isSuccess() || !document->document()
        || document->document()->layers().isEmpty()) {
        failed("creating a document", result);
        return nullptr;
    }
    return document->document()->layers().first();
}

// Codes \a length characters of \a layer's text with \a codes: from \a offset in the line of the
// page's \a element (the first line's is 2, each break between two lines one more), which starts
// at \a location of the whole text. False after printing the failure.
inline bool codePassage(const std::shared_ptr<VKTProjectController> &controller, VKTLayer *layer,
                        quint32 element, quint32 offset, quint64 location, quint32 length,
                        const QStringList &codes)
{
    const QList<VKTLocatorPtr> locators { std::make_shared<VKTTextLocator>(
        VKTHTMLRangeMakeWithTextOffsetsInElement(element, offset, offset + length),
        VKTNaturalRangeMake(location, length)) };
    const auto coding = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, locators, codes);
    const auto result = VKTActions::performAction(controller, coding);
    if (!result || !result->isSuccess()) {
        failed("coding a passage", result);
        return false;
    }
    return true;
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
