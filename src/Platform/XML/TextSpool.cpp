/*
 * Turns a stream of UTF-8 or UTF-16 little-endian bytes into a UTF-8 file and streams that file
 * back in blocks. A create call opens the file and passes its descriptor to spool(), which runs
 * the source once for each encoding tried: bytes go through the strict decoder, the filter, the
 * line counter and the write. The decoder carries a split character over to the next piece, so
 * finish() has to follow the last one. m_path marks a live spool and is set before text is
 * written, since error reports and cleanup go by it.
 */
#include "Platform/XML/TextSpool.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Text/TextEncoding.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// How many bytes at the end of \a bytes begin a UTF-8 sequence that goes on past them.
qsizetype spoolIncompleteUtf8Tail(QByteArrayView bytes)
{
    // The longest sequence has four bytes, so an incomplete one has its lead among the last three.
    // For E2 82 the second step back finds E2, which expects 3 bytes with 2 present, so 2 is
    // returned; for E2 82 AC the result is 0.
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const uchar byte = uchar(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        if (byte < 0xC0)
            return 0;
        const qsizetype expected = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return expected > back ? back : 0;
    }
    // Reached for empty input, a complete four-byte sequence or stray continuation bytes: nothing
    // is held back, and the decoder judges them.
    return 0;
}

bool spoolWriteAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // write() may take fewer bytes than asked, so each round goes on after those already
        // written.
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += n;
    }
    return true;
}

bool spoolIsLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

StrictTextDecoder::StrictTextDecoder(SpoolEncoding encoding)
    : m_encoding(encoding)
{ }

bool StrictTextDecoder::decodeWhole(QByteArrayView bytes, QString &text)
{
    // An empty piece must leave m_atStart set: when the first piece is just the EF of a mark EF BB
    // BF, it is carried whole and the mark is still to come.
    if (bytes.isEmpty())
        return true;
    // Stateless, since the pieces are cut at whole sequences here; the initial mark is kept by
    // the decoder so that only the very first one is dropped, below.
    QStringDecoder decoder(
        m_encoding == SpoolEncoding::UTF8 ? QStringDecoder::Utf8 : QStringDecoder::Utf16LE,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError() || !isValidUtf16(decoded)) {
        m_error = true;
        return false;
    }
    if (m_atStart && decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    m_atStart = false;
    text.append(decoded);
    return true;
}

bool StrictTextDecoder::decode(QByteArrayView bytes, QString &text)
{
    if (m_error)
        return false;
    // Owns the bytes that the view refers to once a carry is joined, so it has to live until
    // decodeWhole() returns.
    QByteArray joined;
    if (!m_carry.isEmpty()) {
        joined = m_carry + bytes.toByteArray();
        m_carry.clear();
        bytes = joined;
    }
    qsizetype keep = 0;
    if (m_encoding == SpoolEncoding::UTF8) {
        keep = spoolIncompleteUtf8Tail(bytes);
    } else {
        // For 3D D8 00 the odd byte gives keep 1, and the last whole unit is 0xD83D, a high
        // surrogate, so all 3 bytes are carried.
        keep = bytes.size() % 2;
        const qsizetype units = bytes.size() - keep;
        if (units >= 2) {
            const char16_t last
                = char16_t(uchar(bytes[units - 2]) | (uchar(bytes[units - 1]) << 8));
            if (QChar::isHighSurrogate(last))
                keep += 2; // its pair comes with the next piece
        }
    }
    m_carry = bytes.last(keep).toByteArray();
    return decodeWhole(bytes.first(bytes.size() - keep), text);
}

bool StrictTextDecoder::finish(QString &)
{
    if (!m_carry.isEmpty())
        m_error = true; // a sequence, an odd byte or a lone high surrogate is cut off
    m_carry.clear();
    return !m_error;
}

TextSpool::TextSpool() = default;

TextSpool::~TextSpool()
{
    remove();
}

void TextSpool::remove()
{
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
    m_lineCount = 0;
    m_size = 0;
}

bool TextSpool::create(const QString &folder, QByteArrayView bytes, const Filter &filter,
                       Error *error)
{
    // The view is handed over as one piece, and again for the second encoding, so its bytes must
    // stay valid until create() returns.
    return create(
        folder, [bytes](const Sink &sink, Error *) { return sink(bytes); }, filter, error);
}

bool TextSpool::create(const QString &folder, const Source &source, const Filter &filter,
                       Error *error)
{
    // An earlier file goes first, so a create() that fails leaves the spool empty rather than with
    // its former text.
    remove();
    const QString path
        = folder + u"/."_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".spool"_s;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd
        = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return setError(error, FileSystem::fileError(errno, path, FileSystem::Access::Write));
    m_path = path;
    const bool ok = spool(fd, source, filter, error);
    ::close(fd);
    if (!ok)
        remove();
    return ok;
}

bool TextSpool::spool(int fd, const Source &source, const Filter &filter, Error *error)
{
    // UTF-8 comes first. Input that begins with the UTF-16 mark FF FE fails there, as FF occurs in
    // no UTF-8 sequence, and is then read again as UTF-16.
    for (const SpoolEncoding encoding : { SpoolEncoding::UTF8, SpoolEncoding::UTF16LittleEndian }) {
        // Drops what a failed first attempt wrote; truncating does not move the file offset, hence
        // the seek.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
            return setError(error, FileSystem::fileError(errno, m_path, FileSystem::Access::Write));
        StrictTextDecoder decoder(encoding);
        qint64 lines = 0;
        qint64 size = 0;
        // Kept across pieces, so that a CR ending one piece and an LF starting the next count as
        // one line end.
        bool previousCR = false;
        bool openLine = false; // text after the last line end
        Error writeFailure;
        QString text;
        const auto write = [&](QString &piece) {
            // The filter runs before counting and writing, so both follow the changed text. It
            // sees pieces cut at arbitrary characters, not lines.
            if (filter)
                filter(piece);
            for (const QChar c : std::as_const(piece)) {
                const char16_t unit = c.unicode();
                if (unit == u'\n' && previousCR) {
                    previousCR = false;
                    continue; // CR LF ends one line
                }
                previousCR = unit == u'\r';
                if (spoolIsLineEnd(unit)) {
                    ++lines;
                    openLine = false;
                } else {
                    openLine = true;
                }
            }
            const QByteArray utf8 = piece.toUtf8();
            if (!spoolWriteAll(fd, utf8)) {
                writeFailure = FileSystem::fileError(errno, m_path, FileSystem::Access::Write);
                return false;
            }
            size += utf8.size();
            piece.clear();
            return true;
        };
        Error sourceFailure;
        const bool read = source(
            [&](QByteArrayView bytes) { return decoder.decode(bytes, text) && write(text); },
            &sourceFailure);
        // A failed write or decoding also makes the sink return false, which a source may report
        // as its own failure, so both are checked before the source's result.
        if (writeFailure)
            return setError(error, writeFailure);
        if (decoder.hasError())
            continue; // the next encoding
        if (!read)
            return setError(error, sourceFailure ? sourceFailure : Error::userCancelled());
        if (!decoder.finish(text))
            continue;
        if (!write(text))
            return setError(error, writeFailure);
        m_encoding = encoding;
        // For "a", CR, LF, "b" the CR counts 1, the LF is skipped and "b" leaves a line open,
        // which gives 2.
        m_lineCount = lines + (openLine ? 1 : 0);
        m_size = size;
        return true;
    }
    return setError(error,
                    Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                u"The text is neither UTF-8 nor UTF-16 little-endian."_s));
}

bool TextSpool::read(const Sink &sink, Error *error, qint64 blockSize) const
{
    if (m_path.isEmpty())
        return setError(error, FileSystem::fileError(ENOENT, m_path, FileSystem::Access::Read));
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return setError(error, FileSystem::fileError(errno, m_path, FileSystem::Access::Read));
    // At least one byte, since a read of zero bytes would look like the end of the file.
    QByteArray block(std::max<qint64>(blockSize, 1), Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = setError(error, FileSystem::fileError(errno, m_path, FileSystem::Access::Read));
            break;
        }
        if (n == 0)
            break;
        // The block is reused by the next read, so the sink must not keep the view.
        if (!sink(QByteArrayView(block.constData(), n))) {
            ok = setError(error, Error::userCancelled());
            break;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace Platform
