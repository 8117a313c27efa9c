/*
 * Builds and queries sets of code points held as sorted, merged intervals. Every set but the
 * default-constructed one passes through fromIntervals, which normalizes the list and wraps it in
 * a Data that is not modified afterwards, so copies can share it. Lookup, inversion, intersection
 * and equality rely on that order and would give wrong answers on a raw list. The two text
 * functions at the end decode whole code points and test them with contains.
 */
#include "Platform/Text/CharacterSet.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/CodePoints.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>

namespace Platform {

namespace {

constexpr char32_t MaxCodePoint = 0x10FFFF;

// Sorts and merges overlapping or adjacent intervals; drops empty ones and clips to U+10FFFF.
std::vector<CharacterSet::Interval> normalizedIntervals(std::vector<CharacterSet::Interval> in)
{
    std::erase_if(in, [](const CharacterSet::Interval &i) {
        return i.last < i.first || i.first > MaxCodePoint;
    });
    // Clipping has to come before the merge, which computes last + 1: with last at 0xFFFFFFFF that
    // would wrap to 0.
    for (auto &interval : in)
        interval.last = std::min(interval.last, MaxCodePoint);
    std::sort(in.begin(), in.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<CharacterSet::Interval> out;
    out.reserve(in.size());
    // With the input sorted by first, an interval can only touch the latest one in out. 41-45,
    // 43-50 and 51-51 (hex) become 41-51: the second overlaps, the third starts at 50 + 1. The max
    // keeps the longer end when one interval lies inside another.
    for (const auto &interval : in) {
        if (!out.empty() && interval.first <= out.back().last + 1)
            out.back().last = std::max(out.back().last, interval.last);
        else
            out.push_back(interval);
    }
    return out;
}

// The code points of the general categories in \a mask (U_GC_*_MASK values), from ICU.
std::vector<CharacterSet::Interval> categoryIntervals(uint32_t mask)
{
    std::vector<CharacterSet::Interval> out;
    UErrorCode status = U_ZERO_ERROR;
    USet *set = uset_openEmpty();
    uset_applyIntPropertyValue(set, UCHAR_GENERAL_CATEGORY_MASK, int32_t(mask), &status);
    // On failure the result stays empty, and a static set built from it keeps that for the rest of
    // the run.
    if (U_FAILURE(status)) {
        TAVREL_LOG(lcPlatformText, Warning) << "No character category data:" << u_errorName(status);
    } else {
        const int32_t count = uset_getItemCount(set);
        for (int32_t i = 0; i < count; ++i) {
            UChar32 start = 0;
            UChar32 end = 0;
            UErrorCode itemStatus = U_ZERO_ERROR;
            // Items past the ranges are strings, which a category set never holds.
            if (uset_getItem(set, i, &start, &end, nullptr, 0, &itemStatus) == 0)
                out.push_back({ char32_t(start), char32_t(end) });
        }
    }
    uset_close(set);
    return out;
}

// Plain concatenation: the result may be unsorted and overlapping, so it must go through
// fromIntervals. a is a copy, so united can pass a set's shared intervals without altering them.
std::vector<CharacterSet::Interval> operator+(std::vector<CharacterSet::Interval> a,
                                              const std::vector<CharacterSet::Interval> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

struct CharacterSet::Data
{
    std::vector<Interval> intervals;
    // Membership of U+0000..U+007F, bit per code point, so that ASCII needs no search.
    quint64 ascii[2] = { 0, 0 };

    // The list must already be normalized; nothing is checked here. Bit c % 64 of word c / 64
    // stands for c: U+0041 is bit 1 of word 1.
    explicit Data(std::vector<Interval> sorted)
        : intervals(std::move(sorted))
    {
        for (const auto &interval : intervals) {
            for (char32_t c = interval.first; c <= interval.last && c < 0x80; ++c)
                ascii[c / 64] |= quint64(1) << (c % 64);
        }
    }
};

// Even the empty set owns a Data, because the members dereference d without a null check.
CharacterSet::CharacterSet()
    : d(std::make_shared<const Data>(std::vector<Interval>()))
{ }

CharacterSet::CharacterSet(std::shared_ptr<const Data> data)
    : d(std::move(data))
{ }

CharacterSet CharacterSet::fromIntervals(std::vector<Interval> intervals)
{
    return CharacterSet(std::make_shared<const Data>(normalizedIntervals(std::move(intervals))));
}

CharacterSet CharacterSet::fromRange(char32_t first, char32_t last)
{
    return fromIntervals({ { first, last } });
}

CharacterSet CharacterSet::fromCharacters(QStringView characters)
{
    std::vector<Interval> intervals;
    forEachCodePoint(characters, [&](char32_t c, qsizetype, qsizetype) {
        intervals.push_back({ c, c });
    });
    return fromIntervals(std::move(intervals));
}

const CharacterSet &CharacterSet::whitespaceAndNewlines()
{
    // Tab, line feed and U+0085 are in category Cc, not in a separator category, so they are added
    // by hand.
    static const CharacterSet set
        = fromIntervals(categoryIntervals(U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)
                        + std::vector<Interval> { { 0x09, 0x0D }, { 0x85, 0x85 } });
    return set;
}

const CharacterSet &CharacterSet::whitespaces()
{
    static const CharacterSet set
        = fromIntervals(categoryIntervals(U_GC_ZS_MASK) + std::vector<Interval> { { 0x09, 0x09 } });
    return set;
}

const CharacterSet &CharacterSet::newlines()
{
    static const CharacterSet set
        = fromIntervals({ { 0x0A, 0x0D }, { 0x85, 0x85 }, { 0x2028, 0x2029 } });
    return set;
}

const CharacterSet &CharacterSet::decimalDigits()
{
    static const CharacterSet set = fromIntervals(categoryIntervals(U_GC_ND_MASK));
    return set;
}

const CharacterSet &CharacterSet::letters()
{
    static const CharacterSet set = fromIntervals(categoryIntervals(U_GC_L_MASK | U_GC_M_MASK));
    return set;
}

const CharacterSet &CharacterSet::alphanumerics()
{
    static const CharacterSet set
        = fromIntervals(categoryIntervals(U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK));
    return set;
}

const CharacterSet &CharacterSet::punctuation()
{
    static const CharacterSet set = fromIntervals(categoryIntervals(U_GC_P_MASK));
    return set;
}

const CharacterSet &CharacterSet::controls()
{
    static const CharacterSet set = fromIntervals(categoryIntervals(U_GC_CC_MASK | U_GC_CF_MASK));
    return set;
}

bool CharacterSet::contains(char32_t codePoint) const
{
    if (codePoint < 0x80)
        return d->ascii[codePoint / 64] & (quint64(1) << (codePoint % 64));
    const auto &intervals = d->intervals;
    // Finds the first interval starting after codePoint; only the one before it can hold
    // codePoint. For U+0090 in newlines() that is 85-85, which ends too early, so the answer is
    // false.
    const auto it = std::upper_bound(intervals.begin(), intervals.end(), codePoint,
                                     [](char32_t c, const Interval &i) { return c < i.first; });
    return it != intervals.begin() && codePoint <= std::prev(it)->last;
}

bool CharacterSet::isEmpty() const
{
    return d->intervals.empty();
}

qint64 CharacterSet::count() const
{
    qint64 total = 0;
    for (const auto &interval : d->intervals)
        total += qint64(interval.last) - qint64(interval.first) + 1;
    return total;
}

const std::vector<CharacterSet::Interval> &CharacterSet::intervals() const
{
    return d->intervals;
}

CharacterSet CharacterSet::united(const CharacterSet &other) const
{
    return fromIntervals(d->intervals + other.d->intervals);
}

CharacterSet CharacterSet::inverted() const
{
    std::vector<Interval> out;
    char32_t next = 0;
    // next is the first code point not yet accounted for. newlines() gives 0-9, E-84, 86-2027 and
    // 202A-10FFFF; an empty set yields the full range, and a set reaching U+10FFFF leaves no tail.
    for (const auto &interval : d->intervals) {
        if (interval.first > next)
            out.push_back({ next, interval.first - 1 });
        next = interval.last + 1;
    }
    if (next <= MaxCodePoint)
        out.push_back({ next, MaxCodePoint });
    return fromIntervals(std::move(out));
}

CharacterSet CharacterSet::intersected(const CharacterSet &other) const
{
    std::vector<Interval> out;
    const auto &a = d->intervals;
    const auto &b = other.d->intervals;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t first = std::max(a[i].first, b[j].first);
        const char32_t last = std::min(a[i].last, b[j].last);
        if (first <= last)
            out.push_back({ first, last });
        // The interval that ends first cannot meet anything later in the other list, so it is the
        // one to leave. With 1-5, 8-9 against 4-8: 4-5 is stored, a advances, 8-8 is stored, b
        // runs out.
        if (a[i].last < b[j].last)
            ++i;
        else
            ++j;
    }
    return fromIntervals(std::move(out));
}

CharacterSet CharacterSet::subtracted(const CharacterSet &other) const
{
    return intersected(other.inverted());
}

bool CharacterSet::operator==(const CharacterSet &other) const
{
    // A set has just one normalized list, so comparing lists compares sets; the pointer test
    // spares that for copies.
    return d == other.d || d->intervals == other.d->intervals;
}

QString stringByTrimmingCharacters(const QString &text, const CharacterSet &set)
{
    const QStringView view(text);
    qsizetype start = 0;
    qsizetype end = view.size();
    while (start < end) {
        const char32_t c = codePointAt(view, start);
        if (!set.contains(c))
            break;
        start += codePointLength(c);
    }
    // Going backwards, the last unit may be the low half of a pair, so begin moves to the high
    // half before decoding. The start bound keeps this out of what was trimmed in front.
    while (end > start) {
        qsizetype begin = end - 1;
        if (begin > start && view.at(begin).isLowSurrogate()
            && view.at(begin - 1).isHighSurrogate())
            --begin;
        if (!set.contains(codePointAt(view, begin)))
            break;
        end = begin;
    }
    if (start == 0 && end == view.size())
        return text;
    return view.mid(start, end - start).toString();
}

QStringList componentsSeparatedByCharacters(const QString &text, const CharacterSet &separators)
{
    QStringList pieces;
    qsizetype pieceStart = 0;
    // For "a,,b" split at commas, the comma at 1 stores "a", the one at 2 stores an empty piece,
    // and "b" follows after the loop. Adding length skips both units of a separator above U+FFFF.
    forEachCodePoint(text, [&](char32_t c, qsizetype index, qsizetype length) {
        if (separators.contains(c)) {
            pieces.append(text.mid(pieceStart, index - pieceStart));
            pieceStart = index + length;
        }
    });
    pieces.append(text.mid(pieceStart));
    return pieces;
}

} // namespace Platform
