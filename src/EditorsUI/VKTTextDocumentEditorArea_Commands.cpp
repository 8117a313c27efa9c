// The text document editor's toolbar items, the bars stacked above its text, and its own
// commands: the edit mode, showing all quotations, choosing and controlling a transcript,
// playing the passage of the selected text, positioning, and their validation.

#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "Common/NSString+VKTAdditions.h"
#include "Editors/VKTTextEditorRules.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/Printing/VKTTextDocumentPrintingView.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Range.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Shell/VKTApplicationState.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The height of each bar above the text (the formatting bar and the find bar).
constexpr int TopBarHeight = 22;
// The transcripts pop-up is this much wider than its title.
constexpr int SynchroListsButtonPadding = 28;
constexpr qsizetype SynchroListTitleNameLength = 12;

// Looks the text up under one fixed context name, trailing underscore included. A translation is
// found only when it is filed under exactly that context; otherwise Qt hands back the source text.
QString editorString(const char *text)
{
    return QCoreApplication::translate("VKTTextDocumentEditorArea_", text);
}

// "number name" of a document for the transcripts' titles, the name cut to 12 characters.
QStringList numberAndName(const VKTDocument *document)
{
    // A missing document still yields two strings, so transcriptTitle can read at(0) and at(1)
    // without a check; its half of the title is then blank.
    if (!document)
        return { QString(), QString() };
    return { document->number().toString(),
             VKTAdditions::vkt_stringByTruncatingToLength(document->name(),
                                                          SynchroListTitleNameLength) };
}

// Fills %1 and %2 with the other document's number and name and %3 and %4 with those of the given
// one. With other document 7 "Talk" and own document 3 "Notes", "%1 %2 – %3 %4" becomes "7 Talk –
// 3 Notes".
QString transcriptTitle(const char *format, const VKTSynchroList *list, const VKTDocument *document)
{
    const QStringList other = numberAndName(list->otherDocumentForDocument(document));
    const QStringList own = numberAndName(document);
    // The four values go into a single arg() call, which replaces all markers in one pass. Chained
    // calls would treat a "%1" inside a document's name as a marker.
    return editorString(format).arg(other.at(0), other.at(1), own.at(0), own.at(1));
}

// Lets one command serve both a checkable button and a menu item by reading the state from
// whichever sent it. A null sender, or one of another type, counts as off.
bool isOn(QObject *sender)
{
    if (auto *button = qobject_cast<QAbstractButton *>(sender))
        return button->isChecked();
    if (auto *action = qobject_cast<Platform::ValidatedAction *>(sender))
        return action->state() == Platform::ControlState::On;
    return false;
}

// A toolbar decides the visibility of the widgets it holds itself: a control that hides and
// shows again stands in a holder of its own, which the toolbar holds.
QWidget *toolbarHolder(QWidget *control)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control);
    return holder;
}

// Reads the tag from a menu action or from a validated control. Everything else, null included,
// gives 0, a value that performFindPanelAction ignores.
qint64 tagOf(QObject *sender)
{
    if (auto *action = qobject_cast<Platform::ValidatedAction *>(sender))
        return action->tag();
    // A dynamic_cast is used because the control class is reached sideways from QObject, which
    // qobject_cast does not do for a plain C++ class.
    if (auto *control = dynamic_cast<WZValidatedControl *>(sender))
        return control->tag();
    return 0;
}

// Asked anew at every step and every validation, so a change of the setting takes effect without
// anything being told about it.
bool wrapsAround()
{
    return VKTApplicationState::sharedInstance().findWrapAround();
}

// The space bar's release while a transcript is open toggles its playback and goes no further.
class PlaybackKeyFilter : public QObject
{
public:
    // The handler returns whether it used the key: true swallows the release, false lets it travel
    // on. The parent owns the filter and deletes it.
    PlaybackKeyFilter(QObject *parent, std::function<bool()> handleSpace)
        : QObject(parent)
        , m_handleSpace(std::move(handleSpace))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The handler stands last because calling it already toggles the playback. Auto-repeat
            // is excluded first, since a held key can deliver a stream of releases and each one
            // would toggle again.
            if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && m_handleSpace())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_handleSpace;
};

} // namespace

// --- Toolbar ---

void VKTTextDocumentEditorArea::removeToolbarItems()
{
    removeOwnToolbarItems();
}

// Rebuilds the editor's toolbar items from nothing, so it may be called again when the editing
// permission changes. Each control starts with the state the editor has now, not with a default.
void VKTTextDocumentEditorArea::configureToolbar(bool textEditingEnabled)
{
    removeToolbarItems();
    QList<Platform::ToolbarItem *> items {
        createToolbarItem(tr("Quotation from Selection"), u"newQuotationFromSelection:"_s,
                          u"QuotationFromSelection"_s),
        createToolbarItem(tr("Add Coding"), u"assignTags:"_s, u"AddCoding"_s),
        createToolbarItem(tr("Code In Vivo"), u"assignTagInVivo:"_s, u"CodeInVivo"_s),
        createToolbarItem(tr("Quick Coding"), u"assignTagsAgain:"_s, u"QuickCoding"_s),
    };

    if (textEditingEnabled) {
        auto *button = new QPushButton(tr("Edit Text"));
        button->setObjectName(u"editableButton"_s);
        button->setCheckable(true);
        button->setChecked(contentEditable());
        button->adjustSize();
        // Connected to clicked and not to toggled: setContentEditable calls setChecked on this
        // button, which would emit toggled and enter the command a second time.
        connect(button, &QPushButton::clicked, this,
                [this, button] { toggleContentEditable(button); });
        m_editableButton = button;
        auto *item = new Platform::ToolbarItem(u"ToggleContentEditable"_s, this);
        item->setView(button);
        items.append(item);
    }

    auto *transcripts = new QToolButton;
    transcripts->setObjectName(u"synchroListsButton"_s);
    transcripts->setPopupMode(QToolButton::InstantPopup);
    transcripts->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The menu starts empty and is filled by updateSynchroListsButton, which casts it back with a
    // static_cast, so it has to remain a Platform::Menu. As a child of the button it is deleted
    // with it.
    transcripts->setMenu(new Platform::Menu({}, transcripts));
    m_synchroListsButton = transcripts;
    m_synchroListsToolbarItem = new Platform::ToolbarItem(u"SynchroLists"_s, this);
    m_synchroListsToolbarItem->setLabel(editorString("Transcripts"));
    m_synchroListsToolbarItem->setView(toolbarHolder(transcripts));
    items.append(m_synchroListsToolbarItem);

    // Builds a checkable button in a holder and stores button and item through the two references,
    // which are bound to members. The selector must be spelled as in registerTextCommands, colon
    // included, for the click to find its handler.
    const auto stateButton
        = [this](const QString &identifier, const char *title, const QString &selector, bool state,
                 QPointer<WZValidatedButton> &button, QPointer<Platform::ToolbarItem> &item) {
              auto *made = new WZValidatedButton(editorString(title));
              made->setObjectName(identifier);
              made->setCheckable(true);
              made->setChecked(state);
              made->setTarget(this);
              made->setAction(selector);
              made->adjustSize();
              button = made;
              item = new Platform::ToolbarItem(identifier, this);
              item->setView(toolbarHolder(made));
              return item.data();
          };
    // Without an open transcript there is no controller, and the synchronizing button starts
    // unchecked.
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    items.append(stateButton(u"ToggleSynchronizedScrolling"_s, "Synchronize Scrolling",
                             u"toggleSynchronizedScrolling:"_s,
                             controller && controller->isSynchronized(),
                             m_synchronizedScrollingButton, m_synchronizedScrollingToolbarItem));
    items.append(stateButton(u"ToggleEditSynchroList"_s, "Edit Transcript",
                             u"toggleEditSynchroList:"_s, isSynchroListEditable(),
                             m_editSynchroListButton, m_editSynchroListToolbarItem));
    m_addSynchroListEntryToolbarItem = createToolbarItem(
        editorString("Add Timestamp"), u"addSynchroListEntry:"_s, u"AddSynchroPoint"_s);
    // The inner control is remembered before the holder takes its place as the item's view.
    // updateSynchroListsButton has to hide this control, not the holder that the toolbar governs.
    m_addSynchroListEntryButton = m_addSynchroListEntryToolbarItem->view();
    m_addSynchroListEntryToolbarItem->setView(toolbarHolder(m_addSynchroListEntryButton));
    items.append(m_addSynchroListEntryToolbarItem);

    setOwnToolbarItems(items);
    // Comes last because it sets the visibility of the four transcript controls, and it skips
    // those that do not exist yet.
    updateSynchroListsButton();
}

// Searches only the items this editor added itself. Entries whose item has been deleted meanwhile
// are skipped, and an unknown identifier gives null.
Platform::ToolbarItem *
VKTTextDocumentEditorArea::toolbarItemWithIdentifier(const QString &identifier) const
{
    for (const QPointer<Platform::ToolbarItem> &item : ownToolbarItems()) {
        if (item && item->itemIdentifier() == identifier)
            return item;
    }
    return nullptr;
}

// Brings the pop-up's title, menu and width and the visibility of the transcript controls in line
// with the current transcript. It has to run after each change of the current transcript, of the
// document's transcripts or of the transcript's edit mode, and does nothing before the toolbar is
// built.
void VKTTextDocumentEditorArea::updateSynchroListsButton()
{
    QToolButton *button = m_synchroListsButton;
    if (!button)
        return;
    VKTSynchroList *current = currentSynchroList();
    const QString title = current
        ? transcriptTitle("Transcript: %1 %2 \u2013 %3 %4", current, document())
        : editorString("Transcripts");
    // The button's face is the pull-down's title; its menu holds the choices.
    button->setText(title);
    auto *menu = static_cast<Platform::Menu *>(button->menu());
    // The loop walks its own copy of the list, since removeAction changes the menu's.
    const QList<QAction *> old = menu->actions();
    for (QAction *action : old) {
        menu->removeAction(action);
        // An item may rebuild the menu while it is being chosen.
        action->deleteLater();
    }
    for (VKTSynchroList *list : document()->synchroLists()) {
        Platform::MenuItem *item = menu->addItemWithTitle(
            transcriptTitle("%1 %2 \u2013 %3 %4", list, document()), u"switchSynchroList:"_s);
        item->setTarget(this);
        // The item carries the transcript's UUID and not its pointer. switchSynchroList looks the
        // object up when the item is chosen, so a transcript deleted in the meantime is missed and
        // not dereferenced.
        item->setRepresentedObject(QVariant::fromValue(list->UUID()));
        item->setState(list == current ? Platform::ControlState::On : Platform::ControlState::Off);
    }
    menu->addSeparatorItem();
    // This item gets no represented object on purpose: switchSynchroList takes the missing value
    // as the request to close the transcript.
    Platform::MenuItem *none = menu->addItemWithTitle(tr("None"), u"switchSynchroList:"_s);
    none->setTarget(this);
    none->setState(current ? Platform::ControlState::Off : Platform::ControlState::On);

    const QFontMetrics metrics(button->font());
    // The width is fixed anew for each title: a title 150 pixels wide gives a button of 178.
    button->setFixedWidth(metrics.horizontalAdvance(title) + SynchroListsButtonPadding);

    // The pop-up shows as soon as the document has a transcript, even with none open, because it
    // is the way to open one. The two toggles also need an open transcript, and the timestamp
    // button needs that transcript to be in edit mode.
    const bool hasLists = !document()->synchroLists().isEmpty();
    button->setHidden(!hasLists);
    if (m_synchronizedScrollingButton)
        m_synchronizedScrollingButton->setHidden(!current);
    if (m_editSynchroListButton)
        m_editSynchroListButton->setHidden(!current);
    if (m_addSynchroListEntryButton)
        m_addSynchroListEntryButton->setHidden(!current || !isSynchroListEditable());
}

// --- The bars above the text ---

void VKTTextDocumentEditorArea::loadTopBars()
{
    // The view and its box layout must exist before the bars are loaded, because the bars are
    // inserted into that layout.
    auto *layout = qobject_cast<QBoxLayout *>(view() ? view()->layout() : nullptr);
    TAVREL_ASSERT(layout, u"Expected the editor view's layout"_s);
    const auto bar = [](const QString &name) {
        auto *container = new WZView;
        container->setObjectName(name);
        container->setBackgroundColor(Qt::white);
        container->setMinimumHeight(0);
        container->setMaximumHeight(0);
        container->hide();
        return container;
    };
    // The formatting bar above the find bar, both under the filter strip, above the text.
    m_textActionBarContainer = bar(u"textActionBarContainer"_s);
    m_findPanelContainer = bar(u"findPanelContainer"_s);
    // indexOf gives -1 when the split view is not in the layout; the bars then go to the top.
    const int text = std::max(0, layout->indexOf(splitView()));
    // Both bars are inserted at the same index, so the second pushes the first down. With the text
    // at 1, the find bar takes 1, then the formatting bar takes 1, leaving the find bar at 2 and
    // the text at 3.
    layout->insertWidget(text, m_findPanelContainer);
    layout->insertWidget(text, m_textActionBarContainer);

    auto *panel = new VKTFindPanel(
        Platform::Rect(0, 0, view()->bounds().width(), VKTFindPanel::Height), m_findPanelContainer);
    panel->setDelegate(this);
    // The search options and the string live in the editor and are handed to the new panel, so
    // they do not depend on the panel's lifetime.
    panel->setIgnoreCase(m_findIgnoreCase);
    panel->setSearchString(m_findSearchString);
    auto *panelLayout = new QVBoxLayout(m_findPanelContainer);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(panel);
    m_findPanel = panel;
}

// Opens or closes both bars to match the edit mode and m_findPanelVisible. It takes no wish of its
// own, so callers must change that state first and call this afterwards.
void VKTTextDocumentEditorArea::updateFramesAnimated(bool animated)
{
    const auto place = [animated](QWidget *bar, bool shown) {
        if (!bar)
            return;
        const int height = shown ? TopBarHeight : 0;
        // A bar already in place is left alone, so no animation starts for nothing. Both
        // conditions count: isVisible is also false while the window itself is hidden, and such a
        // bar is set again.
        if (bar->maximumHeight() == height && bar->isVisible() == shown)
            return;
        // A hidden widget gets no room in a layout, so an opening bar is shown before it grows. A
        // closing bar is hidden only when its height has reached 0.
        if (shown)
            bar->show();
        // The completion may run after the animation, when the bar could already be deleted; the
        // guarded pointer is then null.
        const QPointer<QWidget> guarded(bar);
        const auto done = [guarded, shown] {
            if (guarded && !shown)
                guarded->hide();
        };
        if (!animated) {
            bar->setMaximumHeight(height);
            done();
            return;
        }
        // Hidden bars slide in from the top edge and out again.
        Platform::AnimationContext::runAnimationGroup(
            [&](Platform::AnimationContext &context) {
                context.animate(bar, "maximumHeight", height);
            },
            done);
    };
    place(m_textActionBarContainer, contentEditable());
    place(m_findPanelContainer, m_findPanelVisible);
}

// --- Edit mode ---

bool VKTTextDocumentEditorArea::contentEditable() const
{
    // The text view holds the edit mode and the editor keeps no copy. Without a text view the
    // answer is false.
    return m_textView && m_textView->isContentEditable();
}

// The text view is changed first because updateFramesAnimated reads the mode back from it to
// decide on the formatting bar. In the opposite order the bar would follow the old mode.
void VKTTextDocumentEditorArea::setContentEditable(bool editable)
{
    if (m_textView)
        m_textView->setContentEditable(editable);
    if (m_editableButton)
        m_editableButton->setChecked(editable);
    updateFramesAnimated(true);
}

void VKTTextDocumentEditorArea::toggleContentEditable(QObject *sender)
{
    setContentEditable(isOn(sender));
    // Asks for the mode that really took hold: without a text view it stays off, and the focus is
    // not moved. Switching editing off leaves the focus alone as well.
    if (!contentEditable() || !m_textView)
        return;
    if (auto *window = qobject_cast<Platform::Window *>(m_textView->window()))
        window->makeFirstResponder(m_textView);
}

// --- Commands ---

void VKTTextDocumentEditorArea::registerTextCommands()
{
    // Turns a member function into a handler. The returned lambda copies the editor's pointer and
    // the member pointer, so it still works after this helper has gone out of scope.
    const auto command = [this](void (VKTTextDocumentEditorArea::*member)(QObject *)) {
        return [this, member](QObject *sender) { (this->*member)(sender); };
    };
    addActionHandler(u"toggleContentEditable:"_s,
                     command(&VKTTextDocumentEditorArea::toggleContentEditable));
    addActionHandler(u"toggleShowAllQuotations:"_s,
                     command(&VKTTextDocumentEditorArea::toggleShowAllQuotations));
    addActionHandler(u"switchSynchroList:"_s,
                     command(&VKTTextDocumentEditorArea::switchSynchroList));
    addActionHandler(u"toggleSynchronizedScrolling:"_s,
                     command(&VKTTextDocumentEditorArea::toggleSynchronizedScrolling));
    addActionHandler(u"toggleEditSynchroList:"_s,
                     command(&VKTTextDocumentEditorArea::toggleEditSynchroList));
    addActionHandler(u"playSelectedText:"_s, command(&VKTTextDocumentEditorArea::playSelectedText));
    addActionHandler(u"centerSelectionInVisibleArea:"_s,
                     command(&VKTTextDocumentEditorArea::centerSelectionInVisibleArea));
    addActionHandler(u"performFindPanelAction:"_s,
                     command(&VKTTextDocumentEditorArea::performFindPanelAction));
    addActionHandler(u"performTextFinderAction:"_s,
                     command(&VKTTextDocumentEditorArea::performTextFinderAction));
    addActionHandler(u"zoomIn:"_s, command(&VKTTextDocumentEditorArea::zoomIn));
    addActionHandler(u"zoomOut:"_s, command(&VKTTextDocumentEditorArea::zoomOut));
    addActionHandler(u"zoomToActualSize:"_s, command(&VKTTextDocumentEditorArea::zoomToActualSize));
    addActionHandler(u"zoomSlider:"_s, command(&VKTTextDocumentEditorArea::zoomSliderChanged));
}

void VKTTextDocumentEditorArea::installPlaybackKey()
{
    // The key events arrive at the input view, so the text view and its input view must exist
    // before this is called; otherwise no filter is installed.
    if (!m_textView || !m_textView->textInputView())
        return;
    // The filter belongs to the text view and could still receive a key when the editor is gone,
    // hence the guarded pointer.
    const QPointer<VKTTextDocumentEditorArea> self(this);
    m_textView->textInputView()->installEventFilter(new PlaybackKeyFilter(m_textView, [self] {
        const std::shared_ptr<VKTSynchroListController> controller
            = self ? self->currentSynchroListController() : nullptr;
        // The controller is fetched at each key, so the filter follows a change of transcript.
        // With none open the release goes on to the text as usual.
        if (!controller)
            return false;
        controller->togglePlayback();
        return true;
    }));
}

void VKTTextDocumentEditorArea::toggleShowAllQuotations(QObject *)
{
    setShowOnlySelectedQuotations(!m_showOnlySelectedQuotations);
}

// Opens the transcript whose UUID the chosen menu item carries. An item without one, or a sender
// that is no menu action, closes the current transcript.
void VKTTextDocumentEditorArea::switchSynchroList(QObject *sender)
{
    QVariant represented;
    if (auto *action = qobject_cast<Platform::ValidatedAction *>(sender))
        represented = action->representedObject();
    if (!represented.isValid()) {
        closeSynchroList();
        return;
    }
    const QUuid uuid = represented.value<QUuid>();
    Platform::ManagedObject *found = nullptr;
    // The store is searched with the 16 raw bytes of the UUID, the form toRfc4122 returns, and not
    // with its text. Without an object context nothing is found and the call ends in the beep
    // below.
    if (Platform::ManagedObjectContext *context = document()->managedObjectContext())
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(
            *context, VKTSynchroList::entityName(), VKTSynchroListAttributes::uuidData(),
            QVariant(uuid.toRfc4122()));
    if (auto *list = dynamic_cast<VKTSynchroList *>(found)) {
        openSynchroList(list);
        return;
    }
    // A transcript that cannot be found leaves the one now open as it is.
    TAVREL_LOG(lcEditorsUI, Warning).noquote()
        << u"Cannot fetch object with ID %1"_s.arg(uuid.toString(QUuid::WithoutBraces).toUpper());
    Platform::Application::shared().beep();
}

void VKTTextDocumentEditorArea::toggleSynchronizedScrolling(QObject *)
{
    // The wanted state comes from the toolbar button and not from the sender, so the button must
    // already show the new state. Without a button, synchronizing is switched off.
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->setSynchronized(m_synchronizedScrollingButton
                                    && m_synchronizedScrollingButton->isChecked());
}

void VKTTextDocumentEditorArea::toggleEditSynchroList(QObject *)
{
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    if (!controller)
        return;
    // Here too the button's check mark decides between starting and ending, whoever sent the
    // command.
    if (m_editSynchroListButton && m_editSynchroListButton->isChecked())
        controller->startEditingOfSynchroList();
    else
        controller->endEditingOfSynchroList();
}

// The temporary selection wins over selected quotations, and of several quotations the first is
// shown. The beep covers the case in which validateTextCommand disables the command.
void VKTTextDocumentEditorArea::centerSelectionInVisibleArea(QObject *)
{
    if (hasTemporarySelection()) {
        scrollToLocator(temporarySelectionLocator(), true);
        return;
    }
    if (!selectedQuotations().isEmpty()) {
        scrollToQuotation(selectedQuotations().first(), true);
        return;
    }
    Platform::Application::shared().beep();
}

// --- Find ---

void VKTTextDocumentEditorArea::performFindPanelAction(QObject *sender)
{
    // The tag picks the command: 1 shows the bar, 2 and 3 step through the matches, 7 searches for
    // the selected text. validateTextCommand tests the same numbers, so a new case needs its
    // counterpart there. Other tags do nothing.
    switch (tagOf(sender)) {
    case 1:
        showFindPanel(sender);
        break;
    case 2:
        nextMatch(sender);
        break;
    case 3:
        previousMatch(sender);
        break;
    case 7:
        setFindString(sender);
        break;
    default:
        break;
    }
}

void VKTTextDocumentEditorArea::performTextFinderAction(QObject *sender)
{
    // Tag 11 closes the bar through this command only; sent to performFindPanelAction it would
    // fall into the default case.
    if (tagOf(sender) == 11)
        hideFindPanel(sender);
    else
        performFindPanelAction(sender);
}

void VKTTextDocumentEditorArea::showFindPanel(QObject *)
{
    // The bar takes its room from the text after the first search has scrolled to its match: a
    // text that fitted the whole view, but not the view less the bar, would hide a match on its
    // last lines. The match is brought into view again once the bar is in.
    const bool barIn = m_findPanelContainer && m_findPanelContainer->isVisible()
        && m_findPanelContainer->maximumHeight() == TopBarHeight;
    // Remembers the height without the bar, for showCurrentMatchOnceTheFindBarIsIn to compare
    // with. The value -1 means that nothing is pending, as when the bar is already fully in and
    // the text will not shrink.
    m_viewPortHeightBeforeFindBar
        = !barIn && m_textView ? m_textView->viewPortBounds().height() : -1.0;
    // Set before updateFramesAnimated, which reads it to decide whether the bar opens.
    m_findPanelVisible = true;
    if (m_findPanel)
        m_findPanel->activate();
    updateFramesAnimated(true);
    updateFindLocators();
}

void VKTTextDocumentEditorArea::hideFindPanel(QObject *)
{
    m_findPanelVisible = false;
    m_viewPortHeightBeforeFindBar = -1.0;
    // Keys typed after the bar closes go to the text, when the bar had the focus or nothing has.
    if (m_textView && m_findPanelContainer) {
        // The focus is examined before the bar closes, since Qt moves it elsewhere once the
        // focused widget is hidden. Focus in some other part of the window is not taken away.
        auto *window = qobject_cast<Platform::Window *>(m_textView->window());
        QWidget *focused = window ? window->focusWidget() : nullptr;
        if (window && (!focused || m_findPanelContainer->isAncestorOf(focused)))
            window->makeFirstResponder(m_textView);
    }
    updateFramesAnimated(true);
    updateFindLocators();
}

// Completes what showFindPanel began: when the text has become shorter by the bar, a match that no
// longer fits is scrolled back into view. It can be called at every measurement, because it
// returns early until the bar is in and does its work once per opening.
void VKTTextDocumentEditorArea::showCurrentMatchOnceTheFindBarIsIn()
{
    if (m_viewPortHeightBeforeFindBar < 0 || !m_textView)
        return;
    if (!m_findPanelVisible) {
        m_viewPortHeightBeforeFindBar = -1.0;
        return;
    }
    const Platform::Rect shown = m_textView->viewPortBounds();
    // Waits for the sliding bar, with one unit of tolerance. From 600 before and a bar of 22 the
    // limit is 579: at 590 the bar is still moving and the request stays pending, at 578 the check
    // goes on.
    if (shown.height() > m_viewPortHeightBeforeFindBar - TopBarHeight + 1)
        return;
    const std::shared_ptr<VKTTextLocator> match
        = m_findRanges.isEmpty() ? nullptr : findLocatorAt(m_findIndex);
    // With no match there is nothing to bring back, so the request is dropped.
    if (!match) {
        m_viewPortHeightBeforeFindBar = -1.0;
        return;
    }
    // The shorter view port relays the page out: until it has measured the match again, the
    // next measurement (a new document frame) asks once more.
    const Platform::Rect bounds = m_textView->boundsForHTMLRangeMeasuredNow(match->HTMLRange());
    if (bounds.height() <= 0)
        return;
    // The request is cleared before the scroll, so a further call returns at once and does not
    // pull the user back to the match later.
    m_viewPortHeightBeforeFindBar = -1.0;
    // The match must lie wholly inside the view port. With 1000 to 1578 visible, a match from 1550
    // to 1568 stays where it is, while one from 1570 to 1588 is scrolled to the centre.
    if (bounds.origin.y >= shown.origin.y
        && bounds.origin.y + bounds.height() <= shown.origin.y + shown.height())
        return;
    m_textView->scrollHTMLRangeIntoCenter(match->HTMLRange(), false);
}

void VKTTextDocumentEditorArea::nextMatch(QObject *)
{
    stepMatch(true);
}

void VKTTextDocumentEditorArea::previousMatch(QObject *)
{
    stepMatch(false);
}

// Moves to the neighbouring match, or beeps and leaves the index alone when the rules give no next
// one, as when there is no match.
void VKTTextDocumentEditorArea::stepMatch(bool forward)
{
    const std::optional<qsizetype> index = VKTTextEditorRules::steppedFindIndex(
        m_findIndex, m_findRanges.size(), forward, wrapsAround());
    if (!index) {
        Platform::Application::shared().beep();
        return;
    }
    // The index counts from 0 within m_findRanges. It is stored first because both the scrolling
    // and the status text below work from the new value.
    m_findIndex = *index;
    scrollToLocator(findLocatorAt(m_findIndex), true);
    m_updateViewInvocation->schedule();
    setFindStatusText(VKTTextEditorRules::findStatusText(m_findRanges.size(), m_findIndex,
                                                         m_findSearchString.isEmpty()));
}

// Opens the find bar and searches for the text of the temporary selection. The bar comes first, so
// its room is already being accounted for when the search scrolls to a match.
void VKTTextDocumentEditorArea::setFindString(QObject *sender)
{
    showFindPanel(sender);
    const VKTLocatorPtr locator = temporarySelectionLocator();
    const QString text = VKTDocumentView::textContentForLocator(document(), locator.get());
    if (m_findPanel) {
        // The bar reports the new search string, which is searched from its first match.
        m_findPanel->findText(text);
        return;
    }
    // Without a panel no change is reported back through findPanelDidChange, so the string is
    // stored and searched from here.
    setFindSearchString(text);
    updateFindLocators();
}

void VKTTextDocumentEditorArea::setFindStatusText(const QString &text)
{
    m_findStatusText = text;
    if (m_findPanel)
        m_findPanel->setStatusText(text);
}

void VKTTextDocumentEditorArea::findPanelDidDeactivate(VKTFindPanel *)
{
    // Set before the call below, so that this very update already finds the flag.
    m_shouldRemoveFindLocatorsOnNextUpdate = true;
    updateFindLocators();
}

void VKTTextDocumentEditorArea::findPanelDidChange(VKTFindPanel *panel)
{
    m_findSearchString = panel->searchString();
    m_findIgnoreCase = panel->ignoreCase();
    // The old index belongs to the old results: at index 4 of five matches, a new search with two
    // matches would start beyond its end.
    m_findIndex = 0;
    updateFindLocators();
}

void VKTTextDocumentEditorArea::findPanelDidSelectPreviousMatch(VKTFindPanel *panel)
{
    previousMatch(panel);
}

void VKTTextDocumentEditorArea::findPanelDidSelectNextMatch(VKTFindPanel *panel)
{
    nextMatch(panel);
}

void VKTTextDocumentEditorArea::findPanelDidCancel(VKTFindPanel *panel)
{
    hideFindPanel(panel);
}

// --- Positioning ---

void VKTTextDocumentEditorArea::scrollToQuotation(VKTQuotation *quotation, bool animated)
{
    if (!quotation)
        return;
    // A quotation without a usable text position gives a locator that scrollToLocator ignores; the
    // base class is still called.
    scrollToLocator(locatorForQuotation(quotation), animated);
    VKTDocumentEditorArea::scrollToQuotation(quotation, animated);
}

void VKTTextDocumentEditorArea::scrollToLocator(const VKTLocatorPtr &locator, bool animated)
{
    // A null locator, or one for another kind of document, fails this cast and the request is
    // dropped silently.
    const auto text = std::dynamic_pointer_cast<const VKTTextLocator>(locator);
    if (!text)
        return;
    // The scroll may be put off until the text is loaded, when the editor may be gone or have no
    // text view; both are checked inside. The captured shared pointer keeps the locator alive
    // until then.
    const QPointer<VKTTextDocumentEditorArea> self(this);
    performAfterLoading([self, text, animated] {
        if (self && self->m_textView)
            self->m_textView->scrollHTMLRangeIntoCenter(text->HTMLRange(), animated);
    });
}

// Selects the locator's passage as soon as the text is loaded. The range is worked out inside the
// deferred step, against the loaded text, and a locator that yields none leaves the selection as
// it is.
void VKTTextDocumentEditorArea::selectWithLocator(const VKTLocatorPtr &locator)
{
    if (!locator)
        return;
    const QPointer<VKTTextDocumentEditorArea> self(this);
    performAfterLoading([self, locator] {
        if (!self || !self->m_textView)
            return;
        if (const std::optional<VKTNaturalRange> range
            = self->naturalRangeForLocator(locator.get()))
            self->m_textView->setSelectedRange(*range);
    });
}

// Describes the last selected range as a locator. It gives null while there is no lookup table to
// translate the range, or when no selection has been recorded.
VKTLocatorPtr VKTTextDocumentEditorArea::currentLocator() const
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    if (!table || m_lastSelectedRange.location == quint64(Platform::NotFound))
        return nullptr;
    return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(m_lastSelectedRange, *table);
}

// --- Validation ---

bool VKTTextDocumentEditorArea::validateTextCommand(Platform::UserInterfaceItem &item,
                                                    bool *handled)
{
    *handled = true;
    const QString action = item.action();
    // The result counts only while handled is true. Commands not named below, such as zooming or
    // choosing a transcript, leave with handled false, so the caller has to decide on them.
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    if (action == u"performFindPanelAction:"_s || action == u"performTextFinderAction:"_s) {
        const qint64 tag = item.tag();
        const qsizetype count = m_findRanges.size();
        // Showing the bar is possible at any time. Hiding it is offered only under the command
        // that carries it out.
        if (tag == 1 || (tag == 11 && action == u"performTextFinderAction:"_s))
            return true;
        // Without wrapping, five matches allow a next step at indexes 0 to 3 but not at 4. With
        // wrapping a single match is enough, for either direction.
        if (tag == 2)
            return count > 0 && (m_findIndex < count - 1 || wrapsAround());
        if (tag == 3)
            return count > 0 && (m_findIndex > 0 || wrapsAround());
        if (tag == 7) {
            const VKTLocatorPtr locator = temporarySelectionLocator();
            // A selection alone does not suffice: one whose passage has no text would start an
            // empty search.
            return hasTemporarySelection()
                && !VKTDocumentView::textContentForLocator(document(), locator.get()).isEmpty();
        }
        return false;
    }
    if (action == u"centerSelectionInVisibleArea:"_s)
        return hasTemporarySelection() || !selectedQuotations().isEmpty();
    if (action == u"toggleShowAllQuotations:"_s) {
        // The flag means the reverse of the menu item: the item is checked while all quotations
        // are shown.
        item.setState(m_showOnlySelectedQuotations ? Platform::ControlState::Off
                                                   : Platform::ControlState::On);
        return true;
    }
    if (action == u"toggleSynchronizedScrolling:"_s) {
        // Validation also corrects the button when the controller's state was changed by other
        // means. Otherwise the next click would start from a stale check mark.
        if (controller && m_synchronizedScrollingButton
            && m_synchronizedScrollingButton->isChecked() != controller->isSynchronized())
            m_synchronizedScrollingButton->setChecked(controller->isSynchronized());
        return bool(controller);
    }
    if (action == u"toggleEditSynchroList:"_s) {
        // The same correction for the edit mode. With no transcript open the button is left alone
        // and the command is disabled.
        if (controller && m_editSynchroListButton
            && m_editSynchroListButton->isChecked() != isSynchroListEditable())
            m_editSynchroListButton->setChecked(isSynchroListEditable());
        return bool(controller);
    }
    *handled = false;
    return false;
}

// --- Printing ---------------------------------------------------------------------------------

VKTTextDocumentPrintingView *VKTTextDocumentEditorArea::textPrintingView() const
{
    // Null before loadPrintingView has run, or when the printing view is of another class, so
    // callers must check.
    return qobject_cast<VKTTextDocumentPrintingView *>(printingView());
}

// Prepares the print layout in a fixed order: the view gets its text, is handed to the editor, and
// only then receives its margin view and quotations, because the loading steps ask the editor for
// its printing view.
void VKTTextDocumentEditorArea::loadPrintingView()
{
    auto view = std::make_unique<VKTTextDocumentPrintingView>();
    // The text as the view shows it, styles included.
    const VKTNativeDocument *shown = m_textView && m_textView->textWebView()
        ? m_textView->textWebView()->nativeDocument()
        : nullptr;
    view->setLookupTable(lookupTable(), shown ? &shown->document() : nullptr);
    // The plain pointer is taken before the move, which leaves the unique pointer empty.
    VKTTextDocumentPrintingView *printing = view.get();
    setPrintingView(std::move(view));
    loadDocumentViewForPrint();
    loadMarginViewForPrint();
    printing->setMarginView(marginViewForPrint());
    printing->setQuotations(currentQuotations());
    QPointer<VKTTextDocumentEditorArea> self(this);
    // The ranges are looked up when the printing view asks for them. No range is returned when the
    // editor has gone, or when the quotation has no place in the text.
    printing->setQuotationRange([self](VKTQuotation *quotation) -> std::optional<VKTNaturalRange> {
        if (!self)
            return std::nullopt;
        return self->naturalRangeForLocator(self->locatorForQuotation(quotation).get());
    });
}

void VKTTextDocumentEditorArea::loadDocumentViewForPrint()
{
    if (VKTDocumentPrintingView *view = printingView())
        setDocumentViewForPrint(view->documentView());
}

// Gives the passage's place in the printed layout, not on the screen. An empty rectangle means
// that the text is not loaded, the printing view or locator is missing, or the locator has no
// range in the text.
Platform::Rect
VKTTextDocumentEditorArea::boundsForLocatorForPrinting(const VKTLocator *locator) const
{
    VKTTextDocumentPrintingView *printing = textPrintingView();
    if (!m_loadedText || !printing || !locator)
        return {};
    const std::optional<VKTNaturalRange> range = naturalRangeForLocator(locator);
    return range ? printing->boundsForNaturalRange(*range) : Platform::Rect();
}
