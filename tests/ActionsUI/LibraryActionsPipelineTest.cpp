// The library's project and text actions run through the real pipeline on a temporary library
// with one open headless project: what each run leaves saved in the stores and on disk. The cases
// are the ones only a whole run shows: a created project's record saved and its folder in place,
// an open project refused by the delete action, a deletion saved before its folders go, a copy
// of a password-protected project with the prompt on the main thread, a memo text stored and
// named as one undo step, and the clean-up keeping what the open project's store uses.

#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTDeleteProjectsAction.h"
#include "Library/VKTDuplicateProjectAction.h"
#include "Library/VKTUpdateMemoAction.h"

#include "PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Stands in for the real conversion: it hands the text back as it came and reports it as valid and
// equal. Both flags are written without a check, so the caller must pass them; the error is never
// set.
class LibraryPipelineConverter : public VKTQHTML2Converting
{
public:
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64,
                                         Platform::Error *) override
    {
        *isValid = true;
        *contentsAreEqual = true;
        return string;
    }
};

class LibraryActionsPipeline : public ::testing::Test, public PipelineFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        // The handler belongs to the whole process, not to this fixture, so it has to be taken out
        // again in TearDown.
        VKTProgressWindowController::installAsUserInteractionHandler();
    }
    // All three hooks are static and would otherwise leak into the next test. The password prompt
    // matters most: its closure refers to a local variable of the test that set it, which no
    // longer exists by now.
    void TearDown() override
    {
        VKTActionContext::setUserInteractionHandler({});
        VKTProjectAction::setQHTML2ConverterFactory(nullptr);
        VKTDuplicateProjectAction::setPasswordPrompt(nullptr);
    }
    // The path is derived from the record's UUID, so a test that deletes the record must ask for
    // it beforehand.
    QString persistentFolder(const VKTProjectProxy *record) const
    {
        return VKTResourceManager::sharedResourceManager()
            .projectPersistentURLForUUID(
                record->UUID(), VKTResourceManager::sharedResourceManager().applicationDataURL())
            .toLocalFile();
    }
    // The check is a non-fatal one because fatal assertions need a function without a return
    // value. After a failed run the returned record may be empty, so callers assert it themselves.
    VKTProjectProxy *create(const QString &name)
    {
        const auto action = std::make_shared<VKTCreateProjectAction>(name);
        EXPECT_TRUE(VKTActions::performAction(*library, action)->isSuccess());
        return action->projectProxy();
    }
    // The fixture's open project counts too, so a library without further projects gives 1.
    qint64 records() const
    {
        return Store::countOf(*libraryContext(), VKTProjectProxy::entityName());
    }
};

TEST_F(LibraryActionsPipeline, ACreatedProjectIsSavedWithItsFolder)
{
    VKTProjectProxy *created = create(u"New"_s);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->managedObjectContext(), libraryContext().get());
    // A finished action must not leave its record pending: with unsaved changes the folder would
    // exist on disk while the stored library knew nothing of it.
    EXPECT_FALSE(libraryContext()->hasChanges()) << "the record is saved";
    EXPECT_TRUE(QFileInfo::exists(persistentFolder(created) + u"/Project.sqlite"_s));
}

TEST_F(LibraryActionsPipeline, TheOpenProjectIsRefusedByTheDeleteAction)
{
    // The record passed in is the open project's own, the one case the action has to turn down.
    const auto deletion
        = std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { proxy() });
    const VKTActionResultPtr result = VKTActions::performAction(*library, deletion);
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 267));
    // Still the one record, so the refusal came before anything was removed.
    EXPECT_EQ(records(), 1);
}

TEST_F(LibraryActionsPipeline, ADeletionIsSavedAndItsFoldersGo)
{
    VKTProjectProxy *doomed = create(u"Doomed"_s);
    ASSERT_TRUE(doomed);
    // Taken now, since the record cannot be asked once it is deleted.
    const QString folder = persistentFolder(doomed);
    const auto deletion
        = std::make_shared<VKTDeleteProjectsAction>(QList<VKTProjectProxy *> { doomed });
    ASSERT_TRUE(VKTActions::performAction(*library, deletion)->isSuccess());
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The folder must not linger under its renamed form either; checking the old path alone would
    // miss that.
    EXPECT_FALSE(QFileInfo::exists(folder + u" - Deleted"_s));
    // Only the open project's record is left of the two.
    EXPECT_EQ(records(), 1);
}

TEST_F(LibraryActionsPipeline, APasswordProtectedCopyTakesTheNewPassword)
{
    VKTProjectProxy *source = create(u"Secret"_s);
    ASSERT_TRUE(source);
    source->resetPassword(u"old"_s);
    // The password is saved before copying, so the action meets a source whose protection is
    // already in the store.
    ASSERT_TRUE(library->save());
    bool askedOnMain = false;
    // The closure writes to the local flag by reference, which works because the action runs to
    // its end inside this test.
    VKTDuplicateProjectAction::setPasswordPrompt(
        [&](const QUuid &, const QByteArray &hash) -> std::optional<QString> {
            askedOnMain = Platform::isMainThread();
            // The prompt must be given the source's hash: it matches the old password only
            // together with the source's UUID.
            EXPECT_TRUE(
                VKTProjectProxy::isValidProjectPasswordHash(hash, source->projectUUID(), u"old"_s));
            return u"new"_s;
        });
    const auto duplicate = std::make_shared<VKTDuplicateProjectAction>(source, u"Copy"_s);
    // Asks for completion rather than success, so a mixed result with a warning would pass as
    // well; the checks below decide whether the copy is right.
    ASSERT_TRUE(VKTActions::performAction(*library, duplicate)->hasCompleted());
    EXPECT_TRUE(askedOnMain);
    ASSERT_TRUE(duplicate->projectProxy());
    EXPECT_TRUE(duplicate->projectProxy()->checkPassword(u"new"_s));
    // The new password applies to the copy alone and must not reach the source.
    EXPECT_TRUE(source->checkPassword(u"old"_s));
}

TEST_F(LibraryActionsPipeline, AMemoTextIsStoredAsOneUndoStep)
{
    // The action gets its converter from this factory, so it has to be set before the action runs.
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<LibraryPipelineConverter>(); });
    const auto context = projectContext();
    VKTMemo *memo = nullptr;
    context->performAndWait([&] {
        memo = VKTMemo::insertInManagedObjectContext(context.get());
        memo->setName(u"Memo"_s);
        memo->setProject(
            dynamic_cast<VKTProject *>(Store::findFirst(*context, VKTProject::entityName())));
    });
    Platform::Error error;
    // Saves the new memo first, so that the update starts from a stored object and not from one
    // still pending.
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();

    const auto update = std::make_shared<VKTUpdateMemoAction>(memo, u"<p>t</p>"_s, u"t"_s);
    ASSERT_TRUE(VKTActions::performAction(controller, update)->isSuccess());
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Change Memo"_s);
    ASSERT_TRUE(memo->contentHandle());
    // The memo lives in the project's context but its content handle in the library's, so one
    // update has to write to both.
    EXPECT_EQ(memo->contentHandle()->managedObjectContext(), libraryContext().get());
    EXPECT_EQ(memo->plainText(), u"t"_s);
}

} // namespace
