// Transcripts: the synchro list of a recording and its text, one entry per synchronisation
// point, one quotation per transcript selection; the lists' order repaired at the end.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "Migration/VKTSynchroListRepairMigrationActions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "QDPXImport/QDPXImportLogging.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;

namespace {

QString transcriptsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Synchronisation points are kept in thousandths of a second, as the file gives them.
constexpr qint32 transcriptsTimeScale = 1000;

Platform::Error transcriptsError(const QString &description = {})
{
    return description.isEmpty()
        ? Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource)
        : Platform::Error::make(VKTErrorDomain, VKTQDPXImportErrorCodeSource, description);
}

} // namespace

// Tests only that one of the three places for content is named, not that it can be read: an empty
// plain text element or a path to nothing still counts. createTranscript passes over a transcript
// that has none, without a summary item.
bool VKTImportQDPXProjectFromFile::transcriptHasContent(const Platform::XMLNode &transcript) const
{
    const VKTQDPXDefinition &names = *m_definition;
    return !transcript.firstChildElement(names.plainTextContentElement()).isNull()
        || transcript.attribute(names.plainTextPathAttribute())
        || transcript.attribute(names.richTextPathAttribute());
}

// The pairs of transcript and source are collected first, then handed one by one to
// createTranscript, so the order of the lists follows the collection. m_transcriptEntries is the
// state shared along the way: createTranscript adds the list, addSyncpoint its entries, and
// repairTranscripts reads and empties it.
VKTActionResultPtr VKTImportQDPXProjectFromFile::createTranscripts()
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode sources = m_document->root().firstChildElement(names.sourcesElement());
    // Transcripts of audio sources first, then those of video sources.
    QList<std::pair<Platform::XMLNode, Platform::XMLNode>> transcripts;
    for (const QString &kind : { names.audioSourceElement(), names.videoSourceElement() }) {
        for (const Platform::XMLNode &source : sources.childElements(kind)) {
            for (const Platform::XMLNode &transcript :
                 source.childElements(names.transcriptElement()))
                transcripts.append({ transcript, source });
        }
    }
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Keys left from an earlier run would otherwise be counted and repaired along with the lists
    // made here.
    m_transcriptEntries.clear();
    for (const auto &[transcript, source] : std::as_const(transcripts)) {
        // Cancelling is looked for between transcripts; a cancelled run returns before the repair.
        if (m_monitor && m_monitor->isCancelled())
            return VKTActionResult::cancelled();
        result = combineElementResult(result, createTranscript(transcript, source));
    }
    // Empty when no transcript got as far as a mapped list; there is then nothing to put in order.
    if (m_transcriptEntries.isEmpty())
        return result;
    return result->resultByCombiningWithResult(*repairTranscripts(), true);
}

// The loss is found by counting: each list's entries before the action against those that survive
// it. A list with 10 entries before and 8 after gives a warning for 2.
VKTActionResultPtr VKTImportQDPXProjectFromFile::repairTranscripts()
{
    // The file gives the points in any order and need not keep the recording and the text in
    // step: the repair of stored transcripts sorts them and removes the points that break the
    // order of either position.
    QHash<VKTSynchroList *, qsizetype> before;
    // The counts must be taken before the action runs, as nothing tells afterwards how many
    // entries a list had.
    for (auto it = m_transcriptEntries.cbegin(); it != m_transcriptEntries.cend(); ++it)
        before.insert(it.key(), it.key()->entries().size());
    const auto repair = std::make_shared<VKTInvalidSynchroEntriesMigrationAction>();
    const VKTActionResultPtr repaired = m_childActionContext.performAction(repair);
    for (auto it = m_transcriptEntries.cbegin(); it != m_transcriptEntries.cend(); ++it) {
        VKTSynchroList *list = it.key();
        QList<VKTSynchroListEntry *> kept;
        // Deleted entries leave the list at the context's next processing of its changes.
        for (VKTSynchroListEntry *entry : list->entries()) {
            // Either sign is enough to drop an entry: it is marked as deleted, or it no longer
            // belongs to a context.
            if (!entry->isDeleted() && entry->managedObjectContext())
                kept.append(entry);
        }
        // Holds whether deleted entries are still listed or have already gone, because the
        // survivors are counted and not the deleted ones.
        const qsizetype removed = before.value(list) - kept.size();
        // Removed entries leave the registry: nothing may find them any more.
        for (VKTSynchroListEntry *entry : it.value()) {
            if (kept.contains(entry))
                continue;
            // The registry is keyed by UUID, so finding an entry by its pointer takes a pass over
            // the whole of it. The pass goes on after a hit, and the iterator returned by erase()
            // replaces the one that the erasure made invalid.
            for (auto registered = m_createdEntityByUUID.begin();
                 registered != m_createdEntityByUUID.end();) {
                if (registered.value() == entry)
                    registered = m_createdEntityByUUID.erase(registered);
                else
                    ++registered;
            }
        }
        if (removed > 0)
            addSummaryItem(VKTQDPXSummaryWarning, list->name(),
                           transcriptsLocalized("Transcript synchronization points out of order "
                                                "were not imported: %ld.")
                               .replace(u"%ld"_s, QString::number(removed)));
    }
    // Emptied before the outcome is looked at, so that no pointers to lists or entries stay behind
    // when the repair failed either.
    m_transcriptEntries.clear();
    // The lists exist by now, so a repair that did not complete makes the result mixed, with its
    // error, and not a plain failure.
    if (repaired->hasNotCompleted())
        return VKTActionResult::mixedWithError(repaired->error());
    return repaired->isUnchanged() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

// Matches a text source to the transcript by the exact string of the given path attribute. Several
// sources may share one path: if A and B both do and both have documents, the result is A with
// last false and B with last true. Null when the transcript lacks the attribute or no match has a
// document.
VKTDocument *VKTImportQDPXProjectFromFile::transcriptDocumentOfTextSource(
    const Platform::XMLNode &transcript, const QString &pathAttribute, bool last)
{
    const VKTQDPXDefinition &names = *m_definition;
    const std::optional<QString> path = transcript.attribute(pathAttribute);
    if (!path)
        return nullptr;
    const Platform::XMLNode sources = m_document->root().firstChildElement(names.sourcesElement());
    VKTDocument *found = nullptr;
    for (const Platform::XMLNode &source : sources.childElements(names.textSourceElement())) {
        if (source.attribute(pathAttribute) != path)
            continue;
        // A source whose GUID leads to no entity, or to one that is not a document, is passed
        // over, and the search goes on to the next source with the same path. The text sources
        // must therefore have been imported before the transcripts.
        auto *document = dynamic_cast<VKTDocument *>(
            createdEntity(UUIDFromGUID(source.attribute(names.GUIDAttribute()))));
        if (!document)
            continue;
        found = document;
        if (!last)
            break;
    }
    return found;
}

// More than a test: it builds the position maps between the current plain text and the document's
// text, and the answer is whether that worked. m_currentQDPXPlainTextContent must be set to the
// transcript's text beforehand. A document without a lookup table counts as not holding the text.
bool VKTImportQDPXProjectFromFile::documentHoldsCurrentPlainText(VKTDocument *document)
{
    const auto table = VKTDocumentView::textLookupTable(document);
    return table && buildPositionMaps(m_currentQDPXPlainTextContent, table->string());
}

// Tries the candidates in a fixed order: the document of a rich text source, one made from the
// transcript's rich text, one made from its embedded plain text, the document of a plain text
// source, and last one made from the plain text path. The error is set only when the plain text
// could not be read; after any other null result the caller supplies its own.
VKTDocument *
VKTImportQDPXProjectFromFile::findSecondaryDocumentFor(const Platform::XMLNode &transcript,
                                                       Platform::Error *error)
{
    const VKTQDPXDefinition &names = *m_definition;
    Platform::Error readError;
    const std::optional<QString> plain = getPlaintextForXMLElement(transcript, &readError);
    // No text without a read error is not a failure: the transcript is then compared as an empty
    // text.
    if (!plain && !readError.isNull()) {
        Platform::setError(error, readError);
        return nullptr;
    }
    const QString text = plain.value_or(QString());
    // Set before any candidate is tried, since documentHoldsCurrentPlainText compares against this
    // member and not against an argument.
    m_currentQDPXPlainTextContent = text;
    const auto makeOwn = [&](bool usePlainText) -> VKTDocument * {
        Platform::Error made;
        VKTDocument *document = createDocumentForXMLElement(transcript, VKTQDPXSourceType(1), &made,
                                                            true, usePlainText);
        // The document's creation replaced the current plain text by the same text.
        m_currentQDPXPlainTextContent = text;
        return document;
    };

    if (transcript.attribute(names.richTextPathAttribute())) {
        // The first matching source is taken here. Only when there is none is a document made; a
        // match with a different text falls through to the plain text below.
        VKTDocument *document
            = transcriptDocumentOfTextSource(transcript, names.richTextPathAttribute(), false);
        if (!document)
            document = makeOwn(false);
        // A document made here that does not hold the text stays in the project.
        if (document && documentHoldsCurrentPlainText(document))
            return document;
    }
    VKTDocument *document = nullptr;
    // Embedded text belongs to this transcript alone, so no existing document is looked for.
    if (!transcript.firstChildElement(names.plainTextContentElement()).isNull())
        document = makeOwn(true);
    // Reached without embedded text, or when no document could be made from it.
    if (!document && transcript.attribute(names.plainTextPathAttribute())) {
        // Unlike the rich text case, the last source with this path wins.
        document = transcriptDocumentOfTextSource(transcript, names.plainTextPathAttribute(), true);
        // A text source whose text is not the transcript's is never made again from it (that
        // would delete that source's document and its quotations): the transcript gets a
        // document of its own instead.
        if (document && !documentHoldsCurrentPlainText(document))
            document = nullptr;
        if (!document)
            document = makeOwn(true);
    }
    if (!document)
        return nullptr;
    // Called for the maps, not the answer. The last maps built may belong to a candidate that was
    // rejected, and a document just made from plain text has had none built here; the maps must
    // fit the document that is returned, because the synchronisation points are placed through
    // them.
    documentHoldsCurrentPlainText(document);
    return document;
}

// Finds the recording and its text, joins them in a new list, then fills the list with points and
// selections. The order matters: users and dates are set before the points, which copy them, and
// the text is mapped before any position is looked up.
VKTActionResultPtr
VKTImportQDPXProjectFromFile::createTranscript(const Platform::XMLNode &transcript,
                                               const Platform::XMLNode &parent)
{
    const VKTQDPXDefinition &names = *m_definition;
    if (!transcriptHasContent(transcript))
        return VKTActionResult::unchanged();
    const QString title = userfacingElementName(transcript);
    auto *media = dynamic_cast<VKTDocument *>(
        createdEntity(UUIDFromGUID(parent.attribute(names.GUIDAttribute()))));
    Platform::Error error;
    // The text is looked for only once the recording is found, so a transcript without its
    // recording leaves no text document behind.
    VKTDocument *text = media ? findSecondaryDocumentFor(transcript, &error) : nullptr;
    if (!media || !text) {
        const QString description = transcriptsLocalized(
            "Transcript not imported. Unable to find media file and associated text file.");
        addSummaryItem(VKTQDPXSummaryError, title, description);
        // The error from reading the text is preferred; it is null when the recording was not
        // found or no document came about, and the message shown in the summary then becomes the
        // error.
        return VKTActionResult::failureWithError(error.isNull() ? transcriptsError(description)
                                                                : error);
    }

    Platform::ManagedObjectContext &projectContext = *m_childActionContext.projectContext();
    auto *list = VKTSynchroList::insertInManagedObjectContext(&projectContext);
    list->addDocumentsObject(media);
    list->addDocumentsObject(text);
    list->setName(VKTAdditions::vkt_stringByReplacingXMLEscapes(title));
    // The list gets a fresh UUID, not the transcript's GUID. The local copy is needed again below,
    // to take the list out of the registry if the mapping fails.
    const QUuid uuid = QUuid::createUuid();
    list->setUUID(uuid);
    addQDPXCreatedEntityByUUID(uuid, list);
    QDateTime created = m_definition->dateFromQDXPAttributeString(
        transcript.attributeValue(names.creationDateTimeAttribute()));
    // A missing or unreadable creation date becomes the time of the import, which is also the
    // modification date in every case.
    list->setCreationDate(created.isValid() ? created : m_importTime);
    list->setModificationDate(m_importTime);
    VKTUser *creator = dynamic_cast<VKTUser *>(
        createdEntity(UUIDFromGUID(transcript.attribute(names.creatingUserAttribute()))));
    // An unknown user falls back to the creating user of the project. The same holds for the
    // modifier below, which does not fall back to the transcript's own creator. Without a project
    // both may stay null.
    if (!creator && m_project)
        creator = m_project->creatingUser();
    VKTUser *modifier = dynamic_cast<VKTUser *>(
        createdEntity(UUIDFromGUID(transcript.attribute(names.modifyingUserAttribute()))));
    if (!modifier && m_project)
        modifier = m_project->creatingUser();
    list->setCreatingUser(creator);
    list->setOwner(creator);
    list->setModifyingUser(modifier);
    list->setProject(m_project);

    // Stays null unless createMappings made the document again; the list then has to point to the
    // new one.
    VKTDocument *replaced = nullptr;
    // A document found for the transcript holds its text (else the transcript got one of its
    // own), so only a document made here can be made again from the plain text.
    const VKTActionResultPtr mapped = createMappings(text, transcript, &replaced);
    if (mapped->isCancelled())
        return VKTActionResult::success();
    if (mapped->hasNotCompleted()) {
        addSummaryItem(VKTQDPXSummaryError, title,
                       transcriptsLocalized("Transcript not imported. Unable to interpret "
                                            "associated text file."));
        // The registry entry goes first, so that no later lookup by UUID can reach the deleted
        // list.
        m_createdEntityByUUID.remove(uuid);
        projectContext.deleteObject(list);
        return VKTActionResult::failureWithError(mapped->error());
    }
    // Must come before the points and selections are created, as both ask the list for its
    // secondary document.
    if (replaced) {
        list->removeDocumentsObject(text);
        list->addDocumentsObject(replaced);
    }
    // Entered only after the mapping succeeded: a list deleted above must never become a key,
    // because repairTranscripts calls entries() on each one.
    m_transcriptEntries.insert(list, {});
    VKTActionResultPtr result = VKTActionResult::success();
    // Points come before selections, since a selection names its two ends by the GUIDs of points
    // that must already be registered.
    result = result->resultByCombiningWithResult(*createSyncpoints(transcript, list), true);
    result
        = result->resultByCombiningWithResult(*createTranscriptSelections(transcript, list), true);
    return result;
}

// Fetches the text's lookup table once for all points. A transcript without points is left
// unchanged and gives no warning about its recording.
VKTActionResultPtr
VKTImportQDPXProjectFromFile::createSyncpoints(const Platform::XMLNode &transcript,
                                               VKTSynchroList *list)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QList<Platform::XMLNode> points = transcript.childElements(names.syncPointElement());
    if (points.isEmpty())
        return VKTActionResult::unchanged();
    // Null when the text has no table or one of another type; createSyncPoint then reports each
    // complete point as invalid.
    const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
        VKTDocumentView::textLookupTable(list->secondaryDocument()));
    const std::shared_ptr<Platform::MediaAsset> asset
        = VKTDocumentView::asset(list->primaryDocument());
    // Only a warning: the times come from the file and not from the recording, so the points are
    // created all the same.
    if (!asset || !asset->duration().isNumeric())
        addSummaryItem(VKTQDPXSummaryWarning, userfacingElementName(transcript),
                       transcriptsLocalized("Transcript multimedia file not playable on this "
                                            "platform."));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &point : points)
        result = result->resultByCombiningWithResult(*createSyncPoint(point, list, table.get()));
    return result;
}

// Turns the position in the plain text into a place in the document, then leaves the entry to
// addSyncpoint. A point that cannot be placed gets a summary item and an unchanged result, so one
// bad point does not stop the others.
VKTActionResultPtr VKTImportQDPXProjectFromFile::createSyncPoint(const Platform::XMLNode &point,
                                                                 VKTSynchroList *list,
                                                                 const VKTHTMLLookupTable *table)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString name = userfacingElementName(point);
    const std::optional<qint64> time
        = integerAttribute(point.attribute(names.timeStampAttribute()));
    const std::optional<qint64> position
        = integerAttribute(point.attribute(names.positionAttribute()));
    // A value that is present but not an integer ends here too, since integerAttribute yields no
    // number for it.
    if (!time || !position) {
        addSummaryItem(VKTQDPXSummaryError, name,
                       transcriptsLocalized("Transcript synchronization point not created. It "
                                            "does not have start and end."));
        return VKTActionResult::unchanged();
    }
    const auto invalid = [&] {
        addSummaryItem(VKTQDPXSummaryError, name,
                       transcriptsLocalized("Transcript synchronization point not created. "
                                            "Position is invalid."));
        return VKTActionResult::unchanged();
    };
    // Time 0, the start of the recording, is valid; only negative times are refused.
    if (!table || *time < 0)
        return invalid();
    const Platform::Range range = documentRangeForQDPXSyncPointPosition(*position);
    if (range.location == Platform::NotFound)
        return invalid();
    // The length is 0 because a point marks a place and covers no text. The natural range is then
    // derived from this HTML range, so that both describe the same place.
    const VKTHTMLRange html = table->HTMLRangeForCodeUnitRange({ range.location, 0 });
    if (VKTHTMLRangeEqualsNone(html))
        return invalid();
    return addSyncpoint(*time, html, table->naturalRangeForHTMLRange(html),
                        point.attributeValue(names.GUIDAttribute()), list);
}

// Stores the point as two locators, the time first and the text second. The time is a range of no
// duration: a time stamp of 2500 becomes 2500/1000, that is 2.5 seconds, with length 0.
VKTActionResultPtr VKTImportQDPXProjectFromFile::addSyncpoint(qint64 timeStamp,
                                                              const VKTHTMLRange &HTMLRange,
                                                              const VKTNaturalRange &naturalRange,
                                                              const QString &GUID,
                                                              VKTSynchroList *list)
{
    Platform::ManagedObjectContext &projectContext = *m_childActionContext.projectContext();
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(&projectContext);
    const Platform::MediaTime at = Platform::MediaTime::make(timeStamp, transcriptsTimeScale);
    const VKTTimeLocator time(
        Platform::MediaTimeRange(at, Platform::MediaTime::make(0, transcriptsTimeScale)));
    const VKTTextLocator text(HTMLRange, naturalRange);
    entry->setLocator1Object(&time);
    entry->setLocator2Object(&text);
    const QUuid uuid = UUIDFromGUID(GUID);
    // A point without a usable GUID is still created but not registered, so no selection can refer
    // to it.
    if (!uuid.isNull()) {
        entry->setUUID(uuid);
        addQDPXCreatedEntityByUUID(uuid, entry);
    }
    // Dates and users are taken over from the list, each only when the list has it; otherwise the
    // entry keeps what it had on insertion.
    if (list->creationDate().isValid())
        entry->setCreationDate(list->creationDate());
    if (list->modificationDate().isValid())
        entry->setModificationDate(list->modificationDate());
    if (list->creatingUser()) {
        entry->setCreatingUser(list->creatingUser());
        entry->setOwner(list->creatingUser());
    }
    if (list->modifyingUser())
        entry->setModifyingUser(list->modifyingUser());
    list->addEntriesObject(entry);
    // Remembered apart from the list's own entries, so that repairTranscripts can still find the
    // registry entries of points that the repair deletes.
    m_transcriptEntries[list].append(entry);
    return VKTActionResult::success();
}

// The type of the locator decides, not its place in the entry: the secondary one is tried first,
// then the primary. Null when neither is a text locator.
VKTLocatorPtr
VKTImportQDPXProjectFromFile::textLocatorForSynchroPoint(const VKTSynchroListEntry *entry) const
{
    for (const VKTLocatorPtr &locator : { entry->secondaryLocator(), entry->primaryLocator() }) {
        if (dynamic_cast<const VKTTextLocator *>(locator.get()))
            return locator;
    }
    return nullptr;
}

// Spans the passage between two synchronisation points. Null when either end is not given, was not
// created as a point or has no text locator; the caller reports the selection then.
VKTLocatorPtr VKTImportQDPXProjectFromFile::createTextLocatorFromTranscriptSelection(
    const Platform::XMLNode &selection)
{
    const VKTQDPXDefinition &names = *m_definition;
    const auto textOfPoint = [&](const QString &attribute) -> VKTLocatorPtr {
        const std::optional<QString> GUID = selection.attribute(attribute);
        if (!GUID)
            return nullptr;
        const auto *entry = dynamic_cast<VKTSynchroListEntry *>(createdEntity(UUIDFromGUID(*GUID)));
        return entry ? textLocatorForSynchroPoint(entry) : nullptr;
    };
    VKTLocatorPtr from = textOfPoint(names.fromSyncPointAttribute());
    VKTLocatorPtr to = textOfPoint(names.toSyncPointAttribute());
    if (!from || !to) {
        TAVREL_LOG(lcQDPXImport, Info).noquote()
            << u"No start or end sync point for transcript selection."_s;
        return nullptr;
    }
    // The casts hold because textLocatorForSynchroPoint returns nothing but text locators. The
    // pointers are borrowed: from and to own the locators and must outlive them.
    auto *start = static_cast<const VKTTextLocator *>(from.get());
    auto *end = static_cast<const VKTTextLocator *>(to.get());
    // A selection written from its later point to its earlier one is the same passage.
    if (end->naturalRange().location < start->naturalRange().location)
        std::swap(start, end);
    const VKTHTMLRange html
        = VKTHTMLRangeMake(start->HTMLRange().startLocation, end->HTMLRange().endLocation);
    // The length is the distance between the two locations. Points at 12 and 40 give location 12
    // and length 28, in whichever order the selection names them. Two points at the same place
    // give length 0, which the caller tests for.
    const VKTNaturalRange natural { start->naturalRange().location,
                                    end->naturalRange().location - start->naturalRange().location };
    return std::make_shared<VKTTextLocator>(html, natural);
}

// Works in two steps: every selection is first turned into a locator, then all that succeeded
// become quotations in one call on the layer of the text document.
VKTActionResultPtr
VKTImportQDPXProjectFromFile::createTranscriptSelections(const Platform::XMLNode &transcript,
                                                         VKTSynchroList *list)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QList<Platform::XMLNode> selections
        = transcript.childElements(names.transcriptSelectionElement());
    if (selections.isEmpty())
        return VKTActionResult::unchanged();
    VKTDocument *document = list->secondaryDocument();
    VKTLayer *layer = nullptr;
    // A result is handed back only when there is no layer to use, and it then ends the work on the
    // selections.
    if (VKTActionResultPtr missing = mediaLayer(document, &layer))
        return missing;
    const QString title = userfacingElementName(transcript);
    QList<PlacedSelection> placed;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &selection : selections) {
        const VKTLocatorPtr locator = createTextLocatorFromTranscriptSelection(selection);
        // The null test must come first, as the locator is passed on to the zero size check.
        if (!locator || VKTCreateQuotationsAction::checkLocatorsForZeroDimensions({ locator })) {
            addSummaryItem(VKTQDPXSummaryError, title,
                           transcriptsLocalized("Could not create transcript selection %@. Unable "
                                                "to map synchronisation points.")
                               .replace(u"%@"_s, userfacingElementName(selection)));
            // The failure is kept in the combined result while the loop goes on, so the remaining
            // selections are still created.
            result = combineElementResult(
                result, VKTActionResult::failureWithError(Platform::Error(VKTErrorDomain, 178)));
            continue;
        }
        placed.append({ selection, locator });
    }
    // Named, registered, coded and commented as text selections are.
    return combineElementResult(result, createQuotationsForPlacedSelections(layer, placed, false));
}
