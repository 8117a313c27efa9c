#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace TavrelTest {

// One entry of a ZipBuilder: written through Platform::ZipArchive, then its headers patched.
struct ZipBuilderEntry
{
    QString name;
    QByteArray data;
    // After data: this many copies of fillByte, streamed (large entries never in memory).
    qint64 fillCount = 0;
    char fillByte = 0;
    int level = 9;
    // Patched into the local header and the central directory alike, so that the lie is
    // consistent and only inflating shows it.
    std::optional<QByteArray> storedName; // the name's bytes as stored, any length
    std::optional<quint32> crc;
    std::optional<quint64> declaredSize;
    std::optional<quint64> declaredCompressedSize;
};

/*!
    Builds zip archives for tests, hostile ones too:

        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        zip.addParts(u"contents/a/content"_s, bytes, 1000);   // N, N.1, N.2 …
        zip.add(u"contents/a/content"_s, other);               // a duplicate name
        zip.addFilled(u"bomb"_s, 100 << 20).declaredSize = 4096; // a size lie
        zip.add(u"x"_s, "abc").crc = 0;                        // a wrong checksum
        zip.add(u"x"_s, "abc").storedName = "../escape";       // a name the writer refuses
        ASSERT_TRUE(zip.write(path));

    The archive is written by the application's own writer, so its layout (zip64 extras, UTF-8
    names) is the one the readers meet.
*/
class ZipBuilder
{
public:
    ZipBuilderEntry &add(const QString &name, const QByteArray &data, int level = 9);
    ZipBuilderEntry &addFilled(const QString &name, qint64 count, char byte = 0, int level = 9);
    // The entry cut into parts of \a partSize bytes: \a name, \a name.1, \a name.2 …
    void addParts(const QString &name, const QByteArray &data, qsizetype partSize);
    // Patched into the end record: the number of entries it declares.
    std::optional<quint16> declaredEntryCount;

    QList<ZipBuilderEntry> &entries() { return m_entries; }
    // False with a reason in \a failure when the archive cannot be written.
    bool write(const QString &path, QString *failure = nullptr) const;

private:
    QList<ZipBuilderEntry> m_entries;
};

} // namespace TavrelTest
