#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace TavrelTest {

// One entry of a zip archive as minizip's reader sees it.
struct ZipEntry
{
    QString name;
    QByteArray bytes;
    bool utf8Name = false; // general-purpose flag 11
    QDateTime dosDate; // the entry's local date and time, two-second precision
    std::optional<qint64> modificationTime; // the extended time stamp (UTC seconds), if any
};

// Every entry of the archive at \a path in archive order, or nullopt when minizip cannot read
// it (or an entry's checksum fails). An archive of no entries (its end record alone, which
// minizip's reader refuses) reads as an empty list.
std::optional<QList<ZipEntry>> readZipArchive(const QString &path);

} // namespace TavrelTest
