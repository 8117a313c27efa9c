/*
 * Builds and parses the frames in which two instances exchange file paths, reopen requests and
 * acknowledgements. The encoders write version, kind and payload into a body and let framed() put
 * the length in front. A receiver gathers bytes until frameState() reports a whole frame, then
 * hands exactly that many to decode(), which reads them through BodyReader. No state is kept
 * between calls, and refusal is an empty array or no value.
 */
#include "Platform/System/SingleInstanceMessage.h"

#include "Platform/Text/TextEncoding.h"

#include <QtEndian>

namespace Platform::SingleInstanceMessage {

namespace {

void appendNumber(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToBigEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendByte(QByteArray &bytes, quint8 value)
{
    bytes.append(char(value));
}

// The length counts the body alone: the two-byte body of a reopen request begins with 00 00 00 02
// and gives a frame of six bytes.
QByteArray framed(const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(lengthPrefixBytes + body.size());
    appendNumber(frame, quint32(body.size()));
    frame.append(body);
    return frame;
}

// Reads big-endian numbers and byte runs off a body, refusing to pass its end.
class BodyReader
{
public:
    // The reader holds a view, not a copy, so the bytes must outlive both it and the views that
    // run() returns.
    explicit BodyReader(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    qsizetype remaining() const { return m_bytes.size() - m_position; }
    std::optional<quint8> byte()
    {
        if (remaining() < 1)
            return std::nullopt;
        return quint8(m_bytes[m_position++]);
    }
    std::optional<quint32> number()
    {
        if (remaining() < 4)
            return std::nullopt;
        const quint32 value = qFromBigEndian<quint32>(m_bytes.data() + m_position);
        m_position += 4;
        return value;
    }
    std::optional<QByteArrayView> run(qsizetype length)
    {
        // Comparing with remaining() instead of adding to m_position cannot overflow, however
        // large the length is. A refused read leaves the position where it was.
        if (length < 0 || remaining() < length)
            return std::nullopt;
        const QByteArrayView part = m_bytes.sliced(m_position, length);
        m_position += length;
        return part;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

// A path as it may travel: not empty, no NUL character, within the bound.
std::optional<QString> pathFromBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > maximumPathBytes || bytes.contains('\0'))
        return std::nullopt;
    // A path that needed a replacement character is refused, because the altered text would name a
    // different item.
    qsizetype replacements = 0;
    QString path = decodeUtf8(bytes, &replacements);
    if (replacements != 0)
        return std::nullopt;
    return path;
}

} // namespace

QByteArray encodeOpenFiles(const QStringList &paths)
{
    if (paths.isEmpty() || paths.size() > maximumPathCount)
        return {};
    QByteArray body;
    appendByte(body, currentVersion);
    appendByte(body, quint8(Kind::OpenFiles));
    appendNumber(body, quint32(paths.size()));
    for (const QString &path : paths) {
        // One unusable path refuses the whole message; none is skipped, so the receiver never sees
        // a shortened list.
        if (path.isEmpty() || path.contains(QChar(u'\0')) || !isValidUtf16(path))
            return {};
        const QByteArray bytes = encodeUtf8(path);
        // The bound applies to UTF-8 bytes, not characters: 2000 characters of three bytes each
        // make 6000 bytes and are refused.
        if (bytes.size() > maximumPathBytes)
            return {};
        appendNumber(body, quint32(bytes.size()));
        body.append(bytes);
        // The count and path bounds do not imply this one: 1024 paths of 4096 bytes would exceed
        // four million bytes. Testing inside the loop stops the growth at the first path that
        // passes the bound.
        if (body.size() > maximumBodyBytes)
            return {};
    }
    return framed(body);
}

QByteArray encodeAcknowledgement(quint32 accepted)
{
    QByteArray body;
    appendByte(body, currentVersion);
    appendByte(body, quint8(Kind::Acknowledgement));
    appendNumber(body, accepted);
    return framed(body);
}

QByteArray encodeReopen()
{
    QByteArray body;
    appendByte(body, currentVersion);
    appendByte(body, quint8(Kind::Reopen));
    return framed(body);
}

FrameState frameState(QByteArrayView bytes, qsizetype *frameBytes)
{
    if (bytes.size() < lengthPrefixBytes)
        return FrameState::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(bytes.data());
    // The smallest body is the version and the kind.
    if (length < 2 || length > quint32(maximumBodyBytes))
        return FrameState::Invalid;
    const qsizetype total = lengthPrefixBytes + qsizetype(length);
    // Bytes beyond the frame are allowed here, as a stream may already hold the start of the next
    // one. The output size is written for a complete frame only.
    if (bytes.size() < total)
        return FrameState::Incomplete;
    if (frameBytes)
        *frameBytes = total;
    return FrameState::Complete;
}

std::optional<Message> decode(QByteArrayView frame)
{
    qsizetype total = 0;
    // Unlike frameState(), decoding wants the exact size, so trailing bytes are refused.
    if (frameState(frame, &total) != FrameState::Complete || total != frame.size())
        return std::nullopt;
    BodyReader reader(frame.sliced(lengthPrefixBytes));
    const std::optional<quint8> version = reader.byte();
    const std::optional<quint8> kind = reader.byte();
    if (!version || *version != currentVersion || !kind)
        return std::nullopt;

    Message message;
    if (*kind == quint8(Kind::Acknowledgement)) {
        const std::optional<quint32> accepted = reader.number();
        if (!accepted || reader.remaining() != 0)
            return std::nullopt;
        message.kind = Kind::Acknowledgement;
        message.accepted = *accepted;
        return message;
    }
    if (*kind == quint8(Kind::Reopen)) {
        if (reader.remaining() != 0)
            return std::nullopt;
        message.kind = Kind::Reopen;
        return message;
    }
    if (*kind != quint8(Kind::OpenFiles))
        return std::nullopt;
    const std::optional<quint32> count = reader.number();
    if (!count || *count == 0 || *count > quint32(maximumPathCount))
        return std::nullopt;
    // Each path needs at least its length and one byte: a count the body cannot hold is refused
    // before anything is reserved for it.
    if (qsizetype(*count) * 5 > reader.remaining())
        return std::nullopt;
    message.kind = Kind::OpenFiles;
    message.paths.reserve(qsizetype(*count));
    for (quint32 index = 0; index < *count; ++index) {
        const std::optional<quint32> length = reader.number();
        // A length of zero passes here and is refused by pathFromBytes().
        if (!length || *length > quint32(maximumPathBytes))
            return std::nullopt;
        const std::optional<QByteArrayView> bytes = reader.run(qsizetype(*length));
        if (!bytes)
            return std::nullopt;
        std::optional<QString> path = pathFromBytes(*bytes);
        if (!path)
            return std::nullopt;
        message.paths.append(std::move(*path));
    }
    if (reader.remaining() != 0)
        return std::nullopt;
    return message;
}

} // namespace Platform::SingleInstanceMessage
