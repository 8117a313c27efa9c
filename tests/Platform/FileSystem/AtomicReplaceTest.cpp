// Atomic copy and replace. The promise is "the destination is the old tree or the whole new one,
// never anything else", so the cases make every named step fail in turn, once with an existing
// destination, once with none, and once on the path used where the file system refuses
// RENAME_EXCHANGE (forced by injecting EINVAL at the exchange); after each failure the
// destination must read back exactly as before and a retry without faults must succeed. The
// remaining cases cover the behaviour around that: backup names leave nothing behind, removal of
// the temporary folder only logs, modification times survive the copy, a crash in the middle
// of the three-rename replacement is recovered, and cross-volume replacement is reported as
// POSIX 18.

#include "FileSystemTestSupport.h"

#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FaultInjection.h"

#include <QFileInfo>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

using namespace Platform;
using namespace Platform::FileSystem;
using namespace FileSystemTest;

namespace {

// A tree maps relative paths to contents, with "<dir>" standing for a folder. NewTree changes two
// files and adds two, one of them hidden, so a copy that stops halfway matches neither tree.
const Tree OldTree { { "store.sqlite", "old database" },
                     { "Data", "<dir>" },
                     { "Data/a.txt", "old a" } };
const Tree NewTree { { "store.sqlite", "new database" },
                     { "Data", "<dir>" },
                     { "Data/a.txt", "new a" },
                     { "Data/b.txt", "new b" },
                     { ".hidden", "h" } };

// Selects the path through the replacement: Existing swaps the two items in one exchange, Absent
// renames the copy into place, and ExistingWithoutExchange has the exchange refused so that the
// fallback with separate renames runs.
enum class Destination { Existing, Absent, ExistingWithoutExchange };

struct StepCase
{
    const char *name;
    FaultStep step;
    Destination destination;
    bool parentOnly = false; // fail the step only for the destination's folder (after the swap)
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

// Only the parameter interface is added here, because ScratchFolder already brings the googletest
// base class; TestWithParam would bring it a second time.
class AtomicCopyFault : public ScratchFolder, public ::testing::WithParamInterface<StepCase>
{
};

// Makes one step fail, checks that the destination and the folder around it are as before, then
// repeats the copy without that fault to show that the failure left nothing that blocks a retry.
TEST_P(AtomicCopyFault, FailureLeavesDestinationIntactAndRetrySucceeds)
{
    const StepCase &c = GetParam();
    const QString source = path(QStringLiteral("source"));
    // The destination gets a folder of its own, apart from the source, so that counting the
    // entries of library shows whatever a copy leaves beside it.
    const QString destination = path(QStringLiteral("library/Library"));
    makeTree(source, NewTree);
    QDir().mkpath(path(QStringLiteral("library")));
    if (c.destination != Destination::Absent)
        makeTree(destination, OldTree);
    const bool withoutExchange = c.destination == Destination::ExistingWithoutExchange;

    // Counts only the faults of the step under test; the refused exchange below is part of the
    // setup and is not counted.
    int hits = 0;
    {
        ScopedFaultHook hook([&](FaultStep step, const QString &at) {
            // This comes before the step check, so the fallback is taken whichever step the case
            // fails. EINVAL is how a file system without the exchange answers; any other error
            // there, such as the EIO of the Exchange case, is a failure of the copy and not a
            // reason to fall back.
            if (withoutExchange && step == FaultStep::ExchangeItems)
                return EINVAL;
            // SyncFolder is reported for more than one folder. With parentOnly the fault waits for
            // the sync of library itself, which comes after the new tree is in place, so passing
            // these cases takes an undo of the swap or rename.
            if (step != c.step || (c.parentOnly && at != path(QStringLiteral("library"))))
                return 0;
            ++hits;
            return EIO;
        });
        Error error;
        EXPECT_FALSE(atomicCopyItem(source, destination, &error));
        // The error must be the injected EIO and not the EINVAL of the refused exchange, which is
        // an internal detail of the fallback.
        EXPECT_EQ(posixCode(error), EIO) << error.debugDescription().toStdString();
    }
    // Catches a case that names a step its path does not run through, such as RenameIntoPlace when
    // the destination exists and the exchange is used.
    ASSERT_GT(hits, 0) << "the step was never reached";
    if (c.destination == Destination::Absent)
        EXPECT_FALSE(exists(destination));
    else
        EXPECT_EQ(readTree(destination), OldTree);
    // OldTree has three entries and Library itself is the fourth. A forgotten replacement folder
    // or backup would be a fifth, hidden or not.
    EXPECT_EQ(readTree(path(QStringLiteral("library"))).size(),
              c.destination == Destination::Absent ? 0u : OldTree.size() + 1)
        << "temporary items left beside the destination";

    {
        // The exchange stays refused, so the retry takes the same path as the failed attempt; 0
        // means that the step runs normally.
        ScopedFaultHook hook([&](FaultStep step, const QString &) {
            return withoutExchange && step == FaultStep::ExchangeItems ? EINVAL : 0;
        });
        Error error;
        ASSERT_TRUE(atomicCopyItem(source, destination, &error))
            << error.debugDescription().toStdString();
    }
    EXPECT_EQ(readTree(destination), NewTree);
    // The source must survive, since this is a copy and not a move.
    EXPECT_EQ(readTree(source), NewTree);
    EXPECT_EQ(readTree(path(QStringLiteral("library"))).size(), NewTree.size() + 1);
}

// SyncFolder appears twice for each kind of destination: plain, where every folder sync fails, and
// with the trailing true, where only the sync of the parent fails after the new tree has arrived.
// MoveOriginalAside and MoveNewIntoPlace are steps of the fallback, so they come only with the
// exchange refused.
INSTANTIATE_TEST_SUITE_P(
    Steps, AtomicCopyFault,
    ::testing::Values(
        StepCase { "CreateFolder", FaultStep::CreateReplacementFolder, Destination::Existing },
        StepCase { "Copy", FaultStep::CopyItem, Destination::Existing },
        StepCase { "SyncFile", FaultStep::SyncFile, Destination::Existing },
        StepCase { "SyncFolder", FaultStep::SyncFolder, Destination::Existing },
        StepCase { "Exchange", FaultStep::ExchangeItems, Destination::Existing },
        StepCase { "AbsentCreateFolder", FaultStep::CreateReplacementFolder, Destination::Absent },
        StepCase { "AbsentCopy", FaultStep::CopyItem, Destination::Absent },
        StepCase { "AbsentSyncFile", FaultStep::SyncFile, Destination::Absent },
        StepCase { "AbsentSyncFolder", FaultStep::SyncFolder, Destination::Absent },
        StepCase { "AbsentRename", FaultStep::RenameIntoPlace, Destination::Absent },
        StepCase { "NoExchangeCopy", FaultStep::CopyItem, Destination::ExistingWithoutExchange },
        StepCase { "NoExchangeSyncFolder", FaultStep::SyncFolder,
                   Destination::ExistingWithoutExchange },
        StepCase { "NoExchangeMoveAside", FaultStep::MoveOriginalAside,
                   Destination::ExistingWithoutExchange },
        StepCase { "NoExchangeMoveIntoPlace", FaultStep::MoveNewIntoPlace,
                   Destination::ExistingWithoutExchange },
        StepCase { "SyncParentAfterExchange", FaultStep::SyncFolder, Destination::Existing, true },
        StepCase { "SyncParentAfterRename", FaultStep::SyncFolder, Destination::Absent, true },
        StepCase { "NoExchangeSyncParent", FaultStep::SyncFolder,
                   Destination::ExistingWithoutExchange, true }),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

// Steps after the new tree is in place: they must not turn a done replacement into a failure.
struct LateStepCase
{
    const char *name;
    FaultStep step;
    bool withoutExchange;
};

void PrintTo(const LateStepCase &c, std::ostream *os)
{
    *os << c.name;
}

class AtomicCopyLateFault : public ScratchFolder, public ::testing::WithParamInterface<LateStepCase>
{
};

// The caller must hear success here although a step failed: the new tree is already in place, and
// reporting an error would make it believe the old one is still there. Only the destination is
// compared, since a refused removal can leave its item behind.
TEST_P(AtomicCopyLateFault, ReplacementStillSucceeds)
{
    const QString source = path(QStringLiteral("source"));
    const QString destination = path(QStringLiteral("Library"));
    makeTree(source, NewTree);
    makeTree(destination, OldTree);
    ScopedFaultHook hook([&](FaultStep step, const QString &) {
        // Refuses the exchange first, so that RemoveBackup is reached once on the exchange path
        // and once on the fallback.
        if (GetParam().withoutExchange && step == FaultStep::ExchangeItems)
            return EINVAL;
        return step == GetParam().step ? EIO : 0;
    });
    Error error;
    EXPECT_TRUE(atomicCopyItem(source, destination, &error));
    EXPECT_EQ(readTree(destination), NewTree);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AtomicCopyLateFault,
    ::testing::Values(LateStepCase { "RemoveOld", FaultStep::RemoveBackup, false },
                      LateStepCase { "RemoveBackup", FaultStep::RemoveBackup, true },
                      LateStepCase { "RemoveFolder", FaultStep::RemoveReplacementFolder, false }),
    [](const ::testing::TestParamInfo<LateStepCase> &info) {
        return std::string(info.param.name);
    });

// Gives the tests without parameters their own suite name on top of the scratch folder.
class AtomicReplace : public ScratchFolder
{
};

TEST_F(AtomicReplace, CopyKeepsModificationTimes)
{
    const QString source = path(QStringLiteral("source"));
    makeTree(source, { { "run.sh", "#!/bin/sh" }, { "Sub", "<dir>" }, { "Sub/x", "x" } });
    // The value has digits down to single nanoseconds (1,000,000.123456789 seconds), so a copy
    // that goes through whole seconds or microseconds changes it. Times are set after makeTree
    // because writing Sub/x updates the time of Sub.
    ASSERT_TRUE(setModificationTime(source + u"/run.sh", 1'000'000'123'456'789LL));
    ASSERT_TRUE(setModificationTime(source + u"/Sub", 2'000'000'000'000'000LL));
    const QString destination = path(QStringLiteral("copy"));
    ASSERT_TRUE(atomicCopyItem(source, destination));

    const auto file = attributes(destination + u"/run.sh");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->modificationTimeNs, 1'000'000'123'456'789LL);
    // Adding a file to a folder changes the folder's time, so the copy has to set it after the
    // contents are in. Setting it when the folder is made would fail here.
    const auto folder = attributes(destination + u"/Sub");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->modificationTimeNs, 2'000'000'000'000'000LL);
}

// The order that makes a copied file durable under its name: its bytes are synced before the
// rename (else a crash can leave an empty file under the final name), the destination's folder
// after it (else the name can be lost), and the replacement folder after it too (else a crash can
// leave it a second name for the copy, which its clean-up deletes). Before the rename a sync of
// the replacement folder buys nothing and is not made.
TEST_F(AtomicReplace, FileIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    // Both ways into place are covered: an existing file goes through the exchange, a new name
    // through the plain rename. Each round works in its own folder, so leftovers of one cannot
    // affect the other.
    for (const bool existing : { false, true }) {
        SCOPED_TRACE(existing ? "over an existing file" : "to a new name");
        const QString folder = path(existing ? QStringLiteral("over") : QStringLiteral("new"));
        QDir().mkpath(folder);
        const QString destination = folder + QStringLiteral("/content.txt");
        if (existing)
            writeFile(destination, "old");
        writeFile(path(QStringLiteral("source.txt")), "new bytes");
        QStringList steps;
        {
            // This hook only listens. It notes the syncs and renames in the order they happen and
            // returns 0, so nothing fails.
            ScopedFaultHook hook([&](FaultStep step, const QString &at) {
                if (step == FaultStep::SyncFile || step == FaultStep::SyncFolder
                    || step == FaultStep::RenameIntoPlace || step == FaultStep::ExchangeItems)
                    steps << faultStepName(step) + u' ' + at;
                return 0;
            });
            ASSERT_TRUE(atomicCopyItem(path(QStringLiteral("source.txt")), destination));
        }
        EXPECT_EQ(readAll(destination), "new bytes");
        // Stops the test before the indexing below could run past the list. The exact count also
        // proves that there is no extra folder sync before the rename.
        ASSERT_EQ(steps.size(), 4) << steps.join(u'\n').toStdString();
        // The source is called source.txt, so the ending shows that the copy already bears its
        // final name when it is synced.
        EXPECT_TRUE(steps[0].startsWith(QStringLiteral("SyncFile "))
                    && steps[0].endsWith(QStringLiteral("/content.txt")))
            << steps[0].toStdString();
        EXPECT_TRUE(steps[1].startsWith(existing ? QStringLiteral("ExchangeItems ")
                                                 : QStringLiteral("RenameIntoPlace ")))
            << steps[1].toStdString();
        EXPECT_EQ(steps[2], QStringLiteral("SyncFolder ") + folder);
        // Only the beginning can be compared, because the end of the replacement folder's name
        // differs from run to run.
        EXPECT_TRUE(steps[3].startsWith(QStringLiteral("SyncFolder ") + folder
                                        + QStringLiteral("/.content.txt.replace-")))
            << steps[3].toStdString();
    }
}

// Files the caller marks as shared become hard links of the source's files, so their bytes are
// neither copied nor synced again; a file whose mode a copy would change, or that is not marked,
// is copied. Either way the copy reads the same.
TEST_F(AtomicReplace, SharedFilesAreLinkedWhereTheLinkLooksLikeTheCopy)
{
    // The process mask can be read only by setting it, so it is set to a throwaway value and put
    // back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The mode a copied file gets under the current mask: 0644 with a mask of 022, 0600 with 077.
    const mode_t copyMode = 0644 & ~mask;
    struct Case
    {
        const char *name;
        mode_t mode;
        bool shared;
        // Whether the copy is expected to be the same file on disk. Marking a file as shared only
        // permits the link; the mode decides whether it is made.
        bool linked;
    } cases[] = {
        { "shared, the copy's mode", copyMode, true, true },
        { "shared, a mode the copy widens", 0400, true, false },
        { "not shared", copyMode, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QStringLiteral("source-%1").arg(QString::fromUtf8(c.name)));
        // store is never marked in any case, so it serves as the control that must always be a
        // real copy.
        makeTree(source, { { "store", "store bytes" }, { "store.bak", "backup bytes" } });
        ASSERT_EQ(::chmod(QFile::encodeName(source + u"/store.bak").constData(), c.mode), 0);
        const QString destination = path(QStringLiteral("copy-%1").arg(QString::fromUtf8(c.name)));
        AtomicCopyOptions options;
        // The copy asks this for a file's path and may link the file only when the answer is true.
        options.share = [&](const QString &file) { return c.shared && file.endsWith(u".bak"); };
        ASSERT_TRUE(atomicCopyItem(source, destination, options));
        EXPECT_EQ(readAll(destination + u"/store.bak"), "backup bytes");
        EXPECT_EQ(readAll(destination + u"/store"), "store bytes");
        struct stat original
        {
        };
        struct stat copied
        {
        };
        struct stat store
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(source + u"/store.bak").constData(), &original), 0);
        ASSERT_EQ(::stat(QFile::encodeName(destination + u"/store.bak").constData(), &copied), 0);
        ASSERT_EQ(::stat(QFile::encodeName(destination + u"/store").constData(), &store), 0);
        // Two names with the same inode number are hard links to one file, so this tells a link
        // from a copy that merely has the same bytes.
        EXPECT_EQ(copied.st_ino == original.st_ino, c.linked);
        EXPECT_EQ(store.st_nlink, 1u);
        if (!c.linked) {
            // Only the permission bits are compared. With a mask of 022 the 0400 file becomes 0644
            // & (0400 | 0600) = 0600: the owner gains write permission, which a hard link could
            // not show without changing the source too.
            EXPECT_EQ(copied.st_mode & 07777, copyMode & (c.mode | 0600));
        }
    }
}

// A shared file swapped for a symbolic link between the look at it and the link is never
// reproduced as that link: a copy holds no link, whatever moment the swap comes.
TEST_F(AtomicReplace, ASharedFileSwappedForALinkIsNotLinkedIntoTheCopy)
{
    const QString source = path(QStringLiteral("source"));
    const QString outside = path(QStringLiteral("outside.txt"));
    makeTree(source, { { "store", "store bytes" }, { "store.bak", "backup bytes" } });
    writeFile(outside, "outside");
    const QString destination = path(QStringLiteral("copy"));
    AtomicCopyOptions options;
    // The copy calls this after it has chosen the file and before it links it, which makes it the
    // place to stage the swap. Returning true then lets the copy go on to the link.
    options.share = [&](const QString &file) {
        if (!file.endsWith(u".bak"))
            return false;
        // symlink() fails if the name is taken, so the link is made under a spare name and renamed
        // over the file, which replaces it in one step.
        const QByteArray swapped = QFile::encodeName(file + u".swap");
        EXPECT_EQ(::symlink(QFile::encodeName(outside).constData(), swapped.constData()), 0);
        EXPECT_EQ(::rename(swapped.constData(), QFile::encodeName(file).constData()), 0);
        return true;
    };
    // Either outcome is accepted. A copy that succeeds must hold a regular file under that name,
    // and one that refuses must leave no destination at all.
    if (atomicCopyItem(source, destination, options)) {
        struct stat copied
        {
        };
        // lstat looks at the entry itself. stat would follow a link to outside.txt and report a
        // regular file, hiding what is being tested.
        ASSERT_EQ(::lstat(QFile::encodeName(destination + u"/store.bak").constData(), &copied), 0);
        EXPECT_TRUE(S_ISREG(copied.st_mode)) << "the copy holds a link";
    } else {
        EXPECT_FALSE(exists(destination));
    }
    // Shows that nothing was written through the link into the file it points to.
    EXPECT_EQ(readAll(outside), "outside");
}

// A caller that removes the replaced item itself gets it in the replacement folder, the new tree
// already in place; with nothing replaced there is no folder to remove.
TEST_F(AtomicReplace, ReplacedItemIsLeftForTheCallerWhenAsked)
{
    for (const bool existing : { true, false }) {
        SCOPED_TRACE(existing ? "over an existing tree" : "to a new name");
        const QString source
            = path(existing ? QStringLiteral("source-over") : QStringLiteral("source-new"));
        const QString destination
            = path(existing ? QStringLiteral("over/Library") : QStringLiteral("new/Library"));
        makeTree(source, NewTree);
        QDir().mkpath(QFileInfo(destination).absolutePath());
        if (existing)
            makeTree(destination, OldTree);
        // Starts with a value that must be overwritten: when nothing was replaced, the copy has to
        // clear it, or the caller would go on to remove an unrelated path.
        QString replaced = QStringLiteral("stale");
        AtomicCopyOptions options;
        // The option holds a pointer to this variable, so the variable has to outlive the call.
        options.replacedItemFolder = &replaced;
        ASSERT_TRUE(atomicCopyItem(source, destination, options));
        EXPECT_EQ(readTree(destination), NewTree);
        // The replacement folder starts with a dot, so it is listed only with the Hidden flag.
        const QStringList left
            = QDir(QFileInfo(destination).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (existing) {
            ASSERT_FALSE(replaced.isEmpty());
            // The old tree lies in the folder under its own name, complete, and not as the folder
            // itself.
            EXPECT_EQ(readTree(replaced + QStringLiteral("/Library")), OldTree);
            EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString();
            // If the caller never gets to the removal, the next recovery for the same destination
            // clears the folder. It gives true because the item is at its place.
            EXPECT_TRUE(recoverInterruptedReplacement(destination));
            EXPECT_FALSE(exists(replaced)) << "a start-up removes what a crash left";
        } else {
            EXPECT_TRUE(replaced.isEmpty());
            EXPECT_EQ(left, QStringList { QStringLiteral("Library") });
        }
    }
}

TEST_F(AtomicReplace, SingleFileReplacesFile)
{
    writeFile(path(QStringLiteral("new.txt")), "new");
    writeFile(path(QStringLiteral("target.txt")), "old");
    ASSERT_TRUE(
        atomicCopyItem(path(QStringLiteral("new.txt")), path(QStringLiteral("target.txt"))));
    EXPECT_EQ(readAll(path(QStringLiteral("target.txt"))), "new");
    // The copy leaves its source alone, unlike replaceItem, which uses up the incoming item.
    EXPECT_EQ(readAll(path(QStringLiteral("new.txt"))), "new");
}

// The part of a path after a closing slash is empty, and the temporary names are built from the
// item's name, so the slash has to be dropped before the name is taken.
TEST_F(AtomicReplace, TrailingSlashNamesTheSameItem)
{
    makeTree(path(QStringLiteral("source")), NewTree);
    makeTree(path(QStringLiteral("Library")), OldTree);
    ASSERT_TRUE(atomicCopyItem(path(QStringLiteral("source/")), path(QStringLiteral("Library/"))));
    EXPECT_EQ(readTree(path(QStringLiteral("Library"))), NewTree);
    // Each of the two trees has NewTree's five entries plus its own folder, 12 in all. One more
    // would be a leftover.
    EXPECT_EQ(readTree(path()).size(), 2 * (NewTree.size() + 1)) << "leftovers beside the item";
}

TEST_F(AtomicReplace, MissingSourceLeavesDestination)
{
    makeTree(path(QStringLiteral("Library")), OldTree);
    Error error;
    EXPECT_FALSE(
        atomicCopyItem(path(QStringLiteral("nothing")), path(QStringLiteral("Library")), &error));
    // The error of the missing source reaches the caller unchanged, and the destination is not
    // touched for a copy that cannot start.
    EXPECT_EQ(posixCode(error), ENOENT);
    EXPECT_EQ(readTree(path(QStringLiteral("Library"))), OldTree);
    EXPECT_EQ(readTree(path()).size(), OldTree.size() + 1);
}

TEST_F(AtomicReplace, RefusesToCopyATreeIntoItselfOrReplaceAnItemWithItself)
{
    makeTree(path(QStringLiteral("tree")), OldTree);
    Error error;
    // The target lies inside the source, so the copy would add to the tree it is reading.
    EXPECT_FALSE(atomicCopyItem(path(QStringLiteral("tree")),
                                path(QStringLiteral("tree/Data/copy")), &error));
    EXPECT_EQ(posixCode(error), EINVAL);
    EXPECT_FALSE(atomicCopyItem(path(QStringLiteral("tree")), path(QStringLiteral("tree"))));
    EXPECT_FALSE(copyItem(path(QStringLiteral("tree")), path(QStringLiteral("tree/Data/copy"))));
    EXPECT_FALSE(replaceItem(path(QStringLiteral("tree")), path(QStringLiteral("tree"))));
    // Here the new item lies inside the one it should replace, so moving the old tree aside would
    // carry the new item away with it.
    EXPECT_FALSE(replaceItem(path(QStringLiteral("tree/Data")), path(QStringLiteral("tree"))));
    EXPECT_EQ(readTree(path(QStringLiteral("tree"))), OldTree);
}

TEST_F(AtomicReplace, BackupNameLeavesNoBackupBehind)
{
    // The same names are used in both rounds, so both files are written afresh each time: the
    // first round has used up incoming and left "new" in doc.txt.
    for (const bool withoutExchange : { false, true }) {
        SCOPED_TRACE(withoutExchange ? "without exchange" : "with exchange");
        const QString original = path(QStringLiteral("doc.txt"));
        writeFile(original, "old");
        writeFile(path(QStringLiteral("incoming")), "new");
        ScopedFaultHook hook([&](FaultStep step, const QString &) {
            return withoutExchange && step == FaultStep::ExchangeItems ? EINVAL : 0;
        });
        QString result;
        // The backup name is passed to show that it is at most a passing name: the result is still
        // the original path, and no file of that name remains.
        ASSERT_TRUE(replaceItem(original, path(QStringLiteral("incoming")),
                                QStringLiteral("doc (backup).txt"), &result));
        EXPECT_EQ(result, original);
        // Reads the whole scratch folder, so a backup, a replacement folder or an incoming file
        // still lying there would each fail the comparison.
        EXPECT_EQ(readTree(path()), (Tree { { "doc.txt", "new" } }));
    }
}

TEST_F(AtomicReplace, LeftoverBackupIsReplacedNotLeftBehind)
{
    // A crash between the two renames left only the backup; the next save must not strand it.
    writeFile(path(QStringLiteral(".doc.replace-backup")), "old");
    // There is no doc at this point, only its backup, so replaceItem must also accept an original
    // that is missing.
    writeFile(path(QStringLiteral("incoming")), "new");
    ASSERT_TRUE(replaceItem(path(QStringLiteral("doc")), path(QStringLiteral("incoming"))));
    EXPECT_EQ(readTree(path()), (Tree { { "doc", "new" } }));
}

TEST_F(AtomicReplace, FailedMoveIntoPlaceKeepsNewItem)
{
    writeFile(path(QStringLiteral("doc.txt")), "old");
    writeFile(path(QStringLiteral("incoming")), "new");
    // Refusing the exchange forces the separate renames, then the second one fails when the
    // original has already gone aside. The original has to be renamed back.
    ScopedFaultHook hook([](FaultStep step, const QString &) {
        return step == FaultStep::ExchangeItems   ? EINVAL
            : step == FaultStep::MoveNewIntoPlace ? EIO
                                                  : 0;
    });
    EXPECT_FALSE(replaceItem(path(QStringLiteral("doc.txt")), path(QStringLiteral("incoming"))));
    // The new item must still be under its own name too, or a failed save would lose what the
    // caller wanted to store.
    EXPECT_EQ(readTree(path()), (Tree { { "doc.txt", "old" }, { "incoming", "new" } }));
}

struct RecoveryCase
{
    const char *name;
    Tree before; // what a crash left behind
    Tree after;
};

void PrintTo(const RecoveryCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each case lays out the scratch folder as a crash at one moment would leave it and runs the
// recovery for doc once.
class InterruptedReplacement : public ScratchFolder,
                               public ::testing::WithParamInterface<RecoveryCase>
{
};

TEST_P(InterruptedReplacement, IsRecovered)
{
    makeTree(path(), GetParam().before);
    EXPECT_TRUE(recoverInterruptedReplacement(path(QStringLiteral("doc"))));
    EXPECT_EQ(readTree(path()), GetParam().after);
}

// The presence of doc decides what becomes of the backup: without doc the backup is renamed back,
// with doc it is out of date and deleted. A folder is removed only if it belongs to doc and its
// name has the form of a replacement folder, so both the seven-letter ending notmine and the
// folder of another item stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedReplacement,
    ::testing::Values(
        // Crash after the original went aside and before the new item arrived.
        RecoveryCase { "OriginalAside",
                       { { ".doc.replace-backup", "old" }, { "new", "new" } },
                       { { "doc", "old" }, { "new", "new" } } },
        // Crash after the new item arrived, before the backup was removed.
        RecoveryCase { "BackupLeftOver",
                       { { ".doc.replace-backup", "old" }, { "doc", "new" } },
                       { { "doc", "new" } } },
        RecoveryCase { "NothingToDo", { { "doc", "new" } }, { { "doc", "new" } } },
        // Crash before the replacement folder was removed; other hidden items stay.
        RecoveryCase { "ReplacementFolderLeftOver",
                       { { "doc", "new" },
                         { ".doc.replace-Ab12Cd", "<dir>" },
                         { ".doc.replace-Ab12Cd/doc", "old" },
                         { ".doc.replace-notmine", "<dir>" },
                         { ".other.replace-Ab12Cd", "<dir>" } },
                       { { "doc", "new" },
                         { ".doc.replace-notmine", "<dir>" },
                         { ".other.replace-Ab12Cd", "<dir>" } } }),
    [](const ::testing::TestParamInfo<RecoveryCase> &info) {
        return std::string(info.param.name);
    });

// Taking an item aside, the first half of a removal that never leaves part of the item in its
// place: every kind of item leaves its place whole (a link as the link), and a failure at any
// step leaves the folder as it was.
struct AsideCase
{
    const char *name;
    const char *item;
    // Empty means that no fault is injected; the Missing case fails by itself because there is
    // nothing to take.
    std::optional<FaultStep> fault; // failed for any path
    bool taken;
};

void PrintTo(const AsideCase &c, std::ostream *os)
{
    *os << c.name;
}

class TakeItemAside : public ScratchFolder, public ::testing::WithParamInterface<AsideCase>
{
};

TEST_P(TakeItemAside, TheItemLeavesItsPlaceWholeOrNotAtAll)
{
    const AsideCase &c = GetParam();
    // Holds a folder with contents, a plain file, a link to that folder and a bystander, so each
    // case can also show that everything but its own item stays put.
    const Tree before { { "copy", "<dir>" },
                        { "copy/store.sqlite", "store" },
                        { "copy/store.sqlite.bak", "backup" },
                        { "copy/Inner", "<dir>" },
                        { "copy/Inner/a.txt", "a" },
                        { "file.txt", "bytes" },
                        { "link", "-> copy" },
                        { "other", "kept" } };
    makeTree(path(), before);
    const QString item = path(QString::fromLatin1(c.item));
    std::optional<QString> aside;
    Error error;
    {
        // The fault has no path test, so the first time the step is reached it fails, whatever it
        // works on.
        ScopedFaultHook hook(
            [&](FaultStep step, const QString &) { return c.fault && step == *c.fault ? EIO : 0; });
        aside = takeItemAside(item, &error);
    }
    if (!c.taken) {
        EXPECT_FALSE(aside);
        // A missing item gives the real ENOENT; the other failing cases must hand back the
        // injected EIO.
        EXPECT_EQ(posixCode(error),
                  QFileInfo(item).fileName() == QStringLiteral("missing") ? ENOENT : EIO);
        // Holds for every failing case, so an item already moved when a later step fails must be
        // put back and the new folder removed.
        EXPECT_EQ(readTree(path()), before);
        return;
    }
    ASSERT_TRUE(aside) << error.debugDescription().toStdString();
    // The folder is made beside the item, which keeps it on the same volume and lets a plain
    // rename move the item whole.
    EXPECT_EQ(QFileInfo(*aside).absolutePath(), path());
    EXPECT_TRUE(QFileInfo(*aside).fileName().startsWith(u'.' + QFileInfo(item).fileName()
                                                        + QStringLiteral(".replace-")));
    // Builds the expected listing from the old one: the item and all below it move under the new
    // folder, and everything else keeps its path. For example, copy/Inner/a.txt becomes the
    // folder's name followed by /copy/Inner/a.txt.
    Tree expected;
    const std::string name = QFileInfo(item).fileName().toStdString();
    const std::string folder = QFileInfo(*aside).fileName().toStdString();
    expected[folder] = "<dir>";
    for (const auto &[relative, content] : before) {
        // The slash is part of the prefix so that an item whose name merely begins the same way is
        // not counted as content.
        if (relative == name || relative.starts_with(name + '/'))
            expected[folder + '/' + relative] = content;
        else
            expected[relative] = content;
    }
    EXPECT_EQ(readTree(path()), expected);
    // What a removal that stopped there leaves is cleared by the recovery.
    EXPECT_FALSE(recoverInterruptedReplacement(item));
    // The recovery gave false because the item is no longer at its place. A replacement folder is
    // deleted with what it holds and not restored, unlike a backup such as .doc.replace-backup, so
    // an interrupted removal ends as a finished one.
    expected.clear();
    for (const auto &[relative, content] : before)
        if (relative != name && !relative.starts_with(name + '/'))
            expected[relative] = content;
    EXPECT_EQ(readTree(path()), expected);
}

// LinkNotItsTarget takes the link itself: copy, which it points to, must stay with all its
// contents.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeItemAside,
    ::testing::Values(AsideCase { "Folder", "copy", std::nullopt, true },
                      AsideCase { "File", "file.txt", std::nullopt, true },
                      AsideCase { "LinkNotItsTarget", "link", std::nullopt, true },
                      AsideCase { "Missing", "missing", std::nullopt, false },
                      AsideCase { "NoReplacementFolder", "copy", FaultStep::CreateReplacementFolder,
                                  false },
                      AsideCase { "RenameFails", "copy", FaultStep::MoveOriginalAside, false },
                      AsideCase { "FolderNotSynced", "copy", FaultStep::SyncFolder, false }),
    [](const ::testing::TestParamInfo<AsideCase> &info) { return std::string(info.param.name); });

TEST_F(AtomicReplace, AcrossVolumesIsCrossDeviceError)
{
    struct stat shm
    {
    };
    struct stat here
    {
    };
    // The test needs two file systems. Where /dev/shm is missing or shares the scratch folder's
    // device number, a rename between them would not cross anything, so the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(path()).constData(), &here) != 0
        || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second volume at /dev/shm";
    QTemporaryDir other(QStringLiteral("/dev/shm/tavrel-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString incoming = other.path() + u"/incoming";
    writeFile(incoming, "new");
    writeFile(path(QStringLiteral("doc")), "old");
    Error error;
    // The replacement moves the item by renaming, and rename() cannot cross file systems. The
    // error is passed on instead of falling back to a copy, and both files stay as they were.
    EXPECT_FALSE(replaceItem(path(QStringLiteral("doc")), incoming, {}, nullptr, &error));
    EXPECT_TRUE(isCrossDeviceError(error)) << error.debugDescription().toStdString();
    EXPECT_EQ(readAll(path(QStringLiteral("doc"))), "old");
    EXPECT_EQ(readAll(incoming), "new");
}

} // namespace

// A folder made of bytes replaces the item at its place whole; a bad name or a failed write
// leaves that item as it was and nothing beside it.
TEST_F(AtomicReplace, AFolderOfBytesReplacesTheItemWhole)
{
    // Only files are listed. The Data folder that NewTree expects has to be made from the paths.
    const QList<std::pair<QString, QByteArray>> files
        = { { QStringLiteral("store.sqlite"), "new database" },
            { QStringLiteral("Data/a.txt"), "new a" },
            { QStringLiteral("Data/b.txt"), "new b" },
            { QStringLiteral(".hidden"), "h" } };
    // Nothing is at this path yet, so this covers a first write; the second call below replaces an
    // existing tree.
    ASSERT_TRUE(atomicWriteFolder(path(QStringLiteral("fresh")), files));
    EXPECT_EQ(readTree(path(QStringLiteral("fresh"))), NewTree);

    makeTree(path(QStringLiteral("Library")), OldTree);
    ASSERT_TRUE(atomicWriteFolder(path(QStringLiteral("Library")), files));
    EXPECT_EQ(readTree(path(QStringLiteral("Library"))), NewTree);

    makeTree(path(QStringLiteral("Kept")), OldTree);
    // Each name breaks a different rule: a step up out of the folder, an absolute path, an empty
    // part and a part that is a single dot. All are refused with EINVAL before the kept item
    // changes.
    for (const QString &bad : { QStringLiteral("../out.txt"), QStringLiteral("/abs.txt"),
                                QStringLiteral("Data//a.txt"), QStringLiteral("./a.txt") }) {
        SCOPED_TRACE(bad.toStdString());
        Error error;
        EXPECT_FALSE(atomicWriteFolder(path(QStringLiteral("Kept")), { { bad, "x" } }, &error));
        EXPECT_EQ(posixCode(error), EINVAL);
    }
    {
        // Runs out of space at b.txt, the third file in the list, so that the write fails partway
        // through the set and not at its start.
        const ScopedFaultHook hook([](FaultStep step, const QString &at) {
            return step == FaultStep::WriteData && at.endsWith(QStringLiteral("b.txt")) ? ENOSPC
                                                                                        : 0;
        });
        Error error;
        EXPECT_FALSE(atomicWriteFolder(path(QStringLiteral("Kept")), files, &error));
        EXPECT_EQ(posixCode(error), ENOSPC);
    }
    // Checked once after all five failed writes to the same folder, since none of them may change
    // it.
    EXPECT_EQ(readTree(path(QStringLiteral("Kept"))), OldTree);
    EXPECT_FALSE(exists(path(QStringLiteral("out.txt"))));
    // The listing includes hidden entries, so a leftover replacement folder would show. Sorting by
    // name is case-sensitive, which puts fresh after the two capitalised names.
    EXPECT_EQ(
        QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        QStringList(
            { QStringLiteral("Kept"), QStringLiteral("Library"), QStringLiteral("fresh") }));
}
