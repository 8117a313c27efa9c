#pragma once

#include "Platform/Foundation/Range.h"

#include <QList>
#include <QString>

#include <functional>

namespace Platform {

/*!
    Composed character sequences and text segmentation, without locale (ICU break iterators with
    the root rules; ICU 72 implements Unicode 15 extended grapheme clusters and word and sentence
    boundaries).

    Every index and length is in UTF-16 code units. A natural index counts composed character
    sequences instead: a base character with its combining marks, a surrogate pair, a Hangul
    syllable written as jamo, an emoji ZWJ sequence, a flag (two regional indicators), CR LF.

    All functions are pure and thread-safe (each thread keeps its own break iterators). Texts
    longer than 2^31 - 1 code units are segmented only up to that length.
*/

// The composed character sequence that contains \a index; not found when \a index is outside
// [0, size).
Range composedCharacterSequenceAt(const QString &text, qint64 index);
// \a range widened at both ends to whole composed character sequences (after clamping it to the
// text). An empty range inside a sequence widens to that sequence; an empty range at a boundary
// stays empty. Not found stays not found.
Range composedCharacterSequencesForRange(const QString &text, Range range);
// True when \a index (0..size) lies between two composed character sequences.
bool isComposedCharacterBoundary(const QString &text, qint64 index);
// The number of composed character sequences.
qint64 composedCharacterCount(const QString &text);
// The code-unit index where sequence \a naturalIndex starts; size() for naturalIndex equal to the
// count; NotFound beyond it or for a negative index.
qint64 utf16IndexForNaturalIndex(const QString &text, qint64 naturalIndex);
// The natural index of the sequence that contains code unit \a index; the count for index ==
// size(); NotFound outside [0, size].
qint64 naturalIndexForUtf16Index(const QString &text, qint64 index);
// Calls \a visit with each composed character sequence that meets \a range (clamped), in order,
// until it returns false. Sequences are whole even where the range starts or ends inside one.
void enumerateComposedCharacterSequences(const QString &text, Range range,
                                         const std::function<bool(Range)> &visit);

enum class TextSegmentUnit {
    ComposedCharacterSequences,
    // Word tokens only: letters, numbers, ideographs, kana; never spaces or punctuation.
    Words,
    // Lines end at CR, LF, CR LF, U+2028 or U+2029; the range excludes the terminator.
    Lines,
    // Sentences by the Unicode rules; the range excludes trailing whitespace and newlines.
    Sentences,
    // Paragraphs end at CR, LF, CR LF or U+2029; the range excludes the separator.
    Paragraphs,
};

/*!
    \brief One segment: the unit's own range and the enclosing range that also covers what
    belongs to it up to the next segment (a line's terminator, the spaces after a word).

    Enclosing ranges of consecutive segments tile the segmented range without gaps, except that
    material before the first word joins the first word's enclosing range.
*/
struct TextSegment
{
    Range range;
    Range enclosingRange;
    bool operator==(const TextSegment &) const = default;
};

// The segments of \a range (clamped) of \a text, in order. The range is segmented as if it were
// the whole text. Lines and paragraphs may be empty ("a\n\nb" has an empty line); a terminator at
// the very end does not start another one.
QList<TextSegment> textSegments(const QString &text, TextSegmentUnit unit, Range range);
QList<TextSegment> textSegments(const QString &text, TextSegmentUnit unit);
// Calls \a visit with the range of each word of \a range (clamped) of \a text, in order, until
// it returns false: the ranges of textSegments(text, Words, range) without building the list.
void enumerateWords(const QString &text, Range range, const std::function<bool(Range)> &visit);
// The segments' ranges only.
QList<Range> segmentRanges(const QString &text, TextSegmentUnit unit, Range range);
QList<Range> segmentRanges(const QString &text, TextSegmentUnit unit);

// Where the caret goes by one word from \a index (0..size): forward, the end of the word that
// contains or follows \a index (size() when no word follows); backward, the start of the word that
// contains or precedes \a index (0 when none). An index outside the text is clamped first.
qint64 nextWordBoundary(const QString &text, qint64 index, bool forward);

} // namespace Platform
