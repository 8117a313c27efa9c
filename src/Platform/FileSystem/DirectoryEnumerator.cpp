/*
 * Walks a folder tree depth first and collects its entries into one list, with the options
 * deciding what is listed, entered and followed. entries() drives a single Walker: enterRoot()
 * must run first to record the root's device and identity, then walk() lists a folder and visit()
 * handles each name, calling walk() again for sub-folders. A false return unwinds the whole
 * recursion with the reason in m_error, and the entries gathered so far are dropped.
 */
#include "Platform/FileSystem/DirectoryEnumerator.h"

#include "Platform/FileSystem/UniformType.h"

#include <QSet>

#include <cerrno>

#include <algorithm>
#include <utility>

namespace Platform::FileSystem {

namespace {

// Good for one walk, since the entries and seen folders accumulate.
class Walker
{
public:
    Walker(EnumerationOptions options, const EnumerationErrorHandler &handler)
        : m_options(options)
        , m_handler(handler)
    { }

    // Returns false when the walk must end; m_error then says why.
    bool walk(const QString &folder, const QString &relative, int depth, quint64 folderDevice)
    {
        Error listError;
        const std::optional<QStringList> names
            = contentsOfDirectory(folder, !(m_options & EnumerationOption::SkipHidden), &listError);
        if (!names) {
            // Depth 1 is the root itself: if it can't be listed the walk fails without asking the
            // handler. A deeper folder goes through skip() and, if the handler agrees, merely
            // contributes no children.
            if (depth > 1)
                return skip(folder, listError);
            m_error = listError;
            return false;
        }
        for (const QString &name : *names) {
            // Under root "/r", the name "b" in folder "a" gets the path "/r/a/b", the relative
            // path "a/b" and depth 2.
            if (!visit(folder + u'/' + name, relative.isEmpty() ? name : relative + u'/' + name,
                       name, depth, folderDevice))
                return false;
        }
        return true;
    }

    quint64 m_rootDevice = 0;

    bool enterRoot(const QString &root)
    {
        const std::optional<FileAttributes> attrs = attributes(root, &m_error);
        if (!attrs)
            return false;
        std::optional<FileAttributes> target = attrs;
        if (attrs->type == FileType::SymbolicLink
            && (m_options & EnumerationOption::RefuseLinkedRoot)) {
            m_error = fileError(ELOOP, root, Access::Read);
            return false;
        }
        if (attrs->type == FileType::SymbolicLink)
            target = attributesFollowingLinks(root);
        if (target) {
            // The root counts as seen from the start, so a followed link back to it is not walked
            // again.
            m_seenFolders.insert({ target->device, target->inode });
            m_rootDevice = target->device;
        }
        return true;
    }

    QList<DirectoryEntry> m_entries;
    Error m_error;

private:
    // The handler returns true to carry on without the item; with no handler the first error ends
    // the walk.
    bool skip(const QString &path, const Error &error)
    {
        if (m_handler && m_handler(path, error))
            return true;
        m_error = error;
        return false;
    }

    static std::optional<FileAttributes> attributesFollowingLinks(const QString &path)
    {
        const QString target = resolvingSymlinks(path);
        return exists(target) ? attributes(target) : std::nullopt;
    }

    bool visit(const QString &path, const QString &relative, const QString &name, int depth,
               quint64 folderDevice)
    {
        Error entryError;
        std::optional<FileAttributes> attrs = attributes(path, &entryError);
        if (!attrs)
            return skip(path, entryError);
        DirectoryEntry entry;
        entry.path = path;
        entry.relativePath = relative;
        entry.depth = depth;
        entry.isHidden = name.startsWith(u'.');
        entry.isSymbolicLink = attrs->type == FileType::SymbolicLink;
        entry.attributes = *attrs;
        bool enter = false;
        if (entry.isSymbolicLink && (m_options & EnumerationOption::FollowSymlinks)) {
            // A dangling link stays a link entry.
            if (const std::optional<FileAttributes> target = attributesFollowingLinks(path))
                entry.attributes = *target;
        }
        if (entry.isDirectory()) {
            entry.isPackage = UniformType::isPackageName(name);
            // Compared with the containing folder, not the root: below a device 8 folder, a device
            // 9 folder is marked, but its own device 9 sub-folders are not.
            entry.isVolume = entry.attributes.device != folderDevice;
            if (m_options & EnumerationOption::FollowSymlinks) {
                // The repeated folder is not listed either. If "a" is device 8, inode 40, a link
                // "a/x" to it resolves to the same pair and is left out.
                if (m_seenFolders.contains({ entry.attributes.device, entry.attributes.inode }))
                    return true; // already walked: links must not make the walk loop
                // Must happen before walk() goes in, or a link inside the folder could lead back
                // to it.
                m_seenFolders.insert({ entry.attributes.device, entry.attributes.inode });
            }
            // Independent of listing: without IncludeDirectories, sub-folders are still entered
            // for their files.
            enter = !(m_options & EnumerationOption::SkipSubdirectories)
                && !(entry.isPackage && (m_options & EnumerationOption::SkipPackageContents))
                && (!entry.isSymbolicLink || (m_options & EnumerationOption::FollowSymlinks));
        }
        const bool listed
            = !entry.isDirectory() || (m_options & EnumerationOption::IncludeDirectories);
        // For a folder "d" holding "f" this gives "d/f", "d" instead of "d", "d/f".
        const bool after = m_options & EnumerationOption::DirectoriesAfterContents;
        if (listed && !after)
            m_entries.append(entry);
        if (enter && !walk(path, relative, depth + 1, entry.attributes.device))
            return false;
        if (listed && after)
            m_entries.append(entry);
        return true;
    }

    EnumerationOptions m_options;
    // A reference, so the handler must outlive the walker.
    const EnumerationErrorHandler &m_handler;
    // Device and inode together, as inode numbers are unique only within one device.
    QSet<std::pair<quint64, quint64>> m_seenFolders;
};

} // namespace

std::optional<QList<DirectoryEntry>>
DirectoryEnumerator::entries(const QString &root, EnumerationOptions options,
                             const EnumerationErrorHandler &errorHandler, Error *error)
{
    Walker walker(options, errorHandler);
    if (!walker.enterRoot(root)) {
        setError(error, walker.m_error);
        return std::nullopt;
    }
    if (!walker.walk(root, {}, 1, walker.m_rootDevice)) {
        setError(error, walker.m_error);
        return std::nullopt;
    }
    // Flips the whole list, so "d", "d/f", "e" becomes "e", "d/f", "d"; combined with
    // DirectoriesAfterContents, folders come before their contents again.
    if (options & EnumerationOption::ReverseOrder)
        std::reverse(walker.m_entries.begin(), walker.m_entries.end());
    return std::move(walker.m_entries);
}

} // namespace Platform::FileSystem
