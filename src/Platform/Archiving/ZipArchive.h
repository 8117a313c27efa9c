#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace Platform {

class ZipArchivePrivate;

// How one entry of a ZipArchive is written.
struct ZipEntryOptions
{
    // zlib's levels: 0 stores, 1 fastest … 9 best; -1 zlib's default.
    int compressionLevel = 9;
    // The entry's time stamp; null: now for data, the file's modification time for files.
    QDateTime date;
    // The entry's size when known beforehand (addData and addFile know it). An entry of a known
    // size below 4 GiB carries no ZIP64 extra in its local header, so that its local and central
    // headers agree for strict readers; writing more than 0xFFFFFFFE bytes into it is refused.
    // -1 (unknown): the local header has the ZIP64 extra, so the entry may grow past 4 GiB.
    qint64 expectedSize = -1;
    // Whether the headers carry the extended time stamp besides the DOS time. Off for an entry
    // that must have no extra field (the "mimetype" entry that opens an OpenDocument package).
    bool extendedTimestamp = true;
};

/*!
    \brief Writes a zip archive, entry by entry (minizip, with the 64-bit extensions).

        Platform::ZipArchive archive;
        if (!archive.create(path, &error)) ...
        archive.addData(text.toUtf8(), u"Contents.txt"_s, {}, &error);
        archive.addFile(storePath, u"Projects/<UUID>/Project.sqlite"_s, {}, &error);
        archive.addFolder(folder, u"Library"_s, {}, &error);
        if (!archive.close(&error)) ...

    The archive is written under a temporary name beside \a path (created exclusively, never
    through a link, with mode 0600: archives carry the user's data) and takes its name only when
    close() succeeds, synced: an existing file there is replaced then, and an archive that is
    discarded or destroyed unclosed leaves nothing behind and an older file as it was.

    Entry names are UTF-8, "/" between components. A name is refused (CocoaErrorDomain 512,
    nothing written) when it is empty, holds NUL or "\", a "." or ".." component, an empty
    component other than a single leading "/" or a trailing "/", or is longer than 65,535 bytes;
    one leading "/" is dropped, so stored names are always relative.

    Files are streamed in blocks (never whole in memory) and opened without following a
    symbolic link: a link, and anything that is not a regular file or a folder (a pipe, a
    device), is skipped, not its target. Folders are walked with the links skipped as well.

    Errors carry the file's or the archive's path (FilePathErrorKey): the file layer's Cocoa codes
    for reading and writing files, 512 with the minizip code in the description for the zip
    writer's own failures. After a failure the archive stays open: the caller may go on, close or
    discard it.

    \note One thread at a time.
*/
class ZipArchive
{
public:
    using EntryOptions = ZipEntryOptions;

    ZipArchive();
    // An archive still open is discarded.
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Starts a new archive for \a path; false when one is open or the folder cannot take it.
    bool create(const QString &path, Error *error = nullptr);
    bool isOpen() const;
    QString path() const;

    // One entry holding \a data (an empty entry for empty data).
    bool addData(const QByteArray &data, const QString &entryName, const EntryOptions &options = {},
                 Error *error = nullptr);
    // One entry with the bytes of the file at \a filePath. \a added (may be null) tells whether
    // an entry was written: false for a skipped link or special file, which is no failure.
    bool addFile(const QString &filePath, const QString &entryName,
                 const EntryOptions &options = {}, Error *error = nullptr, bool *added = nullptr);
    // Every regular file below \a folderPath, at any depth and in name order, named
    // \a namePrefix + "/" + its path below the folder (the path alone for an empty prefix).
    // Links and special files are skipped; folders get no entries of their own.
    bool addFolder(const QString &folderPath, const QString &namePrefix,
                   const EntryOptions &options = {}, Error *error = nullptr);

    // Entries written piece by piece: open one, write to it, finish it.
    bool openEntry(const QString &entryName, const EntryOptions &options = {},
                   Error *error = nullptr);
    bool writeEntry(const char *bytes, qint64 length, Error *error = nullptr);
    bool closeEntry(Error *error = nullptr);

    // Writes the central directory and gives the archive its name (synced, then the folder).
    bool close(Error *error = nullptr);
    // Drops an open archive and its temporary file; nothing when none is open.
    void discard();

    // The stored form of \a entryName (without a leading "/"), or a null string when the name is
    // refused (see above).
    static QString storedEntryName(const QString &entryName);

private:
    std::unique_ptr<ZipArchivePrivate> d;
};

} // namespace Platform
