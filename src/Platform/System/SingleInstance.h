#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace Platform {

/*!
    \brief The "already running" test of an application: one lock per user and bundle identifier.

    The lock is a QLockFile named after the identifier in $XDG_RUNTIME_DIR (the user's own
    runtime folder), else in the temporary folder with the user id in its name. tryLock() takes
    it unless another live process holds it; a lock left by a process that is gone (the process id
    it records is no longer running) is stale and taken over. The lock never goes stale by age.
    It is released by unlock() or when the object goes.

    \note Main thread.
*/
class SingleInstance
{
public:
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
    // The process id recorded by the holder after a failed tryLock(); 0 when unknown.
    qint64 otherProcessID() const;
    QString lockFilePath() const { return m_path; }

    // The folder of the lock files: $XDG_RUNTIME_DIR when it names a folder, else the temporary
    // folder.
    static QString defaultFolder();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Platform
