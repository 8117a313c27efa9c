// The file primitives. Cases were chosen where a fault would lose or expose data: removal must
// never follow a symlink out of the tree; an atomic write must leave either the old content or
// the whole new one whichever step fails; a move across volumes must keep the source until the
// copy is complete; a copy must reproduce no link (a library tree with a link to /etc/passwd must
// not carry it into a working copy), must not hand a read-only mode on for ever nor open a
// private file to others, and holes must stay holes with every byte as it was; ensureDirectory
// must tell a file in the way from a failed creation. Error codes are checked through real
// failing operations, since callers branch on them (4 vs 260, 516, POSIX 18). The suite runs as
// root on build machines, where permission bits do not stop anything; the removal of unreadable
// folders only exercises its recovery when run as an ordinary user (it passes both ways).

#include "FileSystemTestSupport.h"

#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FaultInjection.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Platform;
using namespace Platform::FileSystem;
using namespace FileSystemTest;

namespace {

// Answers /dev/shm only when it is a different device from the temporary folder and can be
// written; an empty string otherwise. The tests of moves across volumes skip themselves on empty,
// because a rename would then succeed and the copying path would not run.
QString onOtherVolume()
{
    struct stat shm
    {
    };
    struct stat tmp
    {
    };
    // The short circuit matters: the device numbers are compared only once both stat calls have
    // filled their structures.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(QDir::tempPath()), &tmp) != 0
        || shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0)
        return {};
    return QStringLiteral("/dev/shm");
}

// --- Error codes of failing operations --------------------------------------------------------

struct ErrorCase
{
    const char *name;
    // Gives success as a bool. Operations that return an optional are wrapped with has_value(), so
    // one test body can judge them all.
    std::function<bool(const QString &root, Error *error)> operation;
    // The code on the outer error, in CocoaErrorDomain; the errno that caused it is expected
    // beneath, as the underlying error.
    qint64 cocoaCode;
    int posix;
};

// Found by googletest through argument-dependent lookup. Without it a failing case would be
// printed as raw bytes, as std::function has no readable form.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailingOperation : public ScratchFolder, public ::testing::WithParamInterface<ErrorCase>
{
};

// Runs one operation against a small tree that holds two files and a folder but nothing named
// "missing", so each case meets a real failure of the system. Both layers of the error are
// checked, since a right outer code over a wrong errno would still mislead callers that look at
// the POSIX one.
TEST_P(FailingOperation, ReportsCocoaCodeOverPosixError)
{
    makeTree(path(), { { "file", "x" }, { "other", "y" }, { "folder", "<dir>" } });
    Error error;
    EXPECT_FALSE(GetParam().operation(path(), &error));
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    EXPECT_EQ(error.code(), GetParam().cocoaCode) << error.debugDescription().toStdString();
    EXPECT_EQ(error.underlyingError().domain(), POSIXErrorDomain);
    EXPECT_EQ(posixCode(error), GetParam().posix);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
}

// The outer code depends on the operation as well as on the errno. ENOENT gives
// FileReadNoSuchFileError when reading content or attributes but FileNoSuchFileError when removing
// or writing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingOperation,
    ::testing::Values(
        ErrorCase { "ReadMissing",
                    [](const QString &root, Error *e) {
                        return readFile(root + u"/missing", e).has_value();
                    },
                    FileReadNoSuchFileError, ENOENT },
        ErrorCase { "AttributesOfMissing",
                    [](const QString &root, Error *e) {
                        return attributes(root + u"/missing", e).has_value();
                    },
                    FileReadNoSuchFileError, ENOENT },
        ErrorCase { "RemoveMissing",
                    [](const QString &root, Error *e) { return removeItem(root + u"/missing", e); },
                    FileNoSuchFileError, ENOENT },
        ErrorCase { "WriteIntoMissingFolder",
                    [](const QString &root, Error *e) {
                        return writeDataAtomically("x", root + u"/missing/file", e);
                    },
                    FileNoSuchFileError, ENOENT },
        ErrorCase { "CopyOntoExisting",
                    [](const QString &root, Error *e) {
                        return copyItem(root + u"/file", root + u"/other", e);
                    },
                    FileWriteFileExistsError, EEXIST },
        ErrorCase { "MoveOntoExisting",
                    [](const QString &root, Error *e) {
                        // A plain rename(2) silently replaces an existing file, so this case pins
                        // that a move refuses with EEXIST instead of losing "other".
                        return moveItem(root + u"/file", root + u"/other", e);
                    },
                    FileWriteFileExistsError, EEXIST },
        ErrorCase { "ReadFolder",
                    [](const QString &root, Error *e) {
                        return readFile(root + u"/folder", e).has_value();
                    },
                    FileReadUnknownError, EISDIR },
        ErrorCase { "ListFile",
                    [](const QString &root, Error *e) {
                        // ENOTDIR is folded into the same read code as a missing item; only the
                        // underlying errno tells the two apart.
                        return contentsOfDirectory(root + u"/file", true, e).has_value();
                    },
                    FileReadNoSuchFileError, ENOTDIR }),
    [](const ::testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

// --- Ensuring folders -------------------------------------------------------------------------

class EnsureDirectory : public ScratchFolder
{
};

// Making a folder is idempotent: a second call, with or without a trailing slash, succeeds and
// leaves what is inside alone.
TEST_F(EnsureDirectory, CreatesIntermediatesAndAcceptsExisting)
{
    const QString deep = path(QStringLiteral("a/b/c"));
    ASSERT_TRUE(ensureDirectory(deep));
    EXPECT_TRUE(isDirectory(deep));
    writeFile(deep + u"/keep", "k");
    EXPECT_TRUE(ensureDirectory(deep));
    EXPECT_TRUE(ensureDirectory(deep + u'/'));
    EXPECT_EQ(readAll(deep + u"/keep"), "k");
}

// The first import into a library makes its "Contents" folder; the file then synced inside it
// would be lost after a crash if the folder's own name was never synced into its parent.
TEST_F(EnsureDirectory, SyncsTheParentOfEveryFolderItMakes)
{
    // Made with Qt and before any hook, so the first case finds "a" in place and has nothing to
    // sync. The cases build on one another: "a/b" needs this folder.
    QDir().mkpath(path(QStringLiteral("a")));
    const struct
    {
        const char *made;
        // The folders expected to be synced, relative to the scratch folder, in order. The empty
        // entry is the scratch folder itself: making c/d/e syncs the root for c, then c for d,
        // then c/d for e.
        QStringList synced;
    } cases[] = {
        { "a", {} },
        { "a/b", { QStringLiteral("a") } },
        { "c/d/e", { QString(), QStringLiteral("c"), QStringLiteral("c/d") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.made);
        QStringList synced;
        {
            // The hook is told of each step with its path. Returning 0 lets the step go on, while
            // an errno makes it fail, so this hook only records.
            ScopedFaultHook hook([&](FaultStep step, const QString &at) {
                if (step == FaultStep::SyncFolder)
                    synced << at;
                return 0;
            });
            ASSERT_TRUE(ensureDirectory(path(QString::fromLatin1(c.made))));
        }
        QStringList expected;
        for (const QString &relative : c.synced)
            expected << path(relative);
        // Comparing lists checks order and repeats too: parents are synced from the outside in,
        // each once per folder made.
        EXPECT_EQ(synced, expected);
    }
    // A folder whose parent cannot be synced is reported, not taken as made durably.
    ScopedFaultHook failing(
        [](FaultStep step, const QString &) { return step == FaultStep::SyncFolder ? EIO : 0; });
    // The folder "f" could be created here without trouble; only the sync of its parent fails, and
    // that alone must turn the result into false.
    EXPECT_FALSE(ensureDirectory(path(QStringLiteral("f"))));
}

// A file at the very path asked for is a mistake about the model, not a system failure, so it
// carries its own domain and a message with the path. Callers can thus tell it from a creation
// that failed.
TEST_F(EnsureDirectory, FileInTheWayIsModelError10)
{
    writeFile(path(QStringLiteral("file")), "x");
    Error error;
    EXPECT_FALSE(ensureDirectory(path(QStringLiteral("file")), &error));
    EXPECT_EQ(error.domain(), QStringLiteral("VKTModelErrorDomain"));
    EXPECT_EQ(error.code(), 10);
    EXPECT_EQ(
        error.localizedDescription(),
        QStringLiteral("Expected a folder, found a file (%1).").arg(path(QStringLiteral("file"))));
    EXPECT_EQ(readAll(path(QStringLiteral("file"))), "x");
}

// With the file one level higher the system itself refuses, so the error is an ordinary Cocoa one
// over ENOTDIR, unlike the case where the file is the last component.
TEST_F(EnsureDirectory, FileAsIntermediateIsFileSystemError)
{
    writeFile(path(QStringLiteral("file")), "x");
    Error error;
    EXPECT_FALSE(ensureDirectory(path(QStringLiteral("file/sub")), &error));
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    EXPECT_EQ(posixCode(error), ENOTDIR);
}

// The check for an existing folder follows links: a link to a folder is accepted as it is.
TEST_F(EnsureDirectory, SymlinkToFolderCounts)
{
    QDir().mkpath(path(QStringLiteral("real")));
    ASSERT_TRUE(createSymbolicLink(path(QStringLiteral("link")), path(QStringLiteral("real"))));
    EXPECT_TRUE(ensureDirectory(path(QStringLiteral("link"))));
}

// --- Removal ----------------------------------------------------------------------------------

class RemoveItem : public ScratchFolder
{
};

// Removal has to delete links as entries. The victim holds links to a folder, to a file, to the
// root of the outside tree and to nothing; following one would delete outside data, and insisting
// on a target would stop at the dangling one.
TEST_F(RemoveItem, NeverFollowsSymlinksOutOfTheTree)
{
    const Tree outside { { "precious.txt", "keep me" },
                         { "Folder", "<dir>" },
                         { "Folder/x", "x" } };
    makeTree(path(QStringLiteral("outside")), outside);
    // An absolute path, so the links point at the outside tree from whatever depth they stand at.
    const QString out = path(QStringLiteral("outside"));
    makeTree(path(QStringLiteral("victim")),
             { { "a.txt", "a" },
               { "linkToFolder", QByteArray("-> ") + QString(out + u"/Folder").toUtf8() },
               { "linkToFile", QByteArray("-> ") + QString(out + u"/precious.txt").toUtf8() },
               { "Sub", "<dir>" },
               { "Sub/.hidden", "h" },
               { "Sub/linkToRoot", QByteArray("-> ") + QString(out).toUtf8() },
               { "Sub/dangling", "-> nowhere" } });
    ASSERT_TRUE(removeItem(path(QStringLiteral("victim"))));
    EXPECT_FALSE(exists(path(QStringLiteral("victim"))));
    // The whole outside tree is compared, not just the linked items, so a loss anywhere in it
    // shows.
    EXPECT_EQ(readTree(out), outside);
}

// The same rule for the item given itself: the path names the link, and the folder behind it keeps
// its content.
TEST_F(RemoveItem, LinkAtTheTopIsRemovedNotItsTarget)
{
    makeTree(path(QStringLiteral("target")), { { "x", "x" } });
    ASSERT_TRUE(createSymbolicLink(path(QStringLiteral("link")), path(QStringLiteral("target"))));
    ASSERT_TRUE(removeItem(path(QStringLiteral("link"))));
    EXPECT_FALSE(exists(path(QStringLiteral("link"))));
    EXPECT_EQ(readTree(path(QStringLiteral("target"))), (Tree { { "x", "x" } }));
}

TEST_F(RemoveItem, RemovesFoldersWithoutOwnerPermissions)
{
    makeTree(path(QStringLiteral("tree")),
             { { "Locked", "<dir>" },
               { "Locked/f", "f" },
               { "Sealed", "<dir>" },
               { "Sealed/Inner", "<dir>" },
               { "Sealed/Inner/g", "g" } });
    // Mode 0500 allows listing and entering but not unlinking, so for an ordinary user f can go
    // only after the folder is given write permission.
    ASSERT_TRUE(setPermissions(path(QStringLiteral("tree/Locked")), 0500));
    // Inner is closed before Sealed. In the other order an ordinary user could no longer reach
    // Inner, as passing through a 0000 folder is refused.
    ASSERT_TRUE(setPermissions(path(QStringLiteral("tree/Sealed/Inner")), 0000));
    ASSERT_TRUE(setPermissions(path(QStringLiteral("tree/Sealed")), 0000));
    ASSERT_TRUE(removeItem(path(QStringLiteral("tree"))));
    EXPECT_FALSE(exists(path(QStringLiteral("tree"))));
}

// --- Copy and move ----------------------------------------------------------------------------

class CopyAndMove : public ScratchFolder
{
};

// Both copies make items of the user's own: no link is reproduced (a link to a file outside,
// to a folder outside, to a system file or within the tree), a read-only file or folder becomes
// writable, and the bytes and modification times are those of the source.
struct CopyCase
{
    const char *name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    bool (*copy)(const QString &, const QString &, Error *);
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each test on this fixture runs once for copyItem and once for atomicCopyItem, so a rule stated
// here binds both and cannot drift between them.
class CopyOperation : public ScratchFolder, public ::testing::WithParamInterface<CopyCase>
{
};

// Copies a folder with a read-only file, a read-only subfolder and four links, then checks that
// the copy holds only the plain items, with fresh modes and the old modification time.
TEST_P(CopyOperation, LeavesLinksOutAndGivesItemsTheUsersMode)
{
    writeFile(path(QStringLiteral("outside/secret.txt")), "outside");
    makeTree(path(QStringLiteral("src")),
             { { "f", "data" },
               { "Sub", "<dir>" },
               { "Sub/x", "x" },
               { "rel", "-> f" },
               { "passwd", "-> /etc/passwd" },
               { "Sub/out", "-> " + path(QStringLiteral("outside/secret.txt")).toUtf8() },
               { "folder", "-> " + path(QStringLiteral("outside")).toUtf8() } });
    ASSERT_TRUE(setPermissions(path(QStringLiteral("src/f")), 0444));
    // The last nanosecond makes the value odd on purpose: a copy that rounds the time to seconds,
    // milliseconds or microseconds would lose the trailing 1.
    ASSERT_TRUE(setModificationTime(path(QStringLiteral("src/f")), 1'500'000'000'000'000'001LL));
    // Closed last, once the tree inside exists. The copy must still be able to put x into its own
    // Sub although the source folder has no write bit.
    ASSERT_TRUE(setPermissions(path(QStringLiteral("src/Sub")), 0555));

    Error error;
    ASSERT_TRUE(GetParam().copy(path(QStringLiteral("src")), path(QStringLiteral("dst")), &error))
        << error.debugDescription().toStdString();
    // The tree has exactly three entries: none of the links appears, neither as a link nor as the
    // content of its target.
    EXPECT_EQ(readTree(path(QStringLiteral("dst"))),
              (Tree { { "f", "data" }, { "Sub", "<dir>" }, { "Sub/x", "x" } }));
    // The umask can be read only by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process, and files made in between would be open to everyone.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const auto file = attributes(path(QStringLiteral("dst/f")));
    ASSERT_TRUE(file);
    // The source mode 0444 gains owner write and then passes through the umask: 0644 under 022,
    // 0600 under 077.
    EXPECT_EQ(file->permissions, 0644u & ~mask);
    EXPECT_EQ(file->modificationTimeNs, 1'500'000'000'000'000'001LL);
    EXPECT_EQ(attributes(path(QStringLiteral("dst/Sub")))->permissions, 0755u & ~mask);
    EXPECT_EQ(readAll(path(QStringLiteral("outside/secret.txt"))), "outside");
    // An ordinary user cannot unlink x from a 0555 folder, so owner write is given back before the
    // test ends.
    ASSERT_TRUE(setPermissions(path(QStringLiteral("src/Sub")), 0755));
}

// The copy's mode is the library's own but never opens to group or others what the source kept
// from them: the owner can always write, read bits come only where the source has them too.
TEST_P(CopyOperation, ModesAreNoWiderThanTheSource)
{
    // Describes one item to copy: its mode, the umask in force during the copy, and the mode the
    // copy must have.
    struct ModeCase
    {
        const char *item;
        bool folder;
        mode_t source;
        mode_t umask;
        mode_t copy;
    };
    // Files get owner write plus the read bits of the source, folders also search bits, all cut by
    // the umask. So 0755 gives 0644 for a file, with execute dropped; 0664 under 002 gives 0644,
    // as group write is not taken over even where the umask would allow it; and 0644 under 077
    // gives 0600.
    const ModeCase cases[] = {
        { "read-only file", false, 0444, 022, 0644 },
        { "private file", false, 0600, 022, 0600 },
        { "file of the group", false, 0640, 022, 0640 },
        { "executable", false, 0755, 022, 0644 },
        { "group-writable file", false, 0664, 002, 0644 },
        { "file under a closed umask", false, 0644, 077, 0600 },
        { "read-only folder", true, 0555, 022, 0755 },
        { "private folder", true, 0700, 022, 0700 },
        { "folder of the group", true, 0750, 022, 0750 },
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.item);
        const QString source = path(QStringLiteral("item"));
        const QString copy = path(QStringLiteral("copy"));
        if (c.folder)
            makeTree(source, { { "x", "x" } });
        else
            writeFile(source, "data");
        // The mode is set after the content is written, since a 0555 folder would refuse the file
        // x from an ordinary user.
        ASSERT_TRUE(setPermissions(source, c.source));
        // The umask is changed only around the copy and restored before the first assertion after
        // it. ASSERT_TRUE returns from the test, and the changed umask would otherwise leak into
        // later tests.
        const mode_t previous = ::umask(c.umask);
        Error error;
        const bool copied = GetParam().copy(source, copy, &error);
        ::umask(previous);
        ASSERT_TRUE(copied) << error.debugDescription().toStdString();
        EXPECT_EQ(attributes(copy)->permissions, c.copy);
        // The source may be read-only; opening it to the owner first keeps the removal simple.
        // Both names are used again by the next case, so they must be gone.
        ASSERT_TRUE(setPermissions(source, 0700));
        ASSERT_TRUE(removeItem(source) && removeItem(copy));
    }
}

// A link given as the item itself is refused with an error that says so, and nothing is made.
TEST_P(CopyOperation, RefusesALinkAsTheItem)
{
    writeFile(path(QStringLiteral("outside.sqlite")), "outside store");
    for (const QString &target :
         { QStringLiteral("/etc/passwd"), path(QStringLiteral("outside.sqlite")) }) {
        SCOPED_TRACE(target.toStdString());
        const QString link = path(QStringLiteral("Library.sqlite"));
        // Clears the link of the previous pass. The result is ignored because on the first pass
        // there is nothing to remove.
        removeItem(link);
        ASSERT_TRUE(createSymbolicLink(link, target));
        Error error;
        EXPECT_FALSE(GetParam().copy(link, path(QStringLiteral("Copy.sqlite")), &error));
        // ELOOP is what open(2) reports for a link under O_NOFOLLOW. It tells this refusal apart
        // from a missing or unreadable source.
        EXPECT_EQ(posixCode(error), ELOOP);
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("symbolic link")))
            << error.localizedDescription().toStdString();
        EXPECT_FALSE(exists(path(QStringLiteral("Copy.sqlite"))));
    }
    EXPECT_EQ(readAll(path(QStringLiteral("outside.sqlite"))), "outside store");
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyOperation,
    ::testing::Values(CopyCase { "CopyItem",
                                 [](const QString &from, const QString &to, Error *error) {
                                     return copyItem(from, to, error);
                                 } },
                      CopyCase { "AtomicCopyItem",
                                 [](const QString &from, const QString &to, Error *error) {
                                     return atomicCopyItem(from, to, error);
                                 } }),
    [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

// Only the data of a file is written and the copy reads back byte for byte: holes in the middle,
// at the start and at the end stay holes (a few blocks for 64 MiB), a file of nothing but a hole
// stays one, and a dense file, zero bytes written as data included, is copied whole.
TEST_P(CopyOperation, KeepsHolesAsHolesAndBytesAsTheyAre)
{
    // One run of data: length bytes of the same value written at offset. Whatever no extent covers
    // is left as a hole.
    struct Extent
    {
        off_t offset;
        qsizetype length;
        char byte;
    };
    // Describes a file by its full size and its extents. The flag sparse says whether the copy's
    // use of blocks is judged, and is false for the dense file.
    struct Layout
    {
        const char *name;
        off_t size;
        std::vector<Extent> data;
        bool sparse;
    };
    constexpr off_t large = off_t(64) << 20;
    // The extent at large - 5000 starts inside a 4096-byte block rather than at its edge. The
    // dense layout has no gaps: its extents of 1 MiB, 1 MiB and 1 MiB + 123 add up to the size,
    // the odd 123 bytes make a short last piece, and the written zeros in the middle must come
    // back as zeros.
    const Layout layouts[] = {
        { "holes in the middle and at the end",
          large,
          { { 0, 8192, 'h' }, { large / 2, 4096, 'm' } },
          true },
        { "a hole at the start", large, { { large - 5000, 5000, 'e' } }, true },
        { "nothing but a hole", off_t(16) << 20, {}, true },
        { "dense with written zeros",
          off_t(3 << 20) + 123,
          { { 0, 1 << 20, 'a' }, { 1 << 20, 1 << 20, '\0' }, { 2 << 20, (1 << 20) + 123, 'z' } },
          false },
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString source = path(QStringLiteral("file.bin"));
        const QString copy = path(QStringLiteral("copy.bin"));
        {
            const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            for (const Extent &extent : layout.data) {
                const QByteArray bytes(extent.length, extent.byte);
                // Writing at an offset past the end leaves a hole before it, where seeking is not
                // needed. A short write fails the test, as the layout would not be the one
                // described.
                ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), extent.offset),
                          bytes.size());
            }
            // Extends the file to its full size and thereby makes the hole at the end. For the
            // layout without extents this is the only step that gives the file any length.
            ASSERT_EQ(::ftruncate(fd, layout.size), 0);
            ::close(fd);
        }
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &before), 0);
        // Measured on the source, because a file system without support for holes would store them
        // as blocks whatever the copy does. st_blocks counts units of 512 bytes; the sparse
        // layouts hold at most 12 KiB of data, so 4 MiB is generous yet far below their 16 or 64
        // MiB.
        const bool keepsHoles = before.st_blocks * 512 <= (off_t(4) << 20);
        Error error;
        ASSERT_TRUE(GetParam().copy(source, copy, &error))
            << error.debugDescription().toStdString();
        struct stat after
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &after), 0);
        // Needed beside the comparison of bytes, which stops at the expected size and could miss
        // extra bytes at the end of the copy.
        EXPECT_EQ(after.st_size, layout.size);
        if (layout.sparse && keepsHoles) {
            EXPECT_LE(after.st_blocks * 512, off_t(4) << 20) << "holes were written as blocks";
        }
        QFile original(source);
        QFile copied(copy);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        qint64 differsAt = -1;
        // Compares a mebibyte at a time to keep memory small and stops at the first difference,
        // whose offset is then reported. The last read may be short, and pieces of unequal length
        // count as different.
        for (qint64 at = 0; at < layout.size && differsAt < 0; at += 1 << 20) {
            if (original.read(1 << 20) != copied.read(1 << 20))
                differsAt = at;
        }
        EXPECT_EQ(differsAt, -1) << "the megabyte at this offset differs";
        ASSERT_TRUE(removeItem(source) && removeItem(copy));
    }
}

TEST_F(CopyAndMove, FailedCopyLeavesNothing)
{
    makeTree(path(QStringLiteral("src")), { { "a", "a" }, { "b", "b" }, { "c", "c" } });
    int calls = 0;
    ScopedFaultHook hook([&](FaultStep step, const QString &) {
        // The counter stands behind &&, so it moves only on CopyItem steps. The third one fails
        // after two have passed, which means the copy is under way and has something to clear up.
        return step == FaultStep::CopyItem && ++calls == 3 ? EIO : 0;
    });
    EXPECT_FALSE(copyItem(path(QStringLiteral("src")), path(QStringLiteral("dst"))));
    EXPECT_FALSE(exists(path(QStringLiteral("dst"))));
}

// A rename keeps the inode number while a copy gets a new one, so equal numbers prove that no data
// was copied.
TEST_F(CopyAndMove, MoveOnOneVolumeKeepsIdentity)
{
    writeFile(path(QStringLiteral("a")), "a");
    const quint64 inode = attributes(path(QStringLiteral("a")))->inode;
    ASSERT_TRUE(moveItem(path(QStringLiteral("a")), path(QStringLiteral("b"))));
    EXPECT_FALSE(exists(path(QStringLiteral("a"))));
    EXPECT_EQ(attributes(path(QStringLiteral("b")))->inode, inode);
}

TEST_F(CopyAndMove, MoveAcrossVolumesCopiesThenRemovesSource)
{
    const QString volume = onOtherVolume();
    if (volume.isEmpty())
        GTEST_SKIP() << "no second volume";
    // Made on the second volume, so moving from the scratch folder cannot be done by a rename,
    // which fails there with EXDEV (18).
    QTemporaryDir other(volume + u"/tavrel-test-XXXXXX");
    // A move is no copy: the items stay as they are, links and permissions included.
    const Tree tree { { "x", "x" }, { "Sub", "<dir>" }, { "Sub/y", "y" }, { "l", "-> x" } };
    makeTree(path(QStringLiteral("src")), tree);
    // Mode 0604 differs from what a new file gets under a usual umask such as 022, namely 0644, so
    // finding it at the target shows that the mode was carried over.
    ASSERT_TRUE(setPermissions(path(QStringLiteral("src/x")), 0604));
    Error error;
    ASSERT_TRUE(moveItem(path(QStringLiteral("src")), other.path() + u"/dst", &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(exists(path(QStringLiteral("src"))));
    // The target volume should list the four items of the tree plus dst itself, five in all.
    // Anything more is left from the move.
    EXPECT_EQ(readTree(other.path()).size(), tree.size() + 1) << "staging folder left behind";
    EXPECT_EQ(readTree(other.path() + u"/dst"), tree);
    EXPECT_EQ(attributes(other.path() + u"/dst/x")->permissions, 0604u);
}

// Breaks the move at the copy, at the sync of a file and at the sync of a folder. The source may
// go only after all of these succeed, so after each failure it must be whole and the other volume
// empty.
TEST_F(CopyAndMove, FailedMoveAcrossVolumesKeepsSource)
{
    const QString volume = onOtherVolume();
    if (volume.isEmpty())
        GTEST_SKIP() << "no second volume";
    QTemporaryDir other(volume + u"/tavrel-test-XXXXXX");
    const Tree tree { { "x", "x" }, { "Sub", "<dir>" }, { "Sub/y", "y" } };
    makeTree(path(QStringLiteral("src")), tree);
    for (const FaultStep failing :
         { FaultStep::CopyItem, FaultStep::SyncFile, FaultStep::SyncFolder }) {
        SCOPED_TRACE(faultStepName(failing).toStdString());
        // Fails each occurrence of the chosen step, not just the first. The hook ends with the
        // pass, so the next step is tested on its own.
        ScopedFaultHook hook(
            [&](FaultStep step, const QString &) { return step == failing ? EIO : 0; });
        Error error;
        EXPECT_FALSE(moveItem(path(QStringLiteral("src")), other.path() + u"/dst", &error));
        EXPECT_EQ(readTree(path(QStringLiteral("src"))), tree);
        // Also the starting point of the next pass: a leftover dst would make that move fail for
        // another reason than the injected one.
        EXPECT_TRUE(readTree(other.path()).empty());
    }
}

// --- Atomic write -----------------------------------------------------------------------------

struct WriteFaultCase
{
    const char *name;
    FaultStep step;
};

void PrintTo(const WriteFaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class AtomicWriteFault : public ScratchFolder, public ::testing::WithParamInterface<WriteFaultCase>
{
};

// Breaks the write at one step up to and including the rename. Until the rename has succeeded the
// target is untouched, so a failure there must leave the old content and no temporary file beside
// it.
TEST_P(AtomicWriteFault, TargetKeepsOldContentAndNoTemporaryRemains)
{
    const QString target = path(QStringLiteral("State.plist"));
    writeFile(target, "old content");
    {
        ScopedFaultHook hook(
            [&](FaultStep step, const QString &) { return step == GetParam().step ? ENOSPC : 0; });
        Error error;
        EXPECT_FALSE(writeDataAtomically(QByteArray(100000, 'n'), target, &error));
        // The injected ENOSPC must come through as the code for a full disk, whichever step met
        // it.
        EXPECT_EQ(error.code(), FileWriteOutOfSpaceError);
    }
    // The whole folder is listed, so a temporary file under any name would show.
    EXPECT_EQ(readTree(path()), (Tree { { "State.plist", "old content" } }));
    // The hook has ended with its block. The same write now succeeds, which shows that the failed
    // one left nothing in the way.
    ASSERT_TRUE(writeDataAtomically("new", target));
    EXPECT_EQ(readTree(path()), (Tree { { "State.plist", "new" } }));
}

// The sync of the folder is not among these steps: it comes after the rename, when the new content
// is already in place, and so has a test of its own.
INSTANTIATE_TEST_SUITE_P(Steps, AtomicWriteFault,
                         ::testing::Values(WriteFaultCase { "CreateTemporary",
                                                            FaultStep::CreateTemporaryFile },
                                           WriteFaultCase { "Write", FaultStep::WriteData },
                                           WriteFaultCase { "Sync", FaultStep::SyncFile },
                                           WriteFaultCase { "Rename", FaultStep::RenameIntoPlace }),
                         [](const ::testing::TestParamInfo<WriteFaultCase> &info) {
                             return std::string(info.param.name);
                         });

class AtomicWrite : public ScratchFolder
{
};

// The one failure after which the target is new: the rename is done but not yet known to be
// durable. A caller must therefore not take false to mean that the old content is still there.
TEST_F(AtomicWrite, FolderSyncFailureIsReportedWithNewContentInPlace)
{
    const QString target = path(QStringLiteral("f"));
    writeFile(target, "old");
    ScopedFaultHook hook(
        [](FaultStep step, const QString &) { return step == FaultStep::SyncFolder ? EIO : 0; });
    EXPECT_FALSE(writeDataAtomically("new", target));
    EXPECT_EQ(readTree(path()), (Tree { { "f", "new" } }));
}

TEST_F(AtomicWrite, KeepsPermissionsOfExistingTargetAndReplacesWhole)
{
    const QString target = path(QStringLiteral("f"));
    // Much longer than the replacement. Writing over the file in place without truncating it would
    // leave 4995 old bytes behind "short".
    writeFile(target, QByteArray(5000, 'o'));
    ASSERT_TRUE(setPermissions(target, 0640));
    ASSERT_TRUE(writeDataAtomically("short", target));
    EXPECT_EQ(readAll(target), "short");
    // The content arrives in a new file that is renamed over the old one, so the old mode survives
    // only because it is carried over explicitly.
    EXPECT_EQ(attributes(target)->permissions, 0640u);
}

// A new file starts from 0666 and loses the bits of the umask: with 027 that gives 0640. The umask
// is restored before the assertion, which could leave the test early.
TEST_F(AtomicWrite, NewFileHonoursUmask)
{
    const mode_t old = ::umask(027);
    const bool written = writeDataAtomically("x", path(QStringLiteral("new")));
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(attributes(path(QStringLiteral("new")))->permissions, 0640u);
}

// While the bytes are written, the replacement beside the target is never more open than the
// file will be: a private target's bytes are not readable by others on the way.
TEST_F(AtomicWrite, TheReplacementIsNoMoreOpenThanTheResult)
{
    struct ModeCase
    {
        const char *name;
        // The mode of the target before the write, or nullopt when there is no target yet and the
        // umask alone decides.
        std::optional<mode_t> existing;
        mode_t umask;
        mode_t result;
    };
    // In the first two cases the umask alone would give 0644 and 0664, so the narrower result can
    // come only from the existing target.
    const ModeCase cases[] = {
        { "private target", 0600, 022, 0600 },
        { "target of the group", 0640, 002, 0640 },
        { "new file", std::nullopt, 027, 0640 },
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QStringLiteral("f"));
        if (c.existing) {
            writeFile(target, "old");
            ASSERT_TRUE(setPermissions(target, *c.existing));
        }
        std::optional<mode_t> whileWriting;
        // Held in an optional so that it can be ended before the checks while the variables it
        // refers to are still alive.
        std::optional<ScopedFaultHook> hook;
        hook.emplace([&](FaultStep step, const QString &) {
            if (step != FaultStep::WriteData)
                return 0;
            // Looks for the temporary file by its name beside the target. Names with a leading dot
            // are left out of a listing unless QDir::Hidden is given.
            for (const QFileInfo &item : QDir(path()).entryInfoList(
                     { QStringLiteral(".f.*") }, QDir::Files | QDir::Hidden | QDir::System)) {
                struct stat st
                {
                };
                if (::lstat(QFile::encodeName(item.filePath()).constData(), &st) == 0)
                    whileWriting = st.st_mode & 07777;
            }
            // The hook only observes; 0 lets the write go on.
            return 0;
        });
        const mode_t previous = ::umask(c.umask);
        const bool written = writeDataAtomically("new", target);
        ::umask(previous);
        hook.reset();
        ASSERT_TRUE(written);
        // Fails if no replacement was seen during the write. Without this a changed name for the
        // temporary file would leave the next check with nothing to judge.
        ASSERT_TRUE(whileWriting);
        // Looks for bits the result does not have. 0644 against a result of 0600 leaves 0044 and
        // fails, whereas 0600 against 0640 leaves 0 and passes: being narrower on the way is
        // allowed.
        EXPECT_EQ(*whileWriting & ~c.result, 0u) << std::oct << *whileWriting;
        EXPECT_EQ(attributes(target)->permissions, c.result);
        ASSERT_TRUE(removeItem(target));
    }
}

// A folder is not something to replace with a file, and its content must survive the attempt.
TEST_F(AtomicWrite, FolderAtTargetIsRefused)
{
    makeTree(path(QStringLiteral("dir")), { { "x", "x" } });
    EXPECT_FALSE(writeDataAtomically("x", path(QStringLiteral("dir"))));
    EXPECT_EQ(readTree(path(QStringLiteral("dir"))), (Tree { { "x", "x" } }));
}

// A write whose sync is deferred: in place at once, synced (file, then its folder once) by the
// next syncDeferredWrites() of its scope; a file removed meanwhile needs none; a sync that fails
// keeps what is not durable yet listed, and the next call syncs it; a file or folder that can no
// longer be reached leaves the list with the error.
struct DeferredSyncCase
{
    const char *name;
    FaultStep failing; // the step that fails once (RemoveReplacementFolder: none is met)
    int failure; // the errno of that failure
    bool removeSecond;
    // Counts attempts, as the hook notes a file before it decides whether to fail it. A case whose
    // first file fails still expects 2.
    int firstSyncFiles; // files the first syncDeferredWrites() syncs
    bool firstSucceeds;
    // Entries the first call leaves for the next one. A failure of the folder keeps both files
    // listed although their own syncs went through.
    qsizetype listedAfterFirst;
};

void PrintTo(const DeferredSyncCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeferredSync : public ScratchFolder, public ::testing::WithParamInterface<DeferredSyncCase>
{
};

// Writes two files without syncing, syncs them with at most one injected failure, then syncs
// again. This follows the list of deferred writes through each way an entry can leave it or stay
// on it.
TEST_P(DeferredSync, SyncsEachFileAndFolderOnceBeforeItCounts)
{
    const DeferredSyncCase &c = GetParam();
    // The list is shared by the process and the count takes no scope, so entries left by another
    // test would spoil the numbers below.
    ASSERT_EQ(deferredWriteCount(), 0);
    const QString first = path(QStringLiteral("a.html"));
    const QString second = path(QStringLiteral("b.html"));
    QStringList fileSyncs;
    int folderSyncs = 0;
    bool failed = false;
    ScopedFaultHook hook([&](FaultStep step, const QString &at) {
        if (step == FaultStep::SyncFile)
            fileSyncs << QFileInfo(at).fileName();
        if (step == FaultStep::SyncFolder)
            ++folderSyncs;
        // Fails only the first matching step. The later call then meets a working disk and can
        // show that the remaining entries are synced.
        if (step == c.failing && !failed) {
            failed = true;
            return c.failure;
        }
        return 0;
    });
    const QString scope = path();
    ASSERT_TRUE(writeDataAtomicallyDeferringSync("first", first, scope));
    ASSERT_TRUE(writeDataAtomicallyDeferringSync("second", second, scope));
    EXPECT_EQ(fileSyncs, QStringList()) << "nothing synced while writing";
    EXPECT_EQ(folderSyncs, 0);
    EXPECT_EQ(readTree(path()), (Tree { { "a.html", "first" }, { "b.html", "second" } }));
    EXPECT_EQ(deferredWriteCount(), 2);
    if (c.removeSecond) {
        ASSERT_TRUE(QFile::remove(second));
    }
    Error error;
    // This path begins with the same characters as the scope but does not lie below it, so
    // matching by bare string prefix would wrongly sync the files here.
    EXPECT_TRUE(syncDeferredWrites(path() + QStringLiteral("-elsewhere/Library.sqlite")));
    EXPECT_TRUE(fileSyncs.isEmpty()) << "another scope's call syncs nothing of this one";
    // The scope is found from a path below it; neither the folder Library nor the file has to
    // exist.
    EXPECT_EQ(syncDeferredWrites(path(QStringLiteral("Library/Library.sqlite")), &error),
              c.firstSucceeds)
        << qPrintable(error.debugDescription());
    if (!c.firstSucceeds) {
        // The error names what could not be synced: the file that failed, or the folder holding
        // both files.
        EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(),
                  c.failing == FaultStep::SyncFile ? first : path());
    }
    EXPECT_EQ(fileSyncs.size(), c.firstSyncFiles) << qPrintable(fileSyncs.join(u' '));
    EXPECT_EQ(deferredWriteCount(), c.listedAfterFirst);
    EXPECT_TRUE(syncDeferredWrites(scope)) << "the next call syncs what was left";
    EXPECT_EQ(deferredWriteCount(), 0);
    EXPECT_TRUE(syncDeferredWrites(scope)) << "nothing listed: nothing to do";
}

// Traced: when a.html fails with EIO, b.html is still synced and one entry stays. With EACCES
// retrying is pointless, so a.html is dropped and none stays. When the folder fails with EIO, both
// files stay; with ENOENT the folder is gone and both are dropped, yet the call still reports the
// failure.
INSTANTIATE_TEST_SUITE_P(
    Steps, DeferredSync,
    ::testing::Values(
        DeferredSyncCase { "BothSynced", FaultStep::RemoveReplacementFolder, 0, false, 2, true, 0 },
        DeferredSyncCase { "RemovedFileSkipped", FaultStep::RemoveReplacementFolder, 0, true, 1,
                           true, 0 },
        DeferredSyncCase { "FileSyncFails", FaultStep::SyncFile, EIO, false, 2, false, 1 },
        DeferredSyncCase { "FileOnAFullDisk", FaultStep::SyncFile, ENOSPC, false, 2, false, 1 },
        DeferredSyncCase { "FileNoLongerReachable", FaultStep::SyncFile, EACCES, false, 2, false,
                           0 },
        DeferredSyncCase { "FolderSyncFails", FaultStep::SyncFolder, EIO, false, 2, false, 2 },
        DeferredSyncCase { "FolderGone", FaultStep::SyncFolder, ENOENT, false, 2, false, 0 }),
    [](const ::testing::TestParamInfo<DeferredSyncCase> &info) {
        return std::string(info.param.name);
    });

// A long list is synced by several threads at once: each file and folder still once, the error
// the first in the order written whichever thread met it first, and what stays listed the same.
class DeferredSyncList : public ScratchFolder
{
};

// Spreads 300 files over three folders and gives each folder a different fate: a succeeds, b has
// an unreachable and a removed file, c has a failing file and cannot be synced itself. The results
// must be those of a run in order.
TEST_F(DeferredSyncList, KeepsItsOrderAcrossThreads)
{
    ASSERT_EQ(deferredWriteCount(), 0);
    const QStringList folders { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    // Done before the hook is set, because making folders syncs their parents and would add to the
    // counts.
    for (const QString &folder : folders)
        ASSERT_TRUE(ensureDirectory(path(folder)));
    QStringList files;
    // File i goes into folder i % 3, so each folder gets 100 files and neighbours in the list lie
    // in different folders: 40 and 100 fall in b, 200 in c.
    for (int i = 0; i < 300; ++i)
        files << path(QStringLiteral("%1/%2.html").arg(folders.at(i % 3)).arg(i));
    const QString unreachable = files.at(40); // in b: leaves the list, the first error
    const QString failing = files.at(200); // in c: stays listed
    const QString removed = files.at(100); // in b: needs no sync
    const QString failingFolder = path(QStringLiteral("c")); // its files stay listed
    // The hook is called from several threads at once and QHash does not lock itself, so the
    // counter is changed under this mutex.
    QMutex mutex;
    QHash<QString, int> syncs;
    std::optional<ScopedFaultHook> hook;
    hook.emplace([&](FaultStep step, const QString &at) {
        if (step != FaultStep::SyncFile && step != FaultStep::SyncFolder)
            return 0;
        {
            const QMutexLocker locker(&mutex);
            ++syncs[at];
        }
        // The failure is decided outside the lock, from strings that are no longer changed, so
        // threads wait for each other only while counting.
        if (at == unreachable)
            return EACCES;
        if (at == failing || at == failingFolder)
            return EIO;
        return 0;
    });
    for (const QString &file : std::as_const(files))
        ASSERT_TRUE(
            writeDataAtomicallyDeferringSync(QFileInfo(file).fileName().toUtf8(), file, path()));
    ASSERT_TRUE(QFile::remove(removed));
    Error error;
    EXPECT_FALSE(syncDeferredWrites(path(QStringLiteral("Library.sqlite")), &error));
    // Index 40 comes before index 200 and before the folder c, so its error must be the one
    // reported even if another thread fails sooner.
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), unreachable)
        << qPrintable(error.debugDescription());
    // Failed attempts count as well: an error on one file must neither stop the others nor cause a
    // second try within the same call.
    for (const QString &file : std::as_const(files))
        EXPECT_EQ(syncs.value(file), file == removed ? 0 : 1) << qPrintable(file);
    for (const QString &folder : folders)
        EXPECT_EQ(syncs.value(path(folder)), 1) << qPrintable(folder);
    // Entries of a and b are gone: synced, dropped as unreachable, or not needed after removal.
    // Those of c stay because the folder holding their names is not durable.
    EXPECT_EQ(deferredWriteCount(), 100) << "the files of c, synced or not";
    syncs.clear();
    EXPECT_FALSE(syncDeferredWrites(path()));
    // The hash has one key per path met: 100 files and their folder. The hook is still set, so
    // this second call fails like the first.
    EXPECT_EQ(syncs.size(), 101) << "c's files again, and c";
    // With the faults gone the last call empties the list, which the other tests on deferred
    // writes require at their start.
    hook.reset();
    EXPECT_TRUE(syncDeferredWrites(path()));
    EXPECT_EQ(deferredWriteCount(), 0);
}

// --- Attributes, locking, listing -------------------------------------------------------------

class Attributes : public ScratchFolder
{
};

TEST_F(Attributes, ClearImmutableRestoresOwnerWrite)
{
    writeFile(path(QStringLiteral("f")), "x");
    ASSERT_TRUE(setPermissions(path(QStringLiteral("f")), 0444));
    ASSERT_TRUE(clearImmutable(path(QStringLiteral("f"))));
    // Only owner write is added, 0444 becoming 0644; group and others gain nothing.
    EXPECT_EQ(attributes(path(QStringLiteral("f")))->permissions, 0644u);
}

TEST_F(Attributes, ClearImmutableClearsTheInodeFlag)
{
    const QString file = path(QStringLiteral("f"));
    writeFile(file, "x");
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        int flags = 0;
        // Reads the flags first and adds one bit, so the others on the inode are kept. The comma
        // operator puts the change between the two calls, and the second runs only if the first
        // succeeded.
        const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0)
            ::close(fd);
        if (!set)
            GTEST_SKIP() << "cannot set FS_IMMUTABLE_FL here (needs CAP_LINUX_IMMUTABLE)";
    }
    EXPECT_TRUE(attributes(file)->immutable);
    EXPECT_FALSE(writeDataAtomically("y", file)) << "an immutable file must not be replaced";
    // Has to come before the removal: while the flag is set even root cannot unlink the file, and
    // it would stay behind in the scratch folder.
    ASSERT_TRUE(clearImmutable(file));
    EXPECT_FALSE(attributes(file)->immutable);
    EXPECT_TRUE(removeItem(file));
}

TEST_F(Attributes, FolderModificationDateCanBeSet)
{
    QDir().mkpath(path(QStringLiteral("d")));
    // In UTC this is 2009-02-13T23:31:30.123, the text expected in the description below; the
    // milliseconds show that the fraction is kept.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'234'567'890'123LL, Qt::UTC);
    ASSERT_TRUE(setModificationDate(path(QStringLiteral("d")), when));
    const auto attrs = attributes(path(QStringLiteral("d")));
    EXPECT_EQ(attrs->type, FileType::Directory);
    EXPECT_EQ(attrs->modificationDate(), when);
    // Only the beginning is compared, because the permissions depend on the umask. The size of a
    // folder depends on the file system and is therefore taken from the attributes.
    EXPECT_TRUE(attrs->description().startsWith(
        QStringLiteral("{type = Directory; size = %1; modified = 2009-02-13T23:31:30.123Z; "
                       "permissions = 0")
            .arg(attrs->size)))
        << attrs->description().toStdString();
}

TEST_F(Attributes, ListingSortsAndFiltersHidden)
{
    makeTree(path(), { { "b", "b" }, { ".h", "h" }, { "A", "<dir>" }, { "a", "a" } });
    // The flag asks for hidden items to be included: false drops .h, true gives all four. The
    // order is by character code, with "A" before "a", whatever the locale.
    EXPECT_EQ(*contentsOfDirectory(path(), false),
              (QStringList { QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(contentsOfDirectory(path(), true)->size(), 4);
}

TEST_F(Attributes, ExtendedAttributeNames)
{
    const QString file = path(QStringLiteral("f"));
    writeFile(file, "x");
    // A file without attributes gives an empty list, not a missing value; the missing file at the
    // end of the test gives no value at all.
    EXPECT_EQ(extendedAttributeNames(file), QStringList());
    if (::setxattr(QFile::encodeName(file).constData(), "user.tavrel.test", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    ::setxattr(QFile::encodeName(file).constData(), "user.second", "22", 2, 0);
    QStringList names = *extendedAttributeNames(file);
    // The system promises no order for the names, so they are sorted before the comparison.
    names.sort();
    EXPECT_EQ(names,
              (QStringList { QStringLiteral("user.second"), QStringLiteral("user.tavrel.test") }));
    EXPECT_FALSE(extendedAttributeNames(path(QStringLiteral("missing"))));
}

TEST_F(Attributes, HardLinkSharesTheFile)
{
    writeFile(path(QStringLiteral("a")), "a");
    // Has the same content as "a" but is another file, which shows that the identifier stands for
    // the file and not for its bytes.
    writeFile(path(QStringLiteral("c")), "a");
    ASSERT_TRUE(linkItem(path(QStringLiteral("a")), path(QStringLiteral("b"))));
    EXPECT_EQ(fileResourceIdentifier(path(QStringLiteral("a"))),
              fileResourceIdentifier(path(QStringLiteral("b"))));
    EXPECT_NE(fileResourceIdentifier(path(QStringLiteral("a"))),
              fileResourceIdentifier(path(QStringLiteral("c"))));
    EXPECT_EQ(fileResourceIdentifier(path(QStringLiteral("a")))->size(), 16);
    EXPECT_EQ(attributes(path(QStringLiteral("a")))->inode,
              attributes(path(QStringLiteral("b")))->inode);
    EXPECT_EQ(attributes(path(QStringLiteral("a")))->linkCount, 2u);
}

// --- Paths ------------------------------------------------------------------------------------

class Paths : public ScratchFolder
{
};

TEST_F(Paths, ResolvesLinksInTheExistingPartAndKeepsTheRest)
{
    QDir().mkpath(path(QStringLiteral("real/sub")));
    ASSERT_TRUE(createSymbolicLink(path(QStringLiteral("l1")), path(QStringLiteral("real"))));
    ASSERT_TRUE(createSymbolicLink(path(QStringLiteral("l2")), QStringLiteral("l1")));
    // The scratch folder may itself be reached through a link, so the expected path is built on
    // its resolved form.
    const QString root = resolvingSymlinks(path());
    // l2 leads to l1 by a relative target, l1 to real by an absolute one. The step sub/../sub
    // folds to sub, and missing/x, which does not exist, is kept as written behind the resolved
    // part.
    EXPECT_EQ(resolvingSymlinks(path(QStringLiteral("l2/sub/../sub/missing/x"))),
              root + u"/real/sub/missing/x");
    EXPECT_EQ(resolvingSymlinks(QString()), QString());
}

TEST_F(Paths, PrivatePrefixOnlyWhereThatFolderExists)
{
    const bool hasPrivateTmp = isDirectory(QStringLiteral("/private/tmp"));
    const QString resolved = resolvingSymlinks(QStringLiteral("/tmp"));
    // The prefix is added only where /private/tmp exists and /tmp did not already resolve
    // elsewhere. On a system without that folder both functions must agree.
    EXPECT_EQ(resolvingSymlinksIncludingPrivate(QStringLiteral("/tmp")),
              hasPrivateTmp && resolved == u"/tmp" ? QStringLiteral("/private/tmp") : resolved);
    EXPECT_EQ(resolvingSymlinksIncludingPrivate(path()),
              resolvingSymlinks(path()).startsWith(u"/tmp/") && hasPrivateTmp
                  ? u"/private" + resolvingSymlinks(path())
                  : resolvingSymlinks(path()));
    EXPECT_EQ(resolvingSymlinksIncludingPrivate(QStringLiteral("/usr")), QStringLiteral("/usr"));
}

struct UserFolderCase
{
    const char *name;
    UserFolder folder;
    const char *variable; // nullptr: not taken from the environment
    // Used when the variable holds a relative path; the XDG base directory rules count such a
    // value as invalid.
    const char *fallback; // below home
};

void PrintTo(const UserFolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class UserFolders : public ScratchFolder, public ::testing::WithParamInterface<UserFolderCase>
{
};

TEST_P(UserFolders, FollowXdgAndFallBackForRelativeValues)
{
    const UserFolderCase &c = GetParam();
    // The environment belongs to the process, so the old value is kept and put back. The checks in
    // between are EXPECT, not ASSERT, so a failure does not leave the test before the restoring.
    const QByteArray saved = qgetenv(c.variable);
    qputenv(c.variable, QFile::encodeName(path(QStringLiteral("xdg"))));
    EXPECT_EQ(userFolder(c.folder), resolvingSymlinks(path(QStringLiteral("xdg"))));
    qputenv(c.variable, "relative/path");
    EXPECT_EQ(userFolder(c.folder),
              resolvingSymlinks(QDir::homePath() + u'/' + QString::fromLatin1(c.fallback)));
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. Testing isNull() restores each as it was.
    if (saved.isNull())
        qunsetenv(c.variable);
    else
        qputenv(c.variable, saved);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UserFolders,
    ::testing::Values(
        UserFolderCase { "ApplicationSupport", UserFolder::ApplicationSupport, "XDG_DATA_HOME",
                         ".local/share" },
        UserFolderCase { "Caches", UserFolder::Caches, "XDG_CACHE_HOME", ".cache" },
        UserFolderCase { "Preferences", UserFolder::Preferences, "XDG_CONFIG_HOME", ".config" },
        UserFolderCase { "Logs", UserFolder::Logs, "XDG_STATE_HOME", ".local/state" }),
    [](const ::testing::TestParamInfo<UserFolderCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
