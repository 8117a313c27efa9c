#include "CodingTools/VKTFocusGroupsCoding.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QHash>
#include <QMap>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

QString VKTFocusGroupsCoding::patternStringForType(VKTFocusGroupsPatternType type)
{
    switch (type) {
    case VKTFocusGroupsPatternTypeColon:
        return u"(?<code>([^\\p{Zl}\\p{Zp}:]+)):"_s;
    case VKTFocusGroupsPatternTypeAtColon:
        return u"@(?<code>([^\\p{Zl}\\p{Zp}:]+))\\:"_s;
    default:
        return {};
    }
}

Platform::RegularExpression VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternType type)
{
    const QString pattern = patternStringForType(type);
    return pattern.isEmpty() ? Platform::RegularExpression() : Platform::RegularExpression(pattern);
}

namespace {

// The lines of \a text that hold a colon, in order, each from its start up to its last colon. A
// line ends where its paragraph does (at a line feed, a carriage return or a paragraph
// separator, as the paragraphs are parted) or at a line separator.
void appendLinesWithColon(QStringView text, QList<Platform::Range> &lines)
{
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype lastColon = -1;
    for (qsizetype at = 0; at < size; ++at) {
#if defined(__SSE2__)
        // Eight characters at a time while none of them is a colon or can end a line (at most
        // a carriage return, or a separator): most blocks of a transcript hold neither.
        if ((at & 7) == 0) {
            const __m128i colon = _mm_set1_epi16(short(u':'));
            const __m128i lowest = _mm_set1_epi16(short(u'\r'));
            const __m128i separatorMask = _mm_set1_epi16(short(0xFFFE));
            const __m128i separator = _mm_set1_epi16(short(0x2028));
            while (at + 8 <= size) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
                const __m128i found
                    = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, colon),
                                                _mm_cmpeq_epi16(_mm_subs_epu16(block, lowest),
                                                                _mm_setzero_si128())),
                                   _mm_cmpeq_epi16(_mm_and_si128(block, separatorMask), separator));
                if (_mm_movemask_epi8(found) != 0)
                    break;
                at += 8;
            }
            if (at >= size)
                break;
        }
#endif
        const char16_t c = data[at];
        if (c == u':') {
            lastColon = at;
            continue;
        }
        // Most characters are told from the four ends by one comparison or two.
        if (c > u'\r' && (c & 0xFFFE) != 0x2028)
            continue;
        if (c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029)
            continue;
        if (lastColon >= start)
            lines.append(Platform::Range(start, lastColon + 1 - start));
        start = at + 1;
    }
    if (lastColon >= start)
        lines.append(Platform::Range(start, lastColon + 1 - start));
}

} // namespace

QString VKTFocusGroupsCoding::searchedText(VKTDocument &document)
{
    const QString renderer = document.rendererType();
    if (renderer == VKTRendererTypeText) {
        const std::shared_ptr<const VKTTextLookupTable> table
            = VKTDocumentView::textLookupTable(&document);
        return table ? table->string() : QString();
    }
    if (renderer == VKTRendererTypePDF) {
        const auto table = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(
            VKTDocumentView::searchLookupTable(&document));
        return table ? table->globalNFCString() : QString();
    }
    return {};
}

std::optional<VKTFocusGroupsCoding> VKTFocusGroupsCoding::codingWithDocuments(
    const QList<VKTDocument *> &documents, const Platform::RegularExpression &matcher,
    Platform::ManagedObjectContext &context, Platform::Error *error)
{
    QList<VKTDocument *> found;
    for (VKTDocument *document : documents) {
        if (!document)
            continue;
        auto *own = dynamic_cast<VKTDocument *>(
            context.existingObjectWithID(document->objectID(), nullptr));
        if (own && !own->isDeleted())
            found.append(own);
    }

    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    // One unit a document for its text and a hundred for its paragraphs, handed on together
    // (a unit a paragraph of thousands of documents would keep the monitor's queue busy).
    constexpr quint64 paragraphUnits = 100;
    VKTActionProgressTask task(monitor, quint64(found.size()) * (1 + paragraphUnits));
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), &context);
    const int group = matcher.numberOfCaptureGroups() > 0 ? 1 : 0;
    // Every match of the offered patterns ends with the mark's colon and holds no line
    // separator: each line of a paragraph is searched alone, up to its last colon, and only
    // while the rest of the line holds a colon. The engine has no such shortcut of its own, so
    // a long line before a colon it cannot reach (or after the last one, with at signs) would
    // be searched again from each of its positions, which runs out of the engine's steps after
    // a few thousand characters.
    const bool needsColon
        = matcher.pattern() == patternStringForType(VKTFocusGroupsPatternTypeColon)
        || matcher.pattern() == patternStringForType(VKTFocusGroupsPatternTypeAtColon);
    QList<Platform::Range> pieces;
    QMap<QString, VKTFocusGroupsSpeaker> speakers;
    // The names as matched and the speaker each cleans to (none for a name that cleans to
    // nothing): the same few marks come back in every turn, and the first ones are compared
    // where they stand, without a copy.
    struct MatchedName
    {
        QString matched;
        VKTFocusGroupsSpeaker *speaker = nullptr;
    };
    constexpr qsizetype comparedNames = 16;
    QList<MatchedName> firstNames;
    QHash<QString, VKTFocusGroupsSpeaker *> otherNames;
    // The speaker of a name as matched, found or made.
    const auto speakerOfName = [&](QStringView matched) -> VKTFocusGroupsSpeaker * {
        for (const MatchedName &known : std::as_const(firstNames))
            if (known.matched == matched)
                return known.speaker;
        const QString copy = matched.toString();
        if (const auto other = otherNames.constFind(copy); other != otherNames.constEnd())
            return *other;
        const QString name = rule.cleanNameForName(copy);
        VKTFocusGroupsSpeaker *speaker = nullptr;
        if (!name.isEmpty()) {
            auto entry = speakers.find(name);
            if (entry == speakers.end())
                entry = speakers.insert(name, VKTFocusGroupsSpeaker(name));
            // The map's entries stay where they are as others are added.
            speaker = &*entry;
        }
        if (firstNames.size() < comparedNames)
            firstNames.append({ copy, speaker });
        else
            otherNames.insert(copy, speaker);
        return speaker;
    };
    // Each document's text is read through its medium and the medium's metadata: read for all
    // documents together, not one store visit per document and step. A table a shared cache
    // already holds is read without them (a second search over the same texts).
    QList<Platform::ManagedObject *> unread;
    for (VKTDocument *document : std::as_const(found)) {
        const QString renderer = document->rendererType();
        const QString &table = renderer == VKTRendererTypePDF
            ? VKTMediumMetadatumNameSearchLookupTable
            : VKTMediumMetadatumNameTextLookupTable;
        if ((renderer == VKTRendererTypeText || renderer == VKTRendererTypePDF)
            && !VKTDocumentView::hasSharedCachedLookupTable(document, table))
            unread.append(document);
    }
    if (!unread.isEmpty())
        Platform::RelationshipPrefetch::prefetch(context, unread, { u"medium.metadata.name"_s });

    for (VKTDocument *document : std::as_const(found)) {
        const QString renderer = document->rendererType();
        if (renderer != VKTRendererTypeText && renderer != VKTRendererTypePDF) {
            task.advanceCoalesced(1 + paragraphUnits);
            continue;
        }
        const QString text = searchedText(*document);
        task.advanceCoalesced();
        if (task.isCancelled())
            return std::nullopt;

        qint64 percent = 0;
        const auto advanceTo = [&](qint64 location) {
            const qint64 reached
                = text.isEmpty() ? 0 : location * qint64(paragraphUnits) / text.size();
            if (reached > percent) {
                task.advanceCoalesced(quint64(reached - percent));
                percent = reached;
            }
        };
        const Platform::ObjectID documentID = document->objectID();
        // Every match in the pieces of \a subject, which begins at \a offset of the text; false
        // when the search ends there (cancelled, or the engine gave up).
        const auto matchPieces = [&](const QString &subject, qint64 offset) {
            bool cancelled = false;
            Platform::Error matchError;
            qsizetype reached = -1;
            const auto visit = [&](qsizetype each, const Platform::RegularExpressionMatch &match) {
                using Next = Platform::RegularExpression::RangeVisit;
                if (each != reached) {
                    advanceTo(offset + pieces.at(each).location);
                    reached = each;
                }
                if (task.isCancelled()) {
                    cancelled = true;
                    return Next::Stop;
                }
                const Platform::Range whole = match.range();
                const Platform::Range found = match.rangeAt(group);
                // An optional first group that took no part gives no name.
                if (whole.length > 0 && !found.isNotFound()) {
                    if (VKTFocusGroupsSpeaker *speaker
                        = speakerOfName(QStringView(subject).mid(found.location, found.length)))
                        speaker->hits.append(
                            { documentID, Platform::Range(offset + found.location, found.length) });
                }
                // The rest is searched only while it can hold a match: a long paragraph after
                // its one mark is not searched again from every position, each search running
                // to its end.
                const qint64 after = whole.location + whole.length;
                const qint64 pieceEnd = pieces.at(each).end();
                const bool more = needsColon
                    ? QStringView(subject).mid(after, pieceEnd - after).contains(u':')
                    : matcher.mayMatch(subject, Platform::Range(after, pieceEnd - after));
                return more ? Next::NextMatch : Next::NextRange;
            };
            // One matcher for all the pieces of the text: the lines of a transcript are many and
            // short.
            const bool finished
                = matcher.enumerateMatchesInRanges(subject, pieces, visit, &matchError);
            if (!finished && !cancelled && error)
                *error = matchError;
            return finished && !cancelled;
        };
        if (needsColon) {
            // Each piece is a line of one paragraph and holds no line or paragraph end: matched
            // as a range of the text, it is seen as if its paragraph stood alone (a range's ends
            // are the pattern's ends, and nothing outside it is looked at).
            pieces.clear();
            appendLinesWithColon(text, pieces);
            if (!matchPieces(text, 0))
                return std::nullopt;
        } else {
            for (const Platform::Range &paragraph : VKTAdditions::vkt_paragraphRanges(text)) {
                if (paragraph.length <= 0)
                    continue;
                // The paragraph alone: its ends are the pattern's anchors, and nothing around it
                // is seen, not even by a look-behind.
                const QString part = text.mid(paragraph.location, paragraph.length);
                pieces = { Platform::Range(0, part.size()) };
                if (!matchPieces(part, paragraph.location))
                    return std::nullopt;
            }
        }
        task.advanceCoalesced(paragraphUnits - quint64(percent));
    }

    VKTFocusGroupsCoding coding;
    for (VKTDocument *document : std::as_const(found))
        coding.documentIDs.append(document->objectID());
    // QMap orders its keys by plain comparison.
    coding.speakers = speakers.values();
    return coding;
}
