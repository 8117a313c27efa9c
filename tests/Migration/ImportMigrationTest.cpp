// The migration of an imported project: which registered numbers run for a file's start number,
// in which order and with which numbers, the continuous block, the progress task and its names,
// what ends a run, and the migration made from an exchange file's creator.

#include "Migration/VKTProjectImportMigrationAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The units of every task begun and every task name set.
class ImportMonitor : public VKTProgressMonitor
{
public:
    ImportMonitor()
    {
        // Appends each announced name as it comes, with repeats and empty ones; names() thins them
        // out. The observer can be told on the monitor's own queue, so names() first calls
        // taskName() to wait for it before it reads m_names.
        addObserver([this](Property property) {
            if (property == Property::TaskName)
                m_names.append(taskName());
        });
    }
    void beginTask(quint64 units) override
    {
        // Recorded before the base class acts on it, so begun keeps the order of the calls, nested
        // tasks included. A run that begins no task leaves the list empty, which the cases with
        // nothing pending rely on.
        begun.append(units);
        VKTProgressMonitor::beginTask(units);
    }
    // Each name once where it is told again (a task's end tells the name anew).
    QStringList names() const
    {
        (void)taskName();
        QStringList names;
        // Drops empty names and neighbouring repeats only: A, A, B, A gives A, B, A, and an empty
        // name between two equal ones does not split them.
        for (const QString &name : m_names) {
            if (!name.isEmpty() && (names.isEmpty() || names.last() != name))
                names.append(name);
        }
        return names;
    }
    QList<quint64> begun;

private:
    QStringList m_names;
};

class ImportMigration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Symbolic links in the temporary path are resolved, and the files root is a folder below
        // it that does not exist yet.
        const QString root = QDir(m_folder.path()).canonicalPath() + u"/Files"_s;
        // Must come before applicationDataURL() is asked for, as this default is what points the
        // shared resource manager into the temporary folder.
        Platform::UserDefaults::standardUserDefaults().setObject(
            root, VKTResourceManager::applicationFilesPathDefaultsKey());
        // The data folder has to be there: without it a run calls no block at all, as the "no data
        // folder" case shows.
        ASSERT_TRUE(QDir().mkpath(
            VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile()));
    }
    void TearDown() override
    {
        // The resource manager is shared by the whole process, so its location is reset before the
        // fixture's temporary folder goes away.
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    QTemporaryDir m_folder;
};

// The table's numbers with steps; a block records "<number>:<start>/<previous>[ mac]" and fails
// at \a failAt.
struct Recorder
{
    QStringList calls;
    // 0 means no failure, as no block is registered under that number.
    quint64 failAt = 0;
    VKTImportMigrationBlock block(const QString &name)
    {
        // The block keeps a pointer to this recorder and its own copy of the name, so the recorder
        // must outlive the action that holds the block. The tests declare it before the action for
        // that reason.
        return [this, name](quint64 start, quint64 previous, bool mac, VKTActionContext &) {
            // Start 1002 with 1002 reached gives "1004:1002/1002" for the block of 1004; on a Mac
            // import " mac" follows.
            calls.append(
                u"%1:%2/%3%4"_s.arg(name).arg(start).arg(previous).arg(mac ? u" mac"_s : u""_s));
            // Checked after the call is recorded, so the failing number is itself the last entry
            // of calls.
            if (name == QString::number(failAt))
                return VKTActionResult::failureWithError(
                    Platform::Error::make(u"Test"_s, 1, u"step failed"_s));
            return VKTActionResult::success();
        };
    }
};

// Kept in ascending order, as it is compared directly with the sorted keys of the action's map. 14
// of the numbers lie above 282, which is where the counts in the cases come from.
const QList<quint64> TableNumbers = { 95,  121, 140, 141, 156, 164, 177, 184, 263,  283,  421, 432,
                                      446, 465, 467, 485, 526, 547, 548, 560, 1001, 1002, 1004 };

TEST_F(ImportMigration, PendingNumbersRunInOrderThenTheContinuousBlock)
{
    struct Case
    {
        const char *name;
        quint64 start;
        bool mac;
        quint64 failAt;
        bool noDataFolder;
        QStringList calls;
        // The units of each task begun: one for each pending number and one for the continuous
        // block.
        QList<quint64> tasks;
        QStringList names;
        bool failed;
    };
    QStringList from282;
    QStringList names282;
    const QList<quint64> after282
        = { 283, 421, 432, 446, 465, 467, 485, 526, 547, 548, 560, 1001, 1002, 1004 };
    quint64 previous = 282;
    for (qsizetype i = 0; i < after282.size(); ++i) {
        // The start number stays the same for every block while the previous number moves along:
        // "283:282/282", then "421:282/283", up to "1004:282/1002".
        from282.append(u"%1:282/%2"_s.arg(after282.at(i)).arg(previous));
        // The count in the name covers the 14 numbers only. The continuous block has a unit in the
        // task, making 15, but no name of its own.
        names282.append(u"Migrating data (%1/14)… this may take a minute"_s.arg(i + 1));
        previous = after282.at(i);
    }
    from282.append(u"continuous:282/1004"_s);
    // With nothing pending the continuous block still runs, without a task, and is given 1005 as
    // the previous number even when the start is 1004. A single pending number gets a name without
    // a count. Start 300 leaves 283 out, so 13 numbers are pending and the task has 14 units; the
    // failure at 421 then keeps the later numbers and the continuous block from running.
    const Case cases[] = {
        { "current", 1005, false, 0, false, { u"continuous:1005/1005"_s }, {}, {}, false },
        { "nothing pending",
          1004,
          true,
          0,
          false,
          { u"continuous:1004/1005 mac"_s },
          {},
          {},
          false },
        { "282", 282, false, 0, false, from282, { 15 }, names282, false },
        { "one pending",
          1002,
          false,
          0,
          false,
          { u"1004:1002/1002"_s, u"continuous:1002/1004"_s },
          { 2 },
          { u"Migrating data… this may take a minute"_s },
          false },
        { "failure at 421",
          300,
          false,
          421,
          false,
          { u"421:300/300"_s },
          { 14 },
          { u"Migrating data (1/13)… this may take a minute"_s },
          true },
        { "no data folder", 282, false, 0, true, {}, {}, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString data
            = VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile();
        // Both branches are needed, as the cases share one fixture: a case that wants the folder
        // makes it again if an earlier one removed it.
        if (c.noDataFolder)
            QDir(data).removeRecursively();
        else
            QDir().mkpath(data);
        Recorder recorder;
        recorder.failAt = c.failAt;
        VKTAbstractProjectImportMigrationAction action(c.start, c.mac);
        // Every number is registered whatever the start, so that the choice of the pending ones is
        // left to the action under test.
        for (quint64 number : TableNumbers)
            action.addProjectMigrationToMigrationNumber(number,
                                                        recorder.block(QString::number(number)));
        action.setContinuousProjectMigration(recorder.block(u"continuous"_s));
        ImportMonitor monitor;
        VKTActionResultPtr result;
        // The context is made and used inside performBlock, so that the run reports to this
        // monitor. The result is carried out by reference and read once the block has returned.
        monitor.performBlock([&] {
            VKTActionContext context;
            result = action.performWithContext(context);
        });
        // A missing data folder is not a failure: the run ends without a call, a task or a name.
        EXPECT_EQ(result->isFailure(), c.failed);
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(monitor.begun, c.tasks);
        EXPECT_EQ(monitor.names(), c.names);
    }
}

TEST_F(ImportMigration, DataNewerThanTheApplicationAreRefused)
{
    Recorder recorder;
    // 1006 is one above 1005, the number the cases above treat as current.
    VKTAbstractProjectImportMigrationAction action(1006, false);
    action.setContinuousProjectMigration(recorder.block(u"continuous"_s));
    VKTActionContext context;
    const VKTActionResultPtr result = action.performWithContext(context);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), VKTErrorCodeLibraryNotMigrated);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Data is newer than application. (Error code: 138)"_s);
    // The refusal comes before the continuous block, which otherwise runs even with nothing
    // pending.
    EXPECT_TRUE(recorder.calls.isEmpty());
    // An empty block is refused and leaves 5 free, so the next line can register it; a second
    // block for the same number then throws.
    EXPECT_ANY_THROW(action.addProjectMigrationToMigrationNumber(5, {}));
    action.addProjectMigrationToMigrationNumber(5, recorder.block(u"5"_s));
    EXPECT_ANY_THROW(action.addProjectMigrationToMigrationNumber(5, recorder.block(u"5"_s)));
}

// The table's blocks and continuous block are registered; the creator gives the start number
// and the Mac flag, or no migration with the table's error.
TEST_F(ImportMigration, TheMigrationOfAFileComesFromItsCreator)
{
    const VKTProjectImportMigrationAction action(282, false);
    EXPECT_EQ(action.projectMigrations().keys(), TableNumbers);
    EXPECT_TRUE(action.hasContinuousProjectMigration());

    struct Case
    {
        qint64 platform;
        quint64 major, minor, revision;
        quint64 start; // 0: none
        bool mac;
        QString error;
    };
    // The start number depends on platform and version together: 7.5.0 on platform 2 and 2.0.0 on
    // platform 3 both start at 282. Platform 1 alone sets the Mac flag. The last three rows share
    // one error code, so the text is what tells an unsupported version from an unknown platform.
    const Case cases[] = {
        { 1, 1, 0, 25, 100, true, {} },
        { 2, 7, 5, 0, 282, false, {} },
        { 2, 8, 1, 0, 486, false, {} },
        { 3, 2, 0, 0, 282, false, {} },
        { 2, 8, 5, 0, 0, false, u"Unsupported version \"Tavrel 8.5.0\" (Error code: 138)"_s },
        { 0, 8, 4, 4, 0, false, u"Unknown creatorPlatform"_s },
        { 6, 8, 4, 4, 0, false, u"Unknown creatorPlatform"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u"%1 %2.%3.%4"_s.arg(c.platform)
                         .arg(c.major)
                         .arg(c.minor)
                         .arg(c.revision)
                         .toStdString());
        Platform::Error error;
        const auto migration = VKTProjectImportMigrationAction::makeWithCreatorInfo(
            c.platform, VKTHPRXCreatorInfo(u"Tavrel"_s, c.major, c.minor, c.revision), &error);
        // Both the missing migration and the filled-in error are checked, as the caller learns the
        // reason only through the error.
        if (c.start == 0) {
            EXPECT_FALSE(migration);
            EXPECT_EQ(error.code(), VKTErrorCodeLibraryNotMigrated);
            EXPECT_EQ(error.localizedDescription(), c.error);
            continue;
        }
        // Ends the test here on a null migration, which the next lines would dereference.
        ASSERT_TRUE(migration) << error.debugDescription().toStdString();
        EXPECT_EQ(migration->startMigrationNumber(), c.start);
        EXPECT_EQ(migration->isMacImport(), c.mac);
    }
}

} // namespace
