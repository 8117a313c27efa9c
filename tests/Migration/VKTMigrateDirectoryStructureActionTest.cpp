// The reorganisation of the older library layout, over a temporary application files folder and a
// bundle name of its own in the application support folder: a whole older layout moved (the
// version record copied, not moved), data already in the current layout (Unchanged, nothing
// touched), an item present in both places, the older "Projects" with a plain file and a folder
// that is no UUID (both stay, and so does the folder), one emptied but for hidden files
// (removed), the migration backups by number, and a failed move that leaves what was not moved
// in its older place. The library migration's least form closes the file.

#include "Migration/VKTMigrateDirectoryStructureAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

const QString ProjectUUID = u"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"_s;

class DirectoryStructure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_saved = VKTResourceManager::bundleInfo();
        m_bundleName = u"MigrationTest-"_s + QUuid::createUuid().toString(QUuid::Id128);
        VKTResourceManager::setBundleInfo(
            { m_bundleName, m_saved.identifier, m_saved.shortVersion });
        m_root = QDir(m_folder.path()).canonicalPath() + u"/Lib"_s;
        Platform::UserDefaults::standardUserDefaults().setObject(
            m_root, VKTResourceManager::applicationFilesPathDefaultsKey());
        m_support = QDir::cleanPath(resources().applicationSupportURL().toLocalFile());
    }
    void TearDown() override
    {
        for (const QString &name : QDir(m_support).entryList(
                 { m_bundleName + u"*"_s }, QDir::AllEntries | QDir::NoDotAndDotDot))
            FS::removeItem(m_support + u'/' + name);
        VKTResourceManager::setBundleInfo(m_saved);
        resources().resetApplicationFilesLocation();
    }
    static VKTResourceManager &resources() { return VKTResourceManager::sharedResourceManager(); }

    QString lib(const QString &relative) const { return m_root + u'/' + relative; }
    QString support(const QString &relative) const
    {
        return m_support + u'/' + relative.arg(m_bundleName);
    }
    static void make(const QString &path, const QByteArray &bytes = "x")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool exists(const QString &path) { return FS::exists(path); }

    VKTActionResultPtr perform()
    {
        VKTActionContext context;
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTMigrateDirectoryStructureAction>());
        });
        return result;
    }

    // Every item of the older layout.
    void makeOlderLayout()
    {
        make(lib(u"Data.plist"_s), "plist");
        make(lib(u"Version.txt"_s), "420");
        make(lib(u"Library/Library.sqlite"_s), "library");
        make(lib(u"Library.backup/Library.sqlite"_s), "working");
        make(lib(u"Contents/ABC.txt"_s), "content");
        make(lib(u"Projects/"_s) + ProjectUUID + u"/Project.sqlite"_s, "project");
        make(lib(u"Projects/"_s) + ProjectUUID + u".backup/Project.sqlite"_s, "project working");
        make(support(u"%1.migration/step"_s), "migration");
        make(support(u"%1.1.bak/Version.txt"_s), "bak 1");
        make(support(u"%1.backup/Version.txt"_s), "backup");
    }

    QString m_bundleName;
    QString m_root;
    QString m_support;
    VKTResourceManager::BundleInfo m_saved;

private:
    QTemporaryDir m_folder;
};

TEST_F(DirectoryStructure, MovesTheOlderLayoutAndCopiesTheVersionRecord)
{
    makeOlderLayout();

    const VKTActionResultPtr result = perform();

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(read(lib(u"Data/Data.plist"_s)), "plist");
    EXPECT_EQ(read(lib(u"Data/Version.txt"_s)), "420");
    EXPECT_EQ(read(lib(u"Version.txt"_s)), "420");
    EXPECT_EQ(read(lib(u"Data/Library/Library.sqlite"_s)), "library");
    EXPECT_EQ(read(lib(u"Data/Library Working Copy/Library.sqlite"_s)), "working");
    EXPECT_EQ(read(lib(u"Data/Contents/ABC.txt"_s)), "content");
    EXPECT_EQ(read(lib(u"Data/Projects/"_s) + ProjectUUID + u"/Project.sqlite"_s), "project");
    EXPECT_EQ(read(lib(u"Data/Projects/"_s) + ProjectUUID + u" Working Copy/Project.sqlite"_s),
              "project working");
    EXPECT_FALSE(exists(lib(u"Projects"_s)));
    EXPECT_FALSE(exists(lib(u"Library"_s)));
    EXPECT_FALSE(exists(lib(u"Contents"_s)));
    EXPECT_EQ(read(lib(u"Migration/step"_s)), "migration");
    EXPECT_EQ(read(lib(u"Data Migration Backup 1/Version.txt"_s)), "bak 1");
    EXPECT_EQ(read(lib(u"Data Backup/Version.txt"_s)), "backup");
    EXPECT_FALSE(exists(support(u"%1.backup"_s)));
    EXPECT_FALSE(exists(support(u"%1.migration"_s)));
}

TEST_F(DirectoryStructure, DataInTheCurrentLayoutAreUnchanged)
{
    make(lib(u"Data/Library/Library.sqlite"_s), "library");
    make(lib(u"Data/Version.txt"_s), "1005");
    make(lib(u"Version.txt"_s), "1005");

    EXPECT_TRUE(perform()->isUnchanged());
    EXPECT_EQ(read(lib(u"Data/Library/Library.sqlite"_s)), "library");
    EXPECT_EQ(read(lib(u"Version.txt"_s)), "1005");
}

TEST_F(DirectoryStructure, AnItemInBothPlacesStaysInBoth)
{
    make(lib(u"Library/Library.sqlite"_s), "older");
    make(lib(u"Data/Library/Library.sqlite"_s), "current");

    EXPECT_TRUE(perform()->isUnchanged());
    EXPECT_EQ(read(lib(u"Library/Library.sqlite"_s)), "older");
    EXPECT_EQ(read(lib(u"Data/Library/Library.sqlite"_s)), "current");
}

TEST_F(DirectoryStructure, OlderProjectsKeepWhatIsNoProject)
{
    make(lib(u"Projects/"_s) + ProjectUUID + u"/Project.sqlite"_s, "project");
    make(lib(u"Projects/notes.txt"_s), "a plain file");
    make(lib(u"Projects/Not a UUID/Project.sqlite"_s), "other");

    EXPECT_TRUE(perform()->isSuccess());
    EXPECT_EQ(read(lib(u"Data/Projects/"_s) + ProjectUUID + u"/Project.sqlite"_s), "project");
    EXPECT_EQ(read(lib(u"Projects/notes.txt"_s)), "a plain file");
    EXPECT_EQ(read(lib(u"Projects/Not a UUID/Project.sqlite"_s)), "other");
    EXPECT_FALSE(exists(lib(u"Data/Projects/Not a UUID"_s)));
}

TEST_F(DirectoryStructure, EmptiedOlderProjectsGoWithTheirHiddenFiles)
{
    make(lib(u"Projects/"_s) + ProjectUUID + u"/Project.sqlite"_s, "project");
    make(lib(u"Projects/.DS_Store"_s), "hidden");

    EXPECT_TRUE(perform()->isSuccess());
    EXPECT_FALSE(exists(lib(u"Projects"_s)));
}

TEST_F(DirectoryStructure, MigrationBackupsKeepTheirNumbers)
{
    // Indexes 0, 3 and 49 are looked at (names 1, 4 and 50); index 50 (name 51) is not.
    for (const int name : { 1, 4, 50, 51 })
        make(support(u"%1."_s + QString::number(name) + u".bak/Version.txt"_s),
             QByteArray::number(name));

    EXPECT_TRUE(perform()->isSuccess());
    for (const int name : { 1, 4, 50 })
        EXPECT_EQ(read(lib(u"Data Migration Backup %1/Version.txt"_s.arg(name))),
                  QByteArray::number(name));
    EXPECT_FALSE(exists(lib(u"Data Migration Backup 51"_s)));
    EXPECT_TRUE(exists(support(u"%1.51.bak"_s)));
}

TEST_F(DirectoryStructure, AFailureLeavesWhatWasNotMovedWhereItWas)
{
    makeOlderLayout();
    // A file where the current "Projects" folder must be: the projects cannot be moved.
    make(lib(u"Data/Projects"_s), "a file in the way");

    const VKTActionResultPtr result = perform();

    ASSERT_TRUE(result->isFailure());
    // Moved before the failure: stays moved.
    EXPECT_EQ(read(lib(u"Data/Library/Library.sqlite"_s)), "library");
    EXPECT_EQ(read(lib(u"Data/Contents/ABC.txt"_s)), "content");
    // Not moved: in the older place, untouched.
    EXPECT_EQ(read(lib(u"Projects/"_s) + ProjectUUID + u"/Project.sqlite"_s), "project");
    EXPECT_EQ(read(support(u"%1.migration/step"_s)), "migration");
    EXPECT_EQ(read(support(u"%1.backup/Version.txt"_s)), "backup");
    EXPECT_FALSE(exists(lib(u"Data Backup"_s)));
}

// The task has a unit per listed project entry, per older backup and per fixed move; a move
// advances it when it moved something or found nothing to move, never when the item is in both
// places; a cancelled monitor ends the run after the move in progress.
TEST_F(DirectoryStructure, TheTaskCountsTheMovesAndACancelEndsTheRun)
{
    class CountingMonitor : public VKTProgressMonitor
    {
    public:
        void beginTask(quint64 units) override
        {
            if (++depth == 1)
                units_ = units;
            VKTProgressMonitor::beginTask(units);
        }
        void updateTask(quint64 units) override
        {
            done += units;
            VKTProgressMonitor::updateTask(units);
        }
        void endTask() override
        {
            --depth;
            VKTProgressMonitor::endTask();
        }
        int depth = 0;
        quint64 units_ = 0;
        quint64 done = 0;
    };
    struct Case
    {
        const char *name;
        bool inBothPlaces;
        bool cancelled;
        quint64 units, done;
        bool libraryMoved;
    };
    for (const Case &c : { Case { "OlderLayout", false, false, 2 + 1 + 7, 10, true },
                           Case { "LibraryInBothPlaces", true, false, 2 + 1 + 7, 9, false },
                           Case { "Cancelled", false, true, 2 + 1 + 7, 0, false } }) {
        SCOPED_TRACE(c.name);
        QDir(m_root).removeRecursively();
        makeOlderLayout();
        if (c.inBothPlaces)
            make(lib(u"Data/Library/Library.sqlite"_s), "current");
        CountingMonitor monitor;
        if (c.cancelled)
            monitor.cancel();
        VKTActionResultPtr result;
        monitor.performBlock([&] {
            VKTActionContext context;
            result = context.performAction(std::make_shared<VKTMigrateDirectoryStructureAction>());
        });
        EXPECT_EQ(result->isCancelled(), c.cancelled);
        EXPECT_EQ(monitor.units_, c.units);
        EXPECT_EQ(monitor.done, c.done);
        EXPECT_EQ(monitor.depth, 0);
        EXPECT_EQ(read(lib(u"Data/Library/Library.sqlite"_s)) == "library", c.libraryMoved);
        // Cancelled after the first move: everything after it is where it was.
        if (c.cancelled)
            EXPECT_EQ(read(lib(u"Library/Library.sqlite"_s)), "library");
    }
}

TEST_F(DirectoryStructure, OneMoveRefusesEqualPlaces)
{
    const QUrl url = QUrl::fromLocalFile(lib(u"Library/"_s));
    EXPECT_THROW(VKTMigrateDirectoryStructureAction::migrateURL(url, url, true, nullptr),
                 Platform::InternalInconsistency);
}

} // namespace
