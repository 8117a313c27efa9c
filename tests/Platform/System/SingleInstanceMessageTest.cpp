// The messages between two instances: the encoder writes the bytes of the committed fixtures
// (made by tests/fixtures/Platform/SingleInstance/make-seeds.py), paths survive the round trip,
// the encoder refuses what cannot travel, and the decoder refuses every frame that is cut short,
// too long, beyond a bound, of another version or kind, inconsistent or not UTF-8 as a whole.

#include "Platform/System/SingleInstanceMessage.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;
namespace Message = Platform::SingleInstanceMessage;

namespace {

// A file that cannot be opened gives an empty array and reports nothing here; the comparison with
// a non-empty encoding then fails in the test.
QByteArray fixture(const char *name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Platform/SingleInstance/"_s
               + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Four bytes, most significant first: 2 becomes 00 00 00 02.
QByteArray number(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length prefix counts the body alone, not its own four bytes. The helper checks nothing, so
// it can also wrap bodies that the encoder would never write.
QByteArray frame(const QByteArray &body)
{
    return number(quint32(body.size())) + body;
}

// A body of version 1 and kind "open files" with \a count and the given path fields.
QByteArray openFilesBody(quint32 count, const QList<QByteArray> &paths)
{
    QByteArray body("\x01\x01", 2);
    // The count is written as given, not taken from the list, which lets a case announce more or
    // fewer paths than follow.
    body += number(count);
    for (const QByteArray &path : paths)
        body += number(quint32(path.size())) + path;
    return body;
}

// Comparing with stored bytes pins the format itself. A round trip alone would still pass if
// encoder and decoder changed in the same way.
TEST(SingleInstanceMessage, TheEncoderWritesTheFixtureBytes)
{
    EXPECT_EQ(Message::encodeOpenFiles(
                  { u"/home/ada/Study.hprx"_s, u"/home/ada/B\u00fccher/Work.tavrellibrary"_s }),
              fixture("open-files.bin"));
    EXPECT_EQ(Message::encodeAcknowledgement(2), fixture("acknowledgement.bin"));
    EXPECT_EQ(Message::encodeReopen(), fixture("reopen.bin"));
}

TEST(SingleInstanceMessage, PathsAndAcknowledgementsSurviveTheRoundTrip)
{
    // The last path is exactly maximumPathBytes long, one slash and the rest in single-byte
    // characters, so the bound is inclusive. The others cover a space, a newline, and characters
    // that take two and four bytes in UTF-8.
    const QStringList paths = { u"/a"_s, u"/with space/and\nline"_s, u"/\U0001F600/\u00e9"_s,
                                u"/"_s + QString(Message::maximumPathBytes - 1, u'x') };
    const QByteArray bytes = Message::encodeOpenFiles(paths);
    qsizetype frameBytes = 0;
    ASSERT_EQ(Message::frameState(bytes, &frameBytes), Message::FrameState::Complete);
    EXPECT_EQ(frameBytes, bytes.size());
    const std::optional<Message::Message> decoded = Message::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, Message::Kind::OpenFiles);
    EXPECT_EQ(decoded->paths, paths);

    // The largest 32-bit value: an accepted count is not held to maximumPathCount.
    const std::optional<Message::Message> ack
        = Message::decode(Message::encodeAcknowledgement(0xFFFFFFFF));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->kind, Message::Kind::Acknowledgement);
    EXPECT_EQ(ack->accepted, 0xFFFFFFFFu);

    const std::optional<Message::Message> reopen = Message::decode(Message::encodeReopen());
    ASSERT_TRUE(reopen);
    EXPECT_EQ(reopen->kind, Message::Kind::Reopen);
    EXPECT_TRUE(reopen->paths.isEmpty());

    // Exactly maximumPathCount paths, all different, so a lost or swapped one would show in the
    // comparison.
    QStringList most;
    for (qsizetype i = 0; i < Message::maximumPathCount; ++i)
        most.append(u"/p%1"_s.arg(i));
    const std::optional<Message::Message> many = Message::decode(Message::encodeOpenFiles(most));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->paths, most);
}

struct UnsendableCase
{
    const char *name;
    QStringList paths;
};

class SingleInstanceUnsendable : public ::testing::TestWithParam<UnsendableCase>
{
};

// The encoder signals refusal by an empty array, never a partial frame.
TEST_P(SingleInstanceUnsendable, TheEncoderRefuses)
{
    EXPECT_TRUE(Message::encodeOpenFiles(GetParam().paths).isEmpty());
}

QStringList tooManyPaths()
{
    QStringList paths;
    // The <= makes one path more than allowed. Each path is valid by itself, which leaves the
    // count as the only reason to refuse.
    for (qsizetype i = 0; i <= Message::maximumPathCount; ++i)
        paths.append(u"/p"_s);
    return paths;
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. PathTooLong is one byte over the bound because of its leading slash. A lone
// surrogate has no valid UTF-8 form.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceUnsendable,
    testing::Values(UnsendableCase { "NoPath", {} }, UnsendableCase { "EmptyPath", { u""_s } },
                    UnsendableCase { "NulCharacter", { u"/a\0b"_s } },
                    UnsendableCase { "LoneSurrogate", { u"/a"_s + QChar(0xD800) } },
                    UnsendableCase { "PathTooLong",
                                     { u"/"_s + QString(Message::maximumPathBytes, u'x') } },
                    UnsendableCase { "TooManyPaths", tooManyPaths() }),
    [](const auto &info) { return std::string(info.param.name); });

// The bytes are the whole input of the decoder, length prefix included.
struct MalformedCase
{
    const char *name;
    QByteArray bytes;
};

class SingleInstanceMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(SingleInstanceMalformed, TheDecoderRefusesTheWholeFrame)
{
    EXPECT_FALSE(Message::decode(GetParam().bytes));
}

// Sixteen bytes: a prefix of 12, then version, kind, a count of 1, a path length of 2 and "/a".
// The cut and extended frames below are made from it.
const QByteArray validFrame = frame(openFilesBody(1, { "/a" }));

// Most cases keep the prefix right, so that the fault inside the body is what gets refused.
// CountBelowThePaths leaves six bytes unread, the length and text of "/b". PathLengthBeyondTheBody
// announces 100 bytes where two follow. C0 AF is an overlong slash, ED A0 80 encodes the surrogate
// U+D800, and E2 82 lacks its third byte. Literals holding a zero byte are given an explicit
// length, as QByteArray would otherwise stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceMalformed,
    testing::Values(
        MalformedCase { "Empty", {} }, MalformedCase { "PrefixCut", QByteArray("\0\0", 2) },
        MalformedCase { "BodyCut", validFrame.chopped(1) },
        MalformedCase { "BytesBeyondTheFrame", validFrame + '\0' },
        MalformedCase { "LengthBeyondTheBound",
                        number(quint32(Message::maximumBodyBytes + 1))
                            + QByteArray("\x01\x01", 2) },
        MalformedCase { "LengthTooSmall", number(1) + QByteArray("\x01", 1) },
        MalformedCase { "OtherVersion",
                        frame(QByteArray("\x02\x01", 2) + number(1) + number(2) + "/a") },
        MalformedCase { "UnknownKind", frame(QByteArray("\x01\x07", 2) + number(0)) },
        MalformedCase { "NoCount", frame(QByteArray("\x01\x01", 2)) },
        MalformedCase { "CountZero", frame(openFilesBody(0, {})) },
        MalformedCase { "CountBeyondTheBound",
                        frame(openFilesBody(quint32(Message::maximumPathCount + 1), { "/a" })) },
        MalformedCase { "CountAboveThePaths", frame(openFilesBody(2, { "/a" })) },
        MalformedCase { "CountBelowThePaths", frame(openFilesBody(1, { "/a", "/b" })) },
        MalformedCase { "HugeCount", frame(openFilesBody(0xFFFFFFFF, { "/a" })) },
        MalformedCase { "EmptyPath", frame(openFilesBody(1, { "" })) },
        MalformedCase {
            "PathBeyondTheBound",
            frame(openFilesBody(1, { "/" + QByteArray(Message::maximumPathBytes, 'x') })) },
        MalformedCase { "PathLengthBeyondTheBody",
                        frame(QByteArray("\x01\x01", 2) + number(1) + number(100) + "/a") },
        MalformedCase { "InvalidByte", frame(openFilesBody(1, { "/a\xff" })) },
        MalformedCase { "OverlongEncoding", frame(openFilesBody(1, { "/\xc0\xaf" })) },
        MalformedCase { "EncodedSurrogate", frame(openFilesBody(1, { "/\xed\xa0\x80" })) },
        MalformedCase { "SequenceCut", frame(openFilesBody(1, { "/\xe2\x82" })) },
        MalformedCase { "NulByte", frame(openFilesBody(1, { QByteArray("/a\0b", 4) })) },
        MalformedCase { "AcknowledgementCut", frame(QByteArray("\x01\x02\x00", 3)) },
        MalformedCase { "AcknowledgementTooLong",
                        frame(QByteArray("\x01\x02", 2) + number(1) + '\0') },
        MalformedCase { "ReopenTooLong", frame(QByteArray("\x01\x03", 2) + number(1)) },
        MalformedCase { "ReopenOfAnotherVersion", frame(QByteArray("\x02\x03", 2)) }),
    [](const auto &info) { return std::string(info.param.name); });

// The stream reader's view: a frame whose prefix is beyond the bound is refused before its body
// arrives, one in progress waits, one followed by more bytes is complete at its own end.
TEST(SingleInstanceMessage, FrameStateOfAStream)
{
    qsizetype frameBytes = -1;
    EXPECT_EQ(Message::frameState({}), Message::FrameState::Incomplete);
    // Three bytes do not make a whole prefix, so the length is not yet known.
    EXPECT_EQ(Message::frameState(validFrame.first(3)), Message::FrameState::Incomplete);
    EXPECT_EQ(Message::frameState(validFrame.chopped(1)), Message::FrameState::Incomplete);
    EXPECT_EQ(Message::frameState(number(0xFFFFFFFF)), Message::FrameState::Invalid);
    // A length of zero leaves no room for version and kind, so waiting for more bytes could not
    // help.
    EXPECT_EQ(Message::frameState(number(0)), Message::FrameState::Invalid);
    EXPECT_EQ(Message::frameState(QByteArray(validFrame + "more"), &frameBytes),
              Message::FrameState::Complete);
    // 16, not the 20 bytes passed in: this is how a reader knows where the next frame starts.
    EXPECT_EQ(frameBytes, validFrame.size());
}

} // namespace
