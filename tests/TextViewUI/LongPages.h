#pragma once

#include <QString>

namespace TavrelTest {

// The page of a long plain text as its import writes it: one paragraph of \a count lines, a
// span a line and a break between every two ("Line 00042 of …").
inline QString paragraphOfLines(int count)
{
    using namespace Qt::StringLiterals;
    QString html = u"<body><p id=\"1\">"_s;
    for (int i = 0; i < count; ++i) {
        if (i)
            html += u"<br id=\"%1\">"_s.arg(2 * i + 1);
        html += u"<span id=\"%1\">Line %2 of a long plain text, one line a block.</span>"_s
                    .arg(2 * i + 2)
                    .arg(i, 5, 10, QChar(u'0'));
    }
    return html + u"</p></body>"_s;
}

} // namespace TavrelTest
