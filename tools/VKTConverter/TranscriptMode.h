#pragma once

#include <QList>
#include <QString>

namespace VKTConverterProgram {

class ReplyWriter;
struct ConverterRequest;

// A time mark found in a text: "#hh:mm:ss-d#", "[hh:mm:ss]", "[hh:mm:ss.mmm]" or "(hh:mm:ss)",
// the hours optional; minutes and seconds below 60.
struct TimeMark
{
    qsizetype start = 0;
    qsizetype length = 0;
    qint64 milliseconds = 0;
};
QList<TimeMark> findTimeMarks(const QString &text);

// A time code of a transcript: when its segment starts in the media and where in the text (in
// natural characters).
struct TranscriptTimeCode
{
    qint64 milliseconds = 0;
    quint64 textPosition = 0;
    QString text;
};

/*!
    \brief The transcript mode ("transcriptF4", docs/converter.md): an RTF, DOCX, DOC (any text
    the office import reads) or plain-text file becomes a QHTML2 file with its time marks
    removed and, beside it with the same base name and the extension "xml", the transcript XML:
    "TranscriptDocument" > "textFile" (the QHTML2 file's path, percent-encoded), then one
    "timeCode" per mark (time= in milliseconds, textposition= in natural characters of the
    text, the segment's text). A mark at the end of a paragraph gives the start of the next
    paragraph, one elsewhere its own place; a text without marks gives one time code 0 at 0.
    Replies "url:" of the QHTML2 file, then of the XML, and "return: 0"; failures as the office
    import's.
*/
int runTranscriptMode(const ConverterRequest &request, ReplyWriter &replies);

// The time codes of a QHTML2 page, and the page without its marks (empty when it is no page the
// lookup table reads).
QString removeTimeMarks(const QString &qhtml2, QList<TranscriptTimeCode> *timeCodes);

// The transcript XML naming \a textFile.
QByteArray transcriptXML(const QString &textFile, const QList<TranscriptTimeCode> &timeCodes);

} // namespace VKTConverterProgram
