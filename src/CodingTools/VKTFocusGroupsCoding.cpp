#include "CodingTools/VKTFocusGroupsCoding.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

QRegularExpression VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternType type)
{
    switch (type) {
    case VKTFocusGroupsPatternTypeColon:
        return QRegularExpression(u"(?<code>([^\\p{Zl}\\p{Zp}:]+)):"_s);
    case VKTFocusGroupsPatternTypeAtColon:
        return QRegularExpression(u"@(?<code>([^\\p{Zl}\\p{Zp}:]+))\\:"_s);
    default:
        return QRegularExpression(u"("_s);
    }
}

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

std::optional<VKTFocusGroupsCoding>
VKTFocusGroupsCoding::codingWithDocuments(const QList<VKTDocument *> &documents,
                                          const QRegularExpression &matcher,
                                          Platform::ManagedObjectContext &context)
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
    VKTActionProgressTask task(monitor, quint64(2 * found.size()));
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), &context);
    const bool hasGroup = matcher.captureCount() > 0;
    QMap<QString, VKTFocusGroupsSpeaker> speakers;

    for (VKTDocument *document : std::as_const(found)) {
        const QString renderer = document->rendererType();
        if (renderer != VKTRendererTypeText && renderer != VKTRendererTypePDF)
            continue;
        const QString text = searchedText(*document);
        task.advance();
        if (task.isCancelled())
            return std::nullopt;

        std::optional<VKTActionProgressTask> inner;
        inner.emplace(monitor, 100);
        qint64 percent = 0;
        for (const Platform::Range &paragraph : VKTAdditions::vkt_paragraphRanges(text)) {
            if (paragraph.length <= 0)
                continue;
            const qint64 reached = text.isEmpty() ? 0 : paragraph.location * 100 / text.size();
            if (reached > percent) {
                inner->advance(quint64(reached - percent));
                percent = reached;
            }
            const QString part = text.mid(paragraph.location, paragraph.length);
            QRegularExpressionMatchIterator matches = matcher.globalMatch(part);
            while (matches.hasNext()) {
                if (inner->isCancelled())
                    return std::nullopt;
                const QRegularExpressionMatch match = matches.next();
                if (match.capturedLength(0) == 0)
                    continue;
                const int group = hasGroup ? 1 : 0;
                // An optional first group that took no part gives no name.
                if (match.capturedStart(group) < 0)
                    continue;
                const Platform::Range range(paragraph.location + match.capturedStart(group),
                                            match.capturedLength(group));
                const QString name = rule.cleanNameForName(match.captured(group));
                if (name.isEmpty())
                    continue;
                auto speaker = speakers.find(name);
                if (speaker == speakers.end())
                    speaker = speakers.insert(name, VKTFocusGroupsSpeaker(name));
                speaker->hits.append({ document->objectID(), range });
            }
        }
        if (percent < 100)
            inner->advance(quint64(100 - percent));
        inner.reset();
        task.advance();
    }

    VKTFocusGroupsCoding coding;
    for (VKTDocument *document : std::as_const(found))
        coding.documentIDs.append(document->objectID());
    // QMap orders its keys by plain comparison.
    coding.speakers = speakers.values();
    return coding;
}
