/*
 * Builds query trees as terse terms, writes them as short strings and runs a project around them
 * for the window tests. Data goes in by two ways: change() edits the main context directly, while
 * smartCode() sends a query through perform() and the action pipeline. It comes back through
 * storedShape(), which reads the stored query and not the tree a window shows. SetUp() must have
 * succeeded before the helpers are used, because they share its controller and context. Windows
 * finish part of their work in the event loop, so openEditor() and openTool() call settle() before
 * they return.
 */
#pragma once

// The query windows' fixture: a saved project opened with its windowed controller and the two
// window kinds registered, documents with quotations coded in the project's main context, smart
// codes made and changed through the action pipeline, and a recorder of presented errors and
// beeps.

#include "../ProjectController/ProjectControllerFixture.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTChangeTagQueryAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"
#include "QueryWindowsUI/VKTQueryEditorWindowController.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include "TestSupport/TavrelTest.h"

#include <QHash>

#include <memory>

namespace QueryWindowsUITest {

using namespace Qt::StringLiterals;

inline const VKTResultType Quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
inline const VKTResultType Codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);

// Sets sub terms only when there are some, so a leaf stays as make() left it. Entity, number or
// string are set by the caller on the returned term.
inline VKTEphemeralQueryTermPointer node(const VKTResultType &type, quint64 operation,
                                         const VKTEphemeralQueryTerms &subTerms = {})
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(type);
    term->setOperation(operation);
    if (!subTerms.isEmpty())
        term->setSubTerms(subTerms);
    return term;
}

// Quotations coded with \a code: 13(1(code)).
inline VKTEphemeralQueryTermPointer codedWith(VKTEntity *code)
{
    VKTEphemeralQueryTermPointer identity = node(Codes, VKTComputationQueryOperationIdentity);
    identity->setEntity(code);
    return node(Quotations, 13, { identity });
}

// "op(sub, sub)", an identity as "1:name", a number as "#n".
inline QString shape(const VKTEphemeralQueryTermPointer &term)
{
    if (!term)
        return u"nil"_s;
    QString text = QString::number(term->operation());
    // An identity without an entity reads "1:-", so a lost entity shows in a failed comparison.
    if (term->operation() == VKTComputationQueryOperationIdentity)
        text += u":"_s + (term->entity() ? term->entity()->name() : u"-"_s);
    // Tests that a number is present, not its value, so 0 is written too, as in "34#0". Outside
    // operations 29 to 35 a number is left out of the text.
    if (term->number() && term->operation() >= 29 && term->operation() <= 35)
        text += u"#"_s + QString::number(*term->number());
    // Sub terms are written by recursion in their order: operation 34 with number 120 over two
    // coded terms gives "34#120(13(1:Coping), 13(1:Family))". Two trees that differ only in order
    // have different shapes.
    if (!term->subTerms().isEmpty()) {
        QStringList parts;
        for (const VKTEphemeralQueryTermPointer &sub : term->subTerms())
            parts.append(shape(sub));
        text += u"("_s + parts.join(u", "_s) + u")"_s;
    }
    return text;
}

// Counts beeps for as long as it lives. The destructor sets no sink rather than the previous one,
// so only one should exist at a time.
class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class QueryWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installs come before the project is opened; the controller that open() returns is
        // then required to be a windowed one.
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        VKTQueryEditorWindowController::install();
        VKTQueryToolWindowController::install();
        fixture.makeSavedProject(0, u"Queries"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        // Records the error instead of showing it, so a test can check what was presented and in
        // which order. The lambda holds this fixture's address.
        fixture.library->setErrorPresenter([this](const Platform::Error &error, QObject *) {
            presentedErrors.append(error);
            return false;
        });
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        // A failed ASSERT leaves only this function. A derived SetUp() has to check
        // HasFatalFailure() before it uses the controller or the context.
        ASSERT_NE(controller, nullptr);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_NE(windowed, nullptr);
        context = controller->managedObjectContext();
    }
    void TearDown() override
    {
        // Cleared before the project closes, so that closing cannot report to a sink belonging to
        // a test that has ended.
        VKTQueryToolWindowController::setResultsSink(nullptr);
        // TearDown() also runs after a failed SetUp(), when there may be no controller, and after
        // tests that closed the project themselves.
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        // The condition is never true, so this runs events for the full 30 ms and lets work queued
        // by the close finish.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        // The maker is static and would otherwise carry over into the next test.
        VKTProjectController::setMaker({});
    }

    // Changes of the main context, as one step of the user.
    template<class F> void change(F &&body)
    {
        // Waits for the block, which makes capturing by reference sound. Pending changes are
        // processed inside it, so observers have heard of them when change() returns; tests check
        // a window's title right after a rename.
        context->performAndWait([&] {
            body();
            context->processPendingChanges();
        });
    }

    VKTDocument *document()
    {
        VKTDocument *made = nullptr;
        change([&] {
            made = VKTDocument::insertInManagedObjectContext(context.get());
            made->setNumberValue(quint64(++m_documents));
            made->setName(u"Document %1"_s.arg(m_documents));
            auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(made);
            // Quotations hang on a layer, not on the document, so quote() needs the layer again.
            m_layers.insert(made, layer);
        });
        return made;
    }

    // A quotation of \a document; none: a quotation without a layer.
    VKTQuotation *quote(VKTDocument *document)
    {
        VKTQuotation *made = nullptr;
        change([&] {
            made = VKTQuotation::insertInManagedObjectContext(context.get());
            if (document)
                made->setLayer(m_layers.value(document));
            // Numbers run through all documents of a test and do not restart with each one.
            made->setNumberValue(quint64(++m_quotations));
        });
        return made;
    }

    VKTTag *code(const QString &name, const QList<VKTQuotation *> &quotations = {})
    {
        VKTTag *made = nullptr;
        change([&] {
            made = VKTTag::insertInManagedObjectContext(context.get());
            made->setName(name);
            for (VKTQuotation *quotation : quotations) {
                // Each quotation gets its own link object, with the code as source and the
                // quotation as target.
                Platform::ManagedObject *link
                    = context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
                link->setToOne(u"source"_s, made);
                link->setToOne(u"target"_s, quotation);
            }
        });
        return made;
    }

    // Hands back the result unchecked, since some tests expect a refusal.
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        VKTPerformOptions options;
        options.withProgressWindow = false;
        return VKTActions::performAction(controller, action, options);
    }

    VKTTag *smartCode(const QString &name, const VKTEphemeralQueryTermPointer &term)
    {
        auto action = std::make_shared<VKTCreateSmartTagAction>(controller->project(), name, term);
        const VKTActionResultPtr result = perform(action);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(result && result->hasCompleted());
        return action->tag();
    }

    static QString storedShape(VKTTag *tag)
    {
        return shape(VKTQueryTermEphemeral::newEphemeralQueryTerm(tag->queryTerm()));
    }

    // The shown query editor of \a tag, its editor's rules laid out.
    VKTQueryEditorWindowController *openEditor(VKTTag *tag)
    {
        windowed->openQueryEditorForSmartTag(tag);
        auto *editor = qobject_cast<VKTQueryEditorWindowController *>(
            windowed->queryEditorWindowControllerForSmartTag(tag));
        EXPECT_NE(editor, nullptr);
        if (editor)
            settle();
        // May be null after the failed expectation, so callers check it before use.
        return editor;
    }

    VKTQueryToolWindowController *openTool()
    {
        auto *tool = qobject_cast<VKTQueryToolWindowController *>(
            windowed->createQueryToolWindowController());
        EXPECT_NE(tool, nullptr);
        if (tool) {
            tool->showWindow(nullptr);
            settle();
        }
        return tool;
    }

    // Lets the rule editor's pass, the counts and delayed refreshes run.
    static void settle(std::chrono::milliseconds time = std::chrono::milliseconds(60))
    {
        // Always takes the whole time, as its condition never holds. Where a test can name what it
        // waits for, processEventsUntil() with that condition ends sooner.
        TavrelTest::processEventsUntil([] { return false; }, time);
    }

    // Declared before the controller and the context, and so destroyed after them.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    // The same object as controller, without ownership: valid only while controller holds it.
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
    QList<Platform::Error> presentedErrors;
    QHash<VKTDocument *, VKTLayer *> m_layers;
    int m_documents = 0;
    int m_quotations = 0;
};

} // namespace QueryWindowsUITest
