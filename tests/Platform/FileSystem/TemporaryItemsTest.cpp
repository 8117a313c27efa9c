// Temporary files and folders, volumes and processes. The name forms are checked exactly (27
// random characters between prefix and suffix: glibc's mkstemps would leave 21 literal X's), as
// are the lifetime rules that callers rely on: nothing exists before first use, the file goes
// with its object unless kept, and a creation failure is visible instead of a silent -1. Volume
// answers for a place that does not exist yet come from its nearest existing ancestor.

#include "FileSystemTestSupport.h"

#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/FileSystem/Volume.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

using namespace Platform;
using namespace Platform::FileSystem;
using namespace FileSystemTest;

namespace {

// Points TMPDIR at the test's own scratch folder, so temporary items land where readTree(path())
// can list them. The variable belongs to the whole process, so each test has to put the earlier
// value back for the tests that follow.
class TemporaryItems : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        // qgetenv() gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing; TearDown() relies on that difference.
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(path()));
    }
    void TearDown() override
    {
        // Restoring an unset variable with qputenv() would leave it defined but empty, which is a
        // different state from the one found.
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }
    // Created paths come back with symlinks resolved, so expectations must start from the resolved
    // root; otherwise a scratch folder reached through a link would not match.
    QString resolvedRoot() const { return resolvingSymlinks(path()); }

    QByteArray m_savedTmp;
};

struct NameCase
{
    const char *name;
    const char *prefix;
    const char *suffix;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the struct's raw bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ScratchFolder.
class TemporaryFileName : public TemporaryItems, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(TemporaryFileName, IsPrefixRandomPartAndSuffix)
{
    TemporaryFile file;
    file.setPrefix(QString::fromUtf8(GetParam().prefix));
    file.setSuffix(QString::fromUtf8(GetParam().suffix));
    // The first call to path() makes the file, so prefix and suffix have to be set before it.
    const QString created = file.path();
    ASSERT_FALSE(created.isEmpty()) << file.error().debugDescription().toStdString();
    // The fixed parts are escaped so that a dot matches only a dot: "report-" and ".xlsx" require
    // the root, "/report-", 27 letters or digits, then ".xlsx" and nothing more.
    const QRegularExpression pattern(
        u'^' + QRegularExpression::escape(resolvedRoot() + u'/' + file.prefix())
        + QStringLiteral("[A-Za-z0-9]{27}") + QRegularExpression::escape(file.suffix()) + u'$');
    EXPECT_TRUE(pattern.match(created).hasMatch()) << created.toStdString();
    EXPECT_EQ(attributes(created)->permissions, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Names, TemporaryFileName,
                         ::testing::Values(NameCase { "Bare", "", "" },
                                           NameCase { "Suffix", "", ".html" },
                                           NameCase { "Both", "report-", ".xlsx" }),
                         [](const ::testing::TestParamInfo<NameCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(TemporaryItems, FileIsMadeOnFirstUseAndRemovedWithItsObject)
{
    QString created;
    int fd = -1;
    {
        TemporaryFile file;
        EXPECT_TRUE(readTree(path()).empty());
        // Descriptor and path are kept outside the block because the last two checks need them
        // after the destructor has run.
        fd = file.fileDescriptor();
        ASSERT_GE(fd, 0);
        created = file.path();
        EXPECT_EQ(file.fileDescriptor(), fd) << "one file per object";
        ASSERT_TRUE(file.fileHandle().writeAll("content"));
        EXPECT_EQ(readAll(created), "content");
    }
    EXPECT_FALSE(exists(created));
    // F_GETFD only queries the descriptor's flags, and fails with -1 once the number is no longer
    // open.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "descriptor left open";
}

TEST_F(TemporaryItems, CreatingAgainLeavesOnlyTheNewFile)
{
    TemporaryFile file;
    const QString first = file.path();
    ASSERT_TRUE(file.create());
    EXPECT_NE(file.path(), first);
    EXPECT_FALSE(exists(first));
    // The count also catches a leftover under a name that neither path() call reported.
    EXPECT_EQ(readTree(path()).size(), 1u);
}

TEST_F(TemporaryItems, KeptFileOutlivesItsObject)
{
    QString created;
    {
        TemporaryFile file;
        // The kept file does not outlast the test, since QTemporaryDir removes the whole scratch
        // folder.
        file.setDeleteOnDestruction(false);
        created = file.path();
    }
    EXPECT_TRUE(exists(created));
}

TEST_F(TemporaryItems, CreationFailureIsVisible)
{
    // Nothing creates this folder, so every attempt to make a file in it fails. TearDown() still
    // restores the value saved before this override.
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("missing"))));
    TemporaryFile file;
    EXPECT_TRUE(file.path().isEmpty());
    EXPECT_EQ(file.fileDescriptor(), -1);
    EXPECT_FALSE(file.fileHandle().isValid());
    // One failure is seen in two forms: the underlying errno here, and the general file error code
    // from create() below.
    EXPECT_EQ(posixCode(file.error()), ENOENT);
    Error error;
    EXPECT_FALSE(file.create(&error));
    EXPECT_EQ(error.code(), FileNoSuchFileError);
}

TEST_F(TemporaryItems, TemporaryDirectoryNames)
{
    const auto named = makeTemporaryDirectory(QStringLiteral("Export"));
    ASSERT_TRUE(named);
    EXPECT_TRUE(QRegularExpression(u'^' + QRegularExpression::escape(resolvedRoot())
                                   + QStringLiteral("/Export\\.[A-Za-z0-9]{6}$"))
                    .match(*named)
                    .hasMatch())
        << named->toStdString();
    EXPECT_EQ(attributes(*named)->permissions, 0700u);
    // Without a name the folder still gets a stem before the dot and six random characters, and
    // the stem may not begin with a dot, which would hide the folder.
    const auto unnamed = makeTemporaryDirectory({});
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[^.].*\\.[A-Za-z0-9]{6}$"))
                    .match(QFileInfo(*unnamed).fileName())
                    .hasMatch())
        << unnamed->toStdString();
}

TEST_F(TemporaryItems, ReplacementFolderLiesBesideTheItem)
{
    const auto folder = itemReplacementDirectory(path(QStringLiteral("Library")));
    ASSERT_TRUE(folder);
    EXPECT_EQ(QFileInfo(*folder).absolutePath(), path());
    // A rename works only within one file system, so the folder must share the item's device for
    // its content to be moved into place.
    EXPECT_EQ(attributes(*folder)->device, attributes(path())->device);
    EXPECT_FALSE(itemReplacementDirectory(path(QStringLiteral("missing/Library"))));
}

// --- Volumes and processes --------------------------------------------------------------------

TEST_F(TemporaryItems, VolumeOfAPlaceThatDoesNotExistYet)
{
    EXPECT_EQ(nearestExistingAncestor(path(QStringLiteral("a/b/c"))), path());
    // The root has no parent, so it has to be its own answer and end the upward search.
    EXPECT_EQ(nearestExistingAncestor(QStringLiteral("/")), QStringLiteral("/"));
    Error error;
    const auto volume = volumeInfo(path(QStringLiteral("a/b/c")), &error);
    ASSERT_TRUE(volume) << error.debugDescription().toStdString();
    EXPECT_EQ(volume->examinedPath, path());
    EXPECT_GT(volume->totalBytes, 0u);
    EXPECT_LE(volume->freeBytes, volume->totalBytes);
    EXPECT_TRUE(volume->isLocal);
    // Build machines keep their temporary folder on a fixed disk or in memory.
    EXPECT_FALSE(volume->isRemovable);
    EXPECT_TRUE(volume->isInternal);
    // The test machine's temporary folder lies on a Linux file system with hard links: check
    // the answer against reality.
    writeFile(path(QStringLiteral("f")), "x");
    // The reported ability is compared with an actual attempt: "f" exists as the source and "g" is
    // still a free name.
    EXPECT_EQ(volume->supportsHardLinks,
              linkItem(path(QStringLiteral("f")), path(QStringLiteral("g"))));
}

TEST_F(TemporaryItems, ProcessesHoldingAFile)
{
    writeFile(path(QStringLiteral("held")), "x");
    {
        // The inner block closes the file before the second query, so the same process must first
        // appear among the holders and then be gone.
        QFile held(path(QStringLiteral("held")));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        const auto holders = processesHoldingPath(path(QStringLiteral("held")));
        ASSERT_TRUE(holders);
        EXPECT_TRUE(holders->contains(currentProcessId()));
    }
    const auto after = processesHoldingPath(path(QStringLiteral("held")));
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->contains(currentProcessId()));
    // A missing path counts as held by nobody: the result is present but empty, not a failure.
    EXPECT_TRUE(processesHoldingPath(path(QStringLiteral("missing")))->isEmpty());
    EXPECT_EQ(currentProcessId(), qint64(::getpid()));
    EXPECT_FALSE(processName(currentProcessId()).isEmpty());
    // 0x7FFFFFFF is 2147483647, far above the highest process id Linux assigns (4194304), so no
    // process can have it.
    EXPECT_TRUE(processName(0x7FFFFFFF).isEmpty());
}

} // namespace
