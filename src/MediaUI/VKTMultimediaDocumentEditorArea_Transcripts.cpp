// The media editor's transcripts: the transcripts' menu, the pane of timestamps under the
// picture, joining and leaving a transcript's controller, both directions of synchronised
// scrolling, and the timestamps' marks on the scrubber and their lines in the margin, which
// move a timestamp in time while the transcript is edited.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Library/VKTUpdateSynchroListEntryAction.h"
#include "Media/VKTMultimediaTimeGeometry.h"
#include "Media/VKTMultimediaTranscriptSync.h"
#include "MediaUI/MediaUILogging.h"
#include "MediaUI/VKTMultimediaTimeLabelView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QThread>
#include <QToolButton>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Sync = VKTMultimediaTranscriptSync;

namespace {

// The transcripts' button is this much wider than its title.
constexpr int TranscriptsButtonPadding = 28;
constexpr qint64 TranscriptNameLength = 12;
// The line's frame begins 3 above the snapped coordinate of its time: for a coordinate of 100 it
// reaches from 97 to 102.
constexpr double TimestampLineHeight = 5.0;
// Half of this width, 27.5, is also written out as the label's offset for a collapsed margin; the
// two have to change together.
constexpr double TimestampLabelColumnWidth = 55.0;

// Uses the same context as mediaEditorString in the toolbar's code, so both find the same
// translations.
QString transcriptString(const char *text)
{
    return QCoreApplication::translate("VKTMultimediaDocumentEditorArea_", text);
}

// "number, name" of a document for the transcripts' titles, the name cut to 12 characters.
std::pair<QString, QString> numberAndName(const VKTDocument *document)
{
    // Without a document both parts are empty strings, so the title still gets a value for each of
    // its placeholders.
    if (!document)
        return {};
    return { document->number().toString(),
             VKTAdditions::vkt_stringByTruncatingToLength(document->name(), TranscriptNameLength) };
}

// This document first, then the transcript's other one.
QString transcriptTitle(const char *format, const VKTSynchroList *list, const VKTDocument *own)
{
    const auto [ownNumber, ownName] = numberAndName(own);
    const auto [otherNumber, otherName] = numberAndName(list->otherDocumentForDocument(own));
    // All four values go in with a single call, which replaces the placeholders in one pass. With
    // chained calls, a document name that contains "%3" would itself be taken for a placeholder.
    return transcriptString(format).arg(ownNumber, ownName, otherNumber, otherName);
}

// Keeps two cases apart: a null locator or one that is not a time gives no value, while a time
// whose start is not finite counts as 0 seconds. updateSynchronizedDocumentEditor gives up on the
// first case but goes on with the second.
std::optional<double> startSecondsOf(const VKTLocatorPtr &locator)
{
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
    if (!time)
        return std::nullopt;
    const double seconds = time->timeRange().start().seconds();
    return std::isfinite(seconds) ? std::optional<double>(seconds) : std::optional<double>(0.0);
}

// For callers that need a number in any case: a missing locator counts as the beginning of the
// medium.
double startSecondsOrZero(const VKTLocatorPtr &locator)
{
    return startSecondsOf(locator).value_or(0.0);
}

// Aligns a coordinate with the screen's physical pixels. Mode 0 rounds down, 1 rounds up, any
// other value rounds to the nearest. At a ratio of 2, the value 10.3 is 20.6 pixels: mode 0 gives
// 20 and so 10.0, mode 2 gives 21 and so 10.5. Without a view the ratio is 1.
double snappedTo(double value, const QWidget *view, int mode)
{
    const double ratio = view ? view->devicePixelRatioF() : 1.0;
    const double pixels = value * (ratio > 0 ? ratio : 1.0);
    const double snapped
        = mode == 0 ? std::floor(pixels) : (mode == 1 ? std::ceil(pixels) : std::round(pixels));
    return snapped / (ratio > 0 ? ratio : 1.0);
}

} // namespace

// Ties the selector strings to member functions. The strings have to match, colon included, those
// given to the toolbar's buttons and the menu's items.
void VKTMultimediaDocumentEditorArea::registerTranscriptCommands()
{
    // Wraps a member function as a handler. The handler holds the plain this pointer, so it must
    // not be called after the editor is gone.
    const auto command = [this](void (VKTMultimediaDocumentEditorArea::*member)(QObject *)) {
        return [this, member](QObject *sender) { (this->*member)(sender); };
    };
    addActionHandler(u"switchSynchroList:"_s,
                     command(&VKTMultimediaDocumentEditorArea::switchSynchroList));
    addActionHandler(u"importTranscript:"_s,
                     command(&VKTMultimediaDocumentEditorArea::importTranscript));
    addActionHandler(u"synchroListButtonClicked:"_s,
                     command(&VKTMultimediaDocumentEditorArea::synchroListButtonClicked));
    addActionHandler(u"toggleSynchronizedScrolling:"_s,
                     command(&VKTMultimediaDocumentEditorArea::toggleSynchronizedScrolling));
    addActionHandler(u"toggleEditSynchroList:"_s,
                     command(&VKTMultimediaDocumentEditorArea::toggleEditSynchroList));
}

// --- The transcripts' menu ---

void VKTMultimediaDocumentEditorArea::updateSynchroListsButton()
{
    // Brings the button's title, its menu and the hidden state of the transcript controls into
    // line with the current transcript. It has to run after any change of the current transcript;
    // attaching and detaching both end with it.
    VKTSynchroList *current = currentSynchroList();
    if (QToolButton *button = m_synchroListsButton) {
        const QString title = current
            ? transcriptTitle("Transcript: %1 %2 \u2013 %3 %4", current, document())
            : transcriptString("Transcripts");
        // The button's face is the pull-down's title; its menu holds the choices.
        button->setText(title);
        auto *menu = static_cast<Platform::Menu *>(button->menu());
        // actions() returns a copy of the list, so removing items from the menu does not disturb
        // the loop.
        for (QAction *action : menu->actions()) {
            menu->removeAction(action);
            // An item may rebuild the menu while it is being chosen.
            action->deleteLater();
        }
        for (VKTSynchroList *list : document()->synchroLists()) {
            Platform::MenuItem *item = menu->addItemWithTitle(
                transcriptTitle("%1 %2 \u2013 %3 %4", list, document()), u"switchSynchroList:"_s);
            item->setTarget(this);
            // The item carries the transcript's UUID and not its pointer. The menu can stay as it
            // is while a transcript is deleted; switchSynchroList then fails to find it instead of
            // following a dangling pointer.
            item->setRepresentedObject(QVariant::fromValue(list->UUID()));
            item->setState(list == current ? Platform::ControlState::On
                                           : Platform::ControlState::Off);
        }
        menu->addSeparatorItem();
        Platform::MenuItem *none = menu->addItemWithTitle(
            VKTLocalization::VKTLocalizedString("None", u"None"_s), u"switchSynchroList:"_s);
        // This item gets no represented object, and that is what makes switchSynchroList close the
        // transcript.
        none->setTarget(this);
        none->setState(current ? Platform::ControlState::Off : Platform::ControlState::On);
        menu->addSeparatorItem();
        menu->addItemWithTitle(transcriptString("Import Transcript\u2026"), u"importTranscript:"_s)
            ->setTarget(this);
        // The width is fixed to the title because the title changes with the transcript: a title
        // 150 wide gives a button of 178.
        const QFontMetrics metrics(button->font());
        button->setFixedWidth(metrics.horizontalAdvance(title) + TranscriptsButtonPadding);
    }
    if (m_synchronizedScrollingButton)
        m_synchronizedScrollingButton->setHidden(!current);
    if (m_editSynchroListButton)
        m_editSynchroListButton->setHidden(!current);
    // Adding a timestamp takes more than a current transcript: the transcript also has to be open
    // for editing.
    if (m_addSynchroListEntryButton)
        m_addSynchroListEntryButton->setHidden(!current || !isSynchroListEditable());
    // The item is touched only if its hidden state really differs from the wanted one.
    if (m_synchroListButtonItem && m_synchroListButtonItem->isHidden() != !current)
        m_synchroListButtonItem->setHidden(!current);
}

// Rebuilds the menu only if the document's transcripts differ from those seen at the last call, so
// it can be called often at little cost. A missing document counts as one without transcripts.
void VKTMultimediaDocumentEditorArea::followDocumentSynchroLists()
{
    const QList<VKTSynchroList *> lists
        = document() ? document()->synchroLists() : QList<VKTSynchroList *>();
    if (VKTSameList(lists, m_lastDocumentSynchroLists))
        return;
    m_lastDocumentSynchroLists = lists;
    updateSynchroListsButton();
}

// Handles both kinds of menu item: one with a UUID opens that transcript, one without closes the
// current one.
void VKTMultimediaDocumentEditorArea::switchSynchroList(QObject *sender)
{
    QVariant represented;
    if (auto *action = qobject_cast<Platform::ValidatedAction *>(sender))
        represented = action->representedObject();
    // A sender that is not a ValidatedAction has no represented object to read, so it ends up here
    // as well and closes the transcript.
    if (!represented.isValid()) {
        closeSynchroList();
        return;
    }
    const QUuid uuid = represented.value<QUuid>();
    Platform::ManagedObject *found = nullptr;
    // The attribute is compared as raw bytes, so the UUID is turned into its 16 byte RFC 4122
    // form; its text form would not match. Without a context nothing is looked up, and the call
    // ends in the warning and the beep below.
    if (Platform::ManagedObjectContext *context = document()->managedObjectContext())
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(
            *context, VKTSynchroList::entityName(), VKTSynchroListAttributes::uuidData(),
            QVariant(uuid.toRfc4122()));
    // A transcript that is found but already deleted counts as not found.
    if (auto *list = dynamic_cast<VKTSynchroList *>(found); list && !list->isDeleted()) {
        openSynchroList(list);
        return;
    }
    TAVREL_LOG(lcMediaUI, Warning).noquote()
        << u"Cannot fetch object with ID %1"_s.arg(QString::fromLatin1(uuid.toRfc4122().toHex()));
    Platform::Application::shared().beep();
}

void VKTMultimediaDocumentEditorArea::importTranscript(QObject *sender)
{
    VKTWindowedProjectController *controller = projectController();
    if (!controller || !document())
        return Platform::Application::shared().beep();
    // The new list opens here once the import has landed.
    const QPointer<QObject> guard(this);
    // The callback may run after this editor has been destroyed. It captures the plain this
    // pointer, but uses it only once the guard has shown that the editor still exists.
    controller->importTranscriptForDocument(
        document(), sender, [this, guard](const VKTActionPtr &action) {
            const VKTProjectImportActions::TranscriptSynchroListReader reader
                = VKTProjectImportActions::transcriptSynchroListReader();
            // A null action or an absent reader ends the callback silently; the current transcript
            // stays as it is.
            if (!guard || !action || !reader)
                return;
            if (VKTSynchroList *list = reader(*action))
                openSynchroList(list);
        });
}

// --- The pane and the toggles ---

bool VKTMultimediaDocumentEditorArea::isTranscriptPaneShown() const
{
    // Goes by the split view alone. A pane that has been hidden but kept still sits in
    // m_synchroListEditorArea while this returns false.
    return m_documentSplitView && m_transcriptItem
        && !m_documentSplitView->isItemCollapsed(m_transcriptItem.get());
}

// Shows the current transcript in a newly made pane. Nothing happens without a transcript or
// before the split view and the container exist.
void VKTMultimediaDocumentEditorArea::showTranscriptPane()
{
    VKTSynchroList *list = currentSynchroList();
    if (!list || !m_documentSplitView || !m_transcriptItem || !m_synchroListEditorContainerView)
        return;
    // Discards any earlier pane, including one kept while hidden, so that there is one pane at
    // most and it belongs to the current transcript.
    hideTranscriptPane(true);
    auto *pane = new VKTSynchroListEditorArea(list, projectController());
    pane->setParent(this);
    pane->setDelegate(this);
    // Set before the pane goes into the container, because reports are accepted only from the pane
    // stored here.
    m_synchroListEditorArea = pane;
    m_synchroListEditorContainerView->setChildViewController(pane);
    m_documentSplitView->uncollapseItem(m_transcriptItem.get());
    // The new pane does not know the editor's selection yet and is given it now.
    updateSelectedSynchroListEntries();
}

// Collapses the pane and takes it out of its container. With forget it is also discarded; without
// it the object stays in m_synchroListEditorArea, which attachToSynchroListController reads as a
// transcript that has already been shown and so leaves closed.
void VKTMultimediaDocumentEditorArea::hideTranscriptPane(bool forget)
{
    if (m_documentSplitView && m_transcriptItem
        && !m_documentSplitView->isItemCollapsed(m_transcriptItem.get()))
        m_documentSplitView->collapseItem(m_transcriptItem.get());
    if (m_synchroListEditorContainerView)
        m_synchroListEditorContainerView->setChildViewController(nullptr);
    if (forget && m_synchroListEditorArea) {
        // deleteLater leaves the pane alive until control is back in the event loop, so it is cut
        // off from this editor first. It also allows the call to come from one of the pane's own
        // reports.
        m_synchroListEditorArea->setDelegate(nullptr);
        m_synchroListEditorArea->deleteLater();
        m_synchroListEditorArea = nullptr;
    }
}

void VKTMultimediaDocumentEditorArea::synchroListButtonClicked(QObject *)
{
    if (isTranscriptPaneShown()) {
        // The pane stays for the next showing.
        hideTranscriptPane(false);
        return;
    }
    if (currentSynchroList())
        showTranscriptPane();
}

void VKTMultimediaDocumentEditorArea::toggleSynchronizedScrolling(QObject *)
{
    // The click has already changed the button, so its check mark is the wanted state and is
    // passed on as it is. Without a button the scrolling is switched off.
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->setSynchronized(m_synchronizedScrollingButton
                                    && m_synchronizedScrollingButton->isChecked());
}

void VKTMultimediaDocumentEditorArea::toggleEditSynchroList(QObject *)
{
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    if (!controller)
        return;
    // As above, the check mark is the wanted state. The editable flag is not set here; the
    // controller is asked to begin or end the editing.
    if (m_editSynchroListButton && m_editSynchroListButton->isChecked())
        controller->startEditingOfSynchroList();
    else
        controller->endEditingOfSynchroList();
}

// --- The controller ---

void VKTMultimediaDocumentEditorArea::attachToSynchroListController(
    VKTSynchroListController *controller)
{
    // Joining the current controller again changes nothing, so the pane is not rebuilt and the
    // editor is not attached twice.
    if (!controller || controller == currentSynchroListController().get())
        return;
    // The old controller has to be left before the new one is stored, since detaching acts only on
    // the current controller.
    if (const auto current = currentSynchroListController())
        detachFromSynchroListController(current.get());
    // shared_from_this requires that the controller is already owned by a shared_ptr; otherwise it
    // throws. The controller is made current before it is told of this editor, so calls it makes
    // back during the attaching find it in place.
    setCurrentSynchroListController(controller->shared_from_this());
    controller->attachDocumentEditor(this);
    // Detaching above clears the current transcript, even one that was already set for the new
    // controller. It is therefore taken from the controller again here.
    if (controller->synchroList() != currentSynchroList())
        setCurrentSynchroList(controller->synchroList());
    // The base editor makes the transcript current before it attaches: the pane shows once for
    // the transcript joined either way.
    if (!m_synchroListEditorArea || m_synchroListEditorArea->synchroList() != currentSynchroList())
        showTranscriptPane();
    updateSynchroListsButton();
    m_updateViewInvocation->schedule();
}

void VKTMultimediaDocumentEditorArea::detachFromSynchroListController(
    VKTSynchroListController *controller)
{
    // A null controller or one that is not current is ignored, so a late or repeated call cannot
    // close a transcript joined since.
    const std::shared_ptr<VKTSynchroListController> current = currentSynchroListController();
    if (!controller || controller != current.get())
        return;
    // current keeps the controller alive until this call is done.
    setCurrentSynchroListController(nullptr);
    controller->detachDocumentEditor(this);
    // Leaving the controller also closes the transcript: it is no longer current or editable, and
    // its pane is discarded. If the transcript was already cleared, these steps are left out.
    if (currentSynchroList()) {
        setCurrentSynchroList(nullptr);
        setSynchroListEditable(false);
        hideTranscriptPane(true);
    }
    updateSynchroListsButton();
    m_updateViewInvocation->schedule();
}

// --- The pane's reports ---

void VKTMultimediaDocumentEditorArea::synchroListEditorDidSelectSynchroListEntries(
    VKTSynchroListEditorArea *editor, const QList<VKTSynchroListEntry *> &entries)
{
    // A discarded pane lives on until the event loop deletes it; a report from it, or from any
    // pane but the stored one, is ignored.
    if (!editor || editor != m_synchroListEditorArea)
        return;
    setSelectedSynchroListEntries(entries);
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->selectSynchroListEntries(entries);
    // Several timestamps may be selected, but the medium can stand at one time only, so it goes to
    // the first in the list. An empty selection leaves it where it is.
    if (!entries.isEmpty()) {
        scrollToLocator(locatorForSynchroListEntry(entries.first()), false);
        // The time has to be brought up to date before the next call, which works out the text's
        // place from m_currentTime and not from the timestamp.
        updateTime();
        updateSynchronizedDocumentEditor();
    }
}

void VKTMultimediaDocumentEditorArea::synchroListEditorOpenSynchroListEntry(
    VKTSynchroListEditorArea *editor, VKTSynchroListEntry *entry)
{
    if (!editor || editor != m_synchroListEditorArea)
        return;
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->openSynchroListEntry(entry);
}

void VKTMultimediaDocumentEditorArea::updateSelectedSynchroListEntries()
{
    // The pane is given a selection only if its own differs. A selection that came from the pane
    // is thus not set on it a second time, which could start another round of reports.
    if (m_synchroListEditorArea
        && !VKTSameList(m_synchroListEditorArea->selectedSynchroListEntries(),
                        selectedSynchroListEntries()))
        m_synchroListEditorArea->setSelectedSynchroListEntries(selectedSynchroListEntries());
}

// --- Media to text ---

void VKTMultimediaDocumentEditorArea::updateSynchronizedDocumentEditor()
{
    // Turns the current time into a place relative to the neighbouring timestamps and hands it to
    // the controller, which stands between this editor and the text's. It does nothing unless a
    // transcript is current and synchronised scrolling is on.
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    VKTSynchroList *list = currentSynchroList();
    if (!controller || !controller->isSynchronized() || !list)
        return;
    // starts is filled in step with entries, one value for each, so an index found in the one is
    // valid in the other.
    const QList<VKTSynchroListEntry *> entries = list->entries();
    QList<std::optional<double>> starts;
    starts.reserve(entries.size());
    for (VKTSynchroListEntry *entry : entries) {
        const VKTLocatorPtr locator = locatorForSynchroListEntry(entry);
        // A timestamp without a time in this medium stops the update.
        if (!locator)
            return;
        starts.append(startSecondsOf(locator));
        if (!starts.last())
            return;
    }
    // A time that is not numeric, and so cannot be given in seconds, is treated as the beginning.
    const double seconds = m_currentTime.isNumeric() ? m_currentTime.seconds() : 0.0;
    // The places before the first and after the last timestamp are bounded by the document's start
    // and end, which is why both are passed along.
    const std::optional<Sync::Place> place
        = Sync::placeAtTime(seconds, starts, startSecondsOrZero(locatorAtStartOfDocument()),
                            startSecondsOrZero(locatorAtEndOfDocument()));
    if (!place)
        return;
    // The place names its neighbours by index, and either may be absent: no previous one means
    // before the first timestamp, no next one means after the last.
    VKTSynchroListEntry *previous = place->previous ? entries.at(*place->previous) : nullptr;
    VKTSynchroListEntry *next = place->next ? entries.at(*place->next) : nullptr;
    // The three calls cover a time between two timestamps, after the last, and before the first.
    // The last branch relies on a place having at least one neighbour, as next is passed on
    // without a test.
    if (previous && next)
        controller->documentEditorDidScrollBetweenEntries(this, place->position, previous, next);
    else if (previous)
        controller->documentEditorDidScrollBetweenEntryAndEndOfDocument(this, place->position,
                                                                        previous);
    else
        controller->documentEditorDidScrollBetweenBeginningOfDocumentAndEntry(this, place->position,
                                                                              next);
    // The timestamp just passed counts as current, or the first one ahead if none has been passed.
    // Between timestamps at 10 and 20 seconds, a time of 14 makes the one at 10 current.
    VKTSynchroListEntry *current = previous ? previous : next;
    // A selection that already holds the current timestamp is left alone, so a selection of
    // several is not cut down to one while the medium plays.
    if (!selectedSynchroListEntries().contains(current))
        setSelectedSynchroListEntries({ current });
    updateSelectedSynchroListEntries();
}

// --- Text to media ---

void VKTMultimediaDocumentEditorArea::selectWithLocator(const VKTLocatorPtr &locator)
{
    scrollToLocator(locator, false);
}

void VKTMultimediaDocumentEditorArea::scrollToPosition(double position, const VKTLocatorPtr &from,
                                                       const VKTLocatorPtr &to, bool animated)
{
    // The counterpart of updateSynchronizedDocumentEditor: a position between two locators becomes
    // a time in this medium. A locator that is null or has no time counts as 0 seconds.
    const double seconds
        = Sync::timeBetween(position, startSecondsOrZero(from), startSecondsOrZero(to));
    // The target is a single moment, so the range has no duration.
    const Platform::MediaTime time = VKTMultimediaTimeGeometry::timeWithSeconds(seconds);
    scrollToLocator(std::make_shared<VKTTimeLocator>(
                        Platform::MediaTimeRange(time, Platform::MediaTime::zero())),
                    animated);
    // The text is not updated from here; the scroll came from that side and would otherwise be
    // sent back to it.
    updateTime();
}

void VKTMultimediaDocumentEditorArea::playFromPosition(
    double startPosition, const VKTLocatorPtr &startFrom, const VKTLocatorPtr &startTo,
    double endPosition, const VKTLocatorPtr &endFrom, const VKTLocatorPtr &endTo)
{
    // Both ends are worked out on their own, as each may lie between a different pair of
    // timestamps.
    const double first = Sync::timeBetween(startPosition, startSecondsOrZero(startFrom),
                                           startSecondsOrZero(startTo));
    const double second
        = Sync::timeBetween(endPosition, startSecondsOrZero(endFrom), startSecondsOrZero(endTo));
    // Timestamps need not give the ends in order, so the smaller time becomes the start: 42 and 30
    // seconds play as 30 to 42.
    playWithLocator(std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange::fromTimeToTime(
        VKTMultimediaTimeGeometry::timeWithSeconds(std::min(first, second)),
        VKTMultimediaTimeGeometry::timeWithSeconds(std::max(first, second)))));
}

// --- Timestamp marks ---

namespace {

// The scrubber and the margin both ask here, so a timestamp is emphasised in both or in neither.
bool isEmphasized(VKTSynchroListEntry *entry, const QList<VKTSynchroListEntry *> &selected,
                  VKTSynchroListEntry *highlighted)
{
    return selected.contains(entry) || entry == highlighted;
}

// Deletes the views whose timestamp is not in kept, and their places in the map. The keys are
// compared as pointers and not followed, so a timestamp that no longer exists does no harm here.
template<typename Views>
void removeViewsNotIn(Views &views, const QSet<VKTSynchroListEntry *> &kept)
{
    for (auto it = views.begin(); it != views.end();) {
        if (!kept.contains(it.key())) {
            // The pointer is null if the view has already gone with its parent; deleting null does
            // nothing.
            delete it.value().data();
            it = views.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

void VKTMultimediaDocumentEditorArea::updateViewsForSynchroListEntriesinScrubber()
{
    // Outside editing nothing is added to this set, so the clean-up below removes all the marks.
    QSet<VKTSynchroListEntry *> kept;
    VKTSynchroList *list = currentSynchroList();
    if (list && isSynchroListEditable()) {
        for (VKTSynchroListEntry *entry : list->entries()) {
            updateViewForSynchroListEntryInScrubber(entry);
            kept.insert(entry);
        }
    }
    removeViewsNotIn(m_scrubberSynchroListEntryViews, kept);
}

void VKTMultimediaDocumentEditorArea::updateViewForSynchroListEntryInScrubber(
    VKTSynchroListEntry *entry)
{
    const VKTLocatorPtr locator = locatorForSynchroListEntry(entry);
    if (!locator || !m_scrubberQuotationContainerView)
        return;
    // Only the horizontal place is taken from this rectangle. The mark is one unit wide and leaves
    // 5 free above and below: in a container 40 high it is 30 high, in one of 8 the height stops
    // at 0.
    Platform::Rect rect = rectForLocatorInScrubber(locator);
    rect.origin.x = snappedTo(rect.origin.x, view(), 0);
    rect.origin.y = 5.0;
    rect.size.width = 1.0;
    rect.size.height = std::max(0.0, m_scrubberQuotationContainerView->bounds().height() - 10.0);
    const QColor fill
        = isEmphasized(entry, selectedSynchroListEntries(), highlightedSynchroListEntry())
        ? VKTInterfaceColor::synchroListEntryOverlayHighlightedFill()
        : VKTInterfaceColor::synchroListEntryOverlayFill();
    // For a timestamp without a mark this adds a null pointer to the map, which is filled at the
    // end. A mark destroyed in the meantime also reads as null and is made again.
    QPointer<Platform::View> &mark = m_scrubberSynchroListEntryViews[entry];
    // The cast has no test and relies on the marks being made as WZView below.
    if (auto *existing = static_cast<WZView *>(mark.data())) {
        if (existing->frame() != rect)
            existing->setFrame(rect);
        if (existing->backgroundColor() != fill)
            existing->setBackgroundColor(fill);
        return;
    }
    auto *made = new WZView(rect, m_scrubberQuotationContainerView);
    made->setObjectName(u"mediaScrubberTimestampMark"_s);
    made->setBackgroundColor(fill);
    // Clicks and drags pass through the mark to the scrubber, so it does not get in the way of
    // moving through the medium.
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a widget that is already visible stays hidden until it is shown.
    made->show();
    mark = made;
}

void VKTMultimediaDocumentEditorArea::updateViewsForSynchroListEntriesinMargin()
{
    // Lines and labels are kept apart because a label belongs only to a selected or highlighted
    // timestamp. When the emphasis goes, the label is removed and the line stays.
    QSet<VKTSynchroListEntry *> lines;
    QSet<VKTSynchroListEntry *> labels;
    VKTSynchroList *list = currentSynchroList();
    if (list && isSynchroListEditable() && marginView()) {
        const QList<VKTSynchroListEntry *> selected = selectedSynchroListEntries();
        VKTSynchroListEntry *highlighted = highlightedSynchroListEntry();
        for (VKTSynchroListEntry *entry : list->entries()) {
            updateViewForSynchroListEntryInMargin(entry);
            lines.insert(entry);
            if (isEmphasized(entry, selected, highlighted))
                labels.insert(entry);
        }
    }
    removeViewsNotIn(m_marginSynchroListEntryViews, lines);
    removeViewsNotIn(m_marginSynchroListEntryLabelViews, labels);
}

void VKTMultimediaDocumentEditorArea::updateViewForSynchroListEntryInMargin(
    VKTSynchroListEntry *entry)
{
    const VKTLocatorPtr locator = locatorForSynchroListEntry(entry);
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
    VKTMarginView *margin = marginView();
    // Without a time or one of the views nothing is placed; a line that exists already stays as it
    // was.
    if (!time || !margin || !view() || !m_mainView)
        return;
    const Platform::MediaTime start = time->timeRange().start();
    const bool emphasized
        = isEmphasized(entry, selectedSynchroListEntries(), highlightedSynchroListEntry());
    const QColor colour = emphasized ? VKTInterfaceColor::synchroListEntryOverlayHighlightedBorder()
                                     : VKTInterfaceColor::synchroListEntryOverlayBorder();
    // Rounded to the nearest pixel and then moved up by 3, so that the line's frame lies around
    // the time: 100.4 at a ratio of 1 becomes 100, and the frame starts at 97.
    const double y = snappedTo(marginCoordinateForTime(start), view(), 2) - 3.0;
    // The collapsed state decides, whatever width the margin's frame still has.
    const double marginWidth = isMarginCollapsed() ? 0.0 : margin->frame().width();
    // The line starts RulerWidth before the right edge of the main view and runs across the ruler
    // and the margin. The point is converted because the line is a child of the editor's view, not
    // of the main view.
    const double x
        = view()
              ->convertPointFromView(Platform::Point(m_mainView->bounds().width() - RulerWidth, 0),
                                     m_mainView)
              .x;
    const Platform::Rect frame(x, y, RulerWidth + marginWidth + 1.0, TimestampLineHeight);
    QPointer<VKTMultimediaResizingHandleView> &line = m_marginSynchroListEntryViews[entry];
    // An existing line is moved and recoloured, not replaced, so a line that is being dragged
    // outlives the updates its own movement brings about.
    if (line) {
        if (line->frame() != frame)
            line->setFrame(frame);
        if (line->color() != colour)
            line->setColor(colour);
    } else {
        auto *made = new VKTMultimediaResizingHandleView(frame, view());
        made->setObjectName(u"mediaMarginTimestampLine"_s);
        made->setColor(colour);
        made->setHighlightColor(VKTInterfaceColor::synchroListEntryOverlayHighlightedBorder());
        // Sends the line's drags to this editor; synchroListEntryForHandle then tells which
        // timestamp the line stands for.
        made->setDelegate(this);
        made->show();
        made->raise();
        line = made;
    }
    // A label left from an earlier emphasis is not removed here but by
    // updateViewsForSynchroListEntriesinMargin, once all the timestamps are done.
    if (!emphasized)
        return;
    QPointer<VKTMultimediaTimeLabelView> &label = m_marginSynchroListEntryLabelViews[entry];
    if (!label) {
        auto *made = new VKTMultimediaTimeLabelView(view());
        made->setObjectName(u"mediaMarginTimestampLabel"_s);
        made->setBorderColor(colour);
        made->show();
        made->raise();
        label = made;
    }
    label->setBorderColor(colour);
    // The label's column is centred in the margin: for a margin 155 wide it starts 50 after the
    // ruler. If the margin is collapsed it starts 27.5 before the ruler's right end, so half the
    // column lies on either side of it.
    const double labelX = snappedTo(
        line->frame().origin.x + RulerWidth
            + (marginWidth > 0 ? (marginWidth - TimestampLabelColumnWidth) * 0.5 : -27.5),
        view(), 0);
    // Near the bottom the label is held back so that half its height still fits: in a view 400
    // high with a label of 15, the limit is 392, even for a line whose y is 395.
    const double labelY = std::min(view()->bounds().height() - std::ceil(label->height() / 2.0),
                                   line->frame().origin.y + 2.0);
    label->setTime(start);
    label->setPosition(Platform::Point(labelX, labelY));
}

Platform::View *
VKTMultimediaDocumentEditorArea::scrubberViewForSynchroListEntry(VKTSynchroListEntry *entry) const
{
    // value() returns null for an unknown timestamp without adding it to the map, which the index
    // operator would do.
    return m_scrubberSynchroListEntryViews.value(entry).data();
}

VKTMultimediaResizingHandleView *
VKTMultimediaDocumentEditorArea::marginViewForSynchroListEntry(VKTSynchroListEntry *entry) const
{
    return m_marginSynchroListEntryViews.value(entry).data();
}

VKTMultimediaTimeLabelView *VKTMultimediaDocumentEditorArea::marginLabelViewForSynchroListEntry(
    VKTSynchroListEntry *entry) const
{
    return m_marginSynchroListEntryLabelViews.value(entry).data();
}

VKTSynchroListEntry *VKTMultimediaDocumentEditorArea::synchroListEntryForHandle(
    const VKTMultimediaResizingHandleView *handle) const
{
    VKTSynchroList *list = currentSynchroList();
    // A null handle has to be refused here: a timestamp without a line also yields null below and
    // would be taken for a match.
    if (!list || !handle)
        return nullptr;
    for (VKTSynchroListEntry *entry : list->entries()) {
        if (m_marginSynchroListEntryViews.value(entry).data() == handle)
            return entry;
    }
    return nullptr;
}

// --- Moving a timestamp ---

bool VKTMultimediaDocumentEditorArea::timestampHandleCanMoveToPosition(
    VKTSynchroListEntry *entry, double position, double *furthestLegalPosition)
{
    VKTMarginView *margin = marginView();
    VKTSynchroList *list = currentSynchroList();
    // Without a margin or a transcript there are no neighbours to keep to, so the move is allowed.
    if (!margin || !list)
        return true;
    // The position is counted from the opposite edge to the one the time lookup uses: in a margin
    // 600 high, position 150 becomes offset 450.
    const Platform::MediaTime t = timeAtOffsetInMargin(margin->frame().height() - position);
    const QList<VKTSynchroListEntry *> entries = list->entries();
    // A timestamp that is not in the list gives -1, and both neighbour tests below are then left
    // out.
    const qsizetype i = entries.indexOf(entry);
    // A timestamp stays strictly between its neighbours' times.
    if (i > 0) {
        const VKTLocatorPtr previous = locatorForSynchroListEntry(entries.at(i - 1));
        // With the previous timestamp at 10 seconds, a move to exactly 10 is refused and one to
        // 10.1 passes this test. A neighbour without a time sets no limit. The caller may pass
        // null if it does not want the position.
        if (const auto *time = dynamic_cast<const VKTTimeLocator *>(previous.get());
            time && !(t > time->timeRange().start())) {
            if (furthestLegalPosition)
                *furthestLegalPosition = marginCoordinateForTime(time->timeRange().start());
            return false;
        }
    }
    if (i >= 0 && i + 1 < entries.size()) {
        const VKTLocatorPtr next = locatorForSynchroListEntry(entries.at(i + 1));
        if (const auto *time = dynamic_cast<const VKTTimeLocator *>(next.get());
            time && !(t < time->timeRange().start())) {
            if (furthestLegalPosition)
                *furthestLegalPosition = marginCoordinateForTime(time->timeRange().start());
            return false;
        }
    }
    // The neighbours allow the move; the last word is with the general check for handles, which is
    // asked without a handle.
    return resizingHandleCanMoveToPosition(nullptr, position, furthestLegalPosition);
}

void VKTMultimediaDocumentEditorArea::timestampHandleDidMove(
    VKTSynchroListEntry *entry, VKTMultimediaResizingHandleView *handle, double position)
{
    VKTMarginView *margin = marginView();
    if (!margin || !handle)
        return;
    if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr)
        window->makeFirstResponder(m_mainView);
    // The position is in the coordinates of the handle's parent, while the time is worked out in
    // the margin's, so it has to be converted first.
    const auto *parent = qobject_cast<Platform::View *>(handle->parentWidget());
    const double marginY = margin->convertPointFromView(Platform::Point(0, position), parent).y;
    const Platform::MediaTime t = clampedTimeAtMarginY(marginY);
    const Platform::MediaTimeRange range(t, Platform::MediaTime::zero());
    // The dragged timestamp becomes the whole selection, which also emphasises it and so gives it
    // a time label.
    setSelectedSynchroListEntries({ entry });
    setSelectedQuotations({});
    setSelectedQuotationAssociations({});
    // During the drag the new time is held only in m_editTimeRange and the shadow locator. The
    // timestamp itself is not changed until timestampHandleDidEndResizing.
    if (range.isValid() && t.isValid()) {
        m_editTimeRange = range;
        setShadowLocatorForSynchroListEntry(std::make_shared<VKTTimeLocator>(range), entry);
    }
    showFramePreviewBesideHandle(handle, t);
    // Has to follow the setting of the shadow locator, so that the margin can take the new time
    // into account.
    margin->reloadLocations();
    updateEditLabels();
    hideInlineVideoPreview();
}

void VKTMultimediaDocumentEditorArea::timestampHandleDidEndResizing(VKTSynchroListEntry *entry)
{
    // The range is copied and reset before the action runs, so nothing of this drag is left for
    // the next one. Ending without a move then finds an invalid range, and the timestamp is not
    // changed.
    const Platform::MediaTimeRange range = m_editTimeRange;
    m_editTimeRange = Platform::MediaTimeRange::invalid();
    VKTSynchroList *list = entry ? entry->synchroList() : nullptr;
    if (list && range.isValid() && range.start().isValid()) {
        const VKTLocatorPtr moved = std::make_shared<VKTTimeLocator>(range);
        // A timestamp holds one locator per document, in the order of the transcript's documents.
        // Only this medium's side is replaced: if it is the second document, the action gets the
        // old first locator and the moved second one.
        const qsizetype index = list->documents().indexOf(document());
        VKTLocatorPtr first = entry->locator1Object();
        VKTLocatorPtr second = entry->locator2Object();
        if (index == 0)
            first = moved;
        else if (index == 1)
            second = moved;
        // The pipeline reports a refusal; the shadow goes in any case.
        if (first && second)
            VKTActions::performAction(
                this, std::make_shared<VKTUpdateSynchroListEntryAction>(entry, first, second));
    }
    removeShadowLocators();
    if (m_previewWindow) {
        // The preview window is only hidden, so it can serve the next drag.
        m_previewWindow->setAudioPreviewMode(0);
        m_previewWindow->hide();
    }
    hideInlineVideoPreview();
    // Reloaded once the shadow locators are gone, so the margin goes back to the stored times: the
    // new one if the action went through, the old one if it was refused.
    if (VKTMarginView *margin = marginView())
        margin->reloadLocations();
    m_updateViewInvocation->schedule();
}
