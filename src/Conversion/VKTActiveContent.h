#pragma once

#include <QString>

/*!
    What in stored text would run or load something when it is shown: the tests the QHTML2
    converter cleans by and the validator refuses by. Any thread.
*/
namespace VKTActiveContent {

// A style (an inline declaration list or a style sheet) that loads or runs something: an address
// (url(), image(), image-set(), src(), element(), @import), a script address, or the old engines'
// expression() and bindings. CSS comments and escapes are undone as the engine undoes them, and
// blanks and control characters dropped, before looking; an unterminated comment ends the text.
bool isActiveStyle(const QString &css);

// An address with a javascript:, data: or vbscript: scheme (blanks and control characters in the
// scheme skipped, as the engine skips them; any case).
bool isActiveURL(const QString &value);

} // namespace VKTActiveContent
