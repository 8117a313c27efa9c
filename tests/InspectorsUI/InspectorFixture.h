/*
 * Sets up an inspector area over a model store, for tests that need no project opened from a file.
 * The window holds a small focusable view beside the area, so a test can publish a selection from
 * that view or fix one with inspect(). Entities made by document() and code() go into the store's
 * project context and stay unsaved. The destructor deletes the area while its window and project
 * controller still exist.
 */
#pragma once

// An inspector area in an offscreen window over a real project store: a windowed project
// controller without windows of its own, beeps counted, the plain comment editor.

#include "../ModelKit/ModelStores.h"

#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTInspector.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "TestSupport/TavrelTest.h"

#include <QTimer>

#include <memory>

namespace InspectorsTest {

// Passes null and zero to the base, so that make_shared() can build the controller without
// arguments.
class Project : public VKTWindowedProjectController
{
public:
    Project()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// The fixture below has no member of this type: a test that counts beeps makes its own, and its
// destructor sets the sink to null.
class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// A view that takes the focus and publishes selections, as a list does.
class FocusView : public Platform::View
{
public:
    // Lets the view become first responder, which a selection that follows the focus depends on.
    bool acceptsFirstResponder() const override { return true; }
};

inline VKTSelectionList listOf(const QList<Platform::Object *> &objects)
{
    // Keeps the order of the objects; an empty list gives an empty selection.
    VKTSelectionList list;
    for (Platform::Object *object : objects)
        list.append(VKTSelectedObject(object));
    return list;
}

class InspectorFixture : public ::testing::Test
{
protected:
    InspectorFixture()
    {
        project = std::make_shared<Project>();
        window = std::make_unique<Platform::Window>();
        window->resize(300, 700);
        auto *content = new Platform::View;
        window->setContentView(content);
        focus = new FocusView;
        content->addSubview(focus);
        // Spans 0 to 10 while the area starts at 20, so the two do not overlap.
        focus->setFrame(Platform::Rect(0, 0, 10, 10));
        area = new VKTAttributesInspectorArea(project.get());
        content->addSubview(area->view());
        area->view()->setFrame(Platform::Rect(20, 0, 260, 700));
        window->show();
    }

    ~InspectorFixture() override
    {
        // The view leaves the window before the area is deleted, and the window goes last. The
        // project is a member and outlives this body, so the area has its controller to the end.
        area->view()->removeFromSuperview();
        delete area;
        window.reset();
    }

    VKTManagedObjectContext *context() const { return stores.project(); }

    // Shows \a objects as the area's fixed selection and waits for the update.
    void inspect(const VKTSelectionList &objects)
    {
        // Switched off here and not in the constructor: until the first inspect() the area keeps
        // its initial setting, and afterwards it stays on the fixed selection until a test
        // switches it back.
        area->setUseActiveSelection(false);
        // Read before setSelection(), so that an immediate update counts as well.
        const int before = area->inspectedObjectsUpdateCount();
        area->setSelection(objects);
        // A timeout is reported without ending the test, unlike an ASSERT.
        if (!TavrelTest::processEventsUntil(
                [&] { return area->inspectedObjectsUpdateCount() > before; }))
            ADD_FAILURE() << "the area did not update";
    }
    // One pass of the run loop, for the coalesced updates.
    static void settle()
    {
        bool passed = false;
        QTimer::singleShot(20, [&] { passed = true; });
        TavrelTest::processEventsUntil([&] { return passed; });
    }

    VKTDocument *document(const QString &name)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(context());
        made->setName(name);
        return made;
    }
    VKTTag *code(const QString &name)
    {
        auto *made = VKTTag::insertInManagedObjectContext(context());
        made->setName(name);
        return made;
    }
    // The class names of the panes shown, top to bottom.
    QStringList shownPanes() const
    {
        QStringList names;
        // Goes through the visible panes, whereas pane() below also finds one that is not shown at
        // the moment.
        for (VKTInspector *pane : area->visibleInspectors())
            names.append(pane->className());
        return names;
    }
    template<class T> T *pane() const
    {
        for (VKTInspector *candidate : area->inspectors()) {
            if (auto *found = dynamic_cast<T *>(candidate))
                return found;
        }
        return nullptr;
    }

    // Declared first and so destroyed last, after the area, window and project that work on its
    // context.
    ModelKitTest::ModelStores stores;
    std::shared_ptr<Project> project;
    std::unique_ptr<Platform::Window> window;
    // Belongs to the content view it was added to; the destructor does not delete it.
    FocusView *focus = nullptr;
    VKTAttributesInspectorArea *area = nullptr;
};

} // namespace InspectorsTest
