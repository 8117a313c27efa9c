#include "Conversion/VKTQHTMLPlainTextMapping.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Normalization.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mappingFailedCode = 138;

Platform::IndexSet unionOfRanges(const QList<Platform::Range> &ranges)
{
    Platform::IndexSet set;
    for (const Platform::Range &range : ranges) {
        if (range.length > 0)
            set.addIndexes(range);
    }
    return set;
}

// \a text without the code units of \a indexes, range by range from the last.
QString reducedText(QString text, const Platform::IndexSet &indexes)
{
    const QList<Platform::Range> &ranges = indexes.ranges();
    for (qsizetype i = ranges.size() - 1; i >= 0; --i) {
        const Platform::Range range = Platform::clampedRange(ranges.at(i), text.size());
        text.remove(range.location, range.length);
    }
    return text;
}

} // namespace

std::unique_ptr<VKTQHTMLPlainTextMapping>
VKTQHTMLPlainTextMapping::mapping(std::shared_ptr<const VKTTextLookupTable> QHTML1Table,
                                  std::shared_ptr<const VKTHTMLLookupTable> QHTML2Table,
                                  const QList<QList<Platform::Range>> &inputElementCodeUnitRanges,
                                  Platform::Error *error)
{
    const auto fail = [&] {
        Platform::setError(error,
                           Platform::Error::make(VKTErrorDomain, mappingFailedCode,
                                                 u"Unable to create mapping for locators."_s));
        return nullptr;
    };
    if (!QHTML1Table || !QHTML2Table)
        return fail();
    const Platform::IndexSet input1 = inputElementCodeUnitRanges.isEmpty()
        ? Platform::IndexSet()
        : unionOfRanges(inputElementCodeUnitRanges.front());
    Platform::IndexSet additional2 = inputElementCodeUnitRanges.isEmpty()
        ? Platform::IndexSet()
        : unionOfRanges(inputElementCodeUnitRanges.back());
    additional2.addIndexes(unionOfRanges(QHTML2Table->codeUnitRangesForHorizontalRuleElements()));

    const QString reduced1 = reducedText(QHTML1Table->string(), input1);
    const QString reduced2 = reducedText(QHTML2Table->string(), additional2);
    QString stripped1;
    QString stripped2;
    const Platform::IndexSet whitespace1 = whitespaceIndexesForString(reduced1, &stripped1);
    const Platform::IndexSet whitespace2 = whitespaceIndexesForString(reduced2, &stripped2);
    if (Platform::normalizedString(stripped1, Platform::NormalizationForm::C)
        != Platform::normalizedString(stripped2, Platform::NormalizationForm::C))
        return fail();

    std::unique_ptr<VKTQHTMLPlainTextMapping> mapping(new VKTQHTMLPlainTextMapping);
    // The white space of a reduced text goes through its side's table as it is.
    mapping->m_whitespaceIndexes1 = naturalIndexesForCodePointIndexes(whitespace1, *QHTML1Table);
    mapping->m_whitespaceIndexes2 = naturalIndexesForCodePointIndexes(whitespace2, *QHTML2Table);
    mapping->m_additional1 = naturalIndexesForCodePointIndexes(input1, *QHTML1Table);
    mapping->m_additional2 = naturalIndexesForCodePointIndexes(additional2, *QHTML2Table);
    mapping->prepareWhitespaceCounts();
    mapping->m_compressedString = stripped1;
    mapping->m_table1 = std::move(QHTML1Table);
    mapping->m_table2 = std::move(QHTML2Table);
    return mapping;
}

Platform::IndexSet VKTQHTMLPlainTextMapping::whitespaceIndexesForString(const QString &string,
                                                                        QString *resultString)
{
    const Platform::CharacterSet &space = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    Platform::IndexSet indexes;
    QString result;
    result.reserve(string.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < string.size();) {
        const QChar c = string.at(i);
        qsizetype width = 1;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < string.size() && string.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, string.at(i + 1));
            width = 2;
        }
        if (space.contains(code)) {
            result += QStringView(string).mid(start, i - start);
            indexes.addIndexes(Platform::Range(i, width));
            start = i + width;
        }
        i += width;
    }
    result += QStringView(string).mid(start);
    if (resultString)
        *resultString = result;
    return indexes;
}

Platform::IndexSet
VKTQHTMLPlainTextMapping::naturalIndexesForCodePointIndexes(const Platform::IndexSet &indexes,
                                                            const VKTTextLookupTable &table)
{
    Platform::IndexSet natural;
    const qint64 length = qint64(table.codeUnitLength());
    for (const Platform::Range &range : indexes.ranges()) {
        const Platform::Range clamped = Platform::clampedRange(range, length);
        if (clamped.length <= 0)
            continue;
        const VKTNaturalRange converted = table.naturalRangeForCodeUnitRange(clamped);
        if (converted.length > 0)
            natural.addIndexes(
                Platform::Range(qint64(converted.location), qint64(converted.length)));
    }
    return natural;
}

void VKTQHTMLPlainTextMapping::prepareWhitespaceCounts()
{
    qint64 before = 0;
    m_whitespaceBefore1 = { 0 };
    for (const Platform::Range &range : m_whitespaceIndexes1.ranges()) {
        m_whitespaceStarts1.append(range.location);
        before += range.length;
        m_whitespaceBefore1.append(before);
    }
    before = 0;
    m_whitespaceBefore2 = { 0 };
    for (const Platform::Range &range : m_whitespaceIndexes2.ranges()) {
        m_whitespacePassing2.append(range.location - before);
        before += range.length;
        m_whitespaceBefore2.append(before);
    }
}

qint64 VKTQHTMLPlainTextMapping::compressNaturalIndex(qint64 index) const
{
    // The white space before index: the ranges starting before it, the last of them clipped.
    const qsizetype starting
        = std::lower_bound(m_whitespaceStarts1.cbegin(), m_whitespaceStarts1.cend(), index)
        - m_whitespaceStarts1.cbegin();
    if (starting == 0)
        return index;
    const qint64 last = m_whitespaceStarts1.at(starting - 1);
    const qint64 lastLength
        = m_whitespaceBefore1.at(starting) - m_whitespaceBefore1.at(starting - 1);
    return index - m_whitespaceBefore1.at(starting - 1) - std::min(lastLength, index - last);
}

qint64 VKTQHTMLPlainTextMapping::decompressNaturalIndex(qint64 index, bool rightAlignment) const
{
    // Each white-space position passed moves the index on by one; the ranges of the set are
    // passed whole where they can be (passing w moves the result to result + 1, which passes
    // w + 1 exactly when the result passed w). Range k is reached with the white space before
    // it added, so it is passed when the index passes its start less that white space; those
    // values grow with k, and the ranges passed are the ones up to the first not passed.
    const auto &passing = m_whitespacePassing2;
    const qsizetype passed = rightAlignment
        ? std::upper_bound(passing.cbegin(), passing.cend(), index) - passing.cbegin()
        : std::lower_bound(passing.cbegin(), passing.cend(), index) - passing.cbegin();
    return index + m_whitespaceBefore2.at(passed);
}

VKTTextLocator
VKTQHTMLPlainTextMapping::QHTML2LocatorForQHTML1Locator(const VKTQHTML1TextLocator &locator,
                                                        bool *nonWhitespaceChanged) const
{
    const VKTNaturalRange range = locator.naturalRange();
    const qint64 location = qint64(range.location);
    const qint64 end = qint64(range.location + range.length);
    const auto contains1 = [this](qint64 i) { return m_whitespaceIndexes1.containsIndex(i); };
    const auto contains2 = [this](qint64 i) { return m_whitespaceIndexes2.containsIndex(i); };

    // 1. Reduce both ends.
    const qint64 below1 = m_additional1.countOfIndexesInRange(Platform::Range(0, location));
    const qint64 below2 = m_additional1.countOfIndexesInRange(Platform::Range(0, end));
    const qint64 s = location - below1;
    const qint64 e = end - below2;
    if (below1 != below2 && nonWhitespaceChanged)
        *nonWhitespaceChanged = true;
    // 2.–3. Trailing and leading white space.
    qint64 e1 = e;
    qint64 trailing = 0;
    while (s < e1 && contains1(e1 - 1)) {
        --e1;
        ++trailing;
    }
    qint64 s1 = s;
    qint64 leading = 0;
    while (s1 < e1 && contains1(s1)) {
        ++s1;
        ++leading;
    }
    // 4. A range of white space only goes back over the white space before it.
    const bool allWhitespace = s1 == e1 || s == e;
    qint64 back = 0;
    if (allWhitespace) {
        while (s1 > 0 && contains1(s1 - 1)) {
            --s1;
            --e1;
            ++back;
        }
    }
    // 5.–6. Compress, then decompress into the QHTML2 text.
    qint64 ds = decompressNaturalIndex(compressNaturalIndex(s1), !allWhitespace);
    qint64 de = decompressNaturalIndex(compressNaturalIndex(e1), false);
    // 7. The white space gone back over, as far as QHTML2 has it.
    if (allWhitespace) {
        while (back > 0 && contains2(de)) {
            ++ds;
            ++de;
            --back;
        }
    }
    // 8.–9. The leading and trailing white space, as far as QHTML2 has it.
    while (leading > 0 && ds > 0 && contains2(ds - 1)) {
        --ds;
        --leading;
    }
    while (trailing > 0 && contains2(de)) {
        ++de;
        --trailing;
    }
    if (trailing > 0 && s != e && s1 == e1) {
        while (trailing > 0 && ds > 0 && contains2(ds - 1)) {
            --ds;
            --trailing;
        }
    }
    // 10. The QHTML2 positions of input elements and rules.
    for (const Platform::Range &additional : m_additional2.ranges()) {
        bool stop = false;
        for (qint64 i = additional.location; i < additional.end(); ++i) {
            if (ds >= i) {
                ++ds;
                ++de;
            } else if (i < de) {
                ++de;
                if (nonWhitespaceChanged)
                    *nonWhitespaceChanged = true;
            } else {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
    }
    // 11. A range that lost all its characters keeps one.
    if (s != e && ds == de) {
        if (quint64(ds) < m_table2->naturalLength())
            ++de;
        else if (ds > 0)
            --ds;
    }
    const VKTNaturalRange mapped { quint64(ds), quint64(de - ds) };
    return VKTTextLocator(m_table2->HTMLRangeForNaturalRange(mapped), mapped);
}
