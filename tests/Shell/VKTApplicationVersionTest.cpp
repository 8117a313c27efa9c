// The version record: the parse as a table (line end, raised to 56, trailing text, a sign, the
// 2^63 bound, no digits at all), then the order of the sources over a temporary library: the Data
// folder's record, the legacy record, the library store's model version, a project store's, and
// the backup's record.

#include "Shell/VKTApplicationVersion.h"

#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Each test works in a temporary folder of its own and passes its URLs into the static lookups, so
// neither records nor stores carry over from one test to the next.
class VKTApplicationVersionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The Data folder exists but is empty, so every test starts with no record and no store.
        ASSERT_TRUE(QDir().mkpath(m_folder.filePath(u"Data"_s)));
    }
    // The slash marks a folder: by the rules of URL resolution, a relative name added to a URL
    // without it would replace Data instead of going below it.
    QUrl dataURL() const { return QUrl::fromLocalFile(m_folder.filePath(u"Data"_s) + u'/'); }
    QUrl legacyURL() const { return QUrl::fromLocalFile(m_folder.filePath(u"Version.txt"_s)); }
    // Creates the parent folders first, so a test can name a path in a folder that does not exist
    // yet. WriteOnly truncates, so a second call replaces the record. A failed assertion here
    // returns from this helper only, and the test runs on, marked as failed.
    void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeRecord(const QByteArray &bytes)
    {
        write(m_folder.filePath(u"Data/Version.txt"_s), bytes);
    }
    quint64 dataNumber() const
    {
        return VKTApplicationVersion::migrationNumberOfApplicationDataWithDataURL(dataURL(),
                                                                                  legacyURL());
    }
    void makeStore(const QUrl &url, const Platform::ObjectModel &model)
    {
        QDir().mkpath(QFileInfo(url.toLocalFile()).path());
        Platform::Error error;
        auto store = Platform::SQLiteStore::open(url.toLocalFile(), model, {}, &error);
        ASSERT_TRUE(store) << error.localizedDescription().toStdString();
    }

    QTemporaryDir m_folder;
};

// The optional keeps two outcomes apart: nullopt when the text holds no number at all, and 0 when
// digits are there but the number is refused.
struct VersionRecordCase
{
    const char *name;
    QByteArray text;
    std::optional<quint64> parsed;
};

class VKTApplicationVersionRecordTest : public VKTApplicationVersionTest,
                                        public testing::WithParamInterface<VersionRecordCase>
{
};

TEST_P(VKTApplicationVersionRecordTest, ParsesOneUnsignedNumber)
{
    const VersionRecordCase &c = GetParam();
    EXPECT_EQ(VKTApplicationVersion::migrationNumberFromVersionRecord(c.text), c.parsed);
    // Without a store, no record means the lowest number.
    writeRecord(c.text);
    // The lookup raises what the parse leaves alone: "12" parses to 12 but counts as 56, while
    // "431" stays 431. A missing number goes in as 0 and also ends at 56.
    EXPECT_EQ(dataNumber(), std::max<quint64>(c.parsed.value_or(0), 56));
}

// Digits decide between 0 and nullopt: "-5" gives 0, a lone "-" gives nullopt. 9223372036854775807
// is 2^63 - 1 and still passes; one more gives 0 and is not clamped to the bound. The names become
// test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTApplicationVersionRecordTest,
    testing::Values(VersionRecordCase { "WithLineEnd", "431\n", 431 },
                    VersionRecordCase { "Current", "1005", 1005 },
                    VersionRecordCase { "BelowLowest", "12", 12 },
                    VersionRecordCase { "TrailingText", " 300abc", 300 },
                    VersionRecordCase { "LeadingWhiteSpace", "\t\n 7", 7 },
                    VersionRecordCase { "Negative", "-5", 0 },
                    VersionRecordCase { "Plus", "+500", 0 },
                    VersionRecordCase { "LargestSigned", "9223372036854775807",
                                        9223372036854775807ull },
                    VersionRecordCase { "TwoToThe63", "9223372036854775808", 0 },
                    VersionRecordCase { "BeyondUnsigned", "99999999999999999999999", 0 },
                    VersionRecordCase { "Empty", "", std::nullopt },
                    VersionRecordCase { "NoDigits", "abc", std::nullopt },
                    VersionRecordCase { "SignOnly", "-", std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTApplicationVersionTest, LegacyRecordWhenTheDataFolderHasNone)
{
    write(legacyURL().toLocalFile(), "420");
    EXPECT_EQ(dataNumber(), 420u);
    // The legacy record with 420 is still there; the record in the Data folder wins as soon as it
    // exists.
    writeRecord("431");
    EXPECT_EQ(dataNumber(), 431u);
}

TEST_F(VKTApplicationVersionTest, ModelVersionOfTheStoresWithoutARecord)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    EXPECT_EQ(dataNumber(), 56u);
    const QUuid project = QUuid::createUuid();
    // The path comes from the resource manager, so that the store lies where the search looks for
    // it.
    makeStore(resources.projectPersistentStoreURLForUUID(project, dataURL()),
              VKTProjectModel::currentManagedObjectModel());
    EXPECT_GT(VKTApplicationVersion::modelVersionOfProjectsWithDataURL(dataURL()), 0u);
    EXPECT_EQ(dataNumber(), VKTApplicationVersion::currentMigrationNumber);
    // An empty record is no record: the stores decide.
    writeRecord("");
    EXPECT_EQ(dataNumber(), VKTApplicationVersion::currentMigrationNumber);
    // Unlike the empty text, "0" is a record: it parses to 0, is raised to 56 and hides the
    // project store, which alone would give the current number.
    writeRecord("0");
    EXPECT_EQ(dataNumber(), 56u);
}

TEST_F(VKTApplicationVersionTest, LibraryStoreComesFirst)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // No record and no project store exist here, so the library store alone must lead to the
    // current number.
    makeStore(resources.libraryPersistentStoreURLWithDataURL(dataURL()),
              VKTLocalLibraryModel::currentManagedObjectModel());
    EXPECT_GT(VKTApplicationVersion::modelVersionOfLibraryWithDataURL(dataURL()), 0u);
    EXPECT_EQ(VKTApplicationVersion::migrationNumberByUsedModelVersionWithDataURL(dataURL()),
              VKTApplicationVersion::currentMigrationNumber);
    // The bare mapping returns 0 for this model version; the raise to 56 is not part of it.
    EXPECT_EQ(VKTApplicationVersion::migrationNumberForModelVersion(1), 0u);
}

TEST_F(VKTApplicationVersionTest, ProjectFolderThatIsAFileStopsTheSearch)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUuid project = QUuid::createUuid();
    makeStore(resources.projectPersistentStoreURLForUUID(project, dataURL()),
              VKTProjectModel::currentManagedObjectModel());
    // The URL names a folder, so its local path ends in a slash. Chopping that off gives a name
    // under which a plain file can be written.
    const QString workingCopy
        = resources.projectWorkingCopyURLForUUID(project, dataURL()).toLocalFile().chopped(1);
    write(workingCopy, "not a folder");
    // A readable project store exists, yet the result is 0, the value for no version found,
    // because the search ends at the file.
    EXPECT_EQ(VKTApplicationVersion::modelVersionOfProjectsWithDataURL(dataURL()), 0u);
}

TEST_F(VKTApplicationVersionTest, BackupReadsItsOwnRecord)
{
    const QUrl backup = QUrl::fromLocalFile(m_folder.filePath(u"Data Backup"_s) + u'/');
    // The backup folder does not exist yet, which counts like a missing record: 56.
    EXPECT_EQ(VKTApplicationVersion::migrationNumberOfBackupWithURL(backup), 56u);
    write(m_folder.filePath(u"Data Backup/Version.txt"_s), "282");
    EXPECT_EQ(VKTApplicationVersion::migrationNumberOfBackupWithURL(backup), 282u);
    // A negative number parses to 0 and is raised to 56; it must not wrap around to a huge
    // unsigned value.
    write(m_folder.filePath(u"Data Backup/Version.txt"_s), "-1");
    EXPECT_EQ(VKTApplicationVersion::migrationNumberOfBackupWithURL(backup), 56u);
}

} // namespace
