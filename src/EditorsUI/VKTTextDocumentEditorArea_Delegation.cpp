// The text document editor as the overlay delegate and data source of its text view and as the
// data source and delegate of its margin: dragged, selected and highlighted overlays become
// selections and actions, the context menu of an overlay, and the margin's label locations.

#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Editors/VKTTextEditorRules.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Library/VKTUpdateQuotationAction.h"
#include "Library/VKTUpdateSynchroListEntryAction.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"

#include <QScopeGuard>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The natural-range location of an entry's stored locator for \a document; none without one.
std::optional<quint64> entryPosition(VKTSynchroListEntry *entry, const VKTDocument *document)
{
    // Held in a local shared pointer because the cast below works on the raw pointer. A missing
    // locator, one of another kind and a text locator without a range all end as none, so callers
    // can't tell them apart.
    const VKTLocatorPtr locator = entry->locatorForDocument(document);
    const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
    if (!text || VKTNaturalRangeEqualsNone(text->naturalRange()))
        return std::nullopt;
    return text->naturalRange().location;
}

} // namespace

void VKTTextDocumentEditorArea::textViewViewPortBoundsDidChange(VKTTextView *)
{
    updateMarginViewFrame();
    showCurrentMatchOnceTheFindBarIsIn();
}

void VKTTextDocumentEditorArea::textViewDocumentFrameDidChange(VKTTextView *)
{
    // A new zoom or a reflowed text moves the margin's extent with the page's.
    updateMarginViewFrame();
    if (!m_updatingMarginLocations)
        m_reloadLocationsInvocation->schedule();
    showCurrentMatchOnceTheFindBarIsIn();
}

// Keeps a dragged timestamp between its neighbours in the list. Any other overlay, an entry
// outside a list or a proposal that isn't a natural range gets its proposal back unchanged.
QVariant VKTTextDocumentEditorArea::validRange(VKTTextView *, const QVariant &proposed,
                                               VKTOverlay *overlay)
{
    auto *entryOverlay = dynamic_cast<VKTSynchroListEntryTextOverlay *>(overlay);
    VKTSynchroListEntry *entry = synchroListEntryForOverlay(overlay);
    if (!entryOverlay || !entry || !entry->synchroList() || !proposed.canConvert<VKTNaturalRange>())
        return proposed;
    const QList<VKTSynchroListEntry *> entries = entry->synchroList()->entries();
    const qsizetype index = entries.indexOf(entry);
    if (index < 0)
        return proposed;
    // Neighbours come from the order of the list's entries, not from a search of the text. With
    // entries at 10, 40 and 90, dragging the middle one passes 10 and 90 as limits. The first and
    // last entries, or a neighbour without a position in this text, leave that side as none.
    const std::optional<quint64> previous
        = index > 0 ? entryPosition(entries.at(index - 1), document()) : std::nullopt;
    const std::optional<quint64> next = index + 1 < entries.size()
        ? entryPosition(entries.at(index + 1), document())
        : std::nullopt;
    const VKTNaturalRange range = VKTTextEditorRules::validTimestampRange(
        proposed.value<VKTNaturalRange>(), entryOverlay->range().value<VKTNaturalRange>(), previous,
        next);
    return QVariant::fromValue(range);
}

// Runs while overlays are still being changed, so it performs no action and only gives each
// quotation a shadow locator. didChangeOverlays later turns the final place into an action and
// drops the shadows.
void VKTTextDocumentEditorArea::changingOverlays(VKTTextView *, const VKTOverlayList &overlays)
{
    for (const VKTOverlayPtr &overlay : overlays) {
        if (VKTQuotation *quotation = quotationForOverlay(overlay.get())) {
            if (VKTLocatorPtr locator = locatorForOverlay(overlay.get()))
                setShadowLocatorForQuotation(locator, quotation);
        }
    }
}

// Turns the finished change of several overlays into one compound action. An overlay that lacks
// its object or a locator is skipped without stopping the others.
void VKTTextDocumentEditorArea::didChangeOverlays(VKTTextView *, const VKTOverlayList &overlays)
{
    QList<VKTActionPtr> actions;
    for (const VKTOverlayPtr &overlay : overlays) {
        if (dynamic_cast<const VKTTextOverlay *>(overlay.get())) {
            VKTQuotation *quotation = quotationForOverlay(overlay.get());
            VKTLocatorPtr locator = locatorForOverlay(overlay.get());
            if (quotation && locator)
                actions.append(std::make_shared<VKTUpdateQuotationAction>(quotation, locator));
        } else if (dynamic_cast<const VKTSynchroListEntryTextOverlay *>(overlay.get())) {
            VKTSynchroListEntry *entry = synchroListEntryForOverlay(overlay.get());
            if (!entry || !entry->synchroList())
                continue;
            // The document's index in the list tells which locator of the entry belongs to this
            // text: 0 stands for locator1, 1 for locator2, and -1 means the list doesn't hold this
            // document.
            const qsizetype side = entry->synchroList()->documents().indexOf(document());
            VKTLocatorPtr locator = locatorForOverlay(overlay.get());
            if (side < 0 || !locator)
                continue;
            // Both stored locators are taken first and only this text's side is replaced, so the
            // position in the other document goes into the action unchanged. An entry still
            // lacking one of the two afterwards gets no action.
            VKTLocatorPtr locator1 = entry->locator1Object();
            VKTLocatorPtr locator2 = entry->locator2Object();
            if (side == 0)
                locator1 = locator;
            else if (side == 1)
                locator2 = locator;
            if (locator1 && locator2)
                actions.append(
                    std::make_shared<VKTUpdateSynchroListEntryAction>(entry, locator1, locator2));
        }
    }
    // An edit of the text keeps its positions: they are stored with the text.
    if (!m_edited)
        removeShadowLocators();
    // An empty list performs nothing, so a change that yielded no usable locator doesn't produce
    // an empty compound action.
    if (!actions.isEmpty()) {
        VKTActions::performActionFromInterface(
            this, std::make_shared<VKTCompoundAction>(actions, false, QString()));
    }
}

void VKTTextDocumentEditorArea::didSelectOverlays(VKTTextView *, const VKTOverlayList &overlays)
{
    // The flag is up while the text view's own selection is passed on to the area and the
    // controller. The scope guard lowers it on every way out, an exception included.
    m_updatingTextViewSelection = true;
    const auto done = qScopeGuard([this] { m_updatingTextViewSelection = false; });
    setSelectedQuotations(quotationsForOverlays(overlays));
    const QList<VKTSynchroListEntry *> entries = synchroListEntriesForOverlays(overlays);
    // The controller hears only of a real change. The area stores the entries before telling it,
    // so a call that comes back with the same entries in the same order finds the lists equal and
    // goes no further.
    if (entries != selectedSynchroListEntries()) {
        setSelectedSynchroListEntries(entries);
        if (const auto controller = currentSynchroListController())
            controller->selectSynchroListEntries(entries);
    }
}

void VKTTextDocumentEditorArea::didHighlightOverlay(VKTTextView *, VKTOverlay *overlay)
{
    setHighlightedQuotation(quotationForOverlay(overlay));
    setHighlightedSynchroListEntry(synchroListEntryForOverlay(overlay));
    // The controller is given the entry the area holds after the setter has run, not the one
    // looked up from the overlay, so both agree on what is highlighted.
    if (const auto controller = currentSynchroListController())
        controller->highlightSynchroListEntry(highlightedSynchroListEntry());
}

// Only timestamps open on a double click; an overlay without a synchro list entry is ignored here.
void VKTTextDocumentEditorArea::didDoubleClickOverlay(VKTTextView *, VKTOverlay *overlay)
{
    VKTSynchroListEntry *entry = synchroListEntryForOverlay(overlay);
    if (!entry)
        return;
    if (const auto controller = currentSynchroListController())
        controller->openSynchroListEntry(entry);
}

void VKTTextDocumentEditorArea::textViewDidChangeSelection(const Platform::Notification &)
{
    if (m_textView) {
        // A passage chosen in the text replaces a selection of quotations.
        if (!m_textView->updatingSelectedRangeFromOverlay() && hasTemporarySelection())
            setSelectedQuotations({});
        // Kept for playSelectedText, which plays this remembered range instead of asking the text
        // view. It is refreshed on each selection change, also when the change came from an
        // overlay.
        m_lastSelectedRange = m_textView->selectedRange();
    }
    updateSynchronizedDocumentEditor();
}

// Expresses the start of the text selection as a fraction between two neighbouring timestamps and
// reports it to the controller. The length of the selection plays no part. Without a synchronized
// controller, a list holding this document or a selection, it does nothing.
void VKTTextDocumentEditorArea::updateSynchronizedDocumentEditor()
{
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    VKTSynchroList *list = currentSynchroList();
    if (!controller || !controller->isSynchronized() || !list || !m_textView)
        return;
    const VKTNaturalRange selection = m_textView->selectedRange();
    if (selection.location == quint64(Platform::NotFound)
        || !list->documents().contains(document()))
        return;
    const QList<VKTSynchroListEntry *> entries = list->entries();
    // One slot per entry, with none for an entry that has no position here. The indices that come
    // back are used directly on entries, so leaving the gaps out would shift them and name the
    // wrong timestamps.
    QList<std::optional<quint64>> positions;
    positions.reserve(entries.size());
    for (VKTSynchroListEntry *entry : entries)
        positions.append(entryPosition(entry, document()));
    // A locator that yields no natural range counts as location 0, for the start and the end of
    // the document alike.
    const auto locationOf = [this](const VKTLocatorPtr &locator) -> quint64 {
        const std::optional<VKTNaturalRange> range = naturalRangeForLocator(locator.get());
        return range ? range->location : 0;
    };
    const quint64 start = locationOf(locatorAtStartOfDocument());
    const quint64 end = locationOf(locatorAtEndOfDocument());
    const std::optional<VKTTextEditorRules::SynchronizedScrollPosition> position
        = VKTTextEditorRules::synchronizedScrollPosition(selection.location, positions, start, end);
    if (!position)
        return;
    // A missing neighbour on one side means the selection lies before the first usable timestamp
    // or after the last, and the document's beginning or end takes its place. The final branch
    // reads entryAfter unchecked, so a position must name at least one neighbour.
    if (position->entryBefore && position->entryAfter) {
        controller->documentEditorDidScrollBetweenEntries(this, position->fraction,
                                                          entries.at(*position->entryBefore),
                                                          entries.at(*position->entryAfter));
    } else if (position->entryBefore) {
        controller->documentEditorDidScrollBetweenEntryAndEndOfDocument(
            this, position->fraction, entries.at(*position->entryBefore));
    } else {
        controller->documentEditorDidScrollBetweenBeginningOfDocumentAndEntry(
            this, position->fraction, entries.at(*position->entryAfter));
    }
}

// Converts both ends of the remembered selection into places in the medium and has the medium play
// between them. An unsynchronized controller ends it silently, while a missing medium, selection
// or usable document side beeps.
void VKTTextDocumentEditorArea::playSelectedText(QObject *)
{
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    if (!controller || !controller->isSynchronized())
        return;
    // The audio or video editor: the last attached one that plays.
    VKTSynchroListControllerDelegate *medium = nullptr;
    for (VKTSynchroListControllerDelegate *editor : controller->attachedDocumentEditors()) {
        if (editor != this && editor->canTogglePlayback())
            medium = editor;
    }
    VKTSynchroList *list = controller->synchroList();
    const VKTNaturalRange selection = m_lastSelectedRange;
    // Only 0 and 1 will do, because the index also decides which locator of an entry belongs to
    // the medium. A missing list gives -1, as does a list without this document.
    const qsizetype index = list ? list->documents().indexOf(document()) : -1;
    if (!medium || selection.location == quint64(Platform::NotFound) || index < 0 || index > 1) {
        Platform::Application::shared().beep();
        return;
    }
    const QList<VKTSynchroListEntry *> entries = list->entries();
    QList<std::optional<quint64>> positions;
    positions.reserve(entries.size());
    for (VKTSynchroListEntry *entry : entries) {
        positions.append(entryPosition(entry, document()));
        // A timestamp without a position in this text: nothing to play, and nothing said.
        if (!positions.last())
            return;
    }
    const auto locationOf = [this](const VKTLocatorPtr &locator) -> quint64 {
        const std::optional<VKTNaturalRange> range = naturalRangeForLocator(locator.get());
        return range ? range->location : 0;
    };
    const quint64 start = locationOf(locatorAtStartOfDocument());
    const quint64 end = locationOf(locatorAtEndOfDocument());
    // Takes the side opposite to this text: when the text is the list's first document, the
    // medium's position is locator2, otherwise locator1.
    const auto mediaLocator = [index](VKTSynchroListEntry *entry) {
        return index == 0 ? entry->locator2Object() : entry->locator1Object();
    };
    // A place in the medium: a fraction of the stretch between two of its locators.
    struct Span
    {
        double fraction;
        VKTLocatorPtr from;
        VKTLocatorPtr to;
    };
    // Finds the stretch in the text, then names the same stretch by the medium's locators. With
    // timestamps at 100 and 300, position 50 lies between the medium's start and the first entry,
    // and position 150 between the two entries.
    const auto spanAt = [&](quint64 position) -> std::optional<Span> {
        const std::optional<VKTTextEditorRules::SynchronizedScrollPosition> place
            = VKTTextEditorRules::synchronizedScrollPosition(position, positions, start, end);
        if (!place)
            return std::nullopt;
        return Span { place->fraction,
                      place->entryBefore ? mediaLocator(entries.at(*place->entryBefore))
                                         : medium->synchroListLocatorAtStartOfDocument(),
                      place->entryAfter ? mediaLocator(entries.at(*place->entryAfter))
                                        : medium->synchroListLocatorAtEndOfDocument() };
    };
    const std::optional<Span> from = spanAt(selection.location);
    // The end is location plus length, so a selection at 50 of length 100 ends at 150. For a bare
    // caret both spans are the same place.
    const std::optional<Span> to = spanAt(selection.location + selection.length);
    if (!from || !to) {
        Platform::Application::shared().beep();
        return;
    }
    // The ends may lie in different stretches, so each goes with its own fraction and its own pair
    // of locators.
    medium->playFromPosition(from->fraction, from->from, from->to, to->fraction, to->from, to->to);
}

// The receiving side of synchronized scrolling: places the text at a fraction of the way between
// two locators. The last parameter is unused, and the horizontal position stays as it is.
void VKTTextDocumentEditorArea::scrollToPosition(double position, const VKTLocatorPtr &from,
                                                 const VKTLocatorPtr &to, bool)
{
    if (!m_textView || !from || !to)
        return;
    const Platform::Rect first = boundsForLocator(from.get());
    const Platform::Rect second = boundsForLocator(to.get());
    // Linear between the tops of the two bounds: with tops at 200 and 600, a position of 0.25
    // gives 300. No zoom is applied, since scrollToPoint takes page coordinates.
    const double y = first.origin.y + position * (second.origin.y - first.origin.y);
    m_textView->scrollToPoint(Platform::Point { m_textView->viewPortBounds().origin.x, y });
}

void VKTTextDocumentEditorArea::scrollToSynchroListLocator(const VKTLocatorPtr &locator,
                                                           bool animated)
{
    scrollToLocator(locator, animated);
}

// Attaching again to the current controller does nothing, so the editor isn't registered with it
// twice.
void VKTTextDocumentEditorArea::attachToSynchroListController(VKTSynchroListController *controller)
{
    if (!controller || controller == currentSynchroListController().get())
        return;
    // Must come before the new controller is stored, because detachFromSynchroListController
    // ignores a controller that isn't the current one. The local pointer keeps the old controller
    // alive meanwhile.
    if (const auto current = currentSynchroListController())
        detachFromSynchroListController(current.get());
    // The area shares ownership, so the controller must already be held by a shared pointer for
    // shared_from_this to work. It is stored before attaching, so that anything asking during the
    // attach call already finds it.
    setCurrentSynchroListController(controller->shared_from_this());
    controller->attachDocumentEditor(this);
    if (controller->synchroList() != currentSynchroList()) {
        setCurrentSynchroList(controller->synchroList());
        m_updateViewInvocation->schedule();
    }
}

// Acts only for the controller currently attached; a null or outdated one leaves the present
// attachment alone.
void VKTTextDocumentEditorArea::detachFromSynchroListController(
    VKTSynchroListController *controller)
{
    const std::shared_ptr<VKTSynchroListController> current = currentSynchroListController();
    if (!controller || controller != current.get())
        return;
    // current keeps the controller alive until this call is done.
    setCurrentSynchroListController(nullptr);
    controller->detachDocumentEditor(this);
    // Without a list there is nothing to clear and no view update is scheduled. Otherwise the list
    // and its editable state go together, so a list attached later doesn't inherit the old state.
    if (currentSynchroList()) {
        setCurrentSynchroList(nullptr);
        setSynchroListEditable(false);
        m_updateViewInvocation->schedule();
    }
}

// Always supplies a menu, never an empty optional. A timestamp gets only its delete item, an
// overlay or temporary selection gets the quotation items, and the two show items end every menu
// except that of a timestamp.
std::optional<Platform::Menu *> VKTTextDocumentEditorArea::menuForOverlay(VKTTextView *,
                                                                          VKTOverlay *overlay)
{
    // Made for one click and owned by no one: it goes once it has closed (an item's action runs
    // before that).
    auto *menu = new Platform::Menu();
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    if (dynamic_cast<const VKTSynchroListEntryTextOverlay *>(overlay)) {
        menu->addItemWithTitle(tr("Delete"), u"delete:"_s)->setTarget(this);
        return menu;
    }
    if (overlay || hasTemporarySelection()) {
        menu->addItemWithTitle(tr("Create Quotation"), u"newQuotationFromSelection:"_s, u"h"_s);
        menu->addItemWithTitle(tr("Add Coding"), u"assignTags:"_s, u"j"_s);
        menu->addItemWithTitle(tr("Add Last Used Codes"), u"assignTagsAgain:"_s, u"l"_s);
        Platform::MenuItem *inVivo
            = menu->addItemWithTitle(tr("Code In Vivo"), u"assignTagInVivo:"_s, u"V"_s);
        inVivo->setKeyEquivalentModifierMask(
            Platform::ModifierFlags(Platform::ModifierFlag::Command)
            | Platform::ModifierFlag::Shift);
        menu->addItemWithTitle(tr("Delete Quotation"), u"delete:"_s)->setTarget(this);
        menu->addSeparatorItem();
        menu->addItemWithTitle(tr("Copy"), u"copy:"_s)->setTarget(this);
        // Offered whenever a controller is attached, though playSelectedText also needs it to be
        // synchronized and otherwise does nothing.
        if (currentSynchroListController())
            menu->addItemWithTitle(tr("Play"), u"playSelectedText:"_s)->setTarget(this);
        menu->addSeparatorItem();
    }
    menu->addItemWithTitle(tr("Show All Quotations"), u"toggleShowAllQuotations:"_s);
    menu->addItemWithTitle(tr("Show Margin"), u"toggleMargin:"_s);
    return menu;
}

VKTLocationRange
VKTTextDocumentEditorArea::marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                               VKTQuotation *quotation)
{
    const VKTLocatorPtr locator = locatorForQuotation(quotation);
    // Printing uses bounds of its own and no zoom. The null check comes first so that a missing
    // margin, which could equal a missing print margin, takes the screen path.
    if (margin && margin == marginViewForPrint()) {
        const Platform::Rect bounds = boundsForLocatorForPrinting(locator.get());
        return VKTLocationRangeMake(bounds.origin.y, bounds.origin.y + bounds.size.height);
    }
    // The page draws its coordinates at the zoom, and the margin beside it too. The margin lays
    // out every quotation at once: a long page's quotations not measured yet take no room (an
    // empty range) until the rest of the page is measured, which is announced as a new document
    // frame and reloads the margin; waiting for it here held the first screen up for seconds.
    const Platform::Rect bounds = boundsForLocatorMeasuredNow(locator.get());
    // Bounds at 100 with a height of 20 become 150 to 180 at a zoom of 1.5.
    const double zoom = zoomFactor();
    return VKTLocationRangeMake(bounds.origin.y * zoom,
                                (bounds.origin.y + bounds.size.height) * zoom);
}

// Sets only the quotation, unlike didHighlightOverlay; a highlighted timestamp and the controller
// are left as they are.
void VKTTextDocumentEditorArea::marginViewDidHighlightQuotation(VKTMarginView *,
                                                                VKTQuotation *quotation)
{
    setHighlightedQuotation(quotation);
}

void VKTTextDocumentEditorArea::marginViewDidChangeScrollLocation(VKTMarginView *, double location)
{
    // Scrolling the text below can lead back here through textViewViewPortBoundsDidChange and the
    // margin's frame. The flag ends that circle.
    if (m_updatingMarginScrollLocation || !m_textView)
        return;
    // The margin tells after every layout and resize too. Where it only says it stands where
    // the text put it, the text, which the page may have scrolled meanwhile, stays.
    if (std::abs(location - m_marginScrollLocation) < 0.0001)
        return;
    // Recorded before the text scrolls, so that a later report of this same location is recognized
    // as no news.
    m_marginScrollLocation = location;
    {
        // The inner block lowers the flag as soon as the scroll is done, before the check that may
        // realign the margin.
        m_updatingMarginScrollLocation = true;
        const auto done = qScopeGuard([this] { m_updatingMarginScrollLocation = false; });
        // The margin counts in zoomed units and the text in page units, hence the division:
        // location 300 at a zoom of 1.5 scrolls the text to 200.
        m_textView->scrollToPoint(
            Platform::Point { m_textView->viewPortBounds().origin.x, location / zoomFactor() });
    }
    // The text stops at its ends, where the margin, a clip view of another height, may go
    // further: the margin comes back beside the text.
    if (std::abs(m_textView->viewPortBounds().origin.y * zoomFactor() - location) > 0.0001)
        updateMarginViewFrame();
}
