// The library record synchronisation step against real stores: a table of project and record
// values (up to date, renamed, owner set and cleared, counts that differ or already match) with
// the values the record holds afterwards and whether the library context changed at all; a
// project without its record, a store without a project, a cancelled monitor.

#include "Library/VKTProjectLibrarySynchronizationAction.h"
#include "../ModelKit/ModelStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Opens two real SQLite stores in a temporary folder, one for the library with a single record and
// one for a project that names this record by its UUID. A test fills in values, runs the
// synchronisation action through the action context inside a progress monitor, and then reads the
// record. The table tests save both contexts first, so that pending changes in the library can
// come only from the action. The remaining tests cover counts, the two ways the data can be
// incomplete, and cancelling.
class SynchronizationStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = open(VKTLocalLibraryModel::currentManagedObjectModel(), u"Library.sqlite"_s);
        main = open(VKTProjectModel::currentManagedObjectModel(), u"Project.sqlite"_s);
        ASSERT_TRUE(library && main);
        // Ties the library context to the project's context. Both stores must be open by then,
        // which the line before makes sure of.
        VKTModel::setLibraryManagedObjectContext(main.get(), library);
        record = VKTProjectProxy::insertInManagedObjectContext(library.get());
        record->setUUID(QUuid::createUuid());
        project = VKTProject::insertInManagedObjectContext(main.get());
        // Project and record live in different stores, so this UUID is what joins them. It is read
        // from the record, which therefore needs its own UUID first.
        project->setProjectProxyUUID(record->UUID());
    }

    std::shared_ptr<VKTManagedObjectContext> open(const Platform::ObjectModel &model,
                                                  const QString &file)
    {
        return ModelKitTest::openStore(model, folder.filePath(file), coordinators);
    }

    // Saves both contexts, so that only what the step changes is pending afterwards.
    void saveBoth()
    {
        Platform::Error error;
        ASSERT_TRUE(main->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
    }

    // Without a monitor the action runs under a local one. The block has finished when
    // performBlock() returns, so the result it fills in through a reference can be returned right
    // after.
    VKTActionResultPtr synchronize(VKTProgressMonitor *monitor = nullptr)
    {
        actionContext.setProjectContext(main);
        actionContext.setLibraryContext(library);
        VKTActionResultPtr result;
        VKTProgressMonitor ownMonitor;
        (monitor ? monitor : &ownMonitor)->performBlock([&] {
            result = actionContext.performAction(
                std::make_shared<VKTProjectLibrarySynchronizationAction>());
        });
        return result;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed after the
    // contexts and coordinators below it are gone.
    QTemporaryDir folder;
    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> main;
    VKTProjectProxy *record = nullptr;
    VKTProject *project = nullptr;
    VKTActionContext actionContext;
};

struct SynchronizationCase
{
    // Used as the end of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    QString projectName;
    QString ownerName; // null: the project has no owner
    int documents;
    int tags;
    // This and the next three fields are what the record holds before the step; the project's own
    // values above are what it must hold afterwards.
    QString recordName;
    QString recordOwnerName;
    quint64 recordDocuments;
    quint64 recordTags;
    // Whether the library context has unsaved changes after the step.
    bool changes;
};

class SynchronizationTable : public SynchronizationStores,
                             public ::testing::WithParamInterface<SynchronizationCase>
{
};

TEST_P(SynchronizationTable, CopiesOnlyTheValuesThatDiffer)
{
    const SynchronizationCase &c = GetParam();
    project->setName(c.projectName);
    // A null name creates no user at all, which is not the same as an owner with an empty name.
    if (!c.ownerName.isNull()) {
        VKTUser *owner = VKTUser::insertInManagedObjectContext(main.get());
        owner->setName(c.ownerName);
        project->setOwner(owner);
    }
    for (int i = 0; i < c.documents; ++i)
        VKTDocument::insertInManagedObjectContext(main.get())->setName(u"Document %1"_s.arg(i));
    for (int i = 0; i < c.tags; ++i)
        VKTTag::insertInManagedObjectContext(main.get())->setName(u"Code %1"_s.arg(i));
    record->setName(c.recordName);
    record->setOwnerName(c.recordOwnerName);
    record->setNumberOfDocumentsValue(c.recordDocuments);
    record->setNumberOfTagsValue(c.recordTags);
    // No case creates quotations or memos, so zero already matches. Setting it here keeps these
    // two counts from causing a change in the cases that expect none.
    record->setNumberOfQuotationsValue(0);
    record->setNumberOfMemosValue(0);
    // The values just set would otherwise still be pending in the library, and the question about
    // changes would always be answered with yes.
    saveBoth();

    const VKTActionResultPtr result = synchronize();

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // For a record that is up to date this must be false, so the step may not leave a change
    // behind when the values already agree.
    EXPECT_EQ(library->hasChanges(), c.changes);
    EXPECT_EQ(record->name(), c.projectName);
    EXPECT_EQ(record->ownerName(), c.ownerName);
    // Qt treats a null and an empty string as equal, so the comparison above cannot tell a cleared
    // owner from an empty name. This line does.
    EXPECT_EQ(record->ownerName().isNull(), c.ownerName.isNull());
    EXPECT_EQ(record->numberOfDocumentsValue(), quint64(c.documents));
    EXPECT_EQ(record->numberOfTagsValue(), quint64(c.tags));
    EXPECT_EQ(record->numberOfQuotationsValue(), 0U);
    EXPECT_EQ(record->numberOfMemosValue(), 0U);
    // The action name is set even in the cases where nothing had to be copied.
    EXPECT_EQ(actionContext.undoActionName(), u"Synchronize Project Library"_s);
}

// ThreeDocumentsOthersMatch starts from 0 documents and 2 tags and must end with 3 and 2, so one
// count differs while the other already fits. FewerCodes goes from 5 down to 1, which shows that a
// count is replaced and not added to or only raised.
INSTANTIATE_TEST_SUITE_P(
    Records, SynchronizationTable,
    ::testing::Values(SynchronizationCase { "UpToDate", u"Study"_s, QString(), 2, 1, u"Study"_s,
                                            QString(), 2, 1, false },
                      SynchronizationCase { "UpToDateWithOwner", u"Study"_s, u"Ann"_s, 0, 0,
                                            u"Study"_s, u"Ann"_s, 0, 0, false },
                      SynchronizationCase { "Renamed", u"Second study"_s, QString(), 0, 0,
                                            u"Study"_s, QString(), 0, 0, true },
                      SynchronizationCase { "OwnerSet", u"Study"_s, u"Ann"_s, 0, 0, u"Study"_s,
                                            QString(), 0, 0, true },
                      SynchronizationCase { "OwnerCleared", u"Study"_s, QString(), 0, 0, u"Study"_s,
                                            u"Ann"_s, 0, 0, true },
                      SynchronizationCase { "ThreeDocumentsOthersMatch", u"Study"_s, QString(), 3,
                                            2, u"Study"_s, QString(), 0, 2, true },
                      SynchronizationCase { "FewerCodes", u"Study"_s, QString(), 0, 1, u"Study"_s,
                                            QString(), 0, 5, true }),
    [](const ::testing::TestParamInfo<SynchronizationCase> &info) { return info.param.name; });

TEST_F(SynchronizationStores, CountsQuotationsAndMemos)
{
    project->setName(u"Study"_s);
    // Nothing is saved in this test, so the step has to count objects that exist only in the
    // context and not yet in the store.
    VKTQuotation::insertInManagedObjectContext(main.get());
    VKTQuotation::insertInManagedObjectContext(main.get());
    VKTMemo::insertInManagedObjectContext(main.get());
    const VKTActionResultPtr result = synchronize();
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(record->numberOfQuotationsValue(), 2U);
    EXPECT_EQ(record->numberOfMemosValue(), 1U);
}

TEST_F(SynchronizationStores, ProjectWithoutItsRecordFailsWith132)
{
    // A new UUID that no record carries. The old record is still in the library, so the step must
    // look for the matching one and not take whichever it finds.
    project->setProjectProxyUUID(QUuid::createUuid());
    const VKTActionResultPtr result = synchronize();
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 132);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Missing project proxy. Project data seems to be corrupted. (Error code: 132)"_s);
}

TEST_F(SynchronizationStores, StoreWithoutProjectFailsWith133)
{
    main->deleteObject(project);
    // Makes the context process the deletion before the step looks for the project; the deletion
    // itself is not saved.
    main->processPendingChanges();
    const VKTActionResultPtr result = synchronize();
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 133);
    EXPECT_EQ(
        result->error().localizedDescription(),
        u"Missing project information. Project data seems to be corrupted. (Error code: 133)"_s);
}

TEST_F(SynchronizationStores, CancelledMonitorCancels)
{
    project->setName(u"Study"_s);
    VKTProgressMonitor monitor;
    // Cancelled before the step starts. Project and record are both in place, so neither of the
    // two failures above can be the reason it ends.
    monitor.cancel();
    const VKTActionResultPtr result = synchronize(&monitor);
    // Cancelling is a result of its own, asked for separately from success and failure.
    EXPECT_TRUE(result->isCancelled());
}

} // namespace
