/*
 * Turns the speaker hits of a coding into coded quotations, in steps that feed one another. The
 * used speakers and the documents still present are gathered first, then the codes are created and
 * put in a group, and then each document's text is cut into turns that become quotations and get
 * their codes. The edits run as nested actions in the same context, and their results are combined
 * into the one returned. The counters are reset at the start of a run; those of speakers and
 * documents are filled in only when it reaches its end.
 */
#include "CodingTools/VKTCodingFocusGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "CodingTools/CodingToolsLogging.h"
#include "CodingTools/VKTCodingLayer.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/VKTAddEntitiesToGroupsAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <optional>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Ranges are half-open, so ranges that only touch do not intersect: for {0, 5} and {5, 3} the
// later start, 5, is not below the earlier end, 5. An empty range intersects nothing.
bool intersects(const Platform::Range &a, const Platform::Range &b)
{
    return std::max(a.location, b.location)
        < std::min(a.location + a.length, b.location + b.length);
}

// The smallest range covering both, with any gap between them: {0, 4} and {6, 3} give {0, 9}.
Platform::Range unionOf(const Platform::Range &a, const Platform::Range &b)
{
    const qint64 start = std::min(a.location, b.location);
    return Platform::Range(start, std::max(a.location + a.length, b.location + b.length) - start);
}

// The locator of a turn's code-unit range in \a document's searched text; none when the
// document's tables do not give one.
VKTLocatorPtr turnLocator(VKTDocument &document, const QString &text, Platform::Range turn)
{
    if (document.rendererType() == VKTRendererTypeText) {
        const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(&document));
        // The cast covers two cases at once: no table, and a table of another kind. Either way the
        // caller logs the turn and goes on without it.
        if (!table)
            return nullptr;
        // The range is converted by the same table the locator is built on, so both speak of the
        // same natural positions.
        return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            table->naturalRangeForCodeUnitRange(turn), *table);
    }
    const auto table = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(
        VKTDocumentView::searchLookupTable(&document));
    if (!table)
        return nullptr;
    // A turn that would cut a composed character is widened to the whole of it first. The range
    // then goes from the NFC text to the global text, from there to the pages, and only then into
    // a locator.
    const Platform::Range whole = Platform::composedCharacterSequencesForRange(text, turn);
    return table->locatorForPagedRange(
        table->pagedRangeForGlobalRange(table->globalRangeForGlobalNFCRange(whole)));
}

} // namespace

VKTCodingFocusGroupsAction::VKTCodingFocusGroupsAction(VKTFocusGroupsCodingPointer coding)
    : m_coding(std::move(coding))
{
    // The member is tested, not the parameter, which has been moved from and is empty by now.
    TAVREL_ASSERT(m_coding, Platform::invalidParameterMessage("coding"));
}

VKTCodingFocusGroupsAction::~VKTCodingFocusGroupsAction() = default;

QString VKTCodingFocusGroupsAction::className() const
{
    return u"VKTCodingFocusGroupsAction"_s;
}

QVariantMap VKTCodingFocusGroupsAction::metricMeasurements() const
{
    return { { u"NumTagQuotationLinks"_s, m_numberOfCodings },
             { u"NumDocs"_s, m_numberOfDocuments },
             { u"SpeakersCount"_s, m_numberOfSpeakers } };
}

VKTActionResultPtr VKTCodingFocusGroupsAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Codings are counted up link by link, so without the reset a second run would add to the
    // first one's total.
    m_numberOfCodings = m_numberOfSpeakers = m_numberOfDocuments = 0;

    // These point into the coding's own list, which must not change during the run. A speaker's
    // index here is its identity further down: the hit lists, the turns and the hit cursors all
    // use it.
    QList<const VKTFocusGroupsSpeaker *> speakers;
    for (const VKTFocusGroupsSpeaker &speaker : std::as_const(m_coding->speakers))
        if (speaker.selected && !speaker.tagNames.isEmpty())
            speakers.append(&speaker);

    QList<VKTDocument *> documents;
    for (const Platform::ObjectID &id : std::as_const(m_coding->documentIDs)) {
        Platform::Error error;
        auto *document
            = dynamic_cast<VKTDocument *>(projectContext.existingObjectWithID(id, &error));
        // A document that has gone is logged and left out, and the others are still coded.
        if (!document || document->isDeleted()) {
            TAVREL_LOG(lcCodingTools, Warning).noquote()
                << u"Cannot fetch object with ID %1: %2"_s.arg(id.debugDescription(),
                                                               error.debugDescription());
            continue;
        }
        documents.append(document);
    }

    // Three units: the codes, their group, and all the documents together.
    VKTActionProgressTask task(Support::currentMonitor(), 3,
                               Support::localized("Coding Focus Group…"));
    Platform::Error error;
    // A project gone from a damaged store is a failure, not an abort.
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);

    // Names keep the order in which they are first met: speakers with [A, B] and [B, C] give [A,
    // B, C]. The created codes are matched to them by position.
    QStringList names;
    for (const VKTFocusGroupsSpeaker *speaker : std::as_const(speakers))
        for (const QString &name : speaker->tagNames)
            if (!names.contains(name))
                names.append(name);
    // Each used speaker has at least one name, so this is the case of no used speaker. It is left
    // before anything is edited.
    if (names.isEmpty())
        return VKTActionResult::unchanged();

    VKTActionResultPtr combined = VKTActionResult::unchanged();
    const auto create = std::make_shared<VKTCreateTagsAction>(project, names);
    const VKTActionResultPtr created = context.performAction(create);
    if (created->isFailure() || created->isCancelled())
        return created;
    combined = combined->resultByCombiningWithResult(*created);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    const QList<VKTTag *> tags = create->tags();
    // Checked before the pairing by index below, which would otherwise read past the end or hand
    // on a null code.
    if (tags.size() != names.size() || tags.contains(nullptr))
        return VKTActionResult::failureWithError(Support::missingObjectError());
    QHash<QString, VKTTag *> tagForName;
    for (qsizetype i = 0; i < names.size(); ++i)
        tagForName.insert(names.at(i), tags.at(i));

    const QString groupName = Support::localized("Focus Group Coding");
    VKTEntityGroup *group = nullptr;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(projectContext, VKTEntityGroup::entityName())) {
        // A group of another entity type may bear the same name, so the type is compared too. Of
        // several that fit, the first one found is taken.
        auto *candidate = dynamic_cast<VKTEntityGroup *>(object);
        if (candidate && !candidate->isDeleted()
            && candidate->itemEntityTypeValue() == quint64(VKTEntityTypeTag)
            && candidate->name() == groupName) {
            group = candidate;
            break;
        }
    }
    // Both ways get all the codes, not just new ones. The adding action works on entities in
    // general, hence the copy into a list of the base type.
    const VKTActionResultPtr grouped = group
        ? context.performAction(std::make_shared<VKTAddEntitiesToGroupsAction>(
            QList<VKTEntity *>(tags.begin(), tags.end()), QList { group }))
        : context.performAction(
            std::make_shared<VKTCreateTagGroupAction>(project, groupName, tags));
    if (grouped->isFailure() || grouped->isCancelled())
        return grouped;
    combined = combined->resultByCombiningWithResult(*grouped);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // Kept across all documents and code sets, so that a link handed back by more than one step is
    // counted once.
    QSet<const VKTTagQuotationLink *> counted;
    // Optional, so that reset() can end it before the outer task is tested and advanced.
    std::optional<VKTActionProgressTask> documentTask;
    // Two units a document: one once its text is read, one once its turns are coded.
    documentTask.emplace(task.monitor(), quint64(2 * documents.size()));
    // The hit ranges of every used speaker by document, in text order.
    QHash<Platform::ObjectID, QList<QList<Platform::Range>>> hitsByDocument;
    for (qsizetype i = 0; i < speakers.size(); ++i)
        for (const VKTFocusGroupsHit &hit : speakers.at(i)->hits) {
            // The first hit in a document makes its entry, and the resize gives every used speaker
            // a slot. With three speakers and hits of the last one only, the entry is two empty
            // lists and one filled.
            QList<QList<Platform::Range>> &ofSpeaker = hitsByDocument[hit.documentID];
            ofSpeaker.resize(speakers.size());
            ofSpeaker[i].append(hit.range);
        }
    for (QList<QList<Platform::Range>> &ofSpeaker : hitsByDocument)
        for (QList<Platform::Range> &ranges : ofSpeaker)
            std::sort(ranges.begin(), ranges.end(),
                      [](const Platform::Range &a, const Platform::Range &b) {
                          return a.location < b.location;
                      });
    for (VKTDocument *document : std::as_const(documents)) {
        const QList<QList<Platform::Range>> hitsOfSpeaker
            = hitsByDocument.value(document->objectID());
        // No entry means no hit of a used speaker, hence no turn: the text need not be read.
        if (hitsOfSpeaker.isEmpty())
            continue;
        // The search took its text from the same function, so the hit ranges are positions in this
        // string.
        const QString text = VKTFocusGroupsCoding::searchedText(*document);
        documentTask->advance();
        if (documentTask->isCancelled())
            return VKTActionResult::cancelled();
        // The same layer as auto coding takes: the one with the lowest object ID.
        VKTLayer *layer = VKTCodingLayer::codingLayerOfDocument(document);

        std::optional<VKTActionProgressTask> inner;
        inner.emplace(task.monitor(), 100);
        qint64 last = 0;
        // The turns of the document: a paragraph range and the speakers marked in its first
        // paragraph.
        struct Turn
        {
            Platform::Range range;
            QList<qsizetype> speakers;
        };
        QList<Turn> turns;
        // Hits and paragraphs both run in text order: each speaker's next hit to look at.
        QList<qsizetype> nextHit(hitsOfSpeaker.size(), 0);
        for (const Platform::Range &paragraph : VKTAdditions::vkt_paragraphRanges(text)) {
            if (paragraph.length <= 0)
                continue;
            // Multiplied before dividing, since integer division would otherwise give 0. In a text
            // of 200, a paragraph at 50 is at 25 percent; with 10 already reported, 15 units are
            // added.
            const qint64 percent = text.isEmpty() ? 0 : paragraph.location * 100 / text.size();
            if (percent > last) {
                inner->advance(quint64(percent - last));
                last = percent;
            }
            QList<qsizetype> marked;
            for (qsizetype i = 0; i < hitsOfSpeaker.size(); ++i) {
                const QList<Platform::Range> &hits = hitsOfSpeaker.at(i);
                qsizetype &next = nextHit[i];
                // Hits ending at or before this paragraph's start cannot meet a later paragraph
                // either, so they are dropped for good. For paragraph {30, 20}, hit {0, 3} is
                // passed and {40, 3} stays.
                while (next < hits.size()
                       && hits.at(next).location + hits.at(next).length <= paragraph.location)
                    ++next;
                // Looks ahead with an index of its own: the cursor must stay on a hit that may
                // reach into the next paragraph. The search goes on past an empty hit, which never
                // intersects.
                for (qsizetype h = next;
                     h < hits.size() && hits.at(h).location < paragraph.location + paragraph.length;
                     ++h)
                    if (intersects(hits.at(h), paragraph)) {
                        marked.append(i);
                        // One hit is enough, so a speaker is listed once per paragraph.
                        break;
                    }
            }
            // With paragraphs {0, 10}, {10, 20} and {30, 5}, of which the first and last are
            // marked, the turns are {0, 30} and {30, 5}.
            if (!marked.isEmpty())
                turns.append({ paragraph, marked });
            else if (!turns.isEmpty())
                turns.last().range = unionOf(turns.last().range, paragraph);
        }

        // All turns of the document become quotations in one step, and the turns of one set of
        // codes are coded in one step: the result is that of a step per turn, without a fetch
        // per turn.
        QList<VKTLocatorPtr> locators;
        // Runs parallel to the locators: both are appended to together, so a skipped turn leaves
        // no hole in either.
        QList<QList<VKTTag *>> codesOfTurn;
        for (const Turn &turn : std::as_const(turns)) {
            // The codes of all the turn's speakers, each once, in the order of the speakers and
            // their names.
            QList<VKTTag *> codes;
            for (const qsizetype index : turn.speakers)
                for (const QString &name : speakers.at(index)->tagNames)
                    if (VKTTag *code = tagForName.value(name); code && !codes.contains(code))
                        codes.append(code);
            // Without a layer there is nowhere to put a quotation, so each turn of the document
            // ends in the warning below.
            const VKTLocatorPtr locator
                = layer ? turnLocator(*document, text, turn.range) : nullptr;
            if (!locator || codes.isEmpty()) {
                TAVREL_LOG(lcCodingTools, Warning).noquote()
                    << u"No quotation for a turn of %1 in %2"_s.arg(turn.range.location)
                           .arg(document->name());
                continue;
            }
            locators.append(locator);
            codesOfTurn.append(codes);
        }
        if (!locators.isEmpty()) {
            const auto quote = std::make_shared<VKTCreateQuotationsAction>(layer, locators);
            const VKTActionResultPtr quoted = context.performAction(quote);
            if (quoted->isFailure() || quoted->isCancelled())
                return quoted;
            combined = combined->resultByCombiningWithResult(*quoted);
            const QList<VKTQuotation *> quotations = quote->quotations();
            // Quotations are matched to their codes by position, so a differing count ends the run
            // before wrong codes are linked.
            if (quotations.size() != locators.size())
                return VKTActionResult::failureWithError(Support::missingObjectError());
            QList<QList<VKTTag *>> codeSets;
            QList<QList<VKTQuotation *>> quotationsOfSet;
            for (qsizetype i = 0; i < quotations.size(); ++i) {
                // Lists are compared in order; turns with the same speakers always build the same
                // list. Codes [A], [B], [A] give two sets: [A] with quotations 0 and 2, [B] with
                // 1.
                const qsizetype set = codeSets.indexOf(codesOfTurn.at(i));
                if (set < 0) {
                    codeSets.append(codesOfTurn.at(i));
                    quotationsOfSet.append({ quotations.at(i) });
                } else {
                    quotationsOfSet[set].append(quotations.at(i));
                }
            }
            for (qsizetype set = 0; set < codeSets.size(); ++set) {
                const auto link = std::make_shared<VKTLinkTagsToQuotationsAction>(
                    codeSets.at(set), quotationsOfSet.at(set));
                const VKTActionResultPtr linked = context.performAction(link);
                if (linked->isFailure() || linked->isCancelled())
                    return linked;
                combined = combined->resultByCombiningWithResult(*linked);
                // Only codings this run made count, each once.
                for (VKTTagQuotationLink *made : link->links())
                    if (made && made->isInserted() && !counted.contains(made)) {
                        counted.insert(made);
                        ++m_numberOfCodings;
                    }
            }
        }
        // Progress follows the paragraphs' starts, so it stops short of the end: from 83, the
        // missing 17 are added here.
        if (last < 100)
            inner->advance(quint64(100 - last));
        // Ended before the document's second unit is reported.
        inner.reset();
        documentTask->advance();
    }
    documentTask.reset();

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    // Reached only by a run that was neither cancelled nor failed. The document count takes in
    // those without a hit.
    m_numberOfSpeakers = quint64(speakers.size());
    m_numberOfDocuments = quint64(documents.size());
    context.setUndoActionName(Support::localized("Focus Group Coding"));
    return combined;
}
