// Robust removal: the plain removal and an item already gone; an item that cannot be removed
// but moved, as a table of the "DELETABLE(n)-" names already taken; an item that can be neither
// removed nor moved (the answer, which error comes back, the diagnosis lines); the diagnosis of
// a folder in its order; and the process sets (an open file of our own, a non-file URL, the
// empty path). Removal failures come through the removal seam: the tests run as a user whom
// permissions do not stop.

#include "Library/NSFileManager+VKTDebug.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/Volume.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
using VKTDebug::Detail::RemovalOperations;
using VKTDebug::Detail::ScopedRemovalOperations;

namespace {

// The file is closed, and its bytes flushed, when the QFile goes out of scope. A failed open ends
// only this helper; the calling test goes on.
void writeRemovalFixture(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the order in which the lines were logged, which several tests check, and drops their
// levels.
QStringList removalMessages(const Platform::CapturingDiagnosticsSink &sink)
{
    QStringList messages;
    for (const auto &line : sink.lines())
        messages.append(line.message);
    return messages;
}

// Filters by prefix and keeps the order, so a test can count one kind of line without depending on
// attribute values or process lists.
QStringList messagesStartingWith(const QStringList &messages, const QString &prefix)
{
    QStringList matching;
    for (const QString &message : messages)
        if (message.startsWith(prefix))
            matching.append(message);
    return matching;
}

// A removal that always fails (errno EBUSY, the attempt number under "Attempt") and counts
// its calls.
RemovalOperations failingRemoval(int *attempts)
{
    RemovalOperations operations;
    // Only the removal is replaced; the move stays as it is unless a test sets it too. The counter
    // is captured as a pointer, so it must outlive the operations.
    operations.remove = [attempts](const QString &path, Platform::Error *error) {
        ++*attempts;
        Platform::Error failure = FS::fileError(EBUSY, path, FS::Access::Write);
        // The details are changed in a copy, so a new error with the same domain and code is built
        // around them. The attempt number lets a test tell which of several equal failures came
        // back.
        QVariantMap info = failure.userInfo();
        info.insert(u"Attempt"_s, *attempts);
        Platform::setError(error, Platform::Error(failure.domain(), failure.code(), info));
        return false;
    };
    return operations;
}

// Gives each test its own folder and a sink for the diagnostic lines. The tests put items into the
// folder, remove or describe them, and read both the disk and the sink.
class RobustRemoval : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    Platform::CapturingDiagnosticsSink sink;

    QString path(const QString &name) const { return folder.path() + u'/' + name; }

    // A folder "Store" with a file and a nested folder.
    QString makeStoreFolder()
    {
        // The tree has four items: Store, Inner, Library.sqlite and Inner/Note.txt. The line
        // counts in the diagnosis tests rest on this number, so a further file here changes them.
        const QString store = path(u"Store"_s);
        EXPECT_TRUE(FS::ensureDirectory(store + u"/Inner"_s));
        writeRemovalFixture(store + u"/Library.sqlite"_s);
        writeRemovalFixture(store + u"/Inner/Note.txt"_s);
        return store;
    }
};

TEST_F(RobustRemoval, RemovesFolderWithContents)
{
    const QString store = makeStoreFolder();
    Platform::Error error;
    EXPECT_TRUE(VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(store), &error));
    EXPECT_FALSE(FS::exists(store));
    EXPECT_TRUE(error.isNull());
    // A removal that works at the first attempt logs nothing.
    EXPECT_TRUE(sink.lines().isEmpty());
}

TEST_F(RobustRemoval, MissingItemCountsAsRemoved)
{
    const QUrl url = QUrl::fromLocalFile(path(u"Nothing"_s));
    EXPECT_TRUE(VKTDebug::vkt_removeItemAtURL(url));
    const QStringList messages = removalMessages(sink);
    // Two lines and no more: one failed attempt, then the finding that the item is gone. A missing
    // item is thus not tried three times like one that stays in place.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(u"File could not removed at URL "_s + url.toString()));
    EXPECT_EQ(messages[1], u"File already removed at URL "_s + url.toString());
    for (const auto &line : sink.lines())
        EXPECT_EQ(line.level, Platform::LogLevel::Warning);
}

TEST_F(RobustRemoval, NonFileURLIsRefused)
{
    Platform::Error error;
    // Reported as an error, and not counted as already removed as a missing file would be.
    EXPECT_FALSE(VKTDebug::vkt_removeItemAtURL(QUrl(u"https://example.org/x"_s), &error));
    EXPECT_EQ(error.code(), 518);
}

// One state of the folder and the name that the item must get in it.
struct DeletableNameCase
{
    const char *name;
    QStringList taken; // names already in the folder
    QString expected;
};

class RemovalMovesAside : public RobustRemoval,
                          public ::testing::WithParamInterface<DeletableNameCase>
{
};

TEST_P(RemovalMovesAside, UnderFirstFreeName)
{
    const QString store = makeStoreFolder();
    // The taken names are plain files while the store is a folder. That is how the check further
    // down can tell that none of them was replaced by the moved store.
    for (const QString &taken : GetParam().taken)
        writeRemovalFixture(path(taken));
    int attempts = 0;
    ScopedRemovalOperations seam(failingRemoval(&attempts));

    Platform::Error error;
    // True although nothing was deleted: the item is out of its place under another name, and that
    // counts as success.
    EXPECT_TRUE(VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(store), &error));
    // The removal is tried three times before the item is moved.
    EXPECT_EQ(attempts, 3);
    EXPECT_FALSE(FS::exists(store));
    EXPECT_TRUE(FS::exists(path(GetParam().expected) + u"/Inner/Note.txt"_s));
    for (const QString &taken : GetParam().taken)
        EXPECT_FALSE(FS::isDirectory(path(taken))) << taken.toStdString();

    const QStringList messages = removalMessages(sink);
    EXPECT_EQ(messagesStartingWith(messages, u"File could not removed at URL"_s).size(), 3);
    // There is exactly one rename line, for the free name. With DELETABLE(1)-Store taken, the only
    // line names DELETABLE(2)-Store, so taken names are passed over without a try.
    EXPECT_EQ(messagesStartingWith(messages, u"Try to rename at URL "_s),
              QStringList { u"Try to rename at URL "_s + QUrl::fromLocalFile(store).toString()
                            + u" to "_s
                            + QUrl::fromLocalFile(path(GetParam().expected)).toString() });
    EXPECT_TRUE(messagesStartingWith(messages, u"File could not rename"_s).isEmpty());
}

// The count starts at 1 for each item name and stops at the first gap. In the last case
// DELETABLE(1)-Other belongs to another item and DELETABLE(2)-Store is taken, but 1 is still free
// for Store.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalMovesAside,
    ::testing::Values(DeletableNameCase { "NoneTaken", {}, u"DELETABLE(1)-Store"_s },
                      DeletableNameCase {
                          "FirstTaken", { u"DELETABLE(1)-Store"_s }, u"DELETABLE(2)-Store"_s },
                      DeletableNameCase { "OtherItemsNamesIgnored",
                                          { u"DELETABLE(1)-Other"_s, u"DELETABLE(2)-Store"_s },
                                          u"DELETABLE(1)-Store"_s }),
    [](const ::testing::TestParamInfo<DeletableNameCase> &info) { return info.param.name; });

TEST_F(RobustRemoval, NeitherRemovedNorMovedAnswersLastRemovalError)
{
    const QString store = makeStoreFolder();
    int attempts = 0;
    RemovalOperations operations = failingRemoval(&attempts);
    // Fails with EACCES where the removal fails with EBUSY, so the code of the returned error
    // shows which of the two operations it came from.
    operations.move = [](const QString &source, const QString &, Platform::Error *error) {
        Platform::setError(error, FS::fileError(EACCES, source, FS::Access::Write));
        return false;
    };
    ScopedRemovalOperations seam(operations);

    Platform::Error error;
    EXPECT_FALSE(VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(store), &error));
    // The error is that of the third and last removal; neither the first attempt nor the failed
    // move replaces it.
    EXPECT_EQ(error.userInfoValue(u"Attempt"_s).toInt(), 3);
    EXPECT_EQ(FS::posixCode(error), EBUSY);
    EXPECT_TRUE(FS::exists(store + u"/Inner/Note.txt"_s));
    EXPECT_FALSE(FS::exists(path(u"DELETABLE(1)-Store"_s)));

    const QStringList messages = removalMessages(sink);
    // The diagnosis is printed once, after the attempts, and not once for each: three rounds over
    // four items would give 12 lines.
    const QStringList attributeLines = messagesStartingWith(messages, u"Attributes of file "_s);
    // The three items below the folder and the folder itself.
    EXPECT_EQ(attributeLines.size(), 4) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messagesStartingWith(messages, u"Current Process: "_s).size(), 4);
    EXPECT_EQ(messagesStartingWith(messages, u"File could not rename at URL "_s).size(), 1);
    // The failed rename is reported after the whole diagnosis, so it closes the log.
    EXPECT_TRUE(messages.last().startsWith(u"File could not rename at URL "_s));

    // The error out-parameter may be absent.
    attempts = 0;
    EXPECT_FALSE(VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(store)));
    EXPECT_EQ(attempts, 3);
}

TEST_F(RobustRemoval, DiagnosisListsInnermostItemsFirst)
{
    const QString store = makeStoreFolder();
    VKTDebug::printDescriptionOfURL(QUrl::fromLocalFile(store));
    const QStringList attributeLines
        = messagesStartingWith(removalMessages(sink), u"Attributes of file "_s);
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(attributeLines.size(), 4);
    // The breadth-first listing "Store", "Inner", "Library.sqlite", "Inner/Note.txt", reversed.
    EXPECT_TRUE(attributeLines[0].startsWith(u"Attributes of file Note.txt: {"_s));
    // Inner items come before the folder that holds them, and each line carries only the last part
    // of the path. Library.sqlite precedes Inner because the reversal also turns round the order
    // among siblings.
    EXPECT_TRUE(attributeLines[1].startsWith(u"Attributes of file Library.sqlite: {"_s));
    EXPECT_TRUE(attributeLines[2].startsWith(u"Attributes of file Inner: {"_s));
    EXPECT_TRUE(attributeLines[3].startsWith(u"Attributes of file Store: {"_s));
}

TEST_F(RobustRemoval, DiagnosisOfFileAndOfMissingItem)
{
    const QString file = path(u"Lock.plist"_s);
    writeRemovalFixture(file);
    VKTDebug::printDescriptionOfURL(QUrl::fromLocalFile(file));
    QStringList messages = removalMessages(sink);
    // Only a lower bound, as the number of lines between the second and the last is not fixed. The
    // test therefore looks at the first two and the last.
    ASSERT_GE(messages.size(), 3);
    // A single file is described without its name, unlike the items of a folder, whose lines read
    // "Attributes of file Note.txt: {".
    EXPECT_TRUE(messages[0].startsWith(u"Attributes of file: {"_s));
    EXPECT_TRUE(messages[1].startsWith(u"File accessed by processes: "_s));
    EXPECT_TRUE(messages.last().startsWith(u"Current Process: "_s));
    EXPECT_TRUE(messages.last().contains(u"(pid=%1, "_s.arg(FS::currentProcessId())));

    // Emptied so that the count below covers the missing item alone.
    sink.clear();
    VKTDebug::printDescriptionOfURL(QUrl::fromLocalFile(path(u"Gone"_s)));
    messages = removalMessages(sink);
    // A missing item gets this one line, with no process lines after it.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"Could not retrieve properties at URL "_s));
}

// The library's own folders: below the root, with no link on the way. The root is
// "library" reached through the link "via"; "Data" holds a real folder, a link to a folder
// outside, a link to a folder inside, and a file.
TEST(OwnFolder, OnlyFoldersReachedWithoutALinkBelowTheRootQualify)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    // The first path also creates library, Data and Contents on the way.
    for (const QString &folder : { u"/library/Data/Contents/Deep"_s, u"/outside"_s })
        ASSERT_TRUE(FS::ensureDirectory(base + folder));
    // The root handed to the check goes through this link and still qualifies: links count only
    // below the root, not in the root's own path.
    ASSERT_TRUE(FS::createSymbolicLink(base + u"/via"_s, base + u"/library"_s));
    ASSERT_TRUE(FS::createSymbolicLink(base + u"/library/Data/Caches"_s, base + u"/outside"_s));
    // Leads to a folder inside the library, yet it is refused like the link to the outside; what
    // matters is the link on the way, not where it ends.
    ASSERT_TRUE(FS::createSymbolicLink(base + u"/library/Data/Inner"_s,
                                       base + u"/library/Data/Contents"_s));
    ASSERT_TRUE(FS::writeDataAtomically("x", base + u"/library/Data/File"_s));
    const QString root = base + u"/via"_s;
    // The empty entry is the root itself. A folder that does not exist yet qualifies, an existing
    // plain file does not, and "/../outside" begins with the root's path but climbs out of it.
    const struct
    {
        const char *folder;
        bool own;
    } cases[] = {
        { "", true },
        { "/Data", true },
        { "/Data/Contents/Deep", true },
        { "/Data/Missing/Deeper", true },
        { "/Data/Caches", false },
        { "/Data/Caches/Below", false },
        { "/Data/Inner", false },
        { "/Data/Inner/Deep", false },
        { "/Data/File", false },
        { "/../outside", false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VKTDebug::vkt_isOwnFolder(root + QString::fromUtf8(c.folder), root), c.own)
            << c.folder;
    }
    // A real folder reached without a link, refused because it does not lie below the root.
    EXPECT_FALSE(VKTDebug::vkt_isOwnFolder(base + u"/outside"_s, root));
}

TEST(ProcessesAccessingItem, FindsOwnOpenFileAndRefusesOtherURLs)
{
    QTemporaryDir folder;
    const QString file = folder.path() + u"/Open.txt"_s;
    writeRemovalFixture(file);
    // The fixture helper has closed its own handle, so this one is what makes the test process a
    // user of the file. It has to stay open until the query is done.
    QFile held(file);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));

    // The optional keeps two answers apart: a set, possibly empty, for a file that could be asked
    // about, and no value for a URL that is not a file.
    const std::optional<QSet<qint64>> pids
        = VKTDebug::pidsAccessingItemAtURL(QUrl::fromLocalFile(file));
    ASSERT_TRUE(pids.has_value());
    EXPECT_TRUE(pids->contains(FS::currentProcessId()));

    EXPECT_FALSE(VKTDebug::pidsAccessingItemAtURL(QUrl(u"https://example.org/a"_s)).has_value());
    // An empty path is a broken precondition and raises an assertion, whose text is compared here,
    // while the non-file URL above is simply answered without a value.
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTDebug::pidsAccessingItemAtPath(QString()); }),
              u"Invalid parameter not satisfying: path && [path length]"_s);
}

} // namespace
