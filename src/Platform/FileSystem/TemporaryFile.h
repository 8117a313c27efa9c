#pragma once

#include "Platform/FileSystem/FileHandle.h"
#include "Platform/Foundation/Error.h"

#include <QString>

#include <optional>

namespace Platform {

/*!
    \brief A uniquely named file in the user's temporary folder, made on first use.

    The name is the prefix, 27 random characters from [A-Za-z0-9] and the suffix (the "prefix +
    27 X + suffix" template of mkstemps; glibc's mkstemps would replace only six of the X's, so the
    name is drawn here and opened with O_CREAT | O_EXCL, mode 0600).

    path(), fileDescriptor() and fileHandle() create the file when it does not exist yet; when that
    fails they answer an empty path, -1 and an invalid handle, and error() tells why. The
    descriptor is closed when the object is destroyed; the file is removed then too unless
    setDeleteOnDestruction(false) was called (a failed removal is logged at info level). Used by
    one thread at a time.
*/
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    QString prefix() const { return m_prefix; }
    QString suffix() const { return m_suffix; }
    // Before first use only.
    void setPrefix(const QString &prefix) { m_prefix = prefix; }
    void setSuffix(const QString &suffix) { m_suffix = suffix; }

    bool deleteOnDestruction() const { return m_deleteOnDestruction; }
    void setDeleteOnDestruction(bool remove) { m_deleteOnDestruction = remove; }

    // Creates the file (again: a new file, the old descriptor closed, and the old file removed
    // unless it is to be kept). Returns false with the error when no file could be created.
    bool create(Error *error = nullptr);

    QString path();
    int fileDescriptor();
    FileHandle &fileHandle();

    // Why the last creation failed; null when it did not.
    Error error() const { return m_error; }

private:
    QString m_prefix;
    QString m_suffix;
    QString m_path;
    FileHandle m_handle;
    Error m_error;
    bool m_deleteOnDestruction = true;
};

namespace FileSystem {

// A new private folder (mode 0700) in the user's temporary folder named \a prefix + "." + six
// random characters (mkdtemp). An empty prefix becomes the application name. Never removed by this
// layer.
std::optional<QString> makeTemporaryDirectory(const QString &prefix, Error *error = nullptr);

} // namespace FileSystem

} // namespace Platform
