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

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

QString singleInstanceFileName(const QString &identifier, bool withUserID)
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
    if (withUserID)
        name += QStringLiteral("-%1").arg(::geteuid());
    return name + QStringLiteral(".instance.lock");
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

// Reads one message from \a socket, acknowledges it and hands its paths, or the reopen request,
// on.
void serveConnection(QLocalServer *server, QLocalSocket *socket,
                     const SingleInstance::FilesHandler &handler,
                     const SingleInstance::ReopenHandler &reopen)
{
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        dropConnection(socket, "the peer runs under another user id");
        socket->deleteLater();
        return;
    }
    socket->setReadBufferSize(SingleInstanceMessage::lengthPrefixBytes
                              + SingleInstanceMessage::maximumBodyBytes + 1);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket] { dropConnection(socket, "no whole message in time"); });
    timer->start(connectionTimeout);

    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(
        socket, &QLocalSocket::readyRead, socket,
        [server = QPointer<QLocalServer>(server), socket, handler, reopen, timer, buffer,
         answered] {
            if (*answered) {
                socket->readAll();
                return;
            }
            buffer->append(socket->readAll());
            qsizetype frameBytes = 0;
            switch (SingleInstanceMessage::frameState(*buffer, &frameBytes)) {
            case SingleInstanceMessage::FrameState::Incomplete:
                return;
            case SingleInstanceMessage::FrameState::Invalid:
                dropConnection(socket, "a malformed message");
                return;
            case SingleInstanceMessage::FrameState::Complete:
                break;
            }
            const std::optional<SingleInstanceMessage::Message> message
                = frameBytes == buffer->size() ? SingleInstanceMessage::decode(*buffer)
                                               : std::nullopt;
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
    const QString directory = folder.isEmpty() ? defaultFolder() : folder;
    // The temporary folder is shared by every user: the user id keeps the locks apart.
    const bool shared = folder.isEmpty() && directory == QDir::tempPath();
    m_path = QDir(directory).filePath(singleInstanceFileName(identifier, shared));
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
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    return QDir::tempPath();
}

bool SingleInstance::tryLock()
{
    if (m_lock->isLocked())
        return true;
    // A lock file that is there before a successful take was left by a process that is gone.
    const bool lockFileExisted = QFileInfo(m_path).exists();
    if (!m_lock->tryLock(0))
        return false;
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
    QObject::connect(listener, &QLocalServer::newConnection, listener, [listener, handler, reopen] {
        while (QLocalSocket *socket = listener->nextPendingConnection())
            serveConnection(listener, socket, handler, reopen);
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
    return !m_lock->isLocked() && m_lock->error() == QLockFile::LockFailedError;
}

bool SingleInstance::isHeldByRunningProcess() const
{
    if (m_lock->isLocked())
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QFileInfo(m_path).isFile() || !m_lock->getLockInfo(&pid, &host, &application))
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
    if (m_lock->isLocked() || !m_lock->getLockInfo(&pid, &host, &application))
        return 0;
    return pid;
}

} // namespace Platform
