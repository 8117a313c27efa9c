/*
 * Compares files by device and inode after resolving symlinks, and resolves symlinks within URLs.
 */
#include "ModelKit/NSURL+VKTSameFile.h"

#include "Platform/FileSystem/FileSystem.h"

namespace FS = Platform::FileSystem;

namespace VKTSameFile {

namespace {

std::optional<std::pair<quint64, quint64>> fileIdentifier(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const std::optional<FS::FileAttributes> attributes
        = FS::attributes(FS::resolvingSymlinks(url.toLocalFile()));
    if (!attributes)
        return std::nullopt;
    // Inode numbers are unique only within one device, so both are needed.
    return std::pair(attributes->device, attributes->inode);
}

} // namespace

bool sameFile(const QUrl &url, const QUrl &other)
{
    // Equal URLs match without a disk read, even if nothing exists there.
    if (url == other)
        return true;
    const auto a = fileIdentifier(url);
    const auto b = fileIdentifier(other);
    return a && b && *a == *b;
}

QUrl URLByResolvingSymlinksInPathIncludingPrivate(const QUrl &url)
{
    // Other URLs come back unchanged.
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(FS::resolvingSymlinksIncludingPrivate(url.toLocalFile()));
}

} // namespace VKTSameFile
