/*
 * Gives each test an open project and the tools to fill it, so that a window test states only its
 * data and what it expects. SetUp opens the project and sets the controller, its windowed side and
 * the main context, in that order. The making helpers write through change(), which has run the
 * edit and processed it as a pending change by the time they return, and none of them saves. A
 * document has to be made with document() before quote() can place a quotation in its layer.
 * TearDown closes the project and lets background work end while the controller is still alive.
 */
#pragma once

// The window suites' fixture: a saved project opened with its windowed controller, one text
// document with coded quotations made in the main context (unsaved, as the user just made
// them), code and document groups, and the helpers that drive the code lists.

#include "../ProjectController/ProjectControllerFixture.h"

#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include "TestSupport/TavrelTest.h"

#include <QHash>

namespace AnalysisTablesUITest {

using namespace Qt::StringLiterals;

// Counts the application's beeps while it lives. The sink is shared by the whole application and
// the destructor sets nullptr, not the sink that was there before, so keep one of these at a time.
class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Carries nothing but an action selector, which is enough to ask validateUserInterfaceItem about a
// command without building a menu.
class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString selector)
        : m_selector(std::move(selector))
    { }
    QString action() const override { return m_selector; }

private:
    QString m_selector;
};

// Counts the posts of the saved state's invalidation for one sender.
class StateInvalidations
{
public:
    explicit StateInvalidations(const void *sender)
    {
        // The block captures this, so the object must stay where it was made, and the destructor
        // has to remove the observer by its token before count is gone.
        m_token = Platform::NotificationCenter::defaultCenter().addObserver(
            u"VKTRestorableStateInvalidNotification"_s, sender,
            [this](const Platform::Notification &) { ++count; });
    }
    ~StateInvalidations() { Platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    quint64 m_token = 0;
};

class TableWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installs come before fixture.open, because the project has to open with a windowed
        // controller; the assertion on windowed fails otherwise.
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        fixture.makeSavedProject(0, u"Tables"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        ASSERT_NE(controller, nullptr);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_NE(windowed, nullptr);
        context = controller->managedObjectContext();
    }
    void TearDown() override
    {
        // A test may have closed the project itself, and a failed assertion in SetUp may have left
        // controller null.
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        // A table still computing may ask the main context on the main queue: it ends here, with
        // the run loop turning, not in the controller's destructor, whose wait would block it.
        if (controller)
            controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
                Platform::RunLoopMode::Default);
        // The predicate is never true, so this spends the whole 30 ms delivering events still
        // posted after the close.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        // The maker is static and would otherwise outlive this test.
        VKTProjectController::setMaker({});
    }

    // Changes of the main context, as one step of the user.
    template<class F> void change(F &&body)
    {
        // Waiting here is what lets bodies capture the helpers' locals by reference. Pending
        // changes are processed inside the block, so a helper that makes several objects reports
        // them together.
        context->performAndWait([&] {
            body();
            context->processPendingChanges();
        });
    }

    // Makes the document together with its one layer and notes the layer in m_layers for quote().
    VKTDocument *document(const QString &name)
    {
        VKTDocument *made = nullptr;
        change([&] {
            made = VKTDocument::insertInManagedObjectContext(context.get());
            made->setNumberValue(quint64(++m_documents));
            made->setName(name);
            auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(made);
            m_layers.insert(made, layer);
        });
        return made;
    }

    // Takes a start and a length, not an end: quote(d, 5, 10) covers [5, 15). A document that did
    // not come from document() has no entry in m_layers, and the quotation would get a null layer.
    VKTQuotation *quote(VKTDocument *document, qint64 location, qint64 length)
    {
        VKTQuotation *made = nullptr;
        change([&] {
            made = VKTQuotation::insertInManagedObjectContext(context.get());
            made->setLayer(m_layers.value(document));
            made->setNumberValue(quint64(++m_quotations));
            const VKTCodeUnitTextLocator locator(Platform::Range { location, length });
            made->setLocatorObject(&locator);
        });
        return made;
    }

    // Works in two changes: the code first appears without quotations, then code() links them.
    VKTTag *tag(const QString &name, const QList<VKTQuotation *> &quotations = {})
    {
        VKTTag *made = nullptr;
        change([&] {
            made = VKTTag::insertInManagedObjectContext(context.get());
            made->setName(name);
        });
        code(made, quotations);
        return made;
    }

    // Adds one link object for each quotation, from the code as source to the quotation as target.
    // It does not look for an existing link, so naming the same pair twice makes two. Tests also
    // call it later to code more quotations with an existing code.
    void code(VKTTag *tag, const QList<VKTQuotation *> &quotations)
    {
        change([&] {
            for (VKTQuotation *quotation : quotations) {
                Platform::ManagedObject *link
                    = context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
                link->setToOne(u"source"_s, tag);
                link->setToOne(u"target"_s, quotation);
            }
        });
    }

    VKTEntityGroup *documentGroup(const QString &name, const QList<VKTDocument *> &documents)
    {
        VKTEntityGroup *made = nullptr;
        change([&] {
            made = VKTEntityGroup::insertInManagedObjectContext(context.get());
            // The item type has to agree with the set filled below; tagGroup() pairs the tag type
            // with includedTagsSet() in the same way.
            made->setItemEntityTypeValue(VKTEntityTypeDocument);
            made->setName(name);
            for (VKTDocument *each : documents)
                made->includedDocumentsSet().add(each);
        });
        return made;
    }

    VKTEntityGroup *tagGroup(const QString &name, const QList<VKTTag *> &tags)
    {
        VKTEntityGroup *made = nullptr;
        change([&] {
            made = VKTEntityGroup::insertInManagedObjectContext(context.get());
            made->setItemEntityTypeValue(VKTEntityTypeTag);
            made->setName(name);
            for (VKTTag *each : tags)
                made->includedTagsSet().add(each);
        });
        return made;
    }

    // Checks exactly \a entities in \a list once it shows them all.
    static bool check(VKTEntitySubsetSelectionArea *list, const QList<VKTEntity *> &entities)
    {
        // The lists fill while events are processed, so the entities may not be there yet. An
        // empty list of entities passes at once.
        const bool listed = TavrelTest::processEventsUntil([&] {
            const QList<VKTEntity *> shown = list->entities();
            return std::all_of(entities.cbegin(), entities.cend(),
                               [&](VKTEntity *entity) { return shown.contains(entity); });
        });
        list->setSelectedEntities(entities);
        // A timeout still sets the selection but returns false. Only the number of checked
        // entities is compared, which shows when the list did not take one of them.
        return listed && list->selectedEntities().size() == entities.size();
    }

    // Declared first and so destroyed last, after the context and the controller that were opened
    // from it.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
    QHash<VKTDocument *, VKTLayer *> m_layers;
    // Both counters are raised before use, so numbers start at 1 in each test.
    int m_documents = 0;
    int m_quotations = 0;
};

} // namespace AnalysisTablesUITest
