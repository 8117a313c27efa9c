// Switching a project into intercoder agreement mode and out of it through the action pipeline:
// leaving merges the duplicate codings in one undo step, entering touches no coding, a switch to
// the mode the project has changes nothing, and a cancellation at any point (before the merge,
// during it, after the mode was set in the run's context) leaves the project as it was.

#include "../ActionsUI/PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Agreement/VKTChangeIntercoderAgreementModeAction.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// A monitor that records the switch's task and cancels at the first progress of the task at
// \a cancelDepth (1 the switch's own task, 2 the merge's inside it; 0 cancelled from the start,
// -1 never).
class CancellingMonitor : public VKTProgressMonitor
{
public:
    explicit CancellingMonitor(int cancelDepth)
        : m_cancelDepth(cancelDepth)
    {
        if (cancelDepth == 0)
            cancel();
    }
    void beginTask(quint64 units) override
    {
        if (++m_depth == 1 && firstUnits == 0)
            firstUnits = units;
        VKTProgressMonitor::beginTask(units);
    }
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        if (m_depth == 1 && ownTaskName.isNull())
            ownTaskName = taskName();
        if (m_depth == m_cancelDepth)
            cancel();
    }
    void endTask() override
    {
        --m_depth;
        VKTProgressMonitor::endTask();
    }

    std::atomic<quint64> firstUnits = 0;
    // The name of the outermost task, as its first progress sees it.
    QString ownTaskName;

private:
    int m_cancelDepth;
    std::atomic<int> m_depth = 0;
};

// A headless project in the mode: two users, one document with two quotations, codes A and B;
// A on the first quotation by both users, B on the second by the other user.
class ModeSwitch : public ::testing::Test, public PipelineTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        stored([&](Platform::ManagedObjectContext *c) {
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            project()->setInIntercoderAgreementMode(true);
            me = VKTUser::insertInManagedObjectContext(c);
            me->setName(u"Me"_s);
            me->setProject(project());
            project()->setCurrentUser(me);
            other = VKTUser::insertInManagedObjectContext(c);
            other->setName(u"Other"_s);
            other->setProject(project());
            auto *document = VKTDocument::insertInManagedObjectContext(c);
            document->setName(u"Interview"_s);
            document->setProject(project());
            auto *layer = VKTLayer::insertInManagedObjectContext(c);
            layer->setDocument(document);
            for (int i = 0; i < 2; ++i) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                quotation->setNumberValue(i + 1);
                quotations.append(quotation);
                auto *code = VKTTag::insertInManagedObjectContext(c);
                code->setName(i == 0 ? u"A"_s : u"B"_s);
                code->setProject(project());
                codes.append(code);
            }
            coding(c, codes[0], quotations[0], me);
            coding(c, codes[0], quotations[0], other);
            coding(c, codes[1], quotations[1], other);
        });
    }
    VKTProject *project() const
    {
        return dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
            *projectContext(), VKTProject::entityName()));
    }
    VKTUndoManager *undo() const { return controller->undoManager(); }
    // Runs \a build on the project's context and saves, with undo registration off.
    template<class Build> void stored(Build build)
    {
        undo()->disableUndoRegistration();
        build(projectContext().get());
        projectContext()->processPendingChanges();
        undo()->enableUndoRegistration();
        Platform::Error error;
        ASSERT_TRUE(projectContext()->save(&error)) << error.debugDescription().toStdString();
    }
    static void coding(Platform::ManagedObjectContext *c, VKTTag *code, VKTQuotation *quotation,
                       VKTUser *by)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(c);
        link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
        link->setSource(code);
        link->setTarget(quotation);
        link->setCreatingUser(by);
    }
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        return VKTActions::performAction(controller, action);
    }
    QString undoName() const { return undo()->canUndo() ? undo()->undoActionName() : QString(); }
    qint64 count(const QString &entityName) const
    {
        return Platform::ObjectStoreConvenience::countOf(*projectContext(), entityName);
    }
    qint64 tombstones() const { return count(VKTDeletedEntity::entityName()); }
    // The project's changes reach its store.
    void expectSaves()
    {
        Platform::Error error;
        EXPECT_TRUE(projectContext()->save(&error)) << error.debugDescription().toStdString();
    }
    // The switch run inside a monitor cancelling at \a cancelDepth; the task's name and units
    // are recorded.
    VKTActionResultPtr switchMode(bool enable, int cancelDepth = -1)
    {
        auto action = std::make_shared<VKTChangeIntercoderAgreementModeAction>(project(), enable);
        EXPECT_EQ(action->shouldEnableICAMode(), enable);
        return perform(PipelineTest::scripted(
            u"Switch"_s, PipelineTest::ScriptedAction::Needs::Project,
            [&, action](VKTActionContext &context) {
                CancellingMonitor monitor(cancelDepth);
                VKTActionResultPtr result;
                monitor.performBlock([&] { result = context.performAction(action); });
                units = monitor.firstUnits;
                taskName = monitor.ownTaskName;
                return result;
            }));
    }
    bool inMode() const { return project()->isInIntercoderAgreementMode(); }

    VKTUser *me = nullptr;
    VKTUser *other = nullptr;
    QList<VKTQuotation *> quotations;
    QList<VKTTag *> codes;
    quint64 units = 0;
    QString taskName;
};

TEST_F(ModeSwitch, LeavingMergesTheDuplicatesInOneUndoStep)
{
    ASSERT_TRUE(switchMode(false)->isSuccess());

    EXPECT_FALSE(inMode());
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 2) << "one coding of A on Q1 left";
    ASSERT_EQ(quotations[0]->linksFromTags().size(), 1);
    EXPECT_EQ(quotations[0]->linksFromTags().first()->creatingUser(), me);
    EXPECT_EQ(units, 2u);
    EXPECT_EQ(taskName, u"Toggling Intercoder Agreement Mode…"_s);
    EXPECT_EQ(undoName(), u"Toggle Intercoder Agreement Mode"_s);
    expectSaves();

    undo()->undo();
    projectContext()->processPendingChanges();
    EXPECT_TRUE(inMode());
    EXPECT_EQ(quotations[0]->linksFromTags().size(), 2);
    EXPECT_FALSE(undo()->canUndo()) << "the merge and the switch are one step";
    expectSaves();
}

TEST_F(ModeSwitch, EnteringTouchesNoCoding)
{
    stored(
        [&](Platform::ManagedObjectContext *) { project()->setInIntercoderAgreementMode(false); });

    ASSERT_TRUE(switchMode(true)->isSuccess());

    EXPECT_TRUE(inMode());
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 3);
    EXPECT_EQ(tombstones(), 0);
    EXPECT_EQ(undoName(), u"Toggle Intercoder Agreement Mode"_s);
}

// Each way the switch ends without switching: the project keeps its mode and its codings, the
// store is not written and no undo step is made.
TEST_F(ModeSwitch, ASwitchThatDoesNotCompleteLeavesTheProjectAsItWas)
{
    const struct
    {
        const char *name;
        bool enable;
        int cancelDepth;
        bool unchanged; // else cancelled
    } cases[] = {
        { "already in the mode", true, -1, true },
        { "cancelled before the merge", false, 0, false },
        { "cancelled during the merge", false, 2, false },
        // The mode is set in the run's context when the cancellation is seen: the pipeline
        // discards that context.
        { "cancelled after the mode was set", false, 1, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int saves = int(savedContexts().size());
        const VKTActionResultPtr result = switchMode(c.enable, c.cancelDepth);
        EXPECT_EQ(result->isUnchanged(), c.unchanged) << result->description().toStdString();
        EXPECT_EQ(result->isCancelled(), !c.unchanged);
        EXPECT_TRUE(inMode());
        EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 3);
        EXPECT_EQ(tombstones(), 0);
        EXPECT_FALSE(undo()->canUndo());
        EXPECT_FALSE(projectContext()->hasChanges());
        EXPECT_EQ(int(savedContexts().size()), saves)
            << savedContexts().join(u", "_s).toStdString();
    }
}

} // namespace
