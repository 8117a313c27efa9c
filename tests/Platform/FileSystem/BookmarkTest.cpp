// Bookmarks of linked files. The resolution rule has five outcomes (same file, replaced by an
// identical copy, renamed in its folder, another file at the path, gone); each is a case of one
// table built from the same starting file. The reader is fed foreign bytes, every truncation of a
// valid record, single flipped bytes, and records whose fields are individually hostile (huge
// path length, non-UTF-8 path, relative path): none may crash or resolve.

#include "FileSystemTestSupport.h"

#include "Platform/FileSystem/Bookmark.h"

#include <QtEndian>

using namespace Platform;
using namespace Platform::FileSystem;
using namespace FileSystemTest;

namespace {

// Checks that a bookmark survives the trip through bytes and still finds its file after the disk
// has changed. The table-driven test makes a bookmark, keeps its bytes, lets the case alter the
// folder, then compares the resolved path and stale flag, or the error. The other tests look at
// the record itself: they read a valid one back, or damage or hand-build one and expect the static
// readers to refuse it alike. Each test works in its own scratch folder, so none depends on
// another.
struct ResolutionCase
{
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique in the table.
    const char *name;
    // Changes the scratch folder after the bookmark of "folder/video.mp4" was made.
    std::function<void(const QString &folder)> change;
    const char *expectedName; // nullptr: unresolvable
    // Not compared when expectedName is null, because there is then no resolution to carry it.
    bool stale;
};

void PrintTo(const ResolutionCase &c, std::ostream *os)
{
    *os << c.name;
}

class BookmarkResolution : public ScratchFolder,
                           public ::testing::WithParamInterface<ResolutionCase>
{
};

TEST_P(BookmarkResolution, FindsTheFileOrSaysWhy)
{
    const QString folder = path(QStringLiteral("media"));
    const QString file = folder + u"/video.mp4";
    writeFile(file, "frames");
    // Pins the time to a moment in the past, so a file that a case writes later gets a different
    // modification time.
    ASSERT_TRUE(setModificationTime(file, 1'600'000'000'000'000'000LL));
    const auto bookmark = Bookmark::create(file);
    ASSERT_TRUE(bookmark);
    const QByteArray data = bookmark->data();

    // Only the bytes taken above describe the old state from here on. An ASSERT that fails inside
    // the change leaves just that function; the test runs on but is still marked as failed.
    GetParam().change(folder);

    Error error;
    const auto resolution = Bookmark::resolveData(data, &error);
    if (!GetParam().expectedName) {
        EXPECT_FALSE(resolution);
        EXPECT_EQ(error.code(), FileReadNoSuchFileError);
        return;
    }
    ASSERT_TRUE(resolution) << error.debugDescription().toStdString();
    EXPECT_EQ(resolution->path, folder + u'/' + QString::fromUtf8(GetParam().expectedName));
    EXPECT_EQ(resolution->isStale, GetParam().stale);
    // After RenamedInItsFolder the resolution says media/renamed.mp4, while the bytes still say
    // media/video.mp4.
    EXPECT_EQ(Bookmark::storedPath(data), file) << "the stored path never changes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkResolution,
    ::testing::Values(ResolutionCase { "Unchanged", [](const QString &) {}, "video.mp4", false },
                      ResolutionCase { "EditedInPlace",
                                       [](const QString &folder) {
                                           // Appending keeps the inode while the size grows from 6
                                           // to 10 bytes, and the bookmark must not count as stale
                                           // for that. The destructor of f flushes and closes the
                                           // file before the test resolves.
                                           QFile f(folder + u"/video.mp4");
                                           ASSERT_TRUE(f.open(QIODevice::Append));
                                           f.write("more");
                                       },
                                       "video.mp4", false },
                      ResolutionCase { "ReplacedByIdenticalCopy",
                                       [](const QString &folder) {
                                           // The order matters: the copy is made while the
                                           // original still exists, so the two cannot share an
                                           // inode number. Removing first would let the file
                                           // system hand the freed number to the new file.
                                           const QString file = folder + u"/video.mp4";
                                           ASSERT_TRUE(copyItem(file, folder + u"/copy"));
                                           ASSERT_TRUE(removeItem(file));
                                           ASSERT_TRUE(moveItem(folder + u"/copy", file));
                                       },
                                       "video.mp4", true },
                      ResolutionCase { "RenamedInItsFolder",
                                       [](const QString &folder) {
                                           ASSERT_TRUE(moveItem(folder + u"/video.mp4",
                                                                folder + u"/renamed.mp4"));
                                       },
                                       "renamed.mp4", true },
                      ResolutionCase { "RenamedAndPathReused",
                                       [](const QString &folder) {
                                           ASSERT_TRUE(moveItem(folder + u"/video.mp4",
                                                                folder + u"/renamed.mp4"));
                                           // Both candidates now exist, and the renamed original
                                           // has to win over the newcomer at the stored path.
                                           writeFile(folder + u"/video.mp4", "another file");
                                       },
                                       "renamed.mp4", true },
                      ResolutionCase { "OtherFileAtPath",
                                       [](const QString &folder) {
                                           // The new file may be given the inode number just
                                           // freed, but its size (11 bytes instead of 6) and its
                                           // time differ.
                                           ASSERT_TRUE(removeItem(folder + u"/video.mp4"));
                                           writeFile(folder + u"/video.mp4", "new version");
                                       },
                                       "video.mp4", true },
                      ResolutionCase { "Deleted",
                                       [](const QString &folder) {
                                           ASSERT_TRUE(removeItem(folder + u"/video.mp4"));
                                       },
                                       nullptr, false },
                      ResolutionCase {
                          "FolderGone",
                          [](const QString &folder) { ASSERT_TRUE(removeItem(folder)); }, nullptr,
                          false }),
    [](const ::testing::TestParamInfo<ResolutionCase> &info) {
        return std::string(info.param.name);
    });

class BookmarkData : public ScratchFolder
{
protected:
    QByteArray validData()
    {
        // Ü and ï take two bytes each in UTF-8, so the path's byte length differs from its
        // character count.
        writeFile(path(QStringLiteral("Ünïcode file.wav")), "x");
        return Bookmark::create(path(QStringLiteral("Ünïcode file.wav")))->data();
    }

    // Asks three readers about the same bytes. The code must be the one for corrupt data, not the
    // one for a missing file, so callers can tell a damaged record from a deleted target.
    static void expectUnreadable(const QByteArray &data)
    {
        Error error;
        EXPECT_FALSE(Bookmark::fromData(data, &error));
        EXPECT_EQ(error.code(), FileReadCorruptFileError);
        EXPECT_FALSE(Bookmark::resolveData(data));
        EXPECT_TRUE(Bookmark::storedPath(data).isEmpty());
    }
};

TEST_F(BookmarkData, RoundTripKeepsEveryField)
{
    const QString file = path(QStringLiteral("Ünïcode file.wav"));
    const QByteArray data = validData();
    const auto read = Bookmark::fromData(data);
    ASSERT_TRUE(read);
    // The file has not been touched since validData, so a second bookmark of it must equal the one
    // read back.
    const auto original = Bookmark::create(file);
    EXPECT_EQ(*read, *original);
    EXPECT_EQ(read->path(), file);
    EXPECT_EQ(read->inode(), attributes(file)->inode);
    EXPECT_EQ(read->device(), attributes(file)->device);
    EXPECT_EQ(read->data(), data);
}

TEST_F(BookmarkData, MissingFileHasNoBookmark)
{
    Error error;
    EXPECT_FALSE(Bookmark::create(path(QStringLiteral("missing.mp4")), &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_EQ(posixCode(error), ENOENT);
}

TEST_F(BookmarkData, ForeignBytesAreUnreadable)
{
    // Explicit lengths keep the zero bytes, at which a plain C string would end. The 64 zero bytes
    // are longer than the 58 fixed bytes of a record, so being too short is not what rules them
    // out.
    for (const QByteArray &foreign :
         { QByteArray(), QByteArray("book\0\0\0\0", 8), QByteArray(64, '\0'),
           QByteArray("bplist00\xd4\x01\x02\x03\x04\x05\x06\x07\x08", 17),
           QFile::encodeName(path(QStringLiteral("plain path"))) })
        expectUnreadable(foreign);
}

TEST_F(BookmarkData, EveryTruncationIsUnreadable)
{
    const QByteArray data = validData();
    for (qsizetype length = 0; length < data.size(); ++length) {
        SCOPED_TRACE(length);
        expectUnreadable(data.left(length));
    }
    // One byte too many is refused as well: the size must match exactly.
    expectUnreadable(data + QByteArray(1, '\0'));
}

TEST_F(BookmarkData, EveryFlippedByteIsUnreadable)
{
    const QByteArray data = validData();
    for (qsizetype at = 0; at < data.size(); ++at) {
        QByteArray damaged = data;
        // XOR with a nonzero value changes the byte whatever it held, so no round tests an intact
        // record by accident.
        damaged[at] = char(damaged[at] ^ 0x5A);
        SCOPED_TRACE(at);
        expectUnreadable(damaged);
    }
}

// Records that are well formed (length and checksum right) but carry hostile fields.
QByteArray record(const QByteArray &path, quint32 declaredLength)
{
    // Layout: 8 bytes of tag, two 16-bit numbers, the 32-bit path length, the path, 40 more bytes
    // and a 16-bit checksum. That is 58 bytes plus the path, so "/ok" gives 61.
    QByteArray out("TVRLBKMK");
    char u16[2];
    char u32[4];
    qToLittleEndian<quint16>(1, u16);
    out.append(u16, 2);
    qToLittleEndian<quint16>(0, u16);
    out.append(u16, 2);
    // Written as passed in, not taken from path, so that a record can lie about its length.
    qToLittleEndian<quint32>(declaredLength, u32);
    out.append(u32, 4);
    out.append(path);
    out.append(QByteArray(40, '\1'));
    // Has to come last, as it covers all bytes before it. With the checksum right, a refusal must
    // come from the check of a field.
    qToLittleEndian<quint16>(qChecksum(QByteArrayView(out)), u16);
    out.append(u16, 2);
    return out;
}

TEST_F(BookmarkData, HostileFieldsAreUnreadable)
{
    EXPECT_TRUE(Bookmark::fromData(record("/ok", 3))) << "the hand-made record itself is valid";
    // Added to the 58 fixed bytes in 32-bit arithmetic, this length would wrap round to 57.
    expectUnreadable(record("/ok", 0xFFFFFFFFu));
    // One byte of the path is left over after the declared two.
    expectUnreadable(record("/ok", 2));
    expectUnreadable(record("relative/path", 13));
    // The length of 6 is right; the bytes FF and FE never occur in UTF-8.
    expectUnreadable(record("/bad\xff\xfe", 6));
    // As a C string this path would end early and name "/a".
    expectUnreadable(record(QByteArray("/a\0b", 4), 4));
    expectUnreadable(record("", 0));
}

} // namespace
