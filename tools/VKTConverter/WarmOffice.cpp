#include "WarmOffice.h"

#include "ProgramSupport.h"
#include "WarmOfficeKeeperScript.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// How long a run waits for another run's use of the warm office, and for the keeper to take
// its request, before it takes a private office.
constexpr int lockWaitMilliseconds = 3000;
constexpr int readyWaitMilliseconds = 5000;
// How long a run waits for a keeper it started to have its office running.
constexpr int startWaitMilliseconds = 120000;

void logLine(const QString &text)
{
    const QByteArray line = "VKTConverter: warm office: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int idleSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(warmOfficeIdleVariable, &ok);
    return ok && seconds > 0 ? seconds : 0;
}

struct KeeperState
{
    pid_t keeper = 0;
    pid_t office = 0;
    QString pipe;
    QByteArray socket;
};

// A process of this user whose command line holds \a needle.
bool isOwnProcessNaming(pid_t pid, const QByteArray &needle)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    struct stat status
    {
    };
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    if (::stat(folder.constData(), &status) != 0 || status.st_uid != ::geteuid())
        return false;
    QFile commandLine(QString::fromLatin1(folder + "/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = commandLine.readAll();
    // A process that has exited but is not yet reaped has an empty command line.
    return !text.isEmpty() && text.contains(needle);
}

QString statePath(const QString &folder)
{
    return QDir(folder).filePath(u"state"_s);
}

QString keeperScriptPath(const QString &folder)
{
    return QDir(folder).filePath(u"keeper.py"_s);
}

// The state file when it is this user's alone (mode 0600 or stricter, no link) and well
// formed.
std::optional<KeeperState> readStateFile(const QString &folder, bool *present)
{
    const QByteArray path = QFile::encodeName(statePath(folder));
    struct stat status
    {
    };
    *present = ::lstat(path.constData(), &status) == 0;
    if (!*present)
        return std::nullopt;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return std::nullopt;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.read(4096)).object();
    KeeperState state;
    state.keeper = pid_t(object.value(u"keeper"_s).toInteger());
    state.office = pid_t(object.value(u"office"_s).toInteger());
    state.pipe = object.value(u"pipe"_s).toString();
    state.socket = object.value(u"socket"_s).toString().toUtf8();
    static const QRegularExpression name(u"^[A-Za-z0-9-]{8,64}$"_s);
    if (state.keeper <= 0 || state.office <= 0 || !name.match(state.pipe).hasMatch()
        || !name.match(QString::fromUtf8(state.socket)).hasMatch())
        return std::nullopt;
    return state;
}

// Whether \a state names a live keeper of this folder and its live office.
bool isLive(const KeeperState &state, const QString &folder)
{
    return isOwnProcessNaming(state.keeper, QFile::encodeName(keeperScriptPath(folder)))
        && isOwnProcessNaming(state.office, state.pipe.toUtf8());
}

// Ends what a stale state names of this user (a keeper of this folder, an office with its
// pipe) and removes the state file.
void clearStaleState(const QString &folder, const std::optional<KeeperState> &state)
{
    if (state) {
        if (isOwnProcessNaming(state->keeper, QFile::encodeName(keeperScriptPath(folder))))
            ::kill(state->keeper, SIGTERM);
        // The keeper starts its office as the leader of a group of its own.
        if (isOwnProcessNaming(state->office, state->pipe.toUtf8()))
            ::kill(-state->office, SIGKILL);
    }
    QFile::remove(statePath(folder));
}

// The lock file of the folder, locked; -1 when another run held it for the whole wait.
int takeLock(const QString &folder, int waitMilliseconds)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(u"lock"_s));
    const int descriptor
        = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return -1;
    QDeadlineTimer deadline(waitMilliseconds);
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(descriptor);
            return -1;
        }
        if (deadline.hasExpired()) {
            ::close(descriptor);
            return -1;
        }
        QThread::msleep(20);
    }
    return descriptor;
}

struct Lock
{
    int descriptor = -1;
    ~Lock()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// The private folder of the warm office, made when missing; empty when it is not private.
QString preparedFolder()
{
    const QString folder = warmOfficeFolder();
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString problem;
    if (!isPrivateFolder(folder, &problem)) {
        logLine(problem);
        return {};
    }
    return folder;
}

// Starts the keeper detached: its own session, standard input, output and error on /dev/null,
// none of this program's descriptors (the lock stays with this run), so that neither this
// program's caller nor a signal to this program's group reaches it. Answers its process id.
pid_t startKeeper(const QString &folder, int idle)
{
    const QString python = [] {
        const QString system = QStandardPaths::findExecutable(u"python3"_s, { u"/usr/bin"_s });
        return system.isEmpty() ? QStandardPaths::findExecutable(u"python3"_s) : system;
    }();
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (python.isEmpty() || soffice.isEmpty()) {
        logLine(u"python3 or the office is not installed"_s);
        return -1;
    }
    QFile script(keeperScriptPath(folder));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || script.write(warmOfficeKeeperScript) < 0 || !script.flush()) {
        logLine(u"the keeper cannot be written"_s);
        return -1;
    }
    script.close();
    const QList<QByteArray> arguments { QFile::encodeName(python),
                                        QFile::encodeName(script.fileName()),
                                        QFile::encodeName(folder), QByteArray::number(idle),
                                        QFile::encodeName(soffice) };
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    // The run's request folder (TMPDIR, the working folder) goes with the run: the keeper and
    // its office have a temporary folder of their own in the warm office's folder.
    const QString temporary = QDir(folder).filePath(u"tmp"_s);
    QDir(temporary).removeRecursively();
    if (!QDir().mkdir(temporary)
        || !QFile::setPermissions(temporary,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        logLine(u"the keeper's temporary folder cannot be made"_s);
        return -1;
    }
    const QByteArray folderName = QFile::encodeName(folder);
    QList<QByteArray> environment { "TMPDIR=" + QFile::encodeName(temporary) };
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0)
            environment << QByteArray(*entry);
    }
    std::vector<char *> envp;
    for (const QByteArray &entry : std::as_const(environment))
        envp.push_back(const_cast<char *>(entry.constData()));
    envp.push_back(nullptr);
    const long openMaximum = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : { SIGTERM, SIGINT, SIGHUP, SIGPIPE })
            ::signal(number, SIG_DFL);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        for (long descriptor = 3; descriptor < openMaximum; ++descriptor)
            ::close(int(descriptor));
        if (::chdir(folderName.constData()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Waits until the keeper \a pid has published a live state; none when it ended first.
std::optional<KeeperState> waitForKeeper(const QString &folder, pid_t pid)
{
    QDeadlineTimer deadline(startWaitMilliseconds);
    while (!deadline.hasExpired()) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            logLine(u"the keeper ended before its office ran"_s);
            return std::nullopt;
        }
        bool present = false;
        const std::optional<KeeperState> state = readStateFile(folder, &present);
        if (state && state->keeper == pid && isLive(*state, folder))
            return state;
        QThread::msleep(20);
    }
    logLine(u"the office did not start in time"_s);
    ::kill(pid, SIGTERM);
    return std::nullopt;
}

// The live state of the folder, the keeper started first when none runs. None when there is no
// live keeper to use (a stale state is cleared for the next run).
std::optional<KeeperState> liveState(const QString &folder, bool startWhenMissing)
{
    bool present = false;
    const std::optional<KeeperState> state = readStateFile(folder, &present);
    if (present) {
        if (state && isLive(*state, folder))
            return state;
        logLine(u"its state file is stale"_s);
        clearStaleState(folder, state);
        return std::nullopt;
    }
    if (!startWhenMissing)
        return std::nullopt;
    const pid_t keeper = startKeeper(folder, idleSeconds());
    if (keeper <= 0)
        return std::nullopt;
    logLine(u"started"_s);
    return waitForKeeper(folder, keeper);
}

// A connection to the keeper, whose peer is checked to be the keeper the state names.
class KeeperConnection
{
public:
    ~KeeperConnection()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    bool open(const KeeperState &state)
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            return false;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // An abstract address: a leading zero byte, then the name.
        const QByteArray name = state.socket;
        if (name.size() + 1 > qsizetype(sizeof(address.sun_path)))
            return false;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::connect(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0)
            return false;
        ucred peer {};
        socklen_t peerLength = sizeof(peer);
        if (::getsockopt(m_socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0
            || peer.uid != ::geteuid() || peer.pid != state.keeper) {
            logLine(u"its socket is not its keeper's"_s);
            return false;
        }
        return true;
    }

    // The next line, waiting at most \a milliseconds (-1: as long as it takes); none when the
    // keeper closed the connection or the wait ended.
    std::optional<QByteArray> readLine(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds < 0 ? QDeadlineTimer::Forever
                                                 : QDeadlineTimer(milliseconds));
        while (true) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            pollfd descriptor { m_socket, POLLIN, 0 };
            const int ready
                = ::poll(&descriptor, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t read = ::recv(m_socket, chunk, sizeof(chunk), 0);
            if (read <= 0)
                return std::nullopt;
            m_buffer.append(chunk, read);
            if (m_buffer.size() > (1 << 20))
                return std::nullopt;
        }
    }

    bool write(const QByteArray &bytes)
    {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t count = ::send(m_socket, bytes.constData() + written,
                                         size_t(bytes.size() - written), MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            written += count;
        }
        return true;
    }

private:
    int m_socket = -1;
    QByteArray m_buffer;
};

} // namespace

bool warmOfficeEnabled()
{
    return idleSeconds() > 0;
}

QString warmOfficeFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir(QDir::homePath()).filePath(u".cache"_s);
    return QDir(cache).filePath(u"VKTConverter/warm-office"_s);
}

WarmOfficeOutcome convertWithWarmOffice(const QString &sourceURL,
                                        const QList<WarmOfficeTarget> &targets,
                                        const std::optional<QString> &password,
                                        const QString &loadFilter)
{
    if (!warmOfficeEnabled())
        return WarmOfficeOutcome::Unavailable;
    const QString folder = preparedFolder();
    if (folder.isEmpty())
        return WarmOfficeOutcome::Unavailable;
    Lock lock { takeLock(folder, lockWaitMilliseconds) };
    if (lock.descriptor < 0) {
        logLine(u"busy with another run"_s);
        return WarmOfficeOutcome::Unavailable;
    }
    const std::optional<KeeperState> state = liveState(folder, true);
    if (!state)
        return WarmOfficeOutcome::Unavailable;
    KeeperConnection connection;
    if (!connection.open(*state) || connection.readLine(readyWaitMilliseconds) != "ready") {
        logLine(u"its keeper does not answer"_s);
        return WarmOfficeOutcome::Unavailable;
    }
    QJsonArray targetList;
    for (const WarmOfficeTarget &target : targets)
        targetList.append(QJsonArray { target.url, target.filter });
    QJsonObject request { { u"op"_s, u"convert"_s },
                          { u"source"_s, sourceURL },
                          { u"targets"_s, targetList } };
    if (!loadFilter.isEmpty())
        request.insert(u"filter"_s, loadFilter);
    if (password)
        request.insert(u"password"_s, *password);
    QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    request = {};
    const bool sent = connection.write(line);
    line.fill('\0');
    if (!sent) {
        logLine(u"its keeper took no request"_s);
        return WarmOfficeOutcome::Unavailable;
    }
    const std::optional<QByteArray> reply = connection.readLine(-1);
    if (!reply) {
        logLine(u"its office ended during the run"_s);
        return WarmOfficeOutcome::Unavailable;
    }
    const int status = QJsonDocument::fromJson(*reply).object().value(u"status"_s).toInt(-1);
    logLine(u"converted (status %1, office %2)"_s.arg(status).arg(state->office));
    switch (status) {
    case 0:
        return WarmOfficeOutcome::Converted;
    case 3:
        return WarmOfficeOutcome::WrongPassword;
    default:
        return WarmOfficeOutcome::Failed;
    }
}

bool endWarmOffice()
{
    const QString folder = warmOfficeFolder();
    QString problem;
    if (!QFileInfo::exists(folder) || !isPrivateFolder(folder, &problem))
        return true;
    // A run using it now holds the lock; the office ends all the same.
    Lock lock { takeLock(folder, lockWaitMilliseconds) };
    bool present = false;
    const std::optional<KeeperState> state = readStateFile(folder, &present);
    if (!present)
        return true;
    if (!state || !isLive(*state, folder)) {
        clearStaleState(folder, state);
        return true;
    }
    KeeperConnection connection;
    const bool asked = connection.open(*state) && connection.readLine(1000) == "ready"
        && connection.write("{\"op\": \"quit\"}\n") && connection.readLine(5000).has_value();
    if (!asked) {
        logLine(u"its keeper does not answer: terminated"_s);
        ::kill(state->keeper, SIGTERM);
        ::kill(-state->office, SIGTERM);
    }
    QDeadlineTimer deadline(20000);
    const QByteArray keeperName = QFile::encodeName(keeperScriptPath(folder));
    while (!deadline.hasExpired()
           && (isOwnProcessNaming(state->keeper, keeperName)
               || isOwnProcessNaming(state->office, state->pipe.toUtf8())))
        QThread::msleep(20);
    if (isOwnProcessNaming(state->office, state->pipe.toUtf8()))
        ::kill(-state->office, SIGKILL);
    if (isOwnProcessNaming(state->keeper, keeperName))
        ::kill(state->keeper, SIGKILL);
    clearStaleState(folder, std::nullopt);
    logLine(u"ended"_s);
    return !isOwnProcessNaming(state->office, state->pipe.toUtf8());
}

} // namespace VKTConverterProgram
