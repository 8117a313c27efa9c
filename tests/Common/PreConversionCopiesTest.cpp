// The copies of unconverted files kept for an issue report hold the user's interviews: their
// folder is the user's alone (0700), each copy only the user's to read (0600), and removing them
// takes only such folders, never a file a record happens to point at, never through a link.

#include "Common/VKTPreConversionCopies.h"
#include "Platform/FileSystem/FileSystem.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace FS = Platform::FileSystem;

namespace {

// A temporary folder ($TMPDIR) of the test's own.
class PreConversionCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
        m_previous = qgetenv("TMPDIR");
        temporary = QFileInfo(m_root.path()).canonicalFilePath();
        qputenv("TMPDIR", temporary.toLocal8Bit());
        source = QDir(temporary).filePath(u"Interview 1.html"_s);
        writeFile(source, "<p>the interview</p>");
    }
    void TearDown() override
    {
        if (m_hadPrevious)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static quint32 permissionsOf(const QString &path)
    {
        const auto attributes = FS::attributes(path);
        return attributes ? attributes->permissions : 07777;
    }
    // A folder named like one of copies but not made as one (no marker).
    QString unmarkedUuidFolder() const
    {
        const QString folder = QDir(temporary).filePath(
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        EXPECT_TRUE(QDir().mkdir(folder));
        return folder;
    }

    QString temporary;
    QString source;

private:
    QTemporaryDir m_root;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

TEST_F(PreConversionCopies, CopiesGoIntoOneUuidFolderOnlyTheUserMayRead)
{
    VKTPreConversionCopies copies;
    EXPECT_TRUE(copies.folderPath().isEmpty()) << "no folder before the first copy";
    EXPECT_TRUE(copies.makeTempCopyForFile(QUrl()).isEmpty());
    EXPECT_TRUE(
        copies.makeTempCopyForFile(QUrl::fromLocalFile(temporary + u"/gone.html"_s)).isEmpty());
    EXPECT_TRUE(copies.folderPath().isEmpty());

    const QUrl copy = copies.makeTempCopyForFile(QUrl::fromLocalFile(source));
    ASSERT_TRUE(copy.isLocalFile());
    const QFileInfo copyInfo(copy.toLocalFile());
    EXPECT_EQ(copyInfo.fileName(), u"Interview 1.html"_s);
    EXPECT_EQ(copyInfo.path(), copies.folderPath());
    EXPECT_EQ(QFileInfo(copies.folderPath()).path(), temporary);
    EXPECT_FALSE(QUuid::fromString(QFileInfo(copies.folderPath()).fileName()).isNull());
    EXPECT_EQ(permissionsOf(copies.folderPath()), 0700u);
    EXPECT_EQ(permissionsOf(copy.toLocalFile()), 0600u);
    QFile copied(copy.toLocalFile());
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("<p>the interview</p>"));
    EXPECT_TRUE(VKTPreConversionCopies::isCopiesFolder(copies.folderPath()));

    const QString memo = QDir(temporary).filePath(u"Memo 2.html"_s);
    writeFile(memo, "<p>memo</p>");
    const QUrl second = copies.makeTempCopyForFile(QUrl::fromLocalFile(memo));
    EXPECT_EQ(QFileInfo(second.toLocalFile()).path(), copies.folderPath()) << "one folder a run";
    EXPECT_EQ(permissionsOf(second.toLocalFile()), 0600u);
}

// The umask only takes bits away when a file is made: whatever it is, the folder is 0700 and
// each copy 0600, also of a source anyone may read.
TEST_F(PreConversionCopies, TheRightsHoldUnderAnyUmask)
{
    for (const mode_t mask : { 0000, 0022, 0077, 0777 }) {
        SCOPED_TRACE(mask);
        ASSERT_TRUE(FS::setPermissions(source, 0644));
        const mode_t previous = ::umask(mask);
        VKTPreConversionCopies copies;
        const QUrl copy = copies.makeTempCopyForFile(QUrl::fromLocalFile(source));
        ::umask(previous);
        ASSERT_TRUE(copy.isLocalFile());
        EXPECT_EQ(permissionsOf(copies.folderPath()), 0700u);
        EXPECT_EQ(permissionsOf(copy.toLocalFile()), 0600u);
        EXPECT_EQ(permissionsOf(
                      QDir(copies.folderPath()).filePath(VKTPreConversionCopies::markerFileName())),
                  0600u);
        EXPECT_TRUE(VKTPreConversionCopies::isCopiesFolder(copies.folderPath()));
    }
}

// The records' copies go with their folder; a record that points at a file of the user's own,
// or into a folder only named like one of copies, costs nothing.
TEST_F(PreConversionCopies, RemovingTheRecordsCopiesTakesOnlyTheirFolders)
{
    VKTPreConversionCopies copies;
    const QUrl copy = copies.makeTempCopyForFile(QUrl::fromLocalFile(source));
    ASSERT_FALSE(copy.isEmpty());
    const QString lookalike = unmarkedUuidFolder();
    const QString lookalikeFile = QDir(lookalike).filePath(u"Notes.html"_s);
    writeFile(lookalikeFile, "notes");
    const QVariantList records {
        QVariantMap { { u"preConversionURL"_s, copy } },
        QVariantMap { { u"preConversionURL"_s, QUrl::fromLocalFile(source) } },
        QVariantMap { { u"preConversionURL"_s, QUrl::fromLocalFile(lookalikeFile) } },
        QVariantMap { { u"title"_s, u"no copy"_s } },
    };

    EXPECT_EQ(VKTPreConversionCopies::removeCopiesOfRecords(records), 1);
    EXPECT_FALSE(FS::exists(copies.folderPath()));
    EXPECT_TRUE(FS::exists(source));
    EXPECT_TRUE(FS::exists(lookalikeFile));
    EXPECT_EQ(VKTPreConversionCopies::removeCopiesOfRecords(records), 0) << "already gone";
}

// At the next start every folder of copies in the temporary folder goes; a link named like one,
// even to a real folder of copies elsewhere, is not followed, and other folders stay.
TEST_F(PreConversionCopies, LeftoverFoldersGoAtTheNextStart)
{
    VKTPreConversionCopies first;
    VKTPreConversionCopies second;
    ASSERT_FALSE(first.makeTempCopyForFile(QUrl::fromLocalFile(source)).isEmpty());
    ASSERT_FALSE(second.makeTempCopyForFile(QUrl::fromLocalFile(source)).isEmpty());
    const QString lookalike = unmarkedUuidFolder();

    // A folder of copies outside the temporary folder, reached through a link inside it.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = QDir(elsewhere.path()).filePath(u"kept"_s);
    ASSERT_TRUE(QDir().mkdir(outside));
    writeFile(QDir(outside).filePath(VKTPreConversionCopies::markerFileName()), "");
    writeFile(QDir(outside).filePath(u"Interview 9.html"_s), "nine");
    const QString link
        = QDir(temporary).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    ASSERT_TRUE(FS::createSymbolicLink(link, outside));

    EXPECT_EQ(VKTPreConversionCopies::removeLeftoverCopies(), 2);
    EXPECT_FALSE(FS::exists(first.folderPath()));
    EXPECT_FALSE(FS::exists(second.folderPath()));
    EXPECT_TRUE(FS::exists(lookalike));
    EXPECT_TRUE(FS::exists(link));
    EXPECT_TRUE(FS::exists(QDir(outside).filePath(u"Interview 9.html"_s)));
    EXPECT_TRUE(FS::exists(source));
}

} // namespace
