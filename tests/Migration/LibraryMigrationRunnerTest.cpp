// The library migration runner on data folders the builder writes: what runs at each pending
// number, what the data folder and its records hold after a completed, a failed and a cancelled
// run, the copy the steps work on (contents hard-linked, never changed in place) and the data
// that are refused.

#include "Migration/VKTLibraryMigrationAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "LegacyLibraryBuilder.h"
#include "Migration/VKTMigrationManager.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Shell/VKTApplicationVersion.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
namespace Builder = LegacyLibraryBuilder;

namespace {

// Records the task names and units the run gives its monitor; cancels on request.
class RunnerMonitor : public VKTProgressMonitor
{
public:
    RunnerMonitor()
    {
        // Told on the monitor's queue; read once taskNames() has waited for it.
        addObserver([this](Property property) {
            const QString name = taskName();
            if (property == Property::TaskName && name.startsWith(u"Migrating data"_s)
                && !m_dataTaskNames.contains(name))
                m_dataTaskNames.append(name);
        });
    }
    QStringList dataTaskNames() const
    {
        (void)taskName();
        return m_dataTaskNames;
    }
    void beginTask(quint64 units) override
    {
        if (++depth == 1)
            outerUnits = units;
        VKTProgressMonitor::beginTask(units);
    }
    void updateTask(quint64 units) override
    {
        if (depth == 1)
            outerDone += units;
        VKTProgressMonitor::updateTask(units);
    }
    void endTask() override
    {
        --depth;
        VKTProgressMonitor::endTask();
    }
    int depth = 0;
    quint64 outerUnits = 0;
    quint64 outerDone = 0;

private:
    QStringList m_dataTaskNames;
};

class LibraryMigrationRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_root = QDir(m_folder.path()).canonicalPath() + u"/Files"_s;
        Platform::UserDefaults::standardUserDefaults().setObject(
            m_root, VKTResourceManager::applicationFilesPathDefaultsKey());
        VKTApplicationVersion::setMigrationNumberForModelVersionHook([](quint64 version) {
            return VKTMigrationManager::defaultManager().migrationNumberForModelVersion(version);
        });
    }
    void TearDown() override
    {
        VKTApplicationVersion::setMigrationNumberForModelVersionHook(nullptr);
        resources().resetApplicationFilesLocation();
    }
    static VKTResourceManager &resources() { return VKTResourceManager::sharedResourceManager(); }
    static QUrl data() { return resources().applicationDataURL(); }
    static QString path(const QUrl &url) { return QDir::cleanPath(url.toLocalFile()); }
    QString file(const QString &relative) const { return m_root + u'/' + relative; }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QByteArray records() const
    {
        return read(file(u"Data/Version.txt"_s)) + "/" + read(file(u"Version.txt"_s));
    }

    Builder::Library build(const Builder::Options &options)
    {
        m_library = Builder::build(data(), options);
        return m_library;
    }

    VKTActionResultPtr run(VKTAbstractLibraryMigrationAction &action, RunnerMonitor &monitor)
    {
        VKTActionResultPtr result;
        monitor.performBlock([&] {
            VKTActionContext context;
            result = context.performAction(std::shared_ptr<VKTAction>(&action, [](VKTAction *) {}));
        });
        return result;
    }

    // A project block that adds a user named "<tag> <number>" to the copy it is given and
    // records which copy it ran on; \a failOn ("<index> working|persistent") fails there.
    VKTProjectMigrationBlock addingUser(const QString &tag, QString failOn = {})
    {
        return [this, tag, failOn](quint64, quint64 reached, const QUuid &uuid, bool workingCopy,
                                   VKTActionContext &context) -> VKTActionResultPtr {
            const QString copy = u"%1 %2"_s.arg(m_library.projects.indexOf(uuid))
                                     .arg(workingCopy ? u"working"_s : u"persistent"_s);
            m_ran.append(u"%1 %2 from %3"_s.arg(tag, copy).arg(reached));
            VKTUser *user = VKTUser::insertInManagedObjectContext(context.projectContext().get());
            user->setName(tag);
            if (copy == failOn)
                return VKTActionResult::failureWithError(Platform::Error(u"Test"_s, 5));
            return VKTActionResult::success();
        };
    }

    QTemporaryDir m_folder;
    QString m_root;
    Builder::Library m_library;
    QStringList m_ran;
};

TEST_F(LibraryMigrationRunner, NothingToDoLeavesTheDataAsTheyAre)
{
    struct Case
    {
        const char *name;
        std::optional<quint64> record; // none: no data folder
        bool leftoverMigration;
        bool withoutLibraryStore = false;
    };
    for (const Case &c :
         { Case { "NoData", std::nullopt, true }, Case { "Current", 1005, true },
           Case { "NothingAt1005", 1004, true }, Case { "NoLibraryStore", 1001, false, true } }) {
        SCOPED_TRACE(c.name);
        QDir(m_root).removeRecursively();
        if (c.record)
            build({ .migrationNumber = c.record });
        if (c.withoutLibraryStore)
            ASSERT_TRUE(FS::removeItem(file(u"Data/Library"_s)));
        if (c.leftoverMigration) {
            ASSERT_TRUE(QDir().mkpath(file(u"Migration/Library"_s)));
            ASSERT_TRUE(QDir().mkpath(file(u".MigrationRead-AbC123/x"_s)));
        }
        const auto before = Builder::filesBelow(path(data()));
        VKTLibraryMigrationAction action;
        RunnerMonitor monitor;
        EXPECT_TRUE(run(action, monitor)->isUnchanged());
        EXPECT_EQ(Builder::filesBelow(path(data())), before);
        // A leftover copy goes at every run, also with nothing pending.
        EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
        EXPECT_FALSE(FS::exists(file(u".MigrationRead-AbC123"_s)));
        EXPECT_EQ(monitor.outerUnits, 0u);
    }
}

TEST_F(LibraryMigrationRunner, NewerDataAreRefusedUntouched)
{
    build({ .migrationNumber = 1006 });
    const auto before = Builder::filesBelow(path(data()));
    VKTLibraryMigrationAction action;
    RunnerMonitor monitor;
    const VKTActionResultPtr result = run(action, monitor);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 138);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Data is newer than application. (Error code: 138)"_s);
    EXPECT_EQ(Builder::filesBelow(path(data())), before);
}

TEST_F(LibraryMigrationRunner, EveryPendingNumberIsBuiltAndTakesThePlaceOfTheData)
{
    const Builder::Library library
        = build({ .migrationNumber = 1001, .projectNames = { u"One"_s, u"Two"_s } });
    const auto contentsBefore = Builder::filesBelow(file(u"Data/Contents"_s));
    VKTAbstractLibraryMigrationAction action;
    action.addProjectMigrationToMigrationNumber(1002, addingUser(u"at1002"_s));
    action.addProjectMigrationToMigrationNumber(1004, addingUser(u"at1004"_s));
    action.addProjectMigrationToMigrationNumber(1000, addingUser(u"old"_s));
    RunnerMonitor monitor;
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(run(action, monitor)->isSuccess());

    EXPECT_EQ(
        m_ran,
        (QStringList { u"at1002 0 persistent from 1001"_s, u"at1002 0 working from 1001"_s,
                       u"at1002 1 persistent from 1001"_s, u"at1002 1 working from 1001"_s,
                       u"at1004 0 persistent from 1002"_s, u"at1004 0 working from 1002"_s,
                       u"at1004 1 persistent from 1002"_s, u"at1004 1 working from 1002"_s }));
    // Both copies of every project carry both numbers' changes, saved into "Data".
    EXPECT_EQ(Builder::userNames(data(), library.projects.at(1), false),
              (QStringList { u"Two"_s, u"at1002"_s, u"at1004"_s }));
    EXPECT_EQ(Builder::userNames(data(), library.projects.at(0), true),
              (QStringList { u"One (working)"_s, u"at1002"_s, u"at1004"_s }));
    EXPECT_EQ(records(), "1004/1004");
    EXPECT_EQ(Builder::filesBelow(file(u"Data/Contents"_s)), contentsBefore);
    EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
    // The library store the steps ran beside is saved and shut down: no working copy of it.
    EXPECT_FALSE(FS::exists(path(resources().libraryWorkingCopyURLWithDataURL(data()))));
    EXPECT_EQ(monitor.outerUnits, 8u);
    EXPECT_EQ(monitor.outerDone, 8u);
    EXPECT_EQ(monitor.depth, 0);
    EXPECT_EQ(monitor.dataTaskNames(),
              (QStringList { u"Migrating data (1/2)… this may take a minute"_s,
                             u"Migrating data (2/2)… this may take a minute"_s }));
    QStringList lines;
    for (const auto &line : sink.lines())
        lines.append(line.message);
    EXPECT_TRUE(lines.contains(u"Pending migrations: (1002, 1004)"_s));
    EXPECT_TRUE(lines.contains(u"Migrating working copy of project \"Two\""_s));
}

TEST_F(LibraryMigrationRunner, AFailureOnTheSecondProjectsWorkingCopyKeepsTheDataAtTheirNumber)
{
    const Builder::Library library
        = build({ .migrationNumber = 1001,
                  .projectNames = { u"One"_s, u"Two"_s },
                  .contents = { { u"A1.txt"_s, "interview" }, { u"B2.pdf"_s, "pdf bytes" } } });
    const auto before = Builder::filesBelow(path(data()));
    VKTAbstractLibraryMigrationAction action;
    action.addProjectMigrationToMigrationNumber(1004, addingUser(u"at1004"_s, u"1 working"_s));
    RunnerMonitor monitor;
    EXPECT_TRUE(run(action, monitor)->isFailure());
    EXPECT_EQ(m_ran.size(), 4);
    EXPECT_EQ(Builder::filesBelow(path(data())), before);
    EXPECT_EQ(records(), "1001/<missing>");
    // The copy is gone with its links: every content file has its one name again.
    EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
    for (const QString &name : { u"A1.txt"_s, u"B2.pdf"_s })
        EXPECT_EQ(FS::attributes(file(u"Data/Contents/"_s + name))->linkCount, 1u)
            << name.toStdString();
    EXPECT_EQ(monitor.depth, 0);
}

TEST_F(LibraryMigrationRunner, ContentsAreLinkedIntoTheCopyNeverChangedInPlace)
{
    build({ .migrationNumber = 1001 });
    const QString contents = file(u"Data/Contents/A1.txt"_s);
    const auto inode = FS::attributes(contents)->inode;
    VKTAbstractLibraryMigrationAction action;
    quint64 linkCount = 0;
    QByteArray seen;
    action.addProjectMigrationToMigrationNumber(
        1004, [&](quint64, quint64, const QUuid &, bool, VKTActionContext &) {
            // While the steps run, the copy's file is the data's file.
            linkCount = FS::attributes(file(u"Migration/Contents/A1.txt"_s))->linkCount;
            seen = read(file(u"Migration/Contents/A1.txt"_s));
            return VKTActionResult::unchanged();
        });
    RunnerMonitor monitor;
    EXPECT_TRUE(run(action, monitor)->hasCompleted());
    EXPECT_EQ(monitor.dataTaskNames(), QStringList { u"Migrating data… this may take a minute"_s });
    EXPECT_EQ(linkCount, 2u);
    EXPECT_EQ(seen, "first interview");
    EXPECT_EQ(FS::attributes(contents)->inode, inode);
    EXPECT_EQ(FS::attributes(contents)->linkCount, 1u);
    EXPECT_EQ(records(), "1004/1004");
}

TEST_F(LibraryMigrationRunner, LibraryWithoutContentsGetsAnEmptyFolder)
{
    build({ .migrationNumber = 1001, .withoutContents = true });
    VKTAbstractLibraryMigrationAction action;
    action.addProjectMigrationToMigrationNumber(1004, addingUser(u"at1004"_s));
    RunnerMonitor monitor;
    EXPECT_TRUE(run(action, monitor)->isSuccess());
    EXPECT_TRUE(FS::isDirectory(file(u"Data/Contents"_s)));
    EXPECT_TRUE(QFileInfo(file(u"Data/Library/Library.sqlite"_s)).isFile());
    EXPECT_EQ(records(), "1004/1004");
}

TEST_F(LibraryMigrationRunner, ACopyWithoutItsLibraryStoreNeverReplacesTheData)
{
    build({ .migrationNumber = 1001 });
    const auto before = Builder::filesBelow(path(data()));
    VKTAbstractLibraryMigrationAction action;
    // A library part that builds a copy without the library store.
    action.addLibraryMigrationToMigrationNumber(1004, [&](quint64, quint64, VKTActionContext &) {
        EXPECT_TRUE(QDir().mkpath(file(u"Migration/Projects"_s)));
        return VKTActionResult::success();
    });
    RunnerMonitor monitor;
    const VKTActionResultPtr result = run(action, monitor);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 138);
    EXPECT_EQ(Builder::filesBelow(path(data())), before);
    EXPECT_EQ(records(), "1001/<missing>");
}

TEST_F(LibraryMigrationRunner, MissingCopiesAreSkippedAndCancellingKeepsTheLastNumber)
{
    const Builder::Library library
        = build({ .migrationNumber = 1001, .projectNames = { u"One"_s, u"Two"_s } });
    // The first project lost its persistent copy: its working copy is still worked on.
    ASSERT_TRUE(FS::removeItem(
        path(resources().projectPersistentURLForUUID(library.projects.at(0), data()))));
    VKTAbstractLibraryMigrationAction action;
    action.addProjectMigrationToMigrationNumber(1002, addingUser(u"at1002"_s));
    RunnerMonitor *current = nullptr;
    action.addProjectMigrationToMigrationNumber(
        1004, [&](quint64, quint64, const QUuid &, bool, VKTActionContext &) {
            current->cancel();
            return VKTActionResult::success();
        });
    RunnerMonitor monitor;
    current = &monitor;
    EXPECT_TRUE(run(action, monitor)->isCancelled());
    EXPECT_EQ(m_ran,
              (QStringList { u"at1002 0 working from 1001"_s, u"at1002 1 persistent from 1001"_s,
                             u"at1002 1 working from 1001"_s }));
    EXPECT_EQ(records(), "1002/1002");
    EXPECT_EQ(Builder::userNames(data(), library.projects.at(0), true),
              (QStringList { u"One (working)"_s, u"at1002"_s }));
    EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
    EXPECT_EQ(monitor.depth, 0);
}

TEST_F(LibraryMigrationRunner, ModelMigrationsStartFromTheLibrarysModelVersion)
{
    struct Case
    {
        const char *name;
        QString libraryIdentifier;
        QString projectIdentifier;
        QString line; // empty: the migration completes
        bool hotJournal;
    };
    // 7 to 8 on a library at 6: refused. A project store at another version than the library's
    // is not the source model's. A library store with a hot journal is read through a copy,
    // never opened in "Data".
    for (const Case &c : { Case { "LibraryAt6", u"6"_s, u"7"_s,
                                  u"Unexpected model version (expected 7 for 275): 6"_s, false },
                           Case { "ProjectsAt10", u"7"_s, u"10"_s,
                                  u"Source model (7) is not compatible with store: "_s, false },
                           Case { "LibraryAt7", u"7"_s, u"7"_s, QString(), false },
                           Case { "HotJournal", u"7"_s, u"7"_s, QString(), true } }) {
        SCOPED_TRACE(c.name);
        QDir(m_root).removeRecursively();
        build({ .migrationNumber = 275,
                .libraryIdentifier = c.libraryIdentifier,
                .projectIdentifier = c.projectIdentifier });
        if (c.hotJournal)
            Builder::leaveHotJournal(file(u"Data/Library/Library.sqlite"_s), "");
        const auto before = Builder::filesBelow(path(data()));
        VKTAbstractLibraryMigrationAction action;
        action.addLibraryMigrationToMigrationNumber(299, 7, 8);
        Platform::CapturingDiagnosticsSink sink;
        RunnerMonitor monitor;
        const VKTActionResultPtr result = run(action, monitor);
        QStringList lines;
        for (const auto &line : sink.lines())
            lines.append(line.message);
        if (c.line.isEmpty()) {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(records(), "299/299");
            const auto metadata = Platform::SQLiteStore::metadataForStoreAtPath(
                file(u"Data/Library/Library.sqlite"_s));
            ASSERT_TRUE(metadata);
            EXPECT_EQ(metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList(),
                      QStringList { u"8"_s });
            EXPECT_FALSE(FS::exists(file(u"Data/Library/Library.sqlite-journal"_s)));
            continue;
        }
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Migration of project library failed. (Error code: 138)"_s);
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
            return line.startsWith(c.line);
        })) << lines.join(u'\n').toStdString();
        EXPECT_EQ(Builder::filesBelow(path(data())), before);
    }
}

TEST_F(LibraryMigrationRunner, TheTableRegistersItsWorkOnTheLibraryMigration)
{
    VKTLibraryMigrationAction action;
    EXPECT_EQ(action.libraryMigrations().keys(),
              (QList<quint64> { 66, 79, 95, 140, 164, 275, 299, 421, 465, 481, 485, 526, 1001 }));
    EXPECT_EQ(action.projectMigrations().keys(),
              (QList<quint64> { 95,  121, 140, 141, 156, 164, 177, 184, 263,  283,  421, 432,
                                446, 465, 467, 485, 526, 547, 548, 560, 1001, 1002, 1004 }));
    EXPECT_ANY_THROW(action.addProjectMigrationToMigrationNumber(
        1004, [](quint64, quint64, const QUuid &, bool, VKTActionContext &) {
            return VKTActionResult::unchanged();
        }));

    // Data at 1001 run the real steps of 1002 and 1004 on both copies of the project.
    build({ .migrationNumber = 1001 });
    RunnerMonitor monitor;
    EXPECT_TRUE(run(action, monitor)->hasCompleted());
    EXPECT_EQ(records(), "1004/1004");
}

// A failure at every occurrence of every step of the copies, the record's write and the
// replacement (with and without the exchange), as a kill there would leave it: "Data" holds one
// completed number, with the changes of exactly the numbers its record names, no copy is left,
// and the next run completes.
TEST_F(LibraryMigrationRunner, AFailureAtAnyFileStepLeavesDataAtOneNumber)
{
    using Step = FS::FaultStep;
    const auto makeAction = [this] {
        auto action = std::make_unique<VKTAbstractLibraryMigrationAction>();
        action->addProjectMigrationToMigrationNumber(1002, addingUser(u"at1002"_s));
        action->addProjectMigrationToMigrationNumber(1004, addingUser(u"at1004"_s));
        return action;
    };
    for (const bool withExchange : { true, false }) {
        for (const Step step : FS::allFaultSteps) {
            // Until the step does not come that often: the copies of both numbers, their
            // records and replacements, the older-layout record of each.
            for (int occurrence = 1;; ++occurrence) {
                SCOPED_TRACE(u"%1 #%2%3"_s.arg(FS::faultStepName(step))
                                 .arg(occurrence)
                                 .arg(withExchange ? QString() : u" (renames)"_s)
                                 .toStdString());
                QDir(m_root).removeRecursively();
                const Builder::Library library = build({ .migrationNumber = 1001 });
                int seen = 0;
                bool failed = false;
                {
                    const FS::ScopedFaultHook hook([&](Step at, const QString &) {
                        if (at == Step::ExchangeItems && !withExchange)
                            return EINVAL;
                        return at == step && ++seen == occurrence ? EIO : 0;
                    });
                    const auto action = makeAction();
                    RunnerMonitor monitor;
                    failed = run(*action, monitor)->hasNotCompleted();
                }
                if (seen < occurrence)
                    break; // the step does not come that often
                // Recovered as the launch recovers, then as the data reader sees it.
                FS::recoverInterruptedReplacement(path(data()));
                const QByteArray record = read(file(u"Data/Version.txt"_s));
                ASSERT_TRUE(record == "1001" || record == "1002" || record == "1004")
                    << record.toStdString();
                QStringList expected { u"Interviews"_s };
                if (record.toInt() >= 1002)
                    expected.append(u"at1002"_s);
                if (record.toInt() >= 1004)
                    expected.append(u"at1004"_s);
                EXPECT_EQ(Builder::userNames(data(), library.projects.first(), false), expected);
                EXPECT_TRUE(QFileInfo(file(u"Data/Library/Library.sqlite"_s)).isFile());
                // A failed run takes its copy with it (the contents' links with it); a run whose
                // removal of the replaced data failed leaves them there for the next run.
                if (failed)
                    EXPECT_FALSE(FS::exists(file(u"Migration"_s)));

                m_ran.clear();
                const auto again = makeAction();
                RunnerMonitor monitor;
                EXPECT_TRUE(run(*again, monitor)->hasCompleted());
                // The older-layout record goes missing only when its copy failed after the last
                // number had taken the place of "Data": the launch's version step writes it.
                EXPECT_EQ(records(),
                          record == "1004" && !FS::exists(file(u"Version.txt"_s))
                              ? QByteArray("1004/<missing>")
                              : QByteArray("1004/1004"));
                EXPECT_EQ(Builder::userNames(data(), library.projects.first(), true),
                          (QStringList { u"Interviews (working)"_s, u"at1002"_s, u"at1004"_s }));
                EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
            }
        }
    }
}

// Locked files below "Data" (hidden, or content files) are unlocked before the first number;
// a link out of "Data" is neither followed nor unlocked.
TEST_F(LibraryMigrationRunner, LockedFilesAreUnlockedAndLinksAreNotFollowed)
{
    const Builder::Library library = build({ .migrationNumber = 1001 });
    const QString hidden
        = path(resources().projectPersistentURLForUUID(library.projects.first(), data()))
        + u"/.hidden"_s;
    QFile(hidden).open(QIODevice::WriteOnly);
    const QString content = file(u"Data/Contents/A1.txt"_s);
    const QString outside = file(u"Outside.txt"_s);
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(FS::createSymbolicLink(file(u"Data/Projects/Outside"_s), outside));
    if (!Builder::setImmutable(hidden, true) || !Builder::setImmutable(content, true)
        || !Builder::setImmutable(outside, true)) {
        Builder::setImmutable(hidden, false);
        Builder::setImmutable(content, false);
        Builder::setImmutable(outside, false);
        GTEST_SKIP() << "the immutable flag cannot be set here";
    }
    VKTAbstractLibraryMigrationAction action;
    action.addProjectMigrationToMigrationNumber(1004, addingUser(u"at1004"_s));
    RunnerMonitor monitor;
    const VKTActionResultPtr result = run(action, monitor);
    const bool outsideLocked = FS::attributes(outside)->immutable;
    Builder::setImmutable(outside, false);
    EXPECT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_FALSE(FS::attributes(content)->immutable);
    EXPECT_FALSE(FS::attributes(hidden)->immutable);
    EXPECT_TRUE(outsideLocked);
    EXPECT_EQ(records(), "1004/1004");
}

// A store of "Data" left with a hot journal (a kill in the middle of a save): the steps see it
// rolled back in the copy, and "Data" itself, journal and all, is never written.
TEST_F(LibraryMigrationRunner, AStoreWithAHotJournalIsRolledBackInTheCopyOnly)
{
    const Builder::Library library = build({ .migrationNumber = 1001, .workingCopies = false });
    const QString store
        = path(resources().projectPersistentStoreURLForUUID(library.projects.first(), data()));
    Builder::leaveHotJournal(store, "UPDATE \"T_User\" SET \"a_name\" = 'half-saved';");
    const auto before = Builder::filesBelow(path(data()));

    VKTAbstractLibraryMigrationAction action;
    QStringList seen;
    action.addProjectMigrationToMigrationNumber(
        1004, [&](quint64, quint64, const QUuid &, bool, VKTActionContext &context) {
            for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                     *context.projectContext(), VKTUser::entityName(), {}, {}, nullptr))
                seen.append(static_cast<VKTUser *>(object)->name());
            return VKTActionResult::failureWithError(Platform::Error(u"Test"_s, 5));
        });
    RunnerMonitor monitor;
    EXPECT_TRUE(run(action, monitor)->isFailure());
    EXPECT_EQ(seen, QStringList { u"Interviews"_s });
    EXPECT_EQ(Builder::filesBelow(path(data())), before);
}

TEST_F(LibraryMigrationRunner, StoreVersionIsReadFromTheMetadataOrRefusedAsCorrupt)
{
    const Builder::Library library
        = build({ .migrationNumber = 1001, .projectIdentifier = u"8"_s });
    const QUrl store
        = resources().projectPersistentStoreURLForUUID(library.projects.first(), data());
    Platform::Error error;
    EXPECT_EQ(VKTAbstractLibraryMigrationAction::modelVersionIdentifierForProjectPersistentStoreURL(
                  store, &error),
              u"8"_s);
    struct Case
    {
        const char *name;
        QByteArray bytes; // written over a store of its own; empty: no file
    };
    // No identifier in the metadata, or two.
    for (const Case &c : { Case { "Missing", {} }, Case { "NotSQLite", "not a database at all" },
                           Case { "Truncated", read(path(store)).left(200) } }) {
        SCOPED_TRACE(c.name);
        const QString other = file(u"Other/Project.sqlite"_s);
        QDir(file(u"Other"_s)).removeRecursively();
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(file(u"Other"_s)));
            QFile out(other);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        Platform::Error corrupt;
        EXPECT_FALSE(
            VKTAbstractLibraryMigrationAction::modelVersionIdentifierForProjectPersistentStoreURL(
                QUrl::fromLocalFile(other), &corrupt));
        EXPECT_EQ(corrupt.code(), 132);
        EXPECT_TRUE(corrupt.localizedDescription().startsWith(u"Project library is corrupt."_s));
    }
}

// The steps open each copy once, reading its model version in the same opening; a model
// migration hands the store it migrated to the steps of its number. A copy that cannot be read
// ends the run with "Data" as it was.
TEST_F(LibraryMigrationRunner, StepsOpenEachCopyOnceAndADamagedCopyKeepsTheData)
{
    const auto runSQL = [](const QString &store, const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(store).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // The last page (a table's or an index's) overwritten: header, metadata and tables read
    // well, only a check of the whole file finds it.
    const auto damageLastPage = [](const QString &store) {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray header = file.read(100);
        const qint64 pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
        ASSERT_GT(file.size(), 4 * pageSize);
        ASSERT_TRUE(file.seek(file.size() - pageSize));
        file.write(QByteArray(int(pageSize), '\x5a'));
    };
    enum class Damage { None, LastPage, NotSQLite, UnknownVersion, NoVersion };
    struct Case
    {
        const char *name;
        bool modelMigration; // 13 to 14 at 1001 before the steps of 1001; else steps at 1004
        Damage damage;
        qint64 code; // 0: the run completes
    };
    for (const Case &c : {
             Case { "Steps", false, Damage::None, 0 },
             Case { "ModelMigrationThenSteps", true, Damage::None, 0 },
             Case { "StepsOnADamagedPage", false, Damage::LastPage, 132 },
             Case { "StepsOnNoStore", false, Damage::NotSQLite, 132 },
             Case { "StepsOnAnUnknownVersion", false, Damage::UnknownVersion, 138 },
             Case { "StepsOnNoVersion", false, Damage::NoVersion, 132 },
             // The copy the migration works on is checked whole, once.
             Case { "ModelMigrationOfADamagedPage", true, Damage::LastPage, -1 },
         }) {
        SCOPED_TRACE(c.name);
        QDir(m_root).removeRecursively();
        m_ran.clear();
        const QString identifier = c.modelMigration ? u"13"_s : u"14"_s;
        const Builder::Library library = build({ .migrationNumber = c.modelMigration ? 569 : 1001,
                                                 .libraryIdentifier = identifier,
                                                 .projectIdentifier = identifier,
                                                 .workingCopies = false });
        const QString store
            = path(resources().projectPersistentStoreURLForUUID(library.projects.first(), data()));
        switch (c.damage) {
        case Damage::None:
            break;
        case Damage::LastPage:
            damageLastPage(store);
            break;
        case Damage::NotSQLite: {
            QFile out(store);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(QByteArray(8192, 'x'));
            break;
        }
        case Damage::UnknownVersion:
            runSQL(
                store,
                "UPDATE tavrel_metadata SET value = '[\"15\"]' WHERE key = 'VersionIdentifiers'");
            break;
        case Damage::NoVersion:
            runSQL(store,
                   "UPDATE tavrel_metadata SET value = '[]' WHERE key = 'VersionIdentifiers'");
            break;
        }
        const auto before = Builder::filesBelow(path(data()));
        VKTAbstractLibraryMigrationAction action;
        const quint64 number = c.modelMigration ? 1001 : 1004;
        if (c.modelMigration)
            action.addLibraryMigrationToMigrationNumber(number, 13, 14);
        action.addProjectMigrationToMigrationNumber(number, addingUser(u"steps"_s));
        RunnerMonitor monitor;
        const VKTActionResultPtr result = run(action, monitor);
        if (c.code == 0) {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(
                m_ran,
                QStringList { u"steps 0 persistent from %1"_s.arg(c.modelMigration ? 569 : 1001) });
            EXPECT_EQ(Builder::userNames(data(), library.projects.first(), false),
                      (QStringList { u"Interviews"_s, u"steps"_s }));
            const auto metadata = Platform::SQLiteStore::metadataForStoreAtPath(store);
            ASSERT_TRUE(metadata);
            EXPECT_EQ(metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList(),
                      QStringList { u"14"_s });
            EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
            continue;
        }
        EXPECT_TRUE(result->isFailure());
        if (!result->isFailure())
            continue;
        if (c.code > 0)
            EXPECT_EQ(result->error().code(), c.code)
                << result->error().debugDescription().toStdString();
        EXPECT_TRUE(m_ran.isEmpty()) << m_ran.join(u", "_s).toStdString();
        EXPECT_EQ(Builder::filesBelow(path(data())), before);
        EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
    }
}

} // namespace

namespace {

quint32 word(const uchar *bytes, bool bigEndian)
{
    return bigEndian
        ? (quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3])
        : (quint32(bytes[3]) << 24 | quint32(bytes[2]) << 16 | quint32(bytes[1]) << 8 | bytes[0]);
}

void putWord(uchar *bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uchar(value >> (24 - 8 * i));
}

// Puts a write-ahead log beside \a store whose frames are valid (its checksums hold) but hold a
// damaged page: a row in the middle of the largest table is rewritten in a log of a scratch copy
// in \a scratchFolder, the pages of that log but the first filled with 0x5a, the checksums made
// again. SQLite reads the store with the log's pages over the file's.
void putDamagingLogBeside(const QString &store, const QString &scratchFolder)
{
    const QString scratch = scratchFolder + u"/scratch.sqlite"_s;
    QFile::remove(scratch);
    ASSERT_TRUE(QFile::copy(store, scratch));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    QString largest;
    qint64 rows = 0;
    sqlite3_stmt *tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &tables,
                       nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QString name
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db, (u"SELECT count(*) FROM \"%1\""_s.arg(name)).toUtf8().constData(),
                           -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) > rows) {
            rows = sqlite3_column_int64(count, 0);
            largest = name;
        }
        sqlite3_finalize(count);
    }
    sqlite3_finalize(tables);
    ASSERT_GT(rows, 100);
    const QString update = u"UPDATE \"%1\" SET rowid = rowid WHERE rowid = (SELECT rowid FROM "
                           u"\"%1\" ORDER BY rowid LIMIT 1 OFFSET %2)"_s.arg(largest)
                               .arg(rows / 2);
    ASSERT_EQ(sqlite3_exec(db, update.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);

    QFile logFile(scratch + u"-wal"_s);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    QByteArray log = logFile.readAll();
    ASSERT_GT(log.size(), 32);
    auto *bytes = reinterpret_cast<uchar *>(log.data());
    const bool bigEndian = (word(bytes, true) & 1) != 0;
    const qsizetype pageSize = word(bytes + 8, true);
    quint32 s0 = word(bytes + 24, true);
    quint32 s1 = word(bytes + 28, true);
    int damaged = 0;
    for (qsizetype frame = 32; frame + 24 + pageSize <= log.size(); frame += 24 + pageSize) {
        if (word(bytes + frame, true) != 1) {
            std::fill_n(bytes + frame + 24, pageSize, uchar(0x5a));
            ++damaged;
        }
        // The checksum runs over the frame header's first 8 bytes and the page, from the last.
        const auto sum = [&](const uchar *from, qsizetype length) {
            for (qsizetype i = 0; i < length; i += 8) {
                s0 += word(from + i, bigEndian) + s1;
                s1 += word(from + i + 4, bigEndian) + s0;
            }
        };
        sum(bytes + frame, 8);
        sum(bytes + frame + 24, pageSize);
        putWord(bytes + frame + 16, s0);
        putWord(bytes + frame + 20, s1);
    }
    ASSERT_GT(damaged, 0);
    QFile beside(store + u"-wal"_s);
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    ASSERT_EQ(beside.write(log), log.size());
    beside.close();
    for (const QString &suffix : { QString(), u"-wal"_s, u"-shm"_s })
        QFile::remove(scratch + suffix);
}

} // namespace

// A project store is checked whole once in a run. Its copy at a later number is not checked
// again while the file in "Data" is exactly as the run's own connection left it; any other
// write to it between the numbers, also one that keeps its size and modification time, has it
// checked again, and a damaged page then fails the run at that number.
TEST_F(LibraryMigrationRunner, ALaterNumbersCopyIsCheckedAgainAfterAnyOtherWrite)
{
    enum class Between { Nothing, DamagedPage, DamagedPageTimesKept, DamagedPageInLog };
    struct Case
    {
        const char *name;
        Between between; // what happens to the store in "Data" between 1002 and 1004
        bool completes;
    };
    for (const Case &c : { Case { "Unchanged", Between::Nothing, true },
                           Case { "DamagedPage", Between::DamagedPage, false },
                           Case { "DamagedPageTimesKept", Between::DamagedPageTimesKept, false },
                           Case { "DamagedPageInLog", Between::DamagedPageInLog, false } }) {
        SCOPED_TRACE(c.name);
        QDir(m_root).removeRecursively();
        m_ran.clear();
        // Enough documents for their table to span many pages that a step adding a user and
        // an opening never read: only the check of the whole file reads them.
        const Builder::Library library
            = build({ .migrationNumber = 1001,
                      .workingCopies = false,
                      .seedProject = [](VKTManagedObjectContext &context, qsizetype, bool) {
                          for (int i = 0; i < 400; ++i) {
                              VKTDocument *document
                                  = VKTDocument::insertInManagedObjectContext(&context);
                              document->setNumberValue(quint64(i + 1));
                              document->setName(QString(200, QChar(u'a' + i % 26)));
                          }
                      } });
        const QString store
            = path(resources().projectPersistentStoreURLForUUID(library.projects.first(), data()));
        VKTAbstractLibraryMigrationAction action;
        action.addProjectMigrationToMigrationNumber(1002, addingUser(u"at1002"_s));
        // The library part of 1004 runs before its copy of the data is made.
        action.addLibraryMigrationToMigrationNumber(
            1004, [&](quint64, quint64, VKTActionContext &) -> VKTActionResultPtr {
                if (c.between == Between::Nothing)
                    return VKTActionResult::unchanged();
                if (c.between == Between::DamagedPageInLog) {
                    putDamagingLogBeside(store, m_folder.path());
                    return VKTActionResult::unchanged();
                }
                struct stat before
                {
                };
                EXPECT_EQ(::stat(QFile::encodeName(store).constData(), &before), 0);
                QFile file(store);
                EXPECT_TRUE(file.open(QIODevice::ReadWrite));
                const QByteArray header = file.read(100);
                const qint64 pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
                EXPECT_GT(file.size(), 16 * pageSize);
                file.seek(file.size() / pageSize / 2 * pageSize);
                file.write(QByteArray(int(pageSize), '\x5a'));
                file.close();
                if (c.between == Between::DamagedPageTimesKept) {
                    const timespec times[2] = { before.st_atim, before.st_mtim };
                    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(store).constData(), times, 0),
                              0);
                }
                return VKTActionResult::unchanged();
            });
        action.addProjectMigrationToMigrationNumber(1004, addingUser(u"at1004"_s));
        RunnerMonitor monitor;
        const VKTActionResultPtr result = run(action, monitor);
        EXPECT_FALSE(FS::exists(file(u"Migration"_s)));
        if (c.completes) {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(Builder::userNames(data(), library.projects.first(), false),
                      (QStringList { u"Interviews"_s, u"at1002"_s, u"at1004"_s }));
            EXPECT_EQ(records(), "1004/1004");
            Platform::SQLiteStoreOptions readOnly;
            readOnly.readOnly = true;
            Platform::Error error;
            const auto opened = Platform::SQLiteStore::open(
                store, VKTProjectModel::currentManagedObjectModel(), readOnly, &error);
            ASSERT_TRUE(opened) << error.debugDescription().toStdString();
            EXPECT_TRUE(opened->checkIntegrity(&error)) << error.debugDescription().toStdString();
            continue;
        }
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), 132) << result->error().debugDescription().toStdString();
        EXPECT_EQ(m_ran, QStringList { u"at1002 0 persistent from 1001"_s });
        EXPECT_EQ(records(), "1002/1002");
    }
}
