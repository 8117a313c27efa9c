#pragma once

// A test over an opened project that holds one stored document with its layer, as an editor
// opened from the project window sees it: the document is stored without an undo step, and
// the actions find the project along the responder chain of `windowed`.

#include "../ProjectController/ProjectControllerFixture.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <gtest/gtest.h>

#include <functional>

class StoredDocumentProjectTest : public ::testing::Test
{
protected:
    class StoredDocumentProject : public VKTWindowedProjectController
    {
    public:
        StoredDocumentProject(VKTProjectProxy *proxy, VKTProjectControllerOptions options)
            : VKTWindowedProjectController(proxy, options)
        { }
    };

    // Opens the fixture's saved project and adds the document (number 1) with one layer;
    // \a fill, when given, completes the document (its medium) before the layer is added.
    void openWithDocument(const QString &name, const QString &rendererType,
                          const std::function<void(VKTDocument *)> &fill = {})
    {
        VKTProjectController::setMaker(
            [](VKTProjectProxy *proxy,
               VKTProjectControllerOptions options) -> VKTProjectController * {
                return new StoredDocumentProject(proxy, options);
            });
        fixture.makeSavedProject(0);
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        VKTProjectController::setMaker({});
        ASSERT_TRUE(controller);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_TRUE(windowed);
        VKTModel::setDataURL(
            VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get()).get(),
            fixture.dataURL());
        const auto context = controller->managedObjectContext();
        controller->undoManager()->disableUndoRegistration();
        auto *project = dynamic_cast<VKTProject *>(
            Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
        ASSERT_TRUE(project);
        document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(1);
        document->setName(name);
        document->setRendererType(rendererType);
        document->setProject(project);
        if (fill)
            fill(document);
        layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        context->processPendingChanges();
        controller->undoManager()->enableUndoRegistration();
    }

    void closeProject()
    {
        if (controller && !controller->isClosed())
            controller->closeImmediately();
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    VKTDocument *document = nullptr;
    VKTLayer *layer = nullptr;
};
