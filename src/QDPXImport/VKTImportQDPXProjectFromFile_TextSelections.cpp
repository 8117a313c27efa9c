// Text selections and codings: the map chain of a text source, its selections as quotations
// (one per distinct passage), and the codings of any quotation.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "QDPXImport/QDPXImportLogging.h"
#include "Shell/VKTConstants.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

QString selectionsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The format is taken by value because QString::replace changes the string it is called on.
QString selectionsFill(QString format, const QString &value)
{
    return format.replace(u"%@"_s, value);
}

// The thread's progress monitor set aside while one coding's action runs: each would begin, name,
// advance and end a task of its own, four updates posted to the main thread per coding. The
// import reports its progress source by source.
class SelectionsMonitorSetAside
{
public:
    // Clears the current monitor just when there is one, so the object does nothing on a thread
    // without a monitor.
    SelectionsMonitorSetAside()
        : m_kept(VKTProgressMonitor::hasCurrentProgressMonitor()
                     ? VKTProgressMonitor::currentProgressMonitor()
                     : nullptr)
    {
        if (m_kept)
            VKTProgressMonitor::setCurrentProgressMonitor(nullptr);
    }
    // Restoring in the destructor puts the monitor back on every way out of the scope, so later
    // progress of the import reaches it again.
    ~SelectionsMonitorSetAside()
    {
        if (m_kept)
            VKTProgressMonitor::setCurrentProgressMonitor(m_kept);
    }
    // A copy would put the monitor back a second time, possibly after another one had been set.
    SelectionsMonitorSetAside(const SelectionsMonitorSetAside &) = delete;
    SelectionsMonitorSetAside &operator=(const SelectionsMonitorSetAside &) = delete;

private:
    // Borrowed, not owned, and null if no monitor was current at construction.
    VKTProgressMonitor *m_kept;
};

// Text and comment nodes between the tags are passed over, so an element that holds just line
// breaks counts as having no children.
bool selectionsHasChildElement(const Platform::XMLNode &element)
{
    for (Platform::XMLNode child = element.firstChild(); !child.isNull();
         child = child.nextSibling())
        if (child.isElement())
            return true;
    return false;
}

} // namespace

std::optional<qint64>
VKTImportQDPXProjectFromFile::integerAttribute(const std::optional<QString> &text)
{
    // A missing attribute and one that is not a whole number give the same empty result. " 12 " is
    // read as 12, while "12.5", an empty text and a number beyond 64 bits give nothing.
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Prepares the maps between the plain text and the text of the document, replacing the document if
// they do not match. After a replacement the pointer passed in must not be used again;
// *newDocument holds the new one and otherwise stays untouched. Cancelled means that the document
// is empty, which has its own summary row.
VKTActionResultPtr VKTImportQDPXProjectFromFile::createMappings(VKTDocument *document,
                                                                const Platform::XMLNode &element,
                                                                VKTDocument **newDocument)
{
    const auto table = VKTDocumentView::textLookupTable(document);
    if (!table) {
        addSummaryItem(VKTQDPXSummaryError, document->name(),
                       selectionsLocalized("Failed to create quotations. Unable to create lookup "
                                           "table."));
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeLookupTableMissing));
    }
    // An empty text has no place a selection could be mapped to, so this ends before the document
    // would be deleted and made again.
    if (VKTAdditions::vkt_isEmpty(table->string())) {
        addSummaryItem(VKTQDPXSummaryError, document->name(),
                       selectionsLocalized("Failed to create quotations. Document is empty."));
        return VKTActionResult::cancelled();
    }
    if (buildPositionMaps(m_currentQDPXPlainTextContent, table->string()))
        return VKTActionResult::success();

    // The document's text does not hold the plain text: it is made again from the plain text.
    const QString oldName = document->name();
    // Name, UUID and plain text are copied before the deletion: the document cannot be asked
    // afterwards, and making it again may leave the member with the plain text empty.
    const QUuid oldUUID = document->UUID();
    const QString plain = m_currentQDPXPlainTextContent;
    const auto remove
        = std::make_shared<VKTDeleteDocumentsAction>(QList<VKTDocument *> { document });
    // A document that stays is reported (log and usage event); the import goes on.
    TAVREL_SOFT_ASSERT_MSG(m_childActionContext.performAction(remove)->isSuccess(),
                           u"Document not deleted"_s, (void)0);
    // Otherwise a later lookup of this UUID would return the deleted document. The entry is
    // removed just if it still points to this document; the pointer is compared, not followed.
    if (m_createdEntityByUUID.value(oldUUID) == document)
        m_createdEntityByUUID.remove(oldUUID);
    Platform::Error error;
    VKTDocument *replacement
        = createDocumentForXMLElement(element, VKTQDPXSourceType(1), &error, false, true);
    if (!replacement) {
        // An error from the creation is passed on as it is. A null document without an error gets
        // a summary row and the general source error.
        if (!error.isNull())
            return VKTActionResult::failureWithError(error);
        addSummaryItem(VKTQDPXSummaryError, oldName,
                       selectionsLocalized("Failed to create quotations. Plain text is "
                                           "unreadable."));
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource));
    }
    // Handed over before the remaining steps, so the caller learns of the replacement even if one
    // of them fails.
    if (newDocument)
        *newDocument = replacement;
    // The maps below need the plain text. The saved copy steps in if making the document did not
    // fill the member.
    if (m_currentQDPXPlainTextContent.isEmpty())
        m_currentQDPXPlainTextContent = plain;
    // The earlier table describes the text of the deleted document, so the replacement needs its
    // own.
    const auto newTable = VKTDocumentView::textLookupTable(replacement);
    if (!newTable) {
        addSummaryItem(VKTQDPXSummaryError, oldName,
                       selectionsLocalized("Failed to create quotations. Unable to create lookup "
                                           "table."));
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeLookupTableMissing));
    }
    // A second mismatch is a warning and not a failure: there is nothing further to fall back on,
    // and the selections are still placed as well as the maps allow.
    if (!buildPositionMaps(m_currentQDPXPlainTextContent, newTable->string()))
        addSummaryItem(VKTQDPXSummaryWarning, oldName,
                       selectionsLocalized("Quotation positions may have shifted. Unable to map "
                                           "plain text."));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createTextLocatorsAndCodingsInDocument(
    VKTDocument *document, const Platform::XMLNode &element)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QList<Platform::XMLNode> selections
        = element.childElements(names.plainTextSelectionElement());
    // This comes before createMappings, so a source without selections does not have its document
    // replaced for nothing.
    if (selections.isEmpty())
        return VKTActionResult::unchanged();
    VKTDocument *replaced = nullptr;
    QElapsedTimer part;
    part.start();
    const VKTActionResultPtr mapped = createMappings(document, element, &replaced);
    addPartTime(u"maps"_s, part.nsecsElapsed());
    // createMappings answers cancelled for an empty document. That must not look like a cancelled
    // import, so it becomes unchanged, and it is tested ahead of the general check for results
    // that did not complete.
    if (mapped->isCancelled())
        return VKTActionResult::unchanged();
    if (mapped->hasNotCompleted())
        return mapped;
    // From here on the old pointer refers to a deleted document, so the table, the layer and the
    // summary rows must use the replacement.
    if (replaced)
        document = replaced;
    // The cast gives null both for a missing table and for a table of another kind, and the check
    // below treats them alike, since the ranges further down need the HTML table.
    const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
        VKTDocumentView::textLookupTable(document));
    if (!table) {
        addSummaryItem(VKTQDPXSummaryError, document->name(),
                       selectionsLocalized("Failed to create quotations. Unable to create lookup "
                                           "table."));
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeLookupTableMissing));
    }
    // The quotations of the source go on the first layer of the document.
    const QList<VKTLayer *> layers = document->layers();
    VKTLayer *layer = layers.isEmpty() ? nullptr : layers.first();
    if (!layer) {
        VKTConversionResult row;
        row.status = VKTQDPXSummaryError;
        row.title = document->name();
        row.errorDescription
            = selectionsLocalized("Failed to create quotations. Layer could not be created.");
        m_importSummary.append(row);
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource));
    }

    part.restart();
    // Every selection's locator first; selections of one passage share one quotation, made by
    // one create-quotations run for the source. A selection's name is looked up only for a row.
    const QString startAttribute = names.startPostitionAttribute();
    const QString endAttribute = names.endPositionAttribute();
    // A row takes the document's current name and puts the selection's name into the localized
    // text, so translations can place it freely.
    const auto rowFor = [&](int status, const char *format, const Platform::XMLNode &selection) {
        addSummaryItem(
            status, document->name(),
            selectionsFill(selectionsLocalized(format), userfacingElementName(selection)));
    };
    QList<PlacedSelection> placed;
    placed.reserve(selections.size());
    for (const Platform::XMLNode &selection : selections) {
        const std::optional<qint64> start = integerAttribute(selection.attribute(startAttribute));
        const std::optional<qint64> end = integerAttribute(selection.attribute(endAttribute));
        // A selection that cannot be placed gets its row and is skipped; the others of the source
        // are still imported.
        if (!start || !end) {
            rowFor(VKTQDPXSummaryError,
                   "Could not create quotation %@. Start or end position is missing.", selection);
            continue;
        }
        bool changed = false;
        qint64 length = 0;
        // The range starts as not found, so a subtraction that overflows skips the mapping and
        // ends in the same row as an unmapped position. Normally 10 and 14 become location 10 with
        // length 4.
        Platform::Range range(Platform::NotFound, Platform::NotFound);
        if (!__builtin_sub_overflow(*end, *start, &length))
            range = documentRangeForQDPXRange({ *start, length }, &changed);
        if (range.location == Platform::NotFound) {
            rowFor(VKTQDPXSummaryError,
                   "Could not create quotation %@. Positions could not be mapped.", selection);
            continue;
        }
        // An empty selection has nothing to show, so it is widened to one code unit, the one
        // before it where possible: location 8 becomes 7 with length 1, and location 0 stays 0
        // with length 1. Setting the flag adds the warning that the position may have shifted.
        if (range.length == 0) {
            changed = true;
            range = { std::max<qint64>(range.location - 1, 0), 1 };
        }
        // The mapped range counts code units of the document's text, while the locator needs a
        // place in its HTML. A range without such a place is reported like an unmapped one.
        const VKTHTMLRange html = table->HTMLRangeForCodeUnitRange(range);
        if (VKTHTMLRangeEqualsNone(html)) {
            rowFor(VKTQDPXSummaryError,
                   "Could not create quotation %@. Positions could not be mapped.", selection);
            continue;
        }
        if (changed)
            rowFor(VKTQDPXSummaryWarning, "Position of quotation %@ may have shifted.", selection);
        const VKTLocatorPtr locator
            = std::make_shared<VKTTextLocator>(html, table->naturalRangeForHTMLRange(html));
        // A locator without extent gets its own row here and does not enter the shared run that
        // creates the quotations.
        if (VKTCreateQuotationsAction::checkLocatorsForZeroDimensions({ locator })) {
            rowFor(VKTQDPXSummaryError,
                   "Could not create quotation %@. Positions could not be mapped.", selection);
            continue;
        }
        // Holds just the selections with a usable locator, so positions in this list differ from
        // those in the list of elements once one has been skipped.
        placed.append({ selection, locator });
    }
    addPartTime(u"locators"_s, part.nsecsElapsed());
    return createQuotationsForPlacedSelections(layer, placed, false);
}

// Assigns every placed selection a quotation, creates the missing ones in one action and then
// applies names, GUIDs, codings and comments. commentFirst decides whether the comment of a
// quotation is made before or after its codings. Selections that the action gave no quotation are
// left out.
VKTActionResultPtr VKTImportQDPXProjectFromFile::createQuotationsForPlacedSelections(
    VKTLayer *layer, const QList<PlacedSelection> &placed, bool commentFirst)
{
    const VKTQDPXDefinition &names = *m_definition;
    // The first use of a layer adds an empty hash. Holding a reference means that quotations
    // recorded here are found by later calls for the same layer.
    QHash<VKTLocatorKey, VKTQuotation *> &known = m_quotationsByLocator[layer];
    // Each selection's quotation: one the import made before on the layer, else the new one of
    // its locator's first selection (by its place in the run).
    QHash<VKTLocatorKey, qsizetype> pending;
    // For the locators A, B, A with B already known, fresh becomes [A], freshOf becomes [0, -1,
    // 0], and quotationOf starts with just B filled in. After the run the first and third
    // selection both get the new quotation of A.
    QList<VKTLocatorPtr> fresh;
    QList<VKTQuotation *> quotationOf(placed.size(), nullptr);
    QList<qsizetype> freshOf(placed.size(), -1);
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const VKTLocatorKey key { placed.at(i).locator };
        if (const auto made = known.constFind(key); made != known.cend()) {
            quotationOf[i] = made.value();
            continue;
        }
        const auto inRun = pending.constFind(key);
        if (inRun != pending.cend()) {
            freshOf[i] = inRun.value();
            continue;
        }
        // The size before the append is the index the locator is about to get, so the three lines
        // have to stay in this order.
        freshOf[i] = fresh.size();
        pending.insert(key, fresh.size());
        fresh.append(placed.at(i).locator);
    }

    VKTActionResultPtr result = VKTActionResult::unchanged();
    QElapsedTimer part;
    part.start();
    // If every passage is known already, no action runs and the result stays unchanged until the
    // codings are added to it.
    if (!fresh.isEmpty()) {
        const auto create = std::make_shared<VKTCreateQuotationsAction>(layer, fresh);
        // A context of its own lets finishAtOnce end this action without finishing the import's
        // context.
        VKTActionContext own(m_childActionContext);
        const VKTActionResultPtr made = own.performAction(create);
        result = made;
        const QList<VKTQuotation *> quotations = create->quotations();
        finishAtOnce(own, made);
        known.reserve(known.size() + fresh.size());
        // Quotations are matched to locators by position. The second bound covers an action that
        // returned fewer than asked for, and null entries are not recorded, so a later call can
        // try their locators again.
        for (qsizetype i = 0; i < fresh.size() && i < quotations.size(); ++i) {
            VKTQuotation *quotation = quotations.at(i);
            if (!quotation)
                continue;
            known.insert(VKTLocatorKey { fresh.at(i) }, quotation);
        }
        // An index of -1 marks a selection that already has its quotation, and an index beyond the
        // returned list leaves the pointer null.
        for (qsizetype i = 0; i < placed.size(); ++i)
            if (freshOf.at(i) >= 0 && freshOf.at(i) < quotations.size())
                quotationOf[i] = quotations.at(freshOf.at(i));
    }
    addPartTime(u"quotations"_s, part.nsecsElapsed());
    part.restart();
    // Names, UUIDs and codings in document order: of two selections of one passage the second
    // names the quotation, and both GUIDs find it.
    const QString nameAttribute = names.nameAttribute();
    const QString GUIDAttribute = names.GUIDAttribute();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        VKTQuotation *quotation = quotationOf.at(i);
        if (!quotation)
            continue;
        const PlacedSelection &one = placed.at(i);
        quotation->setDisplayName(one.selection.attributeValue(nameAttribute));
        const QUuid uuid = UUIDFromGUID(one.selection.attribute(GUIDAttribute));
        // With two new GUIDs on one passage the quotation ends up with the second as its UUID, and
        // both are registered. A GUID that is already registered is not set as its UUID; it is
        // just registered for this quotation if it led to another entity. A null UUID does
        // neither.
        if (!uuid.isNull() && !m_createdEntityByUUID.contains(uuid)) {
            quotation->setUUID(uuid);
            addQDPXCreatedEntityByUUID(uuid, quotation);
        } else if (!uuid.isNull() && m_createdEntityByUUID.value(uuid) != quotation) {
            addQDPXCreatedEntityByUUID(uuid, quotation);
        }
        // A selection without child elements has neither a description nor codings.
        if (!selectionsHasChildElement(one.selection))
            continue;
        if (commentFirst)
            createCommentForEntity(quotation, one.selection, true, false);
        result = result->resultByCombiningWithResult(
            *createCodingsForQuotation(quotation, one.selection), true);
        if (!commentFirst)
            createCommentForEntity(quotation, one.selection, true, false);
    }
    addPartTime(u"codings"_s, part.nsecsElapsed());
    return result;
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createCodingsForQuotation(VKTQuotation *quotation,
                                                        const Platform::XMLNode &selection)
{
    const VKTQDPXDefinition &names = *m_definition;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // The list of codings is complete before the loop starts, so removing an element at the end of
    // a pass does not disturb the walk over the rest.
    for (const Platform::XMLNode &coding : selection.childElements(names.codingElement())) {
        VKTActionResultPtr codingResult = VKTActionResult::unchanged();
        // Users and codes are looked up among the entities made so far, so both must have been
        // imported before the selections. A missing user, or a GUID of another kind of entity,
        // gives null, and the coding is still linked with that null user.
        VKTUser *user = dynamic_cast<VKTUser *>(
            createdEntity(UUIDFromGUID(coding.attribute(names.creatingUserAttribute()))));
        const Platform::XMLNode reference = coding.firstChildElement(names.codeRefElement());
        auto *code = dynamic_cast<VKTTag *>(
            createdEntity(UUIDFromGUID(reference.attribute(names.targetGUIDAttribute()))));
        const QString referenceName = reference.isNull()
            ? userfacingElementName(Platform::XMLNode())
            : userfacingElementName(reference);
        if (code) {
            const auto link = std::make_shared<VKTLinkTagsToQuotationsAction>(
                QList<VKTTag *> { code }, QList<VKTQuotation *> { quotation }, user);
            VKTActionContext own(m_childActionContext);
            VKTActionResultPtr linked;
            {
                // The inner scope ends right after the action, so the monitor is back in place
                // before the results are evaluated.
                const SelectionsMonitorSetAside quiet;
                linked = own.performAction(link);
            }
            result = result->resultByCombiningWithResult(*linked);
            // The link action hands back the coding a pair has already (and answers unchanged):
            // a second coding of the code is not made, and the row says so.
            const QList<VKTTagQuotationLink *> links = link->links();
            finishAtOnce(own, linked);
            // An empty list also covers an action that failed, so both cases give the same row and
            // a failed result for this coding.
            if (links.isEmpty() || linked->isUnchanged()) {
                addSummaryItem(VKTQDPXSummaryWarning, quotation->displayName(),
                               selectionsFill(selectionsLocalized("Unable to create coding with "
                                                                  "code %@."),
                                              referenceName));
                codingResult = VKTActionResult::failureWithError(
                    Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource));
            } else {
                // One code and one quotation went in, so the first link is the one of this coding.
                // Registering it under the coding's GUID lets later steps find it.
                addQDPXCreatedEntityByUUID(UUIDFromGUID(coding.attribute(names.GUIDAttribute())),
                                           links.first());
            }
        } else {
            // A missing reference, an unknown GUID and a GUID of something other than a code all
            // end here. The failure concerns this coding, and the loop goes on with the next.
            addSummaryItem(VKTQDPXSummaryWarning, quotation->displayName(),
                           selectionsFill(selectionsLocalized("Unable to create coding with "
                                                              "unknown code %@."),
                                          referenceName));
            codingResult = VKTActionResult::failureWithError(
                Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource));
        }
        result = result->resultByCombiningWithResult(*codingResult, true);
        // Once made, a coding element is read again only for the notes it names (the memo
        // step); one that names none goes, which gives back most of a large project's tree.
        Platform::XMLNode done = coding;
        // This comes last because the GUID and the code reference are read from the element above.
        // Codings that failed are removed as well, under the same condition.
        if (onlyCodeReferencesBelow(done))
            done.removeFromDocument();
    }
    return result;
}

bool VKTImportQDPXProjectFromFile::onlyCodeReferencesBelow(const Platform::XMLNode &coding) const
{
    // A coding without child elements passes too. Any other element, or a code reference with
    // elements of its own, keeps the coding in the tree.
    for (const Platform::XMLNode &child : coding.childElements()) {
        if (child.localName() != m_definition->codeRefElement() || !child.childElements().isEmpty())
            return false;
    }
    return true;
}

// Ends the context that ran the action, passing on whether the action completed, so a failed or
// cancelled one is not finished as a success. The caller must give the same context the action ran
// in and must have taken its results out of the action first.
void VKTImportQDPXProjectFromFile::finishAtOnce(VKTActionContext &own,
                                                const VKTActionResultPtr &performed)
{
    // These actions' finishing only finds their objects again in the project context, which
    // the caller has read already: finished now, they hold neither a record in the import's
    // context nor references to their objects until the import ends.
    own.finishSuccessfully(performed->hasCompleted());
}
