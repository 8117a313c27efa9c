#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

namespace Platform {

/*!
    \brief An immutable set of Unicode code points.

    Membership is asked for a code point, not a UTF-16 code unit: a surrogate pair is one member
    test, and an unpaired surrogate is tested as its own value (no standard set holds one). Copies
    are cheap (shared data) and the object may be read from any thread. The standard sets are
    built once, on first use, and shared for the rest of the run.

        const CharacterSet &blanks = CharacterSet::whitespaceAndNewlines();
        QString name = stringByTrimmingCharacters(input, blanks);
*/
class CharacterSet
{
public:
    struct Interval
    {
        char32_t first; // inclusive
        char32_t last; // inclusive
        bool operator==(const Interval &) const = default;
    };

    // The empty set.
    CharacterSet();
    // The code points of \a characters (a surrogate pair adds one code point).
    [[nodiscard]] static CharacterSet fromCharacters(QStringView characters);
    // The code points first..last (inclusive); empty when last < first. Values above U+10FFFF are
    // dropped.
    [[nodiscard]] static CharacterSet fromRange(char32_t first, char32_t last);
    [[nodiscard]] static CharacterSet fromIntervals(std::vector<Interval> intervals);

    // Unicode Zs, Zl, Zp, U+0009 to U+000D and U+0085.
    static const CharacterSet &whitespaceAndNewlines();
    // Unicode Zs and U+0009.
    static const CharacterSet &whitespaces();
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static const CharacterSet &newlines();
    // Unicode Nd: the decimal digits of every script.
    static const CharacterSet &decimalDigits();
    // Unicode L* and M* (letters with their marks).
    static const CharacterSet &letters();
    // Unicode L*, M* and N*.
    static const CharacterSet &alphanumerics();
    // Unicode P*.
    static const CharacterSet &punctuation();
    // Unicode Cc and Cf.
    static const CharacterSet &controls();

    bool contains(char32_t codePoint) const;
    bool isEmpty() const;
    // The number of code points in the set.
    qint64 count() const;
    // The set as sorted, disjoint, non-adjacent intervals.
    const std::vector<Interval> &intervals() const;

    [[nodiscard]] CharacterSet united(const CharacterSet &other) const;
    [[nodiscard]] CharacterSet subtracted(const CharacterSet &other) const;
    [[nodiscard]] CharacterSet intersected(const CharacterSet &other) const;
    // Every code point U+0000..U+10FFFF not in this set.
    [[nodiscard]] CharacterSet inverted() const;

    bool operator==(const CharacterSet &other) const;
    bool operator!=(const CharacterSet &other) const { return !(*this == other); }

private:
    struct Data;
    explicit CharacterSet(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d;
};

// \a text without the members of \a set at both ends (whole code points).
QString stringByTrimmingCharacters(const QString &text, const CharacterSet &set);

// The pieces of \a text between members of \a separators. Adjacent separators give empty pieces,
// as do separators at either end; the empty text gives one empty piece.
QStringList componentsSeparatedByCharacters(const QString &text, const CharacterSet &separators);

} // namespace Platform
