#include "ProjectImport/VKTHPRXTabletText.h"

#include "Platform/Foundation/Log.h"
#include "ProjectImport/ProjectImportLogging.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isTabletNewline(char16_t c)
{
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

void appendTabletEscaped(QString &html, QStringView line)
{
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u'&':
            html += u"&amp;"_s;
            break;
        case u'<':
            html += u"&lt;"_s;
            break;
        case u'>':
            html += u"&gt;"_s;
            break;
        case u'"':
            html += u"&quot;"_s;
            break;
        case u'\'':
            html += u"&apos;"_s;
            break;
        default:
            html += c;
        }
    }
}

} // namespace

const QString &VKTHPRXTabletText::head()
{
    static const QString text = u"<html>\n"
                                u"<head>\n"
                                u"    <title></title>\n"
                                u"    <meta http-equiv=\"Content-Type\" content=\"text/html; "
                                u"charset=utf-8\" />\n"
                                u"    <meta http-equiv=\"Content-Style-Type\" content=\"text/css\" "
                                u"/>\n"
                                u"    <style type='text/css'>\n"
                                u"        p {\n"
                                u"            margin-top: 0;\n"
                                u"            margin-bottom: 0;\n"
                                u"        }\n"
                                u"        span, .pre-ws {\n"
                                u"            white-space: pre-wrap;\n"
                                u"        }\n"
                                u"    </style>\n"
                                u"</head>\n"
                                u"<body id='0'>"_s;
    return text;
}

QString VKTHPRXTabletText::convertText(const QString &text, const QString &key)
{
    QString html = head();
    html.reserve(html.size() + text.size() * 2 + 64);
    QList<quint64> starts { 0 };
    quint64 nextID = 1;
    bool paragraphOpen = false;
    const auto openParagraph = [&] { html += u"<p id='%1'>"_s.arg(nextID++); };
    if (!text.isNull()) {
        qsizetype lineStart = 0;
        const qsizetype size = text.size();
        while (true) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < size && !isTabletNewline(text.at(lineEnd).unicode()))
                ++lineEnd;
            const bool last = lineEnd == size;
            const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
            quint64 length = quint64(line.size()) + (last ? 0 : 1);
            if (line.isEmpty()) {
                // The line's br is a character of the stored text of its own, whether it closes
                // the open paragraph or stands alone in one: counted with the line, or every
                // later position would fall short by one.
                ++length;
                if (!paragraphOpen)
                    openParagraph();
                html += u"<br id='%1'></p>"_s.arg(nextID++);
                paragraphOpen = false;
            } else {
                if (!paragraphOpen)
                    openParagraph();
                paragraphOpen = true;
                html += u"<span id='%1'>"_s.arg(nextID++);
                appendTabletEscaped(html, line);
                html += u"</span><br id='%1'>"_s.arg(nextID++);
            }
            TAVREL_LOG(lcProjectImport, Info).noquote() << u"line length: %1"_s.arg(length);
            starts.append(starts.constLast() + length);
            if (last)
                break;
            lineStart = lineEnd + 1;
        }
    }
    if (paragraphOpen)
        html += u"</p>"_s;
    html += u"</body></html>"_s;
    m_lineStarts.insert(key, starts);
    return html;
}

QList<quint64> VKTHPRXTabletText::documentLineLengths(const QString &key) const
{
    const QList<quint64> starts = m_lineStarts.value(key);
    QList<quint64> lengths;
    for (qsizetype i = 1; i < starts.size(); ++i)
        lengths.append(starts.at(i) - starts.at(i - 1));
    return lengths;
}

std::optional<quint64> VKTHPRXTabletText::absoluteIndex(quint64 index, quint64 paragraph,
                                                        const QString &key, bool *failed) const
{
    if (failed)
        *failed = false;
    if (paragraph <= 1)
        return index;
    const auto found = m_lineStarts.constFind(key);
    const quint64 lines = found == m_lineStarts.cend() ? 0 : quint64(found->size() - 1);
    quint64 before = paragraph - 1; // the lines before the paragraph
    if (before > lines) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"IPad projectImport: paragraphIndex >= lineLengths.count, that should not happen"_s;
        if (failed)
            *failed = true;
        before = lines;
    }
    const quint64 sum = before == 0 ? 0 : found->at(qsizetype(before));
    if (index > std::numeric_limits<quint64>::max() - sum)
        return std::nullopt;
    return sum + index;
}
