/*
 * Builds shared sets from platform sets, literal lists and ranges. Only the combined whitespace
 * and newline set draws on others here, so an edit to either of its two parts reaches it too.
 */
#include "Common/NSCharacterSet+VKTAdditions.h"

using Platform::CharacterSet;

namespace VKTAdditions {

// Function-local statics: C++ guarantees one thread-safe initialisation each.

const CharacterSet &vkt_breakingWhitespaceAndNewlineExtendedCharacterSet()
{
    static const CharacterSet set = CharacterSet::whitespaceAndNewlines().subtracted(
        CharacterSet::fromCharacters(u"\u00A0\u202F"));
    return set;
}

const CharacterSet &vkt_whitespaceAndNewlineExtendedCharacterSet()
{
    static const CharacterSet set
        = CharacterSet::newlines().united(CharacterSet::fromCharacters(u"\u2028\u2029"));
    return set;
}

const CharacterSet &vkt_controlCharacterSet()
{
    // Tab, line feed and carriage return are members too, so stripping this set also joins lines.
    static const CharacterSet set
        = CharacterSet::fromRange(0x00, 0x1F).united(CharacterSet::fromRange(0x7F, 0x9F));
    return set;
}

const CharacterSet &vkt_invisibleCharacterSet()
{
    // U+200D, the zero width joiner, is not a member, so removing these characters leaves joined
    // emoji intact.
    static const CharacterSet set = CharacterSet::fromCharacters(
        u"\u200B\u200C\u2060\u2061\u2062\u2063\u2064\u00AD\uFEFF\uFFF9\uFFFA\uFFFB\uFFFC");
    return set;
}

const CharacterSet &vkt_whitespaceCharacterSet()
{
    static const CharacterSet set
        = CharacterSet::fromCharacters(u"\u0009\u0020\u00A0\u1680\u202F\u205F\u3000")
              .united(CharacterSet::fromRange(0x2000, 0x200A));
    return set;
}

const CharacterSet &vkt_newlineCharacterSet()
{
    static const CharacterSet set
        = CharacterSet::fromCharacters(u"\u000A\u000B\u000C\u000D\u0085\u008D\u2028\u2029");
    return set;
}

const CharacterSet &vkt_whitespaceAndNewlineCharacterSet()
{
    // The two parts share no code point: 18 + 8 gives 26.
    static const CharacterSet set = vkt_whitespaceCharacterSet().united(vkt_newlineCharacterSet());
    return set;
}

const CharacterSet &vkt_analyticsMetricsCharacterSet()
{
    static const CharacterSet set = CharacterSet::fromCharacters(
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_. -");
    return set;
}

const CharacterSet &vkt_UUIDCharacterSet()
{
    // Membership says nothing about length or hyphen positions: "----" consists wholly of members.
    static const CharacterSet set = CharacterSet::fromCharacters(u"abcdefABCDEF0123456789-");
    return set;
}

} // namespace VKTAdditions
