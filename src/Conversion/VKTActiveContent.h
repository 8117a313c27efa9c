#pragma once

#include <QString>

namespace Platform::DOM {
class Document;
}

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

// Attributes whose value is an address the engine follows or loads (any case).
bool isAddressAttribute(const QString &name);

// Whether the value of the address attribute \a name is an active address (for srcset, any of
// its candidates).
bool isActiveAddress(const QString &name, const QString &value);

// Takes out of a parsed text what would run or load something when it is shown, before it is
// converted: elements that run or embed (SCRIPT, also in SVG, IFRAME, FRAME, FRAMESET, OBJECT,
// EMBED, APPLET, PORTAL, BASE, LINK, a refreshing META) with their contents, STYLE elements of
// the body (a sheet shows no text) and those of the head that load or run something, event
// attributes, the root's manifest, active addresses and active inline styles; everything else stays
// for the passes. Whether anything was taken out.
bool removeActiveContent(Platform::DOM::Document &document);

} // namespace VKTActiveContent
