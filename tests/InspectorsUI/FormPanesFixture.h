/*
 * Gives a test a saved project opened through a project controller, with an inspector area over
 * that controller shown in a window. A test usually makes entities with stored(), shows them with
 * inspect(), fetches a pane with pane() and types into its fields with typeAndCommit(); afterwards
 * it reads the model, the undo manager or the beep count. inspect() has to come before a pane is
 * read, because it waits until the area has taken the new selection. Teardown runs the other way
 * round: first the area, then the window, then the controller.
 */
#pragma once

// A real project, saved and opened, with the attributes area in an offscreen window of a window
// controller that has the project controller; beeps counted and URLs recorded.

#include "../ProjectController/ProjectControllerFixture.h"

#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTDocumentInspector.h"
#include "InspectorsUI/VKTGroupInspector.h"
#include "InspectorsUI/VKTMemoInspector.h"
#include "InspectorsUI/VKTNetworkInspector.h"
#include "InspectorsUI/VKTProjectInspector.h"
#include "InspectorsUI/VKTProjectInspectorArea.h"
#include "InspectorsUI/VKTQuotationInspector.h"
#include "InspectorsUI/VKTTagInspector.h"
#include "InspectorsUI/VKTUserInspector.h"
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "InterfaceUI/ColorChooser/VKTColorChooser.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "InterfaceUI/Controls/VKTButtonTextField.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Library/NSManagedObjectContext+VKTAdditions.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "TestSupport/TavrelTest.h"

#include <QLocale>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace FormPanesTest {

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

// The sink is registered for the lifetime of the object. The destructor sets null and not an
// earlier sink, so nested instances would not restore one another.
class CountedBeeps : public Platform::BeepSink
{
public:
    CountedBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~CountedBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Answers true for a URL it merely appends, so the caller goes on as if the map or page had
// opened. It has to exist before the action under test runs.
class RecordingLauncher : public Platform::WorkspaceLauncher
{
public:
    RecordingLauncher() { Platform::Workspace::setLauncher(this); }
    ~RecordingLauncher() override { Platform::Workspace::setLauncher(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> urls;
};

class FormPanes : public ::testing::Test
{
protected:
    // \a windowed: the project opens with its windowed controller (context menus, opening),
    // else headless.
    explicit FormPanes(bool windowed = false)
        : m_windowed(windowed)
    {
        // Installed ahead of makeSavedProject() and open(), so the project is made and opened with
        // the hooks in place.
        VKTPresentationModelHooks::install();
        if (windowed)
            VKTWindowedProjectController::install();
        // The tests rely on this 2: codes() returns two tags, and the project pane's tag count
        // starts at "2".
        fixture.makeSavedProject(2);
        // What the library's start-up attaches to its main context.
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(windowed ? VKTProjectControllerOptionSkipPassword
                                           : VKTProjectControllerOptionHeadless);
        windowController.setWindow(new Platform::Window);
        windowController.setProjectController(controller);
        Platform::Window *window = windowController.window();
        window->resize(320, 900);
        auto *content = new Platform::View;
        window->setContentView(content);
        area = new VKTAttributesInspectorArea(controller.get());
        // With the active selection off, the area shows what setSelection() hands it, wherever the
        // focus is. A test about the focus turns it on again.
        area->setUseActiveSelection(false);
        content->addSubview(area->view());
        // The geometry checks are computed from this width of 260, for example 260 - 116 for a
        // value field and 260 - 11 for a name field.
        area->view()->setFrame(Platform::Rect(0, 0, 260, 900));
        window->show();
    }
    ~FormPanes() override
    {
        // The area is deleted by hand, so its view leaves the window's content view first.
        area->view()->removeFromSuperview();
        delete area;
        windowController.window()->closeWindow();
        // A test may have closed the project itself; it is then not closed a second time.
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        // Clears the maker after a windowed test, so that a later headless test does not inherit
        // it.
        if (m_windowed)
            VKTProjectController::setMaker({});
    }

    VKTManagedObjectContext *context() const { return controller->managedObjectContext().get(); }
    VKTUndoManager *undo() const { return controller->undoManager(); }
    VKTProject *project() const
    {
        // The cast gives null when no project is found, so a caller that uses the result directly
        // relies on the opened project having one.
        return dynamic_cast<VKTProject *>(Store::findFirst(*context(), VKTProject::entityName()));
    }
    QList<VKTTag *> codes() const
    {
        // The list is a snapshot: a code inserted later does not appear in a list taken before.
        QList<VKTTag *> found;
        for (Platform::ManagedObject *object :
             Store::findAll(*context(), VKTTag::entityName(), {}, {}, nullptr))
            found.append(static_cast<VKTTag *>(object));
        return found;
    }
    // Objects made outside any undo step and saved, as an opened project has them.
    template<class Build> void stored(Build build)
    {
        // The pending changes are processed while registration is still off. Turning it on first
        // would let the inserts become an undo step, and the checks that canUndo() is false would
        // fail.
        undo()->disableUndoRegistration();
        build(context());
        context()->processPendingChanges();
        undo()->enableUndoRegistration();
        Platform::Error error;
        // A failing ASSERT leaves stored() but not the test that called it.
        ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    }
    template<class T> T *named(const QString &name)
    {
        // Inserts into the main context without saving; inside stored() the save follows. T needs
        // setName() and setProject().
        T *entity = T::insertInManagedObjectContext(context());
        entity->setName(name);
        entity->setProject(project());
        return entity;
    }
    VKTQuotation *quotationIn(VKTDocument *document, const QString &name)
    {
        // A quotation gets no project of its own here, but hangs on the document through a layer.
        // Two calls for one document make two layers.
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setName(name);
        quotation->setLayer(layer);
        return quotation;
    }

    void inspect(const QList<Platform::Object *> &objects)
    {
        VKTSelectionList list;
        for (Platform::Object *object : objects)
            list.append(VKTSelectedObject(object));
        // The count is read before the selection is set, so an update that happens at once is
        // noticed too. An empty list also has to raise it.
        const int before = area->inspectedObjectsUpdateCount();
        area->setSelection(list);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return area->inspectedObjectsUpdateCount() > before; }));
    }
    template<class T> T *pane() const
    {
        // Searches the area's inspectors whether or not they show something, so a pane can be
        // found while it has no inspected objects. The first match wins; null means there is none.
        for (VKTInspector *candidate : area->inspectors()) {
            if (auto *found = dynamic_cast<T *>(candidate))
                return found;
        }
        return nullptr;
    }
    static void settle()
    {
        // Lets events run for about 20 milliseconds. Meant for checks that something did not
        // change, where there is no counter to wait for.
        bool passed = false;
        QTimer::singleShot(20, [&] { passed = true; });
        TavrelTest::processEventsUntil([&] { return passed; });
    }
    // Types \a text over the field's text; answers whether the binding took it, and the error.
    static bool typeAndCommit(Platform::TextField *field, const QString &text,
                              Platform::Error *error)
    {
        field->setFocus();
        // Selecting the old text makes the typing replace it. An empty string sends no key through
        // keyClicks(), hence the Backspace for that case.
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        // Commits through the binding and not with Return, so the refusal comes back as a value
        // and the editing session stays open. After a refusal the caller discards the edit before
        // going on.
        return vkt_binding(field).commitEditingAndReturnError(error);
    }

    // Declared ahead of the controller and the window controller, and therefore destroyed after
    // them.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowController windowController;
    VKTAttributesInspectorArea *area = nullptr;
    // Counts from before the constructor's body runs, so tests compare with a count taken just
    // before the action.
    CountedBeeps beeps;

private:
    bool m_windowed = false;
};

} // namespace FormPanesTest
