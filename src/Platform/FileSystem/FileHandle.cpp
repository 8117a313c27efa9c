/*
 * Wraps one owned descriptor, with -1 standing for none. Moves, release() and close() leave -1
 * behind as they give the descriptor up, so the destructor cannot close it again. Errors carry no
 * path, as the handle knows only the number.
 */
#include "Platform/FileSystem/FileHandle.h"

#include "Platform/FileSystem/FileSystem.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace Platform {

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle::FileHandle(FileHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{ }

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    // Without this check, self-assignment would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int FileHandle::release()
{
    return std::exchange(m_fd, -1);
}

bool FileHandle::close(Error *error)
{
    if (m_fd < 0)
        return true;
    // close() releases the descriptor even when it reports an error; never retry it.
    if (::close(std::exchange(m_fd, -1)) != 0)
        return setError(error, FileSystem::fileError(errno, {}, FileSystem::Access::Write));
    return true;
}

bool FileHandle::writeAll(const QByteArray &data, Error *error)
{
    const char *bytes = data.constData();
    qsizetype left = data.size();
    // If 4096 of 10000 bytes are written, the next round writes the remaining 5904. Empty data
    // succeeds without calling write().
    while (left > 0) {
        const ssize_t written = ::write(m_fd, bytes, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return setError(error, FileSystem::fileError(errno, {}, FileSystem::Access::Write));
        }
        bytes += written;
        left -= written;
    }
    return true;
}

bool FileHandle::synchronize(Error *error)
{
    // Must come before close(): fsync(-1) fails with EBADF.
    if (::fsync(m_fd) != 0)
        return setError(error, FileSystem::fileError(errno, {}, FileSystem::Access::Write));
    return true;
}

} // namespace Platform
