/*
 * Creates the platform file on demand and turns a failure into a plain answer. The three accessors
 * go through createIfNeeded, which does nothing once m_created is set but tries again on each call
 * while it is false.
 */
#include "Externals/WZFoundation/Common/WZTemporaryFile.h"

#include "Common/KitLogging.h"
#include "Platform/FileSystem/FileHandle.h"
#include "Platform/Foundation/Log.h"

WZTemporaryFile::WZTemporaryFile() = default;

WZTemporaryFile::~WZTemporaryFile() = default;

std::unique_ptr<WZTemporaryFile> WZTemporaryFile::temporaryFile()
{
    return std::make_unique<WZTemporaryFile>();
}

bool WZTemporaryFile::create(Platform::Error *error)
{
    // The flag follows the latest attempt, so a failed repeat also clears an earlier success.
    m_created = m_file.create(error);
    if (!m_created) {
        TAVREL_LOG(lcKit, Warning).noquote()
            << QString(QStringLiteral("Failed to create temporary file: ") % m_file.prefix()
                       % QString(27, u'X') % m_file.suffix() % u" ("
                       % m_file.error().localizedDescription() % u')');
    }
    return m_created;
}

void WZTemporaryFile::createIfNeeded()
{
    // The error is not passed on here; callers of the accessors read it from error().
    if (!m_created)
        create();
}

QUrl WZTemporaryFile::URL()
{
    createIfNeeded();
    return m_created ? QUrl::fromLocalFile(m_file.path()) : QUrl();
}

int WZTemporaryFile::fileDescriptor()
{
    createIfNeeded();
    return m_created ? m_file.fileDescriptor() : -1;
}

Platform::FileHandle &WZTemporaryFile::fileHandle()
{
    createIfNeeded();
    if (m_created)
        return m_file.fileHandle();
    // No file: an invalid handle of this object's own, so that the platform file is not made
    // behind the failed creation's back.
    m_invalidHandle = Platform::FileHandle();
    // The reference is to a member that is reset on each such call, so it must not outlive this
    // object.
    return m_invalidHandle;
}
