#pragma once

#include "Platform/Foundation/Error.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace Platform::ArchivingDetail {

// Writes \a data to \a path so that the file holds either its old or its new content after any
// crash: a temporary file in the same folder, written and flushed to disk (fsync), renamed over
// \a path, then the folder flushed. A new file gets mode 0666 less the umask; a replaced file
// keeps its mode. On failure the temporary file is removed, the old file is untouched and \a error
// gets a CocoaErrorDomain write error (512, 513 or 640) with the POSIX error as underlying error.
//
// \note Kept private to the archiving facility; the general file layer offers the same service.
bool writeFileAtomically(const QString &path, const QByteArray &data, Error *error);

} // namespace Platform::ArchivingDetail
