/*
 * Makes uniquely named files and folders in the user's temporary folder. create() draws random
 * names until one can be opened exclusively, then stores handle and path together; the accessors
 * call it when there is nothing yet to hand out. The destructor closes the descriptor before it
 * removes the file. Folders come from mkdtemp and belong to the caller.
 */
#include "Platform/FileSystem/TemporaryFile.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/FileSystemPrivate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>

namespace Platform {

namespace {
constexpr int RandomNameLength = 27;
constexpr int MaxAttempts = 100;

QString randomName()
{
    // Holds 26 + 26 + 10 = 62 characters. bounded(62) yields 0 to 61, so the closing NUL of the
    // literal is never picked.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    name.reserve(RandomNameLength);
    for (int i = 0; i < RandomNameLength; ++i)
        name.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    return name;
}
} // namespace

TemporaryFile::~TemporaryFile()
{
    m_handle.close();
    if (!m_deleteOnDestruction || m_path.isEmpty())
        return;
    Error error;
    if (!FileSystem::removeItem(m_path, &error))
        TAVREL_LOG(lcPlatformFileSystem, Info).noquote()
            << QStringLiteral("Failed to remove temporary file '%1': %2")
                   .arg(m_path, error.localizedDescription());
}

bool TemporaryFile::create(Error *error)
{
    const QString folder = FileSystem::userFolder(FileSystem::UserFolder::Temporary);
    m_handle.close();
    // A file made earlier by this object would otherwise outlive it unnoticed.
    if (m_deleteOnDestruction && !m_path.isEmpty())
        FileSystem::removeItem(std::exchange(m_path, QString()));
    // Starting with EEXIST lets the loop run at all. A taken name leads to another draw, up to
    // MaxAttempts; any other errno, such as EACCES, ends the loop at once because a new name would
    // not help.
    int err = EEXIST;
    for (int attempt = 0; attempt < MaxAttempts && err == EEXIST; ++attempt) {
        const QString candidate = folder + u'/' + m_prefix + randomName() + m_suffix;
        // O_EXCL makes the check and the creation one step, so a file or symbolic link that
        // already has this name is never opened.
        const int fd = ::open(FileSystem::Detail::encode(candidate).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_handle = FileHandle(fd);
            m_path = candidate;
            m_error = {};
            return true;
        }
        err = errno;
    }
    const QString templ = folder + u'/' + m_prefix + QString(RandomNameLength, u'X') + m_suffix;
    m_error = FileSystem::fileError(err, templ, FileSystem::Access::Write);
    TAVREL_LOG(lcPlatformFileSystem, Warning).noquote()
        << QStringLiteral("Failed to create temporary file: %1").arg(templ);
    return setError(error, m_error);
}

QString TemporaryFile::path()
{
    if (m_path.isEmpty())
        create();
    return m_path;
}

int TemporaryFile::fileDescriptor()
{
    if (!m_handle.isValid())
        create();
    return m_handle.fd();
}

FileHandle &TemporaryFile::fileHandle()
{
    if (!m_handle.isValid())
        create();
    return m_handle;
}

namespace FileSystem {

std::optional<QString> makeTemporaryDirectory(const QString &prefix, Error *error)
{
    QString name = prefix;
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Tavrel");
    // mkdtemp overwrites the X's in this buffer, so it has to be a writable copy, and the result
    // is decoded from it.
    QByteArray templ = Detail::encode(userFolder(UserFolder::Temporary) + u'/' + name
                                      + QStringLiteral(".XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        Detail::fail(errno, QFile::decodeName(templ), Access::Write, error);
        return std::nullopt;
    }
    return QFile::decodeName(templ);
}

} // namespace FileSystem

} // namespace Platform
