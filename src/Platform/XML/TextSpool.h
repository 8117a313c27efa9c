#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

namespace Platform {

// The encodings a TextSpool takes its input in.
enum class SpoolEncoding { UTF8, UTF16LittleEndian };

/*!
    \brief Decodes UTF-8 or UTF-16 little-endian strictly, in pieces split anywhere.

    Ill-formed input is never repaired: an invalid or overlong sequence, an encoded or unpaired
    surrogate, a code point past U+10FFFF, a sequence (or an odd byte) cut off at the end make
    the decoder fail (QStringDecoder's hasError(), and for UTF-16 the surrogate pairs checked).
    One byte-order mark at the very start is dropped; one anywhere else is text (U+FEFF).
*/
class StrictTextDecoder
{
public:
    explicit StrictTextDecoder(SpoolEncoding encoding);

    // Appends the text of \a bytes to \a text; false once the input is not well-formed.
    bool decode(QByteArrayView bytes, QString &text);
    // The end of the input: false when a sequence was left incomplete.
    bool finish(QString &text);
    bool hasError() const { return m_error; }

private:
    bool decodeWhole(QByteArrayView bytes, QString &text);

    SpoolEncoding m_encoding;
    QByteArray m_carry; // the bytes of a sequence that the next piece completes
    bool m_atStart = true;
    bool m_error = false;
};

/*!
    \brief Text decoded once into a UTF-8 file, then streamed back as often as needed.

        Platform::TextSpool spool;
        if (!spool.create(folder, source, &vkt_removeControls, &error)) ...
        spool.lineCount();
        spool.read([&](QByteArrayView utf8) { return parser.feed(utf8); }, &error);

    create() takes the bytes from \a source (which streams them to the sink it is given, and is
    called a second time when the first decoding fails), decodes them strictly as UTF-8, else as
    UTF-16 little-endian (StrictTextDecoder), hands each decoded piece to \a filter (which may
    change it; null: none), counts the lines and writes UTF-8, whatever the text's own
    declaration says, into a new file in \a folder (created exclusively, never through a link,
    mode 0600). The file goes with the spool. Input in neither encoding fails with Cocoa 259;
    nothing is left.

    Lines are counted as successive line ranges: LF, CR, CR LF, NEL, U+2028 and U+2029 end a
    line, a last line without an end counts, an empty text has none.

    \note One thread at a time.
*/
class TextSpool
{
public:
    using Sink = std::function<bool(QByteArrayView bytes)>;
    using Source = std::function<bool(const Sink &sink, Error *error)>;
    using Filter = std::function<void(QString &text)>;

    TextSpool();
    ~TextSpool();
    TextSpool(const TextSpool &) = delete;
    TextSpool &operator=(const TextSpool &) = delete;

    bool create(const QString &folder, const Source &source, const Filter &filter,
                Error *error = nullptr);
    bool create(const QString &folder, QByteArrayView bytes, const Filter &filter,
                Error *error = nullptr);
    // Removes the file; the spool is empty again.
    void remove();

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    SpoolEncoding encoding() const { return m_encoding; }
    qint64 lineCount() const { return m_lineCount; }
    qint64 size() const { return m_size; } // UTF-8 bytes

    // Streams the UTF-8 text to \a sink in blocks of at most \a blockSize bytes (a block may end
    // inside a character); false when the sink stops (user-cancelled) or the file fails.
    bool read(const Sink &sink, Error *error = nullptr, qint64 blockSize = 1024 * 1024) const;

private:
    bool spool(int fd, const Source &source, const Filter &filter, Error *error);

    QString m_path;
    SpoolEncoding m_encoding = SpoolEncoding::UTF8;
    qint64 m_lineCount = 0;
    qint64 m_size = 0;
};

} // namespace Platform
