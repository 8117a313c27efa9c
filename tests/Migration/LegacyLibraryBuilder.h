#pragma once

// A data folder as an earlier version of Tavrel left it, for the migration's tests, bench and
// path: the version record at a chosen migration number, the library store and both copies of
// every project store through the object store at chosen model version identifiers, content
// files; built at the backup's place it is a "Data Backup"; its helpers leave a store with a hot
// journal and lock files. It needs the model, which the shared test support may not include: other
// suites and the bench compile LegacyLibraryBuilder.cpp themselves, as this suite's ModelStores.cpp
// does.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class VKTManagedObjectContext;

namespace LegacyLibraryBuilder {

struct Options
{
    // The record "Version.txt"; none: no record (the stores' model version decides).
    std::optional<quint64> migrationNumber;
    // The model version identifiers the stores are written at.
    QString libraryIdentifier = QStringLiteral("14");
    QString projectIdentifier = QStringLiteral("14");
    QStringList projectNames = { QStringLiteral("Interviews") };
    // Each project also has a working copy (a project open when the program stopped).
    bool workingCopies = true;
    // Files of "Contents" by name; none and withoutContents: no "Contents" folder at all.
    QMap<QString, QByteArray> contents = { { QStringLiteral("A1.txt"), "first interview" } };
    bool withoutContents = false;
    // Run in the context of the library store, and of each project copy (index, working copy),
    // after the builder's own objects are made and before the save: to seed what a step or a
    // policy repairs.
    std::function<void(VKTManagedObjectContext &library)> seedLibrary;
    std::function<void(VKTManagedObjectContext &project, qsizetype index, bool workingCopy)>
        seedProject;
};

struct Library
{
    QUrl dataURL;
    // The projects' record UUIDs, in the order of the names.
    QList<QUuid> projects;
};

// Writes the data folder at \a dataURL (which must not exist yet). Fails the current test on any
// error.
Library build(const QUrl &dataURL, const Options &options = {});

// Each copy of a project holds its users; the builder gives the persistent copy one named after
// the project and the working copy one with " (working)" added. The names of the users of
// \a dataURL's project \a uuid, sorted, read back through the object store.
QStringList userNames(const QUrl &dataURL, const QUuid &uuid, bool workingCopy);

// Leaves the store at \a path as a kill in the middle of a save leaves it: its file and journal
// as they are while a transaction that runs \a update (SQL; may be empty) is open.
void leaveHotJournal(const QString &path, const char *update);
// Sets or clears the immutable flag of the file at \a path; false where that is not allowed.
bool setImmutable(const QString &path, bool immutable);

// Relabels every store below \a dataURL (library and project copies) to the model version
// \a identifier, as a program of that version left it (the models share one shape) and writes the
// record "Version.txt" of \a migrationNumber, in "Data" and in the library folder above it (the
// older layout's copy). False when a store could not be relabelled.
bool relabel(const QUrl &dataURL, const QString &identifier, quint64 migrationNumber);

// Every regular file below \a folder by relative path, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &folder);

} // namespace LegacyLibraryBuilder
