// The merge performed through the action pipeline on a headless library, as the merge command
// performs it: the action on the project's background queue, the progress window's run up, the
// copy's store read on a queue of its own, the review asked on the main thread; the merge is one
// undo step "Merge Project", undone and redone whole.

#include "../ActionsUI/PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMergeUI/VKTProjectMergeUI.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

class MergePipeline : public ::testing::Test, public PipelineTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTProgressWindowController::installAsUserInteractionHandler();
    }
    void TearDown() override { VKTMergeProjectAction::setReviewHook({}); }

    QStringList codeNames() const
    {
        QStringList names;
        for (Platform::ManagedObject *tag : Store::findAll(*projectContext(), u"Tag"_s))
            names.append(tag->valueForKey(u"name"_s).toString());
        names.sort();
        return names;
    }
};

TEST_F(MergePipeline, TheMergeRunsOnTheProjectsQueueAndIsOneUndoStep)
{
    addTag(u"Coping"_s);
    Platform::Error error;
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
    // The copy keeps "Coping" (a copy of the saved store under a record of its own); the open
    // project renames it afterwards.
    ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
    auto *copy = VKTProjectProxy::insertInManagedObjectContext(libraryContext().get());
    copy->setUUID(QUuid::createUuid());
    copy->setName(u"Copy"_s);
    ASSERT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
    const QUrl dataURL = VKTModel::dataURL(libraryContext().get());
    const auto own
        = VKTRestorableStoreManager::storeManagerForProjectWithUUID(proxy()->UUID(), dataURL, 0);
    const auto copied
        = VKTRestorableStoreManager::storeManagerForProjectWithUUID(copy->UUID(), dataURL, 0);
    ASSERT_TRUE(
        QDir().mkpath(QFileInfo(copied->persistentStoreURL().toLocalFile()).absolutePath()));
    ASSERT_TRUE(QFile::copy(own->persistentStoreURL().toLocalFile(),
                            copied->persistentStoreURL().toLocalFile()));
    auto *coping = Store::findFirstByAttribute(*projectContext(), u"Tag"_s, u"name"_s, u"Coping"_s);
    ASSERT_TRUE(coping);
    coping->setValueForKey(u"name"_s, u"Coping at home"_s);
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();

    int reviews = 0;
    bool onMainThread = false;
    VKTMergeProjectAction::setReviewHook([&](VKTMergeProjectAction &action) {
        ++reviews;
        onMainThread = Platform::isMainThread();
        EXPECT_FALSE(action.rootNodes().isEmpty());
        return quint64(VKTMergeStrategyTakeSource);
    });
    const VKTActionResultPtr result
        = VKTActions::performAction(controller, std::make_shared<VKTMergeProjectAction>(copy));
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(reviews, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(codeNames(), QStringList { u"Coping"_s });

    VKTUndoManager *undo = controller->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), u"Merge Project"_s);
    undo->undo();
    EXPECT_EQ(codeNames(), QStringList { u"Coping at home"_s });
    undo->redo();
    EXPECT_EQ(codeNames(), QStringList { u"Coping"_s });
}

// Each alert shown, as "message / informative text / buttons", answered with its first button.
class RecordingAlerts : public Platform::AlertPresenter
{
public:
    RecordingAlerts() { Platform::Alert::setPresenter(this); }
    ~RecordingAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        shown.append(u"%1 / %2 / %3"_s.arg(alert.messageText(), alert.informativeText(),
                                           alert.buttonTitles().join(u","_s)));
        return Platform::Alert::responseForButton(0);
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    QStringList shown;
};

TEST_F(MergePipeline, TheInstalledNoChangesAlertSaysTheMergeHeldNothingNew)
{
    RecordingAlerts alerts;
    VKTProjectMergeUI::install();
    const auto uninstall = qScopeGuard([] { VKTProjectMergeUI::uninstall(); });
    const VKTMergeProjectAction::NoChangesAlertHook alert
        = VKTMergeProjectAction::noChangesAlertHook();
    ASSERT_TRUE(alert);
    VKTMergeProjectAction action(proxy());
    alert(action);
    EXPECT_EQ(alerts.shown,
              QStringList {
                  u"Merge Successful / The merged project did not contain any changes. / OK"_s });
}

} // namespace
