#include "Interface/VKTNameSortKey.h"

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CodePoints.h"
#include "Platform/Text/StringCompare.h"

#include <algorithm>

namespace {

constexpr Platform::StringCompareOptions kNameOptions = Platform::CaseInsensitiveSearch
    | Platform::NumericSearch | Platform::DiacriticInsensitiveSearch;

bool isASCIIDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The key of an ASCII name, folded and written in one pass: only case folds in ASCII.
VKTNameSortKey asciiNameSortKey(QStringView name)
{
    VKTNameSortKey result;
    result.key.resize(name.size() + 8);
    char16_t *out = reinterpret_cast<char16_t *>(result.key.data());
    qsizetype length = 0;
    const auto put = [&](char16_t unit) {
        if (length == result.key.size()) {
            result.key.resize(length * 2);
            out = reinterpret_cast<char16_t *>(result.key.data());
        }
        out[length++] = unit;
    };
    for (qsizetype i = 0; i < name.size();) {
        const char16_t unit = name.at(i).unicode();
        if (!isASCIIDigit(unit)) {
            put(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && isASCIIDigit(name.at(end).unicode()))
            ++end;
        qsizetype first = i;
        while (first < end && name.at(first) == u'0')
            ++first;
        const quint32 digitsLength = quint32(end - first);
        put(u'0');
        put(char16_t(digitsLength >> 16));
        put(char16_t(digitsLength & 0xFFFF));
        for (qsizetype k = first; k < end; ++k)
            put(name.at(k).unicode());
        i = end;
    }
    result.key.resize(length);
    return result;
}

} // namespace

namespace VKTNameSortKeys {

VKTNameSortKey nameSortKey(const QString &name)
{
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return asciiNameSortKey(name);
    const QString folded = Platform::foldString(name, kNameOptions);
    const Platform::CharacterSet &digits = Platform::CharacterSet::decimalDigits();
    VKTNameSortKey result;
    result.key.reserve(folded.size() + 4);
    for (qsizetype i = 0; i < folded.size();) {
        const char16_t unit = folded.at(i).unicode();
        if (!isASCIIDigit(unit)) {
            const char32_t c = Platform::codePointAt(folded, i);
            if (c >= 0x80 && digits.contains(c)) {
                // Digits of other scripts compare by value with ASCII ones: no plain key.
                return { folded, false };
            }
            const qsizetype length = Platform::codePointLength(c);
            result.key.append(QStringView(folded).mid(i, length));
            i += length;
            continue;
        }
        // A digit run: a '0' marker (it meets other characters as any digit does, all digits
        // lying on one side of every other character), its length without leading zeros (two
        // code units), then those digits, so that shorter runs come first.
        qsizetype end = i;
        while (end < folded.size() && isASCIIDigit(folded.at(end).unicode()))
            ++end;
        qsizetype first = i;
        while (first < end && folded.at(first) == u'0')
            ++first;
        const quint32 digitsLength = quint32(end - first);
        result.key.append(QChar(u'0'));
        result.key.append(QChar(char16_t(digitsLength >> 16)));
        result.key.append(QChar(char16_t(digitsLength & 0xFFFF)));
        result.key.append(QStringView(folded).mid(first, end - first));
        i = end;
    }
    return result;
}

int compareNameSortKeys(const VKTNameSortKey &a, const VKTNameSortKey &b)
{
    if (a.exact && b.exact) {
        const int c = QStringView(a.key).compare(QStringView(b.key), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // An inexact key holds the folded name; an exact one is rebuilt to its folded name: only
    // the digit runs differ, and they read back with their leading zeros dropped, which the
    // numeric comparison does not count.
    const auto foldedOf = [](const VKTNameSortKey &key) {
        if (!key.exact)
            return key.key;
        QString folded;
        folded.reserve(key.key.size());
        for (qsizetype i = 0; i < key.key.size();) {
            if (key.key.at(i) != u'0') {
                folded.append(key.key.at(i));
                ++i;
                continue;
            }
            const quint32 length
                = (quint32(key.key.at(i + 1).unicode()) << 16) | key.key.at(i + 2).unicode();
            folded.append(length == 0 ? QStringLiteral("0")
                                      : key.key.mid(i + 3, qsizetype(length)));
            i += 3 + qsizetype(length);
        }
        return folded;
    };
    // Folding is idempotent, so comparing the folded names gives the names' order.
    return Platform::compareStrings(foldedOf(a), foldedOf(b), kNameOptions);
}

} // namespace VKTNameSortKeys
