#pragma once

#include "Conversion/VKTEmptyFileHTML.h"

#include <QString>

/*!
    The QHTML2 pages that new memos and text documents start with: one paragraph (id 1) in a
    body (id 0), each line of the plain text in a span of its own with a line-break element
    between two lines, ids 2, 3, 4 … in document order, the text XML-escaped.

    \note Thread: any.
*/

// VKTEmptyFileHTMLString, the text of an empty document, is Conversion/VKTEmptyFileHTML.h's.

namespace VKTPlainTextPage {

enum class Kind { Memo, TextDocument };

// The page of \a plainText; VKTEmptyFileHTMLString for an empty text.
QString pageWithPlainText(const QString &plainText, Kind kind);

// The lines of \a text as Foundation enumerates them: every line terminator (LF, CR, CR LF,
// NEL, U+2028, U+2029) ends a line and is dropped; one at the very end starts no further line.
QStringList lines(const QString &text);

} // namespace VKTPlainTextPage
