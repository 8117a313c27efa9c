// Zip archives: what is written reads back through minizip's own reader (names, bytes, dates,
// entries larger than the writer's blocks), names that could escape an extraction folder are
// refused, links are skipped rather than followed, and a failed or unfinished archive leaves
// nothing at its path.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FileSystem.h"
#include "TestSupport/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Platform;
using namespace Qt::StringLiterals;
using TavrelTest::readZipArchive;

namespace {

// Writes ZIP archives and checks them in two ways: by reading whole entries back, and by parsing
// the raw headers for version and extra-field values. The tests follow one order of calls: create,
// then entries added whole or opened, written and closed one after another, then close, which is
// when the archive appears at its path. The failure tests break or abandon an archive and then
// compare the older file's bytes and the folder listing, so a leftover temporary file counts as a
// failure too. Sources and archives share the fixture's folder, so those listings name the sources
// as well.
bool writeZipSourceFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the archive's order, so comparisons against a list check the sequence of entries along
// with their names.
QStringList zipEntryNames(const QList<TavrelTest::ZipEntry> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names << entry.name;
    return names;
}

// The headers of one entry as the archive's bytes hold them: the "version needed" and whether
// a ZIP64 extra (header ID 1) is present, in the local and the central header.
struct ZipEntryHeaders
{
    QString name;
    int localVersionNeeded = 0;
    int centralVersionNeeded = 0;
    bool localZip64Extra = false;
    bool centralZip64Extra = false;
    // Lengths in bytes as the headers declare them, including the four bytes of ID and size that
    // precede each extra record.
    qsizetype localExtraLength = 0;
    qsizetype centralExtraLength = 0;
};

// Combines the bytes from the highest address down: 2D 00 read with width 2 gives 45. The width
// may be at most 4, or the upper bytes are shifted out of the result, and the caller must keep the
// whole range inside the array.
quint32 zipLittleEndian(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    // The cast to quint8 matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and set all the higher bits.
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Walks the extra field as a chain of records, each with a two-byte ID, a two-byte payload size
// and the payload.
bool zipHasZip64Extra(const QByteArray &bytes, qsizetype at, qsizetype length)
{
    // Goes on only while a whole four-byte record header fits, so an empty extra field ends at
    // once and a shorter remainder is ignored.
    for (qsizetype p = at; p + 4 <= at + length;) {
        if (zipLittleEndian(bytes, p, 2) == 1)
            return true;
        // The size counts the payload only. A time stamp record with size 5 therefore moves the
        // position by 9.
        p += 4 + zipLittleEndian(bytes, p + 2, 2);
    }
    return false;
}

// Reads the central directory of a small archive (no ZIP64 end record) and each entry's local
// header.
QList<ZipEntryHeaders> zipEntryHeaders(const QString &archivePath)
{
    QFile file(archivePath);
    // Failures give an empty list, which the callers' assertion on the number of entries turns
    // into a test failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The end record stands last in the archive, so searching from the back finds it even if
    // stored data happens to hold the same four bytes.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return {};
    // In the end record, offset 10 holds the total number of entries and offset 16 the position of
    // the central directory. Both are plain 16- and 32-bit values, which is why this works only
    // without a ZIP64 end record.
    const int count = int(zipLittleEndian(bytes, end + 10, 2));
    qsizetype at = zipLittleEndian(bytes, end + 16, 4);
    QList<ZipEntryHeaders> headers;
    for (int i = 0; i < count; ++i) {
        ZipEntryHeaders entry;
        // Offsets in a central header: 6 is the version needed, 28, 30 and 32 are the lengths of
        // name, extra field and comment, and 42 is the position of the local header. The fixed
        // part is 46 bytes long and the name follows it.
        entry.centralVersionNeeded = int(zipLittleEndian(bytes, at + 6, 2));
        const qsizetype nameLength = zipLittleEndian(bytes, at + 28, 2);
        const qsizetype extraLength = zipLittleEndian(bytes, at + 30, 2);
        const qsizetype commentLength = zipLittleEndian(bytes, at + 32, 2);
        const qsizetype local = zipLittleEndian(bytes, at + 42, 4);
        entry.name = QString::fromUtf8(bytes.mid(at + 46, nameLength));
        entry.centralZip64Extra = zipHasZip64Extra(bytes, at + 46 + nameLength, extraLength);
        // A local header has its own layout: version at 4, name length at 26, extra length at 28,
        // and 30 fixed bytes before the name.
        entry.localVersionNeeded = int(zipLittleEndian(bytes, local + 4, 2));
        const qsizetype localName = zipLittleEndian(bytes, local + 26, 2);
        // The local extra length is read for itself because it can differ from the central one, as
        // it does for an entry of unknown size.
        const qsizetype localExtra = zipLittleEndian(bytes, local + 28, 2);
        entry.localZip64Extra = zipHasZip64Extra(bytes, local + 30 + localName, localExtra);
        entry.localExtraLength = localExtra;
        entry.centralExtraLength = extraLength;
        headers << entry;
        // The next central header follows the three variable parts directly, so leaving one out
        // would misread all later entries.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return headers;
}

class ZipArchiveTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }
};

TEST_F(ZipArchiveTest, EntriesRoundTripThroughMinizipsReader)
{
    ASSERT_TRUE(writeZipSourceFile(path(u"source.txt"_s), "file bytes\n"));
    // DOS times count in steps of two seconds, so the even 10 survives in that field exactly; an
    // odd second would not.
    const QDateTime date(QDate(2024, 5, 6), QTime(7, 8, 10), Qt::UTC);
    ZipArchive archive;
    Error error;
    ASSERT_TRUE(archive.create(path(u"a.zip"_s), &error)) << error.debugDescription().toStdString();
    // The leading slash is dropped on storing: the entry reads back as "Version.txt".
    ASSERT_TRUE(archive.addData("hello", u"/Version.txt"_s, { 9, date }, &error))
        << error.debugDescription().toStdString();
    ASSERT_TRUE(archive.addData({}, u"empty"_s, {}, &error))
        << error.debugDescription().toStdString();
    // Level 0 stores the bytes uncompressed, and the name has characters outside ASCII, so it
    // survives only if written as UTF-8.
    ASSERT_TRUE(archive.addData("stored", u"Ordner/Änderung ✓.txt"_s, { 0, {} }, &error))
        << error.debugDescription().toStdString();
    bool added = false;
    ASSERT_TRUE(archive.addFile(path(u"source.txt"_s), u"Files/source.txt"_s, {}, &error, &added))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(added);
    EXPECT_FALSE(QFile::exists(path(u"a.zip"_s))) << "the archive takes its name when closed";
    ASSERT_TRUE(archive.close(&error)) << error.debugDescription().toStdString();
    EXPECT_FALSE(archive.isOpen());

    const auto entries = readZipArchive(path(u"a.zip"_s));
    ASSERT_TRUE(entries);
    EXPECT_EQ(zipEntryNames(*entries),
              QStringList({ u"Version.txt"_s, u"empty"_s, u"Ordner/Änderung ✓.txt"_s,
                            u"Files/source.txt"_s }));
    EXPECT_EQ(entries->at(0).bytes, "hello");
    EXPECT_TRUE(entries->at(1).bytes.isEmpty());
    EXPECT_EQ(entries->at(2).bytes, "stored");
    EXPECT_EQ(entries->at(3).bytes, "file bytes\n");
    // The UTF-8 mark is expected on every entry, including those whose names are plain ASCII.
    for (const auto &entry : *entries)
        EXPECT_TRUE(entry.utf8Name) << entry.name.toStdString();
    // The same instant is kept twice: as seconds since the epoch, which do not depend on a time
    // zone, and as a DOS date, which holds local clock time. Hence the conversion in the next
    // check.
    EXPECT_EQ(entries->at(0).modificationTime, date.toSecsSinceEpoch());
    EXPECT_EQ(entries->at(0).dosDate, date.toLocalTime());
    // A file's entry carries the file's modification time unless told otherwise.
    EXPECT_EQ(entries->at(3).modificationTime,
              QFileInfo(path(u"source.txt"_s)).lastModified().toSecsSinceEpoch());
    // Group and others must not be able to read the finished archive, although a usual umask would
    // let them.
    QFile::Permissions permissions = QFile::permissions(path(u"a.zip"_s));
    EXPECT_EQ(permissions & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(ZipArchiveTest, LargeFilesAreStreamedWhole)
{
    // Several of the writer's blocks plus a tail, of bytes that do not compress.
    QByteArray bytes(5 * 1024 * 1024 + 17, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run. Unsigned overflow wraps by definition, and
    // the top byte is taken because the low bits of such a generator repeat after short periods.
    quint32 state = 12345;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    ASSERT_TRUE(writeZipSourceFile(path(u"large.bin"_s), bytes));
    ZipArchive archive;
    Error error;
    ASSERT_TRUE(archive.create(path(u"large.zip"_s), &error))
        << error.debugDescription().toStdString();
    ASSERT_TRUE(archive.addFile(path(u"large.bin"_s), u"large.bin"_s, {}, &error))
        << error.debugDescription().toStdString();
    // Stored, the archive's bytes pass the file's end several times while entries are written
    // and their headers completed behind them.
    ASSERT_TRUE(archive.addFile(path(u"large.bin"_s), u"stored.bin"_s, { 0, {} }, &error))
        << error.debugDescription().toStdString();
    // Of unknown size (a ZIP64 extra in its local header), handed over in pieces across blocks.
    ASSERT_TRUE(archive.openEntry(u"unknown.bin"_s, { 0, {} }, &error))
        << error.debugDescription().toStdString();
    // The 5,242,897 bytes go over in seven pieces of 700,000 and a last one of 342,897. The
    // minimum keeps that last piece from reading past the buffer.
    for (qsizetype at = 0; at < bytes.size(); at += 700000)
        ASSERT_TRUE(archive.writeEntry(bytes.constData() + at,
                                       std::min<qsizetype>(700000, bytes.size() - at), &error))
            << error.debugDescription().toStdString();
    ASSERT_TRUE(archive.closeEntry(&error)) << error.debugDescription().toStdString();
    // A small entry after the large ones shows that the writer's position is still right once
    // their headers have been completed.
    ASSERT_TRUE(archive.addData("tail", u"tail"_s, { 0, {} }, &error))
        << error.debugDescription().toStdString();
    ASSERT_TRUE(archive.close(&error)) << error.debugDescription().toStdString();
    const auto entries = readZipArchive(path(u"large.zip"_s));
    ASSERT_TRUE(entries);
    ASSERT_EQ(zipEntryNames(*entries),
              QStringList({ u"large.bin"_s, u"stored.bin"_s, u"unknown.bin"_s, u"tail"_s }));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(entries->at(0).bytes == bytes);
    EXPECT_TRUE(entries->at(1).bytes == bytes);
    EXPECT_TRUE(entries->at(2).bytes == bytes);
    EXPECT_EQ(entries->at(3).bytes, "tail");
}

TEST_F(ZipArchiveTest, AWriteThatFailsBehindTheEntriesFailsTheArchiveAndLeavesTheOlderFile)
{
    // The file may not grow past 1 MiB: a later block of the stored entry fails while the
    // caller is already handing over the next ones. The failure must reach the caller (at the
    // entry's end or the archive's), never a success with bytes missing.
    QByteArray bytes(6 * 1024 * 1024, Qt::Uninitialized);
    quint32 state = 99;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    // Both files are written before the limit is lowered, since the 6 MiB source would itself
    // exceed it.
    ASSERT_TRUE(writeZipSourceFile(path(u"large.bin"_s), bytes));
    ASSERT_TRUE(writeZipSourceFile(path(u"old.zip"_s), "older"));
    struct rlimit before
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
    // limit fails with EFBIG instead.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Only the soft limit goes down. Raising a lowered hard limit again would need privileges, and
    // the limit has to be restored below.
    limited.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    Error error;
    bool written = false;
    {
        ZipArchive archive;
        // Plain conditions are used here because a failed ASSERT would return with the limit still
        // in force for the tests that follow. Either addFile or close may report the failure, and
        // written stays false in both cases.
        if (archive.create(path(u"old.zip"_s), &error)
            && archive.addFile(path(u"large.bin"_s), u"stored.bin"_s, { 0, {} }, &error))
            written = archive.close(&error);
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    // The error names the destination the caller asked for, not a temporary file used on the way.
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), path(u"old.zip"_s));
    // The system's cause must survive in the error even though the write that failed is not the
    // call that reports it.
    EXPECT_EQ(FileSystem::posixCode(error), EFBIG) << error.debugDescription().toStdString();
    QFile old(path(u"old.zip"_s));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "older");
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({ u"large.bin"_s, u"old.zip"_s }));
}

struct ZipNameCase
{
    const char *label;
    QString name;
    QString stored; // null: refused
};

class ZipEntryNames : public ::testing::TestWithParam<ZipNameCase>
{
};

TEST_P(ZipEntryNames, AreStoredRelativeOrRefused)
{
    const ZipNameCase &test = GetParam();
    // The name function and addData are checked against the same expectation, so they cannot
    // disagree about what is refused.
    EXPECT_EQ(ZipArchive::storedEntryName(test.name), test.stored);
    QTemporaryDir folder;
    ZipArchive archive;
    ASSERT_TRUE(archive.create(folder.filePath(u"n.zip"_s)));
    Error error;
    EXPECT_EQ(archive.addData("x", test.name, {}, &error), !test.stored.isNull());
    if (test.stored.isNull()) {
        EXPECT_EQ(error.code(), FileWriteUnknownError);
        EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), folder.filePath(u"n.zip"_s));
    }
    // A refused name does not spoil the archive: it still closes and reads back as a valid one
    // with no entries.
    ASSERT_TRUE(archive.close());
    const auto entries = readZipArchive(folder.filePath(u"n.zip"_s));
    ASSERT_TRUE(entries);
    EXPECT_EQ(zipEntryNames(*entries),
              test.stored.isNull() ? QStringList() : QStringList({ test.stored }));
}

// Only one leading slash is dropped, so "//etc/passwd" still begins with an empty component and is
// refused. A single trailing slash is kept, as it marks a folder entry. The name of 65,536
// characters is one byte longer than the format's 16-bit length field can express.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipEntryNames,
    ::testing::Values(ZipNameCase { "Plain", u"a/b.txt"_s, u"a/b.txt"_s },
                      ZipNameCase { "LeadingSlash", u"/Projects/X/Project.sqlite"_s,
                                    u"Projects/X/Project.sqlite"_s },
                      ZipNameCase { "FolderEntry", u"folder/"_s, u"folder/"_s },
                      ZipNameCase { "Empty", u""_s, {} }, ZipNameCase { "SlashOnly", u"/"_s, {} },
                      ZipNameCase { "TwoLeadingSlashes", u"//etc/passwd"_s, {} },
                      ZipNameCase { "ParentFirst", u"../x"_s, {} },
                      ZipNameCase { "ParentInside", u"a/../../b"_s, {} },
                      ZipNameCase { "Dot", u"a/./b"_s, {} },
                      ZipNameCase { "EmptyComponent", u"a//b"_s, {} },
                      ZipNameCase { "Backslash", u"..\\x"_s, {} },
                      ZipNameCase { "Nul", u"a"_s + QChar(0) + u"b"_s, {} },
                      ZipNameCase { "TooLong", QString(65536, u'a'), {} }),
    [](const ::testing::TestParamInfo<ZipNameCase> &info) { return info.param.label; });

TEST_F(ZipArchiveTest, LinksAndSpecialFilesAreSkippedNotFollowed)
{
    QDir(folder.path()).mkpath(u"tree/sub"_s);
    // The link targets lie in a separate folder, so following either link would bring outside
    // content into the archive.
    QTemporaryDir outside;
    ASSERT_TRUE(writeZipSourceFile(outside.filePath(u"secret"_s), "outside"));
    ASSERT_TRUE(writeZipSourceFile(path(u"tree/a.txt"_s), "a"));
    ASSERT_TRUE(writeZipSourceFile(path(u"tree/sub/b.txt"_s), "b"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(u"secret"_s)).constData(),
                        QFile::encodeName(path(u"tree/link"_s)).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(path(u"tree/sub/folderlink"_s)).constData()),
              0);
    // An ordinary open of a pipe for reading waits for a writer, and there is none here, so a pipe
    // that is not recognised first would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"tree/pipe"_s)).constData(), 0600), 0);

    ZipArchive archive;
    Error error;
    ASSERT_TRUE(archive.create(path(u"t.zip"_s), &error)) << error.debugDescription().toStdString();
    // Starts as true so that the false checked below must have been set by the call. Skipping
    // counts as success, and this flag is the only sign that nothing was stored.
    bool added = true;
    EXPECT_TRUE(archive.addFile(path(u"tree/link"_s), u"link"_s, {}, &error, &added))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(added);
    added = true;
    EXPECT_TRUE(archive.addFile(path(u"tree/pipe"_s), u"pipe"_s, {}, &error, &added))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(added);
    // The prefix is put before each relative path as given, including its slash.
    ASSERT_TRUE(archive.addFolder(path(u"tree"_s), u"Prefix/"_s, {}, &error))
        << error.debugDescription().toStdString();
    ASSERT_TRUE(archive.close(&error)) << error.debugDescription().toStdString();
    const auto entries = readZipArchive(path(u"t.zip"_s));
    ASSERT_TRUE(entries);
    // Folders get no entries of their own: "sub" shows up only within the name of the file in it.
    EXPECT_EQ(zipEntryNames(*entries), QStringList({ u"Prefix/a.txt"_s, u"Prefix/sub/b.txt"_s }));
}

TEST_F(ZipArchiveTest, UnwritableDestinationsFailWithTheirPath)
{
    ASSERT_TRUE(writeZipSourceFile(path(u"file"_s), "x"));
    // One destination has no parent folder, the other has a regular file where the folder should
    // be; both must fail when the archive is created.
    for (const QString &destination : { path(u"missing/a.zip"_s), path(u"file/a.zip"_s) }) {
        ZipArchive archive;
        Error error;
        EXPECT_FALSE(archive.create(destination, &error)) << destination.toStdString();
        EXPECT_EQ(error.domain(), CocoaErrorDomain);
        EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), destination);
        EXPECT_FALSE(archive.isOpen());
        Error addError;
        // After a failed create the archive stays closed, and adding to it must report an error of
        // its own.
        EXPECT_FALSE(archive.addData("x", u"x"_s, {}, &addError));
        EXPECT_FALSE(addError.isNull());
    }
    // A file that cannot be read fails with its own path; the archive goes on.
    ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"b.zip"_s)));
    Error error;
    EXPECT_FALSE(archive.addFile(path(u"nothing"_s), u"nothing"_s, {}, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), path(u"nothing"_s));
    // A folder passed as a file is an error, unlike links and pipes, which are skipped with
    // success.
    EXPECT_FALSE(archive.addFile(folder.path(), u"folder"_s, {}, &error));
    // Succeeds only if the two failures before it left no entry open and no damage behind; the
    // listing below shows "ok" alone.
    EXPECT_TRUE(archive.addData("ok", u"ok"_s));
    ASSERT_TRUE(archive.close());
    const auto entries = readZipArchive(path(u"b.zip"_s));
    ASSERT_TRUE(entries);
    EXPECT_EQ(zipEntryNames(*entries), QStringList({ u"ok"_s }));
}

TEST_F(ZipArchiveTest, AnUnfinishedArchiveLeavesTheOlderFile)
{
    ASSERT_TRUE(writeZipSourceFile(path(u"old.zip"_s), "older"));
    // Destroyed unclosed with an entry open: a small one, and one whose blocks are still being
    // written behind it.
    const QByteArray large(3 * 1024 * 1024, 'l');
    // The sizes are 3 and 3,145,728 bytes. Both rounds aim at the same older file, so the second
    // also relies on the first having left it alone.
    for (const qsizetype size : { qsizetype(3), large.size() }) {
        SCOPED_TRACE(size);
        {
            ZipArchive archive;
            ASSERT_TRUE(archive.create(path(u"old.zip"_s)));
            ASSERT_TRUE(archive.addData("new", u"new"_s));
            // This entry is deliberately never closed, so the destructor meets an open entry as
            // well as an open archive.
            ASSERT_TRUE(archive.openEntry(u"open"_s, { 0, {} }));
            ASSERT_TRUE(archive.writeEntry(large.constData(), size));
        } // destroyed unclosed
        QFile old(path(u"old.zip"_s));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "older");
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ u"old.zip"_s }));
    }

    // The counterpart: the same path with a proper close does replace the older file and leaves
    // nothing else in the folder.
    ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"old.zip"_s)));
    ASSERT_TRUE(archive.addData("new", u"new"_s));
    ASSERT_TRUE(archive.close());
    const auto entries = readZipArchive(path(u"old.zip"_s));
    ASSERT_TRUE(entries);
    EXPECT_EQ(zipEntryNames(*entries), QStringList({ u"new"_s }));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({ u"old.zip"_s }));
}

TEST_F(ZipArchiveTest, EntriesOfKnownSizeHaveLocalHeadersThatAgreeWithTheCentralOnes)
{
    // An entry that may pass 4 GiB keeps the ZIP64 extra; every entry whose size is known below
    // it has none, and its local header then asks for the same version as its central one.
    ASSERT_TRUE(writeZipSourceFile(path(u"file.bin"_s), QByteArray(3000, 'f')));
    ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"h.zip"_s)));
    ASSERT_TRUE(archive.addData("data", u"data"_s));
    ASSERT_TRUE(archive.addFile(path(u"file.bin"_s), u"file"_s));
    // The third option announces the size in advance, and exactly that many bytes follow, so no
    // room for larger sizes is needed in the local header.
    ASSERT_TRUE(archive.openEntry(u"announced"_s, { 0, {}, 2000 }));
    ASSERT_TRUE(archive.writeEntry(QByteArray(2000, 'a').constData(), 2000));
    ASSERT_TRUE(archive.closeEntry());
    // No size is announced, so the local header must allow for a large entry before the data is
    // seen, even though a single byte follows.
    ASSERT_TRUE(archive.openEntry(u"unknown"_s, { 9, {} }));
    ASSERT_TRUE(archive.writeEntry("x", 1));
    ASSERT_TRUE(archive.closeEntry());
    ASSERT_TRUE(archive.close());

    const QList<ZipEntryHeaders> headers = zipEntryHeaders(path(u"h.zip"_s));
    ASSERT_EQ(headers.size(), 4);
    for (const ZipEntryHeaders &entry : headers) {
        SCOPED_TRACE(entry.name.toStdString());
        // Central headers are written once the sizes are known, so none of these small entries
        // needs the extra there.
        EXPECT_FALSE(entry.centralZip64Extra);
        if (entry.name == u"unknown"_s) {
            EXPECT_TRUE(entry.localZip64Extra);
            // The version checks are left out for this entry, since its two headers may rightly
            // ask for different versions.
            continue;
        }
        EXPECT_FALSE(entry.localZip64Extra);
        EXPECT_EQ(entry.localVersionNeeded, entry.centralVersionNeeded);
        // The ZIP format assigns version 4.5, written as 45, to ZIP64, so a lower number shows
        // that the entry does not ask for it.
        EXPECT_LT(entry.localVersionNeeded, 45);
    }
    const auto entries = readZipArchive(path(u"h.zip"_s));
    ASSERT_TRUE(entries);
    EXPECT_EQ(zipEntryNames(*entries),
              QStringList({ u"data"_s, u"file"_s, u"announced"_s, u"unknown"_s }));
}

TEST_F(ZipArchiveTest, AnEntryWithoutTheExtendedTimeStampHasNoExtraField)
{
    // An OpenDocument package opens with a stored "mimetype" entry that has no extra field.
    ZipEntryOptions bare;
    bare.compressionLevel = 0;
    bare.extendedTimestamp = false;
    ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"p.zip"_s)));
    // Entries keep the order of these calls, so "mimetype" has to be added before anything else to
    // come first in the package.
    ASSERT_TRUE(archive.addData("application/x-test", u"mimetype"_s, bare));
    ASSERT_TRUE(archive.addData("<content/>", u"content.xml"_s));
    ASSERT_TRUE(archive.close());
    const QList<ZipEntryHeaders> headers = zipEntryHeaders(path(u"p.zip"_s));
    ASSERT_EQ(headers.size(), 2);
    // Both headers are checked because each carries its own extra field, and one could be empty
    // while the other is not.
    EXPECT_EQ(headers[0].localExtraLength, 0);
    EXPECT_EQ(headers[0].centralExtraLength, 0);
    // The others keep their time stamp (0x5455, 9 bytes with its header).
    EXPECT_EQ(headers[1].localExtraLength, 9);
    const auto entries = readZipArchive(path(u"p.zip"_s));
    ASSERT_TRUE(entries);
    EXPECT_EQ(zipEntryNames(*entries), QStringList({ u"mimetype"_s, u"content.xml"_s }));
}

} // namespace
