// The file and data utilities. Replacement is tested on the paths that can lose data: the
// cross-volume route (simulated by failing the first same-volume replacement with EXDEV) on
// success and when its final step fails, where the original must survive. The listing cases
// follow its options one at a time over one small tree with a hidden file, a package, a link to
// an ancestor and an upper-case extension; the size sum checks that a failure is an error and
// never a size of 0. Content hashes use the empty file and the two sizes around the
// head-and-tail threshold.

#include "TestSupport/TavrelTest.h"

#include "Common/NSData+VKTHash.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/NSURL+VKTHash.h"
#include "ModelKit/NSURL+VKTSameFile.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Gives each test a temporary folder of its own, removed with the fixture. Tests name files by
// paths relative to it, and the helpers turn these into full paths or file URLs and back.
class Files : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    // Creates missing parent folders and replaces earlier content. The data is flushed when the
    // QFile goes out of scope, so it is on disk once write returns. A failed ASSERT here leaves
    // this helper but does not stop the calling test.
    void write(const QString &relative, const QByteArray &data)
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // A file that cannot be opened reads as "<missing>", so it cannot be mistaken for an empty
    // one.
    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Keeps the order of the URLs, so the listing tests check the order as well as the contents.
    QStringList names(const QList<QUrl> &urls) const
    {
        QStringList out;
        for (const QUrl &u : urls)
            out.append(QDir(m_dir.path()).relativeFilePath(u.toLocalFile()));
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_F(Files, AtomicCopyReplacesExistingDestination)
{
    write(u"a.txt"_s, "new");
    write(u"b.txt"_s, "old");
    ASSERT_TRUE(atomicCopyItemAtURL(url(u"a.txt"_s), url(u"b.txt"_s)));
    EXPECT_EQ(read(u"b.txt"_s), "new");
    EXPECT_EQ(read(u"a.txt"_s), "new");
    // Hidden files are listed too, so a temporary file left behind by the copy would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList { u"a.txt"_s, u"b.txt"_s }));
}

TEST_F(Files, ReplaceOnOneVolume)
{
    write(u"item"_s, "old");
    write(u"new"_s, "new");
    QUrl result;
    ASSERT_TRUE(vkt_replaceItemAtURL(url(u"item"_s), url(u"new"_s), u"backup"_s, 0, &result));
    // The item stays at its old address with the new content, and the replacement file is moved
    // rather than copied.
    EXPECT_EQ(result, url(u"item"_s));
    EXPECT_EQ(read(u"item"_s), "new");
    EXPECT_FALSE(QFileInfo::exists(path(u"new"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"backup"_s)));
}

TEST_F(Files, ReplaceAcrossVolumesLeavesNoBackup)
{
    write(u"item"_s, "old");
    write(u"elsewhere/new"_s, "new");
    int exchanges = 0;
    const FS::ScopedFaultHook hook([&](FS::FaultStep step, const QString &) {
        // The counter goes up for exchange steps alone, because && stops before it for other
        // steps. The first exchange fails with EXDEV; later ones and the other steps return 0,
        // which means no fault.
        return step == FS::FaultStep::ExchangeItems && exchanges++ == 0 ? EXDEV : 0;
    });
    QUrl result;
    Platform::Error error;
    ASSERT_TRUE(vkt_replaceItemAtURL(url(u"item"_s), url(u"elsewhere/new"_s), u"backup"_s, 0,
                                     &result, &error));
    // The call succeeds and yet the error still holds the first attempt's cross-device failure.
    // Success has to be read from the return value, not from an empty error.
    EXPECT_TRUE(FS::isCrossDeviceError(error)) << qPrintable(error.debugDescription());
    EXPECT_EQ(result, url(u"item"_s));
    EXPECT_EQ(read(u"item"_s), "new");
    EXPECT_FALSE(QFileInfo::exists(path(u"elsewhere/new"_s)));
    // Folders are not listed, so the now empty "elsewhere" does not appear. A leftover backup or
    // temporary file would.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"item"_s });
}

TEST_F(Files, ReplaceAcrossVolumesKeepsOriginalWhenLastStepFails)
{
    write(u"item"_s, "old");
    write(u"elsewhere/new"_s, "new");
    const FS::ScopedFaultHook hook([&](FS::FaultStep step, const QString &) {
        // Every same-volume replacement fails: first as cross-device, then for good.
        if (step == FS::FaultStep::ExchangeItems)
            return EXDEV;
        // The two move steps fail as well, so the replacement cannot be finished by moving instead
        // of exchanging. The original and the new file must then both keep their content and
        // place.
        if (step == FS::FaultStep::MoveNewIntoPlace || step == FS::FaultStep::MoveOriginalAside)
            return EIO;
        return 0;
    });
    EXPECT_FALSE(vkt_replaceItemAtURL(url(u"item"_s), url(u"elsewhere/new"_s), {}, 0, nullptr));
    EXPECT_EQ(read(u"item"_s), "old");
    EXPECT_EQ(read(u"elsewhere/new"_s), "new");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"item"_s });
}

TEST_F(Files, ReplaceOtherFailureNotRetried)
{
    write(u"item"_s, "old");
    Platform::Error error;
    // No fault is injected here: the new item simply does not exist. The call must fail with an
    // error set and leave the original alone.
    EXPECT_FALSE(vkt_replaceItemAtURL(url(u"item"_s), url(u"missing"_s), {}, 0, nullptr, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(read(u"item"_s), "old");
}

TEST_F(Files, EnsureDirectory)
{
    EXPECT_TRUE(ensureDirectoryURL(url(u"a/b"_s)));
    EXPECT_TRUE(QFileInfo(path(u"a/b"_s)).isDir());
    // A folder that already exists counts as success, so callers can ask again. A plain file at
    // that path is an error, as the check further down shows.
    EXPECT_TRUE(ensureDirectoryURL(url(u"a/b"_s)));
    write(u"file"_s, "x");
    Platform::Error error;
    EXPECT_FALSE(ensureDirectoryURL(url(u"file"_s), &error));
    EXPECT_EQ(error.domain(), u"VKTModelErrorDomain"_s);
    EXPECT_EQ(error.code(), 10);
}

TEST_F(Files, ExistenceNeedsFileURL)
{
    write(u"f"_s, "x");
    // Starts as true, so finding false afterwards proves that the call wrote the value.
    bool isDirectory = true;
    EXPECT_TRUE(fileExistsAtURL(url(u"f"_s), &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(fileExistsAtURL(url(u"none"_s)));
    // An address that is not a file URL is a mistake of the caller and throws, where a missing
    // file merely gives false.
    EXPECT_THROW(fileExistsAtURL(QUrl(u"https://example.org/f"_s)),
                 Platform::InternalInconsistency);
    EXPECT_EQ(attributesOfItemAtURL(url(u"f"_s))->size, 1u);
    EXPECT_FALSE(attributesOfItemAtURL(url(u"none"_s)).has_value());
}

TEST_F(Files, TemporaryDirectory)
{
    const std::optional<QUrl> folder = temporaryDirectoryURLWithPrefix(u"kit"_s);
    ASSERT_TRUE(folder.has_value());
    const QFileInfo info(folder->toLocalFile());
    EXPECT_TRUE(info.isDir());
    EXPECT_TRUE(info.fileName().startsWith(u"kit."_s));
    // The prefix "kit" and the dot take 4 characters, which leaves 6 for the part that makes the
    // name unique.
    EXPECT_EQ(info.fileName().size(), 10);
    // This folder was not created through the fixture, so the test removes it itself.
    QDir(info.filePath()).removeRecursively();
}

// root/
//   a.txt  B.TXT  .hidden.txt  photo.png
//   sub/ c.txt  up -> ..  (link to the root)
//   Thing.tavrellibrary/ inner.txt   (a package)
// (a.txt, B.TXT and photo.png sorted by code unit: upper case first)
class Listing : public Files
{
protected:
    // The files differ in length so that the size tests can tell which were counted. The call to
    // write also creates the folders on the way.
    void SetUp() override
    {
        write(u"root/a.txt"_s, "12");
        write(u"root/B.TXT"_s, "3");
        write(u"root/.hidden.txt"_s, "4567");
        write(u"root/photo.png"_s, "8");
        write(u"root/sub/c.txt"_s, "90");
        write(u"root/Thing.tavrellibrary/inner.txt"_s, "abc");
        // The link's target is relative to the folder holding the link, so ".." in root/sub leads
        // back to root and forms a cycle.
        ASSERT_TRUE(QFile::link(u".."_s, path(u"root/sub/up"_s)));
    }

    // The flags are passed on in the same order as fileURLsInDirectory takes them. No types at all
    // lets everything through, while an empty list lets nothing through. A failed listing is
    // recorded and then returned as an empty list.
    QStringList list(const std::optional<QStringList> &types, bool recurse, bool follow,
                     bool hidden, bool packages, bool directories)
    {
        Platform::Error error;
        const auto urls = fileURLsInDirectory(url(u"root"_s), types, recurse, follow, hidden,
                                              packages, directories, &error);
        EXPECT_TRUE(urls.has_value()) << qPrintable(error.debugDescription());
        return urls ? names(*urls) : QStringList();
    }
};

TEST_F(Listing, NotRecursiveWithDirectories)
{
    // With folders asked for, the root itself comes first. The package and "sub" are listed but
    // not entered, as recursion is off.
    EXPECT_EQ(list(std::nullopt, false, false, false, true, true),
              (QStringList { u"root"_s, u"root/B.TXT"_s, u"root/Thing.tavrellibrary"_s,
                             u"root/a.txt"_s, u"root/photo.png"_s, u"root/sub"_s }));
}

TEST_F(Listing, RecursiveBreadthFirstSkipsPackagesAndLinks)
{
    // Files of the root come before those of "sub". Neither inner.txt nor anything below the link
    // appears.
    EXPECT_EQ(list(std::nullopt, true, false, false, false, false),
              (QStringList { u"root/B.TXT"_s, u"root/a.txt"_s, u"root/photo.png"_s,
                             u"root/sub/c.txt"_s }));
}

TEST_F(Listing, PackagesAndHiddenIncluded)
{
    // Once packages are included they are entered like other folders. Thing.tavrellibrary comes
    // before "sub" because upper-case letters sort first, so inner.txt precedes c.txt.
    EXPECT_EQ(
        list(std::nullopt, true, false, true, true, false),
        (QStringList { u"root/.hidden.txt"_s, u"root/B.TXT"_s, u"root/a.txt"_s, u"root/photo.png"_s,
                       u"root/Thing.tavrellibrary/inner.txt"_s, u"root/sub/c.txt"_s }));
}

TEST_F(Listing, FollowedLinkToAncestorDoesNotLoop)
{
    // The package folder is listed as a folder but not entered.
    EXPECT_EQ(
        list(std::nullopt, true, true, false, false, true),
        (QStringList { u"root"_s, u"root/B.TXT"_s, u"root/Thing.tavrellibrary"_s, u"root/a.txt"_s,
                       u"root/photo.png"_s, u"root/sub"_s, u"root/sub/c.txt"_s }));
}

TEST_F(Listing, PackageAsTheRootIsNotEnteredWhenPackagesAreExcluded)
{
    const auto listPackage = [this](bool packages, bool directories) {
        Platform::Error error;
        const auto urls = fileURLsInDirectory(url(u"root/Thing.tavrellibrary"_s), std::nullopt,
                                              true, false, false, packages, directories, &error);
        EXPECT_TRUE(urls.has_value()) << qPrintable(error.debugDescription());
        return urls ? names(*urls) : QStringList();
    };
    // With packages excluded, a package given as the root yields nothing, or just itself when
    // folders are wanted. Its content appears once packages are included.
    EXPECT_EQ(listPackage(false, false), QStringList {});
    EXPECT_EQ(listPackage(false, true), QStringList { u"root/Thing.tavrellibrary"_s });
    EXPECT_EQ(listPackage(true, false), QStringList { u"root/Thing.tavrellibrary/inner.txt"_s });
}

TEST_F(Listing, AllowedTypesByExtensionAndType)
{
    // "txt" takes a.txt by extension and B.TXT by its type's preferred extension.
    EXPECT_EQ(list(QStringList { u"txt"_s }, false, false, false, false, false),
              (QStringList { u"root/B.TXT"_s, u"root/a.txt"_s }));
    // A type identifier selects the same two files as the extension does.
    EXPECT_EQ(list(QStringList { u"public.plain-text"_s }, false, false, false, false, false),
              (QStringList { u"root/B.TXT"_s, u"root/a.txt"_s }));
    EXPECT_EQ(list(QStringList {}, false, false, false, false, false), QStringList {});
}

TEST_F(Listing, MissingRootIsError)
{
    Platform::Error error;
    // A missing root gives no list at all plus an error, which callers can tell from an empty
    // folder.
    EXPECT_FALSE(
        fileURLsInDirectory(url(u"none"_s), std::nullopt, true, false, false, false, false, &error)
            .has_value());
    EXPECT_FALSE(error.isNull());
}

// The readable listing leaves out links that lead nowhere and goes on with the rest; a root that
// cannot be listed gives nothing to take.
TEST_F(Listing, TheReadableListingSkipsLinksThatLeadNowhere)
{
    // The targets are relative to root/sub, where the links are placed, so "self.txt" points at
    // the link itself.
    const struct
    {
        const char *name;
        QString link, target;
    } cases[] = {
        { "dangling", u"root/sub/gone.txt"_s, u"nowhere.txt"_s },
        { "dangling into a missing folder", u"root/sub/gone"_s, u"missing/nowhere.txt"_s },
        { "link to itself", u"root/sub/self.txt"_s, u"self.txt"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::link(c.target, path(c.link)));
        // Links are followed here, so each broken one is really tried. The expected list is what
        // the tree gives without it.
        EXPECT_EQ(names(readableFileURLsInDirectory(url(u"root"_s), std::nullopt, true, true, false,
                                                    false, false)),
                  (QStringList { u"root/B.TXT"_s, u"root/a.txt"_s, u"root/photo.png"_s,
                                 u"root/sub/c.txt"_s }));
        // Removed before the next case, so each kind of broken link is tested alone.
        ASSERT_TRUE(QFile::remove(path(c.link)));
    }
    EXPECT_TRUE(
        readableFileURLsInDirectory(url(u"none"_s), std::nullopt, true, true, false, false, false)
            .isEmpty());
}

TEST_F(Listing, SizeSumsListedFiles)
{
    // The sum is 13: hidden and package files count, and each file counts once in spite of the
    // link back to the root. Without recursion the files directly in the root remain, which makes
    // 8.
    EXPECT_EQ(sizeOfItemAtURL(url(u"root"_s), true, false),
              std::optional<quint64>(2 + 1 + 4 + 1 + 2 + 3));
    EXPECT_EQ(sizeOfItemAtURL(url(u"root"_s), false, false), std::optional<quint64>(2 + 1 + 4 + 1));
}

TEST_F(Listing, SizeFailureIsAnErrorNotZero)
{
    Platform::Error error;
    EXPECT_EQ(sizeOfItemAtURL(url(u"none"_s), true, false, &error), std::nullopt);
    EXPECT_FALSE(error.isNull());
    Platform::Error fileError;
    // A plain file is refused as well, since the size is asked for a folder's content.
    EXPECT_EQ(sizeOfItemAtURL(url(u"root/a.txt"_s), true, false, &fileError), std::nullopt);
    EXPECT_FALSE(fileError.isNull());
}

// One size with its expected digest; the name becomes the test's suffix.
struct HashCase
{
    const char *name;
    qint64 size;
    const char *expected;
};

class ContentHash : public Files, public ::testing::WithParamInterface<HashCase>
{
};

TEST_P(ContentHash, HeadAndTailAboveThreshold)
{
    // The buffer starts uninitialized, so the loop below has to fill each byte; for size 0 it does
    // not run.
    QByteArray data(GetParam().size, Qt::Uninitialized);
    // The pattern repeats after 251 bytes, a prime, so it does not line up with blocks whose size
    // is a power of two. A block read twice or out of place would change the digest.
    for (qint64 i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    write(u"content"_s, data);
    // The file is read in parts; the bytes in memory are digested the same way.
    EXPECT_EQ(VKTHash::MD5Hash(data), QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(VKTHash::MD5HashData(data), QByteArray(GetParam().expected));
    // The file overload can return nothing, and an empty optional never equals a string, so a
    // failed read fails the check too.
    EXPECT_EQ(VKTHash::MD5Hash(url(u"content"_s)), QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(VKTHash::MD5HashData(url(u"content"_s)), QByteArray(GetParam().expected));
}

// The two large sizes differ by one byte: 2,411,724 is still hashed whole, 2,411,725 by head and
// tail. The digests are 32 upper-case hex digits, and MD5HashData returns them as text too, not as
// 16 raw bytes.
INSTANTIATE_TEST_SUITE_P(Files, ContentHash,
                         ::testing::Values(HashCase { "Empty", 0,
                                                      "D41D8CD98F00B204E9800998ECF8427E" },
                                           HashCase { "WholeAtThreshold", 2'411'724,
                                                      "D2E3C9A96B1C4654014DE6A8D132669B" },
                                           HashCase { "HeadAndTailAbove", 2'411'725,
                                                      "A9A14CCB95890EA0C1383B0C68F4B193" }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Files, HashOfUnreadableFileIsNothing)
{
    Platform::Error error;
    // An unreadable file gives no digest, so it cannot be confused with the digest of an empty
    // file.
    EXPECT_EQ(VKTHash::MD5Hash(url(u"none"_s), &error), std::nullopt);
    EXPECT_FALSE(error.isNull());
}

TEST_F(Files, SameFile)
{
    write(u"f"_s, "x");
    write(u"g"_s, "x");
    ASSERT_TRUE(QFile::link(path(u"f"_s), path(u"link"_s)));
    EXPECT_TRUE(VKTSameFile::sameFile(url(u"f"_s), url(u"f"_s)));
    EXPECT_TRUE(VKTSameFile::sameFile(url(u"f"_s), url(u"link"_s)));
    // Both files contain "x", so this shows that identity counts and not equal content.
    EXPECT_FALSE(VKTSameFile::sameFile(url(u"f"_s), url(u"g"_s)));
    EXPECT_FALSE(VKTSameFile::sameFile(url(u"f"_s), url(u"none"_s)));
    // The expected path is made canonical because the temporary folder may itself lie behind a
    // link, which resolving would replace as well.
    EXPECT_EQ(VKTSameFile::URLByResolvingSymlinksInPathIncludingPrivate(url(u"link"_s)),
              QUrl::fromLocalFile(QFileInfo(path(u"f"_s)).canonicalFilePath()));
}

TEST(DataAdditions, HexReverseCompare)
{
    // The length is given because the text would otherwise end at the zero byte and the array
    // would be empty.
    EXPECT_EQ(vkt_hexString(QByteArray("\x00\xab", 2)), u"00ab"_s);
    EXPECT_EQ(vkt_hexString(QByteArray()), u""_s);
    EXPECT_EQ(vkt_reverse(QByteArray("\x01\x02\x03")), QByteArray("\x03\x02\x01"));
    // Where one array is the start of the other, the shorter one sorts first.
    EXPECT_EQ(compare(QByteArray("\x01\x02"), QByteArray("\x01\x02\x03")), -1);
    EXPECT_EQ(compare(QByteArray("\x01\x02\x03"), QByteArray("\x01\x02")), 1);
    EXPECT_EQ(compare(QByteArray("\x01\x02"), QByteArray("\x01\x02")), 0);
    // Bytes compare unsigned: 0x80 is above 0x7F.
    EXPECT_EQ(compare(QByteArray("\x80"), QByteArray("\x7f")), 1);
    // Length decides here too: no bytes sort before a single zero byte.
    EXPECT_EQ(compare(QByteArray(), QByteArray("\x00", 1)), -1);
}

} // namespace
