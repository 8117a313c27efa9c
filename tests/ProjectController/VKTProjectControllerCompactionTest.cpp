// The media compaction of the close, in a temporary library: the temporary version that no
// document shows is folded away and the shown one kept before the save; an exported version
// becomes permanent instead; a compaction that fails leaves the project unsaved.

#include "ProjectControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTTextTransformationLog.h"
#include "Project/VKTUndoManager.h"

using namespace ProjectControllerTest;
using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

// Closes a saved project whose media form a chain of three versions and counts the media left in
// the store file. makeSavedChain builds and saves base, middle and current, with only current
// attached to a document; the tests then vary the log on middle or the exported UUIDs and call
// close(false). insertionLog supplies the serialized single insertion that lets a version be
// folded, while an empty log makes the folding fail. The results are read from the file through a
// separate read-only store, so they show what was written and not what the controller's context
// held.
QByteArray insertionLog(quint64 location)
{
    VKTTextTransformationLog log;
    log.pushTransformation(std::make_shared<VKTInsertTextTransformation>(location, 1));
    return log.data();
}

class ProjectCompactionTest : public ::testing::Test, public ProjectControllerFixture
{
protected:
    void SetUp() override
    {
        makeSavedProject(0);
        controller = open();
        // A fatal failure here makes GoogleTest skip the test body, so the tests use controller
        // without checking it again.
        ASSERT_TRUE(controller);
    }
    void TearDown() override
    {
        // The tests close the project themselves; this covers a test that an assertion ended
        // early. TearDown also runs after a failed SetUp, hence the null check.
        if (controller && !controller->isClosed())
            controller->closeImmediately();
    }

    // A permanent first version, a temporary one after it and the temporary version a document
    // shows, saved; \a middleLog is the "TRAN" data of the version in between.
    void makeSavedChain(const QByteArray &middleLog)
    {
        const auto context = controller->managedObjectContext();
        VKTUndoManager *undo = controller->undoManager();
        // Registration stays off until the pending changes have been processed below, so that
        // building the chain does not count as undoable editing of the session.
        undo->disableUndoRegistration();
        context->performAndWait([&] {
            auto *project = dynamic_cast<VKTProject *>(
                Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
            auto *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(1);
            document->setRendererType(VKTRendererTypeText);
            document->setProject(project);
            // base keeps the default of its temporary flag, unlike the other two; the expected
            // counts rely on it being permanent.
            base = VKTMedium::insertInManagedObjectContext(context.get());
            middle = VKTMedium::insertInManagedObjectContext(context.get());
            middle->setTemporaryValue(true);
            middle->setPredecessor(base);
            middle->setContentTransformationFromPredecessor(middleLog);
            current = VKTMedium::insertInManagedObjectContext(context.get());
            current->setTemporaryValue(true);
            current->setPredecessor(middle);
            // This log is valid in each test, so the log of middle alone decides whether the
            // compaction can succeed.
            current->setContentTransformationFromPredecessor(insertionLog(1));
            document->setMedium(current);
            context->processPendingChanges();
        });
        undo->enableUndoRegistration();
        middleUUID = middle->UUID();
        Error error;
        ASSERT_TRUE(controller->save(&error)) << error.debugDescription().toStdString();
        ASSERT_FALSE(controller->isEdited());
        ASSERT_EQ(mediaInStore(), 3);
    }
    // The media of the persistent copy; only the temporary ones with \a temporaryOnly.
    std::optional<qint64> mediaInStore(bool temporaryOnly = false) const
    {
        Platform::SQLiteStoreOptions options;
        // Counting must neither change nor create the store: a missing file has to show up as a
        // failure, not as a new store with 0 media.
        options.readOnly = true;
        options.createIfMissing = false;
        auto store = Platform::SQLiteStore::open(
            persistentStorePath(), VKTProjectModel::currentManagedObjectModel(), options);
        // An empty optional equals no number, so a store that cannot be opened fails the
        // comparisons with 3, 2 or 1.
        if (!store)
            return std::nullopt;
        Platform::FetchRequest request(VKTMedium::entityName());
        if (temporaryOnly)
            request.predicate = Platform::Predicate::equal(u"temporary"_s, true);
        return store->countForFetchRequest(request);
    }

    std::shared_ptr<VKTProjectController> controller;
    VKTMedium *base = nullptr;
    VKTMedium *middle = nullptr;
    VKTMedium *current = nullptr;
    QUuid middleUUID;
};

TEST_F(ProjectCompactionTest, TheCloseFoldsAwayTheVersionNoDocumentShowsBeforeSaving)
{
    makeSavedChain(insertionLog(0));

    EXPECT_TRUE(controller->close(false));

    // Of the 3 media saved, middle goes; base and current remain, and current is still the 1
    // temporary one.
    EXPECT_EQ(mediaInStore(), 2) << "the version in between is gone, the shown one kept";
    EXPECT_EQ(mediaInStore(true), 1);
}

TEST_F(ProjectCompactionTest, AnExportedVersionIsKeptAsPermanent)
{
    makeSavedChain(insertionLog(0));
    // The UUID has to be known before the close, which decides then whether middle is folded or
    // kept.
    controller->addExportedMediumUUIDs({ middleUUID });

    EXPECT_TRUE(controller->close(false));

    EXPECT_EQ(mediaInStore(), 3);
    EXPECT_EQ(mediaInStore(true), 1) << "only the shown version stays temporary";
}

TEST_F(ProjectCompactionTest, AFailedCompactionClosesWithoutSaving)
{
    // Without a log on middle there is nothing to fold it with, which is what makes the compaction
    // fail.
    makeSavedChain(QByteArray());
    // A change that counts no step: the ordinary close would save it.
    const auto context = controller->managedObjectContext();
    context->performAndWait(
        [&] { VKTTag::insertInManagedObjectContext(context.get())->setName(u"Unsaved"_s); });
    ASSERT_FALSE(controller->isEdited());
    Platform::CapturingDiagnosticsSink sink;

    EXPECT_TRUE(controller->close(false));

    EXPECT_EQ(mediaInStore(), 3);
    // Three media would also be found if the project had been saved without compaction; the absent
    // tag tells the two outcomes apart.
    EXPECT_EQ(tagsInStore(persistentStorePath()), 0) << "the project was not saved";
    bool logged = false;
    // Only the start of the message is compared, so whatever follows it may vary.
    for (const auto &line : sink.lines())
        logged = logged
            || line.message.startsWith(
                u"Error occurred: Missing transformation log for document"_s);
    EXPECT_TRUE(logged);
}

} // namespace
