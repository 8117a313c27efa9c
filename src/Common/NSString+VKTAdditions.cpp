/*
 * Text helpers that work on QString's UTF-16 code units: escaping and cleaning, conversion to
 * bytes, tests, truncation, slicing and clock strings for media times. The per-character
 * replacements and deletions pass a small function to one shared rewriting loop, which copies the
 * unchanged runs. Several of the cutting functions move their cut to a composed character
 * boundary, so that a surrogate pair or a letter with its marks stays together. The clock strings
 * all derive from one integer count of hundredths, which keeps their fields consistent with each
 * other. No function keeps state between calls.
 */
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions_p.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSData+VKTHash.h"
#include "Platform/Foundation/RangeException.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Normalization.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/StringFormat.h"
#include "Platform/Text/TextBoundaries.h"
#include "Platform/Text/TextEncoding.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <limits>

using Platform::CharacterSet;
using Platform::Range;

namespace VKTAdditions {

// An empty string passes, since no unit fails the test. Units are tested singly, so a character
// beyond U+FFFF is looked up as its two surrogates.
bool consistsOfCodeUnitsIn(QStringView string, const CharacterSet &set)
{
    for (const QChar c : string) {
        if (!set.contains(c.unicode()))
            return false;
    }
    return true;
}

namespace {

const QString Ellipsis = QStringLiteral("\u2026");

/*
    One pass over the code units: \a rewrite gets the index of a code unit (so that it can look at
    its neighbours) and answers its replacement (an empty string deletes it) or nothing to keep it.
    Unchanged runs are copied whole and the output is made only at the first change, so an
    unchanged text costs no allocation beyond the copy.
*/
template<typename Rewrite> QString rewriteCodeUnitsAt(const QString &string, Rewrite rewrite)
{
    QString out;
    bool changed = false;
    // Start of the stretch that has been neither copied nor replaced yet.
    qsizetype runStart = 0;
    const qsizetype size = string.size();
    for (qsizetype i = 0; i < size; ++i) {
        // The view must stay valid until it is appended below; the rewrite may reuse its storage
        // for the next unit.
        const std::optional<QStringView> replacement = rewrite(i);
        if (!replacement)
            continue;
        if (!changed) {
            // Only a starting capacity: longer replacements make the string grow further.
            out.reserve(size * 2);
            changed = true;
        }
        // For "a&b" with XML escapes, index 1 appends "a" and then "&amp;" and moves runStart to
        // 2; the tail "b" is appended after the loop.
        out.append(QStringView(string).mid(runStart, i - runStart));
        out.append(*replacement);
        runStart = i + 1;
    }
    if (!changed)
        return string;
    out.append(QStringView(string).mid(runStart));
    return out;
}

// rewriteCodeUnitsAt for rewrites that look at the code unit alone: \a rewrite gets the unit.
template<typename Rewrite> QString rewriteCodeUnits(const QString &string, Rewrite rewrite)
{
    return rewriteCodeUnitsAt(string, [&](qsizetype i) { return rewrite(string.at(i)); });
}

// The returned views refer to string literals, so they outlive the call.
std::optional<QStringView> xmlEscape(QChar c)
{
    switch (c.unicode()) {
    case u'&':
        return QStringView(u"&amp;");
    case u'<':
        return QStringView(u"&lt;");
    case u'>':
        return QStringView(u"&gt;");
    case u'\'':
        return QStringView(u"&apos;");
    case u'"':
        return QStringView(u"&quot;");
    default:
        return std::nullopt;
    }
}

// Covers U+007F (delete) and the C1 controls U+0080 to U+009F.
bool isC1OrDelete(char16_t u)
{
    return u >= 0x7F && u <= 0x9F;
}

/*
    Whether the code unit at \a i of \a string can stand in no XML 1.0 document besides the
    controls below U+0020: U+FFFE, U+FFFF and a surrogate without its partner. libxml2 refuses
    the first two, and a lone surrogate cannot be encoded as UTF-8 at all.
*/
bool isXMLNoncharacterAt(const QString &string, qsizetype i)
{
    const char16_t u = string.at(i).unicode();
    if (u == 0xFFFE || u == 0xFFFF)
        return true;
    // The bounds test comes first, so a surrogate at either end of the string counts as unpaired
    // without reading past it.
    if (QChar::isHighSurrogate(u))
        return i + 1 >= string.size() || !string.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(u))
        return i == 0 || !string.at(i - 1).isHighSurrogate();
    return false;
}

// Pads to at least two digits: 5 gives "05", while a value of three digits is printed in full.
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The whole hundredths of a second in \a time, rounded down, from its value and timescale in
// integers (a double product misses: 0.29 s is 28.999… hundredths). Times that are not numeric
// or lie before zero count as zero.
qint64 hundredthsOf(const Platform::MediaTime &time)
{
    if (!time.isNumeric() || time.value() <= 0)
        return 0;
    // The 128-bit product cannot overflow, and a result too large for 64 bits is capped. A value
    // of 90,050 at timescale 600 gives 9,005,000 / 600 = 15,008 hundredths, that is 150.08 s.
    const __int128 hundredths = __int128(time.value()) * 100 / time.timescale();
    return hundredths > __int128(std::numeric_limits<qint64>::max())
        ? std::numeric_limits<qint64>::max()
        : qint64(hundredths);
}

} // namespace

// A value outside the three known forms gives a null string.
QString VKTStringFromNormalizationForm(int form)
{
    switch (form) {
    case VKTNormalizationFormUnknown:
        return QStringLiteral("Unknown");
    case VKTNormalizationFormNFD:
        return QStringLiteral("NFD");
    case VKTNormalizationFormNFC:
        return QStringLiteral("NFC");
    default:
        return {};
    }
}

bool vkt_stringsAreEqual(const QString &a, const QString &b)
{
    // QString's == treats a null and an empty string as equal; this test keeps them apart.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

QString vkt_filesystemCompatibleString(const QString &string)
{
    // An engaged but empty view deletes the unit, while nullopt keeps it. Mixing the two up would
    // turn a deletion into a copy.
    return rewriteCodeUnits(string, [](QChar c) -> std::optional<QStringView> {
        switch (c.unicode()) {
        case u'/':
        case u'?':
        case u'%':
        case u'*':
        case u'|':
        case u'"':
        case u'<':
        case u'>':
        case u':':
            return QStringView();
        default:
            return std::nullopt;
        }
    });
}

QString vkt_stringByAddingXMLEscapes(const QString &string)
{
    return rewriteCodeUnits(string, xmlEscape);
}

QString vkt_stringByReplacingXMLEscapes(const QString &string)
{
    // The ampersand must come last: "&amp;lt;" then becomes "&lt;". Replaced first, it would form
    // a new escape that a later step turned into "<".
    QString out = string;
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

QString vkt_stringByRemovingControlCharacters(const QString &string)
{
    return rewriteCodeUnits(string, [](QChar c) -> std::optional<QStringView> {
        const char16_t u = c.unicode();
        // The line feed is the one control that stays; tabs and carriage returns are deleted.
        if ((u < 0x20 && u != u'\n') || isC1OrDelete(u))
            return QStringView();
        return std::nullopt;
    });
}

QString vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(const QString &string)
{
    // Needs the index form because a surrogate is judged by its neighbours. They are read from the
    // input, so two halves parted by a deleted control are both deleted and cannot join up in the
    // output.
    return rewriteCodeUnitsAt(string, [&string](qsizetype i) -> std::optional<QStringView> {
        const char16_t u = string.at(i).unicode();
        // Unlike vkt_stringByRemovingControlCharacters(), this deletes line feeds too.
        if (u < 0x20 || isC1OrDelete(u) || isXMLNoncharacterAt(string, i))
            return QStringView();
        return xmlEscape(string.at(i));
    });
}

QString vkt_stringByReplacingInvisibleCharactersWithHexCodes(const QString &string)
{
    const CharacterSet &invisible = vkt_invisibleCharacterSet();
    QString code; // keeps the replacement alive while the rewrite appends it
    return rewriteCodeUnits(string, [&](QChar c) -> std::optional<QStringView> {
        if (!invisible.contains(c.unicode()))
            return std::nullopt;
        // A unit 0x200B in the set becomes "/u200B": only the digits are upper-cased, the prefix
        // is joined on afterwards.
        code = QStringLiteral("/u")
            % QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char(' ')).toUpper();
        return QStringView(code);
    });
}

QString vkt_stringByReplacingCharactersOutsideSet(const QString &string, const CharacterSet &set,
                                                  const QString &replacement)
{
    // Works unit by unit, so a surrogate pair with both halves outside the set yields the
    // replacement twice. An empty replacement deletes the units.
    return rewriteCodeUnits(string, [&](QChar c) -> std::optional<QStringView> {
        if (set.contains(c.unicode()))
            return std::nullopt;
        return QStringView(replacement);
    });
}

QString vkt_stringByRemovingLineBreaks(const QString &string)
{
    QStringList pieces
        = Platform::componentsSeparatedByCharacters(string, CharacterSet::newlines());
    // Dropping the empty pieces makes a run of breaks count as one and leaves no space at the
    // ends: "a\n\nb\n" becomes "a b".
    pieces.removeAll(QString());
    return pieces.join(QLatin1Char(' '));
}

QString vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(const QString &string)
{
    // Trimming comes after joining, so it reaches only the outer ends; spaces around an inner
    // break stay.
    return Platform::stringByTrimmingCharacters(vkt_stringByRemovingLineBreaks(string),
                                                CharacterSet::whitespaceAndNewlines());
}

QString vkt_stringByReplacingBackslashEscapes(const QString &string)
{
    QString out = string;
    qsizetype before = 0;
    // Repeats until a pass shortens nothing, which shrinks a run of backslashes to a single one:
    // four become two, then one. Only then are the escapes for line feed and quote replaced, so a
    // whole run before an "n" ends as one line feed.
    do {
        before = out.size();
        out.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    } while (out.size() < before);
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return out;
}

QByteArray vkt_dataFromHexValues(const QString &string)
{
    QByteArray data;
    // Integer division leaves out an odd last digit: "4a7" gives the single byte 0x4A.
    const qsizetype pairs = string.size() / 2;
    data.reserve(pairs);
    for (qsizetype k = 0; k < pairs; ++k) {
        const char pair[3] = { char(string.at(2 * k).unicode() & 0xFF),
                               char(string.at(2 * k + 1).unicode() & 0xFF), '\0' };
        // strtol() reports no error here, so a pair without hex digits such as "zz" adds a zero
        // byte and the later bytes keep their positions.
        data.append(char(std::strtol(pair, nullptr, 16) & 0xFF));
    }
    return data;
}

bool vkt_isEmpty(const QString &string)
{
    return consistsOfCodeUnitsIn(string, CharacterSet::whitespaceAndNewlines());
}

bool vkt_isInteger(const QString &string)
{
    // Signs and separators are not digits, so "-5" and "1.5" fail; an empty string passes.
    return consistsOfCodeUnitsIn(string, CharacterSet::decimalDigits());
}

int vkt_localizedStandardCaseInsensitiveCompare(const QString &string, const QString &other)
{
    return Platform::compareStrings(string, other,
                                    Platform::CaseInsensitiveSearch | Platform::NumericSearch
                                        | Platform::DiacriticInsensitiveSearch);
}

VKTNormalizationForm vkt_normalizationForm(const QString &string)
{
    // A full check: comparing lengths alone calls U+212B ANGSTROM SIGN composed, although NFC
    // maps it to U+00C5 with the same length.
    if (Platform::isNormalized(string, Platform::NormalizationForm::C))
        return VKTNormalizationFormNFC;
    // Form C is tested first, so text that is normalized in both forms, such as plain ASCII, is
    // reported as NFC. Form D is reported only for text that is not in form C.
    if (Platform::isNormalized(string, Platform::NormalizationForm::D))
        return VKTNormalizationFormNFD;
    return VKTNormalizationFormUnknown;
}

QString vkt_stringByTruncatingToLength(const QString &string, qint64 length)
{
    // Below 1 there is no room for any text before the ellipsis; n - 1 must not go negative.
    const qint64 n = std::max<qint64>(length, 1);
    if (string.size() <= n)
        return string;
    // One unit of the length is set aside for the ellipsis: "abcdef" at length 4 keeps the range
    // {0, 3} and gives "abc…". A composed character that reaches over the cut is kept whole.
    const Range kept = Platform::composedCharacterSequencesForRange(string, { 0, n - 1 });
    return string.left(kept.end()) % Ellipsis;
}

QString vkt_stringByTruncatingForWidth(const QString &string, double width,
                                       const std::function<double(const QString &)> &widthOf)
{
    // Written as a negation so that NaN becomes 0 as well.
    if (!(width > 0.0))
        width = 0.0;
    if (widthOf(string) <= width)
        return string;
    // Without room for the ellipsis alone the result is empty. Passing this test is also what
    // makes a prefix of 0 units a valid start for the search.
    if (widthOf(Ellipsis) > width)
        return QStringLiteral("");
    // Bisection for the longest prefix that fits with the ellipsis: \a fits always fits, the
    // whole text minus nothing is known not to fit.
    qsizetype fits = 0;
    qsizetype tooLong = string.size();
    while (tooLong - fits > 1) {
        // Rounds up, yet stays below tooLong because the gap is at least 2. With 10 units the
        // first probe is 5; if that fits, the next is 5 + (5 + 1) / 2 = 8. The search relies on
        // widthOf not shrinking as the prefix grows.
        const qsizetype probe = fits + (tooLong - fits + 1) / 2;
        if (widthOf(string.left(probe) % Ellipsis) <= width)
            fits = probe;
        else
            tooLong = probe;
    }
    // Never cut inside a composed character (a surrogate pair, a letter and its marks): the
    // shorter text before it fits as well.
    if (!Platform::isComposedCharacterBoundary(string, fits))
        fits = Platform::composedCharacterSequenceAt(string, fits).location;
    return string.left(fits) % Ellipsis;
}

QString vkt_safeSubstringToIndex(const QString &string, qint64 index)
{
    // A negative index gives an empty string and one past the end the whole text. The cut counts
    // plain code units and is not moved to a character boundary.
    return string.left(std::clamp<qint64>(index, 0, string.size()));
}

QString vkt_safeSubstringWithoutNewlinesToIndex(const QString &string, qint64 index)
{
    const CharacterSet &newlines = CharacterSet::newlines();
    // The cut comes first and each newline unit becomes exactly one space, so the index still
    // bounds the length; a CR LF pair gives two spaces.
    return rewriteCodeUnits(vkt_safeSubstringToIndex(string, index),
                            [&](QChar c) -> std::optional<QStringView> {
                                if (newlines.contains(c.unicode()))
                                    return QStringView(u" ");
                                return std::nullopt;
                            });
}

std::optional<QString> vkt_safeSubstringWithRange(const QString &string, Range range)
{
    // A start outside the text gives nothing, which for an empty string is every start. A length
    // that is negative or too long is only clamped.
    if (range.location < 0 || range.location >= string.size())
        return std::nullopt;
    const Range clamped = Platform::clampedRange(
        { range.location, std::max<qint64>(range.length, 0) }, string.size());
    // Widening can move the start back as well as the end forward, so the result may hold more
    // units than were asked for.
    const Range widened = Platform::composedCharacterSequencesForRange(string, clamped);
    return string.mid(widened.location, widened.length);
}

QByteArray vkt_safeUTF8String(const QString &string)
{
    // A first pass looks for unpaired surrogates, so that well-formed text takes the direct
    // conversion and is not rebuilt.
    bool wellFormed = true;
    for (qsizetype i = 0; i < string.size() && wellFormed; ++i) {
        const QChar c = string.at(i);
        // Skips the low half of a valid pair, which would otherwise be taken for a lone surrogate
        // on the next turn.
        if (c.isHighSurrogate() && i + 1 < string.size() && string.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            wellFormed = false;
    }
    if (wellFormed)
        return string.toUtf8();

    QString rebuilt;
    rebuilt.reserve(string.size());
    Platform::enumerateComposedCharacterSequences(
        string, { 0, string.size() }, [&](Range sequence) {
            const QStringView piece = QStringView(string).mid(sequence.location, sequence.length);
            bool unpaired = false;
            for (qsizetype i = 0; i < piece.size(); ++i) {
                if (piece.at(i).isHighSurrogate() && i + 1 < piece.size()
                    && piece.at(i + 1).isLowSurrogate())
                    ++i;
                else if (piece.at(i).isSurrogate())
                    unpaired = true;
            }
            // The whole sequence gives way to one U+FFFD, including any marks attached to the
            // broken unit.
            if (unpaired)
                rebuilt.append(QChar(0xFFFD));
            else
                rebuilt.append(piece);
            return true;
        });
    return rebuilt.toUtf8();
}

qint64 vkt_naturalLength(const QString &string)
{
    return Platform::composedCharacterCount(string);
}

QString vkt_substringFromNaturalIndex(const QString &string, qint64 naturalIndex,
                                      qint64 codeUnitLength)
{
    if (string.isEmpty())
        return QStringLiteral("");
    const qint64 length = string.size();
    const qint64 start = Platform::utf16IndexForNaturalIndex(string, naturalIndex);
    // A start exactly at the end is refused too, although an empty string has already returned
    // above without an exception.
    if (start == Platform::NotFound || start >= length) {
        throw Platform::RangeException(Platform::stringWithFormat(
            QStringLiteral("Natural start index %lu is out of bounds for "
                           "string with code unit length %lu."),
            { naturalIndex, length }));
    }
    const qint64 count = std::max<qint64>(codeUnitLength, 0);
    const qint64 end = std::min(start + count, length);
    Range range = Platform::composedCharacterSequencesForRange(string, { start, end - start });
    // The range can exceed the count only when its end was widened. For "a", "e", U+0301 with
    // start 0 and count 2 it grows to 3 units; the sequence at unit 2 begins at 1, so the result
    // is "a".
    if (range.length > count) {
        // End before the sequence that the code-unit length would cut.
        const Range cut = Platform::composedCharacterSequenceAt(string, end);
        range = { start, cut.location - start };
    }
    return string.mid(range.location, range.length);
}

bool vkt_moveCombiningCharactersToEndOfString(QString &first, QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return false;
    const Range last = Platform::composedCharacterSequenceAt(first, first.size() - 1);
    const Range head = Platform::composedCharacterSequenceAt(second, 0);
    // Joins just the last character of first to the first one of second. If the two count as one
    // character, the head belongs to first: "cafe" followed by U+0301 and "s" moves the accent and
    // leaves "s".
    const QString joined = first.mid(last.location) % second.left(head.length);
    if (Platform::composedCharacterCount(joined) != 1)
        return false;
    // Appended before the removal below, because the view reads from second.
    first.append(QStringView(second).left(head.length));
    second.remove(0, head.length);
    return true;
}

QString vkt_MD5Hash(const QString &string)
{
    // The digest covers the UTF-16 little-endian bytes, so it differs from a digest of the same
    // text in UTF-8. Changing the encoding would change every hash of a non-empty string.
    return VKTHash::MD5Hash(Platform::utf16LittleEndianBytes(string));
}

QByteArray vkt_MD5HashData(const QString &string)
{
    // These are the characters of the vkt_MD5Hash() string as bytes, so the two forms agree
    // character for character.
    return vkt_MD5Hash(string).toLatin1();
}

QString vkt_hoursStringForTime(const Platform::MediaTime &time)
{
    // An hour has 360,000 hundredths. Hours are neither padded nor wrapped, so 100 hours give
    // "100".
    const qint64 hours = hundredthsOf(time) / 360000;
    // The empty text tells vkt_stringForTime() to leave out the hours and their colon.
    if (hours < 1)
        return QStringLiteral("");
    return QString::number(hours);
}

QString vkt_minutesStringForTime(const Platform::MediaTime &time)
{
    // Minutes wrap at 60 because full hours are reported separately.
    return twoDigits(hundredthsOf(time) / 6000 % 60);
}

QString vkt_secondsStringForTime(const Platform::MediaTime &time)
{
    return twoDigits(hundredthsOf(time) / 100 % 60);
}

QString vkt_hundredthsStringForTime(const Platform::MediaTime &time)
{
    return twoDigits(hundredthsOf(time) % 100);
}

QString vkt_stringForTime(const Platform::MediaTime &time)
{
    return vkt_stringForTime(time, true, true);
}

// For 3,725.5 s the count is 372,550 hundredths: hours 1, minutes 62 % 60 = 2, seconds 3,725 % 60
// = 5 and hundredths 50, giving "1:02:05.50". A time that is not numeric or lies below zero gives
// "00:00.00".
QString vkt_stringForTime(const Platform::MediaTime &time, bool includeHours,
                          bool includeHundredths)
{
    QString out;
    // Leaving out the hours does not carry them into the minutes: 1:02:05 then reads "02:05".
    if (includeHours) {
        const QString hours = vkt_hoursStringForTime(time);
        if (!hours.isEmpty())
            out = hours % u':';
    }
    out += vkt_minutesStringForTime(time) % u':' % vkt_secondsStringForTime(time);
    if (includeHundredths)
        out += u'.' % vkt_hundredthsStringForTime(time);
    return out;
}

} // namespace VKTAdditions
