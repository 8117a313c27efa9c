// Contents stored from files and from bytes, and the handles that name them. The cases are the
// ways an import could lose or mix up bytes: the three ways a file enters (copied, moved,
// linked), the same bytes again from another path or under another extension, a linked import of
// bytes the library already holds, a content file removed behind the library's back, a leftover
// file at a new content's place, the hash threshold on both sides, other bytes of the same sampled
// hash under another extension or beside a linked content, empty data, a source that is no
// regular file or is a link, a move from another volume. Then the two handle rules (imported file
// and stored data) and the action that stores bytes as a handle: reuse, sub contents given as
// contents or as bytes, cancelling.

#include "Library/VKTContent+VKTAction.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSData+VKTHash.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Stores small files and byte arrays in a temporary library and checks what comes back. A case
// writes its source with writeOutside(), stores it through storeFile() or VKTContentAction, then
// compares the returned content, the names in the contents folder and the bytes read back.
// GoogleTest builds a new fixture object for each test, so the stores and the outside folder are
// not shared, and a case that expects an empty folder relies on that. The handle cases build on
// stored contents, and the last ones reach the same library through an action context.
class ContentStorage : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no case writes to a folder
    // that was never created.
    void SetUp() override { ASSERT_TRUE(outside.isValid()); }

    VKTManagedObjectContext *library() const { return stores.library(); }
    // Hidden files are listed too, so a dot file left behind by a store shows up in the
    // comparison. Sorting by name keeps the order stable, and a folder that does not exist yet
    // gives an empty list.
    QStringList contentFiles() const
    {
        return QDir(stores.contentsPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A function that returns a value cannot use ASSERT, so a failed write is only recorded and
    // the test goes on. Writing the same name again replaces the file, which the sampled file case
    // uses to change bytes between sampling and storing.
    QString writeOutside(const QString &name, const QByteArray &bytes) const
    {
        const QString path = outside.filePath(name);
        EXPECT_TRUE(FS::writeDataAtomically(bytes, path));
        return path;
    }
    // A file that cannot be read gives an empty array, the same as a file without bytes. Comparing
    // with expected bytes therefore also proves the file exists, except where those bytes are
    // empty. The content must not be null.
    static QByteArray bytesOf(const VKTContent *content)
    {
        return FS::readFile(content->currentURL().toLocalFile()).value_or(QByteArray());
    }
    // With the defaults this is a plain copy. No hash or sample is passed, so the store has to
    // find the hash from the file itself.
    VKTContent *storeFile(const QString &path, bool canMove = false, bool linked = false,
                          Platform::Error *error = nullptr)
    {
        return VKTContentAction::createContentWithURL(QUrl::fromLocalFile(path), QString(), canMove,
                                                      linked, library(), error);
    }

    ModelKitTest::ModelStores stores;
    QTemporaryDir outside;
};

// --- The file form ---

enum class Entry { Copy, Move, Link };

struct FileEntryCase
{
    const char *name;
    Entry entry;
    // False only for a move, the one way of entry that takes the source away.
    bool sourceStays;
    // False only for a link, whose bytes stay in the outside folder.
    bool fileInLibrary;
};

class FileEntry : public ContentStorage, public ::testing::WithParamInterface<FileEntryCase>
{
};

TEST_P(FileEntry, StoresTheBytesTheWayAsked)
{
    const FileEntryCase &c = GetParam();
    const QByteArray bytes = "Interview with the harbour master.";
    const QString source = writeOutside(u"interview.txt"_s, bytes);

    Platform::Error error;
    // The entry becomes two flags: Copy is false and false, Move is true and false, Link is false
    // and true.
    VKTContent *content = storeFile(source, c.entry == Entry::Move, c.entry == Entry::Link, &error);

    ASSERT_TRUE(content) << error.debugDescription().toStdString();
    EXPECT_EQ(content->currentHash(), VKTHash::MD5HashData(bytes));
    EXPECT_EQ(content->currentSizeValue(), quint64(bytes.size()));
    EXPECT_EQ(content->extension(), u"txt"_s);
    EXPECT_EQ(content->type(), u"public.plain-text"_s);
    EXPECT_EQ(content->isLinked(), c.entry == Entry::Link);
    EXPECT_EQ(FS::exists(source), c.sourceStays);
    // The file name is the hash in hex plus the source's extension, so "interview.txt" leaves no
    // trace of its own name in the folder. A link must leave the folder empty.
    EXPECT_EQ(contentFiles(),
              c.fileInLibrary ? QStringList { VKTHash::MD5Hash(bytes) + u".txt"_s }
                              : QStringList());
    // After a move the source is gone, so these bytes can only come from the library. For a link
    // they are read from the outside file.
    EXPECT_EQ(bytesOf(content), bytes);
    ASSERT_TRUE(library()->save());
}

const FileEntryCase fileEntryCases[] = {
    { "Copied", Entry::Copy, true, true },
    { "Moved", Entry::Move, false, true },
    { "Linked", Entry::Link, true, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, FileEntry, ::testing::ValuesIn(fileEntryCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A rename cannot cross file systems, so this move has to copy the bytes and then delete the
// source. The other move cases may pass by a rename alone.
TEST_F(ContentStorage, AMoveFromAnotherVolumeCopiesAndThenRemovesTheSource)
{
    QTemporaryDir otherVolume(u"/dev/shm/TavrelContentMove-XXXXXX"_s);
    // The contents folder must exist before its device can be read for the comparison below.
    ASSERT_TRUE(FS::ensureDirectory(stores.contentsPath()));
    const auto here = FS::attributes(stores.contentsPath());
    const auto there = otherVolume.isValid() ? FS::attributes(otherVolume.path()) : std::nullopt;
    // Equal device numbers mean one file system, where a rename would work and the case would
    // prove nothing, so it is skipped instead of passing.
    if (!here || !there || here->device == there->device)
        GTEST_SKIP() << "no second volume at /dev/shm";
    const QByteArray bytes = "Recorded on a memory card";
    const QString source = otherVolume.filePath(u"card.txt"_s);
    ASSERT_TRUE(FS::writeDataAtomically(bytes, source));

    Platform::Error error;
    VKTContent *content = storeFile(source, true, false, &error);

    ASSERT_TRUE(content) << error.debugDescription().toStdString();
    EXPECT_EQ(bytesOf(content), bytes);
    EXPECT_FALSE(FS::exists(source));
    EXPECT_EQ(contentFiles(), QStringList { VKTHash::MD5Hash(bytes) + u".txt"_s });
}

TEST_F(ContentStorage, ALinkIsStoredAsTheFileItNamesWhichStaysWhereItIs)
{
    const QByteArray bytes = "Minutes of the council meeting";
    const QString target = writeOutside(u"minutes.txt"_s, bytes);
    const QString link = outside.filePath(u"link to minutes.txt"_s);
    // The target is relative, so it resolves against the folder that holds the link. Carried into
    // the library as a link, it would point at nothing there.
    ASSERT_TRUE(FS::createSymbolicLink(link, u"minutes.txt"_s));

    for (const bool canMove : { false, true }) {
        SCOPED_TRACE(canMove ? "moved" : "copied");
        Platform::Error error;
        VKTContent *content = storeFile(link, canMove, false, &error);

        ASSERT_TRUE(content) << error.debugDescription().toStdString();
        // The attributes describe the item itself and do not follow links, as the check on the
        // source link below shows. A link placed in the library would be reported here as
        // SymbolicLink.
        const auto stored = FS::attributes(content->currentURL().toLocalFile());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, FS::FileType::Regular);
        EXPECT_EQ(bytesOf(content), bytes);
        EXPECT_EQ(FS::readFile(target), bytes);
        EXPECT_EQ(FS::attributes(link)->type, FS::FileType::SymbolicLink);
        // The content stays in the library but loses its file, so the second round has to bring
        // the bytes in again by the move path. With the file still there, that round could pass
        // without writing anything.
        ASSERT_TRUE(FS::removeItem(content->currentURL().toLocalFile()));
    }
}

TEST_F(ContentStorage, SameBytesFromAnotherPathOrExtensionReuseTheContent)
{
    const QByteArray bytes = "Field notes, day one.";
    VKTContent *first = storeFile(writeOutside(u"notes.txt"_s, bytes));
    VKTContent *again = storeFile(writeOutside(u"copy of notes.txt"_s, bytes));
    VKTContent *otherName = storeFile(writeOutside(u"notes.md"_s, bytes));
    // The type and extension given here differ from the first ones, yet the bytes decide: the
    // checks below expect the first content with its "txt" and plain text type unchanged.
    VKTContent *fromData
        = VKTContentAction::createContentWithData(bytes, u"public.html"_s, u"html"_s, library());
    ASSERT_TRUE(first);
    EXPECT_EQ(again, first);
    EXPECT_EQ(otherName, first);
    EXPECT_EQ(fromData, first);
    EXPECT_EQ(first->extension(), u"txt"_s);
    EXPECT_EQ(first->type(), u"public.plain-text"_s);
    EXPECT_EQ(contentFiles().size(), 1);
}

TEST_F(ContentStorage, LinkedImportOfBytesTheLibraryHoldsReturnsTheLibraryContent)
{
    const QByteArray bytes = "Photo caption";
    VKTContent *resident = storeFile(writeOutside(u"caption.txt"_s, bytes));
    ASSERT_TRUE(resident);
    // With its file gone, the resident content can only give the right bytes below if the linked
    // import puts them back into the library.
    ASSERT_TRUE(FS::removeItem(resident->currentURL().toLocalFile()));

    VKTContent *linked = storeFile(writeOutside(u"linked caption.txt"_s, bytes), false, true);

    EXPECT_EQ(linked, resident);
    EXPECT_FALSE(resident->isLinked());
    EXPECT_EQ(bytesOf(resident), bytes);
}

// The same source is stored three times: two links and a copy give three separate contents, and
// only the copy adds a file to the library. A link depends on a file outside, so the later copy
// must not settle for it.
TEST_F(ContentStorage, LinkedContentsAreNeverReused)
{
    const QString source = writeOutside(u"video.txt"_s, "A long recording");
    VKTContent *first = storeFile(source, false, true);
    VKTContent *second = storeFile(source, false, true);
    VKTContent *copied = storeFile(source);
    ASSERT_TRUE(first && second && copied);
    EXPECT_NE(first, second);
    EXPECT_NE(copied, first);
    EXPECT_NE(copied, second);
    EXPECT_FALSE(copied->isLinked());
    EXPECT_EQ(contentFiles().size(), 1);
}

TEST_F(ContentStorage, RemovedContentFileIsHealedByTheNextImport)
{
    const QByteArray bytes = "Transcript";
    VKTContent *content = storeFile(writeOutside(u"t.txt"_s, bytes));
    ASSERT_TRUE(content);
    // Saving first makes this a content the store already knows, not one still pending in the
    // context.
    ASSERT_TRUE(library()->save());
    ASSERT_TRUE(FS::removeItem(content->currentURL().toLocalFile()));

    // The source may be moved here, so the missing file is restored by the move path, and the
    // content object must be the same as before.
    EXPECT_EQ(storeFile(writeOutside(u"t again.txt"_s, bytes), true), content);
    EXPECT_EQ(bytesOf(content), bytes);
}

TEST_F(ContentStorage, LeftoverFileAtANewContentsPlaceIsReplaced)
{
    const QByteArray bytes = "The real bytes";
    ASSERT_TRUE(FS::ensureDirectory(stores.contentsPath()));
    // This is the very name the new content will want, but no content in the library owns it.
    const QString leftover
        = QDir(stores.contentsPath()).filePath(VKTHash::MD5Hash(bytes) + u".txt"_s);
    ASSERT_TRUE(FS::writeDataAtomically("left by a run that never saved", leftover));

    VKTContent *content = storeFile(writeOutside(u"real.txt"_s, bytes));

    ASSERT_TRUE(content);
    // The new content takes the plain name. Had the leftover counted as an owner, the name would
    // have got a suffix such as "-1".
    EXPECT_EQ(content->currentURL().toLocalFile(), leftover);
    EXPECT_EQ(bytesOf(content), bytes);
}

TEST_F(ContentStorage, LargeFilesOfTheSampledHashKeepTheirOwnBytes)
{
    QByteArray a(3000000, 'a');
    QByteArray b = a;
    // For 3000000 bytes the hash covers the first 1048576 and the last 1048576, which start at
    // 1951424. Index 1500000 lies between them, so both files have the same size and the same
    // sampled hash but different bytes.
    b[1500000] = 'b';
    VKTContent *first = storeFile(writeOutside(u"a.txt"_s, a));
    VKTContent *second = storeFile(writeOutside(u"b.txt"_s, b));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->currentHash(), VKTHash::MD5HashData(a));
    EXPECT_EQ(second->currentHash(), VKTHash::MD5HashData(a) + "-1");
    EXPECT_EQ(bytesOf(first), a);
    EXPECT_EQ(bytesOf(second), b);
    // The plain hash leads to the first content, whose bytes differ, so the search must go on to
    // the "-1" content and find it equal. Stopping at the first would give the wrong bytes or a
    // third content.
    EXPECT_EQ(storeFile(writeOutside(u"b again.txt"_s, b)), second);
}

// The caller's sampled hash spares a second read of the file, but never names bytes it does not
// hold: a copy that does not match it is removed again and fails, a move or a link hashes the
// file itself.
TEST_F(ContentStorage, AGivenHashIsTakenOnlyForACopyThatMatchesIt)
{
    const QByteArray bytes = "Interview transcript.";
    const QByteArray hash = VKTHash::MD5HashData(bytes);
    const QByteArray otherHash = VKTHash::MD5HashData(QByteArray("other bytes"));
    // Each call writes its source afresh, so the move below does not depend on a file an earlier
    // call left behind.
    const auto store = [&](const QString &name, bool canMove, bool linked, const QByteArray &given,
                           Platform::Error *error = nullptr) {
        return VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(writeOutside(name, bytes)), QString(), canMove, linked, library(),
            error, given);
    };

    Platform::Error error;
    // This must run while the library is still empty. Only then does the empty folder below prove
    // that the refused copy was removed.
    EXPECT_FALSE(store(u"stale.txt"_s, false, false, otherHash, &error));
    EXPECT_TRUE(error.hasDomainAndCode(u"VKTErrorDomain"_s, 262))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(contentFiles().isEmpty()) << contentFiles().join(u", "_s).toStdString();

    VKTContent *copied = store(u"copied.txt"_s, false, false, hash);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->currentHash(), hash);
    EXPECT_EQ(bytesOf(copied), bytes);

    // The wrong hash is passed on purpose. Getting the first content back shows that it was not
    // used for the lookup.
    VKTContent *moved = store(u"moved.txt"_s, true, false, otherHash);
    EXPECT_EQ(moved, copied) << "a move hashes the file itself and finds the same bytes";
    EXPECT_EQ(contentFiles().size(), 1);
}

// A copy checked against the caller's sampled bytes: bytes that changed in the sampled part
// after they were sampled are refused (262) and leave no file; unchanged ones are stored under
// the sample's hash.
TEST_F(ContentStorage, ASampledFileIsStoredOnlyWhileItHoldsTheSampledBytes)
{
    // The two sizes fall on both sides of the hash limit: 64 bytes are hashed whole, while 3145728
    // bytes are hashed by their first and last parts.
    for (const qsizetype size : { qsizetype(64), qsizetype(3) << 20 }) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, 'a');
        const QString path = writeOutside(u"sampled-%1.txt"_s.arg(size), bytes);
        const std::optional<VKTContentAction::SampledFile> sampled
            = VKTContentAction::sampleFile(path);
        ASSERT_TRUE(sampled);

        bytes[size - 1] = 'b'; // the same size, another last byte: inside every sample
        writeOutside(u"sampled-%1.txt"_s.arg(size), bytes);
        Platform::Error error;
        EXPECT_FALSE(VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(path), QString(), false, false, library(), &error, *sampled));
        EXPECT_TRUE(error.hasDomainAndCode(u"VKTErrorDomain"_s, 262))
            << error.debugDescription().toStdString();
        EXPECT_TRUE(contentFiles().isEmpty()) << contentFiles().join(u", "_s).toStdString();

        // The old sample no longer fits the file, so a new one is taken. The same path that was
        // just refused must now be stored.
        const std::optional<VKTContentAction::SampledFile> again
            = VKTContentAction::sampleFile(path);
        ASSERT_TRUE(again);
        VKTContent *content = VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(path), QString(), false, false, library(), nullptr, *again);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->currentHash(), VKTHash::MD5HashData(bytes));
        EXPECT_EQ(bytesOf(content), bytes);
        // The next size again expects an empty folder after its refusal, so the file of this round
        // has to go first.
        ASSERT_TRUE(QFile::remove(content->currentURL().toLocalFile()));
    }
}

struct StemOwnerCase
{
    const char *name;
    const char16_t *firstName; // the first file, of the bytes "a"
    // When set, the first content has no file in the library, yet it must still hold its stem.
    bool firstLinked;
    const char16_t *secondName; // the second file, of other bytes of the same sampled hash
};

class StemOwner : public ContentStorage, public ::testing::WithParamInterface<StemOwnerCase>
{
};

// Caches are named by the stem, and on a volume that ignores case "<HASH>.PDF" and "<HASH>.pdf"
// are one file: other bytes of the same sampled hash take the next stem whatever the extension,
// so they share no cache with the first content and never remove its file as a leftover.
TEST_P(StemOwner, OtherBytesOfTheSameSampledHashTakeTheNextStem)
{
    const StemOwnerCase &c = GetParam();
    QByteArray a(3000000, 'a');
    QByteArray b = a;
    b[1500000] = 'b';
    // The path is kept because the last check reads the source again: storing the second file must
    // not touch it, even when the first content is a link to it.
    const QString firstFile = writeOutside(QString::fromUtf16(c.firstName), a);
    VKTContent *first = storeFile(firstFile, false, c.firstLinked);
    VKTContent *second = storeFile(writeOutside(QString::fromUtf16(c.secondName), b));

    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->currentHash(), VKTHash::MD5HashData(a));
    // The "-1" is expected in every row, also where the two library names would differ by
    // extension or the first has no library file at all.
    EXPECT_EQ(second->currentHash(), VKTHash::MD5HashData(a) + "-1");
    EXPECT_EQ(bytesOf(first), a);
    EXPECT_EQ(bytesOf(second), b);
    EXPECT_EQ(FS::readFile(firstFile), a);
}

const StemOwnerCase stemOwnerCases[] = {
    { "ExtensionInOtherCase", u"a.PDF", false, u"b.pdf" },
    { "OtherExtension", u"a.mov", false, u"b.mp4" },
    { "LinkedFirst", u"a.mov", true, u"b.mov" },
};

INSTANTIATE_TEST_SUITE_P(Cases, StemOwner, ::testing::ValuesIn(stemOwnerCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ThresholdCase
{
    const char *name;
    qsizetype size;
    // True when the expected hash covers all bytes, false when it covers only the first and last
    // 1048576.
    bool wholeDigest;
};

class HashThreshold : public ContentStorage, public ::testing::WithParamInterface<ThresholdCase>
{
};

TEST_P(HashThreshold, DigestsWholeUpToTheLimitAndSamplesAbove)
{
    const ThresholdCase &c = GetParam();
    QByteArray bytes(c.size, '\0');
    // The pattern repeats every 251 bytes (0, 138, 25, ...). In the sampled case the last part
    // starts at index 1363149 with the value 102, so swapping the two parts would change the hash.
    // The product reaches about 19 billion, so the index needs 64 bits.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    // One byte above the limit, 2411725 bytes are cut to 2097152, and the 314573 in the middle do
    // not count.
    const QByteArray digested = c.wholeDigest ? bytes : bytes.left(1048576) + bytes.right(1048576);
    // The expected value comes straight from Qt and not from VKTHash, so an error in that helper
    // cannot hide itself. Stored hashes are upper case hex.
    const QByteArray expected
        = QCryptographicHash::hash(digested, QCryptographicHash::Md5).toHex().toUpper();

    const QString path = writeOutside(u"sample.bin"_s, bytes);
    // The import's own sample reads the same bytes and names them the same.
    const std::optional<VKTContentAction::SampledFile> sampled = VKTContentAction::sampleFile(path);
    ASSERT_TRUE(sampled);
    EXPECT_EQ(sampled->hash, expected);
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to two megabytes of bytes.
    EXPECT_TRUE(sampled->bytes == digested);

    VKTContent *content = storeFile(path);

    ASSERT_TRUE(content);
    EXPECT_EQ(content->currentHash(), expected);
    // The size is that of the whole file, also when only parts of it were hashed.
    EXPECT_EQ(content->currentSizeValue(), quint64(c.size));
}

// The limit itself still counts as whole: 2411724 bytes are hashed in full, 2411725 are sampled.
const ThresholdCase thresholdCases[] = {
    { "AtTheLimit", 2411724, true },
    { "OneAbove", 2411725, false },
    { "Small", 100, true },
};

INSTANTIATE_TEST_SUITE_P(Cases, HashThreshold, ::testing::ValuesIn(thresholdCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentStorage, EmptyDataIsStoredUnderTheHashOfNoBytes)
{
    VKTContent *content = VKTContentAction::createContentWithData(
        QByteArray(""), u"public.plain-text"_s, u"txt"_s, library());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->currentHash(), QByteArray("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(contentFiles(), QStringList { u"D41D8CD98F00B204E9800998ECF8427E.txt"_s });
    // A missing file would pass this check as well, so it is the folder listing above that proves
    // an empty file was written.
    EXPECT_EQ(bytesOf(content), QByteArray());
}

TEST_F(ContentStorage, SourcesThatAreNoFileAreRefused)
{
    const QString fifo = outside.filePath(u"pipe"_s);
    // Opening a pipe for reading blocks until a writer appears, and there is none here. The import
    // has to refuse it by its file type before opening it, or the test hangs.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = outside.filePath(u"missing.txt"_s);

    Platform::Error folderError;
    Platform::Error fifoError;
    Platform::Error missingError;
    EXPECT_FALSE(storeFile(outside.path(), false, false, &folderError));
    EXPECT_FALSE(storeFile(fifo, false, false, &fifoError));
    EXPECT_FALSE(storeFile(missing, false, false, &missingError));

    EXPECT_EQ(folderError.code(), VKTContentAction::ContentFileNotStorableError);
    EXPECT_EQ(fifoError.code(), VKTContentAction::ContentFileNotStorableError);
    // A missing file only has to set some error, while the folder and the pipe must give the
    // specific code.
    EXPECT_TRUE(missingError);
    EXPECT_TRUE(contentFiles().isEmpty());
    // A refusal must leave no half made content in the context, where the next save would store
    // it.
    EXPECT_FALSE(library()->hasChanges());
}

// --- Handles ---

TEST_F(ContentStorage, ImportedFileHandleIsReusedOnlyForTheSameOriginAndSubContents)
{
    VKTContent *main = VKTContentAction::createContentWithData("main", u"public.plain-text"_s,
                                                               u"txt"_s, library());
    VKTContent *image
        = VKTContentAction::createContentWithData("image", u"public.png"_s, u"png"_s, library());
    ASSERT_TRUE(main && image);
    const QByteArray hash = "0123456789ABCDEF0123456789ABCDEF";
    // Starts as true so that the check below fails unless the call really writes false.
    bool reused = true;
    VKTContentHandle *first = VKTContentAction::contentHandleForImportedFile(
        main, { image }, u"/in/a.docx"_s, 10, hash, true, false, QString(), library(), &reused);
    ASSERT_TRUE(first);
    EXPECT_FALSE(reused);
    EXPECT_TRUE(first->convertedValue());
    EXPECT_EQ(first->subContents(), QList<VKTContent *> { image });

    // The image is listed twice and the converted flag is now false, yet the first handle comes
    // back: a repeated sub content counts once, and the flags take no part in the match. The check
    // after it shows that reuse leaves the stored flag as it was.
    VKTContentHandle *again = VKTContentAction::contentHandleForImportedFile(
        main, { image, image }, u"/in/a.docx"_s, 10, hash, false, true, QString(), library(),
        &reused);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(reused);
    EXPECT_TRUE(first->convertedValue());

    // Each call below changes one thing from the first handle: no sub contents, another path, or
    // 11 bytes where it had 10. Any one of them must be enough for a new handle.
    const auto differs = [&](const QList<VKTContent *> &subs, const QString &path, quint64 size) {
        return VKTContentAction::contentHandleForImportedFile(main, subs, path, size, hash, true,
                                                              false, QString(), library())
            != first;
    };
    EXPECT_TRUE(differs({}, u"/in/a.docx"_s, 10));
    EXPECT_TRUE(differs({ image }, u"/in/b.docx"_s, 10));
    EXPECT_TRUE(differs({ image }, u"/in/a.docx"_s, 11));
}

TEST_F(ContentStorage, StoredDataHandleIgnoresTheOriginAndMatchesSubContents)
{
    VKTContent *main
        = VKTContentAction::createContentWithData("memo", u"public.html"_s, u"html"_s, library());
    ASSERT_TRUE(main);
    VKTContentHandle *imported = VKTContentAction::contentHandleForImportedFile(
        main, {}, u"/in/memo.html"_s, 4, VKTHash::MD5HashData("memo"), false, true, QString(),
        library());
    // No origin is given here, and a handle that carries a path and a size is still accepted as a
    // match.
    VKTContentHandle *stored
        = VKTContentAction::contentHandleForStoredData(main, {}, false, true, QString(), library());
    EXPECT_EQ(stored, imported);
    VKTContent *image
        = VKTContentAction::createContentWithData("img", u"public.png"_s, u"png"_s, library());
    VKTContentHandle *withImage = VKTContentAction::contentHandleForStoredData(
        main, { image }, false, true, QString(), library());
    EXPECT_NE(withImage, imported);
    // A handle newly made for stored data has no origin: a null path and size 0.
    EXPECT_TRUE(withImage->originalPath().isNull());
    EXPECT_EQ(withImage->originalSizeValue(), 0u);
}

// --- The action ---

class ContentHandleFromData : public ContentStorage
{
protected:
    std::shared_ptr<Platform::ManagedObjectContext> libraryContext() const
    {
        // Sharing an empty owner gives a pointer that does not own the context, so releasing it
        // deletes nothing. The stores must outlive every copy, and they do here, because the
        // action context is a member of the derived class and is destroyed before the base class
        // members.
        return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), library());
    }
    VKTActionResultPtr perform(const std::shared_ptr<VKTCreateContentHandleFromDataAction> &action,
                               bool cancelled = false)
    {
        actionContext.setLibraryContext(libraryContext());
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        // The flag has to be set before the block starts, so that the action meets an already
        // cancelled monitor. The block must have run by the time performBlock() returns, since the
        // result is read right after it.
        monitor.setCancelled(cancelled);
        monitor.performBlock([&] { result = actionContext.performAction(action); });
        return result;
    }
    VKTActionContext actionContext;
};

TEST_F(ContentHandleFromData, SameBytesAndSubContentsGiveTheSameHandle)
{
    // The middle field is left empty and "picture" is no PNG data, so the public.png type checked
    // below has to come from the extension.
    const QList<VKTSubContentInfo> images = { { u"png"_s, {}, "picture" } };
    auto first = std::make_shared<VKTCreateContentHandleFromDataAction>("<p>memo</p>", u"html"_s,
                                                                        u"public.html"_s, images);
    // The bytes match but the extension and type do not. The main content is found by its bytes,
    // so the handle is the same and keeps "html".
    auto second = std::make_shared<VKTCreateContentHandleFromDataAction>("<p>memo</p>", u"qhtml"_s,
                                                                         u"public.data"_s, images);
    ASSERT_TRUE(perform(first)->isSuccess());
    ASSERT_TRUE(perform(second)->isSuccess());
    ASSERT_TRUE(first->contentHandle());
    EXPECT_EQ(second->contentHandle(), first->contentHandle());
    VKTContentHandle *handle = first->contentHandle();
    EXPECT_FALSE(handle->convertedValue());
    EXPECT_TRUE(handle->conversionIsTransparentValue());
    EXPECT_EQ(handle->mainContent()->extension(), u"html"_s);
    ASSERT_EQ(handle->subContents().size(), 1);
    EXPECT_EQ(handle->subContents().first()->type(), u"public.png"_s);
    EXPECT_EQ(actionContext.undoActionName(), u"Add Files to Library"_s);

    ASSERT_FALSE(actionContext.finishSuccessfully(true)->hasNotCompleted());
    // Finishing with success must leave the handle in place, as callers read it from the action
    // afterwards.
    EXPECT_EQ(first->contentHandle(), handle);
}

TEST_F(ContentHandleFromData, GivenSubContentsWinOverInfosAndNoInfosIsNoSubContents)
{
    VKTContent *image
        = VKTContentAction::createContentWithData("image", u"public.png"_s, u"png"_s, library());
    auto withContents = std::make_shared<VKTCreateContentHandleFromDataAction>(
        "text", u"txt"_s, u"public.plain-text"_s, QList<VKTContent *> { image });
    // The list type is spelled out to choose the constructor that takes infos. An empty list there
    // must give the same handle as the constructor without any sub contents.
    auto emptyInfos = std::make_shared<VKTCreateContentHandleFromDataAction>(
        "text", u"txt"_s, u"public.plain-text"_s, QList<VKTSubContentInfo> {});
    auto none = std::make_shared<VKTCreateContentHandleFromDataAction>("text", u"txt"_s,
                                                                       u"public.plain-text"_s);
    ASSERT_TRUE(perform(withContents)->isSuccess());
    ASSERT_TRUE(perform(emptyInfos)->isSuccess());
    ASSERT_TRUE(perform(none)->isSuccess());
    EXPECT_EQ(withContents->contentHandle()->subContents(), QList<VKTContent *> { image });
    // The main bytes are the same, so only the image separates these two handles.
    EXPECT_NE(emptyInfos->contentHandle(), withContents->contentHandle());
    EXPECT_EQ(none->contentHandle(), emptyInfos->contentHandle());
}

TEST_F(ContentHandleFromData, CancelledBeforeTheStartStoresNothing)
{
    auto action = std::make_shared<VKTCreateContentHandleFromDataAction>("text", u"txt"_s,
                                                                         u"public.plain-text"_s);
    // The action was never started, so beside the cancelled result there must be no handle, no
    // file and no pending change.
    EXPECT_TRUE(perform(action, true)->isCancelled());
    EXPECT_FALSE(action->contentHandle());
    EXPECT_TRUE(contentFiles().isEmpty());
    EXPECT_FALSE(library()->hasChanges());
}

TEST_F(ContentHandleFromData, AnUnsuccessfulRunFinishesWithoutAHandle)
{
    auto action = std::make_shared<VKTCreateContentHandleFromDataAction>("text", u"txt"_s,
                                                                         u"public.plain-text"_s);
    ASSERT_TRUE(perform(action)->isSuccess());
    // The run itself succeeded and produced a handle. Finishing it with false must drop that
    // handle and report an unchanged result, so a caller cannot pick up a handle from a run that
    // did not count.
    EXPECT_TRUE(action->finishSuccessfully(false, actionContext)->isUnchanged());
    EXPECT_FALSE(action->contentHandle());
}

} // namespace
