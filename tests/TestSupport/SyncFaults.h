#pragma once

#include "Platform/FileSystem/FaultInjection.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cerrno>

namespace TavrelTest {

// While it lives, the sync of every file whose path contains \a pathPart fails once with EIO,
// except the first such file: a later sync of the same file passes, as after a failed
// write-back whose pages the system has since marked clean. failed() names the files failed.
class FailingEachSyncOnce
{
public:
    explicit FailingEachSyncOnce(const QString &pathPart = {})
        : m_hook([this, pathPart](Platform::FileSystem::FaultStep step, const QString &path) {
            if (step != Platform::FileSystem::FaultStep::SyncFile || !path.contains(pathPart))
                return 0;
            if (!m_synced.contains(path))
                m_synced.append(path);
            if (m_synced.indexOf(path) == 0 || m_failed.contains(path))
                return 0;
            m_failed.insert(path);
            return EIO;
        })
    { }

    const QSet<QString> &failed() const { return m_failed; }

private:
    QStringList m_synced;
    QSet<QString> m_failed;
    Platform::FileSystem::ScopedFaultHook m_hook;
};

} // namespace TavrelTest
