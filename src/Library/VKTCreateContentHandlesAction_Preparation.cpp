// The checks and conversions of PDF, image, audio and video files, plain texts and HTML pages
// before they are stored.

#include "Common/NSString+VKTAdditions.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTGarbageCollectionAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSImage+VKTMultipage.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTRTFConverter.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Media/AVAsset+VKTAdditions.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/HEIFImage.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaPreparation.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringDecoder>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Shared by the failures that preparationFailure builds. HTML pages and office documents that fail
// in their conversion step report 262 or the converter's own code instead, so the code tells the
// two kinds apart.
constexpr qint64 preparationError = 142;

// The key doubles as the fallback text when there is no translation. The underlying error is
// stored only when it is not null, so callers can pass on an error variable that was never filled
// in without leaving an empty entry in the info map.
Platform::Error preparationFailure(const char *key, const QUrl &url,
                                   const std::optional<Platform::Error> &underlying = std::nullopt)
{
    QVariantMap info { { Platform::URLErrorKey, url } };
    if (underlying && !underlying->isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(*underlying));
    return Platform::Error::make(VKTErrorDomain, preparationError,
                                 VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(key)),
                                 info);
}

// The height the image at \a path is shown with: the one its header states, else that of its
// decoded picture, within the limits that the image pages of a document are read with (a photo
// that a document can show is never refused for Qt's smaller default limit); 0 when the file is
// no readable image.
int displayedImageHeight(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Qt takes the limit in mebibytes, so the pixel maximum is multiplied by 4 bytes per pixel and
    // divided by 1048576. The limit has to be set before anything is decoded, because the fallback
    // below may read the whole picture.
    reader.setAllocationLimit(
        int(VKTMultipage::VKTMultipageMaximumImagePixels * 4 / (1024 * 1024)));
    if (!reader.canRead())
        return 0;
    const QSize size = reader.size();
    if (size.isValid())
        return size.height();
    // Reached only when the header states no size. A picture that fails to decode comes back as a
    // null image with height 0, which the caller treats like an unreadable file.
    return reader.read().height();
}

// True for UTF-16 and UTF-32 in either byte order or with none stated. An unknown name has no
// encoding and gives false. prepareHTMLContent uses this to tell when a character set named in the
// markup cannot be the one the markup was read in.
bool isWideEncoding(const char *name)
{
    using E = QStringConverter::Encoding;
    const std::optional<E> encoding = QStringConverter::encodingForName(name);
    return encoding
        && (*encoding == E::Utf16 || *encoding == E::Utf16LE || *encoding == E::Utf16BE
            || *encoding == E::Utf32 || *encoding == E::Utf32LE || *encoding == E::Utf32BE);
}

// The text of a page is read only from elements without element children, below the body: text
// beside elements (a bold word inside a paragraph) and text right in the body (a page without
// markup) goes into a SPAN of its own, numbered after the highest id.
QString wrapTextBesideElements(const QString &html)
{
    namespace DOM = Platform::DOM;
    const std::unique_ptr<DOM::Document> document = DOM::HTMLParser::parseDocument(html);
    DOM::Element *body = document ? document->body() : nullptr;
    if (!body)
        return html;
    // The whole body is scanned before any span is made, so new ids cannot collide with numeric
    // ids further down the page. An id that is missing or not a number converts to 0 and does not
    // raise the maximum.
    qint64 highest = 0;
    for (DOM::Node *node = body; node; node = node->nextInTree(body))
        if (node->isElement())
            highest = std::max(highest, node->asElement()->id().toLongLong());
    // The text nodes are collected first and moved later, because putting spans into the tree
    // during the walk would change the very nodes the walk steps through.
    QList<DOM::Text *> loose;
    for (DOM::Node *node = body; node; node = node->nextInTree(body)) {
        // An element without element children is skipped, since its text is already readable as it
        // is. The body is the exception: its direct text is wrapped even when it holds no elements
        // at all. Whitespace that only formats the markup is left where it is.
        if (!node->isElement() || (node != body && node->childElementCount() == 0))
            continue;
        for (DOM::Node *child = node->firstChild(); child; child = child->nextSibling())
            if (child->isText()
                && !VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                    *child))
                loose.append(child->asText());
    }
    if (loose.isEmpty())
        return html;
    // Example: a paragraph with id 2 holding the text A, a bold element with id 3 and the text B
    // has 3 as its highest id. A moves into a span with id 4 and B into one with id 5, while the
    // text inside the bold element stays put.
    for (DOM::Text *text : std::as_const(loose)) {
        DOM::Element *span = document->createElement(u"span"_s);
        span->setAttribute(u"id"_s, QString::number(++highest));
        // The span takes the text's place first and only then receives the text. The other way
        // round, the text would already have left its parent and its position would be lost.
        text->parentNode()->replaceChild(span, text);
        span->appendChild(text);
    }
    return u"<!DOCTYPE html>\n"_s + DOM::HTMLSerializer::outerHTML(document->documentElement());
}

} // namespace

// The document is opened only to prove that it can be; the result names the given file itself,
// unconverted. Checks must not be skipped for this run, which also holds for presentations,
// because prepareOfficeContent passes their PDF through here.
std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::preparePDFContent(const QUrl &url, Platform::Error *error) const
{
    TAVREL_ASSERT(!m_skipChecks, u"Skipping checks not possible for PDF import"_s);
    Platform::Error openError;
    const std::shared_ptr<Platform::PDFDocument> document
        = Platform::PDFDocument::documentWithContentsOfFile(url.toLocalFile(), &openError);
    if (!document) {
        Platform::setError(error, preparationFailure("PDF can not be displayed.", url, openError));
        return std::nullopt;
    }
    return Preparation { url, false, true, QString() };
}

// Only HEIC is converted; any other image, including other HEIF files, is returned as the given
// file once its height has been found to be above zero. With checks skipped, a file that is not
// HEIC is returned without being decoded.
std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::prepareImageContent(const QUrl &url, VKTProgressMonitor *monitor,
                                                   QStringList *temporaryFolders,
                                                   Platform::Error *error) const
{
    Q_UNUSED(monitor);
    const QString path = url.toLocalFile();
    const std::optional<Platform::UniformType> type = Platform::UniformType::fromFile(path);
    const bool heic = type && type->identifier() == u"public.heic"_s;
    const bool heif = heic || (type && type->conformsTo(u"public.heif"_s));
    // HEIF and HEIC images are decoded through libheif (Qt cannot read them here).
    QImage image;
    // HEIC is decoded even when checks are skipped, because its pixels are needed for the JPEG.
    // Other HEIF files are decoded only for the height check.
    if (heif && (!m_skipChecks || heic))
        image = Platform::HEIFImage::imageFromFile(path);
    if (!m_skipChecks && (heif ? image.height() : displayedImageHeight(path)) <= 0) {
        Platform::setError(error, preparationFailure("Image can not be displayed.", url));
        return std::nullopt;
    }
    if (!heic)
        return Preparation { url, false, true, QString() };

    const std::optional<QString> folder = tempConversionDirectory(error);
    if (!folder)
        return std::nullopt;
    // The folder is registered before anything is written into it, so the caller can remove it
    // even if a later step fails. The other preparations keep the same order.
    temporaryFolders->append(*folder);
    const QString output = QDir(*folder).filePath(
        convertedFilenameForFile(QFileInfo(path).fileName(), Platform::kUTTypeJPEG));
    // The format is given explicitly and not left to the file name: convertedFilenameForFile keeps
    // a name that has no extension, and such a name would not tell the writer what to produce.
    QImageWriter writer(output, "jpeg");
    // The null test matters when checks were skipped, since the height check has then not caught a
    // HEIC file that could not be decoded. The picture is reduced to RGB because JPEG stores no
    // alpha channel.
    if (image.isNull() || !writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        Platform::setError(
            error,
            preparationFailure("Could not prepare for image conversion, so this high-quality "
                               "image can't be added to the project.",
                               url));
        return std::nullopt;
    }
    return Preparation { QUrl::fromLocalFile(output), true, true, QString() };
}

namespace {

// The page's text, turned into UTF-8 and written a buffer at a time; a block of zero bytes is
// skipped, which leaves a hole in the new file.
class PageWriter
{
public:
    // The descriptor is borrowed: the caller opens and closes it. The threshold is compared with
    // the number of UTF-16 units waiting, not with encoded bytes, and is raised to at least 1.
    PageWriter(int file, qsizetype bufferBytes)
        : m_file(file)
        , m_bufferBytes(std::max<qsizetype>(bufferBytes, 1))
    { }

    // A failed write is not reported here. It is remembered in the writer and comes out of
    // finish(), so callers may append freely but must check finish() before they trust the file.
    void append(QStringView text)
    {
        m_text += text;
        if (m_text.size() >= m_bufferBytes)
            flush(false);
    }
    void append(QChar c)
    {
        m_text += c;
        if (m_text.size() >= m_bufferBytes)
            flush(false);
    }
    // Writes what is buffered; a high surrogate at the end waits for its partner unless
    // \a last.
    bool flush(bool last)
    {
        if (m_failed)
            return false;
        // A surrogate pair split between two flushes would be encoded as two broken halves, so a
        // trailing high surrogate stays in the buffer. On the last flush no partner can follow,
        // and it is encoded as it is.
        qsizetype length = m_text.size();
        if (!last && length > 0 && m_text.at(length - 1).isHighSurrogate())
            --length;
        const QByteArray bytes = QStringView(m_text).left(length).toUtf8();
        m_text.remove(0, length);
        constexpr qsizetype block = 4096;
        static const char zeros[block] = {};
        for (qsizetype at = 0; at < bytes.size();) {
            // Up to the next block boundary of the file.
            const qsizetype span
                = std::min<qsizetype>(block - qsizetype(m_offset % block), bytes.size() - at);
            const char *data = bytes.constData() + at;
            if (span < block || std::memcmp(data, zeros, size_t(span)) != 0) {
                if (!writeAll(data, span, m_offset))
                    return false;
            }
            at += span;
            // The offset moves on for skipped blocks as well; that is what leaves the hole, since
            // the next write lands behind it.
            m_offset += span;
        }
        return true;
    }
    bool finish()
    {
        // The truncation sets the length to the full offset. Without it, a page whose last block
        // was skipped would end too early, because a hole at the end has no later write to extend
        // the file over it. The sync makes late write errors show up here.
        return flush(true) && ::ftruncate(m_file, off_t(m_offset)) == 0 && ::fsync(m_file) == 0
            ? true
            : fail();
    }
    // Starts again with an empty file.
    bool restart()
    {
        m_text.clear();
        m_offset = 0;
        return ::ftruncate(m_file, 0) == 0 || fail();
    }
    int error() const { return m_errno; }

private:
    bool writeAll(const char *data, qsizetype length, qint64 offset)
    {
        while (length > 0) {
            // Writing at an explicit offset leaves the descriptor's own position out of play,
            // which is what lets flush skip blocks without seeking. A short write continues with
            // the remainder, and an interrupted one is repeated.
            const ssize_t written = ::pwrite(m_file, data, size_t(length), off_t(offset));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail();
            data += written;
            length -= written;
            offset += written;
        }
        return true;
    }
    bool fail()
    {
        // The first failure wins, so later calls cannot replace the cause with a stale errno. EIO
        // stands in when errno is 0, as it can be after a write that stored nothing, so that
        // error() never gives 0 after a failure.
        if (!m_failed)
            m_errno = errno ? errno : EIO;
        m_failed = true;
        return false;
    }

    int m_file;
    qsizetype m_bufferBytes;
    QString m_text;
    qint64 m_offset = 0;
    bool m_failed = false;
    int m_errno = 0;
};

// The lines of a text handed over in pieces, as their page: each line (ended by a line feed, a
// carriage return, CR LF, U+2028 or U+2029; the last one also unended) a span, the lines
// separated by line breaks, its characters XML-escaped and trailing U+0085 left out.
class PageLines
{
public:
    explicit PageLines(PageWriter *writer)
        : m_writer(writer)
    { }

    void add(QStringView text)
    {
        // Start of the run of ordinary characters not yet handed on. Runs go to the writer in one
        // piece, and each special character ends the current run and starts the next behind
        // itself.
        qsizetype plain = 0;
        const auto flushPlain = [&](qsizetype end) {
            if (end > plain)
                m_writer->append(text.sliced(plain, end - plain));
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // A byte-order mark is dropped only as the very first character of the text; later
            // ones are kept as ordinary characters.
            if (m_atStart) {
                m_atStart = false;
                if (c == 0xFEFF) {
                    plain = i + 1;
                    continue;
                }
            }
            // The LF of a CR LF pair belongs to the line end already written. Skipping it keeps
            // the pair from producing an extra empty line.
            if (m_afterCR) {
                m_afterCR = false;
                if (c == u'\n') {
                    plain = i + 1;
                    continue;
                }
            }
            const bool terminator = c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
            const bool special = terminator || c == 0x85 || c == u'&' || c == u'<' || c == u'>'
                || c == u'\'' || c == u'"';
            if (!special) {
                // True only for the first character of a run, or of a new piece. The line must be
                // open, and held-back U+0085 characters written, before the run itself is handed
                // on, or they would land in the wrong order.
                if (plain == i) {
                    openLine();
                    flushLineEnds();
                }
                continue;
            }
            flushPlain(i);
            plain = i + 1;
            // A terminator also opens a line, so an empty line still becomes an empty span. Two
            // line feeds in a row after some text therefore give one filled and one empty line.
            openLine();
            if (terminator) {
                closeLine();
                m_afterCR = c == u'\r';
            } else if (c == 0x85) {
                ++m_pendingLineEnds;
            } else {
                flushLineEnds();
                m_writer->append(VKTAdditions::vkt_stringByAddingXMLEscapes(QString(QChar(c))));
            }
        }
        flushPlain(text.size());
    }
    void finish()
    {
        if (m_open)
            closeLine();
    }

private:
    // The line break is written when the next line starts, not when the last one ends. A text that
    // ends with a line feed thus gets no trailing break and no extra empty line, and an empty text
    // gets no span at all.
    void openLine()
    {
        if (m_open)
            return;
        if (!m_first)
            m_writer->append(u"<br id=\"%1\"/>"_s.arg(m_identifier++));
        m_first = false;
        m_writer->append(u"<span id=\"%1\">"_s.arg(m_identifier++));
        m_open = true;
    }
    void closeLine()
    {
        m_writer->append(u"</span>");
        m_open = false;
        // The U+0085 characters still waiting here turned out to be trailing, and resetting the
        // count is what drops them from the page.
        m_pendingLineEnds = 0;
    }
    // U+0085 followed by more of its line stays in it.
    void flushLineEnds()
    {
        for (; m_pendingLineEnds > 0; --m_pendingLineEnds)
            m_writer->append(QChar(0x85));
    }

    PageWriter *m_writer;
    quint64 m_identifier = 2;
    bool m_first = true;
    bool m_open = false;
    bool m_atStart = true;
    bool m_afterCR = false;
    qint64 m_pendingLineEnds = 0;
};

// What the page of a plain text holds before its first line.
QString pageHeader()
{
    static const QString trailer = u"</p></body></html>"_s;
    QString page = VKTGarbageCollectionAction::QHTML2StringFromPlainText(QString());
    if (page.endsWith(trailer))
        page.chop(trailer.size());
    return page;
}

// Reads up to \a length bytes at the file's position; the count, -1 on an error.
qsizetype readSome(int file, char *data, qsizetype length)
{
    qsizetype done = 0;
    while (done < length) {
        const ssize_t got = ::read(file, data + done, size_t(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

bool VKTCreateContentHandlesAction::writePageOfPlainTextFile(const QString &source,
                                                             const QString &output,
                                                             qsizetype bufferBytes,
                                                             Platform::Error *error)
{
    bufferBytes = std::max<qsizetype>(bufferBytes, 1);
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        Platform::setError(error, FS::fileError(errno, source, FS::Access::Read));
        return false;
    }
    // Creation is exclusive: an existing file at the output path is an error and is left
    // untouched, since that return comes before the cleanup that removes a failed output.
    const int to = ::open(QFile::encodeName(output).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (to < 0) {
        Platform::setError(error, FS::fileError(errno, output, FS::Access::Write));
        ::close(from);
        return false;
    }
    PageWriter writer(to, bufferBytes);
    int readError = 0;
    // A byte-order mark names the encoding; otherwise the text is read as UTF-8 until a byte
    // shows it is not, and then again from its start as Latin-1 (every byte is a character
    // there: nothing is dropped).
    char head[4] = {};
    // Reading at an explicit position does not move the file offset. Four bytes are enough for the
    // longest byte-order mark, that of UTF-32. A failed read counts as no mark, and the main loop
    // then meets the error itself.
    const ssize_t headLength = ::pread(from, head, sizeof head, 0);
    const std::optional<QStringConverter::Encoding> marked = headLength > 0
        ? QStringConverter::encodingForData(QByteArrayView(head, headLength))
        : std::nullopt;
    const bool utf8 = !marked || *marked == QStringConverter::Utf8;
    const QString header = pageHeader();
    bool done = false;
    // Runs at most twice, as the Latin-1 pass never asks for a restart. Each pass truncates the
    // output, writes the header again and starts with a fresh PageLines, so ids and line state
    // begin anew.
    for (bool latin1 = false; !done && readError == 0;) {
        writer.restart();
        writer.append(QStringView(header));
        PageLines lines(&writer);
        // One decoder serves the whole pass because it remembers an incomplete character at the
        // end of a chunk and completes it with the next one. The mark is dereferenced only when it
        // exists, since without one the text counts as UTF-8.
        QStringDecoder decoder(utf8 ? QStringConverter::Utf8 : *marked);
        QByteArray chunk(bufferBytes, Qt::Uninitialized);
        bool restart = false;
        if (::lseek(from, 0, SEEK_SET) != 0) {
            readError = errno;
            break;
        }
        for (;;) {
            const qsizetype got = readSome(from, chunk.data(), chunk.size());
            if (got < 0) {
                readError = errno;
                break;
            }
            if (got == 0)
                break;
            const QByteArrayView bytes(chunk.constData(), got);
            if (latin1) {
                lines.add(QString::fromLatin1(bytes));
                continue;
            }
            const QString text = decoder.decode(bytes);
            // Example: in the Latin-1 bytes 63 61 66 E9 20, E9 announces a longer UTF-8 sequence
            // that 20 cannot continue, so the pass is given up and the next one reads E9 as é. A
            // text marked as UTF-16 or UTF-32 never falls back this way.
            if (utf8 && decoder.hasError()) {
                restart = true;
                break;
            }
            lines.add(text);
        }
        if (readError != 0)
            break;
        if (restart) {
            latin1 = true;
            continue;
        }
        lines.finish();
        writer.append(QStringView(u"</p></body></html>"));
        done = true;
    }
    const bool written = done && writer.finish();
    ::close(from);
    ::close(to);
    if (!written) {
        ::unlink(QFile::encodeName(output).constData());
        // A read error takes precedence and names the source file; otherwise the writer's
        // remembered error is reported for the output.
        Platform::setError(error,
                           readError != 0
                               ? FS::fileError(readError, source, FS::Access::Read)
                               : FS::fileError(writer.error(), output, FS::Access::Write));
        return false;
    }
    return true;
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::preparePlainTextContent(const QUrl &url,
                                                       QStringList *temporaryFolders,
                                                       Platform::Error *error) const
{
    const QString path = url.toLocalFile();
    const std::optional<QString> folder = tempConversionDirectory(error);
    if (!folder)
        return std::nullopt;
    temporaryFolders->append(*folder);
    const QString output = QDir(*folder).filePath(
        convertedFilenameForFile(QFileInfo(path).fileName(), Platform::kUTTypeHTML));
    // A buffer of a mebibyte: a text of any size converts in the same memory.
    Platform::Error writeError;
    // The output lies in a folder made just now, so the exclusive creation in
    // writePageOfPlainTextFile does not meet a file of an earlier import.
    if (!writePageOfPlainTextFile(path, output, qsizetype(1) << 20, &writeError)) {
        Platform::setError(error,
                           preparationFailure("Could not read the text file.", url, writeError));
        return std::nullopt;
    }
    // The page is the program's own text dialect, so the copy is typed as such: the text
    // editor opens only that type.
    return Preparation { QUrl::fromLocalFile(output), true, true, QString(), UTTypeQHTML2 };
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::prepareHTMLContent(const QUrl &url, QStringList *temporaryFolders,
                                                  Platform::Error *error) const
{
    const QString path = url.toLocalFile();
    Platform::Error readError;
    const std::optional<QByteArray> bytes = FS::readFile(path, &readError);
    if (!bytes) {
        Platform::setError(error,
                           preparationFailure("Could not read the text file.", url, readError));
        return std::nullopt;
    }
    // The page's own byte-order mark or character set, else UTF-8. A page whose markup names
    // UTF-16 or UTF-32 without a byte-order mark was just read as ASCII to find that name: its
    // bytes are UTF-8, as browsers read them.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
    if (!decoder.isValid()
        || (!QStringConverter::encodingForData(*bytes) && isWideEncoding(decoder.name())))
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString page = decoder.decode(*bytes);
    // Used for a failed conversion and a failed write alike. The localized text carries a
    // placeholder for the code, which is filled in by plain replacement.
    const auto notConverted = [&](const Platform::Error &underlying) {
        QVariantMap info { { Platform::URLErrorKey, url } };
        if (!underlying.isNull())
            info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(underlying));
        Platform::setError(
            error,
            Platform::Error::make(
                VKTErrorDomain, 262,
                VKTLocalization::VKTLocalizedString(
                    "Document could not be converted for import. (Error code: %llu)",
                    u"Document could not be converted for import. (Error code: %llu)"_s)
                    .replace(u"%llu"_s, u"262"_s),
                info));
    };
    Platform::Error convertError;
    const std::optional<QByteArray> valid
        = VKTProjectAction::validQHTML2DataFromQHTML1String(page, &convertError);
    if (!valid) {
        notConverted(convertError);
        return std::nullopt;
    }
    // Wrapping comes after the conversion, so the new spans are numbered after the ids of the
    // converted page and not those of the original.
    const QByteArray converted = wrapTextBesideElements(QString::fromUtf8(*valid)).toUtf8();
    const std::optional<QString> folder = tempConversionDirectory(error);
    if (!folder)
        return std::nullopt;
    temporaryFolders->append(*folder);
    // The copy is a page whatever the original was called (a page without an extension too).
    const QString output = QDir(*folder).filePath(QFileInfo(path).completeBaseName() + u".html"_s);
    Platform::Error writeError;
    if (!FS::writeDataAtomically(converted, output, &writeError)) {
        notConverted(writeError);
        return std::nullopt;
    }
    return Preparation { QUrl::fromLocalFile(output), true, true, QString(), UTTypeQHTML2 };
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::prepareMultimediaContent(const QUrl &url,
                                                        VKTProgressMonitor *monitor,
                                                        QStringList *temporaryFolders,
                                                        Platform::Error *error) const
{
    // Skipping checks also skips the HEVC conversion: the file is returned as it is, without being
    // opened here.
    if (m_skipChecks)
        return Preparation { url, false, true, QString() };
    const QString path = url.toLocalFile();
    // A fresh asset: the shared cache may hold what an earlier file at this path held.
    const Platform::MediaAsset asset(url);
    const bool playable = Platform::MediaPreparation::isPlayable(path);
    const bool decodable = VKTAdditions::allVideoTracksAreDecodeable(&asset);
    // The conversion is decided before playability, so an HEVC file that is not playable here but
    // can be decoded is still converted. One that cannot be decoded goes through the ordinary
    // checks below.
    if (decodable && VKTAdditions::containsHVC1Video(&asset)) {
        const std::optional<QString> folder = tempConversionDirectory(error);
        if (!folder)
            return std::nullopt;
        temporaryFolders->append(*folder);
        const QString output = QDir(*folder).filePath(
            convertedFilenameForFile(QFileInfo(path).fileName(), Platform::kUTTypeMovie));
        VKTActionProgressTask task(monitor, 100);
        quint64 reported = 0;
        Platform::MediaPreparation::ExportRequest request;
        request.sourcePath = path;
        request.outputPath = output;
        request.isCancelled = [&task] { return task.isCancelled(); };
        request.progress = [&task, &reported](double fraction) {
            // Only growth in whole percent is passed on, so the task's 100 units are never
            // exceeded. Fractions of 0.255, 0.25 and 0.5 advance the task by 25, nothing and 25.
            const quint64 percent = quint64(std::clamp(fraction, 0.0, 1.0) * 100);
            if (percent > reported) {
                task.advance(percent - reported);
                reported = percent;
            }
        };
        Platform::Error exportError;
        if (Platform::MediaPreparation::exportMPEG4(request, &exportError)
            != Platform::MediaReadStatus::Completed) {
            Platform::setError(
                error,
                preparationFailure("A high-quality video was unsuccessfully transcoded, so "
                                   "it can't be added to the project.",
                                   url, exportError));
            return std::nullopt;
        }
        return Preparation { QUrl::fromLocalFile(output), true, true, QString() };
    }
    if (!playable) {
        Platform::setError(error, preparationFailure("Media is not playable.", url));
        return std::nullopt;
    }
    const std::atomic_bool cancelled = false;
    const Platform::MediaPreparation::SampleTest test
        = Platform::MediaPreparation::testSamples(path, 3, &cancelled);
    // Tested before the status, so that a file without tracks gets its own message and not the
    // general one about unreadable media.
    if (test.track == Platform::MediaPreparation::SampleTrack::None) {
        Platform::setError(error,
                           preparationFailure("Media has neither audio nor video tracks.", url));
        return std::nullopt;
    }
    if (test.status != Platform::MediaReadStatus::Completed) {
        Platform::setError(error, preparationFailure("Media is not readable.", url, test.error));
        return std::nullopt;
    }
    return Preparation { url, false, true, QString() };
}

std::optional<QString>
VKTCreateContentHandlesAction::tempConversionDirectory(Platform::Error *error)
{
    // A new UUID for each call keeps the converted copies of files with the same name apart.
    const QString folder
        = QDir(QDir::tempPath())
              .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    Platform::Error createError;
    if (!FS::ensureDirectory(folder, &createError)) {
        Platform::setError(
            error,
            preparationFailure("Could not prepare for transcoding, so this high-quality "
                               "image or video can't be added to the project.",
                               QUrl::fromLocalFile(folder), createError));
        return std::nullopt;
    }
    return folder;
}

QString VKTCreateContentHandlesAction::convertedFilenameForFile(const QString &fileName,
                                                                const QString &destinationType)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Covers a name without a dot, one whose only dot is the first character, and one that ends
    // with a dot; all are returned unchanged. A name such as a.b.heic becomes a.b.jpg for JPEG, as
    // only the part after the last dot is replaced.
    if (dot <= 0 || dot == fileName.size() - 1)
        return fileName;
    const QString extension = fileName.mid(dot + 1);
    QString replacement = extension;
    if (destinationType == Platform::kUTTypePNG)
        replacement = u"png"_s;
    else if (destinationType == Platform::kUTTypeJPEG)
        replacement = u"jpg"_s;
    else if (destinationType == Platform::kUTTypeMovie)
        replacement = u"mov"_s;
    else if (destinationType == Platform::kUTTypeHTML)
        replacement = u"html"_s;
    return fileName.left(dot + 1) + replacement;
}

std::optional<VKTCreateContentHandlesAction::Preparation>
VKTCreateContentHandlesAction::prepareOfficeContent(const QUrl &url, bool presentation,
                                                    VKTRTFConverter &importer,
                                                    QStringList *temporaryFolders,
                                                    Platform::Error *error) const
{
    // A log an earlier import left behind would be taken for this one's.
    const QString staleLog
        = QDir(VKTConverter::logFolderPath()).filePath(VKTRTFConverter::exceptionLogName());
    if (QFileInfo::exists(staleLog)) {
        Platform::Error removeError;
        // A log that cannot be removed does not stop the import; the failure is only logged.
        if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(staleLog), &removeError))
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Error removing file at path: %1"_s.arg(removeError.localizedDescription());
    }
    QUrl output;
    QList<QUrl> pictures;
    Platform::Error convertError;
    const bool converted = importer.convert(url, &output, &pictures, &convertError);
    if (!converted || output.isEmpty()) {
        // The importer's own description ("Unknown file format. …") says what went wrong.
        QVariantMap info = importer.errorUserInfo();
        // These two entries are set after the importer's own, so they replace any it supplied
        // under the same keys. The description is added only where the importer left it blank.
        info.insert(Platform::URLErrorKey, url);
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(convertError));
        if (info.value(Platform::LocalizedDescriptionKey).toString().trimmed().isEmpty())
            info.insert(Platform::LocalizedDescriptionKey,
                        VKTLocalization::VKTLocalizedString("Could not convert document.",
                                                            u"Could not convert document."_s));
        // The importer's code is kept when it has one; 0 means none and becomes 262.
        const qint64 code = importer.errorCode() ? qint64(importer.errorCode()) : 262;
        Platform::setError(error, Platform::Error(VKTErrorDomain, code, info));
        return std::nullopt;
    }
    // The request folder goes with the next request: the results move to a folder of this file.
    const std::optional<QString> folder = tempConversionDirectory(error);
    if (!folder)
        return std::nullopt;
    temporaryFolders->append(*folder);
    const QString baseName = QFileInfo(url.toLocalFile()).completeBaseName();
    const auto failure = [&](const Platform::Error &underlying) {
        Platform::setError(
            error,
            Platform::Error::make(
                VKTErrorDomain, 262,
                VKTLocalization::VKTLocalizedString(
                    "Document could not be converted for import. (Error code: %llu)",
                    u"Document could not be converted for import. (Error code: %llu)"_s)
                    .replace(u"%llu"_s, u"262"_s),
                { { Platform::URLErrorKey, url },
                  { Platform::UnderlyingErrorKey, QVariant::fromValue(underlying) } }));
    };
    Platform::Error stepError;
    if (presentation) {
        const QString pdf = QDir(*folder).filePath(baseName + u".pdf"_s);
        if (!FS::moveItem(output.toLocalFile(), pdf, &stepError)) {
            failure(stepError);
            return std::nullopt;
        }
        // The moved PDF goes through the same check as an imported one. That check describes its
        // file as unconverted, so the flag and the content type are set afterwards.
        std::optional<Preparation> prepared = preparePDFContent(QUrl::fromLocalFile(pdf), error);
        if (!prepared)
            return std::nullopt;
        prepared->converted = true;
        prepared->contentType = Platform::kUTTypePDF;
        return prepared;
    }
    const std::optional<QByteArray> bytes = FS::readFile(output.toLocalFile(), &stepError);
    if (!bytes) {
        failure(stepError);
        return std::nullopt;
    }
    // As a web page's: text beside elements gets a numbered span of its own.
    const QByteArray text = wrapTextBesideElements(QString::fromUtf8(*bytes)).toUtf8();
    const QString page = QDir(*folder).filePath(baseName + u".html"_s);
    if (!FS::writeDataAtomically(text, page, &stepError)) {
        failure(stepError);
        return std::nullopt;
    }
    Preparation prepared { QUrl::fromLocalFile(page), true, true, QString(), UTTypeQHTML2 };
    for (const QUrl &picture : std::as_const(pictures)) {
        // The converter named the pictures (a UUID and their type's extension), as the text
        // names them.
        const QString moved = QDir(*folder).filePath(picture.fileName());
        if (!FS::moveItem(picture.toLocalFile(), moved, &stepError)) {
            failure(stepError);
            return std::nullopt;
        }
        prepared.pictures.append(QUrl::fromLocalFile(moved));
    }
    return prepared;
}
