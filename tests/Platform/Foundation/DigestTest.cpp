// Digests: published MD5 and SHA-1 vectors pin the algorithms and the "%02X" text; the sampled
// content rule is checked right at its boundary (2,411,724 bytes digested whole, 2,411,725
// sampled) with data whose head, middle and tail differ, so that a wrong limit or a wrong sample
// would change the digest; the file reader must agree with the in-memory rule at each size, must
// read only the head and tail of a large file (measured with the kernel's count of bytes read),
// and must fail clearly on missing and unreadable paths.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Digests of known or generated bytes are compared with fixed texts or with QCryptographicHash,
// which serves as an independent reference. Data up to WholeLimit is hashed whole; longer data is
// reduced to its first and last Part bytes joined together. The in-memory and file forms are held
// to the same expected value. Further tests flip single bytes at the sample's edges, measure how
// much of a large file is read, and check failures.
constexpr qint64 WholeLimit = Digest::SampledDigestWholeLimit;
constexpr qint64 Part = Digest::SampledDigestPartLength;

// Bytes that differ everywhere: no two 1 MiB windows at different offsets are equal.
QByteArray patterned(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The fixed seed makes the data depend on size alone, so repeated calls give identical bytes.
    quint32 state = 0x12345678;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low byte of such a wrapping recurrence repeats after
        // at most 256 steps, which would make distant windows equal.
        data[i] = char(state >> 24);
    }
    return data;
}

QString hex(const QByteArray &digest)
{
    return Digest::hexString(digest);
}

struct VectorCase
{
    const char *name;
    QByteArray data;
    QString md5;
    QString sha1;
};

class DigestVectors : public ::testing::TestWithParam<VectorCase>
{
};

TEST_P(DigestVectors, MatchPublishedValues)
{
    EXPECT_EQ(hex(Digest::md5(GetParam().data)), GetParam().md5);
    EXPECT_EQ(hex(Digest::sha1(GetParam().data)), GetParam().sha1);
    // The same MD5 column serves here since every input in the table is far below the limit.
    EXPECT_EQ(hex(Digest::sampledContentMD5(GetParam().data)), GetParam().md5)
        << "small data is digested whole";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DigestVectors,
    ::testing::Values(VectorCase { "Empty", QByteArray(), u"D41D8CD98F00B204E9800998ECF8427E"_s,
                                   u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"_s },
                      VectorCase { "Abc", QByteArrayLiteral("abc"),
                                   u"900150983CD24FB0D6963F7D28E17F72"_s,
                                   u"A9993E364706816ABA3E25717850C26C9CD0D89D"_s },
                      VectorCase { "Fox",
                                   QByteArrayLiteral("The quick brown fox jumps over the lazy dog"),
                                   u"9E107D9D372BB6826BD81D3542A419D6"_s,
                                   u"2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Digest, HexIsUpperCaseTwoDigitsPerByte)
{
    // Leading zeros must survive: byte 0x0A becomes "0A", not "A".
    EXPECT_EQ(Digest::hexString(QByteArray::fromHex("000a0fff")), u"000A0FFF"_s);
    EXPECT_EQ(Digest::hexString(QByteArray()), QString());
}

TEST(Digest, StringHashUsesUTF16LittleEndianWithoutBOM)
{
    // Three characters are hashed as six bytes: 61 00 62 00 63 00.
    EXPECT_EQ(Digest::md5HexOfUTF16LE(u"abc"_s), u"CE1473CF80C6B3FDA8E3DFC006ADC315"_s);
    // U+1F600 needs a surrogate pair, so this text is four code units, or eight bytes.
    EXPECT_EQ(Digest::md5HexOfUTF16LE(u"a\U0001F600\u00E9"_s),
              u"F57FA397CAB835DD8A76D824CE6B02C6"_s);
    // A null string hashes zero bytes and equals the empty vector; a byte order mark would change
    // that.
    EXPECT_EQ(Digest::md5HexOfUTF16LE(QString()), u"D41D8CD98F00B204E9800998ECF8427E"_s);
}

struct SampleCase
{
    const char *name;
    qint64 size;
    bool sampled;
};

class DigestSampled : public ::testing::TestWithParam<SampleCase>
{
protected:
    QTemporaryDir m_folder;
};

TEST_P(DigestSampled, MemoryAndFileAgree)
{
    const SampleCase &c = GetParam();
    const QByteArray data = patterned(c.size);
    // The sampled reference hashes exactly 2 * Part bytes and does not mix in the total length.
    const QByteArray expected = c.sampled
        ? QCryptographicHash::hash(QByteArray(data.first(Part) + data.last(Part)),
                                   QCryptographicHash::Md5)
        : QCryptographicHash::hash(data, QCryptographicHash::Md5);
    EXPECT_EQ(Digest::sampledContentMD5(data), expected);

    ASSERT_TRUE(m_folder.isValid());
    const QString path = m_folder.filePath(u"content"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), c.size);
    // Closing flushes buffered bytes, so the reader below sees the complete file.
    file.close();
    Error error;
    EXPECT_EQ(Digest::sampledContentMD5OfFile(path, &error), expected);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
}

// At 2 * Part head and tail meet, so whole and sampled hashing would agree; the boundary is pinned
// by the two rows around WholeLimit. In the last row the tail starts at 4 * Part + 3, which is not
// a multiple of Part.
INSTANTIATE_TEST_SUITE_P(Cases, DigestSampled,
                         ::testing::Values(SampleCase { "Empty", 0, false },
                                           SampleCase { "Small", 1000, false },
                                           SampleCase { "TwoParts", 2 * Part, false },
                                           SampleCase { "AtLimit", WholeLimit, false },
                                           SampleCase { "OneOverLimit", WholeLimit + 1, true },
                                           SampleCase { "Large", 5 * Part + 3, true }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Digest, SampledDigestIgnoresOnlyTheMiddle)
{
    const QByteArray data = patterned(WholeLimit + 1);
    QByteArray middle = data;
    // Inverting all bits guarantees a different byte. The head covers indexes 0 to Part - 1, so
    // this one lies beyond it and still before the tail.
    middle[Part + 100] = char(~middle[Part + 100]);
    EXPECT_EQ(Digest::sampledContentMD5(middle), Digest::sampledContentMD5(data));
    QByteArray head = data;
    // The last byte of the head; a head sample one byte short would miss it.
    head[Part - 1] = char(~head[Part - 1]);
    EXPECT_NE(Digest::sampledContentMD5(head), Digest::sampledContentMD5(data));
    QByteArray tail = data;
    // The first byte of the tail, at size - Part.
    tail[data.size() - Part] = char(~tail[data.size() - Part]);
    EXPECT_NE(Digest::sampledContentMD5(tail), Digest::sampledContentMD5(data));

    QByteArray atLimit = patterned(WholeLimit);
    const QByteArray before = Digest::sampledContentMD5(atLimit);
    atLimit[Part + 100] = char(~atLimit[Part + 100]);
    EXPECT_NE(Digest::sampledContentMD5(atLimit), before) << "at the limit the middle counts";
}

// Bytes this process has read through read() and its kind, from the kernel's accounting.
qint64 bytesReadSoFar()
{
    QFile io(u"/proc/self/io"_s);
    // -1 stands for "not available" and cannot be confused with a real count, which is never
    // negative.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

TEST(Digest, LargeFileIsReadOnlyAtHeadAndTail)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"sparse"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    constexpr qint64 Size = qint64(256) * 1024 * 1024; // sparse: costs no disk space
    // Extending a file this way makes it read back as zeros, which is why the expected digest
    // below is that of 2 * Part zero bytes.
    ASSERT_TRUE(file.resize(Size));
    file.close();

    const qint64 before = bytesReadSoFar();
    if (before < 0)
        GTEST_SKIP() << "/proc/self/io is not available";
    Error error;
    const QByteArray digest = Digest::sampledContentMD5OfFile(path, &error);
    const qint64 read = bytesReadSoFar() - before;
    ASSERT_FALSE(digest.isEmpty());
    EXPECT_EQ(digest,
              QCryptographicHash::hash(QByteArray(2 * Part, '\0'), QCryptographicHash::Md5));
    // The sample itself takes 2 * Part. The extra Part leaves room for other reads counted for the
    // process, such as those of /proc/self/io, while reading the whole file would far exceed the
    // bound.
    EXPECT_LT(read, 3 * Part) << "read " << read << " bytes";
}

TEST(Digest, FileErrorsAreReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Error error;
    const QString missing = folder.filePath(u"missing"_s);
    EXPECT_TRUE(Digest::sampledContentMD5OfFile(missing, &error).isEmpty());
    // The empty digest only signals failure; the reason and the path travel in the error.
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FileReadNoSuchFileError));
    EXPECT_EQ(error.userInfoValue(FilePathErrorKey).toString(), missing);

    // Cleared so that the error left by the missing file cannot satisfy the check below.
    error = Error();
    EXPECT_TRUE(Digest::sampledContentMD5OfFile(folder.path(), &error).isEmpty())
        << "a folder is not content";
    EXPECT_FALSE(error.isNull());

    // Without an error object the empty result is the caller's only sign of failure.
    EXPECT_TRUE(Digest::sampledContentMD5OfFile(missing, nullptr).isEmpty())
        << "a null error pointer is allowed";
}

} // namespace
