/*
 * Passes requests for URLs, files and folders to a replaceable launcher, and answers questions
 * about icons and types locally. Each opening method first filters out input that names nothing,
 * then goes through launcher(), which picks g_launcher or the desktop default. The icon methods
 * try the most specific icon first and fall back to a plain file or folder icon.
 */
#include "Platform/AppKit/Workspace.h"

#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace Platform {

WorkspaceLauncher::~WorkspaceLauncher() = default;

namespace {

class DesktopLauncher : public WorkspaceLauncher
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

// Null selects DesktopLauncher. The pointer is not owned, so whoever sets it keeps the object
// alive until it is replaced.
WorkspaceLauncher *g_launcher = nullptr;

} // namespace

Workspace &Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const QUrl &url)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (!url.isValid() || url.isEmpty())
        return false;
    return launcher().openUrl(url);
}

bool Workspace::openFile(const QString &path)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // A relative path is resolved against the current directory, and the launcher receives the
    // absolute form.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    return launcher().openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Workspace::activateFileViewerSelectingURLs(const QList<QUrl> &urls)
{
    TAVREL_ASSERT_MAIN_THREAD();
    QStringList folders;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (!info.exists())
            continue;
        // The folder is the parent of the item: /a/x.txt and /a/y.txt together give /a once, and
        // the folder URL /a/b without a trailing slash also gives /a.
        const QString folder = info.absoluteDir().absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    bool shown = false;
    for (const QString &folder : std::as_const(folders)) {
        // A file URL: one argument, and never one that starts with "-".
        const QString argument = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
        // One started process is enough for a true result. Startup is all that is checked, since a
        // detached process reports nothing back about what it showed.
        if (launcher().startDetached(QStringLiteral("xdg-open"), { argument }))
            shown = true;
        else
            TAVREL_LOG(lcPlatformUI, Warning) << "Unable to show the folder" << folder;
    }
    return shown;
}

QIcon Workspace::iconForFile(const QString &path) const
{
    QFileIconProvider provider;
    const QFileInfo info(path);
    if (!info.exists())
        return provider.icon(QFileIconProvider::File);
    const QIcon icon = provider.icon(info);
    return icon.isNull()
        ? provider.icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File)
        : icon;
}

QIcon Workspace::iconForFileType(const QString &typeOrExtension) const
{
    QFileIconProvider provider;
    // The text is read as a type identifier first and as a filename extension only when no such
    // type is declared.
    UniformType type = UniformType::fromIdentifier(typeOrExtension);
    if (!type.isDeclared())
        type = UniformType::fromFilenameExtension(typeOrExtension);
    // Folders are settled before the MIME lookup, so they get the provider's folder icon whatever
    // the icon theme offers.
    if (type.conformsTo(kUTTypeFolder) || type.conformsTo(kUTTypeDirectory))
        return provider.icon(QFileIconProvider::Folder);
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type.preferredMIMEType());
    if (mime.isValid()) {
        // The type's own themed icon comes first, then the generic one of its family; a theme with
        // neither falls through to the plain file icon.
        const QIcon icon
            = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (!icon.isNull())
            return icon;
    }
    return provider.icon(QFileIconProvider::File);
}

std::optional<UniformType> Workspace::typeOfFile(const QString &path, Error *error) const
{
    return UniformType::fromFile(path, error);
}

bool Workspace::type(const QString &type, const QString &conformsToType) const
{
    return UniformType::fromIdentifier(type).conformsTo(conformsToType);
}

void Workspace::setLauncher(WorkspaceLauncher *launcher)
{
    g_launcher = launcher;
}

WorkspaceLauncher &Workspace::launcher()
{
    return injectedOrDefault<WorkspaceLauncher, DesktopLauncher>(g_launcher);
}

} // namespace Platform
