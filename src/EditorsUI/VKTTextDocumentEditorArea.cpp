/*
 * Shows a text document beside its margin and keeps the two, the overlays and the find matches in
 * step. make() checks the document and obtains its lookup table; loadView() builds the views and
 * starts reloadText(), whose callback finishes the load and releases waiting blocks and keys.
 * Changes of quotations or timestamps schedule updateView(), which rebuilds the overlay list from
 * existing overlay objects and then hands selection and highlight to text and margin. The lookup
 * table links HTML, natural and code unit ranges, so finding, locators and overlays depend on it.
 * Flags named m_updating… stop a change from coming back to the view that caused it.
 */
#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "Areas/NSView+VKTIdentifier.h"
#include "Common/VKTInterfaceColor.h"
#include "Editors/VKTTextEditorRules.h"
#include "Editors/VKTTextLookupTableLoader.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/VKTRichTextEdit.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// This string is the key in saved window state: with another one, states saved earlier would no
// longer restore the setting.
const QString ShowOnlySelectedQuotationsKey = u"ShowOnlySelectedQuotations"_s;

// Builds a loader for a single use. Both callers load the table in the same statement, so the
// loader and the bare controller pointer in its save function are not kept beyond the call.
VKTTextLookupTableLoader loaderFor(VKTDocument *document,
                                   VKTWindowedProjectController *projectController)
{
    // The document's context is the project's main context.
    std::shared_ptr<Platform::ManagedObjectContext> context
        = document->managedObjectContext()->weak_from_this().lock();
    VKTTextLookupTableLoader::Stores stores;
    stores.project = document->project();
    stores.projectContext = context;
    // The library's context is looked up from the project's, so the context above has to be
    // resolved first.
    stores.libraryContext = VKTModel::libraryManagedObjectContext(context.get());
    // The rebuilt table reaches the project's working copy; the user's own Save stays theirs.
    if (projectController->project()) {
        // Without a project in the controller no save function is set at all.
        stores.save = [projectController](Platform::Error *error) {
            return projectController->autosave(error);
        };
    }
    return VKTTextLookupTableLoader(std::move(stores));
}

// Read at each load, so a changed preference takes effect at the next reload without reopening the
// editor.
bool recreateAllowed()
{
    return Platform::UserDefaults::standardUserDefaults().boolForKey(
        VKTRecreateMissingTextLookupTablesUserDefaultsKey);
}

} // namespace

const Platform::ObjectClass &VKTTextDocumentEditorArea::staticObjectClass()
{
    // A function-local static: built at the first call and shared by the later ones.
    static const auto info
        = Platform::ObjectClass::Builder<VKTTextDocumentEditorArea>(u"VKTTextDocumentEditorArea"_s)
              .build();
    return info;
}

// Refuses a document before any editor exists, so a caller gets either an editor with a usable
// table or null. For a document of the wrong type the error is set here; for a missing table the
// loader receives the error pointer.
VKTTextDocumentEditorArea *VKTTextDocumentEditorArea::make(
    VKTDocument *document, VKTWindowedProjectController *projectController, Platform::Error *error)
{
    if (!VKTTextLookupTableLoader::isQHTML2Document(document)) {
        if (error)
            *error = VKTTextLookupTableLoader::unableToOpenDocumentError();
        return nullptr;
    }
    auto table = loaderFor(document, projectController)
                     .loadTextLookupTable(document, recreateAllowed(), error);
    if (!table)
        return nullptr;
    auto *editor = new VKTTextDocumentEditorArea(document, projectController);
    // Kept for the first reloadText(), which would otherwise load the same table a second time.
    editor->m_initialTextLookupTable = std::move(table);
    return editor;
}

VKTTextDocumentEditorArea::VKTTextDocumentEditorArea(
    VKTDocument *document, VKTWindowedProjectController *projectController)
    : VKTDocumentEditorArea(document, projectController)
{
    // The blocks below are held by invocations that may fire later, so they capture this guarded
    // pointer and do nothing once the editor is gone.
    QPointer<VKTTextDocumentEditorArea> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTTextDocumentEditorArea.updateView"_s);
    m_reloadTextInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->reloadText();
        },
        u"VKTTextDocumentEditorArea.reloadText"_s);
    // The flag marks the margin's reload as coming from here while it runs. The margin is asked
    // for when the block runs, not now, because no view exists during construction.
    m_reloadLocationsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (!self || !self->marginView())
                return;
            self->m_updatingMarginLocations = true;
            self->marginView()->reloadLocations();
            self->m_updatingMarginLocations = false;
        },
        u"VKTTextDocumentEditorArea.marginView.reloadLocations"_s);

    // Every change of what the overlays show asks for one update.
    const auto scheduleUpdate = [self] {
        // Scheduled, not run at once: a command that changes several of these properties would
        // otherwise rebuild the overlays after each signal.
        if (self)
            self->m_updateViewInvocation->schedule();
    };
    // An undo or redo of a save (or a change elsewhere) gives the document another medium.
    connect(this, &VKTDocumentEditorArea::documentContextDidChange, this, [self] {
        if (self)
            self->reloadIfMediumChanged();
    });
    for (auto signal : { &VKTDocumentEditorArea::currentQuotationsChanged,
                         &VKTDocumentEditorArea::selectedQuotationsChanged,
                         &VKTDocumentEditorArea::highlightedQuotationChanged,
                         &VKTDocumentEditorArea::selectedQuotationAssociationsChanged,
                         &VKTDocumentEditorArea::currentSynchroListChanged,
                         &VKTDocumentEditorArea::synchroListEditableChanged,
                         &VKTDocumentEditorArea::selectedSynchroListEntriesChanged,
                         &VKTDocumentEditorArea::highlightedSynchroListEntryChanged,
                         &VKTDocumentEditorArea::documentContextDidChange })
        connect(this, signal, this, scheduleUpdate);
    // Each handler has its own copy of the selector, by which undoOrRedo() tells the two commands
    // apart.
    for (const QString &selector : { u"undo:"_s, u"redo:"_s }) {
        addActionHandler(selector,
                         [this, selector](QObject *sender) { undoOrRedo(selector, sender); });
    }
    registerTextCommands();
    // The transcripts pull-down follows the transcript, its edit mode and the document's lists.
    for (auto signal : { &VKTDocumentEditorArea::currentSynchroListChanged,
                         &VKTDocumentEditorArea::synchroListEditableChanged,
                         &VKTDocumentEditorArea::documentContextDidChange })
        connect(this, signal, this, [self] {
            if (self)
                self->updateSynchroListsButton();
        });
    // A label chosen in the margin ends the passage selected in the text.
    connect(this, &VKTDocumentEditorArea::selectedQuotationAssociationsChanged, this, [self] {
        // Clearing the labels leaves the text selection alone, because an empty list fails the
        // last condition. Without a temporary selection the caret is not touched either.
        if (self && self->m_textView && self->hasTemporarySelection()
            && !self->selectedQuotationAssociations().isEmpty())
            self->m_textView->setSelectedRange(VKTNaturalRangeMakeNone());
    });
}

// Cuts the ties that lead back to this object before its members go: delegates first, then the
// synchro list's editors, then pending invocations. Views may still be alive after this body, and
// a delegate call from one of them would reach a half-destroyed editor.
VKTTextDocumentEditorArea::~VKTTextDocumentEditorArea()
{
    removeEditingObservations();
    removeToolbarItems();
    if (m_findPanel)
        m_findPanel->setDelegate(nullptr);
    // The action bar hands the views of its items back instead of deleting them.
    for (const QPointer<QWidget> &widget : std::exchange(m_actionBarViews, {}))
        delete widget.data();
    // Undoes the three roles given to the text view in loadDocumentViewForScreenWithFrame().
    if (m_textView) {
        m_textView->setDelegate(nullptr);
        m_textView->setOverlayDelegate(nullptr);
        m_textView->setOverlayDataSource(nullptr);
    }
    // Keys that waited for a text that never came begin no edit any more.
    m_loadingInputHold.reset();
    // The local shared pointer keeps the controller alive while the editors let go of it one after
    // another.
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->detachAllEditors();
    if (m_activeObservation)
        m_activeObservation->cancel();
    // The blocks guard themselves with a QPointer, but that is cleared late in destruction, so
    // they are cancelled here as well.
    m_updateViewInvocation->cancel();
    m_reloadTextInvocation->cancel();
    m_reloadLocationsInvocation->cancel();
}

std::shared_ptr<VKTHTMLLookupTable> VKTTextDocumentEditorArea::lookupTable() const
{
    // Null until the text view exists, so callers must allow for a missing table.
    return m_textView ? m_textView->lookupTable() : nullptr;
}

// Takes the new value, brings the button into line and asks for an update of the overlays. Setting
// the present value again does nothing, so neither the restorable state nor the view is disturbed.
void VKTTextDocumentEditorArea::setShowOnlySelectedQuotations(bool value)
{
    if (value == m_showOnlySelectedQuotations)
        return;
    m_showOnlySelectedQuotations = value;
    // The button shows the opposite of the value, so being equal means it is out of date. With
    // value true, a checked button is wrong and gets unchecked; one already unchecked is left as
    // it is.
    if (m_showOnlySelectedQuotationsButton
        && m_showOnlySelectedQuotationsButton->isChecked() == value) {
        // Without the blocker, correcting the button would send its toggle signal as if the user
        // had clicked it.
        const QSignalBlocker blocker(m_showOnlySelectedQuotationsButton);
        m_showOnlySelectedQuotationsButton->setChecked(!value);
    }
    markRestorableStateInvalid();
    m_updateViewInvocation->schedule();
}

Platform::View *
VKTTextDocumentEditorArea::loadDocumentViewForScreenWithFrame(const Platform::Rect &frame)
{
    auto *textView = new VKTTextView(frame);
    m_textView = textView;
    // Each load leaves some room above the first line.
    textView->textWebView()->setShouldAddMarginTopWhitespaceOnLoad(true);
    // The page scrolls itself: its web view is the text's scroll view.
    VKTIdentifier::vkt_setIdentifier(textView->textWebView(), u"VKTDocumentEditor"_s);
    // This editor answers for text, overlay events and overlay data alike; the destructor must
    // take back all three.
    textView->setDelegate(this);
    textView->setOverlayDelegate(this);
    textView->setOverlayDataSource(this);
    return textView;
}

// The text grows downwards from the top of the page, and so must the margin's content: a short
// text in a tall margin otherwise hangs its labels from the margin's bottom.
VKTMarginView *
VKTTextDocumentEditorArea::loadMarginViewForScreenWithFrame(const Platform::Rect &frame)
{
    VKTMarginView *margin = VKTDocumentEditorArea::loadMarginViewForScreenWithFrame(frame);
    margin->setFlipped(true);
    // The margin follows the text's scrolling, and the text the margin's: one vertical scroll
    // bar stands beside the two, the text's. The margin still scrolls under the wheel.
    if (Platform::ScrollView *scroll = margin->scrollView())
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return margin;
}

// Builds from the inside out: the base class's views, the bars above, the toolbar, and then the
// load. The order matters because each step uses widgets that an earlier one made.
void VKTTextDocumentEditorArea::loadView()
{
    VKTDocumentEditorArea::loadView();
    loadTopBars();
    // The formatting bar fills its place above the text, which shows it in edit mode.
    auto *bar = new VKTTextActionBar(
        Platform::Rect(0, 0, view()->bounds().width(), VKTTextActionBarHeight), false,
        m_textActionBarContainer);
    bar->setBackgroundColor(Qt::white);
    auto *barLayout = new QVBoxLayout(m_textActionBarContainer);
    // No margins and no spacing, so the bar fills its container exactly and its fixed height is
    // the height shown.
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(bar);
    m_textActionBar = bar;
    if (m_textView)
        m_textView->setTextActionBar(bar);
    loadActionBar();
    installPlaybackKey();
    configureToolbar(VKTConstants::isTextEditingEnabled());
    // Spinning, though hidden, while the first load runs.
    if (VKTPlaceholderView *placeholder = placeholderView()) {
        placeholder->setProgressIndeterminate(true);
        placeholder->setShowProgress(true);
    }
    // Comes last, since the load needs the text view and its callbacks reach for the placeholder
    // and the margin.
    reloadText();
}

// Called with true when the content cannot be shown and with false when a load has succeeded;
// either way the spinner started in loadView() ends. False also clears image and text, so that no
// old message remains in the hidden view.
void VKTTextDocumentEditorArea::setPlaceholderProblem(bool problem)
{
    VKTPlaceholderView *placeholder = placeholderView();
    if (!placeholder)
        return;
    placeholder->setShowProgress(false);
    placeholder->setProgressIndeterminate(false);
    QPixmap image;
    if (problem) {
        const QString path = Platform::Bundle::mainBundle().pathForResource(
            u"Icons/VKTLoadProblemPlaceholderTemplate"_s, u"svg"_s);
        // With no icon found the pixmap stays null and the message appears alone.
        if (!path.isEmpty())
            image = QIcon(path).pixmap(QSize(64, 64));
    }
    placeholder->setImage(image);
    placeholder->setString(problem ? QCoreApplication::translate("VKTTextDocumentEditorArea",
                                                                 "Could not load document.")
                                   : QString());
    placeholder->setVisible(problem);
}

// Load and installation may finish in either order. Whichever comes second does the work that
// needs both: this method if the text is already there, otherwise the callback in reloadText() and
// postProcessLoad().
void VKTTextDocumentEditorArea::viewDidInstall()
{
    VKTDocumentEditorArea::viewDidInstall();
    if (m_loadedText) {
        switchToEditModeIfNew();
        m_updateViewInvocation->schedule();
        updateMarginViewFrame();
    }
    QPointer<VKTTextDocumentEditorArea> self(this);
    m_activeObservation = WZBlockObservation::observationWithObject(
        this, u"active"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self)
                self->ensureFirstResponder();
        });
    updateMarginButton();
    // Covers an area that is active already when it is installed; the observation above handles
    // later changes.
    ensureFirstResponder();
}

void VKTTextDocumentEditorArea::viewWillUninstall()
{
    VKTDocumentEditorArea::viewWillUninstall();
    // Leaving the window ends the edit mode. A pending edit is saved first, as when the text
    // gives up the focus. One that cannot be saved now stays open, in edit mode, for the next
    // occasion (closing the window or the project asks about it): nothing typed is lost, and
    // the text can still be changed or the edit discarded.
    if (m_edited)
        VKTEditorHost::commitEditing();
    // The flag is read a second time because the commit may have failed, in which case edit mode
    // must stay.
    if (contentEditable() && !m_edited)
        setContentEditable(false);
    // A new observation is made at the next installation, so this one must not remain beside it.
    if (m_activeObservation) {
        m_activeObservation->cancel();
        m_activeObservation.reset();
    }
    // A pending reload of the text stays.
    m_updateViewInvocation->cancel();
    m_reloadLocationsInvocation->cancel();
}

// Gives the text the keyboard unless the focus already lies within this area, so a field of this
// editor that is being typed in keeps it.
void VKTTextDocumentEditorArea::ensureFirstResponder()
{
    if (!isActive() || !m_textView)
        return;
    auto *window = qobject_cast<Platform::Window *>(m_textView->window());
    if (!window)
        return;
    // Climbs from the focused responder to the nearest area around it. If that is this one, the
    // focus stays; if it is another, or the chain ends without any, the text takes the focus.
    for (Platform::Responder *responder = window->firstResponder(); responder;
         responder = responder->nextResponder()) {
        if (auto *area = dynamic_cast<VKTArea *>(responder)) {
            if (area == this)
                return;
            break;
        }
    }
    window->makeFirstResponder(m_textView);
}

// Checks medium, table, content type, address and file in turn, then starts a load that ends in
// one of two callbacks. The checks come before any loading flag is set, so a reload that fails one
// of them leaves the text shown so far and its state in place.
void VKTTextDocumentEditorArea::reloadText()
{
    VKTMedium *medium = document()->medium();
    if (!medium) {
        TAVREL_LOG(lcEditorsUI, Warning) << "Could not reload text, because no medium is given.";
        return;
    }
    // The table from make() serves until a load has succeeded; after that each reload asks the
    // loader again, since the medium may have changed.
    std::shared_ptr<VKTHTMLLookupTable> table = m_initialTextLookupTable;
    if (!table) {
        Platform::Error error;
        table = loaderFor(document(), projectController())
                    .loadTextLookupTable(document(), recreateAllowed(), &error);
        if (!table) {
            TAVREL_LOG(lcEditorsUI, Warning).noquote()
                << u"Unable to load lookup table: %1"_s.arg(error.debugDescription());
            return;
        }
    }
    // A medium without a handle and a handle without main content are treated like content of the
    // wrong type.
    VKTContentHandle *handle = medium->contentHandle();
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (!content || content->type() != VKTUTTypeQHTML2) {
        TAVREL_LOG(lcEditorsUI, Warning).noquote()
            << u"Could not reload text, because content is not QHTML2: %1"_s.arg(
                   content ? content->type() : QString());
        setPlaceholderProblem(true);
        return;
    }
    const QUrl url = content->currentURL();
    if (url.isEmpty()) {
        TAVREL_LOG(lcEditorsUI, Warning) << "Could not reload text, because no URL is given.";
        return;
    }
    // Opened just to learn whether it can be read, which gives a clear message in the log; the web
    // view reads the file by itself.
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        TAVREL_LOG(lcEditorsUI, Warning).noquote()
            << u"Error occurred: %1"_s.arg(file.errorString());
        return;
    }
    file.close();
    m_currentRequest = url;
    // From here performAfterLoading() queues its blocks instead of running them.
    m_loadingText = true;
    m_webLoadInProgress = true;
    // Assigning a new hold also releases one left from a load still under way, so at most one is
    // kept here.
    m_loadingInputHold = std::make_shared<VKTTextView::InputHold>(m_textView);
    m_loadedMedium = medium;
    // The load may end after the editor has been closed, hence the guarded pointer in both
    // callbacks.
    QPointer<VKTTextDocumentEditorArea> self(this);
    m_textView->loadRequestInMainFrame(
        url, table,
        [self] {
            if (!self)
                return;
            self->m_webLoadInProgress = false;
            // Runs while m_loadingText is still true, so work that these steps pass to
            // performAfterLoading() waits for the deferred blocks further down.
            self->postProcessLoad();
            self->searchAgainAfterLoad();
            // Dropped now, or the next reload would pair the new text with the table of the old
            // one.
            self->m_initialTextLookupTable.reset();
            self->m_loadingText = false;
            if (self->m_textView)
                self->m_lastSelectedRange = self->m_textView->selectedRange();
            // Set before the deferred blocks run, because boundsForLocator() answers an empty
            // rectangle until then.
            self->m_loadedText = true;
            self->setPlaceholderProblem(false);
            self->m_updateViewInvocation->schedule();
            self->updateMarginViewFrame();
            // Deferred work comes before the held keys: it was meant for the text as loaded, and
            // typing would shift its ranges.
            self->performDeferredBlocksAfterLoading();
            // Keys typed meanwhile go into the loaded text.
            self->m_loadingInputHold.reset();
            Q_EMIT self->textDidLoad();
        },
        [self](const Platform::Error &error) {
            if (self) {
                // Keys are released after a failure too; otherwise the editor would go on holding
                // them.
                self->m_webLoadInProgress = false;
                self->m_loadingInputHold.reset();
            }
            TAVREL_LOG(lcEditorsUI, Warning).noquote()
                << u"Failed to load request: %1"_s.arg(error.debugDescription());
        });
}

// Expects the text view to have taken over the lookup table, on which shadow locators depend. It
// runs after every successful load, not just the first.
void VKTTextDocumentEditorArea::postProcessLoad()
{
    TAVREL_ASSERT(m_textView->lookupTable(), u"Expected text lookup table"_s);
    if (hasShadowLocators())
        createShadowLocators();
    // Before installation this step is left to viewDidInstall().
    if (viewInstalled())
        switchToEditModeIfNew();
}

void VKTTextDocumentEditorArea::searchAgainAfterLoad()
{
    // The old matches are ranges of the text before the load (an undo, a save from another
    // editor of the document): they are searched again, the current one kept by its index. The
    // text keeps its scroll position. Matches the text took away with the focus stay away.
    if (!m_findPanelVisible || m_findStatusText.isEmpty())
        return;
    // An empty status text is how updateFindLocators() leaves things after removing the matches,
    // so the check above keeps them from returning by themselves.
    searchFindRanges();
    // The new text may have fewer matches, so the old index has to be fitted to the new count
    // before it is used.
    m_findIndex = VKTTextEditorRules::findIndexAfterSearch(m_findIndex, m_findRanges.size());
    setFindStatusText(VKTTextEditorRules::findStatusText(m_findRanges.size(), m_findIndex,
                                                         m_findSearchString.isEmpty()));
}

// Fills m_findRanges for the current search string and prepares an empty locator for each match.
// Making the searchable text is the costly part, so it is kept between searches and made anew when
// the table, the case setting or the text differs; typing another letter into the find field
// reuses it.
void VKTTextDocumentEditorArea::searchFindRanges()
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    // Tables are not changed in place, but the text is compared too: a folded copy of another
    // text would give ranges of it.
    if (table != m_findTable || !m_findText || m_findText->ignoresCase() != m_findIgnoreCase
        || (table && m_findText->text().constData() != table->string().constData())) {
        // The check above compares the addresses of the two character buffers, not the characters:
        // it costs nothing on long texts, and a mere copy leads at worst to one needless rebuild.
        m_findTable = table;
        m_findText = std::make_unique<VKTTextEditorRules::FindText>(
            table ? table->string() : QString(), m_findIgnoreCase);
    }
    // A search that yields no result list counts as one without matches.
    m_findRanges = table
        ? m_findText->findRanges(m_findSearchString).value_or(QList<Platform::Range>())
        : QList<Platform::Range>();
    // Cleared before resizing, because resize() alone would keep the locators of the previous
    // matches. Afterwards both lists have the same length and all the locators are null until
    // findLocatorAt() fills them.
    m_findLocators.clear();
    m_findLocators.resize(m_findRanges.size());
}

// Converts a match into a locator at its first use and keeps it, so a long text with thousands of
// matches pays just for those that are shown or visited. A null answer means that there is no such
// match.
std::shared_ptr<VKTTextLocator> VKTTextDocumentEditorArea::findLocatorAt(qsizetype index) const
{
    if (index < 0 || index >= m_findRanges.size() || !m_findTable)
        return nullptr;
    // A reference into the list, so that the assignment below stores the locator there.
    std::shared_ptr<VKTTextLocator> &locator = m_findLocators[index];
    if (!locator) {
        const Platform::Range &range = m_findRanges.at(index);
        // Uses the table that was searched, not the one now in the text view: a range counted in
        // one text would point at other words in another.
        locator
            = std::make_shared<VKTTextLocator>(m_findTable->HTMLRangeForCodeUnitRange(range),
                                               m_findTable->naturalRangeForCodeUnitRange(range));
    }
    return locator;
}

// Converts all matches, including those not needed so far, and keeps their order. No element is
// null, since ranges exist only together with a table.
QList<std::shared_ptr<VKTTextLocator>> VKTTextDocumentEditorArea::findLocators() const
{
    QList<std::shared_ptr<VKTTextLocator>> locators;
    locators.reserve(m_findRanges.size());
    for (qsizetype i = 0; i < m_findRanges.size(); ++i)
        locators.append(findLocatorAt(i));
    return locators;
}

void VKTTextDocumentEditorArea::switchToEditModeIfNew()
{
    if (!document()->isNewTextDocument())
        return;
    // Cleared first, so the switch happens once for a document, although both the load and the
    // installation ask for it.
    document()->setIsNewTextDocument(false);
    setContentEditable(true);
}

// Runs the block at once when no load is under way, before this method returns; otherwise the
// block waits until the text is loaded. Callers must be ready for both.
void VKTTextDocumentEditorArea::performAfterLoading(std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (!m_loadingText) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

void VKTTextDocumentEditorArea::performDeferredBlocksAfterLoading()
{
    if (m_blocksAfterLoading.isEmpty())
        return;
    // The queued work sees the reloaded text, margin and overlays.
    for (const auto &invocation :
         { m_reloadTextInvocation, m_reloadLocationsInvocation, m_updateViewInvocation }) {
        if (invocation->isPending())
            invocation->invoke();
    }
    // Blocks queued by the blocks run after these, at the next load.
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const auto &block : blocks)
        block();
}

bool VKTTextDocumentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    bool handled = false;
    // The extra flag separates a text command that is disabled from an item that is no text
    // command; a plain false could mean either.
    const bool enabled = validateTextCommand(item, &handled);
    if (handled)
        return enabled;
    const QString action = item.action();
    if (action == u"undo:"_s || action == u"redo:"_s) {
        // Asking whether there is something to redo is a checkpoint of the undo manager, and
        // the menu and the toolbar ask after every key. Answering must not save an open edit
        // (each key would become a save and an undo step of its own): the commit flag holds
        // the edit's observations back meanwhile. The command itself commits first.
        return VKTRichTextEdit::withCommitsHeld(
            m_commitFlag, [this, &item] { return validateUserInterfaceItemByNextResponder(item); });
    }
    return VKTDocumentEditorArea::validateUserInterfaceItem(item);
}

std::optional<QVariantMap> VKTTextDocumentEditorArea::stateDataForRestoration() const
{
    // The base class may have nothing to save; the setting is then stored in a map of its own, so
    // this method answers a value in either case.
    QVariantMap state = VKTDocumentEditorArea::stateDataForRestoration().value_or(QVariantMap());
    state.insert(ShowOnlySelectedQuotationsKey, m_showOnlySelectedQuotations);
    return state;
}

void VKTTextDocumentEditorArea::restoreStateWithData(const QVariantMap &data)
{
    VKTDocumentEditorArea::restoreStateWithData(data);
    // A missing key gives an invalid variant, and a value of another type fails the check too: in
    // both cases the present setting stays.
    const QVariant value = data.value(ShowOnlySelectedQuotationsKey);
    if (value.typeId() == QMetaType::Bool)
        setShowOnlySelectedQuotations(value.toBool());
}

// --- View update and overlays ---

namespace {

// Stores the pointer under the base type, since quotationForOverlay() and
// synchroListEntryForOverlay() ask the variant for exactly that type. A variant made from a
// VKTQuotation pointer would have another type and give them null.
QVariant representing(Platform::ManagedObject *object)
{
    return QVariant::fromValue(object);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A fill of opacity \a alpha that shows as \a color on white and lets what lies beneath show
// through (each component as far as \a alpha allows).
QColor translucentOverWhite(const QColor &color, double alpha)
{
    // On white, a fill c of opacity a shows as a·c + (1 − a); this solves for c. A component of
    // 0.784 at 0.35 becomes (0.784 − 0.65) / 0.35 ≈ 0.383. One of 0.5 would need a negative fill,
    // is clamped to 0 and shows as 0.65. The opacity must be above zero.
    const auto beneath = [alpha](double component) {
        return std::clamp((component - (1.0 - alpha)) / alpha, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(beneath(color.redF())), float(beneath(color.greenF())),
                            float(beneath(color.blueF())), float(alpha));
}

// Leaves an overlay untouched when its colour is already right, since updateView() passes over the
// same overlays again and again.
template<typename Setter>
void setWhenDifferent(const QColor &current, const QColor &wanted, Setter set)
{
    if (current != wanted)
        set(wanted);
}

void setColors(VKTOverlay &overlay, const QColor &fill, const QColor &highlightFill,
               const QColor &border, const QColor &highlightBorder)
{
    setWhenDifferent(overlay.fillColor(), fill, [&](const QColor &c) { overlay.setFillColor(c); });
    setWhenDifferent(overlay.highlightFillColor(), highlightFill,
                     [&](const QColor &c) { overlay.setHighlightFillColor(c); });
    setWhenDifferent(overlay.borderColor(), border,
                     [&](const QColor &c) { overlay.setBorderColor(c); });
    setWhenDifferent(overlay.highlightBorderColor(), highlightBorder,
                     [&](const QColor &c) { overlay.setHighlightBorderColor(c); });
}

// Wraps the range in the type that locatorForOverlay() takes out again; the timestamp overlays
// below are also compared in this wrapped form.
QVariant boxed(VKTNaturalRange range)
{
    return QVariant::fromValue(range);
}

} // namespace

// Collects the overlays for quotations, find matches and edited timestamps in this order and hands
// the list to the text view if it differs from the one shown. Overlay objects are reused for the
// same quotation or timestamp: the lists compare by pointer, so new objects at each update would
// look like a change every time.
void VKTTextDocumentEditorArea::updateView()
{
    // Such a call is dropped, not postponed: whoever changes the model has to ask for an update
    // afterwards.
    if (m_updatingModel)
        return;
    m_updatingView = true;
    // Resets the flag on whichever way the method is left.
    const auto done = qScopeGuard([this] { m_updatingView = false; });

    const QList<VKTQuotation *> shown
        = VKTTextEditorRules::shownQuotations(currentQuotations(), selectedQuotations(),
                                              highlightedQuotation(), m_showOnlySelectedQuotations);
    // The list and the two maps are built beside the current ones, so a quotation or timestamp no
    // longer shown falls out simply by not being entered.
    VKTOverlayList overlays;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTTextOverlay>> textOverlays;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTSynchroListEntryTextOverlay>>
        entryOverlays;
    textOverlays.reserve(currentQuotations().size());

    // Quotations.
    const QColor defaultBase
        = VKTInterfaceColor::calibratedRed_0_737_green_0_835_blue_0_933_alpha_1_0();
    const QColor defaultBorder
        = VKTInterfaceColor::calibratedRed_0_384_green_0_471_blue_0_580_alpha_1_0();
    for (VKTQuotation *quotation : shown) {
        const VKTLocatorPtr locator = locatorForQuotation(quotation);
        // A quotation whose position cannot be found in this text gets no overlay and is left out
        // of the map.
        const std::optional<VKTNaturalRange> range = naturalRangeForLocator(locator.get());
        if (!range)
            continue;
        std::shared_ptr<VKTTextOverlay> overlay = m_textOverlays.value(quotation);
        if (!overlay) {
            overlay = std::make_shared<VKTTextOverlay>();
            overlay->setRepresentedObject(representing(quotation));
        }
        if (overlay->naturalRange() != *range)
            overlay->setRange(boxed(*range));
        VKTColor *color = quotation->color();
        // A quotation without a colour gets the default pair; one with a colour uses its
        // background for the fill and its foreground for the border.
        const QColor base = color ? color->backgroundNSColor() : defaultBase;
        const QColor border = color ? color->foregroundNSColor() : defaultBorder;
        setColors(*overlay, withAlpha(base, 0.3), withAlpha(base, 0.6), border, border);
        overlays.append(overlay);
        textOverlays.insert(quotation, overlay);
    }

    // Find matches: the first ones and the current one, overlays reused by position. The
    // overlays lie over the text, so the found words show through a translucent fill that
    // gives the find colour on white paper (opaque, the fill hid them).
    if (!m_findRanges.isEmpty()) {
        const QColor fill = translucentOverWhite(
            VKTInterfaceColor::calibratedRed_0_980_green_0_966_blue_0_784_alpha_1_0(), 0.35);
        const QColor current = translucentOverWhite(
            VKTInterfaceColor::calibratedRed_0_863_green_0_830_blue_0_453_alpha_1_0(), 0.55);
        VKTOverlayList findOverlays;
        for (qsizetype index :
             VKTTextEditorRules::shownFindIndices(m_findRanges.size(), m_findIndex)) {
            const std::optional<VKTNaturalRange> range
                = naturalRangeForLocator(findLocatorAt(index).get());
            if (!range)
                continue;
            // Counts the overlays made so far, not the matches. If matches 0, 1 and 2 are shown
            // and 1 has no range, match 2 takes over the old overlay at place 1.
            const qsizetype k = findOverlays.size();
            std::shared_ptr<VKTOverlay> overlay = k < m_findOverlays.size()
                ? m_findOverlays.at(k)
                : std::make_shared<VKTTextOverlay>();
            // The cast holds because m_findOverlays is filled here alone in this method, with
            // objects created as VKTTextOverlay.
            auto *textOverlay = static_cast<VKTTextOverlay *>(overlay.get());
            if (textOverlay->naturalRange() != *range)
                textOverlay->setRange(boxed(*range));
            const QColor wanted = index == m_findIndex ? current : fill;
            if (overlay->fillColor() != wanted)
                overlay->setFillColor(wanted);
            // A match is mere decoration: it has no represented object, so selecting or dragging
            // it would mean nothing to the model.
            overlay->setCanBecomeSelected(false);
            overlay->setCanBecomeHighlighted(false);
            overlay->setCanBeChanged(false);
            findOverlays.append(overlay);
        }
        // Replaces the old list, so overlays beyond the new number of matches are released.
        m_findOverlays = findOverlays;
        overlays.append(findOverlays);
    } else {
        m_findOverlays.clear();
    }

    // Timestamps of the current synchro list, while it is edited.
    VKTSynchroList *synchroList = currentSynchroList();
    // The place of this document decides which side of a timestamp belongs to the other document;
    // -1 keeps the loop below from running.
    const qsizetype documentIndex
        = synchroList ? synchroList->documents().indexOf(document()) : qsizetype(-1);
    if (synchroList && isSynchroListEditable() && documentIndex >= 0) {
        for (VKTSynchroListEntry *entry : synchroList->entries()) {
            const VKTLocatorPtr locator = locatorForSynchroListEntry(entry);
            const std::optional<VKTNaturalRange> range = naturalRangeForLocator(locator.get());
            if (!range)
                continue;
            // The overlay lies at this document's position but shows the time of the other: the
            // first document takes locator2, the second locator1. A document at a later place has
            // no counterpart.
            const VKTLocatorPtr other = documentIndex == 0 ? entry->locator2Object()
                : documentIndex == 1                       ? entry->locator1Object()
                                                           : VKTLocatorPtr();
            std::shared_ptr<VKTSynchroListEntryTextOverlay> overlay
                = m_synchroListEntryTextOverlays.value(entry);
            if (!overlay) {
                overlay = std::make_shared<VKTSynchroListEntryTextOverlay>();
                overlay->setRepresentedObject(representing(entry));
            }
            if (overlay->range() != boxed(*range))
                overlay->setRange(boxed(*range));
            // A counterpart that is missing or is no time locator shows as time zero.
            const auto *timeLocator = dynamic_cast<const VKTTimeLocator *>(other.get());
            const Platform::MediaTime time
                = timeLocator ? timeLocator->timeRange().start() : Platform::MediaTime::zero();
            // Compares by compare(), so two media times that count as equal do not cause a new
            // setting.
            if (Platform::MediaTime::compare(time, overlay->time()) != 0)
                overlay->setTime(time);
            setColors(*overlay, VKTInterfaceColor::synchroListEntryOverlayFill(),
                      VKTInterfaceColor::synchroListEntryOverlayHighlightedFill(),
                      VKTInterfaceColor::synchroListEntryOverlayBorder(),
                      VKTInterfaceColor::synchroListEntryOverlayHighlightedBorder());
            overlays.append(overlay);
            entryOverlays.insert(entry, overlay);
        }
    }

    // With equal lists the current maps already hold these overlays, so they can stay.
    if (m_textView && overlays != m_textView->overlays()) {
        m_textView->setOverlays(overlays);
        m_textOverlays = textOverlays;
        m_synchroListEntryTextOverlays = entryOverlays;
    } else if (!m_textView) {
        // Without a text view the maps are still kept, so overlay lookups work and the next update
        // can reuse the objects.
        m_textOverlays = textOverlays;
        m_synchroListEntryTextOverlays = entryOverlays;
    }
    // Must follow the assignment of the maps, through which it finds the overlays of selected
    // quotations and timestamps.
    updateViewSelection();
    // This update is coalesced already: the overlay view draws what it was handed at once, so
    // that the paint showing a new quotation's margin label shows its overlay too.
    if (m_textView && m_textView->overlayView()->isUpdateScheduled())
        m_textView->overlayView()->updateView();
}

// Pushes the editor's selection and highlight to the text view and the margin. A view whose own
// selection is just being taken over is skipped by its flag, and the others are set where they
// differ, which keeps the user's click from being answered with a second change.
void VKTTextDocumentEditorArea::updateViewSelection()
{
    if (m_textView && !m_updatingTextViewSelection) {
        // Selected quotations or timestamps without an overlay are left out here but remain
        // selected in the editor.
        VKTOverlayList selected = overlaysForQuotations(selectedQuotations());
        selected.append(overlaysForSynchroListEntries(selectedSynchroListEntries()));
        if (selected != m_textView->selectedOverlays())
            m_textView->setSelectedOverlays(selected);
    }
    VKTMarginView *margin = marginView();
    if (margin && !m_updatingMarginViewSelection) {
        if (!VKTSameList(margin->selectedQuotations(), selectedQuotations()))
            margin->setSelectedQuotations(selectedQuotations());
        if (!VKTSameList(margin->selectedQuotationAssociations(), selectedQuotationAssociations()))
            margin->setSelectedQuotationAssociations(selectedQuotationAssociations());
    }
    if (m_textView) {
        // A highlighted timestamp goes before a highlighted quotation. With neither, the list is
        // empty and takes the old highlight away.
        VKTOverlayList highlighted;
        if (highlightedSynchroListEntry())
            highlighted = overlaysForSynchroListEntries({ highlightedSynchroListEntry() });
        else if (highlightedQuotation())
            highlighted = overlaysForQuotations({ highlightedQuotation() });
        if (highlighted != m_textView->highlightedOverlays())
            m_textView->setHighlightedOverlays(highlighted);
    }
    if (margin && margin->highlightedQuotation() != highlightedQuotation())
        margin->setHighlightedQuotation(highlightedQuotation());
}

// Carries the text's extent and scroll position over to the margin. The flag breaks the circle in
// which a scrolling margin moves the text and the text moves the margin again.
void VKTTextDocumentEditorArea::updateMarginViewFrame()
{
    if (m_updatingMarginScrollLocation)
        return;
    m_updatingMarginScrollLocation = true;
    const auto done = qScopeGuard([this] { m_updatingMarginScrollLocation = false; });
    VKTMarginView *margin = marginView();
    if (!margin)
        return;
    const Platform::Rect frame = m_textView ? m_textView->documentFrame() : Platform::Rect();
    const Platform::Rect viewPort = m_textView ? m_textView->viewPortBounds() : Platform::Rect();
    const Platform::Rect bounds = m_textView ? m_textView->documentBounds() : Platform::Rect();
    // The page draws its coordinates at the zoom; the margin stands beside what it draws.
    const double zoom = zoomFactor();
    // Text coordinates times zoom give margin coordinates: at zoom 1.5 a view port starting at 200
    // puts the margin at 300. All values passed on here need the same factor, or labels drift away
    // from their lines.
    margin->setScrollRange(
        VKTLocationRangeMake(frame.origin.y * zoom, (frame.origin.y + frame.size.height) * zoom));
    m_marginScrollLocation = viewPort.origin.y * zoom;
    margin->setScrollLocation(m_marginScrollLocation);
    margin->setLocationRange(VKTLocationRangeMake(bounds.origin.y * zoom,
                                                  (bounds.origin.y + bounds.size.height) * zoom));
    // The scroll bar under a long line takes its height from the text's view port: the margin
    // beside it shows as much, or it would stand beside lines the text hides and stop short of
    // the text's end.
    margin->setShownHeight(viewPort.size.height > 0 ? viewPort.size.height * zoom : -1.0);
}

std::optional<VKTNaturalRange>
VKTTextDocumentEditorArea::naturalRangeForLocator(const VKTLocator *locator) const
{
    // A null locator and one of another kind, such as a time, both fail the cast and have no range
    // here.
    const auto *textLocator = dynamic_cast<const VKTTextLocator *>(locator);
    if (!textLocator)
        return std::nullopt;
    VKTNaturalRange range = textLocator->naturalRange();
    if (VKTNaturalRangeEqualsNone(range)) {
        const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
        // A locator may know just its HTML range; the table then supplies the natural one. While
        // there is no table, such a locator has no range and its overlay is missing until a later
        // update.
        if (table && !VKTHTMLRangeEqualsNone(textLocator->HTMLRange()))
            range = table->naturalRangeForHTMLRange(textLocator->HTMLRange());
    }
    if (VKTNaturalRangeEqualsNone(range))
        return std::nullopt;
    return range;
}

// Answers an empty rectangle before the first load has finished, so callers cannot tell from it
// whether the locator or the text was missing.
Platform::Rect VKTTextDocumentEditorArea::boundsForLocator(const VKTLocator *locator) const
{
    const auto *textLocator = dynamic_cast<const VKTTextLocator *>(locator);
    if (!m_loadedText || !textLocator || !m_textView)
        return {};
    return m_textView->boundsForHTMLRange(textLocator->HTMLRange());
}

Platform::Rect
VKTTextDocumentEditorArea::boundsForLocatorMeasuredNow(const VKTLocator *locator) const
{
    // Same conditions as in boundsForLocator(); the difference lies in which measuring method of
    // the text view is asked.
    const auto *textLocator = dynamic_cast<const VKTTextLocator *>(locator);
    if (!m_loadedText || !textLocator || !m_textView)
        return {};
    return m_textView->boundsForHTMLRangeMeasuredNow(textLocator->HTMLRange());
}

// The way back from an overlay to a position, for both overlay types that updateView() creates.
// Another type, or null, ends in the soft assertion and gives null.
std::shared_ptr<VKTTextLocator>
VKTTextDocumentEditorArea::locatorForOverlay(const VKTOverlay *overlay) const
{
    VKTNaturalRange range;
    if (const auto *text = dynamic_cast<const VKTTextOverlay *>(overlay)) {
        range = text->naturalRange();
    } else if (const auto *entry = dynamic_cast<const VKTSynchroListEntryTextOverlay *>(overlay)) {
        // Takes out the range that updateView() wrapped with boxed().
        range = entry->range().value<VKTNaturalRange>();
    } else {
        TAVREL_SOFT_ASSERT_MSG(false,
                               u"Unexpected type of overlay: %1"_s.arg(
                                   overlay ? overlay->objectClass().name() : u"(null)"_s),
                               return nullptr);
    }
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    // Without a table the locator still carries the natural range; its HTML range is none.
    return std::make_shared<VKTTextLocator>(
        table ? table->HTMLRangeForNaturalRange(range) : VKTHTMLRangeMakeNone(), range);
}

// Searches the current text independently of the find panel: neither its matches nor its index
// change. No value means that the search itself gave no result list, while an empty list means
// that nothing was found.
std::optional<QList<std::shared_ptr<VKTTextLocator>>>
VKTTextDocumentEditorArea::locatorsForText(const QString &text, bool ignoreCase) const
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    const std::optional<QList<Platform::Range>> ranges
        = VKTTextEditorRules::findRanges(table ? table->string() : QString(), text, ignoreCase);
    if (!ranges)
        return std::nullopt;
    QList<std::shared_ptr<VKTTextLocator>> locators;
    locators.reserve(ranges->size());
    for (const Platform::Range &range : *ranges) {
        locators.append(std::make_shared<VKTTextLocator>(
            table->HTMLRangeForCodeUnitRange(range), table->naturalRangeForCodeUnitRange(range)));
    }
    return locators;
}

std::shared_ptr<VKTTextLocator> VKTTextDocumentEditorArea::locatorAtStartOfDocument() const
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    // A missing table counts as a text of length zero, so the answer is a locator in any case and
    // not null.
    const VKTNaturalRange range
        = VKTTextEditorRules::naturalRangeAtStartOfDocument(table ? table->naturalLength() : 0);
    return std::make_shared<VKTTextLocator>(
        table ? table->HTMLRangeForNaturalRange(range) : VKTHTMLRangeMakeNone(), range);
}

std::shared_ptr<VKTTextLocator> VKTTextDocumentEditorArea::locatorAtEndOfDocument() const
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    // Unlike at the start, no position can be given without a table: the end depends on the text,
    // so both ranges are none.
    if (!table)
        return std::make_shared<VKTTextLocator>(VKTHTMLRangeMakeNone(), VKTNaturalRangeMakeNone());
    const VKTNaturalRange range = table->naturalRangeForInsertionPointAtEndOfDocument();
    return std::make_shared<VKTTextLocator>(table->HTMLRangeForNaturalRange(range), range);
}

std::shared_ptr<VKTTextOverlay>
VKTTextDocumentEditorArea::textOverlayForQuotation(VKTQuotation *quotation) const
{
    // Answers null for a quotation that has no overlay, for instance one hidden by the setting for
    // selected quotations.
    return m_textOverlays.value(quotation);
}

std::shared_ptr<VKTSynchroListEntryTextOverlay>
VKTTextDocumentEditorArea::overlayForSynchroListEntry(VKTSynchroListEntry *entry) const
{
    // Timestamps have overlays while their list is being edited; outside of that the answer is
    // null.
    return m_synchroListEntryTextOverlays.value(entry);
}

// Keeps the order of the quotations given, because updateViewSelection() compares the result with
// the text view's list element by element.
VKTOverlayList
VKTTextDocumentEditorArea::overlaysForQuotations(const QList<VKTQuotation *> &quotations) const
{
    VKTOverlayList overlays;
    for (VKTQuotation *quotation : quotations) {
        if (auto overlay = textOverlayForQuotation(quotation))
            overlays.append(overlay);
    }
    return overlays;
}

VKTOverlayList VKTTextDocumentEditorArea::overlaysForSynchroListEntries(
    const QList<VKTSynchroListEntry *> &entries) const
{
    VKTOverlayList overlays;
    for (VKTSynchroListEntry *entry : entries) {
        if (auto overlay = overlayForSynchroListEntry(entry))
            overlays.append(overlay);
    }
    return overlays;
}

VKTQuotation *VKTTextDocumentEditorArea::quotationForOverlay(const VKTOverlay *overlay)
{
    // An overlay without a represented object, such as a find match, yields a null pointer, and
    // one that stands for a timestamp fails the cast. Both give null.
    return overlay ? dynamic_cast<VKTQuotation *>(
               overlay->representedObject().value<Platform::ManagedObject *>())
                   : nullptr;
}

VKTSynchroListEntry *
VKTTextDocumentEditorArea::synchroListEntryForOverlay(const VKTOverlay *overlay)
{
    return overlay ? dynamic_cast<VKTSynchroListEntry *>(
               overlay->representedObject().value<Platform::ManagedObject *>())
                   : nullptr;
}

// Picks the quotations out of a mixed selection; synchroListEntriesForOverlays() picks the
// timestamps out of the same list.
QList<VKTQuotation *>
VKTTextDocumentEditorArea::quotationsForOverlays(const VKTOverlayList &overlays)
{
    QList<VKTQuotation *> quotations;
    for (const VKTOverlayPtr &overlay : overlays) {
        if (VKTQuotation *quotation = quotationForOverlay(overlay.get()))
            quotations.append(quotation);
    }
    return quotations;
}

QList<VKTSynchroListEntry *>
VKTTextDocumentEditorArea::synchroListEntriesForOverlays(const VKTOverlayList &overlays)
{
    QList<VKTSynchroListEntry *> entries;
    for (const VKTOverlayPtr &overlay : overlays) {
        if (VKTSynchroListEntry *entry = synchroListEntryForOverlay(overlay.get()))
            entries.append(entry);
    }
    return entries;
}

bool VKTTextDocumentEditorArea::hasTemporarySelection() const
{
    if (!m_textView)
        return false;
    const VKTNaturalRange range = m_textView->selectedRange();
    // A caret has a location but length zero and does not count as a selection; a text view
    // without any selection reports NotFound.
    return range.location != quint64(Platform::NotFound) && range.length > 0;
}

VKTLocatorPtr VKTTextDocumentEditorArea::temporarySelectionLocator() const
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    // The table is needed for the HTML range, so a selection alone is not enough for a locator.
    if (!hasTemporarySelection() || !table)
        return nullptr;
    const VKTNaturalRange range = m_textView->selectedRange();
    return std::make_shared<VKTTextLocator>(table->HTMLRangeForNaturalRange(range), range);
}

// --- Find ---

void VKTTextDocumentEditorArea::setFindSearchString(const QString &string)
{
    // The same string keeps the current match; a new one starts again at the first. No search is
    // made here: the matches are those of the old string until updateFindLocators() runs.
    if (string == m_findSearchString)
        return;
    m_findSearchString = string;
    m_findIndex = 0;
    if (m_findPanel)
        m_findPanel->setSearchString(string);
}

void VKTTextDocumentEditorArea::setFindIgnoresCase(bool ignoreCase)
{
    // Takes effect at the next search, when searchFindRanges() notices that its prepared text was
    // made for the other setting.
    m_findIgnoreCase = ignoreCase;
    if (m_findPanel)
        m_findPanel->setIgnoreCase(ignoreCase);
}

// Has two outcomes: with the panel visible and no removal requested it searches, draws and scrolls
// to the current match; otherwise it takes all matches away.
void VKTTextDocumentEditorArea::updateFindLocators()
{
    if (m_findPanelVisible && !m_shouldRemoveFindLocatorsOnNextUpdate) {
        searchFindRanges();
        m_findIndex = VKTTextEditorRules::findIndexAfterSearch(m_findIndex, m_findRanges.size());
        // Run at once instead of scheduled, so the overlays are in place before the text scrolls
        // to the match.
        m_updateViewInvocation->invoke();
        setFindStatusText(VKTTextEditorRules::findStatusText(m_findRanges.size(), m_findIndex,
                                                             m_findSearchString.isEmpty()));
        // With at least one match the fitted index is a valid one, so the locator can be used
        // without a null check.
        if (!m_findRanges.isEmpty() && m_textView)
            m_textView->scrollHTMLRangeIntoCenter(findLocatorAt(m_findIndex)->HTMLRange(), true);
        return;
    }
    // Ranges, locators and table go together: findLocatorAt() relies on all three belonging to the
    // same search.
    m_findRanges.clear();
    m_findLocators.clear();
    m_findTable.reset();
    m_findText.reset();
    // The empty text also tells searchAgainAfterLoad() not to bring the matches back after a
    // reload.
    setFindStatusText(QString());
    m_updateViewInvocation->schedule();
    // The request to remove holds for one update; the next one searches again if the panel is
    // visible.
    m_shouldRemoveFindLocatorsOnNextUpdate = false;
}

VKTTextActionBar *VKTTextDocumentEditorArea::textActionBar() const
{
    // Null until loadView() has created the bar.
    return m_textActionBar;
}
