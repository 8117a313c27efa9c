// The media editor's toolbar items (coding, the snapshot of a video frame, the transcripts'
// menu and toggles, adding a timestamp) and the validation of its commands.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Shares its translation context with transcriptString in the transcripts' code, so a title such
// as "Transcripts" is looked up under the same key in both places. The context has to match the
// translation files to the letter, trailing underscore included.
QString mediaEditorString(const char *text)
{
    return QCoreApplication::translate("VKTMultimediaDocumentEditorArea_", text);
}

// A toolbar decides the visibility of the widgets it holds itself: a control that hides and
// shows again stands in a holder of its own, which the toolbar holds.
QWidget *mediaToolbarHolder(QWidget *control)
{
    // Adding the control to the holder's layout makes it the holder's child. The control's own
    // hidden state is then apart from the holder's, and deleting the holder deletes the control
    // too.
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control);
    return holder;
}

} // namespace

// Builds the items afresh on every call: the old ones are removed first, and the members that
// point to the transcripts' widgets are set to the new ones on the way. Titles, menu choices and
// hidden states are not decided here but in updateSynchroListsButton.
void VKTMultimediaDocumentEditorArea::configureToolbar()
{
    removeOwnToolbarItems();
    QList<Platform::ToolbarItem *> items {
        createToolbarItem(tr("Add Coding"), u"assignTags:"_s, u"CodingFromSelection"_s),
        createToolbarItem(tr("Quick Coding"), u"assignTagsAgain:"_s, u"QuickCoding"_s),
    };
    // A snapshot needs a picture, so the item is left out for other media and when there is no
    // document.
    if (document() && document()->rendererType() == VKTRendererTypeVideo)
        items.append(createToolbarItem(tr("Create Snapshot Document"),
                                       u"createVideoSnapshotDocument:"_s, u"Snapshot"_s));

    auto *transcripts = new QToolButton;
    transcripts->setObjectName(u"synchroListsButton"_s);
    transcripts->setPopupMode(QToolButton::InstantPopup);
    transcripts->setToolButtonStyle(Qt::ToolButtonTextOnly);
    transcripts->setText(mediaEditorString("Transcripts"));
    // The button is the menu's parent and takes it along when it goes. updateSynchroListsButton
    // casts the button's menu to Platform::Menu without a test, so no other kind of menu may be
    // set here.
    transcripts->setMenu(new Platform::Menu({}, transcripts));
    m_synchroListsButton = transcripts;
    m_synchroListsToolbarItem = new Platform::ToolbarItem(u"SynchroLists"_s, this);
    m_synchroListsToolbarItem->setLabel(mediaEditorString("Transcripts"));
    m_synchroListsToolbarItem->setView(mediaToolbarHolder(transcripts));
    items.append(m_synchroListsToolbarItem);

    // Makes a checkable button and its item, and writes both into the members passed by reference.
    // Those are QPointers, which turn null once the widget or item is destroyed; this is why later
    // code tests them before use.
    const auto toggle
        = [this](const QString &identifier, const char *title, const QString &selector, bool state,
                 QPointer<WZValidatedButton> &button, QPointer<Platform::ToolbarItem> &item) {
              auto *made = new WZValidatedButton(mediaEditorString(title));
              made->setObjectName(identifier);
              made->setCheckable(true);
              made->setChecked(state);
              made->setTarget(this);
              made->setAction(selector);
              made->adjustSize();
              button = made;
              item = new Platform::ToolbarItem(identifier, this);
              item->setView(mediaToolbarHolder(made));
              return item.data();
          };
    // May be null when no transcript is joined; the scrolling toggle then starts unchecked.
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    items.append(toggle(u"ToggleSynchronizedScrolling"_s, "Synchronize Scrolling",
                        u"toggleSynchronizedScrolling:"_s,
                        controller && controller->isSynchronized(), m_synchronizedScrollingButton,
                        m_synchronizedScrollingToolbarItem));
    items.append(toggle(u"ToggleEditSynchroList"_s, "Edit Transcript", u"toggleEditSynchroList:"_s,
                        isSynchroListEditable(), m_editSynchroListButton,
                        m_editSynchroListToolbarItem));
    // The title is looked up in the text editor's context, not in this editor's, so both can share
    // one translation.
    m_addSynchroListEntryToolbarItem = createToolbarItem(
        QCoreApplication::translate("VKTTextDocumentEditorArea_", "Add Timestamp"),
        u"addSynchroListEntry:"_s, u"AddSynchroPoint"_s);
    // The item's first view is the button itself. It has to be fetched before the holder replaces
    // it, since updateSynchroListsButton hides the button and not the holder.
    m_addSynchroListEntryButton = m_addSynchroListEntryToolbarItem->view();
    m_addSynchroListEntryToolbarItem->setView(mediaToolbarHolder(m_addSynchroListEntryButton));
    items.append(m_addSynchroListEntryToolbarItem);

    setOwnToolbarItems(items);
    // Comes last because it works through the members set above: it fills the still empty menu and
    // hides the transcript controls when no transcript is current.
    updateSynchroListsButton();
}

// Returns the first item with this identifier, or null if there is none. Items destroyed in the
// meantime read as null and are passed over.
Platform::ToolbarItem *
VKTMultimediaDocumentEditorArea::toolbarItemWithIdentifier(const QString &identifier) const
{
    for (const QPointer<Platform::ToolbarItem> &item : ownToolbarItems()) {
        if (item && item->itemIdentifier() == identifier)
            return item;
    }
    return nullptr;
}

QToolButton *VKTMultimediaDocumentEditorArea::synchroListsButton() const
{
    return m_synchroListsButton;
}

WZValidatedButton *VKTMultimediaDocumentEditorArea::synchronizedScrollingButton() const
{
    return m_synchronizedScrollingButton;
}

WZValidatedButton *VKTMultimediaDocumentEditorArea::editSynchroListButton() const
{
    return m_editSynchroListButton;
}

Platform::ToolbarItem *VKTMultimediaDocumentEditorArea::addSynchroListEntryToolbarItem() const
{
    return m_addSynchroListEntryToolbarItem;
}

// Gives two answers: handled tells whether the command is one of those decided here, the return
// value whether it is enabled. If handled comes back false, the return value says nothing about
// the command. The pointer is written without a test and must not be null. Validation also brings
// the toggles' check marks into line with the actual state.
bool VKTMultimediaDocumentEditorArea::validateTranscriptCommand(Platform::UserInterfaceItem &item,
                                                                bool *handled)
{
    *handled = true;
    const QString action = item.action();
    const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController();
    const auto setChecked = [](QAbstractButton *button, bool on) {
        if (button && button->isChecked() != on)
            button->setChecked(on);
    };
    // Printing is the base editor's, but a medium has nothing to print.
    if (action == u"printDocument:"_s)
        return false;
    if (action == u"synchroListButtonClicked:"_s) {
        // The check mark is set only if the sender is a button; another kind of sender just gets
        // the enabled state.
        if (auto *button = qobject_cast<QAbstractButton *>(item.senderObject()))
            setChecked(button, isTranscriptPaneShown());
        return currentSynchroList();
    }
    if (action == u"addSynchroListEntry:"_s) {
        // A timestamp joins a place in this medium to one in the other document, so both places
        // have to exist. With no other editor attached, the locator below stays null and the
        // command is disabled.
        if (!controller || !currentLocator() || !currentSynchroList())
            return false;
        // The last other editor of the transcript asked decides.
        VKTLocatorPtr other;
        for (VKTSynchroListControllerDelegate *editor : controller->attachedDocumentEditors()) {
            if (editor != this)
                other = editor->synchroListCurrentLocator();
        }
        return bool(other);
    }
    if (action == u"toggleSynchronizedScrolling:"_s) {
        // The mark follows the controller, not the last click: if the controller did not take up
        // the change, the button falls back at the next validation.
        setChecked(m_synchronizedScrollingButton, controller && controller->isSynchronized());
        return bool(controller);
    }
    if (action == u"toggleEditSynchroList:"_s) {
        setChecked(m_editSynchroListButton, isSynchroListEditable());
        return bool(controller);
    }
    // Enabled once the build has the transcript import.
    if (action == u"importTranscript:"_s)
        return bool(VKTProjectImportActions::transcriptMaker());
    *handled = false;
    return false;
}
