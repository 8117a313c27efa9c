#include "Platform/Text/FoldedText.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/CodePoints.h"
#include "Platform/Text/Normalization.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace Platform {

namespace {

// Folds a chunk of one BMP code unit without allocating, when it is simple: a character that
// canonical decomposition leaves alone and that folds (if at all) to one such character, with no
// width form and no non-spacing mark. Returns false for everything else.
bool appendSimpleUnit(char16_t unit, StringCompareOptions options, QString &out)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status) || QChar::isSurrogate(unit) || !unorm2_isInert(nfd, unit))
        return false;
    UChar folded = unit;
    if ((options & CaseInsensitiveSearch)
        && u_hasBinaryProperty(unit, UCHAR_CHANGES_WHEN_CASEFOLDED)) {
        UChar buffer[4];
        const UChar source[1] = { unit };
        const int32_t length = u_strFoldCase(buffer, 4, source, 1, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status) || length != 1 || !unorm2_isInert(nfd, buffer[0]))
            return false;
        folded = buffer[0];
    }
    if (options & WidthInsensitiveSearch) {
        const auto type
            = UDecompositionType(u_getIntPropertyValue(folded, UCHAR_DECOMPOSITION_TYPE));
        if (type == U_DT_WIDE || type == U_DT_NARROW)
            return false;
    }
    if ((options & DiacriticInsensitiveSearch) && u_charType(folded) == U_NON_SPACING_MARK)
        return false;
    out += QChar(char16_t(folded));
    return true;
}

// The folding steps of one chunk, in the order that keeps canonical caseless matching sound:
// decompose, widen/narrow, case-fold (which may leave text that is not decomposed, so decompose
// again), then drop the non-spacing marks.
void appendFoldedChunk(QStringView chunk, StringCompareOptions options, QString &out)
{
    // Dropping diacritics needs them apart from their base, even in a literal comparison.
    const bool decompose = !(options & LiteralSearch) || (options & DiacriticInsensitiveSearch);
    QString work = decompose ? normalizedString(chunk, NormalizationForm::D) : chunk.toString();

    if (options & WidthInsensitiveSearch) {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&status);
        QString widened;
        bool changed = false;
        forEachCodePoint(work, [&](char32_t c, qsizetype, qsizetype) {
            const auto type
                = UDecompositionType(u_getIntPropertyValue(UChar32(c), UCHAR_DECOMPOSITION_TYPE));
            UChar buffer[8];
            UErrorCode error = U_ZERO_ERROR;
            const int32_t length = (type == U_DT_WIDE || type == U_DT_NARROW) && U_SUCCESS(status)
                ? unorm2_getDecomposition(nfkd, UChar32(c), buffer, 8, &error)
                : -1;
            if (length > 0 && U_SUCCESS(error)) {
                widened.append(reinterpret_cast<const QChar *>(buffer), length);
                changed = true;
            } else {
                appendCodePoint(widened, c);
            }
        });
        if (changed)
            work = widened;
    }

    if (options & CaseInsensitiveSearch) {
        work = foldCaseFull(work);
        if (decompose)
            work = normalizedString(work, NormalizationForm::D);
    }

    if (options & DiacriticInsensitiveSearch) {
        QString stripped;
        stripped.reserve(work.size());
        forEachCodePoint(work, [&](char32_t c, qsizetype, qsizetype) {
            if (u_charType(UChar32(c)) != U_NON_SPACING_MARK)
                appendCodePoint(stripped, c);
        });
        work = stripped;
    }
    out += work;
}

} // namespace

FoldedText::FoldedText(const QString &source, qsizetype from, qsizetype to,
                       StringCompareOptions options)
{
    from = std::clamp<qsizetype>(from, 0, source.size());
    to = std::clamp<qsizetype>(to, from, source.size());
    fold(source, from, to, options);
}

FoldedText::FoldedText(const QString &source, StringCompareOptions options)
    : FoldedText(source, 0, source.size(), options)
{ }

bool FoldedText::isIdentity(StringCompareOptions options)
{
    return (options & LiteralSearch)
        && !(options
             & (CaseInsensitiveSearch | DiacriticInsensitiveSearch | WidthInsensitiveSearch));
}

void FoldedText::fold(const QString &source, qsizetype from, qsizetype to,
                      StringCompareOptions options)
{
    const bool literal = options & LiteralSearch;
    const bool caseFold = options & CaseInsensitiveSearch;
    const bool foldsAny = !isIdentity(options);
    const char16_t *units = reinterpret_cast<const char16_t *>(source.constData());
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        TAVREL_LOG(lcPlatformText, Warning)
            << "No canonical decomposition data:" << u_errorName(status);

    m_text.reserve(to - from + (to - from) / 8);
    // Runs break at each character that folds to another length; a guess of one in sixteen
    // saves most reallocations, which cost page faults on large texts.
    m_runs.reserve(size_t(to - from) / 16 + 2);
    // Adds a chunk of one source unit that folded to one unit, joining the run before it.
    auto addUnitChunk = [&](qsizetype start) {
        if (!m_runs.empty()) {
            Run &last = m_runs.back();
            if (last.units > 0 && last.source + last.units == start
                && last.folded + last.units == m_text.size() - 1) {
                ++last.units;
                return;
            }
        }
        m_runs.push_back({ m_text.size() - 1, start, 1 });
    };

    qsizetype i = from;
    while (i < to) {
        const qsizetype start = i;
        const char32_t c = codePointAt(units, i, to);
        i += codePointLength(c);

        // ASCII followed by a character below U+0300 (where the combining marks start) is a chunk
        // of its own and folds without ICU.
        if (c < 0x80 && (i == to || units[i] < 0x300)) {
            m_text += QChar(caseFold && c >= u'A' && c <= u'Z' ? c + 0x20 : c);
            addUnitChunk(start);
            continue;
        }
        if (!literal && nfd) {
            while (i < to) {
                const char32_t next = codePointAt(units, i, to);
                if (unorm2_hasBoundaryBefore(nfd, UChar32(next)))
                    break;
                i += codePointLength(next);
            }
        }
        const qsizetype foldedStart = m_text.size();
        const QStringView chunk(units + start, i - start);
        if (!foldsAny)
            m_text += chunk;
        else if (chunk.size() != 1 || !appendSimpleUnit(chunk.front().unicode(), options, m_text))
            appendFoldedChunk(chunk, options, m_text);
        if (chunk.size() == 1 && m_text.size() == foldedStart + 1)
            addUnitChunk(start);
        else
            m_runs.push_back({ foldedStart, start, 0 });
    }
    m_runs.push_back({ m_text.size(), to, 0 });
}

// The last run that starts at or before folded index \a foldedIndex (the closing entry for the
// end); runs of chunks that folded to nothing share their start with the run after them.
std::vector<FoldedText::Run>::const_iterator FoldedText::runAtFolded(qsizetype foldedIndex) const
{
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), foldedIndex,
                                     [](qsizetype v, const Run &run) { return v < run.folded; });
    return it == m_runs.begin() ? it : std::prev(it);
}

bool FoldedText::isBoundary(qsizetype foldedIndex) const
{
    if (foldedIndex < 0 || foldedIndex > m_text.size())
        return false;
    const auto run = runAtFolded(foldedIndex);
    return run->folded == foldedIndex || foldedIndex < run->folded + run->units;
}

qsizetype FoldedText::sourceStart(qsizetype foldedIndex) const
{
    const auto run = runAtFolded(foldedIndex);
    return run->source + std::clamp<qsizetype>(foldedIndex - run->folded, 0, run->units);
}

qsizetype FoldedText::sourceEnd(qsizetype foldedIndex) const
{
    auto run = runAtFolded(foldedIndex);
    if (run->folded < foldedIndex)
        return run->source + std::min<qsizetype>(foldedIndex - run->folded, run->units);
    // Runs that folded to nothing just before this index belong to no match: take the first run
    // that starts here.
    while (run != m_runs.begin() && std::prev(run)->folded == foldedIndex
           && std::prev(run)->units == 0)
        --run;
    return run->source;
}

qsizetype FoldedText::foldedIndex(qsizetype sourceIndex, bool roundUp) const
{
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), sourceIndex,
                               [](qsizetype v, const Run &run) { return v < run.source; });
    if (it == m_runs.begin())
        return m_runs.front().folded;
    const auto run = std::prev(it);
    if (run->source == sourceIndex || sourceIndex < run->source + run->units)
        return run->folded + (sourceIndex - run->source);
    // Inside a chunk: its end, or its start.
    return roundUp && it != m_runs.end() ? it->folded : run->folded;
}

} // namespace Platform
