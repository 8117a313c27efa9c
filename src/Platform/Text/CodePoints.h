#pragma once

#include <QString>
#include <QStringView>

namespace Platform {

/*!
    Code points over UTF-16 text. A surrogate pair is one code point; an unpaired surrogate stands
    for itself (its own value), so nothing is lost or replaced while walking.
*/

// The code point that starts at \a index in units[0, end). \a index must be < end.
inline char32_t codePointAt(const char16_t *units, qsizetype index, qsizetype end)
{
    const char16_t high = units[index];
    if (QChar::isHighSurrogate(high) && index + 1 < end && QChar::isLowSurrogate(units[index + 1]))
        return QChar::surrogateToUcs4(high, units[index + 1]);
    return high;
}

inline char32_t codePointAt(QStringView text, qsizetype index)
{
    return codePointAt(text.utf16(), index, text.size());
}

// The number of UTF-16 code units of \a c: 2 above U+FFFF, else 1.
inline qsizetype codePointLength(char32_t c)
{
    return c > 0xFFFF ? 2 : 1;
}

inline void appendCodePoint(QString &out, char32_t c)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Calls f(codePoint, index, length) for each code point of \a text; index and length in UTF-16
// code units.
template<typename F> void forEachCodePoint(QStringView text, F &&f)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const char32_t c = codePointAt(units, i, size);
        const qsizetype length = codePointLength(c);
        f(c, i, length);
        i += length;
    }
}

// The number of code points of \a text.
qsizetype codePointCount(QStringView text);

// Full Unicode case folding (ICU, default mappings: "ß" becomes "ss", no Turkic special case).
QString foldCaseFull(QStringView text);

} // namespace Platform
