/*
 * Turns a list or dictionary into XML property-list bytes and puts them in a local file. Both
 * public overloads pass their argument on as a QVariant to one helper, which serialises first and
 * touches the disk afterwards.
 */
#include "Common/NSArray+VKTWriting.h"

#include "Platform/Archiving/PropertyList.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QFile>

namespace VKTWriting {

namespace {

bool writePropertyList(const QVariant &value, const QUrl &url, bool atomically,
                       Platform::Error *error)
{
    const QString path = url.toLocalFile();
    // toLocalFile() is empty for a URL that is not a file URL, so such a URL is refused here, with
    // the URL itself in the error.
    if (!url.isLocalFile()) {
        return Platform::setError(error,
                                  Platform::Error(Platform::CocoaErrorDomain,
                                                  Platform::FileWriteUnknownError,
                                                  { { Platform::URLErrorKey, url } }));
    }
    const QByteArray data
        = Platform::PropertyList::toData(value, Platform::PropertyList::Format::XML, error);
    // Leaving before the target is opened keeps the existing file as it was when the value yields
    // no data.
    if (data.isEmpty())
        return false;
    if (atomically)
        return Platform::FileSystem::writeDataAtomically(data, path, error);
    QFile file(path);
    // Opening truncates, so when the write fails the old content is already gone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return Platform::setError(error,
                                  Platform::Error(Platform::CocoaErrorDomain,
                                                  Platform::FileWriteUnknownError,
                                                  { { Platform::FilePathErrorKey, path } }));
    return true;
}

} // namespace

bool writeToURL(const QVariantList &array, const QUrl &url, bool atomically, Platform::Error *error)
{
    return writePropertyList(array, url, atomically, error);
}

bool writeToURL(const QVariantMap &dictionary, const QUrl &url, bool atomically,
                Platform::Error *error)
{
    return writePropertyList(dictionary, url, atomically, error);
}

} // namespace VKTWriting
