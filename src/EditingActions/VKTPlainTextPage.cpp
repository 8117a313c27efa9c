/*
 * Builds a page from plain text: lines() splits the text, and pageWithPlainText() escapes each
 * line and wraps it in numbered elements after the opening for the chosen kind.
 */
#include "EditingActions/VKTPlainTextPage.h"

#include "Common/NSString+VKTAdditions.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString memoOpening = u"<html><head><meta charset=\"utf-8\"><style></style></head>"
                            u"<body id=\"0\"><p id=\"1\">"_s;
const QString documentOpening
    = u"<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
      u"charset=utf-8\"/><title></title><style type=\"text/css\"></style></head><body id=\"0\" "
      u"style=\"white-space: pre-wrap;\"><p id=\"1\">"_s;

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

} // namespace

QStringList VKTPlainTextPage::lines(const QString &text)
{
    QStringList found;
    qsizetype start = 0;
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        if (!isLineTerminator(text.at(i))) {
            ++i;
            continue;
        }
        found.append(text.mid(start, i - start));
        // CR LF counts as one terminator: this step moves onto the LF and the next one past it, so
        // "a\r\nb" gives "a" and "b" with no empty line between.
        if (text.at(i) == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
            ++i;
        start = ++i;
    }
    // Only text after the last terminator is added here: "a\n" gives one line, while "a\n\nb"
    // gives "a", "" and "b".
    if (start < length)
        found.append(text.mid(start));
    return found;
}

QString VKTPlainTextPage::pageWithPlainText(const QString &plainText, Kind kind)
{
    if (plainText.isEmpty())
        return VKTEmptyFileHTMLString;
    QString page = kind == Kind::Memo ? memoOpening : documentOpening;
    // Ids 0 and 1 are already used by the body and paragraph in both openings.
    uint id = 2;
    bool first = true;
    for (const QString &line : lines(plainText)) {
        // The break takes its id before the span that follows it: "a\nb" gives span 2, break 3,
        // span 4.
        if (!first)
            page += u"<br id=\""_s + QString::number(id++) + u"\"/>"_s;
        first = false;
        page += u"<span id=\""_s + QString::number(id++) + u"\">"_s
            + VKTAdditions::vkt_stringByAddingXMLEscapes(line) + u"</span>"_s;
    }
    page += u"</p></body></html>"_s;
    return page;
}
