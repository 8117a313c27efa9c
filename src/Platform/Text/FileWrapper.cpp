/*
 * Starts the wrapper without a filename, so filename() answers the preferred name.
 */
#include "Platform/Text/FileWrapper.h"

namespace Platform {

FileWrapper::FileWrapper(const QByteArray &contents, const QString &preferredFilename)
    : m_contents(contents)
    , m_preferredFilename(preferredFilename)
{ }

} // namespace Platform
