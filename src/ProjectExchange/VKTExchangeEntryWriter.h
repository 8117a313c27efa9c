#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class QIODevice;

namespace Platform {
class ZipArchive;
}

// The URL error domain of the entry writer's name clash (code -3000, cannot create file).
inline const QString VKTURLErrorDomain = QStringLiteral("NSURLErrorDomain");
constexpr qint64 VKTURLErrorCannotCreateFile = -3000;

/*!
    \brief Writes the files of an exchange archive as its entries: streamed in blocks, split into
    parts of at most partSize() bytes (the entry P, then P.1, P.2 …), each path once.

    A file of L bytes under the path P gives the entries P, P.1, … of partSize() bytes but the
    last; empty data gives one empty entry P. Each file runs a progress task of 100 units on the
    thread's progress monitor: every part advances it by the step 100 / (L / partSize), rounded,
    the last part by what remains (4,500 bytes in parts of 2,000: 44, 44, 12).

    A path written again is skipped when the new bytes are the same (same length and the same
    MD5 of all bytes; the digests are taken only then, from the file the path was written from
    and the new one, so the common path pays no digest); another length fails with
    VKTURLErrorDomain -3000, the same length with other bytes fails naming both sources: two
    different files never share one entry silently. A file that cannot be read (gone, a folder,
    a link, a pipe, no permission) fails with the read error: an entry never claims bytes it
    does not hold. Cancelling the monitor stops between blocks with the user-cancelled error.

    Entries are opened with their part's size, so no local header carries a ZIP64 extra.

    \note One thread: the export's.
*/
class VKTExchangeEntryWriter
{
public:
    static constexpr qint64 defaultPartSize = 2000000000;

    explicit VKTExchangeEntryWriter(Platform::ZipArchive &archive,
                                    qint64 partSize = defaultPartSize);

    qint64 partSize() const { return m_partSize; }

    // The file at \a filePath under \a entryPath; \a sourceName names it in errors.
    bool writeFile(const QString &filePath, const QString &entryPath, int compressionLevel,
                   const QString &sourceName, Platform::Error *error = nullptr);
    bool writeData(const QByteArray &data, const QString &entryPath, int compressionLevel,
                   const QString &sourceName, Platform::Error *error = nullptr);
    // \a length bytes of \a device (open for reading, positioned at the start).
    bool writeDevice(QIODevice &device, qint64 length, const QString &entryPath,
                     int compressionLevel, const QString &sourceName,
                     Platform::Error *error = nullptr);

    // What has been written: entry path to length.
    QHash<QString, qint64> alreadyZippedFiles() const;

    // The name of part \a k of \a entryPath: the path itself for 0, else "<path>.<k>".
    static QString partName(const QString &entryPath, qint64 k);

    // The level of a content of the type \a typeIdentifier and the file extension \a extension:
    // 0 (stored) for images but bitmaps, for movies and video, for audio but wave; 9 for the
    // rest. Audio is asked first: MPEG-4 audio conforms to the movie type too.
    static int compressionLevel(const QString &typeIdentifier, const QString &extension);

private:
    struct Written
    {
        qint64 length = 0;
        // The digest of data written from memory; for files, the file to digest when needed.
        QByteArray md5;
        QString filePath;
        QString sourceName;
    };
    bool writeStream(QIODevice &device, qint64 length, const QString &entryPath,
                     int compressionLevel, const QString &sourceName, const QString &filePath,
                     Platform::Error *error);

    Platform::ZipArchive &m_archive;
    qint64 m_partSize;
    QHash<QString, Written> m_written;
};
