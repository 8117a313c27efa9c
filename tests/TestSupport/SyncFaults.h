#pragma once

#include "Platform/FileSystem/FaultInjection.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cerrno>

namespace TavrelTest {

// While it lives, the sync of every file whose path contains \a pathPart fails once with EIO,
// except the first such file: a later sync of the same file passes, as after a failed
// write-back whose pages the system has since marked clean. failed() names the files failed.
// Long lists are synced on several threads, which call the hook at once: which file is the
// first is then the first to reach it.
class FailingEachSyncOnce
{
public:
    explicit FailingEachSyncOnce(const QString &pathPart = {})
        : m_hook([this, pathPart](Platform::FileSystem::FaultStep step, const QString &path) {
            if (step != Platform::FileSystem::FaultStep::SyncFile || !path.contains(pathPart))
                return 0;
            const QMutexLocker locker(&m_mutex);
            if (!m_synced.contains(path))
                m_synced.append(path);
            if (m_synced.indexOf(path) == 0 || m_failed.contains(path))
                return 0;
            m_failed.insert(path);
            return EIO;
        })
    { }

    // Once the syncs are over.
    const QSet<QString> &failed() const { return m_failed; }

private:
    QMutex m_mutex;
    QStringList m_synced;
    QSet<QString> m_failed;
    Platform::FileSystem::ScopedFaultHook m_hook;
};

} // namespace TavrelTest
