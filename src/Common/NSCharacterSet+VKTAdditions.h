#pragma once

#include "Platform/Text/CharacterSet.h"

/*!
    The program's own character sets: which characters count as whitespace, newlines, control
    characters and invisible characters wherever names and texts are cleaned, trimmed and mapped.

    Each set is built once, on first use (thread-safe), and shared, immutable, for the rest of the
    run. Members are code points.
*/
namespace VKTAdditions {

// The platform whitespace-and-newline set without U+00A0 and U+202F (the no-break spaces).
const Platform::CharacterSet &vkt_breakingWhitespaceAndNewlineExtendedCharacterSet();
// The platform newline set with U+2028 and U+2029; no space or tab.
const Platform::CharacterSet &vkt_whitespaceAndNewlineExtendedCharacterSet();
// U+0000..U+001F and U+007F..U+009F (65 code points).
const Platform::CharacterSet &vkt_controlCharacterSet();
// The 13 invisible code points (zero-width characters, soft hyphen, annotation marks, U+FFFC).
const Platform::CharacterSet &vkt_invisibleCharacterSet();
// The 18 whitespace code points: U+0009, U+0020, U+00A0, U+1680, U+2000..U+200A, U+202F, U+205F,
// U+3000.
const Platform::CharacterSet &vkt_whitespaceCharacterSet();
// The 8 newline code points: U+000A..U+000D, U+0085, U+008D, U+2028, U+2029.
const Platform::CharacterSet &vkt_newlineCharacterSet();
// vkt_whitespaceCharacterSet() united with vkt_newlineCharacterSet().
const Platform::CharacterSet &vkt_whitespaceAndNewlineCharacterSet();
// ASCII letters and digits, "_", ".", " " and "-".
const Platform::CharacterSet &vkt_analyticsMetricsCharacterSet();
// The characters of "abcdefABCDEF0123456789-".
const Platform::CharacterSet &vkt_UUIDCharacterSet();

} // namespace VKTAdditions
