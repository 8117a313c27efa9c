#include "Platform/Text/FoldedText.h"

#include "Platform/PlatformLogging.h"
#include "Platform/Text/CodePoints.h"
#include "Platform/Text/Normalization.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace Platform {

namespace {

// The folding steps of one chunk, in the order that keeps canonical caseless matching sound:
// decompose, widen/narrow, case-fold (which may leave text that is not decomposed, so decompose
// again), then drop the non-spacing marks.
void appendFoldedChunk(QStringView chunk, StringCompareOptions options, QString &out)
{
    const bool literal = options & LiteralSearch;
    QString work = literal ? chunk.toString() : normalizedString(chunk, NormalizationForm::D);

    if (options & WidthInsensitiveSearch) {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&status);
        QString widened;
        bool changed = false;
        forEachCodePoint(work, [&](char32_t c, qsizetype, qsizetype) {
            const auto type = UDecompositionType(
                u_getIntPropertyValue(UChar32(c), UCHAR_DECOMPOSITION_TYPE));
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
        if (!literal)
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
{
}

bool FoldedText::isIdentity(StringCompareOptions options)
{
    return (options & LiteralSearch)
        && !(options & (CaseInsensitiveSearch | DiacriticInsensitiveSearch | WidthInsensitiveSearch));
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
        qCWarning(lcPlatformText) << "No canonical decomposition data:" << u_errorName(status);

    m_text.reserve(to - from);
    m_chunks.reserve(size_t(to - from) + 1);
    qsizetype i = from;
    while (i < to) {
        const qsizetype start = i;
        const char32_t c = codePointAt(units, i, to);
        i += codePointLength(c);
        m_chunks.push_back({m_text.size(), start});

        // ASCII followed by a character below U+0300 (where the combining marks start) is a chunk
        // of its own and folds without ICU.
        if (c < 0x80 && (i == to || units[i] < 0x300)) {
            m_text += QChar(caseFold && c >= u'A' && c <= u'Z' ? c + 0x20 : c);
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
        const QStringView chunk(units + start, i - start);
        if (foldsAny)
            appendFoldedChunk(chunk, options, m_text);
        else
            m_text += chunk;
    }
    m_chunks.push_back({m_text.size(), to});
}

bool FoldedText::isBoundary(qsizetype foldedIndex) const
{
    const auto it = std::lower_bound(m_chunks.begin(), m_chunks.end(), foldedIndex,
                                     [](const Chunk &chunk, qsizetype v) { return chunk.folded < v; });
    return it != m_chunks.end() && it->folded == foldedIndex;
}

qsizetype FoldedText::sourceStart(qsizetype foldedIndex) const
{
    auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), foldedIndex,
                               [](qsizetype v, const Chunk &chunk) { return v < chunk.folded; });
    if (it == m_chunks.begin())
        return m_chunks.front().source;
    return std::prev(it)->source;
}

qsizetype FoldedText::sourceEnd(qsizetype foldedIndex) const
{
    const auto it = std::lower_bound(m_chunks.begin(), m_chunks.end(), foldedIndex,
                                     [](const Chunk &chunk, qsizetype v) { return chunk.folded < v; });
    if (it == m_chunks.end())
        return m_chunks.back().source;
    return it->source;
}

qsizetype FoldedText::foldedIndex(qsizetype sourceIndex, bool roundUp) const
{
    if (roundUp) {
        const auto it = std::lower_bound(
            m_chunks.begin(), m_chunks.end(), sourceIndex,
            [](const Chunk &chunk, qsizetype v) { return chunk.source < v; });
        return it == m_chunks.end() ? m_chunks.back().folded : it->folded;
    }
    const auto it = std::upper_bound(
        m_chunks.begin(), m_chunks.end(), sourceIndex,
        [](qsizetype v, const Chunk &chunk) { return v < chunk.source; });
    return it == m_chunks.begin() ? m_chunks.front().folded : std::prev(it)->folded;
}

} // namespace Platform
