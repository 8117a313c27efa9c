#pragma once

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QFlags>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Platform::FileSystem {

/*!
    \brief One item met by a deep enumeration.
*/
struct DirectoryEntry
{
    QString path; // absolute: the root joined with relativePath
    QString relativePath; // below the root, components joined with "/"
    int depth = 1; // 1 for the root's direct entries
    bool isSymbolicLink = false; // the entry itself is a link (followed or not)
    bool isPackage = false; // a folder whose extension names a package type
    bool isHidden = false; // its name starts with "."
    bool isVolume = false; // a folder on another device than its parent (a mount point)
    // Of the entry itself, or of the link's target when links are followed and it resolves.
    FileAttributes attributes;

    bool isDirectory() const { return attributes.type == FileType::Directory; }
};

enum class EnumerationOption {
    NoOptions = 0,
    SkipHidden = 0x01, // neither list nor enter items whose name starts with "."
    SkipPackageContents = 0x02, // list a package, never what is inside it
    FollowSymlinks = 0x04, // links to folders are entered, links are reported as their target
    IncludeDirectories = 0x08, // folders are entries too (files always are)
    DirectoriesAfterContents = 0x10, // a folder comes after its items (default: before)
    ReverseOrder = 0x20, // the whole result in reverse order
    SkipSubdirectories = 0x40, // the root's direct entries only
    // A root that is itself a link fails (POSIX ELOOP) instead of being listed through; with it
    // and without FollowSymlinks nothing reached through a link is ever listed.
    RefuseLinkedRoot = 0x80,
};
Q_DECLARE_FLAGS(EnumerationOptions, EnumerationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(EnumerationOptions)

// Called for an item that cannot be read (a folder that cannot be listed, an entry that vanished or
// cannot be examined). Answer true to skip it and go on, false to end the enumeration with that
// error.
using EnumerationErrorHandler = std::function<bool(const QString &path, const Error &error)>;

/*!
    \brief Walks the tree below a folder, depth first.

    The root itself is not an entry. The entries of each folder come in name order (UTF-16 code
    units). With FollowSymlinks a folder reached a second time (a link to an ancestor, or two links
    to one folder) is not entered or listed again, so links never make the walk loop; without it,
    links are entries of their own and never entered. Without an error handler every failure ends
    the walk. A root that cannot be listed always fails.

    \code
    using Platform::FileSystem::EnumerationOption;
    const auto entries = DirectoryEnumerator::entries(folder,
        EnumerationOption::IncludeDirectories | EnumerationOption::SkipHidden);
    \endcode
*/
class DirectoryEnumerator
{
public:
    static std::optional<QList<DirectoryEntry>>
    entries(const QString &root, EnumerationOptions options = {},
            const EnumerationErrorHandler &errorHandler = {}, Error *error = nullptr);
};

} // namespace Platform::FileSystem
