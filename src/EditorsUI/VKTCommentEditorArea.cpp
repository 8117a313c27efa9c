/*
 * Shows the current comment of an entity in a rich text view and stores what is typed there as a
 * created, updated or deleted comment. Towards the view, setEntity() and changes in the entity's
 * object context lead to updateDisplayedCommentFromEntity(), which reloads the text only if
 * another comment content is to be shown. Towards the model, the first change opens an edit in
 * m_edit, and leaving the text, the entity or the view commits it; updateModelFromView() picks the
 * action to perform. m_updatingView and m_updatingModel keep one direction from running in the
 * middle of the other.
 */
#include "EditorsUI/VKTCommentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/NSView+VKTIdentifier.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTPlainTextPage.h"
#include "Editors/VKTTextLookupTableLoader.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/VKTRichTextEdit.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Library/VKTCreateCommentAction.h"
#include "Library/VKTDeleteCommentsAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTUpdateCommentAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// Null for a null entity, for one without a comment and for a current comment of another class.
VKTComment *currentCommentOf(const VKTEntity *entity)
{
    return entity ? dynamic_cast<VKTComment *>(entity->currentComment()) : nullptr;
}

// Identifies the content on display, so that a change can be noticed without loading the text.
// Without a comment it is empty.
QByteArray contentUUIDDataOf(const VKTEntity *entity)
{
    const VKTComment *comment = currentCommentOf(entity);
    return comment ? comment->contentHandleUUIDData() : QByteArray();
}

QString noCommentString()
{
    return QCoreApplication::translate("VKTCommentEditorArea", "No Comment");
}

} // namespace

const Platform::ObjectClass &VKTCommentEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTCommentEditorArea>(u"VKTCommentEditorArea"_s).build();
    return info;
}

// Sets up the edit with a way to find its project controller and the wording of its save error,
// then takes over undo and redo.
VKTCommentEditorArea::VKTCommentEditorArea(QObject *parent)
    : VKTArea(QString(), parent)
{
    // The edit's callback holds a guarded pointer, which turns null once the area is destroyed.
    const QPointer<VKTCommentEditorArea> self(this);
    VKTRichTextEdit::Owner owner
        = VKTRichTextEdit::ownerForArea(this, [self]() -> VKTProjectController * {
              if (!self)
                  return nullptr;
              // The edit's group closes on the controller it opened on.
              if (const auto held = self->m_editProjectController.lock())
                  return held.get();
              const auto controller = self->currentProjectController();
              // Remembered weakly: later calls in the same edit get this controller without the
              // edit keeping it alive. textViewDidChange() clears it before the next edit begins.
              self->m_editProjectController = controller;
              return controller.get();
          });
    owner.descriptionKey = "VKTCommentEditorArea.loadView.saveError.description";
    owner.description = u"Cannot save comment."_s;
    owner.suggestionKey = "VKTCommentEditorArea.loadView.saveError.recoverySuggestion";
    owner.suggestion = u"Please change the comment or discard it."_s;
    m_edit = std::make_unique<VKTRichTextEdit>(std::move(owner));

    // Undo and redo are caught here so that undoOrRedo() can store pending typing before they go
    // on.
    for (const QString &selector : { u"undo:"_s, u"redo:"_s }) {
        addActionHandler(selector,
                         [this, selector](QObject *sender) { undoOrRedo(selector, sender); });
    }
}

// Typing still open at this point is dropped, not saved. The text view belongs to its parent view
// and may outlive the area, so it must lose its delegate.
VKTCommentEditorArea::~VKTCommentEditorArea()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    m_edit->abandon();
    m_edit.reset();
    if (m_textView)
        m_textView->setDelegate(nullptr);
}

VKTTextView *VKTCommentEditorArea::textView() const
{
    return m_textView;
}

VKTPlaceholderView *VKTCommentEditorArea::placeholderView() const
{
    return m_placeholderView;
}

bool VKTCommentEditorArea::isEdited() const
{
    return m_edit->isEdited();
}

void VKTCommentEditorArea::setProjectController(VKTProjectController *projectController)
{
    // Held weakly, so the area does not keep a project open. Null clears it, and
    // currentProjectController() then searches by other ways.
    m_projectController = projectController ? projectController->weak_from_this()
                                            : std::weak_ptr<VKTProjectController>();
}

// Tries three sources in order: the controller set from outside, the one the action lookup finds
// from this area, and the one the library has for the text view's window. Null when none of them
// answers.
std::shared_ptr<VKTProjectController> VKTCommentEditorArea::currentProjectController() const
{
    if (auto given = m_projectController.lock())
        return given;
    // The lookup needs a non-const object, although this method changes nothing in the area.
    auto *self = const_cast<VKTCommentEditorArea *>(this);
    if (auto controller = VKTActions::projectControllerForAction(self))
        return controller;
    QWidget *window = m_textView ? m_textView->window() : nullptr;
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!window || !library)
        return nullptr;
    // A controller of another class becomes null here.
    return std::dynamic_pointer_cast<VKTProjectController>(
        library->projectControllerForWindow(window));
}

void VKTCommentEditorArea::setEntity(VKTEntity *entity)
{
    if (entity == m_entity)
        return;
    // Saved to the entity it was typed for. A text that cannot be saved (the failure has been
    // shown) ends with it: the edit would otherwise go on for the next entity and store that
    // entity's shown text in its place.
    if (m_edit->isEdited() && !m_edit->commitThroughHost())
        m_edit->abandon();
    // Replaced only after the commit above, because updateModelFromView() stores into m_entity:
    // the other way round, the old entity's text would go to the new one.
    m_entity = entity;
    observeContextOfEntity();
    updateDisplayedCommentFromEntity();
}

// Moves the observation to the context of the present entity; without an entity nothing is
// observed.
void VKTCommentEditorArea::observeContextOfEntity()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    // The exchange zeroes the stored id before removal, so that the same observer is not removed a
    // second time.
    center.removeObserver(std::exchange(m_contextObserver, 0));
    if (!m_entity)
        return;
    const QPointer<VKTCommentEditorArea> self(this);
    m_contextObserver = center.addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification,
        m_entity->managedObjectContext(),
        [self](const Platform::Notification &notification) {
            if (self)
                self->contextDidChange(notification);
        },
        u"VKTCommentEditorArea entity"_s);
}

// Looks for the entity among the deleted objects first, since reading the comment of a deleted
// entity must be avoided. For other changes, the comparison of contents decides whether to reload.
void VKTCommentEditorArea::contextDidChange(const Platform::Notification &notification)
{
    for (Platform::ManagedObject *object :
         Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey)) {
        if (object == m_entity) {
            // Nothing can be stored for a deleted entity any more.
            m_edit->abandon();
            // Comes after abandoning the edit, as setEntity() commits an edit that is still open.
            setEntity(nullptr);
            return;
        }
    }
    updateDisplayedCommentFromEntity();
}

// Compares what should be shown with what was last recorded as shown, and updates the view if they
// differ.
void VKTCommentEditorArea::updateDisplayedCommentFromEntity()
{
    if (!m_entity) {
        // With no entity the record is cleared and the view is updated without a comparison.
        m_diplayedEntity = nullptr;
        m_diplayedCommentContentUUIDData.clear();
        if (m_textView)
            m_textView->setEnabled(false);
        updateViewFromModel();
        return;
    }
    const QByteArray uuidData = contentUUIDDataOf(m_entity);
    // The context reports many changes that do not touch this comment. Reloading on each would
    // throw away the caret and text being typed.
    if (m_entity == m_diplayedEntity && uuidData == m_diplayedCommentContentUUIDData)
        return;
    m_diplayedEntity = m_entity;
    m_diplayedCommentContentUUIDData = uuidData;
    updateViewFromModel();
}

// --- The view ---

void VKTCommentEditorArea::loadView()
{
    // The size is provisional; the layout below sizes the children once the view gets its real
    // one.
    auto *view = new WZView(Platform::Rect(0, 0, 100, 100));
    auto *textView = new VKTTextView(view->bounds(), view);
    m_textView = textView;
    VKTIdentifier::vkt_setIdentifier(textView, u"VKTCommentEditor"_s);
    textView->textWebView()->setCreatorClassName(className());
    textView->textWebView()->setContextMenuEnabled(true);
    textView->setDelegate(this);
    // Over the text, letting clicks through to it: a click into an empty comment starts typing.
    auto *placeholder = new VKTPlaceholderView(view->bounds(), view);
    // Created after the text view, the placeholder is stacked above it in the grid cell they
    // share.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder->setString(noCommentString());
    m_placeholderView = placeholder;
    // The compact formatting bar along the top, the text below it.
    auto *bar = new VKTTextActionBar(Platform::Rect(0, 0, 100, VKTTextActionBarHeight), true, view);
    m_textActionBar = bar;
    textView->setTextActionBar(bar);
    auto *layout = new QGridLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar, 0, 0);
    layout->addWidget(textView, 1, 0);
    layout->addWidget(placeholder, 1, 0);
    // Extra height goes to the text row, so the bar keeps its own height.
    layout->setRowStretch(1, 1);
    setView(view);
    // An entity set before the view existed is already recorded as displayed, though nothing could
    // be loaded. Clearing the record makes the next call load it.
    m_diplayedEntity = nullptr;
    m_diplayedCommentContentUUIDData.clear();
    updateDisplayedCommentFromEntity();
}

void VKTCommentEditorArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
}

void VKTCommentEditorArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    // The result is not looked at: a failed save does not keep the view from being uninstalled.
    if (m_edit->isEdited())
        m_edit->commitThroughHost();
    // The window keeps a first responder it was given even after the view has left it: the text
    // gives it up here, so that keys and commands no longer reach it.
    auto *window = m_textView ? qobject_cast<Platform::Window *>(m_textView->window()) : nullptr;
    if (!window)
        return;
    // The focus may sit in a child of the text view, so descendants are checked besides the first
    // responder itself. A focus elsewhere in the window is left alone.
    const QWidget *focused = window->focusWidget();
    if (window->firstResponder() == m_textView.data()
        || (focused && m_textView->isAncestorOf(focused)))
        window->makeFirstResponder(nullptr);
}

void VKTCommentEditorArea::showPlaceholder(const QString &string, bool shown)
{
    // Before loadView() there is no placeholder to show.
    if (!m_placeholderView)
        return;
    m_placeholderView->setString(string);
    m_placeholderView->setVisible(shown);
}

// Loads the page at the URL, or the HTML when the URL is empty. Success and failure both end in
// finish, which releases the flags set here.
void VKTCommentEditorArea::load(const QString &html, const QUrl &url, bool editable)
{
    // Until loading ends, updateModelFromView() stores nothing, so that a half-loaded text is not
    // taken for the user's. The second flag makes a request for focus wait.
    m_updatingView = true;
    m_loadingText = true;
    const QPointer<VKTCommentEditorArea> self(this);
    // A text that fails to load stays editable, as an empty comment is.
    const auto finish = [self, editable] {
        // Loading may end after the area has been destroyed.
        if (!self)
            return;
        self->m_updatingView = false;
        self->m_loadingText = false;
        self->m_loadedText = true;
        if (self->m_textView)
            self->m_textView->setContentEditable(editable);
        // Needs the two steps before it: a text that is not editable refuses the focus, and with
        // m_loadingText still set the request would be noted again instead of being finished. The
        // exchange makes it count once.
        if (std::exchange(self->m_focusAfterLoading, false))
            self->makeTextWebViewFirstResponder();
        self->hidePlaceholderWhileTyping();
        Q_EMIT self->textDidLoad();
    };
    const auto failed = [finish](const Platform::Error &error) {
        TAVREL_LOG(lcEditorsUI, Warning).noquote()
            << u"Failed to load comment: %1"_s.arg(error.debugDescription());
        // The failure is logged, and the view becomes usable all the same.
        finish();
    };
    if (url.isEmpty())
        m_textView->loadHTMLStringInMainFrame(html, QUrl(), finish, failed);
    else
        m_textView->loadRequestInMainFrame(url, nullptr, finish, failed);
}

void VKTCommentEditorArea::updateViewFromModel()
{
    // A save changes the context and so leads back here while updateModelFromView() still runs;
    // reloading then would replace the text the user is working in.
    if (!m_textView || m_updatingModel)
        return;
    m_textView->setEnabled(m_entity != nullptr);
    VKTComment *comment = currentCommentOf(m_entity);
    VKTContentHandle *handle = comment ? comment->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QString emptyPage
        = VKTPlainTextPage::pageWithPlainText(QString(), VKTPlainTextPage::Kind::Memo);
    // Content of another type is not opened for editing, because typing over the empty page would
    // replace a comment the user cannot see.
    if (content && content->type() != VKTUTTypeQHTML2) {
        showPlaceholder(
            QCoreApplication::translate("VKTCommentEditorArea", "Unable to display comment"), true);
        load(emptyPage, QUrl(), false);
        return;
    }
    const QUrl url = content ? content->currentURL() : QUrl();
    if (!url.isEmpty()) {
        showPlaceholder(noCommentString(), false);
        load(QString(), url, true);
        return;
    }
    // No comment: an empty text to type into, under "No Comment".
    showPlaceholder(noCommentString(), true);
    // Without an entity there is nothing to store a text for, so the page is read-only.
    load(emptyPage, QUrl(), m_entity != nullptr);
}

// Text with a comment updates it, text without one creates it, no text with a comment deletes it,
// and neither leaves things unchanged. Null means that nothing was tried: a load is running, or
// the entity or view is missing.
VKTActionResultPtr VKTCommentEditorArea::updateModelFromView()
{
    if (m_updatingView || !m_entity || !m_textView)
        return nullptr;
    m_updatingModel = true;
    // Resets the flag on every way out, the early failures included; left set, it would stop all
    // later updates of the view.
    const auto done = qScopeGuard([this] { m_updatingModel = false; });
    VKTTextWebView *webView = m_textView->textWebView();
    VKTComment *comment = currentCommentOf(m_entity);
    const QString plainText = webView->plainText();
    // Blanks and line breaks alone count as no text: clearing a comment down to a single space
    // deletes it.
    const bool hasText = webView->hasContent() && !plainText.trimmed().isEmpty();
    const std::shared_ptr<VKTProjectController> controller = currentProjectController();
    VKTActionPtr action;
    if (hasText) {
        VKTProject *project = controller ? controller->project() : nullptr;
        // Creating and updating both need the project, so its absence ends the save before an
        // action is built.
        if (!project)
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, 0, u"No project is open."_s));
        // The comment's name is the text's abstract, cut at a character boundary.
        if (comment)
            action = std::make_shared<VKTUpdateCommentAction>(
                comment, m_textView->HTMLString(), webView->abstract(), plainText, project);
        else
            action = std::make_shared<VKTCreateCommentAction>(
                m_entity, m_textView->HTMLString(), webView->abstract(), plainText, project);
    } else if (comment) {
        action = std::make_shared<VKTDeleteCommentsAction>(QList<VKTComment *> { comment });
    }
    VKTActionResultPtr result = VKTActionResult::unchanged();
    if (action) {
        // Reached without a controller when a comment is to be deleted, since the text cases have
        // already returned above.
        if (!controller)
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, 0, u"No project is open."_s));
        // The action runs without progress window, HUD or error message of its own; a failure
        // travels back in the result.
        VKTPerformOptions options;
        options.withProgressWindow = false;
        options.showHUD = false;
        options.presentError = false;
        options.sender = this;
        result = VKTActions::performAction(controller, action, options);
    }
    // What is shown is what is stored: no reload follows the save.
    m_diplayedCommentContentUUIDData = contentUUIDDataOf(m_entity);
    return result;
}

void VKTCommentEditorArea::makeTextWebViewFirstResponder()
{
    // Asked for while the text still loads: it takes the focus once it is there.
    m_focusAfterLoading = m_loadingText;
    // A request during a load has been noted above and is repeated by load() when it ends; outside
    // a load, the assignment above also clears an older request.
    if (!m_textView || !m_textView->isContentEditable())
        return;
    if (auto *window = qobject_cast<Platform::Window *>(m_textView->window()))
        window->makeFirstResponder(m_textView);
    hidePlaceholderWhileTyping();
}

// updateViewFromModel() shows "No Comment" before it loads an empty page. If the caret is already
// in the text by then, this hides it again.
void VKTCommentEditorArea::hidePlaceholderWhileTyping()
{
    if (m_textView && m_textView->isContentEditable() && m_textView->textInputView()
        && m_textView->textInputView()->hasFocus())
        showPlaceholder(noCommentString(), false);
}

void VKTCommentEditorArea::undoOrRedo(const QString &selector, QObject *sender)
{
    // Typing has to be stored first, so that undo does not act on the step before it. If the save
    // fails, the command is not passed on and the text stays as typed.
    if (m_edit->isEdited() && !m_edit->commitThroughHost())
        return;
    forwardAction(selector, sender);
}

bool VKTCommentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    // The edit decides about undo and redo, and gets the next responder's answer as a function it
    // can ask when needed.
    if (action == u"undo:"_s || action == u"redo:"_s)
        return m_edit->validateUndoOrRedo(
            [this, &item] { return validateUserInterfaceItemByNextResponder(item); });
    return VKTArea::validateUserInterfaceItem(item);
}

// --- The text view's delegate ---

bool VKTCommentEditorArea::textViewShouldBecomeFirstResponder(VKTTextView *textView)
{
    // The focus in an editable text hides "No Comment" at once; this lasts as long as the view.
    if (textView && textView->isContentEditable())
        showPlaceholder(noCommentString(), false);
    // Focus is granted to a read-only text too; just the placeholder depends on editing.
    return true;
}

bool VKTCommentEditorArea::textViewShouldResignFirstResponder(VKTTextView *)
{
    // The commit's answer decides: when it is false, the text keeps the focus, and the user can
    // change or discard what could not be saved.
    return m_edit->commitThroughHost();
}

void VKTCommentEditorArea::textViewDidBeginEditing(VKTTextView *textView)
{
    showPlaceholder(noCommentString(), false);
    if (m_textActionBar) {
        // The bar acts on its target, so it is pointed at this text before being enabled;
        // textViewDidEndEditing() disables it again.
        m_textActionBar->setTarget(textView);
        m_textActionBar->setEnabled(true);
    }
}

void VKTCommentEditorArea::textViewDidChange(VKTTextView *)
{
    // Only the first change opens an edit; the following ones belong to it until it is committed
    // or abandoned.
    if (!m_edit->isEdited()) {
        // Cleared before the edit begins, so that the owner's callback looks up the present
        // controller and not the one of the previous edit.
        m_editProjectController.reset();
        m_edit->begin();
    }
}

void VKTCommentEditorArea::textViewDidApplyTypingAttributes(VKTTextView *textView)
{
    // A style chosen at the caret counts as a change even before a letter is typed with it.
    textViewDidChange(textView);
}

void VKTCommentEditorArea::textViewDidEndEditing(VKTTextView *)
{
    if (m_edit->isEdited())
        m_edit->commitThroughHost();
    if (m_textActionBar)
        m_textActionBar->setEnabled(false);
    // The save above has refreshed this record, so "No Comment" comes back after the user has
    // deleted the whole text, and stays hidden when a comment was stored.
    showPlaceholder(noCommentString(), m_diplayedCommentContentUUIDData.isEmpty());
}

VKTTextActionBar *VKTCommentEditorArea::textActionBar() const
{
    return m_textActionBar;
}
