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

// The lines of \a paragraph (parted by line separators) that hold a colon, in order, each up to
// its last colon.
void appendLinesWithColon(const QString &paragraph, QList<Platform::Range> &lines)
{
    constexpr QChar lineSeparator(0x2028);
    qsizetype colon = paragraph.indexOf(u':');
    while (colon >= 0) {
        const qsizetype start = paragraph.lastIndexOf(lineSeparator, colon) + 1;
        qsizetype end = paragraph.indexOf(lineSeparator, colon);
        if (end < 0)
            end = paragraph.size();
        const qsizetype last = paragraph.lastIndexOf(u':', end - 1);
        lines.append(Platform::Range(start, last + 1 - start));
        colon = end < paragraph.size() ? paragraph.indexOf(u':', end) : -1;
    }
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
    // The names as matched and as the rule cleans them: the same few marks come back in every
    // turn.
    QHash<QString, QString> cleanedNames;
    // Each document's text is read through its medium and the medium's metadata: read for all
    // documents together, not one store visit per document and step.
    Platform::RelationshipPrefetch::prefetch(
        context, QList<Platform::ManagedObject *>(found.begin(), found.end()),
        { u"medium.metadata.name"_s });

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
        for (const Platform::Range &paragraph : VKTAdditions::vkt_paragraphRanges(text)) {
            if (paragraph.length <= 0)
                continue;
            const qint64 reached
                = text.isEmpty() ? 0 : paragraph.location * qint64(paragraphUnits) / text.size();
            if (reached > percent) {
                task.advanceCoalesced(quint64(reached - percent));
                percent = reached;
            }
            // The paragraph alone: its ends are the pattern's anchors, and nothing around it is
            // seen, not even by a look-behind.
            const QString part = text.mid(paragraph.location, paragraph.length);
            pieces.clear();
            if (needsColon)
                appendLinesWithColon(part, pieces);
            else
                pieces.append(Platform::Range(0, part.size()));
            bool cancelled = false;
            Platform::Error matchError;
            bool finished = true;
            for (qsizetype each = 0; finished && !cancelled && each < pieces.size(); ++each) {
                const qint64 pieceEnd = pieces.at(each).end();
                finished = matcher.enumerateMatches(
                    part, pieces.at(each),
                    [&](const Platform::RegularExpressionMatch &match) {
                        if (task.isCancelled()) {
                            cancelled = true;
                            return false;
                        }
                        const Platform::Range whole = match.range();
                        const Platform::Range found = match.rangeAt(group);
                        // An optional first group that took no part gives no name.
                        if (whole.length > 0 && !found.isNotFound()) {
                            const QString matched = part.mid(found.location, found.length);
                            auto cleaned = cleanedNames.constFind(matched);
                            if (cleaned == cleanedNames.constEnd())
                                cleaned
                                    = cleanedNames.insert(matched, rule.cleanNameForName(matched));
                            const QString &name = *cleaned;
                            if (!name.isEmpty()) {
                                auto speaker = speakers.find(name);
                                if (speaker == speakers.end())
                                    speaker = speakers.insert(name, VKTFocusGroupsSpeaker(name));
                                speaker->hits.append(
                                    { document->objectID(),
                                      Platform::Range(paragraph.location + found.location,
                                                      found.length) });
                            }
                        }
                        // The rest is searched only while it can hold a match: a long paragraph
                        // after its one mark is not searched again from every position, each
                        // search running to its end.
                        const qint64 after = whole.location + whole.length;
                        if (needsColon)
                            return QStringView(part).mid(after, pieceEnd - after).contains(u':');
                        return matcher.mayMatch(part, Platform::Range(after, pieceEnd - after));
                    },
                    &matchError);
            }
            if (cancelled)
                return std::nullopt;
            if (!finished) {
                if (error)
                    *error = matchError;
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
