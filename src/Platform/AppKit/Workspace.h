#pragma once

#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Error.h"

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Platform {

/*!
    \brief Hands URLs and programs to the desktop: QDesktopServices and detached QProcesses by
    default, a recorder in tests so that nothing opens.
*/
class WorkspaceLauncher
{
public:
    virtual ~WorkspaceLauncher();
    // Opens \a url with the user's default application for it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts \a program with \a arguments (an argument list, never a shell) and does not wait.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

/*!
    \brief The desktop as the program sees it: opening URLs and files with their default
    applications, revealing files in the file manager, file icons and file types.

    Revealing opens each folder that holds one of the files in the file manager ("xdg-open"
    with the folder's file URL, one argument that cannot be taken for an option); the files
    themselves cannot be selected that way.

    \note Main thread only. The launcher is process-wide (setLauncher()); tests install one.
*/
class Workspace
{
public:
    static Workspace &sharedWorkspace();

    // Any URL: web, "mailto:", a file. False for an invalid URL or when nothing opened it.
    bool openURL(const QUrl &url);
    // The file at \a path with its default application; false when there is none there.
    bool openFile(const QString &path);
    // Shows the folders of the local files among \a urls, each folder once, in the order of
    // the URLs. False when none of them is an existing local file or folder.
    bool activateFileViewerSelectingURLs(const QList<QUrl> &urls);

    // The icon of the file or folder at \a path (the style's file icon when there is none).
    QIcon iconForFile(const QString &path) const;
    // The icon of files of a type identifier or a filename extension.
    QIcon iconForFileType(const QString &typeOrExtension) const;

    // The type of the file at \a path (see UniformType::fromFile()).
    std::optional<UniformType> typeOfFile(const QString &path, Error *error = nullptr) const;
    bool type(const QString &type, const QString &conformsToType) const;

    // Not owned; null restores the desktop launcher.
    static void setLauncher(WorkspaceLauncher *launcher);
    static WorkspaceLauncher &launcher();
};

} // namespace Platform
