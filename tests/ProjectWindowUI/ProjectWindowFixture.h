/*
 * Builds a loaded project window for each test and swaps its surroundings for objects that a test
 * can read. The constructor installs the editor makers and the analytics client and the destructor
 * takes them out; alerts, beeps and held keys are hooked only while a test keeps such an object
 * alive. The hooks are global, so one left behind would point a later test at destroyed objects.
 * Entities are inserted into the fixture's own stores, and the windows use that context without
 * owning it.
 */
#pragma once

// A project window over a real project store: a windowed project controller without a store of
// its own (the window reads the model suite's stores), editors made by recording makers for
// text documents, memos and networks, alerts recorded and answered by script, beeps counted.

#include "../ModelKit/ModelStores.h"

#include "Areas/VKTArea.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Shell/VKTMetricsEvent.h"

#include "TestSupport/TavrelTest.h"

#include <memory>

namespace ProjectWindowTest {

class Project : public VKTWindowedProjectController
{
public:
    Project()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// It sits in a tab area as an area and answers for its document as an editor; selection and scroll
// requests are only stored, so a test can read the last one of each.
class DocumentEditor : public VKTArea, public VKTDocumentEditor
{
public:
    explicit DocumentEditor(VKTDocument *document)
        : m_document(document)
    {
        setActivatable(true);
        setCloseable(true);
        // Read once: nothing in this class follows a later rename of the document.
        setTitle(document->name());
    }
    VKTDocument *document() const override { return m_document; }
    void setSelectedQuotations(const QList<VKTQuotation *> &quotations) override
    {
        selectedQuotations = quotations;
    }
    void scrollToQuotation(VKTQuotation *quotation, bool) override { scrolledTo = quotation; }

    QList<VKTQuotation *> selectedQuotations;
    VKTQuotation *scrolledTo = nullptr;

protected:
    void loadView() override { setView(new Platform::View); }

private:
    // Borrowed from the context it was inserted in; the editor must not delete it.
    VKTDocument *m_document;
};

class MemoEditor : public VKTArea, public VKTMemoEditor
{
public:
    explicit MemoEditor(VKTMemo *memo)
        : m_memo(memo)
    {
        setActivatable(true);
        setCloseable(true);
        setTitle(memo->name());
    }
    VKTMemo *memo() const override { return m_memo; }

protected:
    void loadView() override { setView(new Platform::View); }

private:
    VKTMemo *m_memo;
};

class NetworkEditor : public VKTArea, public VKTNetworkEditor
{
public:
    explicit NetworkEditor(VKTNetwork *network)
        : m_network(network)
    {
        setActivatable(true);
        setCloseable(true);
        setTitle(network->name());
    }
    VKTNetwork *network() const override { return m_network; }

protected:
    void loadView() override { setView(new Platform::View); }

private:
    VKTNetwork *m_network;
};

// Records every alert and answers it with the next scripted button (the first without script).
class Alerts : public Platform::AlertPresenter
{
public:
    struct Shown
    {
        QString message;
        QString informative;
        QStringList buttons;
        QStringList keys;
    };
    // The presenter is one global slot, and the destructor sets it to null rather than back to an
    // earlier presenter, so the lifetimes of two Alerts objects must not overlap.
    Alerts() { Platform::Alert::setPresenter(this); }
    ~Alerts() override { Platform::Alert::setPresenter(nullptr); }
    // Answers at once, without an event loop, so a test goes straight on after the call that
    // asked.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        record(alert);
        return Platform::Alert::responseForButton(next());
    }
    // Calls done before returning, so the code that asked gets its answer within the same call.
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        record(alert);
        done(Platform::Alert::responseForButton(next()));
    }
    QList<Shown> shown;
    // Button indexes taken from the front, one per alert: with { 1 } the first alert gets button
    // 1, and the second finds the list empty and gets button 0.
    QList<int> answers;

private:
    // Copies the texts, so they can be read after the alert is gone; keys.at(i) is the key of
    // buttons.at(i).
    void record(Platform::Alert &alert)
    {
        QStringList keys;
        for (int i = 0; i < alert.buttonTitles().size(); ++i)
            keys.append(alert.keyEquivalent(i));
        shown.append({ alert.messageText(), alert.informativeText(), alert.buttonTitles(), keys });
    }
    int next() { return answers.isEmpty() ? 0 : answers.takeFirst(); }
};

class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class Analytics : public VKTAnalyticsClient
{
public:
    void trackEvent(const QString &name, const QVariantMap &) override { names.append(name); }
    QStringList names;
};

// The flags are public so that a test can press or release keys while the object lives; the next
// query reads the new value.
class HeldKeys : public Platform::ModifierSource
{
public:
    explicit HeldKeys(Platform::ModifierFlags flags)
        : flags(flags)
    {
        Platform::ModifierSource::setCurrent(this);
    }
    ~HeldKeys() override { Platform::ModifierSource::setCurrent(nullptr); }
    Platform::ModifierFlags currentModifierFlags() const override { return flags; }
    Platform::ModifierFlags flags;
};

class ProjectWindowFixture : public ::testing::Test
{
protected:
    // The makers and the analytics client go in before the window is made, so that loading it
    // already finds them.
    ProjectWindowFixture()
    {
        VKTProjectWindowController::install();
        // The maker captures the fixture for its count, so the destructor has to remove it before
        // the fixture is gone.
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText,
                                                    [this](VKTDocument *document,
                                                           VKTWindowedProjectController *,
                                                           Platform::Error *) -> VKTArea * {
                                                        ++documentEditorsMade;
                                                        return new DocumentEditor(document);
                                                    });
        VKTEditorAreas::registerMemoEditorMaker(
            [this](VKTMemo *memo, VKTWindowedProjectController *, Platform::Error *) -> VKTArea * {
                ++memoEditorsMade;
                return new MemoEditor(memo);
            });
        VKTEditorAreas::registerNetworkEditorMaker(
            [](VKTNetwork *network, VKTWindowedProjectController *) -> VKTArea * {
                return new NetworkEditor(network);
            });
        VKTMetricsEvent::setAnalyticsClient(analytics);
        project = std::make_shared<Project>();
        controller = makeWindow();
    }

    ~ProjectWindowFixture() override
    {
        VKTMetricsEvent::setAnalyticsClient(nullptr);
        // The windows outlive the test but not its stores: a shown one would still be found at
        // a screen point by a later test, over entities that are gone.
        // Nor may their jump bars, which hear the active-entity notices of any window (also
        // the windows a case took out of the project).
        QList<QPointer<VKTProjectWindowController>> windows = madeWindows;
        // madeWindows also holds windows a case took out of the project, while the project's list
        // also holds those it opened itself, as for a tab dragged out. A window in both is handled
        // twice, which changes nothing.
        for (VKTWindowController *registered : project->windowControllers()) {
            // Asking for the window is what loads it (see makeWindow), so a controller that never
            // loaded one is left alone.
            if (registered->isWindowLoaded())
                registered->window()->orderOut();
            // A controller of another kind, such as a code quotations window, gives null here, and
            // the loop below passes over it.
            windows.append(dynamic_cast<VKTProjectWindowController *>(registered));
        }
        for (const QPointer<VKTProjectWindowController> &window : std::as_const(windows))
            if (window && window->jumpBarContainerView())
                window->jumpBarContainerView()->setChildViewController(nullptr);
        // Comes after the loops, because the first of them still reads the project's list.
        project->setWindowControllers({});
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
        VKTEditorAreas::registerNetworkEditorMaker({});
    }

    // A new project window of the project over the stores, loaded and not shown.
    VKTProjectWindowController *makeWindow()
    {
        auto *made
            = dynamic_cast<VKTProjectWindowController *>(project->createProjectWindowController());
        EXPECT_NE(made, nullptr);
        if (!made)
            return nullptr;
        // The stores own the context, so the shared pointer gets a deleter that does nothing;
        // otherwise the last holder to go would delete it under the stores.
        made->setManagedObjectContext(std::shared_ptr<VKTManagedObjectContext>(
            stores.project(), [](VKTManagedObjectContext *) {}));
        made->window();
        madeWindows.append(made);
        return made;
    }

    // The fixture registers a maker for VKTRendererTypeText only; a document with another renderer
    // type has none from here.
    VKTDocument *document(const QString &name, const QString &rendererType = VKTRendererTypeText)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(stores.project());
        made->setName(name);
        made->setRendererType(rendererType);
        return made;
    }
    VKTMemo *memo(const QString &name)
    {
        auto *made = VKTMemo::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    VKTNetwork *network(const QString &name)
    {
        auto *made = VKTNetwork::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }

    // Searched anew on each call, because splits and closed tabs can change the tree under the
    // primary area.
    VKTTabArea *firstTabArea() const
    {
        return VKTProjectWindowController::findFirstTabAreaInArea(controller->primaryArea());
    }
    static QStringList titles(const VKTCompoundArea *area)
    {
        QStringList list;
        for (VKTArea *child : area->areas())
            list.append(child->title());
        return list;
    }

    // Declared first and so destroyed last, after the project and the other members that may still
    // refer to these stores.
    ModelKitTest::ModelStores stores;
    std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
    std::shared_ptr<Project> project;
    VKTProjectWindowController *controller = nullptr;
    QList<QPointer<VKTProjectWindowController>> madeWindows;
    int documentEditorsMade = 0;
    int memoEditorsMade = 0;
};

} // namespace ProjectWindowTest
