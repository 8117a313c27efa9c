/*
 * Turns typed replies into single lines on one stream: numbers and text go through write(), paths
 * through writeRaw(), and both pass the value through cleaned() before the line is written and
 * flushed. The marker is put in front only after the cleaning, which would otherwise strip it too.
 * doneEach() builds its fixed lines itself and needs no cleaning.
 */
#include "ReplyWriter.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

const QStringList &markers()
{
    static const QStringList list { u"max:"_s,       u"done:"_s, u"return:"_s, u"exceptionInfo:"_s,
                                    u"exception:"_s, u"url:"_s,  u"image:"_s,  u"warning:"_s };
    return list;
}

} // namespace

ReplyWriter::ReplyWriter(std::FILE *stream)
    : m_stream(stream)
{ }

QString ReplyWriter::cleaned(const QString &text)
{
    // Line breaks and NULs go before the markers, since taking them out can complete one: "ur\nl:"
    // becomes "url:", which the loop then removes.
    QString result = text;
    result.remove(u'\r').remove(u'\n').remove(QChar(0));
    // Removing one marker can join another ("urur:l:"), so until none is left.
    for (bool changed = true; changed;) {
        // With "dourl:ne:" the first pass removes "url:" and leaves "done:", the second removes
        // that, and the third changes nothing and ends the loop. Each further pass needs a shorter
        // text, so it terminates.
        changed = false;
        for (const QString &marker : markers()) {
            const qsizetype before = result.size();
            result.remove(marker, Qt::CaseSensitive);
            changed = changed || result.size() != before;
        }
    }
    return result;
}

QString ReplyWriter::encodedPath(const QString &path)
{
    // Slashes stay readable: "/a b:c" becomes "/a%20b%3Ac". The result is pure ASCII, so Latin-1
    // loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

void ReplyWriter::write(const char *marker, const QString &value)
{
    // toUtf8() writes lone surrogates as U+FFFD: the bridge reads UTF-8 only.
    QByteArray line = QByteArray(marker) + ' ' + cleaned(value).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    std::fflush(m_stream);
}

void ReplyWriter::writeRaw(const char *marker, const QString &value)
{
    // Paths follow their marker directly.
    QByteArray line = QByteArray(marker) + cleaned(value).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    std::fflush(m_stream);
}

void ReplyWriter::max(qint64 units)
{
    write("max:", QString::number(units));
}

void ReplyWriter::done(qint64 units)
{
    write("done:", QString::number(units));
}

void ReplyWriter::doneEach(qint64 items)
{
    // Must stay identical to what done(1) writes.
    static constexpr char line[] = "done: 1\n";
    constexpr qsizetype length = sizeof line - 1;
    QByteArray block;
    while (items > 0) {
        // 9000 items go out as blocks of 4096, 4096 and 808 lines; zero or a negative count writes
        // nothing.
        const qsizetype lines = qsizetype(std::min<qint64>(items, 4096));
        block.resize(0);
        block.reserve(lines * length);
        for (qsizetype i = 0; i < lines; ++i)
            block.append(line, length);
        std::fwrite(block.constData(), 1, size_t(block.size()), m_stream);
        std::fflush(m_stream);
        items -= lines;
    }
}

void ReplyWriter::returnValue(qint64 value)
{
    write("return:", QString::number(value));
}

void ReplyWriter::exception(qint64 number)
{
    write("exception:", QString::number(number));
}

void ReplyWriter::exceptionInfo(const QString &text)
{
    write("exceptionInfo:", text);
}

void ReplyWriter::url(const QString &path)
{
    writeRaw("url:", encodedPath(path));
}

void ReplyWriter::image(const QString &path)
{
    writeRaw("image:", path);
}

void ReplyWriter::warning(const QString &text)
{
    write("warning:", text);
}

void ReplyWriter::plainLine(const QString &text)
{
    // A marker inside the text is removed here too, so no reply can be sent this way.
    QByteArray line = cleaned(text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    std::fflush(m_stream);
}

} // namespace VKTConverterProgram
