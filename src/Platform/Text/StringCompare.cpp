#include "Platform/Text/StringCompare.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/CodePoints.h"
#include "Platform/Text/FoldedText.h"

#include <QLocale>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <string>

namespace Platform {

namespace {

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareUnits(QStringView a, QStringView b)
{
    return sign(a.compare(b, Qt::CaseSensitive));
}

bool isDecimalDigit(char32_t c)
{
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Compares two folded strings, taking runs of decimal digits by value; leading zeros do not count.
int compareNumeric(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = codePointAt(a, i);
        const char32_t cb = codePointAt(b, j);
        if (!isDecimalDigit(ca) || !isDecimalDigit(cb)) {
            if (ca != cb)
                return compareUnits(a.mid(i, codePointLength(ca)), b.mid(j, codePointLength(cb)));
            i += codePointLength(ca);
            j += codePointLength(cb);
            continue;
        }
        // Two digit runs: collect their values digit by digit, without leading zeros, so that
        // runs of any length compare without overflow.
        auto readRun = [](QStringView text, qsizetype &index) {
            std::string digits;
            while (index < text.size()) {
                const char32_t c = codePointAt(text, index);
                if (!isDecimalDigit(c))
                    break;
                const int value = u_charDigitValue(UChar32(c));
                if (value != 0 || !digits.empty())
                    digits.push_back(char('0' + value));
                index += codePointLength(c);
            }
            return digits;
        };
        const std::string runA = readRun(a, i);
        const std::string runB = readRun(b, j);
        if (runA.size() != runB.size())
            return runA.size() < runB.size() ? -1 : 1;
        if (const int c = runA.compare(runB))
            return sign(c);
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Collators per thread, keyed by locale and kind; ucol_strcoll is safe on a shared collator, but
// a per-thread cache needs no lock at all.
class CollatorCache
{
public:
    ~CollatorCache()
    {
        for (auto &entry : m_collators)
            ucol_close(entry.second);
    }

    UCollator *collator(const QLocale &locale, bool numeric)
    {
        const QString name = locale.language() == QLocale::C ? QString() : locale.name();
        std::string key = name.toStdString();
        key += numeric ? "#n" : "#c";
        const auto found = m_collators.find(key);
        if (found != m_collators.end())
            return found->second;

        UErrorCode status = U_ZERO_ERROR;
        UCollator *collator = ucol_open(name.toLatin1().constData(), &status);
        if (U_FAILURE(status)) {
            TAVREL_LOG(lcPlatformText, Warning) << "No collator for" << name << u_errorName(status);
            m_collators.emplace(key, nullptr);
            return nullptr;
        }
        // Secondary strength: accents count, case does not.
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        if (numeric)
            ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        if (U_FAILURE(status))
            TAVREL_LOG(lcPlatformText, Warning)
                << "Collator attributes refused:" << u_errorName(status);
        m_collators.emplace(key, collator);
        return collator;
    }

private:
    std::map<std::string, UCollator *> m_collators;
};

int collate(const QString &a, const QString &b, const QLocale &locale, bool numeric)
{
    thread_local CollatorCache cache;
    UCollator *collator = cache.collator(locale, numeric);
    if (!collator || a.size() > INT32_MAX || b.size() > INT32_MAX)
        return compareStrings(a, b, CaseInsensitiveSearch | (numeric ? NumericSearch : 0u));
    const UCollationResult result
        = ucol_strcoll(collator, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                       reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

} // namespace

QString foldString(const QString &text, StringCompareOptions options)
{
    if (FoldedText::isIdentity(options))
        return text;
    // ASCII has no marks, no width forms and no decompositions: only case can change. Most names
    // are ASCII, so sorting them skips the index map of FoldedText.
    const bool ascii
        = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        if (!(options & CaseInsensitiveSearch))
            return text;
        QString lowered = text;
        for (QChar &c : lowered) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 0x20);
        }
        return lowered;
    }
    return FoldedText(text, options).text();
}

int compareStrings(const QString &a, const QString &b, StringCompareOptions options)
{
    const bool numeric = options & NumericSearch;
    int result = 0;
    if (FoldedText::isIdentity(options) && !numeric) {
        result = compareUnits(a, b);
    } else {
        const QString fa = foldString(a, options);
        const QString fb = foldString(b, options);
        result = numeric ? compareNumeric(fa, fb) : compareUnits(fa, fb);
    }
    if (result != 0 || !(options & ForcedOrderingSearch))
        return result;
    // Forced ordering: equal only through folding (or leading zeros), so the code units as they
    // stand decide.
    return compareUnits(a, b);
}

int localizedStandardCompare(const QString &a, const QString &b)
{
    return collate(a, b, QLocale(), true);
}

int localizedStandardCompare(const QString &a, const QString &b, const QLocale &locale)
{
    return collate(a, b, locale, true);
}

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    return collate(a, b, QLocale(), false);
}

int localizedCaseInsensitiveCompare(const QString &a, const QString &b, const QLocale &locale)
{
    return collate(a, b, locale, false);
}

} // namespace Platform

namespace Platform {

QString lowercaseString(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(std::min<qsizetype>(text.size(), INT32_MAX));
    // Full mappings can only grow a text a little; one retry takes the length ICU asks for.
    QString lowered(length + length / 8 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strToLower(reinterpret_cast<UChar *>(lowered.data()),
                                   int32_t(lowered.size()), source, length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.resize(written);
        status = U_ZERO_ERROR;
        written = u_strToLower(reinterpret_cast<UChar *>(lowered.data()), int32_t(lowered.size()),
                               source, length, "", &status);
    }
    if (U_FAILURE(status))
        return text.toLower();
    lowered.resize(written);
    return lowered;
}

} // namespace Platform
