/*
 * Answers questions about file types: the type of a file, whether it matches a wanted type, and
 * which application opens an extension by default. The last one maps the extension to a MIME type,
 * asks the xdg-mime program for the desktop entry and reads the name from that entry's file.
 * Answers are kept per MIME type in one process-wide table without a lock until
 * forgetDefaultEditorNames() empties it.
 */
#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Process/ChildProcess.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> &workspaceDefaultEditorNames()
{
    static QHash<QString, QString> names;
    return names;
}

// The desktop entry the desktop opens files of \a mimeType with; empty when none.
QString workspaceDefaultDesktopEntry(const QString &mimeType)
{
    const QString program = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (program.isEmpty())
        return {};
    Platform::ChildProcess child;
    child.setExecutablePath(program);
    child.setArguments({ u"query"_s, u"default"_s, mimeType });
    QString entry;
    // Keeps the first line that is not blank and ignores the rest.
    child.setStandardOutputLineHandler([&entry](const QByteArray &line) {
        if (entry.isEmpty())
            entry = QString::fromUtf8(line).trimmed();
    });
    if (!child.launch())
        return {};
    // Blocks the calling thread until the program ends; the table of names keeps this to one run
    // per MIME type.
    child.waitUntilExit();
    // A desktop entry ID names a file; anything else in the answer is not one.
    if (!entry.endsWith(u".desktop"_s) || entry.contains(u'/'))
        return {};
    return entry;
}

// The unlocalised Name of the desktop entry \a entry ("Name=" in its "[Desktop Entry]" group).
QString workspaceDesktopEntryName(const QString &entry)
{
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, can have a Name of their own, so each group
            // header switches the flag on or off.
            inEntry = line == u"[Desktop Entry]"_s;
            continue;
        }
        // Localised keys such as "Name[de]=" do not match this prefix. "Name=Text Editor" loses
        // its first 5 characters and gives "Text Editor".
        if (inEntry && line.startsWith(u"Name="_s))
            return line.mid(5).trimmed();
    }
    return {};
}

} // namespace

namespace VKTAdditions {

std::optional<Platform::UniformType> typeOfURL(const Platform::Workspace &workspace,
                                               const QUrl &URL, Platform::Error *error)
{
    TAVREL_ASSERT(URL.isLocalFile(), Platform::invalidParameterMessage("[URL isFileURL]"));
    return workspace.typeOfFile(URL.toLocalFile(), error);
}

bool typeOfURL(const Platform::Workspace &workspace, const QUrl &URL, const QString &conformsToType,
               Platform::Error *error)
{
    const std::optional<Platform::UniformType> type = typeOfURL(workspace, URL, error);
    if (!type)
        return false;
    if (type->conformsTo(conformsToType))
        return true;
    const Platform::UniformType other = Platform::UniformType::fromIdentifier(conformsToType);
    // Both extensions must be non-empty before they are compared; otherwise two types without one
    // would match as equal empty strings.
    for (const Platform::UniformType &checked : { *type, other }) {
        if (checked.preferredFilenameExtension().isEmpty()) {
            TAVREL_LOG(lcInterfaceUI, Warning).noquote()
                << u"Failed to obtain preferred filename extension for %1."_s.arg(
                       checked.identifier());
            return false;
        }
    }
    return type->preferredFilenameExtension().compare(other.preferredFilenameExtension(),
                                                      Qt::CaseInsensitive)
        == 0;
}

QString defaultEditorNameForFilenameExtension(const Platform::Workspace &, const QString &extension)
{
    if (extension.isEmpty())
        return {};
    // Matches by name alone, so no such file needs to exist: "pdf" is looked up as "file.pdf".
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(u"file."_s + extension, QMimeDatabase::MatchExtension);
    // The default type is the database's answer for an unknown extension.
    if (!type.isValid() || type.isDefault())
        return {};
    QHash<QString, QString> &names = workspaceDefaultEditorNames();
    // The key is the MIME type, so "jpg" and "jpeg" share one entry.
    const auto known = names.constFind(type.name());
    if (known != names.constEnd())
        return *known;
    const QString entry = workspaceDefaultDesktopEntry(type.name());
    const QString name = entry.isEmpty() ? QString() : workspaceDesktopEntryName(entry);
    // An empty name is stored too: an application registered later is found only after
    // forgetDefaultEditorNames().
    names.insert(type.name(), name);
    return name;
}

void forgetDefaultEditorNames()
{
    workspaceDefaultEditorNames().clear();
}

} // namespace VKTAdditions
