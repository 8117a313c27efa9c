/*
 * Turns a text with time marks into a page without them and an XML of time codes.
 * runTranscriptMode gets a QHTML2 file from the office import or from plainTranscript, passes its
 * text to removeTimeMarks, writes the result back over the same file and puts transcriptXML's
 * output beside it. removeTimeMarks works on the DOM: it swaps marks for a placeholder character,
 * measures where the placeholders stand, takes them out and cuts the remaining text into segments.
 * Times and positions are collected in separate lists and paired by index, so both have to stay in
 * document order.
 */
#include "TranscriptMode.h"

#include "ConverterArguments.h"
#include "OfficeDocument.h"
#include "OfficeImport.h"
#include "ReplyWriter.h"
#include "SheetReader.h"

#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Positions/VKTTextLookupTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QXmlStreamWriter>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The largest plain-text transcript read.
constexpr qint64 plainTranscriptLimit = 64 * 1024 * 1024;

void logTranscriptProblem(const QString &text)
{
    const QByteArray line = "VKTConverter: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// Names the elements that bound a paragraph when marks are sorted into its start, middle or end.
// Containers such as "table", "tr" or "ul" are absent, as their text belongs to a cell or an item;
// "body" is there so that loose text directly in the page still has a block.
bool isTranscriptBlock(const Platform::DOM::Element &element)
{
    static const QStringList blocks { u"p"_s,       u"h1"_s,  u"h2"_s, u"h3"_s,         u"h4"_s,
                                      u"h5"_s,      u"h6"_s,  u"li"_s, u"td"_s,         u"th"_s,
                                      u"div"_s,     u"pre"_s, u"dd"_s, u"blockquote"_s, u"dt"_s,
                                      u"caption"_s, u"body"_s };
    return blocks.contains(element.localName());
}

// Climbs from the parent upwards and takes the nearest block, so text in a "p" inside an "li"
// belongs to the "p".
const Platform::DOM::Element *blockOf(const Platform::DOM::Node *node)
{
    for (const Platform::DOM::Node *up = node->parentNode(); up; up = up->parentNode()) {
        if (up->isElement() && isTranscriptBlock(*static_cast<const Platform::DOM::Element *>(up)))
            return static_cast<const Platform::DOM::Element *>(up);
    }
    return nullptr;
}

// Removes from the last mark to the first, so that the offsets still to be used stay valid: in
// "[00:05]a[00:09]b" the marks start at 0 and 8, and taking out the one at 8 first leaves the
// other at 0.
QString withoutMarks(const QString &text)
{
    QString result = text;
    const QList<TimeMark> marks = findTimeMarks(text);
    for (auto mark = marks.crbegin(); mark != marks.crend(); ++mark)
        result.remove(mark->start, mark->length);
    return result;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A character the page does not hold, to stand for a mark while the text is measured.
QChar freeSentinel(const QString &page)
{
    // Searches a range of Unicode's private use area. When the page holds every candidate the
    // answer is a null QChar, which makes removeTimeMarks give up.
    for (char16_t c = 0xE000; c < 0xF8FF; ++c) {
        if (!page.contains(QChar(c)))
            return QChar(c);
    }
    return {};
}

QString serialized(Platform::DOM::Document &document)
{
    return u"<!DOCTYPE html>\n"_s
        + Platform::DOM::HTMLSerializer::outerHTML(document.documentElement());
}

// Null when the helper cannot load the page; removeTimeMarks then reads the text with
// appendCanonicalText instead.
std::shared_ptr<VKTTextLookupTable> lookupTable(VKTTextImportHelper &helper, const QString &page)
{
    if (!helper.createTextLookupTableForContentHTML(page, VKTTextLookupTableTypeHTML, false,
                                                    nullptr))
        return nullptr;
    return helper.currentTextLookupTable();
}

// Differs from isTranscriptBlock on purpose of use: these elements get a line feed between them
// and a neighbour, so containers and "hr" are included, while cells and rows are left to their own
// rules in appendCanonicalText.
bool isSeparatedBlock(const QString &name)
{
    static const QStringList blocks { u"p"_s,  u"h1"_s,    u"h2"_s,  u"h3"_s,         u"h4"_s,
                                      u"h5"_s, u"h6"_s,    u"div"_s, u"blockquote"_s, u"pre"_s,
                                      u"hr"_s, u"table"_s, u"ol"_s,  u"ul"_s,         u"li"_s };
    return blocks.contains(name);
}

// The text of the page as its lookup table reads it (text as it stands, formatting white space
// none, BR a line feed, IMG and HR one object character, a tab between cells, a line feed
// between rows, list items and blocks), for a page the table itself does not load.
void appendCanonicalText(const Platform::DOM::Node &parent, bool inPre, QString *text)
{
    // The last element sibling seen, not the last node: separators go between elements, so the
    // first element child gets none. "<p>a</p><p>b</p>" reads as "a", a line feed, "b".
    const Platform::DOM::Element *previous = nullptr;
    for (const Platform::DOM::Node *node = parent.firstChild(); node; node = node->nextSibling()) {
        if (node->isText()) {
            const QString &data = node->asText()->data();
            if (inPre || !isBlank(data))
                *text += data;
            continue;
        }
        if (!node->isElement())
            continue;
        const auto *element = static_cast<const Platform::DOM::Element *>(node);
        const QString &name = element->localName();
        // Skipped before "previous" is set, so these elements neither add text nor cause a
        // separator after them.
        if (name == u"colgroup"_s || name == u"col"_s || name == u"script"_s || name == u"style"_s
            || name == u"template"_s)
            continue;
        if (previous) {
            const QString &before = previous->localName();
            if ((name == u"td"_s || name == u"th"_s))
                *text += u'\t';
            else if (name == u"tr"_s && before == u"tr"_s)
                *text += u'\n';
            else if (isSeparatedBlock(name) || isSeparatedBlock(before))
                *text += u'\n';
        }
        previous = element;
        if (name == u"br"_s)
            *text += u'\n';
        else if (name == u"img"_s || name == u"hr"_s)
            *text += QChar(0xFFFC);
        else
            appendCanonicalText(*element, inPre || name == u"pre"_s, text);
    }
}

// The natural length (composed character sequences) of \a text.
quint64 naturalLength(const QString &text)
{
    // Counts grapheme clusters, not code units: an "e" followed by a combining accent is two code
    // units but counts as 1. Empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    quint64 count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The QHTML2 file of a plain-text transcript: a paragraph a line.
std::optional<QString> plainTranscript(const ConverterRequest &request, QString *problem)
{
    QFile file(request.inputPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = u"The transcript cannot be read: %1"_s.arg(file.errorString());
        return std::nullopt;
    }
    // Asks for one byte more than the limit, so a file that is too large shows itself without
    // being read whole.
    const QByteArray bytes = file.read(plainTranscriptLimit + 1);
    if (bytes.size() > plainTranscriptLimit) {
        *problem = u"The transcript is too large."_s;
        return std::nullopt;
    }
    // The option is a code page number; a value that is no number is dropped, and the decoder is
    // called as if none had been given.
    std::optional<quint32> codePage;
    if (const std::optional<QString> given = request.option(u"encoding"_s)) {
        bool ok = false;
        codePage = given->toUInt(&ok);
        if (!ok)
            codePage.reset();
    }
    // Failure is told by a non-empty problem, so the caller has to pass in an empty string.
    const QString text = decodeCSVText(bytes, codePage, problem);
    if (!problem->isEmpty())
        return std::nullopt;
    QString page = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>"_s;
    // The pair CR LF comes first in the pattern, so it counts as one break. Blank lines give no
    // paragraph.
    for (const QString &line : text.split(QRegularExpression(u"\r\n|\r|\n"_s))) {
        if (!isBlank(line))
            page += u"<p>"_s + htmlEscaped(line) + u"</p>"_s;
    }
    page += u"</body></html>"_s;
    return writeQHTML2File(page, QFileInfo(request.requestFolder).absoluteFilePath());
}

// The flush is part of the test, as a write may succeed into the buffer and fail only on its way
// to the disk.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

QList<TimeMark> findTimeMarks(const QString &text)
{
    static const QRegularExpression marks(
        u"#(?:(\\d{1,3}):)?(\\d{1,2}):(\\d{2})-(\\d)#"
        u"|\\[(?:(\\d{1,3}):)?(\\d{1,2}):(\\d{2})(?:\\.(\\d{1,3}))?\\]"
        u"|\\((?:(\\d{1,3}):)?(\\d{1,2}):(\\d{2})\\)"_s);
    QList<TimeMark> found;
    for (QRegularExpressionMatchIterator it = marks.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Groups 1-4 the first form, 5-8 the second, 9-11 the third.
        const int first = match.capturedLength(2) ? 1 : match.capturedLength(6) ? 5 : 9;
        // The form is told by its minutes group, because the hours may be missing; a missing hours
        // group is an empty string and reads as 0.
        const qint64 hours = match.captured(first).toLongLong();
        const qint64 minutes = match.captured(first + 1).toLongLong();
        const qint64 seconds = match.captured(first + 2).toLongLong();
        // Such a match is left in the text as ordinary words: "[75:10]" is no mark.
        if (minutes >= 60 || seconds >= 60)
            continue;
        // The digit of the first form is tenths, so "-3" gives 300. The second form's digits are a
        // decimal fraction, filled up on the right: ".5" becomes "500" and ".05" becomes "050",
        // which is 50.
        qint64 fraction = 0;
        if (first == 1)
            fraction = match.captured(4).toLongLong() * 100;
        else if (first == 5 && match.capturedLength(8))
            fraction = match.captured(8).leftJustified(3, u'0').toLongLong();
        // "[01:02:03.5]" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
        found << TimeMark { match.capturedStart(), match.capturedLength(),
                            ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction };
    }
    return found;
}

// On failure the answer is empty and the list stays empty too, since it is filled only in the last
// loop.
QString removeTimeMarks(const QString &qhtml2, QList<TranscriptTimeCode> *timeCodes)
{
    timeCodes->clear();
    const std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(qhtml2.toUtf8());
    const QChar sentinel = freeSentinel(qhtml2);
    if (!document || !document->body() || sentinel.isNull())
        return {};
    Platform::DOM::Element *body = document->body();

    // The texts of the page by their paragraph, in order.
    struct Group
    {
        const Platform::DOM::Element *block;
        QList<Platform::DOM::Text *> texts;
    };
    QList<Group> groups;
    // A group is a run of neighbouring texts with the same block, so "<div>a<p>b</p>c</div>" makes
    // three groups. Each group receives a text as soon as it is made, which the later use of
    // texts.first() relies on.
    for (Platform::DOM::Node *node = body; node; node = node->nextInTree(body)) {
        if (!node->isText())
            continue;
        const Platform::DOM::Element *block = blockOf(node);
        if (groups.isEmpty() || groups.last().block != block)
            groups << Group { block, {} };
        groups.last().texts << node->asText();
    }

    // Filled in document order. Moving marks keeps that order: those moved are the last of their
    // paragraph and land ahead of the next paragraph's own marks.
    QList<qint64> times;
    QList<int> movedToGroup; // marks at a paragraph's end go to the next paragraph's start
    for (qsizetype g = 0; g < groups.size(); ++g) {
        Group &group = groups[g];
        QString before;
        QString after;
        for (Platform::DOM::Text *text : std::as_const(group.texts))
            after += withoutMarks(text->data());
        int moved = 0;
        for (Platform::DOM::Text *text : std::as_const(group.texts)) {
            const QString data = text->data();
            const QList<TimeMark> marks = findTimeMarks(data);
            // Drops this text's share, so "after" holds just the mark-free text of the group's
            // later nodes. A paragraph may be split over several nodes by inline elements, and a
            // mark is at its end only if those are blank as well.
            after.remove(0, withoutMarks(data).size());
            QString rebuilt;
            qsizetype at = 0;
            for (const TimeMark &mark : marks) {
                QString piece = data.mid(at, mark.start - at);
                const QString pieceWithout = withoutMarks(piece);
                before += pieceWithout;
                const QString rest = withoutMarks(data.mid(mark.start + mark.length));
                // Other marks do not count as text here, so a second mark directly after a leading
                // one is at the start too.
                const bool atStart = isBlank(before);
                const bool atEnd
                    = !atStart && isBlank(rest) && isBlank(after) && g + 1 < groups.size();
                times << mark.milliseconds;
                // In "<p>Hello [00:05]</p><p>World</p>" the first paragraph becomes "Hello" and
                // the mark moves in front of "World", at position 6 after the line feed. The last
                // group has no successor, so its closing mark stays where it is.
                if (atEnd) {
                    // Its layout space before it goes with it.
                    while (!piece.isEmpty() && piece.back().isSpace())
                        piece.chop(1);
                    rebuilt += piece;
                    ++moved;
                } else {
                    rebuilt += piece + sentinel;
                }
                at = mark.start + mark.length;
                // A mark between two spaces leaves one of them.
                if (!atStart && !atEnd && piece.endsWith(u' ') && at < data.size()
                    && data.at(at) == u' ')
                    ++at;
                // A mark that starts its paragraph takes the space after it along.
                if (atStart) {
                    while (at < data.size() && data.at(at).isSpace())
                        ++at;
                }
            }
            rebuilt += data.mid(at);
            before += withoutMarks(data.mid(at));
            // Texts without marks are left untouched.
            if (!marks.isEmpty())
                text->setData(rebuilt);
        }
        movedToGroup << moved;
    }
    // Marks at a paragraph's end stand at the next paragraph's start.
    for (qsizetype g = 0; g + 1 < groups.size(); ++g) {
        if (movedToGroup.at(g) > 0) {
            Platform::DOM::Text *first = groups[g + 1].texts.first();
            first->setData(QString(movedToGroup.at(g), sentinel) + first->data());
        }
    }

    // Where each mark stands in the text: by the page's lookup table, or, for a page it does
    // not load, by the same reading of the text.
    VKTTextImportHelper helper;
    QList<quint64> positions;
    QString measuredText;
    if (const std::shared_ptr<VKTTextLookupTable> measured
        = lookupTable(helper, serialized(*document))) {
        const QString &string = measured->string();
        quint64 seen = 0;
        // Earlier placeholders are counted in the measured position but will be gone from the
        // final text, so their number is subtracted. With X as the placeholder, "XHi Xyou" has
        // them at 0 and 4, giving positions 0 and 3, and "y" is at 3 in "Hi you".
        for (qsizetype i = string.indexOf(sentinel); i >= 0; i = string.indexOf(sentinel, i + 1))
            positions << measured->naturalIndexForCodeUnitIndex(quint64(i)) - seen++;
    } else {
        appendCanonicalText(*body, false, &measuredText);
        quint64 seen = 0;
        for (qsizetype i = measuredText.indexOf(sentinel); i >= 0;
             i = measuredText.indexOf(sentinel, i + 1))
            positions << naturalLength(measuredText.left(i)) - seen++;
    }
    // Times and positions are paired by index; if the measured text lost or gained a placeholder,
    // the pairing would be wrong, so nothing is returned.
    if (positions.size() != times.size())
        return {};
    for (Platform::DOM::Node *node = body; node; node = node->nextInTree(body)) {
        if (node->isText() && node->asText()->data().contains(sentinel))
            node->asText()->setData(QString(node->asText()->data()).remove(sentinel));
    }
    if (times.isEmpty()) {
        times << 0;
        positions << 0;
    }
    // Serialized after the placeholders are gone, and the text is read anew, so that the corrected
    // positions fit it.
    const QString page = serialized(*document);
    QString text;
    if (const std::shared_ptr<VKTTextLookupTable> table = lookupTable(helper, page))
        text = table->string();
    else
        appendCanonicalText(*body, false, &text);
    // The segments' texts, by natural characters.
    QList<qsizetype> boundaries { 0 };
    // Maps natural characters to code units: entry n is the offset where character n starts, and
    // the last entry is the end of the text. The length is therefore one less than the number of
    // entries.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        boundaries << finder.position();
    const quint64 length = quint64(boundaries.size() - 1);
    for (qsizetype i = 0; i < times.size(); ++i) {
        // Clamped to the length so that the lookup in the boundaries stays in range. Text before
        // the first mark belongs to no segment.
        const quint64 start = std::min(positions.at(i), length);
        const quint64 end
            = i + 1 < positions.size() ? std::min(positions.at(i + 1), length) : length;
        const qsizetype from = boundaries.at(qsizetype(start));
        // The end is never taken before the start, because mid() with a negative length would
        // return the whole rest. simplified() turns the line feeds between paragraphs into single
        // spaces.
        const qsizetype to = boundaries.at(qsizetype(std::max(start, end)));
        *timeCodes << TranscriptTimeCode { times.at(i), start,
                                           text.mid(from, to - from).simplified() };
    }
    return page;
}

// The transcript import replaces the five entities once more after the XML is read; escaping
// them once before the writer's own escaping gives it the segment's text back.
QString transcriptEscapedOnce(const QString &text)
{
    // The ampersand goes first, or the ones brought in by the other replacements would be escaped
    // again. "a<b" becomes "a&lt;b" here and "a&amp;lt;b" in the file; the XML reader undoes one
    // layer and the import the other.
    QString once = text;
    once.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'\'', u"&apos;"_s)
        .replace(u'"', u"&quot;"_s);
    return once;
}

QByteArray transcriptXML(const QString &textFile, const QList<TranscriptTimeCode> &timeCodes)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    writer.writeStartElement(u"TranscriptDocument"_s);
    // Slashes are kept, so the path stays readable as a path: "/a b/c" becomes "/a%20b/c". The
    // encoded bytes are ASCII, so reading them as Latin-1 loses nothing.
    writer.writeTextElement(u"textFile"_s,
                            QString::fromLatin1(QUrl::toPercentEncoding(textFile, "/")));
    for (const TranscriptTimeCode &code : timeCodes) {
        writer.writeStartElement(u"timeCode"_s);
        writer.writeAttribute(u"time"_s, QString::number(code.milliseconds));
        writer.writeAttribute(u"textposition"_s, QString::number(code.textPosition));
        writer.writeCharacters(transcriptEscapedOnce(code.text));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

int runTranscriptMode(const ConverterRequest &request, ReplyWriter &replies)
{
    const OfficeDocumentKind kind = classifyOfficeDocument(request.inputPath);
    QString textFile;
    if (kind.kind == OfficeDocumentKind::Unknown) {
        // Plain text.
        replies.max(3);
        QString problem;
        const std::optional<QString> written = plainTranscript(request, &problem);
        if (!written) {
            // A problem text explains a file that could not be read or decoded; without one,
            // writing the QHTML2 file failed and the numbered exception is sent.
            if (!problem.isEmpty()) {
                replies.warning(problem);
                replies.exceptionInfo(problem);
            } else {
                replies.exception(4);
            }
            return 1;
        }
        // Two of the three steps announced above; the third is reported at the very end, once both
        // files are written.
        replies.done();
        replies.done();
        textFile = *written;
    } else {
        // Without a result this adds no reply of its own and still returns 0.
        const std::optional<OfficeImportResult> result = importOfficeDocument(request, replies);
        if (!result)
            return 0;
        // A presentation is refused: its output is removed, so no file is left for a request that
        // ends in an exception.
        if (result->presentation) {
            QFile::remove(result->output);
            replies.exception(1);
            return 0;
        }
        textFile = result->output;
        // A transcript keeps its text only: its pictures go.
        for (const QString &picture : result->pictures)
            QFile::remove(picture);
        if (!result->pictures.isEmpty() || result->pictureException)
            replies.warning(u"The transcript's pictures are left out."_s);
    }

    QFile file(textFile);
    if (!file.open(QIODevice::ReadOnly)) {
        replies.exception(4);
        return 1;
    }
    QString page = QString::fromUtf8(file.readAll());
    file.close();
    // Pictures of a document stay out of its transcript.
    static const QRegularExpression image(u"<img\\b[^>]*>"_s);
    // Done before measuring, because an image counts as one character in the text and would shift
    // the positions after it. It also keeps the page from naming picture files deleted above.
    page.remove(image);
    QList<TranscriptTimeCode> timeCodes;
    const QString cleaned = removeTimeMarks(page, &timeCodes);
    // The order matters: the validator reads the file from disk, so the cleaned page has to be
    // written first. When a step fails, the text file is removed.
    if (cleaned.isEmpty() || !writeFile(textFile, cleaned.toUtf8())
        || !VKTQHTML2Validator().validateHTMLDocumentAtURL(QUrl::fromLocalFile(textFile))) {
        logTranscriptProblem(u"The transcript's text cannot be measured or written"_s);
        QFile::remove(textFile);
        replies.exception(4);
        return 1;
    }
    // Cuts just the last extension: "talk.v2.html" gets "talk.v2.xml" beside it.
    const QFileInfo info(textFile);
    const QString xmlFile = info.dir().filePath(info.completeBaseName() + u".xml"_s);
    // The page is of no use without its time codes, so it goes when the XML cannot be written.
    if (!writeFile(xmlFile, transcriptXML(textFile, timeCodes))) {
        QFile::remove(textFile);
        replies.exception(4);
        return 1;
    }
    // Sent only now, when both files exist, so a failed run names no file.
    replies.url(textFile);
    replies.url(xmlFile);
    replies.done();
    replies.returnValue(0);
    return 0;
}

} // namespace VKTConverterProgram
