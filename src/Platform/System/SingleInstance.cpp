#include "Platform/System/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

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

} // namespace

SingleInstance::SingleInstance(const QString &identifier, const QString &folder)
{
    const QString directory = folder.isEmpty() ? defaultFolder() : folder;
    // The temporary folder is shared by every user: the user id keeps the locks apart.
    const bool shared = folder.isEmpty() && directory == QDir::tempPath();
    m_path = QDir(directory).filePath(singleInstanceFileName(identifier, shared));
    m_lock = std::make_unique<QLockFile>(m_path);
    // Stale only when its process is gone, never by age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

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
    return m_lock->tryLock(0);
}

void SingleInstance::unlock()
{
    m_lock->unlock();
}

bool SingleInstance::isLocked() const
{
    return m_lock->isLocked();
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
