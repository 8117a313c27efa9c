// The workspace with a recording launcher, so nothing opens. Cases: what reaches the launcher
// for URLs and files (a missing file is refused before anything starts), revealing files in
// folders whose names have spaces and a leading "-" (one argument per folder, which no program
// can take for an option; one launch per folder; non-file and missing URLs skipped), and icons
// and types for files, folders, type identifiers and extensions nobody knows.

#include "Platform/AppKit/Workspace.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

class RecordingLauncher : public WorkspaceLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started.append({ program, arguments });
        return true;
    }
    QList<QUrl> opened;
    QList<std::pair<QString, QStringList>> started;
};

class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Workspace::setLauncher(&launcher);
        ASSERT_TRUE(QDir(root.path()).mkpath(u"-rf dir with space"_s));
        folder = root.filePath(u"-rf dir with space"_s);
        first = folder + u"/-n first.txt"_s;
        second = folder + u"/second.txt"_s;
        for (const QString &path : { first, second }) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override { Workspace::setLauncher(nullptr); }
    Workspace &workspace = Workspace::sharedWorkspace();
    RecordingLauncher launcher;
    QTemporaryDir root;
    QString folder;
    QString first;
    QString second;
};

TEST_F(WorkspaceTest, OpensURLsAndExistingFilesOnly)
{
    const QUrl mail(u"mailto:support@example.org?subject=A%20b&body=c"_s);
    EXPECT_TRUE(workspace.openURL(mail));
    EXPECT_FALSE(workspace.openURL(QUrl()));
    EXPECT_TRUE(workspace.openFile(first));
    EXPECT_FALSE(workspace.openFile(folder + u"/missing.txt"_s));
    EXPECT_EQ(launcher.opened, (QList<QUrl> { mail, QUrl::fromLocalFile(first) }));
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(WorkspaceTest, RevealPassesEachFolderOnceAsOneArgumentThatIsNoOption)
{
    EXPECT_TRUE(workspace.activateFileViewerSelectingURLs(
        { QUrl::fromLocalFile(first), QUrl(u"https://example.org"_s), QUrl::fromLocalFile(second),
          QUrl::fromLocalFile(folder + u"/missing"_s) }));
    ASSERT_EQ(launcher.started.size(), 1);
    const auto &[program, arguments] = launcher.started.first();
    EXPECT_EQ(program, u"xdg-open"_s);
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_TRUE(arguments.first().startsWith(u"file:///"_s));
    EXPECT_EQ(QUrl(arguments.first()).toLocalFile(), folder);
}

TEST_F(WorkspaceTest, RevealOfNothingThatExistsLaunchesNothing)
{
    EXPECT_FALSE(workspace.activateFileViewerSelectingURLs(
        { QUrl::fromLocalFile(folder + u"/missing"_s), QUrl(u"https://example.org"_s) }));
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(WorkspaceTest, IconsExistForFilesFoldersAndUnknownTypes)
{
    EXPECT_FALSE(workspace.iconForFile(first).isNull());
    EXPECT_FALSE(workspace.iconForFile(folder).isNull());
    EXPECT_FALSE(workspace.iconForFile(folder + u"/missing"_s).isNull());
    EXPECT_FALSE(workspace.iconForFileType(kUTTypePDF).isNull());
    EXPECT_FALSE(workspace.iconForFileType(u"no-such-extension"_s).isNull());
}

TEST_F(WorkspaceTest, TypesComeFromTheFileAndConformTransitively)
{
    const std::optional<UniformType> type = workspace.typeOfFile(first);
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->identifier(), kUTTypePlainText);
    EXPECT_TRUE(workspace.type(kUTTypePlainText, kUTTypeData));
    EXPECT_FALSE(workspace.type(kUTTypePlainText, kUTTypeImage));
}

} // namespace
