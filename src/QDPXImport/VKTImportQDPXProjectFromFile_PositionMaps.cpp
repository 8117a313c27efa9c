// The text position maps of one text source: code points of the REFI-QDA plain text to the
// document's lookup-table text, through the plain text's units and its composed form.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Positions/VKTArbitraryStringToNFCStringMapping.h"
#include "QDPXImport/VKTCodePointToUTF16Map.h"
#include "QDPXImport/VKTQDPXStringToStringMap.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 positionMapsNone = Platform::NotFound;

// a + b without overflow: saturated at the ends of the signed range.
qint64 positionMapsAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Fits a range to a stage of \a size positions: a start past the size becomes the last
// position, an end past it the size; either sets \a changed.
Platform::Range positionMapsFit(Platform::Range range, qint64 size, bool *changed)
{
    const qint64 endBefore = positionMapsAdd(range.location, range.length);
    qint64 location = range.location;
    if (location > size) {
        location = size - 1;
        *changed = true;
    }
    if (endBefore > size)
        *changed = true;
    return { location, std::min(endBefore, size) - location };
}

bool positionMapsNotFound(const Platform::Range &range)
{
    return range.location == positionMapsNone || range.location < 0;
}

} // namespace

bool VKTImportQDPXProjectFromFile::buildPositionMaps(const QString &plainText,
                                                     const QString &lookupTableText)
{
    QString text = plainText.isNull() ? QString(u""_s) : plainText;
    // A byte-order mark at the start is no character of the text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    m_currentQDPXPlainTextContent = text;
    m_currentCPToUTF16CUMap = std::make_shared<VKTCodePointToUTF16Map>(text);
    // The lookup-table text of a document made from a plain text keeps that text's normal form:
    // the chain composes only toward a composed lookup-table text.
    const QString target = lookupTableText.isNull() ? QString(u""_s) : lookupTableText;
    // Toward a composed target the text is composed; toward any other it keeps its form. A
    // composed text (most are) is the same either way: the target is then not looked at.
    QString composed = text.normalized(QString::NormalizationForm_C);
    const bool alreadyComposed = composed.isSharedWith(text) || composed == text;
    if (!alreadyComposed && target != target.normalized(QString::NormalizationForm_C))
        composed = text;
    // A text in that form already maps each unit onto itself: the grapheme walk of the general
    // mapping is left out.
    m_currentTextLength = text.size();
    if (alreadyComposed || composed == text) {
        m_currentArbitraryToNFCMap.reset();
    } else {
        QString given = composed;
        m_currentArbitraryToNFCMap
            = VKTArbitraryStringToNFCStringMapping::mappingWithString(text, &given);
    }
    std::optional<VKTQDPXStringToStringMap> stage3
        = VKTQDPXStringToStringMap::make(composed, target);
    m_currentNFCStringToLUTTextMap
        = stage3 ? std::make_shared<VKTQDPXStringToStringMap>(std::move(*stage3)) : nullptr;
    return m_currentNFCStringToLUTTextMap && m_currentNFCStringToLUTTextMap->targetContainsSource();
}

Platform::Range VKTImportQDPXProjectFromFile::documentRangeForQDPXRange(Platform::Range range,
                                                                        bool *positionChanged) const
{
    const Platform::Range none(positionMapsNone, positionMapsNone);
    if (!m_currentCPToUTF16CUMap || !m_currentNFCStringToLUTTextMap)
        return none;
    bool changed = false;
    // A reversed range stands for the one unit at its start.
    const bool reversed = range.length < 0;
    if (reversed)
        range.length = 0;
    Platform::Range units = m_currentCPToUTF16CUMap->UTF16RangeForSelectionRange(
        positionMapsFit(range, m_currentCPToUTF16CUMap->count(), &changed));
    if (positionMapsNotFound(units) || units.length < 0)
        return none;
    Platform::Range composed
        = composedRangeForUnitRange(positionMapsFit(units, composedMapCount(), &changed));
    if (positionMapsNotFound(composed) || composed.length < 0)
        return none;
    if (reversed)
        composed.length = 1;
    const Platform::Range target = m_currentNFCStringToLUTTextMap->targetRangeForSourceRange(
        positionMapsFit(composed, m_currentNFCStringToLUTTextMap->count(), &changed));
    if (positionMapsNotFound(target) || target.length < 0)
        return none;
    if (changed && positionChanged)
        *positionChanged = true;
    return target;
}

Platform::Range
VKTImportQDPXProjectFromFile::documentRangeForQDPXSyncPointPosition(qint64 position) const
{
    const Platform::Range none(positionMapsNone, 0);
    if (!m_currentCPToUTF16CUMap || !m_currentNFCStringToLUTTextMap || position < 0)
        return none;
    const qint64 p1 = std::min(position, m_currentCPToUTF16CUMap->count() - 1);
    const Platform::Range u = m_currentCPToUTF16CUMap->UTF16RangeForSelectionRange({ p1, 0 });
    if (positionMapsNotFound(u))
        return none;
    const qint64 q = std::min(u.location, std::max<qint64>(composedMapCount() - 1, 0));
    const Platform::Range v = composedRangeForUnitRange({ q, 0 });
    if (positionMapsNotFound(v))
        return none;
    const qint64 w = std::min(v.location, m_currentNFCStringToLUTTextMap->count() - 1);
    const Platform::Range r = m_currentNFCStringToLUTTextMap->targetRangeForSourceRange({ w, 0 });
    if (positionMapsNotFound(r))
        return none;
    return { r.location, 0 };
}

qint64 VKTImportQDPXProjectFromFile::composedMapCount() const
{
    // Unit locations from 0 up to and including the text's length.
    return m_currentArbitraryToNFCMap ? qint64(m_currentArbitraryToNFCMap->count())
                                      : m_currentTextLength + 1;
}

Platform::Range VKTImportQDPXProjectFromFile::composedRangeForUnitRange(Platform::Range range) const
{
    if (m_currentArbitraryToNFCMap)
        return m_currentArbitraryToNFCMap->NFCRangeForCodeUnitRange(range);
    if (range.location < 0 || range.length < 0
        || positionMapsAdd(range.location, range.length) > m_currentTextLength)
        return { positionMapsNone, 0 };
    return range;
}
