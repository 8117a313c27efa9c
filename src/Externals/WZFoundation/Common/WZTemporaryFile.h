#pragma once

#include "Platform/FileSystem/FileHandle.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Error.h"

#include <QString>
#include <QUrl>

#include <memory>

/*!
    \brief A self-deleting temporary file, made on first use.

    The name is the prefix, 27 random characters and the suffix, in the user's temporary folder.
    URL(), fileDescriptor() and fileHandle() create the file when there is none yet. When that
    fails they answer an empty URL, -1 and an invalid handle, log "Failed to create temporary
    file: <template>" at Warning level, and error() tells why; create() reports the failure
    directly. The file is closed when the object is destroyed and removed then unless
    setDeleteOnDealloc(false) was called (report exports hand such files to other programs).

    Used by one thread at a time.
*/
class WZTemporaryFile
{
public:
    WZTemporaryFile();
    ~WZTemporaryFile();
    WZTemporaryFile(const WZTemporaryFile &) = delete;
    WZTemporaryFile &operator=(const WZTemporaryFile &) = delete;

    [[nodiscard]] static std::unique_ptr<WZTemporaryFile> temporaryFile();

    QString prefix() const { return m_file.prefix(); }
    QString suffix() const { return m_file.suffix(); }
    // Before first use only.
    void setPrefix(const QString &prefix) { m_file.setPrefix(prefix); }
    void setSuffix(const QString &suffix) { m_file.setSuffix(suffix); }
    bool deleteOnDealloc() const { return m_file.deleteOnDestruction(); }
    void setDeleteOnDealloc(bool remove) { m_file.setDeleteOnDestruction(remove); }

    // Makes a new file (closing any earlier one). False, with the error, when none can be made.
    bool create(Platform::Error *error = nullptr);
    QUrl URL();
    int fileDescriptor();
    Platform::FileHandle &fileHandle();
    // Why the last creation failed; null when it did not.
    Platform::Error error() const { return m_file.error(); }

private:
    void createIfNeeded();

    Platform::TemporaryFile m_file;
    Platform::FileHandle m_invalidHandle; // what fileHandle() answers while there is no file
    bool m_created = false;
};
