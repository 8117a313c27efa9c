#pragma once

#include "Actions/VKTAction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Platform {
class ZipArchive;
}
class VKTActionProgressTask;

/*!
    \brief Writes what support needs to diagnose a problem into two zip archives ("vrqinfo"):
    the projects archive (the data folder's "Version.txt", every file of both copies of the
    library store and of "Projects", and a listing of "Contents" without its bytes) and the
    general information archive ("State.plist", "Unsupported elements.plist", the preferences
    file, both logs, the crash logs, a description of the computer and the update log).

    Entry names are relative to the data folder ("Projects/<UUID>/Project.sqlite"), never with a
    leading "/" and never a full path (a file outside the data folder would be named by its file
    name under "External"); folders are walked without following links. Store files ("*.sqlite")
    are copied through SQLite's online backup first (VKTStoreFileCopy: a consistent copy of what
    was last committed, without a descriptor of our own on a live store) and their "-journal",
    "-wal" and "-shm" are then left out; a store SQLite cannot read is archived byte for byte
    with its side files, and a store a writer keeps locked for the whole wait fails the archive
    with SQLite's busy error (its bytes would be no consistent store). Files are streamed into the
   archive (never whole in memory); a file of zero bytes gives no entry.

    Archives are written under a temporary name and take theirs when complete, so a failed or
    cancelled archive leaves nothing (and an older archive of that name as it was). A folder the
    action makes itself in the temporary folder is readable by the user alone.

    Unchanged when both wanted archives were written; Cancelled when cancelled before the first
    archive; a failure with the file system's or the zip writer's error otherwise (the
    user-cancelled error for a cancellation during an archive), and a failed projects archive
    means no general information archive.

    \note Needs neither a library nor a project context. Any thread (the pipeline's worker); the
    sources (crash logs, profile, volumes, screens) are asked from that thread.
*/
class VKTSupportDataAction : public VKTAction
{
public:
    struct ProfileEntry
    {
        QString key;
        QString visibleKey;
        QString value;
    };
    struct Volume
    {
        QString name;
        qint64 freeBytes = 0;
        qint64 totalBytes = 0;
    };
    struct Screen
    {
        QRect frame;
        double scaleFactor = 1.0;
        int depth = 24;
    };
    struct Screens
    {
        QList<Screen> screens;
        // Whether each screen has its own spaces; none where the platform cannot tell.
        std::optional<bool> separateSpaces;
    };

    // Where the facts come from. Empty members take the built-in defaults: no crash logs (this
    // system writes none), the machine profile of Platform::HostInfo and the system, the mounted
    // volumes (QStorageInfo), the screens the installed provider answers (none headless), the
    // user's name (VKTUser::systemUserName()) and the shared system information's text.
    struct Sources
    {
        // Paths of the application's crash logs written since the date.
        std::function<QStringList(const QDateTime &since)> crashLogs;
        std::function<QList<ProfileEntry>()> systemProfile;
        std::function<QList<Volume>()> volumes;
        // Asked on the action's thread: a provider that needs the main thread hands over itself.
        std::function<std::optional<Screens>()> screens;
        std::function<QString()> userName;
        // The text form of the system information's properties and measurements (by default
        // asked on the main thread in a process with Qt Gui, for its screens).
        std::function<QString()> systemInformation;
        // The current and the previous log's text (none: unreadable).
        std::function<std::optional<QString>()> currentLog;
        std::function<std::optional<QString>()> previousLog;
    };

    // With an empty \a tempDirectory a new folder in the temporary folder, named by a new UUID.
    // A null name wants no archive of that kind.
    VKTSupportDataAction(const QUrl &tempDirectory, const QString &projectsZipFileName,
                         const QString &infoZipFileName);
    ~VKTSupportDataAction() override;

    QUrl tempDirectory() const { return m_tempDirectory; }
    QUrl projectsZipFile() const { return m_projectsZipFile; }
    QUrl infoZipFile() const { return m_infoZipFile; }

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    VKTActionResultPtr generateProjectsZipFile();
    VKTActionResultPtr generateInfoZipFile();

    // Adds \a data as the entry \a path; empty data writes nothing and succeeds.
    static bool writeData(const QByteArray &data, const QString &path, Platform::ZipArchive &zip,
                          int compressionLevel, Platform::Error *error);

    // Process-wide sources: the members set replace the built-in ones for every action (the
    // widget layer installs the screens; tests their own logs). An action's own sources
    // (setSources()) come first.
    static void setDefaultSources(Sources sources);
    void setSources(Sources sources) { m_sources = std::move(sources); }

    // The text of "SystemInfo.txt" from its facts.
    static QString systemInfoText(const QString &version, const QString &userName,
                                  const QList<ProfileEntry> &profile, const QList<Volume> &volumes,
                                  const std::optional<Screens> &screens,
                                  const QString &systemInformation);
    // A byte count as "1.23 GB (1,234,567,890 bytes)": decimal units, the exact count added.
    static QString byteCountString(qint64 bytes);

private:
    Sources resolvedSources() const;
    void advance(quint64 units);
    bool isCancelled() const;

    QUrl m_tempDirectory;
    QUrl m_projectsZipFile;
    QUrl m_infoZipFile;
    bool m_ownsTempDirectory = false;
    Sources m_sources;
    VKTActionProgressTask *m_task = nullptr;
};
