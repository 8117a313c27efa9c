#pragma once

#include "Platform/Text/StringCompare.h"

#include <QString>

#include <vector>

namespace Platform {

/*!
    \brief A folded copy of (a range of) a string that remembers where each part came from.

    The source is cut into chunks: without LiteralSearch a chunk is one base character with the
    combining marks that follow it (a segment between canonical-decomposition boundaries); with
    LiteralSearch it is one code point. Each chunk is folded on its own (see foldString()) and the
    results are joined. Folding changes lengths ("ß" becomes "ss", "é" becomes "e" + U+0301), so
    searches match in text() and map the match back with sourceStart() / sourceEnd(), which give
    UTF-16 indices into the ORIGINAL string.

    Only boundaries between chunks map back; isBoundary() tells whether a folded index is one, and
    a match that starts or ends inside a chunk stands for no match in the source.
*/
class FoldedText
{
public:
    // Folds source[from, to) (UTF-16 code units). \a from and \a to are clamped to the string.
    FoldedText(const QString &source, qsizetype from, qsizetype to, StringCompareOptions options);
    FoldedText(const QString &source, StringCompareOptions options);

    const QString &text() const { return m_text; }

    // True when \a foldedIndex (0..text().size()) lies between two chunks.
    bool isBoundary(qsizetype foldedIndex) const;
    // The source index where a match starting at boundary \a foldedIndex starts. Chunks that fold
    // to nothing (a dropped mark) just before it are left out of the match.
    qsizetype sourceStart(qsizetype foldedIndex) const;
    // The source index where a match ending at boundary \a foldedIndex ends; chunks that fold to
    // nothing just after it are left out.
    qsizetype sourceEnd(qsizetype foldedIndex) const;

    // The folded index of the chunk boundary at or after (\a roundUp) or at or before source
    // index \a sourceIndex; chunks cut by the index are left out either way.
    qsizetype foldedIndex(qsizetype sourceIndex, bool roundUp) const;

    // True when no folding option (and no normalisation) applies, so text() is the source range.
    static bool isIdentity(StringCompareOptions options);

private:
    // A run of chunks. With units > 0: that many chunks of one source unit each folded to one
    // unit (most text); with units == 0: one chunk, which ends where the next run starts.
    struct Run
    {
        qsizetype folded; // start in m_text
        qsizetype source; // start in the source string
        qsizetype units;
    };
    void fold(const QString &source, qsizetype from, qsizetype to, StringCompareOptions options);
    std::vector<Run>::const_iterator runAtFolded(qsizetype foldedIndex) const;

    QString m_text;
    std::vector<Run> m_runs; // in order, plus one closing entry for the end
};

} // namespace Platform
