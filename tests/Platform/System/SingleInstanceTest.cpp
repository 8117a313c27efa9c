// The single-instance lock: a second holder in the same folder is refused while the first lives
// and takes the lock once it is released; a lock left by a process that is gone is stale and
// taken over, one held by a live process is not; identifiers cannot name another folder; the
// runtime folder is preferred to the temporary one when it is the user's own, and otherwise the
// lock lives in a private folder of the user's under the temporary one; a lock that cannot be
// made, and what another user places in the temporary folder, is not another instance's.
// The holder's socket: files forwarded by a second instance reach the holder's handler (only
// absolute paths of existing items, cleaned) once acknowledged; malformed messages, peers that
// close early and peers of another user have no effect and leave the listener serving; floods
// of connections and of large messages are bounded, and senders beyond the bounds wait their turn
// instead of being dropped; a listener of another user gets no file
// name; without a listener, or with one that never answers, delivery fails within its bound; the
// socket goes with the lock, and a socket file left behind is removed only when a stale lock is
// taken over.

#include "Platform/System/SingleInstance.h"

#include "Platform/System/SingleInstanceMessage.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString folder() const { return m_folder.path(); }

    // Rewrites the recorded process id of the lock file at \a path.
    static void recordProcessID(const QString &path, qint64 pid)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        ASSERT_FALSE(lines.isEmpty());
        lines[0] = QByteArray::number(pid);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n'));
    }
    // A lock of this identifier whose file names \a pid as its holder (the lock itself released).
    void leaveLockOf(const QString &identifier, qint64 pid)
    {
        Platform::SingleInstance first(identifier, folder());
        ASSERT_TRUE(first.tryLock());
        const QString path = first.lockFilePath();
        const QByteArray bytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        first.unlock();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        recordProcessID(path, pid);
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(SingleInstanceTest, ASecondHolderWaitsForTheFirst)
{
    auto first = std::make_unique<Platform::SingleInstance>(u"org.example.App"_s, folder());
    Platform::SingleInstance second(u"org.example.App"_s, folder());

    ASSERT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock());
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.otherProcessID(), qint64(::getpid()));

    first.reset();
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(second.isLocked());
}

TEST_F(SingleInstanceTest, OtherIdentifiersDoNotMeet)
{
    Platform::SingleInstance first(u"org.example.App"_s, folder());
    Platform::SingleInstance other(u"org.example.Other"_s, folder());
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(other.tryLock());
}

TEST_F(SingleInstanceTest, ALockOfAProcessThatIsGoneIsTakenOver)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    leaveLockOf(u"org.example.App"_s, child);

    Platform::SingleInstance instance(u"org.example.App"_s, folder());
    EXPECT_FALSE(instance.isHeldByRunningProcess());
    EXPECT_TRUE(instance.tryLock());
    // Our own lock is no other instance's either.
    EXPECT_FALSE(Platform::SingleInstance(u"org.example.App"_s, folder()).isHeldByRunningProcess());
}

TEST_F(SingleInstanceTest, ALockOfALiveProcessIsRefused)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    leaveLockOf(u"org.example.App"_s, child);

    Platform::SingleInstance instance(u"org.example.App"_s, folder());
    const bool runningBefore = instance.isHeldByRunningProcess();
    const bool locked = instance.tryLock();
    const qint64 holder = instance.otherProcessID();
    const bool held = instance.heldByAnotherProcess();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_TRUE(runningBefore);
    EXPECT_FALSE(locked);
    EXPECT_TRUE(held);
    EXPECT_EQ(holder, qint64(child));
    EXPECT_TRUE(instance.tryLock());
}

// A lock that cannot be made is told apart from one another process holds: only the latter
// means another instance runs.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeIsNotAnotherInstance)
{
    Platform::SingleInstance instance(u"org.example.App"_s, folder() + u"/missing/folder"_s);
    EXPECT_FALSE(instance.tryLock());
    EXPECT_FALSE(instance.heldByAnotherProcess());
    EXPECT_EQ(instance.otherProcessID(), 0);

    Platform::SingleInstance first(u"org.example.App"_s, folder());
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(first.heldByAnotherProcess());
}

TEST_F(SingleInstanceTest, IdentifiersNameNoOtherFolder)
{
    const Platform::SingleInstance instance(u"../evil/name"_s, folder());
    EXPECT_EQ(QFileInfo(instance.lockFilePath()).absolutePath(), QDir(folder()).absolutePath());
    EXPECT_FALSE(QFileInfo(instance.lockFilePath()).fileName().startsWith(u'.'));
}

// Sets an environment variable (or removes it, for an empty value) for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QString &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_saved(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_saved;
};

constexpr uid_t otherUser = 65534;

QString privateTemporaryFolder()
{
    return QDir(QDir::tempPath()).filePath(u"tavrel-runtime-%1"_s.arg(::geteuid()));
}

// The runtime folder is taken only when it is a folder of this user that no one else may write
// to; otherwise the lock goes to the user's private folder under the temporary folder.
TEST_F(SingleInstanceTest, TheRuntimeFolderComesFirstWhenItIsTheUsersOwn)
{
    ASSERT_TRUE(QDir(folder()).mkdir(u"open"_s));
    ASSERT_EQ(::chmod(QFile::encodeName(folder() + u"/open"_s).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(folder(), folder() + u"/link"_s));
    ASSERT_TRUE(QDir(folder()).mkdir(u"others"_s));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(
            ::chown(QFile::encodeName(folder() + u"/others"_s).constData(), otherUser, otherUser),
            0);
    }
    struct Case
    {
        QString runtime;
        QString expected;
    };
    const QList<Case> cases {
        { folder(), QDir::cleanPath(folder()) },
        { folder() + u"/missing"_s, privateTemporaryFolder() },
        { folder() + u"/open"_s, privateTemporaryFolder() },
        { folder() + u"/link"_s, privateTemporaryFolder() },
        { {}, privateTemporaryFolder() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runtime.toStdString());
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(Platform::SingleInstance::defaultFolder(), c.expected);
    }
    if (root) {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder() + u"/others"_s);
        EXPECT_EQ(Platform::SingleInstance::defaultFolder(), privateTemporaryFolder());
    }
}

// Without a runtime folder the lock lives in a folder of the user's own under the shared
// temporary folder, made mode 0700, and two instances meet there.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheLockLivesInAPrivateFolder)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 01777), 0);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", {});
    ScopedEnvironment temporary("TMPDIR", folder());
    Platform::SingleInstance first(u"org.example.App"_s);
    Platform::SingleInstance second(u"org.example.App"_s);
    ASSERT_TRUE(first.tryLock());
    const QString lockFolder = QFileInfo(first.lockFilePath()).absolutePath();
    EXPECT_EQ(lockFolder, QDir(folder()).filePath(u"tavrel-runtime-%1"_s.arg(::geteuid())));
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(lockFolder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.heldByAnotherProcess());
    EXPECT_EQ(second.otherProcessID(), qint64(::getpid()));
}

// What someone else leaves in the shared temporary folder, or a lock file that is not this
// user's, never counts as an instance of this user: a start goes on (with the lock, or without
// one when its folder cannot be trusted), and nothing placed is written to.
struct ForeignItemCase
{
    const char *name;
    bool needsSuperuser; // to make items of another user
    // Places the items; the temporary folder, the lock file's name at the folder given, the
    // contents of a lock naming a live process. Returns the folder to give the instance (empty:
    // the default one).
    QString (*place)(const QString &temporary, const QString &lockName, const QByteArray &live);
    bool takesTheLock;
};

void PrintTo(const ForeignItemCase &c, std::ostream *os)
{
    *os << c.name;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void giveToOtherUser(const QString &path)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), otherUser, otherUser), 0);
}

// A folder of another user under the temporary folder, holding a lock of a live process.
QString otherUsersFolderWithALiveLock(const QString &temporary, const QString &lockName,
                                      const QByteArray &live)
{
    const QString planted = temporary + u"/planted"_s;
    QDir().mkpath(planted);
    writeBytes(planted + u'/' + lockName, live);
    giveToOtherUser(planted + u'/' + lockName);
    giveToOtherUser(planted);
    return planted;
}

class SingleInstanceForeignItems : public SingleInstanceTest,
                                   public ::testing::WithParamInterface<ForeignItemCase>
{
};

TEST_P(SingleInstanceForeignItems, AreNoInstanceOfThisUser)
{
    const ForeignItemCase &c = GetParam();
    if (c.needsSuperuser && ::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make items of another user";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    leaveLockOf(u"org.example.App"_s, child);
    const QByteArray live = [&] {
        QFile file(folder() + u"/org.example.App.instance.lock"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QFile::remove(folder() + u"/org.example.App.instance.lock"_s);

    const QString temporary = folder() + u"/tmp"_s;
    ASSERT_TRUE(QDir().mkpath(temporary));
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", {});
    ScopedEnvironment temporaryFolder("TMPDIR", temporary);
    const QString given = c.place(temporary, u"org.example.App.instance.lock"_s, live);
    const auto snapshot = [&] {
        QStringList items;
        QDirIterator it(temporary,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            items << it.filePath() + u' ' + QString::number(it.fileInfo().size());
        }
        items.sort();
        return items;
    };
    const QStringList before = snapshot();

    Platform::SingleInstance instance(u"org.example.App"_s, given);
    const bool running = instance.isHeldByRunningProcess();
    const bool locked = instance.tryLock();
    const bool held = instance.heldByAnotherProcess();
    const qint64 holder = instance.otherProcessID();
    const QStringList after = snapshot();
    instance.unlock();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_FALSE(running);
    EXPECT_EQ(locked, c.takesTheLock);
    EXPECT_FALSE(held);
    EXPECT_EQ(holder, 0);
    if (!locked) {
        EXPECT_EQ(after, before) << "an item someone else placed was written to";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, SingleInstanceForeignItems,
    testing::Values(
        // The name the lock had in the shared temporary folder, taken by another user.
        ForeignItemCase { "ALockAtTheSharedName", true,
                          [](const QString &temporary, const QString &, const QByteArray &live) {
                              const QString path = temporary
                                  + u"/org.example.App-%1.instance.lock"_s.arg(::geteuid());
                              writeBytes(path, live);
                              giveToOtherUser(path);
                              return QString();
                          },
                          true },
        ForeignItemCase {
            "AFolderOfAnotherUserAtThePrivateName", true,
            [](const QString &temporary, const QString &lockName, const QByteArray &live) {
                const QString planted = otherUsersFolderWithALiveLock(temporary, lockName, live);
                EXPECT_TRUE(QFile::rename(planted, privateTemporaryFolder()));
                return QString();
            },
            false },
        ForeignItemCase {
            "ALinkAtThePrivateName", true,
            [](const QString &temporary, const QString &lockName, const QByteArray &live) {
                const QString planted = otherUsersFolderWithALiveLock(temporary, lockName, live);
                EXPECT_TRUE(QFile::link(planted, privateTemporaryFolder()));
                giveToOtherUser(privateTemporaryFolder());
                return QString();
            },
            false },
        ForeignItemCase {
            "APrivateFolderOthersMayWriteTo", false,
            [](const QString &, const QString &lockName, const QByteArray &live) {
                EXPECT_TRUE(QDir().mkpath(privateTemporaryFolder()));
                EXPECT_EQ(::chmod(QFile::encodeName(privateTemporaryFolder()).constData(), 0777),
                          0);
                writeBytes(privateTemporaryFolder() + u'/' + lockName, live);
                return QString();
            },
            false },
        // In a folder of the user's own: a lock file that is a link to a live lock elsewhere,
        // and one of another user.
        ForeignItemCase {
            "ALinkAsTheLockFile", false,
            [](const QString &temporary, const QString &lockName, const QByteArray &live) {
                const QString own = temporary + u"/own"_s;
                EXPECT_TRUE(QDir().mkpath(own));
                ::chmod(QFile::encodeName(own).constData(), 0700);
                writeBytes(temporary + u"/live.lock"_s, live);
                EXPECT_TRUE(QFile::link(temporary + u"/live.lock"_s, own + u'/' + lockName));
                return own;
            },
            false },
        ForeignItemCase {
            "ALockFileOfAnotherUser", true,
            [](const QString &temporary, const QString &lockName, const QByteArray &live) {
                const QString own = temporary + u"/own"_s;
                EXPECT_TRUE(QDir().mkpath(own));
                ::chmod(QFile::encodeName(own).constData(), 0700);
                writeBytes(own + u'/' + lockName, live);
                giveToOtherUser(own + u'/' + lockName);
                return own;
            },
            false }),
    [](const auto &info) { return std::string(info.param.name); });

// --- The holder's socket ---

class SingleInstanceChannelTest : public SingleInstanceTest
{
protected:
    void SetUp() override
    {
        SingleInstanceTest::SetUp();
        holder = std::make_unique<Platform::SingleInstance>(u"org.example.App"_s, folder());
        ASSERT_TRUE(holder->tryLock());
        ASSERT_TRUE(holder->startListening(
            [this](const QStringList &paths) { received.append(paths); }, [this] { ++reopened; }));
        ASSERT_FALSE(second.tryLock());
    }

    // Asks for a reopen from another thread while this one serves.
    bool forwardReopen()
    {
        std::future<bool> delivery
            = std::async(std::launch::async, [this] { return second.forwardReopen(); });
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(10)));
        return delivery.get();
    }

    // Forwards \a paths from another thread (the call blocks) while this one serves.
    bool forward(const QStringList &paths,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::future<bool> delivery = std::async(std::launch::async, [this, paths, timeout] {
            return second.forwardFiles(paths, timeout);
        });
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            timeout + std::chrono::seconds(5)));
        return delivery.get();
    }

    // A file forwarded after whatever a test did: had that reached the handler, it would have
    // come first.
    void expectOnlyTheNextForwardArrives()
    {
        const QString study = makeFile(u"Study.hprx"_s);
        EXPECT_TRUE(forward({ study }));
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, (QList<QStringList> { { study } }));
    }

    QString makeFile(const QString &name) const
    {
        const QString path = folder() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    std::unique_ptr<Platform::SingleInstance> holder;
    Platform::SingleInstance second { u"org.example.App"_s, folder() };
    QList<QStringList> received;
    int reopened = 0;
};

TEST_F(SingleInstanceChannelTest, ForwardedFilesReachTheHolderOnceAcknowledged)
{
    const QString study = makeFile(u"Study.hprx"_s);
    ASSERT_TRUE(QDir(folder()).mkdir(u"Work.tavrellibrary"_s));
    const QString library = folder() + u"/Work.tavrellibrary"_s;
    const QString unclean = folder() + u"/sub/../Study.hprx"_s;

    EXPECT_TRUE(forward({ study, library + u'/', u"relative/Study.hprx"_s,
                          folder() + u"/missing.hprx"_s, unclean }));
    // Handed over on a later pass, after the acknowledgement.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, (QList<QStringList> { { study, library, study } }));
}

TEST_F(SingleInstanceChannelTest, FilesThatAreAllGoneAreNotDelivered)
{
    EXPECT_FALSE(forward({ folder() + u"/missing.hprx"_s }));
    EXPECT_FALSE(forward({ u"relative.hprx"_s }));
    expectOnlyTheNextForwardArrives();
}

// A start without files asks the holder to come back: the request reaches it once, on a later
// pass, and carries no files. A holder that takes no reopen requests answers that it did not,
// so the sender shows its alert, and files still reach it.
TEST_F(SingleInstanceChannelTest, AReopenReachesTheHolderOnceAcknowledged)
{
    EXPECT_TRUE(forwardReopen());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return reopened > 0; }));
    EXPECT_TRUE(received.isEmpty());
    expectOnlyTheNextForwardArrives();
    EXPECT_EQ(reopened, 1);
}

TEST_F(SingleInstanceChannelTest, AHolderWithoutAReopenHandlerRefusesTheRequest)
{
    holder.reset();
    holder = std::make_unique<Platform::SingleInstance>(u"org.example.App"_s, folder());
    ASSERT_TRUE(holder->tryLock());
    ASSERT_TRUE(
        holder->startListening([this](const QStringList &paths) { received.append(paths); }));
    EXPECT_FALSE(forwardReopen());
    expectOnlyTheNextForwardArrives();
    EXPECT_EQ(reopened, 0);
}

// A holder that takes reopen requests only: files are answered as not taken, so the sender
// keeps them and shows its alert instead of reporting them handed over.
TEST_F(SingleInstanceChannelTest, AHolderWithoutAFilesHandlerRefusesFiles)
{
    holder.reset();
    holder = std::make_unique<Platform::SingleInstance>(u"org.example.App"_s, folder());
    ASSERT_TRUE(holder->tryLock());
    ASSERT_TRUE(holder->startListening({}, [this] { ++reopened; }));
    EXPECT_FALSE(forward({ makeFile(u"Study.hprx"_s) }));
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(forwardReopen());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return reopened == 1; }));
}

struct BadPeerCase
{
    const char *name;
    QByteArray bytes;
    // Whether the listener ends the connection itself; otherwise the peer closes early.
    bool droppedByTheListener;
};

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray framed(const QByteArray &body)
{
    return bigEndian(quint32(body.size())) + body;
}

class SingleInstanceBadPeer : public SingleInstanceChannelTest,
                              public ::testing::WithParamInterface<BadPeerCase>
{
};

// A peer that sends garbage or closes early has no effect, and the listener serves the next
// sender as before.
TEST_P(SingleInstanceBadPeer, HasNoEffectAndTheListenerGoesOn)
{
    const BadPeerCase &c = GetParam();
    {
        QLocalSocket peer;
        peer.connectToServer(holder->socketPath());
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return peer.state() == QLocalSocket::ConnectedState; }));
        peer.write(c.bytes);
        if (c.droppedByTheListener) {
            EXPECT_TRUE(TavrelTest::processEventsUntil(
                [&] { return peer.state() == QLocalSocket::UnconnectedState; }));
            EXPECT_FALSE(Platform::SingleInstanceMessage::decode(peer.readAll()));
        } else {
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return peer.bytesToWrite() == 0; }));
            peer.disconnectFromServer();
        }
    }
    expectOnlyTheNextForwardArrives();
}

const QByteArray validOpenFiles = Platform::SingleInstanceMessage::encodeOpenFiles({ u"/tmp"_s });

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceBadPeer,
    testing::Values(BadPeerCase { "Garbage", QByteArray("\x7f\x45\x4c\x46garbage", 11), true },
                    BadPeerCase { "OversizedLength", bigEndian(0x7FFFFFFF), true },
                    BadPeerCase {
                        "OtherVersion",
                        framed(QByteArray("\x09\x01", 2) + bigEndian(1) + bigEndian(2) + "/a"),
                        true },
                    BadPeerCase { "NotUTF8",
                                  framed(QByteArray("\x01\x01", 2) + bigEndian(1) + bigEndian(2)
                                         + QByteArray("/\xff", 2)),
                                  true },
                    BadPeerCase { "AnAcknowledgement",
                                  Platform::SingleInstanceMessage::encodeAcknowledgement(1), true },
                    BadPeerCase { "ClosesBeforeTheEnd", validOpenFiles.chopped(3), false },
                    BadPeerCase { "ClosesAfterThePrefix", validOpenFiles.first(4), false },
                    BadPeerCase { "ClosesWithoutAWord", QByteArray(), false }),
    [](const auto &info) { return std::string(info.param.name); });

// A flood of connections of the same user, each announcing the largest message and never ending
// it: the listener opens at most maximumConnections of them and holds at most
// maximumBufferedBytes of their messages, so the others' bytes stay with their senders; none is
// dropped for the flood alone, and the next sender is served once the flood is gone. Peers that
// send only the prefix meet the connection bound; peers that send all but the last byte meet the
// byte bound.
struct FloodCase
{
    const char *name;
    int peers;
    qsizetype bodyBytes; // sent after a prefix announcing the largest body
};

void PrintTo(const FloodCase &c, std::ostream *os)
{
    *os << c.name;
}

class SingleInstanceFlood : public SingleInstanceChannelTest,
                            public ::testing::WithParamInterface<FloodCase>
{
};

TEST_P(SingleInstanceFlood, IsBoundedAndTheListenerGoesOn)
{
    const FloodCase &c = GetParam();
    const qsizetype announced = Platform::SingleInstanceMessage::maximumBodyBytes;
    const int byteBound = int(Platform::SingleInstance::maximumBufferedBytes
                              / (Platform::SingleInstanceMessage::lengthPrefixBytes + announced));
    const QByteArray bytes = bigEndian(quint32(announced)) + QByteArray(c.bodyBytes, 'x');
    const auto descriptors = [] {
        return int(QDir(u"/proc/self/fd"_s)
                       .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                       .size());
    };
    const int before = descriptors();
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < c.peers; ++i) {
        peers.push_back(std::make_unique<QLocalSocket>());
        peers.back()->connectToServer(holder->socketPath());
        peers.back()->write(bytes);
    }
    // Connections the listener opened, and peers whose bytes it took whole.
    const auto opened = [&] { return descriptors() - before - c.peers; };
    const auto taken = [&] {
        return int(std::count_if(peers.begin(), peers.end(), [](const auto &peer) {
            return peer->state() == QLocalSocket::ConnectedState && peer->bytesToWrite() == 0;
        }));
    };
    // The server's own queue holds up to three connections beyond the bound.
    const int connectionBound = Platform::SingleInstance::maximumConnections + 3;
    // Well before the listener's own five seconds for a whole message.
    TavrelTest::processEventsUntil(
        [&] { return opened() > connectionBound || (c.bodyBytes > 0 && taken() > byteBound); },
        std::chrono::seconds(2));
    EXPECT_LE(opened(), connectionBound);
    EXPECT_GE(opened(), qMin(c.peers, Platform::SingleInstance::maximumConnections));
    if (c.bodyBytes > 0) {
        EXPECT_EQ(taken(), byteBound) << "of " << c.peers << " peers";
    }
    // None is dropped for the flood alone: the others wait their turn.
    EXPECT_TRUE(std::all_of(peers.begin(), peers.end(), [](const auto &peer) {
        return peer->state() == QLocalSocket::ConnectedState;
    }));
    peers.clear();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    expectOnlyTheNextForwardArrives();
}

INSTANTIATE_TEST_SUITE_P(
    Floods, SingleInstanceFlood,
    testing::Values(FloodCase { "ManyConnections", 40, 0 },
                    FloodCase { "LargeMessages", 20,
                                Platform::SingleInstanceMessage::maximumBodyBytes - 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// Senders beyond the byte bound wait their turn instead of being dropped: several large messages
// at once (many files, each by a long path) while the holder is busy all arrive.
TEST_F(SingleInstanceChannelTest, LargeMessagesAtOnceAllArrive)
{
    constexpr int senders = 8;
    // A path of nearly the largest length, named often enough to fill most of a message.
    QString deep = folder();
    while (deep.size() < Platform::SingleInstanceMessage::maximumPathBytes - 300)
        deep += u'/' + QString(200, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString study = deep + u"/Study.hprx"_s;
    QFile file(study);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QStringList paths(
        int(Platform::SingleInstanceMessage::maximumBodyBytes * 9 / 10 / (study.size() + 4)),
        study);
    ASSERT_FALSE(Platform::SingleInstanceMessage::encodeOpenFiles(paths).isEmpty());
    std::vector<std::future<bool>> deliveries;
    for (int i = 0; i < senders; ++i)
        deliveries.push_back(std::async(std::launch::async, [this, paths] {
            const Platform::SingleInstance sender(u"org.example.App"_s, folder());
            return sender.forwardFiles(paths, std::chrono::seconds(20));
        }));
    // The holder is busy while the senders connect and write.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return std::all_of(deliveries.begin(), deliveries.end(), [](const auto &delivery) {
                return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
        },
        std::chrono::seconds(30)));
    int delivered = 0;
    for (auto &delivery : deliveries)
        delivered += delivery.get() ? 1 : 0;
    EXPECT_EQ(delivered, senders);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return received.size() == senders; }));
    EXPECT_TRUE(std::all_of(received.begin(), received.end(),
                            [&](const QStringList &list) { return list == paths; }));
}

// The listener checks who is at the other end: a process of another user that reaches the socket
// (here the test opens the folder and the socket to everyone) is dropped without an answer.
TEST_F(SingleInstanceChannelTest, APeerOfAnotherUserIsDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to run a peer under another user id";
    const QByteArray socketPath = QFile::encodeName(holder->socketPath());
    for (QString path = folder(); path != u"/"_s && !path.isEmpty();
         path = QFileInfo(path).absolutePath()) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        if ((info.st_mode & S_IXOTH) == 0 && path != folder())
            GTEST_SKIP() << "a folder above the test folder is closed to other users";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(socketPath.constData(), 0666), 0);
    const QByteArray message = Platform::SingleInstanceMessage::encodeOpenFiles({ u"/tmp"_s });
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here. Exit 2: could not become the other user or connect;
        // 0: an answer came; 1: dropped without one.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(2);
        if (::write(fd, message.constData(), size_t(message.size())) != message.size())
            ::_exit(1);
        pollfd wait = { fd, POLLIN, 0 };
        char byte = 0;
        if (::poll(&wait, 1, 5000) == 1 && ::read(fd, &byte, 1) == 1)
            ::_exit(0);
        ::_exit(1);
    }
    int status = -1;
    const bool ended = TavrelTest::processEventsUntil(
        [&] { return ::waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(10));
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "the peer could not reach the socket";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expectOnlyTheNextForwardArrives();
}

// The sender checks the listener too: a socket at the holder's place that a process of another
// user listens on gets no file name.
TEST_F(SingleInstanceTest, AListenerOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to run a listener under another user id";
    for (QString path = QFileInfo(folder()).absolutePath(); path != u"/"_s && !path.isEmpty();
         path = QFileInfo(path).absolutePath()) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        if ((info.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << "a folder above the test folder is closed to other users";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    Platform::SingleInstance second(u"org.example.App"_s, folder());
    const QByteArray socketPath = QFile::encodeName(second.socketPath());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here. Exit 2: could not listen as the other user; 1: bytes
        // arrived; 0: nothing did.
        ::close(ready[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::chmod(address.sun_path, 0666) != 0 || ::listen(fd, 4) != 0)
            ::_exit(2);
        const char go = 'g';
        if (::write(ready[1], &go, 1) != 1)
            ::_exit(2);
        pollfd wait = { fd, POLLIN, 0 };
        if (::poll(&wait, 1, 5000) != 1)
            ::_exit(0);
        const int connection = ::accept(fd, nullptr, nullptr);
        if (connection < 0)
            ::_exit(0);
        pollfd data = { connection, POLLIN, 0 };
        char byte = 0;
        if (::poll(&data, 1, 5000) == 1 && ::read(connection, &byte, 1) == 1)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    const bool listening = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    const bool delivered
        = listening && second.forwardFiles({ folder() }, std::chrono::milliseconds(500));
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(listening) << "the listener of the other user could not start";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SingleInstanceTest, WithoutAListenerDeliveryFails)
{
    Platform::SingleInstance holder(u"org.example.App"_s, folder());
    ASSERT_TRUE(holder.tryLock());
    Platform::SingleInstance second(u"org.example.App"_s, folder());
    ASSERT_FALSE(second.tryLock());
    EXPECT_FALSE(second.forwardFiles({ folder() }, std::chrono::seconds(5)));
    EXPECT_FALSE(QFileInfo::exists(holder.socketPath()));
}

// A listener that takes the connection and never answers: the sender gives up at its bound.
TEST_F(SingleInstanceTest, AListenerThatNeverAnswersFailsWithinTheBound)
{
    Platform::SingleInstance second(u"org.example.App"_s, folder());
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(second.socketPath()));
    std::future<bool> delivery = std::async(std::launch::async, [&] {
        return second.forwardFiles({ folder() }, std::chrono::milliseconds(300));
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(10)));
    EXPECT_FALSE(delivery.get());
}

// A holder of an earlier build knows no reopen request: it drops the connection as malformed.
// The sender learns that at once, not at its bound, and its start shows the alert.
TEST_F(SingleInstanceTest, AHolderThatDropsTheReopenRequestFailsAtOnce)
{
    Platform::SingleInstance second(u"org.example.App"_s, folder());
    QLocalServer earlier;
    ASSERT_TRUE(earlier.listen(second.socketPath()));
    QObject::connect(&earlier, &QLocalServer::newConnection, &earlier, [&earlier] {
        while (QLocalSocket *socket = earlier.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
        }
    });
    QElapsedTimer clock;
    clock.start();
    std::future<bool> delivery
        = std::async(std::launch::async, [&] { return second.forwardReopen(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(10)));
    EXPECT_FALSE(delivery.get());
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(SingleInstanceTest, TheSocketGoesWithTheLock)
{
    Platform::SingleInstance holder(u"org.example.App"_s, folder());
    EXPECT_FALSE(holder.startListening([](const QStringList &) {}));
    ASSERT_TRUE(holder.tryLock());
    ASSERT_TRUE(holder.startListening([](const QStringList &) {}));
    EXPECT_TRUE(holder.isListening());
    EXPECT_EQ(QFileInfo(holder.socketPath()).absolutePath(), QDir(folder()).absolutePath());
    EXPECT_TRUE(holder.socketPath().endsWith(u".instance.socket"_s));
    ASSERT_TRUE(QFileInfo::exists(holder.socketPath()));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(holder.socketPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    holder.unlock();
    EXPECT_FALSE(holder.isListening());
    EXPECT_FALSE(QFileInfo::exists(holder.socketPath()));

    auto other = std::make_unique<Platform::SingleInstance>(u"org.example.App"_s, folder());
    ASSERT_TRUE(other->tryLock());
    ASSERT_TRUE(other->startListening([](const QStringList &) {}));
    const QString socket = other->socketPath();
    other.reset();
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// A socket file whose listener is gone (bound, then closed without removing it).
void leaveSocketFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

TEST_F(SingleInstanceTest, ALeftSocketIsRemovedOnlyWithAStaleLock)
{
    // A holder that is gone left its lock and its socket: both are taken over.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    leaveLockOf(u"org.example.App"_s, child);
    Platform::SingleInstance stale(u"org.example.App"_s, folder());
    leaveSocketFile(stale.socketPath());
    ASSERT_TRUE(stale.tryLock());
    EXPECT_TRUE(stale.tookOverStaleLock());
    EXPECT_TRUE(stale.startListening([](const QStringList &) {}));
    stale.unlock();

    // A socket file without a stale lock is not this holder's to remove: it does not listen.
    Platform::SingleInstance fresh(u"org.example.App"_s, folder());
    leaveSocketFile(fresh.socketPath());
    ASSERT_TRUE(fresh.tryLock());
    EXPECT_FALSE(fresh.tookOverStaleLock());
    EXPECT_FALSE(fresh.startListening([](const QStringList &) {}));
    EXPECT_TRUE(QFileInfo::exists(fresh.socketPath()));
}

} // namespace
