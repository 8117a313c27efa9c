// Locations of the application files folder. Cases: the suffix rule of the default folder (only
// the end of the identifier counts, "-BETA" tested before "-DEV"), a chosen path winning over
// the environment, the n + 1 numbering of backups, cache names and their reverse, project folder
// recognition inside and outside the projects folder, and the exact store options.

#include "TestSupport/TavrelTest.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Fixture whose cases share one manager, and with it three pieces of process-wide state: the
// bundle info, the VKT_LIBRARY_IDENTIFIER variable and the chosen folder path. SetUp saves the
// first two and drops the third, and TearDown puts them back in the same way, so a case may change
// them freely without disturbing the next one.
class ResourceManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before the next line replaces it. The names expected below, such as B-DEV_8
        // and B.1.bak, fit the bundle info set here, so changing it means changing them too.
        m_saved = VKTResourceManager::bundleInfo();
        VKTResourceManager::setBundleInfo({ u"B"_s, u"org.example.B"_s, u"8.4.4"_s });
        // qgetenv returns an empty array both for an unset variable and for an empty one. The flag
        // keeps the two apart, so TearDown can remove a variable that was not there before.
        m_hadIdentifier = qEnvironmentVariableIsSet("VKT_LIBRARY_IDENTIFIER");
        m_identifier = qgetenv("VKT_LIBRARY_IDENTIFIER");
        // A chosen path wins over the environment, so one left in place by an earlier case would
        // decide the location in this one.
        manager().resetApplicationFilesLocation();
    }
    void TearDown() override
    {
        VKTResourceManager::setBundleInfo(m_saved);
        if (m_hadIdentifier)
            qputenv("VKT_LIBRARY_IDENTIFIER", m_identifier);
        else
            qunsetenv("VKT_LIBRARY_IDENTIFIER");
        manager().resetApplicationFilesLocation();
    }
    static VKTResourceManager &manager() { return VKTResourceManager::sharedResourceManager(); }
    // Last path component of a file or folder URL. One trailing slash is cut first, because the
    // text after it would be empty: "/x/B-DEV_8/" becomes "/x/B-DEV_8" and gives "B-DEV_8".
    // Without a slash lastIndexOf returns -1, and mid(0) gives the whole text.
    static QString lastName(const QUrl &url)
    {
        QString path = url.toLocalFile();
        if (path.endsWith(u'/'))
            path.chop(1);
        return path.mid(path.lastIndexOf(u'/') + 1);
    }
    // Fixed data folder for the methods that take one. The cases compare the paths built on it and
    // create no files there.
    static QUrl dataURL() { return QUrl::fromLocalFile(u"/library/Data/"_s); }

    VKTResourceManager::BundleInfo m_saved;
    bool m_hadIdentifier = false;
    QByteArray m_identifier;
};

// One row of the table: the value of the variable and the folder name it must lead to.
struct FolderCase
{
    const char *name;
    const char *identifier; // null: not set
    QString folder;
};

// Deriving from the fixture gives each row its own SetUp and TearDown, so the variable set for one
// row is gone before the next.
class DefaultFolder : public ResourceManager, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(DefaultFolder, NamedAfterIdentifierSuffix)
{
    // The null row has to remove the variable; setting it to an empty text would test something
    // else.
    if (GetParam().identifier)
        qputenv("VKT_LIBRARY_IDENTIFIER", GetParam().identifier);
    else
        qunsetenv("VKT_LIBRARY_IDENTIFIER");
    EXPECT_EQ(lastName(manager().defaultApplicationFilesURL()), GetParam().folder);
}

// In "org.example.B-BETA-DEV" the text "-BETA" is not at the end, so the earlier test for it fails
// and "-DEV" decides: B-DEV_8. In "org.example.B-DEV-x" neither suffix is at the end, which leaves
// plain B. The row names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ResourceManager, DefaultFolder,
    ::testing::Values(FolderCase { "Dev", "org.example.B-DEV", u"B-DEV_8"_s },
                      FolderCase { "Beta", "org.example.B-BETA", u"B-BETA_8"_s },
                      FolderCase { "Neither", "org.example.B", u"B"_s },
                      FolderCase { "OnlyTheEndCounts", "org.example.B-BETA-DEV", u"B-DEV_8"_s },
                      FolderCase { "DevInside", "org.example.B-DEV-x", u"B"_s },
                      FolderCase { "Unset", nullptr, u"B"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResourceManager, FolderLiesInTheSandboxedApplicationSupportFolder)
{
    const QString support = manager().applicationSupportURL().toLocalFile();
    EXPECT_TRUE(manager().defaultApplicationFilesURL().toLocalFile().startsWith(support));
    EXPECT_TRUE(manager().applicationDataURL().toLocalFile().endsWith(u"/B/Data/"_s));
}

TEST_F(ResourceManager, ChosenPathWinsOverEnvironment)
{
    // This value alone would lead to B-DEV_8, so the expectations on the chosen path fail if the
    // environment is asked first.
    qputenv("VKT_LIBRARY_IDENTIFIER", "x-DEV");
    Platform::UserDefaults::standardUserDefaults().setObject(
        u"/chosen/place"_s, VKTResourceManager::applicationFilesPathDefaultsKey());
    // The path is stored without a trailing slash, and the URL comes back with one, as a folder.
    EXPECT_EQ(manager().applicationFilesURL().toLocalFile(), u"/chosen/place/"_s);
    EXPECT_EQ(manager().lockDataURL().toLocalFile(), u"/chosen/place/Lock.plist"_s);
    // The variable is still set. Once the choice is dropped it takes effect, which shows that it
    // had only been outranked.
    manager().resetApplicationFilesLocation();
    EXPECT_EQ(lastName(manager().applicationFilesURL()), u"B-DEV_8"_s);
}

TEST_F(ResourceManager, NumberedAndNamedBackups)
{
    // The index counts from 0 and the name from 1: index 0 gives "Backup 1" and index 4 gives
    // "Backup 5".
    EXPECT_EQ(lastName(manager().migrationBackupURLWithIndex(0)), u"Data Migration Backup 1"_s);
    EXPECT_EQ(lastName(manager().repairBackupURLWithIndex(0)), u"Data Repair Backup 1"_s);
    EXPECT_EQ(lastName(manager().repairBackupURLWithIndex(4)), u"Data Repair Backup 5"_s);
    EXPECT_EQ(lastName(manager().backupURLWithSuffix(u"PreConversion"_s)),
              u"Data Backup - PreConversion"_s);
    // An empty suffix is refused, so no folder can be named "Data Backup - " with nothing after
    // the dash.
    EXPECT_THROW(manager().backupURLWithSuffix({}), Platform::InternalInconsistency);
    EXPECT_EQ(lastName(manager().legacyMigrationBackupURLWithIndex(0)), u"B.1.bak"_s);
}

TEST_F(ResourceManager, StoresContentsAndCaches)
{
    EXPECT_EQ(manager().libraryWorkingCopyStoreURLWithDataURL(dataURL()).toLocalFile(),
              u"/library/Data/Library Working Copy/Library.sqlite"_s);
    EXPECT_EQ(manager().libraryPersistentStoreURLWithDataURL(dataURL()).toLocalFile(),
              u"/library/Data/Library/Library.sqlite"_s);
    // The hash is written in capitals whatever case it is passed in: "abc" becomes ABC.pdf.
    EXPECT_EQ(manager().libraryContentURLForHash("abc", u"pdf"_s, dataURL()).toLocalFile(),
              u"/library/Data/Contents/ABC.pdf"_s);
    // With an empty extension the dot is left out as well.
    EXPECT_EQ(manager().libraryContentURLForHash("abc", {}, dataURL()).toLocalFile(),
              u"/library/Data/Contents/ABC"_s);
    const QUrl cache
        = manager().libraryCacheURLForHash("abc", u"waveformData3"_s, u"dat"_s, dataURL());
    EXPECT_EQ(lastName(cache), u"ABC-waveformData3.dat"_s);
    // The reverse gives the hash as it stands in the file name, so "abc" comes back as "ABC".
    // Callers that compare hashes must allow for the change of case.
    EXPECT_EQ(manager().hashForLibraryCacheURL(cache, dataURL()), "ABC");
    // Content stored under a collision name keeps its suffix in its caches' names.
    const QUrl collision
        = manager().libraryCacheURLForHash("abc-1", u"waveformData3"_s, u"dat"_s, dataURL());
    EXPECT_EQ(lastName(collision), u"ABC-1-waveformData3.dat"_s);
    EXPECT_EQ(manager().hashForLibraryCacheURL(collision, dataURL()), "ABC-1");
    EXPECT_THROW(manager().libraryContentURLForHash({}, {}, dataURL()),
                 Platform::InternalInconsistency);
    EXPECT_THROW(manager().libraryContentsURLWithDataURL({}), Platform::InternalInconsistency);
}

// One cache file name and the hash to be read from it. An empty hash means that the name holds
// none.
struct CacheNameCase
{
    const char *name;
    QString fileName;
    QByteArray hash;
};

class CacheName : public ResourceManager, public ::testing::WithParamInterface<CacheNameCase>
{
};

TEST_P(CacheName, GivesTheHashItWasNamedFor)
{
    // The URL is put together by hand, so that names which libraryCacheURLForHash would not
    // produce, such as one without a suffix, can be tried too.
    const QUrl url = QUrl::fromLocalFile(u"/library/Data/Caches/"_s + GetParam().fileName);
    EXPECT_EQ(manager().hashForLibraryCacheURL(url, dataURL()), GetParam().hash);
}

// A number counts as part of the hash only if another dash and a suffix follow it:
// "ABC-1-waveformData3.dat" gives ABC-1, while in "ABC-12.dat" the 12 is the suffix and the hash
// is ABC. "1a" is not a number, so "ABC-1a-x.dat" gives ABC as well.
INSTANTIATE_TEST_SUITE_P(
    ResourceManager, CacheName,
    ::testing::Values(CacheNameCase { "Plain", u"ABC-waveformData3.dat"_s, "ABC" },
                      CacheNameCase { "NoDash", u"ABC.dat"_s, {} },
                      CacheNameCase { "Collision", u"ABC-1-waveformData3.dat"_s, "ABC-1" },
                      CacheNameCase { "CollisionOfAContentHash",
                                      u"D41D8CD98F00B204E9800998ECF8427E-12-waveformData3.dat"_s,
                                      "D41D8CD98F00B204E9800998ECF8427E-12" },
                      CacheNameCase { "CollisionWithoutExtension", u"ABC-2-x"_s, "ABC-2" },
                      // A number right after the hash is the suffix itself when nothing follows it.
                      CacheNameCase { "NumberIsTheSuffix", u"ABC-12.dat"_s, "ABC" },
                      CacheNameCase { "NotANumber", u"ABC-1a-x.dat"_s, "ABC" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResourceManager, CacheURLOutsideTheCachesFolderGivesNoHash)
{
    // Has to exist before the calls below, since it collects the warnings they log.
    Platform::CapturingDiagnosticsSink sink;
    const QUrl elsewhere = QUrl::fromLocalFile(u"/library/Data/ABC-x.dat"_s);
    EXPECT_TRUE(manager().hashForLibraryCacheURL(elsewhere, dataURL()).isEmpty());
    // This file is below the caches folder but not directly in it, and that is not enough.
    const QUrl deeper = QUrl::fromLocalFile(u"/library/Data/Caches/old/ABC-x.dat"_s);
    EXPECT_TRUE(manager().hashForLibraryCacheURL(deeper, dataURL()).isEmpty());
    // Two refused URLs give two lines. The check is an ASSERT because at(0) below needs a line to
    // read.
    ASSERT_EQ(sink.lines().size(), 2);
    EXPECT_EQ(sink.lines().at(0).level, Platform::LogLevel::Warning);
    EXPECT_TRUE(sink.lines().at(0).message.contains(u"/library/Data/ABC-x.dat"_s));
}

TEST_F(ResourceManager, ParameterChecksNameTheParameter)
{
    // Runs the call and returns the text of the failed check. If nothing is thrown the result is
    // an empty string, which matches none of the expected texts, so a missing check fails the
    // comparison. The lambdas passed in need no capture because manager() and dataURL() are
    // static.
    const auto reason = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const Platform::InternalInconsistency &failure) {
            return failure.reason();
        }
        return QString();
    };
    EXPECT_EQ(reason([] { manager().libraryContentsURLWithDataURL({}); }),
              u"Invalid parameter not satisfying: dataURL"_s);
    EXPECT_EQ(reason([] { manager().projectsURLWithDataURL({}); }),
              u"Invalid parameter not satisfying: dataURL"_s);
    EXPECT_EQ(reason([] { manager().libraryContentURLForHash({}, {}, dataURL()); }),
              u"Invalid parameter not satisfying: hash.length > 0"_s);
    EXPECT_EQ(reason([] { manager().libraryCacheURLForHash({}, u"s"_s, {}, dataURL()); }),
              u"Invalid parameter not satisfying: hash.length > 0"_s);
    // The hash is valid here, so that the check of the suffix is the one that fails.
    EXPECT_EQ(reason([] { manager().libraryCacheURLForHash("abc", {}, {}, dataURL()); }),
              u"Invalid parameter not satisfying: suffix.length > 0"_s);
    EXPECT_EQ(reason([] { manager().projectPersistentURLForUUID({}, dataURL()); }),
              u"Invalid parameter not satisfying: uuid"_s);
    EXPECT_EQ(reason([] { manager().backupURLWithSuffix({}); }),
              u"Invalid parameter not satisfying: suffix.length > 0"_s);
}

TEST_F(ResourceManager, ProjectFolders)
{
    const QUuid uuid = QUuid::fromString(u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s);
    const QUrl persistent = manager().projectPersistentURLForUUID(uuid, dataURL());
    const QUrl workingCopy = manager().projectWorkingCopyURLForUUID(uuid, dataURL());
    // The folder name is the UUID in capitals and without the braces that QUuid::toString() adds
    // by default.
    EXPECT_EQ(lastName(persistent), u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s);
    EXPECT_EQ(lastName(workingCopy), u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B Working Copy"_s);
    EXPECT_TRUE(manager().isProjectPersistentURL(persistent, dataURL()));
    EXPECT_FALSE(manager().isProjectPersistentURL(workingCopy, dataURL()));
    EXPECT_TRUE(manager().isProjectWorkingCopyURL(workingCopy, dataURL()));
    EXPECT_EQ(manager().UUIDForProjectURL(workingCopy, dataURL()), uuid);
    EXPECT_EQ(manager().UUIDForProjectURL(persistent, dataURL()), uuid);
    // Recognition needs both the right place and the right name. "Notes" is in the projects folder
    // but is no UUID; the URL after it has a UUID for a name but lies elsewhere. Both give a null
    // UUID.
    const QUrl projects = manager().projectsURLWithDataURL(dataURL());
    EXPECT_TRUE(
        manager()
            .UUIDForProjectURL(QUrl::fromLocalFile(projects.toLocalFile() + u"Notes"_s), dataURL())
            .isNull());
    const QUrl outside = QUrl::fromLocalFile(u"/elsewhere/C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s);
    EXPECT_TRUE(manager().UUIDForProjectURL(outside, dataURL()).isNull());
    // The file name is appended directly, so this also requires the working copy URL to end in a
    // slash.
    EXPECT_EQ(manager().projectWorkingCopyStoreURLForUUID(uuid, dataURL()).toLocalFile(),
              workingCopy.toLocalFile() + u"Project.sqlite"_s);
    EXPECT_THROW(manager().projectPersistentURLForUUID({}, dataURL()),
                 Platform::InternalInconsistency);
}

TEST_F(ResourceManager, LegacyProjectFolders)
{
    const QString projects = manager().legacyProjectsURL().toLocalFile();
    const QUrl backup
        = QUrl::fromLocalFile(projects + u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B.backup"_s);
    // In the legacy layout the ending ".backup" marks a working copy, where the current layout
    // uses " Working Copy". The UUID is read from the part before it.
    EXPECT_TRUE(manager().isLegacyProjectWorkingCopyURL(backup));
    EXPECT_FALSE(manager().isLegacyProjectPersistentURL(backup));
    EXPECT_EQ(manager().legacyUUIDForProjectURL(backup),
              QUuid::fromString(u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s));
}

TEST_F(ResourceManager, StoreOptionsCarryExactlyTheFourPragmas)
{
    const QVariantMap options = manager().defaultStoreOptions();
    ASSERT_EQ(options.size(), 1);
    const QVariantMap pragmas = options.value(VKTResourceManager::SQLitePragmasOptionKey()).toMap();
    EXPECT_EQ(pragmas,
              (QVariantMap { { u"journal_mode"_s, u"DELETE"_s },
                             { u"integrity_check"_s, u"yes"_s },
                             { u"synchronous"_s, u"FULL"_s },
                             { u"fullfsync"_s, u"1"_s } }));
    // take() removes the read-only option from this copy, and what is left must equal the default
    // options. The two sets may therefore differ in that one entry only.
    QVariantMap readOnly = manager().readOnlyStoreOptions();
    EXPECT_EQ(readOnly.take(VKTResourceManager::readOnlyPersistentStoreOptionKey()),
              QVariant(true));
    EXPECT_EQ(readOnly, options);
}

} // namespace
