#pragma once

#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/Range.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Platform {
class CharacterSet;
class Error;
class RegularExpression;
} // namespace Platform

/*!
    The program's one vocabulary of string operations: cleaning for file names, entity names, XML
    and usage metrics; escaping; safe substrings that never split a composed character sequence;
    natural (composed-character) counting; truncation with "…"; digests; media-time labels; text
    units and searches widened to units.

    Indices and lengths are UTF-16 code units unless called natural (then they count composed
    character sequences). "Not found" is Range{Platform::NotFound, 0}. Every function is pure,
    keeps no state and may run on any thread; an absent string is a null QString.
*/
namespace VKTAdditions {

// 0 undetermined, 1 NFD, 2 NFC.
enum VKTNormalizationForm : int {
    VKTNormalizationFormUnknown = 0,
    VKTNormalizationFormNFD = 1,
    VKTNormalizationFormNFC = 2,
};

// "Unknown", "NFD", "NFC"; a null string for any other value.
QString VKTStringFromNormalizationForm(int form);

// True when both are absent (null), else string equality. A null string never equals a present
// empty one.
bool vkt_stringsAreEqual(const QString &a, const QString &b);

// --- Cleaning and escaping -------------------------------------------------------------------

// Deletes the nine characters / ? % * | " < > : and nothing else.
[[nodiscard]] QString vkt_filesystemCompatibleString(const QString &string);
// & < > ' " as entities, in one pass.
[[nodiscard]] QString vkt_stringByAddingXMLEscapes(const QString &string);
// Undoes &gt; &lt; &apos; &quot; and last &amp; (so "&amp;lt;" gives "&lt;").
[[nodiscard]] QString vkt_stringByReplacingXMLEscapes(const QString &string);
// Deletes code units below U+0020 except the line feed, and U+007F..U+009F.
[[nodiscard]] QString vkt_stringByRemovingControlCharacters(const QString &string);
// Escapes as vkt_stringByAddingXMLEscapes and deletes every code unit below U+0020 (line feed
// included), U+007F..U+009F, U+FFFE, U+FFFF and every surrogate without its partner: safe for
// attribute values and element text alike, and always encodable as UTF-8.
[[nodiscard]] QString
vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(const QString &string);
// Each member of vkt_invisibleCharacterSet() becomes "/u" and its value in four upper-case hex
// places padded with blanks (U+00AD gives "/u  AD").
[[nodiscard]] QString vkt_stringByReplacingInvisibleCharactersWithHexCodes(const QString &string);
// Every code unit outside \a set replaced by \a replacement (null counts as empty).
[[nodiscard]] QString vkt_stringByReplacingCharactersOutsideSet(const QString &string,
                                                                const Platform::CharacterSet &set,
                                                                const QString &replacement);
// The non-empty pieces between platform newline characters, joined by one space.
[[nodiscard]] QString vkt_stringByRemovingLineBreaks(const QString &string);
// vkt_stringByRemovingLineBreaks, then whitespace and newlines trimmed at both ends.
[[nodiscard]] QString vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(const QString &string);
// Collapses every run of backslashes to one, then "\n" to a line feed and "\"" to '"'.
[[nodiscard]] QString vkt_stringByReplacingBackslashEscapes(const QString &string);
// Bytes from pairs of characters, each pair read as base 16 the way strtol reads it (no digit
// gives 0); an odd last character is ignored.
[[nodiscard]] QByteArray vkt_dataFromHexValues(const QString &string);

// --- Tests and comparison --------------------------------------------------------------------

// True when nothing but whitespace and newlines.
bool vkt_isEmpty(const QString &string);
// True when every code unit is a decimal digit; the empty string is an integer.
bool vkt_isInteger(const QString &string);
// Case-insensitive, numeric and diacritic-insensitive comparison without locale: -1, 0 or 1.
int vkt_localizedStandardCaseInsensitiveCompare(const QString &string, const QString &other);
// NFC when the text is in normalisation form C (checked in full, not by length), else NFD when
// it is in form D, else undetermined. Text that is both (plain ASCII) reports NFC.
VKTNormalizationForm vkt_normalizationForm(const QString &string);

// --- Truncation and safe substrings ----------------------------------------------------------

// When longer than \a length code units: the prefix of length - 1 code units widened to whole
// composed character sequences, then "…". A length below 1 counts as 1 (the result is "…").
[[nodiscard]] QString vkt_stringByTruncatingToLength(const QString &string, qint64 length);
// The text when \a widthOf(text) is at most \a width; otherwise the longest prefix (never cut
// inside a composed character sequence, so no surrogate half or bare base letter is left) that
// fits with "…" appended, or the empty string when "…" alone does not fit.
// \a widthOf measures a text as drawn with the caller's attributes (a font); it is called for
// O(log n) prefixes. A negative or NaN width counts as 0.
[[nodiscard]] QString
vkt_stringByTruncatingForWidth(const QString &string, double width,
                               const std::function<double(const QString &)> &widthOf);
// The first min(index, length) code units, not widened.
[[nodiscard]] QString vkt_safeSubstringToIndex(const QString &string, qint64 index);
// vkt_safeSubstringToIndex with every newline character replaced by a space.
[[nodiscard]] QString vkt_safeSubstringWithoutNewlinesToIndex(const QString &string, qint64 index);
// Nothing when the location is at or past the end; else the range clamped to the text and
// widened to whole composed character sequences.
[[nodiscard]] std::optional<QString> vkt_safeSubstringWithRange(const QString &string,
                                                                Platform::Range range);
// UTF-8 bytes; a composed sequence holding an unpaired surrogate becomes U+FFFD.
[[nodiscard]] QByteArray vkt_safeUTF8String(const QString &string);

// --- Composed characters ---------------------------------------------------------------------

// The number of composed character sequences.
qint64 vkt_naturalLength(const QString &string);
// From natural index \a naturalIndex, at most \a codeUnitLength code units of whole composed
// sequences. The empty string for an empty text.
// \throws Platform::RangeException when the start lies at or past the end ("Natural start index
// %lu is out of bounds for string with code unit length %lu.").
[[nodiscard]] QString vkt_substringFromNaturalIndex(const QString &string, qint64 naturalIndex,
                                                    qint64 codeUnitLength);
// When the last sequence of \a first and the first of \a second join into one composed sequence,
// moves that first sequence of \a second to the end of \a first and answers true; otherwise
// changes nothing and answers false.
bool vkt_moveCombiningCharactersToEndOfString(QString &first, QString &second);

// --- Digests ---------------------------------------------------------------------------------

// The content hash (VKTHash::MD5Hash) of the UTF-16LE bytes (no byte-order mark): 32 upper-case
// hex digits. Texts longer than 1,205,862 code units are hashed by their head and tail only.
[[nodiscard]] QString vkt_MD5Hash(const QString &string);
// The same 32 digits as ASCII bytes (not the 16 raw digest bytes).
[[nodiscard]] QByteArray vkt_MD5HashData(const QString &string);

// --- Media-time labels -------------------------------------------------------------------------
// Computed in integers from the time's value and timescale, rounded down; a time that is not
// numeric or lies before zero shows as zero.

// Whole hours; the empty string below one hour.
[[nodiscard]] QString vkt_hoursStringForTime(const Platform::MediaTime &time);
[[nodiscard]] QString vkt_minutesStringForTime(const Platform::MediaTime &time);
[[nodiscard]] QString vkt_secondsStringForTime(const Platform::MediaTime &time);
// The whole hundredths within the second: 0.29 s shows "29".
[[nodiscard]] QString vkt_hundredthsStringForTime(const Platform::MediaTime &time);
// "[h:]mm:ss.hh": 3725.5 s gives "1:02:05.50", 59.999 s gives "00:59.99".
[[nodiscard]] QString vkt_stringForTime(const Platform::MediaTime &time);
// The same with optional hours (still empty below one hour) and hundredths. Without hours, whole
// hours are dropped, not added to the minutes.
[[nodiscard]] QString vkt_stringForTime(const Platform::MediaTime &time, bool includeHours,
                                        bool includeHundredths);

// --- Text units and search ranges ------------------------------------------------------------

// The unit a search hit or a click is widened to.
enum VKTSearchExtendType : unsigned {
    VKTSearchExtendTypeNone = 0,
    VKTSearchExtendTypeWord = 1,
    VKTSearchExtendTypeLine = 2,
    VKTSearchExtendTypeSentence = 3,
    VKTSearchExtendTypeParagraph = 4,
    VKTSearchExtendTypeChapter = 5,
    VKTSearchExtendTypeDocument = 6,
};

using RangeList = QList<Platform::Range>;

// (0, length).
Platform::Range vkt_documentRange(const QString &string);
// Unit lists: ascending, not overlapping, never cached. Empty units are skipped.
RangeList vkt_wordRanges(const QString &string);
// Lines without their terminators.
RangeList vkt_lineRanges(const QString &string);
RangeList vkt_sentenceRanges(const QString &string);
// Paragraphs without their separators.
RangeList vkt_paragraphRanges(const QString &string);
// Runs of consecutive non-blank lines (blank: nothing left after trimming
// vkt_breakingWhitespaceAndNewlineExtendedCharacterSet()), from the start of the first line to
// the end of the last, without its terminator.
RangeList vkt_chapterRanges(const QString &string);
// The single range (0, length), also for the empty text.
RangeList vkt_documentRanges(const QString &string);
// The list of \a type; empty for none and unknown types.
RangeList vkt_rangesForTextSelectionType(const QString &string, unsigned type);

// The range of \a ranges (ascending, disjoint) that contains \a location, else not found.
// Binary search after checks of the first and last range.
Platform::Range vkt_rangeWithRanges(const RangeList &ranges, qint64 location);
// \a range united with the unit containing its location and the unit containing the position
// just past its end; not found for a not-found location; the range itself for an empty list.
Platform::Range vkt_rangeWithRanges(const RangeList &ranges, Platform::Range range);
// Not found for type none.
Platform::Range vkt_rangeForTextSelectionType(const QString &string, unsigned type,
                                              qint64 characterIndex);
// The range itself for type none.
Platform::Range vkt_rangeForTextSelectionType(const QString &string, unsigned type,
                                              Platform::Range range);
// The unit containing the index, trimmed of whitespace and newlines; not found in gaps.
Platform::Range vkt_wordRangeAtCharacterIndex(const QString &string, qint64 index);
Platform::Range vkt_lineRangeAtCharacterIndex(const QString &string, qint64 index);
Platform::Range vkt_sentenceRangeAtCharacterIndex(const QString &string, qint64 index);
Platform::Range vkt_paragraphRangeAtCharacterIndex(const QString &string, qint64 index);
// The chapter containing the index, not trimmed.
Platform::Range vkt_chapterRangeAtCharacterIndex(const QString &string, qint64 index);
// \a range narrowed while the code unit at either edge is in \a set; a range of members only
// becomes (end, 0); an empty range is returned unchanged.
Platform::Range vkt_trimRange(const QString &string, Platform::Range range,
                              const Platform::CharacterSet &set);
Platform::Range vkt_trimRangeByWhitespaceAndNewline(const QString &string, Platform::Range range);

/*!
    Calls \a block with each hit of the literal \a text (platform compare \a options), widened to
    the units of \a selectionType and trimmed of whitespace and newlines, in order of position.
    The search always advances by at least one code unit per hit. When the same trimmed range
    comes back for consecutive hits (several hits inside one unit), it is reported once.

    Reports progress to, and stops when cancelled by, the calling thread's current progress
    monitor (none: no progress, never cancelled). \a block is required (hard assertion).
*/
void vkt_enumerateRangesForText(const QString &string, const QString &text, unsigned options,
                                unsigned selectionType,
                                const std::function<void(Platform::Range)> &block);
/*!
    Calls \a block once per distinct consecutive hit: each match of \a expression inside each unit
    of \a contextType, widened to the units of \a extentionType and trimmed. A null expression
    returns at once; context type none gives no hits. \a block is required (hard assertion).

    Reports progress to, and stops between two matches when cancelled by, the calling thread's
    current progress monitor; a cancelled enumeration returns true. Returns false and sets
    \a error when the match engine gave up on a match (it took too many steps, see
    Platform::RegularExpression): the hits reported before stand, but the enumeration is
    incomplete.
*/
bool vkt_enumerateRangesForRegularExpression(const QString &string,
                                             const Platform::RegularExpression *expression,
                                             unsigned contextType, unsigned extentionType,
                                             const std::function<void(Platform::Range)> &block,
                                             Platform::Error *error = nullptr);

/*!
    \brief The snippet a search result list shows: the hit with up to its enclosing sentence
    around it, at most 150 UTF-16 code units before line breaks are removed, and how the hit is
    marked (a background colour and a single underline in a colour of its own).
*/
struct VKTHighlightedSnippet
{
    QString text; // context before, the hit, context after; line breaks removed
    Platform::Range highlight; // the hit within text
    QColor backgroundColor;
    QColor underlineColor;
    int underlineStyle = 1; // single
};

// The snippet of \a range (clamped to the text); \a selected gives the colours of a selected row.
VKTHighlightedSnippet vkt_highlightedStringForRange(const QString &string, Platform::Range range,
                                                    bool selected);

} // namespace VKTAdditions
