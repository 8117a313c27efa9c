#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>

/*!
    \brief Owns one open file descriptor and closes it when released.

    Move-only. A default-constructed handle holds no descriptor (fd() is -1). Used by one thread at
    a time.
*/
namespace Platform {

class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : m_fd(fd)
    { }
    ~FileHandle();
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int fd() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

    // Gives up ownership: the caller closes the returned descriptor.
    [[nodiscard]] int release();
    // Closes the descriptor now; returns whether close() succeeded (true when none was held).
    bool close(Error *error = nullptr);

    // Writes all of \a data (retrying short writes and EINTR).
    bool writeAll(const QByteArray &data, Error *error = nullptr);
    // fsync of the descriptor.
    bool synchronize(Error *error = nullptr);

private:
    int m_fd = -1;
};

} // namespace Platform
