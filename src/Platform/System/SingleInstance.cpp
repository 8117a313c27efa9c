#include "Platform/System/SingleInstance.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/System/SingleInstanceMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

QString singleInstanceFileName(const QString &identifier)
{
    QString name;
    name.reserve(identifier.size());
    for (const QChar c : identifier) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        name.append(plain ? c : QChar(u'_'));
    }
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u'_');
    return name + QStringLiteral(".instance.lock");
}

// Whether \a path is a folder (itself, not a link to one) of this process's effective user that
// no one else can write to: the only kind of folder the lock and its socket may live in.
bool isPrivateFolder(const QString &path, QString *reason = nullptr)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QString why;
    if (!S_ISDIR(info.st_mode))
        why = S_ISLNK(info.st_mode) ? QStringLiteral("it is a symbolic link")
                                    : QStringLiteral("it is not a folder");
    else if (info.st_uid != ::geteuid())
        why = QStringLiteral("it belongs to user id %1").arg(info.st_uid);
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = QStringLiteral("others may write to it (mode %1)")
                  .arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
    if (reason)
        *reason = why;
    return why.isEmpty();
}

// The folder of this user's locks under the shared temporary folder, where there is no runtime
// folder: its name carries the user id, and it is made mode 0700.
QString privateTemporaryFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavrel-runtime-%1").arg(::geteuid()));
}

// Whether the item at \a path is a regular file of this process's effective user: a lock file
// that is a link or belongs to someone else was not left by an instance of this user.
bool isOwnRegularFile(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::geteuid();
}

// How long a connection to the holder may take to deliver its message.
constexpr std::chrono::milliseconds connectionTimeout = std::chrono::seconds(5);

// Whether the process at the other end of the connected local socket \a descriptor runs under
// this process's effective user id.
bool peerIsThisUser(qintptr descriptor)
{
    if (descriptor < 0)
        return false;
    struct ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return false;
    return credentials.uid == ::geteuid();
}

// The absolute paths of existing items among \a paths, cleaned.
QStringList existingAbsolutePaths(const QStringList &paths)
{
    QStringList taken;
    for (const QString &path : paths) {
        if (!QDir::isAbsolutePath(path))
            continue;
        const QString clean = QDir::cleanPath(path);
        if (QFileInfo::exists(clean))
            taken.append(clean);
    }
    return taken;
}

void dropConnection(QLocalSocket *socket, const char *reason)
{
    TAVREL_LOG(lcPlatformSystem, Warning).noquote()
        << QStringLiteral("Single-instance listener dropped a connection: %1")
               .arg(QString::fromLatin1(reason));
    socket->abort();
}

// What the open connections of one listener hold: a flood of connections, each sending a large
// message slowly, would otherwise hold memory without bound.
struct ListenerLoad
{
    int connections = 0;
    qsizetype bufferedBytes = 0;
    bool refusingConnections = false; // logged once until a connection ends
};

// Reads one message from \a socket, acknowledges it and hands its paths, or the reopen request,
// on.
void serveConnection(QLocalServer *server, QLocalSocket *socket,
                     const SingleInstance::FilesHandler &handler,
                     const SingleInstance::ReopenHandler &reopen,
                     const std::shared_ptr<ListenerLoad> &load)
{
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (load->connections >= SingleInstance::maximumConnections) {
        if (!load->refusingConnections)
            TAVREL_LOG(lcPlatformSystem, Warning).noquote()
                << QStringLiteral(
                       "Single-instance listener refuses connections beyond %1 open ones")
                       .arg(SingleInstance::maximumConnections);
        load->refusingConnections = true;
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!peerIsThisUser(socket->socketDescriptor())) {
        dropConnection(socket, "the peer runs under another user id");
        socket->deleteLater();
        return;
    }
    auto buffer = std::make_shared<QByteArray>();
    ++load->connections;
    const auto release = [load, buffer] {
        load->bufferedBytes -= buffer->size();
        *buffer = QByteArray();
    };
    QObject::connect(socket, &QObject::destroyed, [load, release] {
        release();
        --load->connections;
        load->refusingConnections = false;
    });
    // Qt's own buffer stays small: the bytes wait in the connection's buffer, which is counted.
    socket->setReadBufferSize(64 * 1024);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, release] {
        release();
        dropConnection(socket, "no whole message in time");
    });
    timer->start(connectionTimeout);

    auto answered = std::make_shared<bool>(false);
    QObject::connect(
        socket, &QLocalSocket::readyRead, socket,
        [server = QPointer<QLocalServer>(server), socket, handler, reopen, timer, buffer, answered,
         load, release] {
            if (*answered) {
                socket->readAll();
                return;
            }
            const QByteArray chunk = socket->readAll();
            if (load->bufferedBytes + chunk.size() > SingleInstance::maximumBufferedBytes) {
                release();
                dropConnection(socket, "the listener holds as much as it takes");
                return;
            }
            buffer->append(chunk);
            load->bufferedBytes += chunk.size();
            qsizetype frameBytes = 0;
            switch (SingleInstanceMessage::frameState(*buffer, &frameBytes)) {
            case SingleInstanceMessage::FrameState::Incomplete:
                return;
            case SingleInstanceMessage::FrameState::Invalid:
                release();
                dropConnection(socket, "a malformed message");
                return;
            case SingleInstanceMessage::FrameState::Complete:
                break;
            }
            const std::optional<SingleInstanceMessage::Message> message
                = frameBytes == buffer->size() ? SingleInstanceMessage::decode(*buffer)
                                               : std::nullopt;
            release();
            if (!message || message->kind == SingleInstanceMessage::Kind::Acknowledgement) {
                dropConnection(socket, "a malformed message");
                return;
            }
            *answered = true;
            timer->stop();
            if (message->kind == SingleInstanceMessage::Kind::Reopen) {
                socket->write(SingleInstanceMessage::encodeAcknowledgement(reopen ? 1 : 0));
                socket->disconnectFromServer();
                if (reopen && server)
                    QMetaObject::invokeMethod(
                        server, [reopen] { reopen(); }, Qt::QueuedConnection);
                return;
            }
            // Without a handler no file is taken: the sender keeps them and tells its user.
            const QStringList paths
                = handler ? existingAbsolutePaths(message->paths) : QStringList();
            socket->write(SingleInstanceMessage::encodeAcknowledgement(quint32(paths.size())));
            socket->disconnectFromServer();
            if (paths.isEmpty() || !server)
                return;
            // After the acknowledgement is on its way, and outside the socket's signal: opening
            // a file may ask questions in a modal loop.
            QMetaObject::invokeMethod(
                server, [handler, paths] { handler(paths); }, Qt::QueuedConnection);
        });
}

} // namespace

SingleInstance::SingleInstance(const QString &identifier, const QString &folder)
{
    m_folder = QDir::cleanPath(folder.isEmpty() ? defaultFolder() : folder);
    m_makesFolder = folder.isEmpty() && m_folder == QDir::cleanPath(privateTemporaryFolder());
    m_path = QDir(m_folder).filePath(singleInstanceFileName(identifier));
    m_socketPath = m_path.chopped(int(qstrlen("lock"))) + QStringLiteral("socket");
    m_lock = std::make_unique<QLockFile>(m_path);
    // Stale only when its process is gone, never by age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        QString reason;
        if (isPrivateFolder(runtime, &reason))
            return QDir::cleanPath(runtime);
        if (!reason.isEmpty() && QFileInfo::exists(runtime))
            TAVREL_LOG(lcPlatformSystem, Warning).noquote()
                << QStringLiteral(
                       "Not keeping the single-instance lock in the runtime folder %1: %2")
                       .arg(runtime, reason);
    }
    return privateTemporaryFolder();
}

bool SingleInstance::isFolderUsable(bool create) const
{
    if (create && m_makesFolder && ::mkdir(QFile::encodeName(m_folder).constData(), S_IRWXU) != 0
        && errno != EEXIST) {
        TAVREL_LOG(lcPlatformSystem, Warning).noquote()
            << QStringLiteral("Unable to make the folder %1 for the single-instance lock: %2")
                   .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString reason;
    if (isPrivateFolder(m_folder, &reason))
        return true;
    if (create)
        TAVREL_LOG(lcPlatformSystem, Warning).noquote()
            << QStringLiteral("Not keeping the single-instance lock in %1: %2")
                   .arg(m_folder, reason);
    return false;
}

bool SingleInstance::tryLock()
{
    if (m_lock->isLocked())
        return true;
    m_foreignLock = false;
    // Only in a folder nobody else can write to: there no one else can place a lock or a link.
    if (!isFolderUsable(true)) {
        m_folderRefused = true;
        return false;
    }
    m_folderRefused = false;
    // A lock file that is there before a successful take was left by a process that is gone.
    struct stat info = {};
    const bool lockFileExisted = ::lstat(QFile::encodeName(m_path).constData(), &info) == 0;
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError && !isOwnRegularFile(m_path)) {
            m_foreignLock = true;
            TAVREL_LOG(lcPlatformSystem, Warning).noquote()
                << QStringLiteral("The single-instance lock %1 is not a file of this user: no "
                                  "other instance is taken to hold it")
                       .arg(m_path);
        }
        return false;
    }
    m_tookOverStaleLock = lockFileExisted;
    return true;
}

void SingleInstance::unlock()
{
    stopListening();
    m_lock->unlock();
    m_tookOverStaleLock = false;
}

bool SingleInstance::startListening(FilesHandler handler, ReopenHandler reopen)
{
    if (m_server)
        return true;
    if (!m_lock->isLocked())
        return false;
    // The socket of a holder that is gone stays behind with its lock; only then is it ours to
    // remove.
    if (m_tookOverStaleLock && QFileInfo(m_socketPath).exists()) {
        TAVREL_LOG(lcPlatformSystem, Info).noquote()
            << QStringLiteral("Removing the socket %1 of an instance that is gone")
                   .arg(m_socketPath);
        QLocalServer::removeServer(m_socketPath);
    }
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(m_socketPath)) {
        TAVREL_LOG(lcPlatformSystem, Warning).noquote()
            << QStringLiteral("Unable to listen on %1 for files of other instances: %2")
                   .arg(m_socketPath, server->errorString());
        return false;
    }
    // The user's own: nobody else may even connect (the peer check stands behind it).
    if (::chmod(QFile::encodeName(m_socketPath).constData(), S_IRUSR | S_IWUSR) != 0) {
        TAVREL_LOG(lcPlatformSystem, Warning).noquote()
            << QStringLiteral("Unable to restrict the access to %1").arg(m_socketPath);
    }
    QLocalServer *listener = server.get();
    auto load = std::make_shared<ListenerLoad>();
    QObject::connect(listener, &QLocalServer::newConnection, listener,
                     [listener, handler, reopen, load] {
                         while (QLocalSocket *socket = listener->nextPendingConnection())
                             serveConnection(listener, socket, handler, reopen, load);
                     });
    m_server = std::move(server);
    return true;
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    // close() removes the socket file; the open connections go with the server.
    m_server->close();
    m_server.reset();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::forwardFiles(const QStringList &paths, std::chrono::milliseconds timeout) const
{
    QStringList absolute;
    for (const QString &path : paths) {
        if (QDir::isAbsolutePath(path))
            absolute.append(QDir::cleanPath(path));
    }
    const QByteArray message = SingleInstanceMessage::encodeOpenFiles(absolute);
    if (message.isEmpty())
        return false;
    return send(message, timeout) > 0;
}

bool SingleInstance::forwardReopen(std::chrono::milliseconds timeout) const
{
    return send(SingleInstanceMessage::encodeReopen(), timeout) > 0;
}

quint32 SingleInstance::send(const QByteArray &message, std::chrono::milliseconds timeout) const
{
    const QDeadlineTimer deadline(timeout);
    const auto remaining = [&deadline] { return int(qMax<qint64>(deadline.remainingTime(), 0)); };
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(remaining()))
        return 0;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        TAVREL_LOG(lcPlatformSystem, Warning).noquote()
            << QStringLiteral("The listener at %1 runs under another user id: nothing forwarded")
                   .arg(m_socketPath);
        socket.abort();
        return 0;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remaining()))
            return 0;
    }
    QByteArray reply;
    for (;;) {
        reply.append(socket.readAll());
        qsizetype frameBytes = 0;
        switch (SingleInstanceMessage::frameState(reply, &frameBytes)) {
        case SingleInstanceMessage::FrameState::Invalid:
            return 0;
        case SingleInstanceMessage::FrameState::Complete: {
            const std::optional<SingleInstanceMessage::Message> answer
                = SingleInstanceMessage::decode(QByteArrayView(reply).first(frameBytes));
            return answer && answer->kind == SingleInstanceMessage::Kind::Acknowledgement
                ? answer->accepted
                : 0;
        }
        case SingleInstanceMessage::FrameState::Incomplete:
            break;
        }
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining()))
            return 0;
    }
}

bool SingleInstance::isLocked() const
{
    return m_lock->isLocked();
}

bool SingleInstance::heldByAnotherProcess() const
{
    return !m_lock->isLocked() && !m_folderRefused && !m_foreignLock
        && m_lock->error() == QLockFile::LockFailedError;
}

bool SingleInstance::isHeldByRunningProcess() const
{
    if (m_lock->isLocked())
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (!isFolderUsable(false) || !isOwnRegularFile(m_path)
        || !m_lock->getLockInfo(&pid, &host, &application))
        return false;
    if (pid <= 0 || pid == qint64(::getpid()) || host != QSysInfo::machineHostName())
        return false;
    // EPERM: the process exists but belongs to somebody else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 SingleInstance::otherProcessID() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock->isLocked() || !heldByAnotherProcess()
        || !m_lock->getLockInfo(&pid, &host, &application))
        return 0;
    return pid;
}

} // namespace Platform
