#pragma once

// What the library's clean-up knows about the leftovers of interrupted work, shared with the
// actions that make them and with the library check. Library-internal.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <optional>

namespace VKTLibraryLeftovers {

// How long copies set aside as unusable, and project folders that no record names but that hold
// a project, are kept for the user before the clean-up removes them.
constexpr std::chrono::hours keptCopiesPeriod { 24 * 30 };

// A hidden temporary of a store copy, build or probe beside a store: ".<name>.copy-<uuid>",
// ".<name>.new-<uuid>", ".<name>.probe-<uuid>", and the checked copy of a backup refresh,
// ".<name>.vrqbak.new", each perhaps with "-journal", "-wal" or "-shm".
bool isStoreTemporaryName(const QString &name);
// The replacement folder or backup of an atomic copy of \a original's item:
// ".<name>.replace-XXXXXX" or ".<name>.replace-backup"; \a original (may be null) receives
// "<name>".
bool isReplacementName(const QString &name, QString *original = nullptr);
// An atomic write's temporary of the file \a file: ".<file>.XXXXXX".
bool isAtomicWriteTemporaryOf(const QString &name, const QString &file);
// "<name> - Unopenable <yyyyMMdd-HHmmss>[-n]" or "<name> - Unrecorded <yyyyMMdd-HHmmss>[-n]":
// the time it was set aside (UTC); none for other names.
std::optional<QDateTime> setAsideTimeOfName(const QString &name);
// "<folder> - Deleted[-n]": \a original (may be null) receives "<folder>".
bool isDeletedName(const QString &name, QString *original = nullptr);
// "<UUID>" or "<UUID> Working Copy"; null for other names.
QUuid projectUUIDOfFolderName(const QString &name);

// When this process started: whatever an earlier process left is older. Items of this process
// may still be in use and are never taken for leftovers.
QDateTime processStartTime();
// Whether the item at \a path, and for a folder everything in it, was last changed before this
// process started: a folder another process is still filling has a file of a later date.
bool isFromAnEarlierProcess(const QString &path);

// The UUIDs of the project records of the library store at \a storePath, read on a plain
// read-only connection; none when it cannot be read.
std::optional<QSet<QUuid>> recordedProjectUUIDs(const QString &storePath);
// What a plain read of the project store at \a storePath tells of its project object: Absent
// only when there is no store (no file, an empty one) or the store reads and holds none; Unknown
// when it cannot be read (damaged, a journal to play back, busy), which may be a project still.
enum class ProjectInStore { Present, Absent, Unknown };
ProjectInStore projectInStore(const QString &storePath);
// Whether the project store at \a storePath holds a project object; false also when it is
// missing or cannot be read.
bool storeHoldsProject(const QString &storePath);
// The content handle UUIDs that the objects of the project store at \a storePath name, read on a
// plain read-only connection with one query per table; none when it cannot be read. \a complete
// is false when some object names no handle (a missing reference the full check must see).
std::optional<QSet<QUuid>> referencedHandleUUIDs(const QString &storePath, bool *complete);

// The folders the clean-up looks in for leftovers.
struct Folders
{
    QString applicationFiles; // holds the data folder, the backups and the lock
    QString data;
    QString projects;
    QString root; // below which a folder must lie without a link on the way
    QString projectStoreFileName; // "Project.sqlite"
    QStringList storeFolders; // the library's two copies and every recorded project's
};

// Finishes or removes what interrupted work left (the start's clean-up, while no project is
// open): a project being created whose record was saved is moved into place, one without a
// record removed; folders set aside by a deletion come back when their record still exists and
// go otherwise; replacement folders and the temporaries of store copies and of the lock's writes
// that an earlier process left go; unrecorded project folders without a project go. Copies set
// aside as unusable and unrecorded folders holding a project are listed once and kept for
// keptCopiesPeriod. Each step logs a Warning. True when a project folder that no record names
// is kept (its contents are unaccounted for).
bool clearLeftovers(const Folders &folders, const QSet<QUuid> &recorded);

} // namespace VKTLibraryLeftovers
