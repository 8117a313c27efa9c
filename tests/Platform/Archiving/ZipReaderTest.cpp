// Zip archives of outside origin: what the writer wrote reads back, whole or streamed; the first
// of two entries of one name is the one found; names that could escape are never indexed; and
// hostile archives (bombs, size and checksum lies, truncation, too many entries) fail with what
// they did, without inflating more than the entry declares.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/ZipReader.h"
#include "TestSupport/ZipBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using namespace Qt::StringLiterals;
using TavrelTest::ZipBuilder;

namespace {

// Takes the second field of /proc/self/statm, the resident pages on Linux, times the page size:
// 2,500 pages of 4,096 bytes make 10,240,000. Where the file can't be read the result is 0, so two
// readings then show no growth.
qint64 zipReaderTestResidentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// The reason travels in the user info as a number, apart from error.code(): the rows below that
// fail at open share one code and differ in this. The cast checks nothing.
ZipFailure zipFailureOf(const Error &error)
{
    return ZipFailure(error.userInfoValue(ZipFailureKey).toInt());
}

class ZipReaderTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }

    // Checks with EXPECT because the ASSERT macros return without a value, which a function
    // returning QString can't do. Two archives that must exist side by side need different names.
    QString build(const ZipBuilder &zip, const QString &name = u"a.zip"_s)
    {
        QString failure;
        EXPECT_TRUE(zip.write(path(name), &failure)) << failure.toStdString();
        return path(name);
    }
};

TEST_F(ZipReaderTest, ReadsTheWritersEntriesWholeStreamedAndIntoFiles)
{
    ZipBuilder zip;
    zip.add(u"contents/a/content"_s, "first part ");
    zip.add(u"contents/a/content.1"_s, "second part", 0);
    zip.add(u"empty"_s, {});
    zip.add(u"Ordner/Änderung ✓.txt"_s, "umlauts");
    QByteArray large;
    // The product is unsigned and wraps modulo 2^32, so the digits vary and compress far less than
    // a repeated byte. The loop stops at the first number that reaches 3 MiB, so it ends at most 9
    // bytes over.
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
        large += QByteArray::number(i * 2654435761u);
    zip.add(u"large"_s, large);
    ZipReader reader;
    Error error;
    ASSERT_TRUE(reader.open(build(zip), {}, &error)) << error.debugDescription().toStdString();

    QStringList names;
    for (const ZipReaderEntry &entry : reader.entries())
        names << entry.name;
    EXPECT_EQ(names,
              QStringList({ u"contents/a/content"_s, u"contents/a/content.1"_s, u"empty"_s,
                            u"Ordner/Änderung ✓.txt"_s, u"large"_s }));
    // The sum counts uncompressed bytes: 11 for "first part " with its trailing space, 11 for
    // "second part", none for the empty entry, 7 for "umlauts", then the large one.
    EXPECT_EQ(reader.totalSize(), 11 + 11 + 0 + 7 + large.size());
    EXPECT_EQ(reader.entry(u"contents/A/content"_s), nullptr); // exact case
    const ZipReaderEntry *stored = reader.entry(u"contents/a/content.1"_s);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->method, 0);
    EXPECT_EQ(stored->index, 1);

    for (const auto &[name, bytes] :
         QList<std::pair<QString, QByteArray>> { { u"contents/a/content"_s, "first part " },
                                                 { u"contents/a/content.1"_s, "second part" },
                                                 { u"empty"_s, "" },
                                                 { u"Ordner/Änderung ✓.txt"_s, "umlauts" } }) {
        // 1024 is the most this caller will take, well above these sizes. The result is tested
        // before it is dereferenced, since an empty entry succeeds with no bytes and must not look
        // like a failure.
        const auto data = reader.readEntryData(*reader.entry(name), 1024, &error);
        ASSERT_TRUE(data) << name.toStdString() << error.debugDescription().toStdString();
        EXPECT_EQ(*data, bytes) << name.toStdString();
    }

    // Streamed in blocks no larger than 1 MiB, every byte in order.
    QByteArray streamed;
    qsizetype largestBlock = 0;
    ASSERT_TRUE(reader.readEntry(
        *reader.entry(u"large"_s),
        [&](QByteArrayView block) {
            streamed += block;
            largestBlock = std::max(largestBlock, block.size());
            return true;
        },
        &error))
        << error.debugDescription().toStdString();
    // Compared inside EXPECT_TRUE rather than EXPECT_EQ, so that a mismatch doesn't print two
    // values of 3 MiB each.
    EXPECT_TRUE(streamed == large);
    EXPECT_LE(largestBlock, 1024 * 1024);

    // Over the bound given: refused before anything is inflated.
    EXPECT_FALSE(reader.readEntryData(*reader.entry(u"large"_s), 1024 * 1024, &error));
    // The entry has at least 3 MiB and the bound is 1 MiB. The reason is this call's bound, as
    // open let the same entry through.
    EXPECT_EQ(zipFailureOf(error), ZipFailure::TooLarge);

    ASSERT_TRUE(reader.extractEntry(*reader.entry(u"Ordner/Änderung ✓.txt"_s), path(u"extracted"_s),
                                    &error))
        << error.debugDescription().toStdString();
    QFile extracted(path(u"extracted"_s));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), "umlauts");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path(u"extracted"_s)).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 lets the owner read and
    // write and gives others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Never over an existing file.
    EXPECT_FALSE(reader.extractEntry(*reader.entry(u"empty"_s), path(u"extracted"_s), &error));
    EXPECT_EQ(error.code(), FileWriteFileExistsError);
    // Nor through a link, even one that points nowhere yet.
    ASSERT_EQ(::symlink(QFile::encodeName(path(u"outside"_s)).constData(),
                        QFile::encodeName(path(u"link"_s)).constData()),
              0);
    EXPECT_FALSE(reader.extractEntry(*reader.entry(u"empty"_s), path(u"link"_s), &error));
    // QFile::exists follows links, so the question is put to the target: creating the file through
    // the link would have made "outside", and the link itself tells nothing while it points
    // nowhere.
    EXPECT_FALSE(QFile::exists(path(u"outside"_s)));
}

TEST_F(ZipReaderTest, TheFirstOfTwoEntriesOfOneNameIsFound)
{
    ZipBuilder zip;
    zip.add(u"contents/a/content"_s, "the first");
    zip.add(u"other"_s, "other");
    zip.add(u"contents/a/content"_s, "the second");
    zip.add(u"contents/a/content"_s, "the third");
    ZipReader reader;
    Error error;
    ASSERT_TRUE(reader.open(build(zip), {}, &error)) << error.debugDescription().toStdString();
    // The name is listed once for each later entry, not once per name: three entries of it give
    // two items.
    EXPECT_EQ(reader.duplicateNames(),
              QStringList({ u"contents/a/content"_s, u"contents/a/content"_s }));
    ASSERT_EQ(reader.entries().size(), 4);
    EXPECT_FALSE(reader.entries()[0].isDuplicate);
    EXPECT_TRUE(reader.entries()[2].isDuplicate);
    EXPECT_EQ(reader.entry(u"contents/a/content"_s)->index, 0);
    EXPECT_EQ(reader.readEntryData(*reader.entry(u"contents/a/content"_s), 100, &error),
              QByteArray("the first"));
    // A later one is still read from its own place when asked for by its entry.
    EXPECT_EQ(reader.readEntryData(reader.entries()[3], 100, &error), QByteArray("the third"));
}

TEST_F(ZipReaderTest, NamesThatCouldEscapeAreNeverIndexed)
{
    // Each name breaks a rule: parent steps, an absolute path, a dot step, backslashes as
    // separators, an empty step, no name, a NUL byte, and two that are not UTF-8. The NUL one
    // needs its length of 3, since a plain literal would end after "a". 0xC0 0xAF is an overlong
    // encoding of a slash, which a lax decoder would turn into a separator.
    const QList<QByteArray> refused {
        "../escape", "/etc/passwd",         "a/../../b",    "a/./b",   "a\\..\\b", "a//b",
        "",          QByteArray("a\0b", 3), "\xff\xfe.txt", "\xc0\xaf"
    };
    ZipBuilder zip;
    // storedName puts raw bytes in place of the name given to add, which as a QString couldn't
    // carry invalid UTF-8.
    for (const QByteArray &name : refused)
        zip.add(u"x"_s, "hostile").storedName = name;
    zip.add(u"kept/name.txt"_s, "kept");
    ZipReader reader;
    Error error;
    ASSERT_TRUE(reader.open(build(zip), {}, &error)) << error.debugDescription().toStdString();
    // A refused name doesn't fail the archive: ten are set aside in refusedEntries() and the
    // eleventh entry is still indexed and readable.
    ASSERT_EQ(reader.entries().size(), 1);
    EXPECT_EQ(reader.entries()[0].name, u"kept/name.txt"_s);
    EXPECT_EQ(reader.refusedEntries().size(), refused.size());
    EXPECT_EQ(reader.entry(u"../escape"_s), nullptr);
    // Asked without the leading slash, to show that the absolute name was not trimmed and indexed
    // as a relative one.
    EXPECT_EQ(reader.entry(u"etc/passwd"_s), nullptr);
    EXPECT_EQ(reader.readEntryData(reader.entries()[0], 100, &error), QByteArray("kept"));
}

// One hostile archive per row: where it fails (at open or at reading its entry "e") and why.
struct ZipHostileCase
{
    // Also names the archive and the extraction target on disk, so it may hold no slash.
    const char *what;
    // Fills a new ZipBuilder. In rows that fail on reading, the entry to read has to be called
    // "e", the name the loop looks up.
    std::function<void(ZipBuilder &)> build;
    ZipFailure failure;
    bool failsAtOpen = false;
    ZipReaderLimits limits = {};
};

TEST_F(ZipReaderTest, HostileArchivesFailWithWhatTheyDid)
{
    ZipReaderLimits noRatio;
    // 0 switches the ratio check off. The row that inflates 100 MiB needs this to reach the size
    // check; otherwise the ratio could stop it first, with another reason.
    noRatio.maximumRatio = 0;
    ZipReaderLimits tenEntries;
    tenEntries.maximumEntryCount = 10;
    ZipReaderLimits oneMiB;
    // Two entries of 600 KiB declare 1,228,800 bytes together, over this 1,048,576, though each
    // alone would fit: the limit is on the sum.
    oneMiB.maximumTotalSize = 1024 * 1024;
    const QList<ZipHostileCase> cases {
        { "a wrong checksum", [](ZipBuilder &z) { z.add(u"e"_s, "some bytes").crc = 0x1234; },
          ZipFailure::ChecksumMismatch },
        { "a wrong checksum, stored",
          [](ZipBuilder &z) { z.add(u"e"_s, "some bytes", 0).crc = 0x1234; },
          ZipFailure::ChecksumMismatch },
        { "4 KB declared, 100 MB inflated",
          [](ZipBuilder &z) { z.addFilled(u"e"_s, 100 * 1024 * 1024).declaredSize = 4096; },
          ZipFailure::SizeMismatch, false, noRatio },
        { "more declared than inflated",
          [](ZipBuilder &z) { z.add(u"e"_s, "five!").declaredSize = 10; },
          ZipFailure::SizeMismatch },
        { "stored with two sizes",
          [](ZipBuilder &z) { z.add(u"e"_s, "stored", 0).declaredSize = 3; },
          ZipFailure::SizeMismatch },
        { "compressed data cut short",
          [](ZipBuilder &z) {
              QByteArray data;
              // 7919 and the prime 10007 share no factor, so the remainders don't repeat, and they
              // make close to 20 KB of digits. Deflated they still take far more than 100 bytes,
              // so the declared size cuts the stream off in the middle.
              for (int i = 0; i < 5000; ++i)
                  data += QByteArray::number(i * 7919 % 10007);
              z.add(u"e"_s, data).declaredCompressedSize = 100;
          },
          ZipFailure::Damaged },
        { "a 1000:1 bomb", [](ZipBuilder &z) { z.addFilled(u"e"_s, 20 * 1024 * 1024); },
          ZipFailure::RatioExceeded },
        { "a bomb hiding behind a declared compressed size",
          [](ZipBuilder &z) {
              // The declared sizes make this look like 20:1, while the real compressed data are
              // nearer 1000:1.
              z.addFilled(u"e"_s, 20 * 1024 * 1024).declaredCompressedSize = 1024 * 1024;
              // Stored, so that 1 MiB of real bytes follows the first entry and its declared
              // compressed range ends inside the file. Without it the claim could be refused for
              // running past the end instead.
              z.add(u"padding"_s, QByteArray(1024 * 1024, 'p'), 0);
          },
          ZipFailure::RatioExceeded },
        { "more entries than allowed",
          [](ZipBuilder &z) {
              for (int i = 0; i < 11; ++i)
                  z.add(u"e"_s + QString::number(i), "x");
          },
          ZipFailure::TooManyEntries, true, tenEntries },
        { "an end record declaring 60,000 entries",
          [](ZipBuilder &z) {
              z.add(u"e"_s, "x");
              // The archive holds one entry; the claim of 60,000 still fits the end record's
              // 16-bit count, and open has to refuse on it.
              z.declaredEntryCount = 60000;
          },
          ZipFailure::TooManyEntries, true },
        { "declared sizes past the total",
          [](ZipBuilder &z) {
              z.addFilled(u"e"_s, 600 * 1024);
              z.addFilled(u"f"_s, 600 * 1024);
          },
          ZipFailure::TooLarge, true, oneMiB },
        { "an impossible declared size",
          [](ZipBuilder &z) { z.add(u"e"_s, "x").declaredSize = ~quint64(0) - 1; },
          ZipFailure::TooLarge, true },
    };
    for (const ZipHostileCase &row : cases) {
        SCOPED_TRACE(row.what);
        ZipBuilder zip;
        row.build(zip);
        const QString archive = build(zip, QString::fromUtf8(row.what) + u".zip"_s);
        ZipReader reader;
        Error error;
        const bool opened = reader.open(archive, row.limits, &error);
        if (row.failsAtOpen) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(zipFailureOf(error), row.failure) << error.debugDescription().toStdString();
            EXPECT_EQ(error.code(), FileReadCorruptFileError);
            continue;
        }
        ASSERT_TRUE(opened) << error.debugDescription().toStdString();
        const ZipReaderEntry *entry = reader.entry(u"e"_s);
        ASSERT_NE(entry, nullptr);
        qint64 given = 0;
        EXPECT_FALSE(reader.readEntry(
            *entry,
            [&](QByteArrayView bytes) {
                // The sink returns true throughout, so a failed read is the reader's own decision
                // and not a cancellation.
                given += bytes.size();
                return true;
            },
            &error));
        EXPECT_EQ(zipFailureOf(error), row.failure) << error.debugDescription().toStdString();
        EXPECT_EQ(error.userInfoValue(ZipEntryNameKey).toString(), u"e"_s);
        // Never more than declared reaches the caller, nor past the ratio.
        EXPECT_LE(given, std::max<qint64>(entry->size, 2 * 1024 * 1024));
        // Extracted, it fails alike and leaves no file.
        const QString target = path(QString::fromUtf8(row.what) + u".extracted"_s);
        EXPECT_FALSE(reader.extractEntry(*entry, target, &error));
        EXPECT_EQ(zipFailureOf(error), row.failure) << error.debugDescription().toStdString();
        EXPECT_FALSE(QFile::exists(target));
        // The archive stays usable after a failed entry.
        if (const ZipReaderEntry *padding = reader.entry(u"padding"_s))
            EXPECT_TRUE(reader.readEntryData(*padding, 2 * 1024 * 1024, &error));
    }

    // An entry of one repeated byte up to 1 MiB (a blank picture, an empty sheet) compresses
    // far past the ratio and still reads: the ratio counts only past its first MiB.
    ZipBuilder blank;
    blank.addFilled(u"blank"_s, 1024 * 1024);
    ZipReader reader;
    Error error;
    ASSERT_TRUE(reader.open(build(blank, u"blank.zip"_s), {}, &error))
        << error.debugDescription().toStdString();
    // The bound equals the entry's size, 1,048,576 bytes, so it is the largest size still
    // accepted, not the first one refused.
    const auto data = reader.readEntryData(*reader.entry(u"blank"_s), 1024 * 1024, &error);
    ASSERT_TRUE(data) << error.debugDescription().toStdString();
    EXPECT_EQ(data->size(), 1024 * 1024);
}

TEST_F(ZipReaderTest, FilesThatAreNoArchivesOrAreCutOff)
{
    ZipBuilder zip;
    zip.add(u"project.vrqx"_s, QByteArray(5000, 'v'));
    const QString whole = build(zip);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // "half" loses the end of the file, where the end record lies. The last row keeps just the
    // final 22 bytes, the length of an end record without a comment, which then points to a
    // directory that is gone.
    const QList<std::pair<const char *, QByteArray>> cases {
        { "text", "<?xml version=\"1.0\"?><ziziziRU/>" },
        { "empty", {} },
        { "half", bytes.left(bytes.size() / 2) },
        { "the end record alone", bytes.right(22) },
    };
    for (const auto &[what, content] : cases) {
        SCOPED_TRACE(what);
        QFile cut(path(u"cut.vrqproj"_s));
        // Truncate makes each row replace the one before, so no tail of a longer file can supply
        // an end record.
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cut.write(content);
        cut.close();
        ZipReader reader;
        Error error;
        EXPECT_FALSE(reader.open(cut.fileName(), {}, &error));
        EXPECT_EQ(zipFailureOf(error), ZipFailure::NotAnArchive);
        EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), cut.fileName());
        EXPECT_FALSE(reader.isOpen());
    }
    // An archive of no entries is an archive.
    ZipReader reader;
    Error error;
    // Unlike the row with the end record alone, which claims an entry it can't show, this archive
    // claims none, so open succeeds.
    ASSERT_TRUE(reader.open(build(ZipBuilder(), u"empty.zip"_s), {}, &error))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(reader.entries().isEmpty());
    EXPECT_FALSE(reader.open(path(u"missing.zip"_s), {}, &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
}

// An archive behind other bytes (a launcher's, or past 4 GiB of them) is read where its entries'
// data lie, not where their headers say from the archive's start.
TEST_F(ZipReaderTest, AnArchiveBehindOtherBytesIsReadWhereItsEntriesLie)
{
    ZipBuilder zip;
    QByteArray text;
    for (int i = 0; text.size() < 300 * 1024; ++i)
        text += QByteArray::number(i) + ' ';
    zip.add(u"deflated"_s, text);
    zip.add(u"stored"_s, "stored bytes", 0);
    QFile built(build(zip));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    // Both rows append these bytes unchanged, so the offsets inside still count from the archive's
    // own first byte and are too low by the length put before them.
    const QByteArray archive = built.readAll();
    built.close();
    // 4,099 is not a multiple of 4,096, so the archive starts off any page boundary. The second
    // start is 4,294,979,641, which cut to 32 bits would become 12,345, a place in the hole where
    // there are only zeros.
    const QList<std::pair<const char *, qint64>> cases {
        { "a launcher's bytes", 4099 },
        { "past 4 GiB", (qint64(1) << 32) + 12345 },
    };
    for (const auto &[what, before] : cases) {
        SCOPED_TRACE(what);
        QFile file(path(u"behind.zip"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(before)); // a hole where the file system allows one
        ASSERT_TRUE(file.seek(before));
        ASSERT_EQ(file.write(archive), archive.size());
        file.close();
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
        // st_blocks counts units of 512 bytes. A file that takes more than 64 MiB on disk was
        // written out in full, and the test then ends as skipped; the first row, too short for
        // this check, has been tested by then.
        if (before > 1024 * 1024 && qint64(info.st_blocks) * 512 > 64 * 1024 * 1024)
            GTEST_SKIP() << "the file system keeps no holes";
        ZipReader reader;
        Error error;
        ASSERT_TRUE(reader.open(file.fileName(), {}, &error))
            << error.debugDescription().toStdString();
        EXPECT_EQ(reader.readEntryData(*reader.entry(u"deflated"_s), 1 << 20, &error), text)
            << error.debugDescription().toStdString();
        EXPECT_EQ(reader.readEntryData(*reader.entry(u"stored"_s), 100, &error),
                  QByteArray("stored bytes"))
            << error.debugDescription().toStdString();
        // Closed first, as the next row writes another archive under the same name.
        reader.close();
        QFile::remove(file.fileName());
    }
}

TEST_F(ZipReaderTest, AStreamedEntryNeverLivesInMemory)
{
    ZipBuilder zip;
    zip.addFilled(u"medium"_s, 200 * 1024 * 1024, 'm');
    zip.add(u"after"_s, "after");
    ZipReaderLimits limits;
    limits.maximumRatio = 0; // one byte repeated: far past any ratio
    ZipReader reader;
    Error error;
    ASSERT_TRUE(reader.open(build(zip), limits, &error)) << error.debugDescription().toStdString();
    // Measured after open, so the growth is that of reading alone.
    const qint64 before = zipReaderTestResidentBytes();
    qint64 peak = before;
    qint64 total = 0;
    ASSERT_TRUE(reader.readEntry(
        *reader.entry(u"medium"_s),
        [&](QByteArrayView bytes) {
            total += bytes.size();
            // Sampled inside the sink, while the reader is at work; a reading after the call would
            // miss memory already given back.
            peak = std::max(peak, zipReaderTestResidentBytes());
            return true;
        },
        &error))
        << error.debugDescription().toStdString();
    EXPECT_EQ(total, 200 * 1024 * 1024);
    // Holding the entry whole would add 200 MiB, over three times this bound, which leaves room
    // for buffers and the allocator.
    EXPECT_LT(peak - before, 64 * 1024 * 1024);

    // A sink that stops ends the read as cancelled; the next read starts afresh.
    EXPECT_FALSE(reader.readEntry(
        *reader.entry(u"medium"_s), [](QByteArrayView) { return false; }, &error));
    // A stop by the sink also returns false with an error, so callers have to ask
    // isUserCancelled() to tell it from damage.
    EXPECT_TRUE(error.isUserCancelled());
    EXPECT_EQ(reader.readEntryData(*reader.entry(u"after"_s), 10, &error), QByteArray("after"));
}

} // namespace
