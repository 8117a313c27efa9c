// Deep enumeration. One fixture tree holds everything the options decide about: hidden files and
// a hidden folder, a package, a nested folder, a link to a folder inside the tree, a link to the
// root (a loop when followed), a dangling link and a link to a folder outside the tree. Each case
// is one option set and the exact expected order, so both filtering and ordering faults show.
// The error handler is exercised with a real failure: a folder nested so deep that its path is
// longer than PATH_MAX cannot be listed by path.

#include "FileSystemTestSupport.h"

#include "Platform/FileSystem/DirectoryEnumerator.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using namespace Platform::FileSystem;
using namespace FileSystemTest;

namespace {

using O = EnumerationOption;

// Walks real folder trees with DirectoryEnumerator and compares what comes back with exact lists.
// The Enumeration fixture rebuilds one tree for each test; the table runs it through option sets,
// and separate tests look at entry attributes, mount points and roots that are missing or links.
// UnreadableFolder builds a second tree that cannot be listed to its end, to show how the error
// handler's answer decides between skipping and failing. Both fixtures must run the base SetUp
// first, because their paths lie inside the scratch folder it prepares.
struct EnumerationCase
{
    const char *name;
    EnumerationOptions options;
    // Paths relative to the root, in the order of the walk; the comparison is between lists, so a
    // swapped pair fails too.
    QStringList expected;
};

void PrintTo(const EnumerationCase &c, std::ostream *os)
{
    *os << c.name;
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromUtf8(item));
    return result;
}

// Serves TEST_P and TEST_F alike. The TEST_F cases get the same tree but must not call GetParam,
// which has a value only in parameterized tests.
class Enumeration : public ScratchFolder, public ::testing::WithParamInterface<EnumerationCase>
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        // A sibling of root, so the walk can reach e.txt only by following zlink.
        makeTree(path(QStringLiteral("outside")), { { "E", "<dir>" }, { "E/e.txt", "e" } });
        // Parents stand before their children. In this notation "<dir>" makes a folder and "-> " a
        // link to the text after it, so "-> ." points back at root itself.
        makeTree(path(QStringLiteral("root")),
                 { { "a.txt", "a" },
                   { ".hidden.txt", "h" },
                   { ".HiddenDir", "<dir>" },
                   { ".HiddenDir/x", "x" },
                   { "B", "<dir>" },
                   { "B/b.txt", "b" },
                   { "B/.hb", "hb" },
                   { "B/Deep", "<dir>" },
                   { "B/Deep/d.txt", "d" },
                   { "P.tavrellibrary", "<dir>" },
                   { "P.tavrellibrary/inside.txt", "i" },
                   { "linkToB", "-> B" },
                   { "loop", "-> ." },
                   { "dangling", "-> missing" },
                   { "zlink",
                     QByteArray("-> ") + QFile::encodeName(path(QStringLiteral("outside/E"))) } });
    }

    QStringList relativePaths(const QList<DirectoryEntry> &entries) const
    {
        QStringList result;
        for (const DirectoryEntry &entry : entries)
            result.append(entry.relativePath);
        return result;
    }
};

TEST_P(Enumeration, ListsExactlyTheExpectedItemsInOrder)
{
    Error error;
    const auto entries = DirectoryEnumerator::entries(path(QStringLiteral("root")),
                                                      GetParam().options, {}, &error);
    ASSERT_TRUE(entries) << error.debugDescription().toStdString();
    EXPECT_EQ(relativePaths(*entries), GetParam().expected);
    // The path is built from the root as given, not from a link's target: with FollowSymlinks the
    // last item is root/zlink/e.txt, not outside/E/e.txt.
    for (const DirectoryEntry &entry : *entries)
        EXPECT_EQ(entry.path, path(QStringLiteral("root/")) + entry.relativePath);
}

// Siblings sort by character code, so the dot comes before capitals and capitals before small
// letters: .HiddenDir precedes .hidden.txt, and B/Deep precedes B/b.txt. Reverse is the
// Directories list read backwards, which is why a folder there follows its contents. Shallow
// leaves out SkipHidden and so shows the hidden items of the top level.
INSTANTIATE_TEST_SUITE_P(
    Options, Enumeration,
    ::testing::Values(
        EnumerationCase { "Defaults", O::NoOptions,
                          list({ ".HiddenDir/x", ".hidden.txt", "B/.hb", "B/Deep/d.txt", "B/b.txt",
                                 "P.tavrellibrary/inside.txt", "a.txt", "dangling", "linkToB",
                                 "loop", "zlink" }) },
        EnumerationCase { "SkipHidden", O::SkipHidden,
                          list({ "B/Deep/d.txt", "B/b.txt", "P.tavrellibrary/inside.txt", "a.txt",
                                 "dangling", "linkToB", "loop", "zlink" }) },
        EnumerationCase { "Directories", O::SkipHidden | O::IncludeDirectories,
                          list({ "B", "B/Deep", "B/Deep/d.txt", "B/b.txt", "P.tavrellibrary",
                                 "P.tavrellibrary/inside.txt", "a.txt", "dangling", "linkToB",
                                 "loop", "zlink" }) },
        EnumerationCase { "SkipPackageContents",
                          O::SkipHidden | O::IncludeDirectories | O::SkipPackageContents,
                          list({ "B", "B/Deep", "B/Deep/d.txt", "B/b.txt", "P.tavrellibrary",
                                 "a.txt", "dangling", "linkToB", "loop", "zlink" }) },
        EnumerationCase {
            "DirectoriesAfterContents",
            O::SkipHidden | O::IncludeDirectories | O::DirectoriesAfterContents,
            list({ "B/Deep/d.txt", "B/Deep", "B/b.txt", "B", "P.tavrellibrary/inside.txt",
                   "P.tavrellibrary", "a.txt", "dangling", "linkToB", "loop", "zlink" }) },
        // linkToB and loop lead to folders already walked; the dangling link stays a link.
        EnumerationCase {
            "FollowSymlinks", O::SkipHidden | O::IncludeDirectories | O::FollowSymlinks,
            list({ "B", "B/Deep", "B/Deep/d.txt", "B/b.txt", "P.tavrellibrary",
                   "P.tavrellibrary/inside.txt", "a.txt", "dangling", "zlink", "zlink/e.txt" }) },
        EnumerationCase { "Shallow", O::IncludeDirectories | O::SkipSubdirectories,
                          list({ ".HiddenDir", ".hidden.txt", "B", "P.tavrellibrary", "a.txt",
                                 "dangling", "linkToB", "loop", "zlink" }) },
        EnumerationCase {
            "Reverse", O::SkipHidden | O::IncludeDirectories | O::ReverseOrder,
            list({ "zlink", "loop", "linkToB", "dangling", "a.txt", "P.tavrellibrary/inside.txt",
                   "P.tavrellibrary", "B/b.txt", "B/Deep/d.txt", "B/Deep", "B" }) }),
    [](const ::testing::TestParamInfo<EnumerationCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(Enumeration, EntriesDescribeWhatTheyAre)
{
    // SkipHidden is left out because .hidden.txt is one of the entries looked up below.
    const auto entries = DirectoryEnumerator::entries(path(QStringLiteral("root")),
                                                      O::IncludeDirectories | O::FollowSymlinks);
    ASSERT_TRUE(entries);
    QHash<QString, DirectoryEntry> byPath;
    for (const DirectoryEntry &entry : *entries)
        byPath.insert(entry.relativePath, entry);
    EXPECT_TRUE(byPath.value(QStringLiteral("P.tavrellibrary")).isPackage);
    EXPECT_FALSE(byPath.value(QStringLiteral("B")).isPackage);
    EXPECT_TRUE(byPath.value(QStringLiteral(".hidden.txt")).isHidden);
    // Depth counts the parts of the relative path: B, Deep and d.txt make 3.
    EXPECT_EQ(byPath.value(QStringLiteral("B/Deep/d.txt")).depth, 3);
    const DirectoryEntry zlink = byPath.value(QStringLiteral("zlink"));
    // A followed link is both things at once: the flag tells about the item itself, isDirectory
    // about the folder it leads to.
    EXPECT_TRUE(zlink.isSymbolicLink);
    EXPECT_TRUE(zlink.isDirectory());
    // With no target to describe, the attributes stay those of the link even though links are
    // followed.
    EXPECT_EQ(byPath.value(QStringLiteral("dangling")).attributes.type, FileType::SymbolicLink);
    EXPECT_EQ(byPath.value(QStringLiteral("a.txt")).attributes.size, 1u);
    EXPECT_FALSE(byPath.value(QStringLiteral("B")).isVolume);
}

TEST_F(Enumeration, MountPointsAreVolumes)
{
    // On Linux this is normally a tmpfs of its own, with a device number different from that of
    // the scratch folder.
    const QString volume = QStringLiteral("/dev/shm");
    const auto here = attributes(path());
    const auto there = attributes(volume);
    // On a system without that folder, or where it shares the scratch folder's device, there is no
    // boundary to observe.
    if (!there || there->device == here->device)
        GTEST_SKIP() << "no second volume";
    // A link takes the place of a real mount, which would need privileges. FollowSymlinks makes
    // the entry describe the target, and SkipSubdirectories keeps the walk out of the volume,
    // whose contents this test does not control.
    ASSERT_TRUE(createSymbolicLink(path(QStringLiteral("root/mount")), volume));
    const auto entries = DirectoryEnumerator::entries(path(QStringLiteral("root")),
                                                      O::IncludeDirectories | O::FollowSymlinks
                                                          | O::SkipSubdirectories);
    ASSERT_TRUE(entries);
    // Only the two links that lead out of the tree are judged by device number; anything else must
    // not be a volume.
    for (const DirectoryEntry &entry : *entries)
        EXPECT_EQ(entry.isVolume,
                  entry.relativePath == u"mount" || entry.relativePath == u"zlink"
                      ? entry.attributes.device != here->device
                      : false)
            << entry.relativePath.toStdString();
}

TEST_F(Enumeration, MissingRootFails)
{
    Error error;
    EXPECT_FALSE(DirectoryEnumerator::entries(path(QStringLiteral("nothing")), {}, {}, &error));
    EXPECT_EQ(posixCode(error), ENOENT);
}

// A root that is a link: listed through by default, refused with RefuseLinkedRoot, whatever
// the link points to (a folder inside the tree, one outside it, a dangling target).
TEST_F(Enumeration, LinkedRootIsRefusedOnlyOnRequest)
{
    // The link itself is what gets refused: even the dangling one yields ELOOP, not the ENOENT its
    // lost target would suggest.
    for (const char *link : { "linkToB", "zlink", "dangling" }) {
        const QString root = path(QStringLiteral("root/")) + QString::fromUtf8(link);
        Error error;
        EXPECT_FALSE(DirectoryEnumerator::entries(root, O::RefuseLinkedRoot, {}, &error)) << link;
        EXPECT_EQ(posixCode(error), ELOOP) << link;
        // Following links inside the tree does not lift the refusal for the root. A null error
        // pointer is accepted here.
        EXPECT_FALSE(DirectoryEnumerator::entries(root, O::RefuseLinkedRoot | O::FollowSymlinks, {},
                                                  nullptr))
            << link;
    }
    const auto through
        = DirectoryEnumerator::entries(path(QStringLiteral("root/zlink")), {}, {}, nullptr);
    ASSERT_TRUE(through);
    // Relative to the root that was passed in, hence no "zlink/" in front.
    EXPECT_EQ(relativePaths(*through), list({ "e.txt" }));
    // The option leaves a real folder alone. Deep is not listed itself, as IncludeDirectories is
    // missing, but its file is.
    const auto plain
        = DirectoryEnumerator::entries(path(QStringLiteral("root/B")), O::RefuseLinkedRoot);
    ASSERT_TRUE(plain);
    EXPECT_EQ(relativePaths(*plain), list({ ".hb", "Deep/d.txt", "b.txt" }));
}

// A folder whose path exceeds PATH_MAX: made with *at() calls relative to open descriptors.
class UnreadableFolder : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        makeTree(path(QStringLiteral("root")), { { "a.txt", "a" }, { "z.txt", "z" } });
        int fd = ::open(QFile::encodeName(path(QStringLiteral("root"))).constData(),
                        O_RDONLY | O_DIRECTORY);
        // 200 bytes is within the usual limit of 255 for one name; only the sum gets too long. 24
        // levels of 201 bytes with the slash make 4824, beyond Linux's PATH_MAX of 4096.
        const QByteArray name(200, 'n');
        for (int level = 0; level < 24 && fd >= 0; ++level) {
            ASSERT_EQ(::mkdirat(fd, name.constData(), 0700), 0);
            // The child is opened relative to its parent, so the parent's descriptor may be closed
            // only afterwards.
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        // A failed openat leaves -1 in fd and ends the loop early; this check turns that into a
        // failed set-up.
        ASSERT_GE(fd, 0);
        ::close(fd);
        m_deep = path(QStringLiteral("root/")) + QString(200, u'n');
    }
    // The result is ignored, since RemovalStillRemovesEverything has already removed root when
    // this runs.
    void TearDown() override
    {
        // QTemporaryDir cannot remove paths this long; removeItem works by descriptors.
        removeItem(path(QStringLiteral("root")));
    }
    // Path of the topmost long-named folder, and so the beginning of the path of each folder below
    // it.
    QString m_deep;
};

TEST_F(UnreadableFolder, HandlerMaySkipAndGoOn)
{
    QStringList reported;
    // The handler's answer steers the walk: true leaves out the folder that failed and carries on.
    const auto entries = DirectoryEnumerator::entries(path(QStringLiteral("root")), O::NoOptions,
                                                      [&](const QString &at, const Error &error) {
                                                          reported.append(at);
                                                          EXPECT_EQ(posixCode(error), ENAMETOOLONG);
                                                          return true;
                                                      });
    ASSERT_TRUE(entries);
    QStringList files;
    for (const DirectoryEntry &entry : *entries)
        if (!entry.isDirectory())
            files.append(entry.relativePath);
    // z.txt sorts after the long-named folder, so finding it shows that the walk went on past the
    // failure.
    EXPECT_EQ(files, (QStringList { QStringLiteral("a.txt"), QStringLiteral("z.txt") }));
    // Each level holds a single folder, so nothing further can fail once one level is skipped.
    // ASSERT, because first() needs an element.
    ASSERT_EQ(reported.size(), 1);
    // Only the beginning is compared, because the level that fails depends on the length of the
    // scratch path. With 30 bytes up to root, level 20 ends at 4050 and level 21 at 4251, past the
    // limit.
    EXPECT_TRUE(reported.first().startsWith(m_deep));
}

TEST_F(UnreadableFolder, WithoutHandlerOrWhenRefusedTheWalkFails)
{
    Error error;
    // Without a handler the first failure ends the walk, and the files already found are not
    // returned.
    EXPECT_FALSE(DirectoryEnumerator::entries(path(QStringLiteral("root")), {}, {}, &error));
    EXPECT_EQ(posixCode(error), ENAMETOOLONG);
    // A handler that answers false has the same effect as none.
    EXPECT_FALSE(DirectoryEnumerator::entries(
        path(QStringLiteral("root")), {}, [](const QString &, const Error &) { return false; }));
}

TEST_F(UnreadableFolder, RemovalStillRemovesEverything)
{
    // The tree that could not be listed by path can still be deleted whole.
    ASSERT_TRUE(removeItem(path(QStringLiteral("root"))));
    EXPECT_FALSE(exists(path(QStringLiteral("root"))));
}

} // namespace
