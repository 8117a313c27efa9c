#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace Platform {

/*!
    \brief The "already running" test of an application: one lock per user and bundle identifier.

    The lock is a QLockFile named after the identifier in $XDG_RUNTIME_DIR (the user's own
    runtime folder), else in a folder of the user's own under the temporary folder,
    "tavrel-runtime-<user id>", made mode 0700. The lock is only made in a folder that is no link,
    belongs to the user and that no one else may write to, so no one else can place a lock or a
    link there. tryLock() takes it unless another live process of this user holds it; a lock left
    by a process that is gone (the process id it records is no longer running) is stale and taken
    over. A lock file that is a link or belongs to someone else is no instance of this user's.
    The lock never goes stale by age. It is released by unlock() or when the object goes.

    The holder may listen on a local socket beside the lock (startListening()), through which a
    second instance hands over the files it was asked to open (forwardFiles()), or, started
    without files, asks the holder to come back (forwardReopen()). The socket is
    readable and writable by its user only, and each side checks that the process at the other end
    runs under the same user id (SO_PEERCRED): any other peer is dropped. The listener serves at
    most maximumConnections connections at once and holds at most maximumBufferedBytes of their
    messages in all; a connection beyond either is dropped. The messages are those of
    SingleInstanceMessage. The socket goes before the lock: unlock() and the destructor stop
    listening first.

    \note One thread (the main thread in the application); forwardFiles() blocks and needs no
    event loop, the listener needs its thread's event loop.
*/
class SingleInstance
{
public:
    // The listener's bounds: open connections, and bytes of unfinished messages held across them
    // (four of the largest messages).
    static constexpr int maximumConnections = 16;
    static constexpr qsizetype maximumBufferedBytes = 4 * 1024 * 1024;

    // \a identifier names the lock file; characters other than letters, digits, ".", "-" and "_"
    // are replaced by "_", so the identifier cannot name another folder.
    explicit SingleInstance(const QString &identifier, const QString &folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock; false when another running process holds it (or it cannot be made).
    bool tryLock();
    void unlock();
    bool isLocked() const;
    // After a failed tryLock(): whether another live process of this user holds the lock, rather
    // than the lock file not being possible to make (a folder that cannot be written, or one that
    // others may write to, for example) or being a link or a file of someone else.
    bool heldByAnotherProcess() const;
    // The process id recorded by the holder after a failed tryLock(); 0 when unknown.
    qint64 otherProcessID() const;
    // Without taking the lock: whether another process of this host that is still running
    // holds it now (a second start asks before it touches what the running one uses).
    bool isHeldByRunningProcess() const;
    QString lockFilePath() const { return m_path; }
    // The holder's local socket: the lock file's name with ".socket" for ".lock", same folder.
    QString socketPath() const { return m_socketPath; }
    // Whether the last successful tryLock() took over a lock whose process was gone.
    bool tookOverStaleLock() const { return m_tookOverStaleLock; }

    using FilesHandler = std::function<void(const QStringList &paths)>;
    using ReopenHandler = std::function<void()>;
    // Holder only: listens on socketPath() for the files a second instance forwards. Of each
    // well-formed message the absolute paths of existing items, cleaned, go to \a handler on a
    // later pass of this thread's event loop, once the sender has its acknowledgement; malformed
    // messages, peers of another user and connections that say nothing within five seconds are
    // dropped with no effect. A reopen request goes to \a reopen likewise. Without \a handler
    // no file, without \a reopen no reopen request is taken, and the sender is told so. A socket
    // file left at the path is removed first only when tryLock() took over a stale lock. False when
    // the lock is not held or the socket cannot be made (logged); true when already listening.
    bool startListening(FilesHandler handler, ReopenHandler reopen = {});
    void stopListening();
    bool isListening() const;

    // Not the holder: hands \a paths to the holder's listener and waits at most \a timeout for
    // its acknowledgement. Only absolute paths travel (cleaned); true when the holder took at
    // least one of them. False at once without a listener, and at the end of \a timeout when
    // the holder does not answer.
    bool forwardFiles(const QStringList &paths,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Not the holder: asks the holder to come back, as a start of the running application does;
    // true when its listener took the request within \a timeout.
    bool forwardReopen(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // The folder of the lock files: $XDG_RUNTIME_DIR when it names a folder of this user that no
    // one else may write to (not a link), else "tavrel-runtime-<effective user id>" in the
    // temporary folder (made by tryLock(), and used only when it passes the same test).
    static QString defaultFolder();

private:
    // Sends one framed \a message to the holder; the count its acknowledgement carries, 0 when
    // none came in time.
    quint32 send(const QByteArray &message, std::chrono::milliseconds timeout) const;

    // Whether the lock's folder passes the test above; with \a create, the private folder under
    // the temporary folder is made first where it is the lock's folder, and a refusal is logged.
    bool isFolderUsable(bool create) const;

    QString m_folder;
    QString m_path;
    QString m_socketPath;
    bool m_makesFolder = false;
    bool m_folderRefused = false;
    bool m_foreignLock = false;
    bool m_tookOverStaleLock = false;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace Platform
