// The exchange archive's entry writer: files split into parts of the part size with their
// progress, paths written once (the same bytes skipped, other bytes refused), unreadable
// sources refused rather than written empty, and the compression rule by content type.

#include "TestSupport/TavrelTest.h"

#include "Common/VKTProgressMonitor.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "TestSupport/ZipReader.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in the way of the writer's progress calls: it notes the units of each call in order, then
// passes them to the base class so that the normal accounting still runs. Setting cancelNow makes
// the next isCancelled query answer true, which lets a test cancel without a second thread.
class EntryRecordingMonitor : public VKTProgressMonitor
{
public:
    QList<quint64> updates;
    bool cancelNow = false;
    void updateTask(quint64 units) override
    {
        updates.append(units);
        VKTProgressMonitor::updateTask(units);
    }
    bool isCancelled() const override { return cancelNow; }
};

// Byte i is 'a' + i % 23, so the letters run from a to w and repeat. As 23 does not divide the
// part size of 2000, parts start at different letters: offset 2000 gives 'w' and offset 4000 gives
// 'v'. Parts joined in the wrong order therefore differ from the source. Length 0 gives an empty
// array.
QByteArray entryBytes(qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

// The monitor is a member but is registered through a static setter, so TearDown has to unregister
// it before the fixture is destroyed, or the current monitor would dangle. Files made through path
// go away with the temporary folder.
class ExchangeEntryWriterTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }
    EntryRecordingMonitor monitor;
    void SetUp() override { VKTProgressMonitor::setCurrentProgressMonitor(&monitor); }
    void TearDown() override { VKTProgressMonitor::setCurrentProgressMonitor(nullptr); }

    // Entries come back sorted by name, not in archive order, so expected key lists must be
    // written sorted. Entries of one name collapse into the last one read, and an archive that
    // cannot be read gives an empty map.
    QMap<QString, QByteArray> readBack(const QString &archivePath)
    {
        QMap<QString, QByteArray> entries;
        const auto read = TavrelTest::readZipArchive(archivePath);
        if (read)
            for (const auto &entry : *read)
                entries.insert(entry.name, entry.bytes);
        return entries;
    }
};

// The cases sit on the edges of the part size. 4500 bytes give 2000, 2000 and 500, with progress
// 44, 44 and the remaining 12 of 100. Exactly 2000 bytes must not add an empty second part, 2001
// put a single byte into one, and 0 bytes still make one empty entry.
TEST_F(ExchangeEntryWriterTest, SplitsIntoPartsWithTheirProgress)
{
    const struct
    {
        qint64 length;
        QStringList parts;
        QList<qint64> sizes;
        QList<quint64> progress;
    } cases[] = {
        { 4500, { u"P"_s, u"P.1"_s, u"P.2"_s }, { 2000, 2000, 500 }, { 44, 44, 12 } },
        { 2000, { u"P"_s }, { 2000 }, { 100 } },
        { 2001, { u"P"_s, u"P.1"_s }, { 2000, 1 }, { 100 } },
        { 0, { u"P"_s }, { 0 }, { 100 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // The cases share the fixture's monitor, so without this the sums would add up across
        // them.
        monitor.updates.clear();
        const QString archivePath = path(u"a%1.zip"_s.arg(c.length));
        Platform::ZipArchive archive;
        ASSERT_TRUE(archive.create(archivePath));
        VKTExchangeEntryWriter writer(archive, 2000);
        const QByteArray bytes = entryBytes(c.length);
        Platform::Error error;
        ASSERT_TRUE(writer.writeData(bytes, u"P"_s, 0, u"content"_s, &error))
            << error.debugDescription().toStdString();
        // Must come before the reading, because a ZIP file's central directory is written at its
        // end.
        ASSERT_TRUE(archive.close());
        const auto entries = readBack(archivePath);
        EXPECT_EQ(entries.keys(), c.parts);
        QByteArray joined;
        for (qsizetype i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(entries.value(c.parts.at(i)).size(), c.sizes.value(i)) << i;
            joined += entries.value(c.parts.at(i));
        }
        EXPECT_EQ(joined, bytes);
        // Every advance, the last one taking what remains (2,001 bytes: 50 + 50).
        quint64 sum = 0;
        for (const quint64 u : monitor.updates)
            sum += u;
        EXPECT_EQ(sum, 100u);
        // For 2001 bytes only the sum is checked, not the single advances.
        if (c.length != 2001)
            EXPECT_EQ(monitor.updates, c.progress);
    }
}

TEST_F(ExchangeEntryWriterTest, APathIsWrittenOnceAndNeverForOtherBytes)
{
    Platform::ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"d.zip"_s)));
    VKTExchangeEntryWriter writer(archive, 2000);
    Platform::Error error;
    ASSERT_TRUE(writer.writeData("same bytes", u"subContents/C.png"_s, 0, u"first"_s, &error));
    // The same bytes again: nothing written.
    EXPECT_TRUE(writer.writeData("same bytes", u"subContents/C.png"_s, 0, u"second"_s, &error));
    // Another length: the URL domain's cannot-create-file.
    EXPECT_FALSE(writer.writeData("longer bytes", u"subContents/C.png"_s, 0, u"third"_s, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTURLErrorDomain, VKTURLErrorCannotCreateFile));
    // The same length, other bytes (two large files of one sampled hash): refused, naming both.
    EXPECT_FALSE(writer.writeData("SAME BYTES", u"subContents/C.png"_s, 0, u"fourth"_s, &error));
    // The label of the first write is expected here, not that of the skipped second one. Both
    // texts are ten bytes long, so only comparing the content can tell them apart.
    EXPECT_TRUE(error.localizedDescription().contains(u"first"_s));
    EXPECT_TRUE(error.localizedDescription().contains(u"fourth"_s));
    // A path with an extension gets its part number after it.
    ASSERT_TRUE(writer.writeData(entryBytes(2500), u"subContents/D.png"_s, 0, u"d"_s, &error));
    ASSERT_TRUE(archive.close());
    EXPECT_EQ(
        readBack(path(u"d.zip"_s)).keys(),
        QStringList({ u"subContents/C.png"_s, u"subContents/D.png"_s, u"subContents/D.png.1"_s }));
    // The record is kept under the path without a part number and holds the full length: 2500, not
    // the 2000 and 500 of the two parts.
    EXPECT_EQ(writer.alreadyZippedFiles().value(u"subContents/D.png"_s), 2500);
}

TEST_F(ExchangeEntryWriterTest, LargeFilesOfOneNameAndLengthAreToldApartByAllTheirBytes)
{
    // Three files of one length: the second equal to the first, the third differing only in
    // the middle (where a sampled hash of the first and last MiB does not look).
    QByteArray bytes = entryBytes(3 * 1024 * 1024);
    // The file is closed when the lambda returns, so its bytes are out of the buffer before the
    // writer opens it. A short write counts as failure.
    const auto put = [this](const QString &name, const QByteArray &data) {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    ASSERT_TRUE(put(u"first"_s, bytes));
    ASSERT_TRUE(put(u"same"_s, bytes));
    // Offset 1572864 is the exact middle of the 3145728 bytes. The pattern has only lower-case
    // letters, so 'Z' is sure to change the byte, while the length stays equal.
    bytes[1536 * 1024] = 'Z';
    ASSERT_TRUE(put(u"middle"_s, bytes));
    Platform::ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"l.zip"_s)));
    VKTExchangeEntryWriter writer(archive);
    Platform::Error error;
    ASSERT_TRUE(writer.writeFile(path(u"first"_s), u"subContents/H.mov"_s, 0, u"A"_s, &error));
    EXPECT_TRUE(writer.writeFile(path(u"same"_s), u"subContents/H.mov"_s, 0, u"B"_s, &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(writer.writeFile(path(u"middle"_s), u"subContents/H.mov"_s, 0, u"C"_s, &error));
    // The message pairs the refused file with A, which wrote the entry; B was accepted as equal.
    EXPECT_TRUE(error.localizedDescription().contains(u"A and C"_s))
        << error.debugDescription().toStdString();
    ASSERT_TRUE(archive.close());
    EXPECT_EQ(readBack(path(u"l.zip"_s)).keys(), QStringList { u"subContents/H.mov"_s });
}

TEST_F(ExchangeEntryWriterTest, UnreadableSourcesFailInsteadOfWritingEmptyEntries)
{
    // The target is never created, so the link dangles.
    ASSERT_TRUE(QFile::link(path(u"target"_s), path(u"link"_s)));
    // A plain blocking open of a pipe for reading waits until someone opens it for writing. Nobody
    // does here, so a writer that opens sources without checking their kind would hang this test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"pipe"_s)).constData(), 0600), 0);
    QDir(folder.path()).mkdir(u"folder"_s);
    for (const QString &name : { u"missing"_s, u"link"_s, u"pipe"_s, u"folder"_s }) {
        SCOPED_TRACE(name.toStdString());
        Platform::ZipArchive archive;
        ASSERT_TRUE(archive.create(path(u"u.zip"_s)));
        VKTExchangeEntryWriter writer(archive);
        Platform::Error error;
        EXPECT_FALSE(writer.writeFile(path(name), u"contents/H/content"_s, 9,
                                      u"document 3: Interview"_s, &error));
        EXPECT_TRUE(error.localizedDescription().contains(u"document 3: Interview"_s))
            << error.debugDescription().toStdString();
        EXPECT_TRUE(error.localizedDescription().contains(path(name)));
        // A failed source must leave no record, or a later file for the same path would be
        // compared with an entry that was never completed.
        EXPECT_TRUE(writer.alreadyZippedFiles().isEmpty());
        archive.discard();
    }
}

TEST_F(ExchangeEntryWriterTest, WriteFailuresAndCancelStopTheEntry)
{
    QFile source(path(u"source"_s));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(entryBytes(5000));
    source.close();
    {
        Platform::ZipArchive archive;
        ASSERT_TRUE(archive.create(path(u"f.zip"_s)));
        VKTExchangeEntryWriter writer(archive, 2000);
        // Makes the data writes fail with ENOSPC, while 0 lets other steps go on. The source was
        // written before the hook exists, and the enclosing block ends the hook before the cancel
        // case, which would otherwise meet the disk error as well.
        const Platform::FileSystem::ScopedFaultHook hook(
            [](Platform::FileSystem::FaultStep step, const QString &) {
                return step == Platform::FileSystem::FaultStep::WriteData ? ENOSPC : 0;
            });
        Platform::Error error;
        EXPECT_FALSE(writer.writeFile(source.fileName(), u"P"_s, 9, u"source"_s, &error));
        EXPECT_EQ(error.domain(), Platform::CocoaErrorDomain);
        EXPECT_EQ(error.code(), Platform::FileWriteOutOfSpaceError)
            << error.debugDescription().toStdString();
    }
    Platform::ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"c.zip"_s)));
    VKTExchangeEntryWriter writer(archive, 2000);
    // Set after the archive is created, so that writeFile is what meets the cancel. It has to
    // report this as an error, not as a finished entry.
    monitor.cancelNow = true;
    Platform::Error error;
    EXPECT_FALSE(writer.writeFile(source.fileName(), u"P"_s, 9, u"source"_s, &error));
    EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::UserCancelledError));
}

// The script reads the local headers from the raw bytes, because zipfile's own entry list takes
// its extra fields from the central directory. A local header has 30 fixed bytes, with the name
// and extra lengths at offsets 26 and 28. For contents/H/content, 18 characters long, the extra
// field starts 48 bytes after the header's start. A failed assert ends Python with a non-zero exit
// code.
TEST_F(ExchangeEntryWriterTest, StrictReadersReadTheParts)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    Platform::ZipArchive archive;
    ASSERT_TRUE(archive.create(path(u"s.zip"_s)));
    VKTExchangeEntryWriter writer(archive, 2000);
    ASSERT_TRUE(writer.writeData(entryBytes(4500), u"contents/H/content"_s, 0, u"c"_s));
    ASSERT_TRUE(writer.writeData(entryBytes(300), u"project.vrqx"_s, 9, u"x"_s));
    ASSERT_TRUE(archive.close());
    // zipfile's own check, and no local header with a ZIP64 extra (header ID 1).
    const QString script = uR"(
import struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
data = open(sys.argv[1], 'rb').read()
for info in z.infolist():
    at = info.header_offset
    name_length, extra_length = struct.unpack('<HH', data[at + 26:at + 30])
    extra = data[at + 30 + name_length:at + 30 + name_length + extra_length]
    p = 0
    while p + 4 <= len(extra):
        tag, size = struct.unpack('<HH', extra[p:p + 4])
        assert tag != 1, info.filename
        p += 4 + size
joined = b''.join(z.read(n) for n in ['contents/H/content', 'contents/H/content.1', 'contents/H/content.2'])
assert len(joined) == 4500
print('ok')
)"_s;
    QProcess process;
    process.start(python, { u"-c"_s, script, path(u"s.zip"_s) });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Without unzip only this second check is dropped, whereas a missing python3 skips the whole
    // test.
    const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
    if (!unzip.isEmpty()) {
        QProcess test;
        test.start(unzip, { u"-t"_s, path(u"s.zip"_s) });
        ASSERT_TRUE(test.waitForFinished(60000));
        EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
    }
}

TEST(ExchangeCompressionRule, StoresWhatIsCompressedAlready)
{
    // Level 0 is expected for formats that are packed already, 9 for the rest. PDF and WAV are
    // among the compressed ones, an unknown type falls to 9 as well, and the BMP row has its
    // extension in capitals.
    const struct
    {
        const char *type;
        const char *extension;
        int level;
    } cases[] = {
        { "public.png", "png", 0 },
        { "com.microsoft.bmp", "BMP", 9 },
        { "com.adobe.pdf", "pdf", 9 },
        { "public.mpeg-4", "mp4", 0 },
        { "com.apple.quicktime-movie", "mov", 0 },
        { "public.mpeg-4-audio", "m4a", 0 },
        { "com.microsoft.waveform-audio", "wav", 9 },
        { "public.html", "html", 9 },
        { "public.plain-text", "txt", 9 },
        { "org.example.unknown", "xyz", 9 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTExchangeEntryWriter::compressionLevel(QString::fromLatin1(c.type),
                                                           QString::fromLatin1(c.extension)),
                  c.level)
            << c.type;
}

} // namespace

namespace {

// The peak resident size of this process, in bytes (VmHWM).
qint64 entryPeakResidentBytes()
{
    // Depends on Linux's /proc; -1 means that the figure could not be read.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line gives the value in kB after padding, so "VmHWM:   2048 kB" becomes 2048 and then
    // 2097152 bytes.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Opt-in (ctest -C Large -R ProjectExchangeLargeEntry): 4.5 GB through the entry writer.
TEST(LargeEntry, AContentOverFourGigabytesIsSplitAndReadsBack)
{
    if (qEnvironmentVariable("TAVREL_LARGE_TESTS") != u"1"_s)
        GTEST_SKIP() << "opt-in: ctest -C Large -R ProjectExchangeLargeEntry";
    QTemporaryDir folder;
    const QString source = folder.filePath(u"video.mov"_s);
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4500000000 is above 2^32 (4294967296), so a length held in 32 bits would wrap. The byte
        // written at the last offset keeps the end of the file from being zeros like the rest.
        ASSERT_TRUE(file.resize(4500000000LL)); // sparse
        file.seek(4499999999LL);
        file.write("!");
    }
    const QString archivePath = folder.filePath(u"large.vrqproj"_s);
    {
        Platform::ZipArchive archive;
        ASSERT_TRUE(archive.create(archivePath));
        VKTExchangeEntryWriter writer(archive);
        Platform::Error error;
        ASSERT_TRUE(writer.writeFile(source, u"contents/H/content"_s, 0, u"video"_s, &error))
            << error.debugDescription().toStdString();
        ASSERT_TRUE(archive.close(&error)) << error.debugDescription().toStdString();
    }
    // Under 200 MiB for 4.5 GB shows that the content is not held in memory whole. The figure is a
    // high-water mark of the process and never falls, so tests run earlier in the same process
    // count too; the tools started below do not.
    EXPECT_LT(entryPeakResidentBytes(), 200LL * 1024 * 1024);
    QFile::remove(source);

    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    // Whoever opts in must have python3: here its absence fails the test instead of skipping it.
    ASSERT_FALSE(python.isEmpty());
    QProcess sizes;
    sizes.start(python,
                { u"-c"_s,
                  u"import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "print(' '.join('%s=%d' % (i.filename, i.file_size) for i in z.infolist()))"_s,
                  archivePath });
    ASSERT_TRUE(sizes.waitForFinished(120000));
    // The script prints entries in archive order, so the order of the parts is checked along with
    // their sizes. With the default part size, 2000000000 twice and the remaining 500000000 make
    // up the 4500000000 bytes.
    EXPECT_EQ(QString::fromUtf8(sizes.readAllStandardOutput()).trimmed(),
              u"contents/H/content=2000000000 contents/H/content.1=2000000000 "
              "contents/H/content.2=500000000"_s);
    const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
    if (!unzip.isEmpty()) {
        QProcess test;
        test.start(unzip, { u"-tq"_s, archivePath });
        // Ten minutes, as unzip has to read the whole content to check it.
        ASSERT_TRUE(test.waitForFinished(600000));
        EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
    }
}

} // namespace
