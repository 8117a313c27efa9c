#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace VKTConverterProgram {

/*!
    \brief Writes the program's replies on standard output: one reply per line, each starting
    with its marker and ended by "\n", in UTF-8, flushed at once (the bridge reads them as they
    come).

    Text that comes from outside (a file name in a warning, an office message) is cleaned before
    it is echoed: line feeds, carriage returns and every marker the bridge knows are removed from
    it, so that it can neither end the reply nor be read as another one. Paths of "url:" replies
    are percent-encoded (":" included), so no marker can stand in them. Nothing else of the
    program writes on standard output: logs go to standard error.
*/
class ReplyWriter
{
public:
    explicit ReplyWriter(std::FILE *stream = stdout);

    void max(qint64 units);
    void done(qint64 units = 1);
    // A "done: 1" for each of \a items, written in blocks rather than line by line.
    void doneEach(qint64 items);
    void returnValue(qint64 value);
    void exception(qint64 number);
    void exceptionInfo(const QString &text);
    void url(const QString &path);
    void image(const QString &path);
    void warning(const QString &text);
    // A line of the version request ("VKTConverter 0.1.0").
    void plainLine(const QString &text);

    // \a text without CR, LF, NUL and the protocol's markers.
    static QString cleaned(const QString &text);
    // The percent-encoded form of \a path for a "url:" reply.
    static QString encodedPath(const QString &path);

private:
    // "marker value\n"; writeRaw without the space ("url:", "image:").
    void write(const char *marker, const QString &value);
    void writeRaw(const char *marker, const QString &value);

    std::FILE *m_stream;
};

} // namespace VKTConverterProgram
