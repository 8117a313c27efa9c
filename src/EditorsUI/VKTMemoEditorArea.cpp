/*
 * Shows a memo in a rich text view, stores its edits through an update action and prints it.
 * Loading and saving run in opposite directions, so m_updatingView blocks a save while a text
 * loads and m_updatingModel blocks a reload while a save runs. The content handle's UUID last
 * shown decides whether a change in the object context calls for a reload. Text view callbacks
 * open an edit in m_edit and commit it when the focus leaves. Asynchronous callbacks hold the area
 * through a QPointer, since it may be gone before they run.
 */
#include "EditorsUI/VKTMemoEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Editors/VKTPrintMetrics.h"
#include "Editors/VKTTextLookupTableLoader.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "EditorsUI/Printing/VKTPrintedText.h"
#include "EditorsUI/VKTRichTextEdit.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTUpdateMemoAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Null for a memo without a content handle as well as for a handle without main content, so
// callers need only one check.
VKTContent *memoContent(VKTMemo *memo)
{
    VKTContentHandle *handle = memo->contentHandle();
    return handle ? handle->mainContent() : nullptr;
}

// A memo's text on paper: laid out at the usable width of the page (divided by the print's
// scale) and cut into pages between its lines.
class MemoPrintingView : public Platform::PrintingView
{
public:
    // A text whose markup has no canonical text (elements without numbers) prints its words
    // in one style.
    explicit MemoPrintingView(const VKTNativeDocument *shown)
    {
        // With no document the text stays empty, and knowsPageRange() still supplies one blank
        // page.
        if (shown)
            m_text.setDocument(shown->document());
    }

    // Does the layout that rectForPage() and drawPage() rely on, so it has to run before them. The
    // layout is kept until the print info changes, for example when the user picks another paper
    // size or scale in the panel.
    bool knowsPageRange(Platform::Range *range) override
    {
        Platform::PrintOperation *operation = Platform::PrintOperation::currentOperation();
        if (!operation)
            return false;
        const Platform::PrintInfo &info = operation->printInfo();
        if (!m_pagedFor || *m_pagedFor != info) {
            const double scale = VKTPrintMetrics::sanitizedDocumentZoom(info.scalingFactor());
            const Platform::Rect content = VKTAdditions::contentRect(info);
            // Dividing by the scale gives the size in text coordinates: at a scale of 0.5, a
            // content area of 500 by 700 is laid out 1000 wide and cut into pages 1400 high. The
            // lower bound keeps the layout width positive when the margins leave no room.
            const double width = std::max(1.0, content.size.width / scale);
            const double height = m_text.layOut(width);
            m_pages = VKTPrintMetrics::paginate(
                VKTPrintMetrics::normalizedExtents(m_text.lineExtents()), height,
                content.size.height / scale, width);
            // An empty memo still prints its (empty) page.
            if (m_pages.isEmpty())
                m_pages.append(Platform::Rect(0, 0, width, content.size.height / scale));
            m_pagedFor = info;
        }
        // Page numbers start at 1, while m_pages is indexed from 0.
        if (range)
            *range = Platform::Range(1, m_pages.size());
        return true;
    }

    Platform::Rect rectForPage(qint64 page) override
    {
        // A number outside the range, such as 0, yields an empty rectangle instead of reading past
        // the list.
        return page >= 1 && page <= m_pages.size() ? m_pages.at(page - 1) : Platform::Rect();
    }

    // The page rectangle is in text coordinates and has to be mapped with the same scale that
    // knowsPageRange() used.
    void drawPage(QPainter &painter, qint64, const Platform::Rect &page) override
    {
        Platform::PrintOperation *operation = Platform::PrintOperation::currentOperation();
        if (!operation)
            return;
        const Platform::PrintInfo &info = operation->printInfo();
        const double scale = VKTPrintMetrics::sanitizedDocumentZoom(info.scalingFactor());
        const Platform::Rect content = VKTAdditions::contentRect(info);
        painter.save();
        // Painter transforms apply to a point in reverse order of these calls: shift up by the
        // page's top, scale, then move to the content corner. A line at y 1500 on a page starting
        // at 1400, with scale 0.5 and a content origin at 36, lands at (1500 - 1400) * 0.5 + 36 =
        // 86.
        painter.translate(content.origin.x, content.origin.y);
        painter.scale(scale, scale);
        painter.translate(0, -page.origin.y);
        m_text.drawLines(painter, page.toQRectF());
        painter.restore();
    }

    const VKTPrintedText &text() const { return m_text; }

private:
    VKTPrintedText m_text;
    // Slices of the laid out text, one per page, in unscaled text coordinates.
    QList<Platform::Rect> m_pages;
    // The print info m_pages was computed for; empty until the first pagination.
    std::optional<Platform::PrintInfo> m_pagedFor;
};

} // namespace

const Platform::ObjectClass &VKTMemoEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMemoEditorArea>(u"VKTMemoEditorArea"_s).build();
    return info;
}

// Checks the content before anything is built, so the constructor runs only for a memo whose main
// content has the expected type. On failure it returns null and fills the error if the caller
// passed one. The memo itself must not be null.
VKTMemoEditorArea *VKTMemoEditorArea::make(VKTMemo *memo,
                                           VKTWindowedProjectController *projectController,
                                           Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(memo);
    VKTContent *content = memoContent(memo);
    if (!content || content->type() != VKTUTTypeQHTML2) {
        if (error)
            *error = Platform::Error::make(
                VKTErrorDomain, 141,
                VKTLocalization::VKTLocalizedString("Unable to open memo.",
                                                    u"Unable to open memo."_s),
                { { Platform::LocalizedRecoverySuggestionErrorKey,
                    VKTLocalization::VKTLocalizedString(
                        "VKTMemoEditorArea.init.failedToOpenDocument.recoverySuggestion",
                        u"This memo needs to be migrated to work with this version of Tavrel, "
                        u"but the migration failed.\nThis issue will be fixed in a future "
                        u"update."_s) } });
        return nullptr;
    }
    return new VKTMemoEditorArea(memo, projectController);
}

VKTMemoEditorArea::VKTMemoEditorArea(VKTMemo *memo, VKTWindowedProjectController *projectController)
    : VKTArea(QString(), nullptr)
    , m_memo(memo)
    , m_projectController(projectController)
{
    setMinSize(QSizeF(200, 100));
    setPriorityIndex(VKTPriorityWorkArea);
    setCloseable(true);
    setActivatable(true);
    setTitle(memo->name());

    // The callbacks below can be called after the area has been destroyed; the guarded pointer
    // then reads as null and they do nothing or return null.
    const QPointer<VKTMemoEditorArea> self(this);
    VKTRichTextEdit::Owner owner
        = VKTRichTextEdit::ownerForArea(this, [self]() -> VKTProjectController * {
              return self ? self->m_projectController : nullptr;
          });
    owner.descriptionKey = "VKTMemoEditorArea.loadView.saveError.description";
    owner.description = u"Cannot save memo."_s;
    owner.suggestionKey = "VKTMemoEditorArea.loadView.saveError.recoverySuggestion";
    owner.suggestion = u"Please change the memo or discard it."_s;
    m_edit = std::make_unique<VKTRichTextEdit>(std::move(owner));

    addActionHandler(u"printDocument:"_s, [this](QObject *sender) { printDocument(sender); });
    // Undo and redo are caught here before they travel on, so that undoOrRedo() can close a
    // pending edit first.
    for (const QString &selector : { u"undo:"_s, u"redo:"_s }) {
        addActionHandler(selector,
                         [this, selector](QObject *sender) { undoOrRedo(selector, sender); });
    }

    // The title follows the memo's name, the text its stored content; deleting the memo closes
    // the editor.
    m_contextObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, memo->managedObjectContext(),
        [self](const Platform::Notification &notification) {
            if (self)
                self->contextDidChange(notification);
        },
        u"VKTMemoEditorArea memo"_s);
}

VKTMemoEditorArea::~VKTMemoEditorArea()
{
    // A print panel still showing closes with its operation, without an answer.
    m_printOperation.reset();
    // The operation was created with a bare pointer to this view, so the view goes after it.
    m_printingView.reset();
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    // An edit that was neither saved nor discarded leaves no group open behind the editor.
    m_edit->abandon();
    m_edit.reset();
    // From here on the text view no longer calls back into an area that is being torn down. A
    // callback that comes between the reset of m_edit and this line meets a null m_edit, which the
    // delegate methods check for.
    if (m_textView)
        m_textView->setDelegate(nullptr);
    // Keys that waited for a text that never came begin no edit any more.
    m_loadingInputHold.reset();
}

bool VKTMemoEditorArea::isEdited() const
{
    return m_edit->isEdited();
}

// Deletion is looked for first and ends the method, so neither the name nor the content of a
// deleted memo is read below.
void VKTMemoEditorArea::contextDidChange(const Platform::Notification &notification)
{
    for (Platform::ManagedObject *object :
         Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey)) {
        if (object == m_memo) {
            // An edit of a deleted memo cannot be stored any more: its group closes with
            // nothing undone (the deletion is the step it holds).
            m_edit->abandon();
            removeFromParentArea();
            return;
        }
    }
    // Notifications also arrive for changes to other objects in the context; comparing first
    // leaves an unchanged title alone.
    if (title() != m_memo->name())
        setTitle(m_memo->name());
    // Reloads only if the memo now points to a content handle other than the one shown. Changes
    // made by this editor's own save are skipped through m_updatingModel.
    if (isViewLoaded() && !m_updatingModel
        && m_memo->contentHandleUUIDData() != m_shownContentHandleUUIDData)
        updateViewFromModel();
}

// --- The view ---

void VKTMemoEditorArea::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 250, 250));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The formatting bar along the top, the text below it.
    auto *bar = new VKTTextActionBar(Platform::Rect(0, 0, 250, VKTTextActionBarHeight), false);
    m_textActionBar = bar;
    layout->addWidget(bar);
    auto *textView = new VKTTextView(view->bounds());
    m_textView = textView;
    textView->textWebView()->setCreatorClassName(className());
    textView->textWebView()->setContextMenuEnabled(true);
    textView->setDelegate(this);
    textView->setTextActionBar(bar);
    layout->addWidget(textView);
    setView(view);
    // Comes last because loading needs m_textView and its delegate in place; without a text view
    // the call would return at once.
    updateViewFromModel();
}

// Covers a text that was loaded before the view entered the window. If loading ends later, the
// finish callback in updateViewFromModel() takes the focus instead.
void VKTMemoEditorArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    makeTextWebViewFirstResponder();
}

void VKTMemoEditorArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    // Leaving the window ends the edit, as giving up the focus does.
    if (m_edit && m_edit->isEdited())
        m_edit->commitThroughHost();
}

void VKTMemoEditorArea::makeTextWebViewFirstResponder()
{
    // While the text loads the focus is taken already: typed keys wait for the text.
    if (!m_textView || (!m_textView->isContentEditable() && !m_loadingText))
        return;
    // Does nothing while the text view is not yet in a Platform::Window, because the cast then
    // yields null.
    if (auto *window = qobject_cast<Platform::Window *>(m_textView->window()))
        window->makeFirstResponder(m_textView);
}

// Loads the memo's stored content into the text view. It does nothing before loadView() has made
// the text view, or while a save is running, since the view is then the source of the text.
void VKTMemoEditorArea::updateViewFromModel()
{
    if (m_updatingModel || !m_textView)
        return;
    VKTContent *content = memoContent(m_memo);
    const QUrl url = content ? content->currentURL() : QUrl();
    // Recorded before the URL is checked, so a memo without content is not tried again at each
    // context change, only when it gets another handle.
    m_shownContentHandleUUIDData = m_memo->contentHandleUUIDData();
    if (url.isEmpty()) {
        TAVREL_LOG(lcEditorsUI, Warning).noquote()
            << u"Could not load memo %1: it has no content"_s.arg(m_memo->name());
        return;
    }
    // Until the page is there, a save would store the text before it.
    m_updatingView = true;
    m_loadingText = true;
    m_loadingInputHold = std::make_shared<VKTTextView::InputHold>(m_textView);
    const QPointer<VKTMemoEditorArea> self(this);
    // A text that fails to load stays editable, as an empty memo is.
    const auto finish = [self] {
        // Loading may end after the editor was closed.
        if (!self)
            return;
        // The order matters: the flags are cleared and the text made editable before the input
        // hold is released, so waiting keys reach an editable text and the edit they start can be
        // saved. Listeners to textDidLoad() hear of it last.
        self->m_updatingView = false;
        self->m_loadingText = false;
        self->m_loadedText = true;
        if (self->m_textView)
            self->m_textView->setContentEditable(true);
        if (self->viewInstalled())
            self->makeTextWebViewFirstResponder();
        // Keys typed meanwhile go into the loaded text.
        self->m_loadingInputHold.reset();
        Q_EMIT self->textDidLoad();
    };
    m_textView->loadRequestInMainFrame(
        url, nullptr, finish, [finish, self](const Platform::Error &error) {
            TAVREL_LOG(lcEditorsUI, Warning).noquote()
                << u"Failed to load memo: %1"_s.arg(error.debugDescription());
            finish();
        });
}

// Stores the shown text as HTML together with its plain text. Null means that no save was tried,
// because a text is still loading or no view exists; otherwise the caller gets the action's result
// and has to look there for a failure.
VKTActionResultPtr VKTMemoEditorArea::updateModelFromView()
{
    if (m_updatingView || !m_textView)
        return nullptr;
    // Stays set until the method is left, by whichever way, so context notifications sent during
    // the action do not reload the text under the user's cursor.
    m_updatingModel = true;
    const auto done = qScopeGuard([this] { m_updatingModel = false; });
    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    // The action shows no error itself; the returned result carries it to the caller.
    options.presentError = false;
    options.sender = this;
    const VKTActionResultPtr result = VKTActions::performAction(
        this,
        std::make_shared<VKTUpdateMemoAction>(m_memo, m_textView->HTMLString(),
                                              m_textView->textWebView()->plainText()),
        options);
    // The stored content is the one shown: no reload follows the save.
    m_shownContentHandleUUIDData = m_memo->contentHandleUUIDData();
    return result;
}

// --- Editing ---

void VKTMemoEditorArea::startEditing()
{
    // Called for each change, but only the first one begins an edit; later changes belong to the
    // edit already open until it is committed or abandoned.
    if (m_edit && !m_edit->isEdited())
        m_edit->begin();
}

void VKTMemoEditorArea::undoOrRedo(const QString &selector, QObject *sender)
{
    // A pending edit is saved as its own step first; one that cannot be saved stays open.
    if (m_edit && m_edit->isEdited() && !m_edit->commitThroughHost())
        return;
    forwardAction(selector, sender);
}

// Because undoOrRedo() passes these commands on, whether they are possible is a question for the
// next responder. It is handed over as a callback, so the edit can combine that answer with its
// own state.
bool VKTMemoEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"undo:"_s || action == u"redo:"_s)
        return m_edit->validateUndoOrRedo(
            [this, &item] { return validateUserInterfaceItemByNextResponder(item); });
    return VKTArea::validateUserInterfaceItem(item);
}

bool VKTMemoEditorArea::textViewShouldResignFirstResponder(VKTTextView *)
{
    // Returning false keeps the focus in the text when the edit cannot be saved, so the user can
    // still correct or discard it.
    return !m_edit || m_edit->commitThroughHost();
}

void VKTMemoEditorArea::textViewDidBeginEditing(VKTTextView *textView)
{
    if (textView && !textView->isContentEditable())
        textView->setContentEditable(true);
    if (m_textActionBar) {
        // The bar gets its target before it is enabled, so its controls have a text to act on as
        // soon as they can be used.
        m_textActionBar->setTarget(textView);
        m_textActionBar->setEnabled(true);
    }
}

void VKTMemoEditorArea::textViewDidChange(VKTTextView *)
{
    startEditing();
}

void VKTMemoEditorArea::textViewDidApplyTypingAttributes(VKTTextView *)
{
    // Changed typing attributes count as an edit even if no character was typed.
    startEditing();
}

void VKTMemoEditorArea::textViewDidEndEditing(VKTTextView *)
{
    // Commits an edit that is still open when editing ends; one committed already is no longer
    // edited and is left alone.
    if (m_edit && m_edit->isEdited())
        m_edit->commitThroughHost();
    if (m_textActionBar)
        m_textActionBar->setEnabled(false);
}

VKTTextActionBar *VKTMemoEditorArea::textActionBar() const
{
    return m_textActionBar;
}

// --- Printing ---

VKTWindowedProjectController *VKTMemoEditorArea::currentProjectController() const
{
    // The controller given at construction wins; otherwise the library is asked for the one that
    // owns the text view's window. The result is null without a view or library, or if the
    // controller found is of another kind, so callers have to check it.
    if (m_projectController)
        return m_projectController;
    QWidget *window = m_textView ? m_textView->window() : nullptr;
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!window || !library)
        return nullptr;
    return dynamic_cast<VKTWindowedProjectController *>(
        library->projectControllerForWindow(window).get());
}

Platform::PrintInfo VKTMemoEditorArea::initialPrintInfo()
{
    // A copy: the shared print info stays as it was for every later print.
    Platform::PrintInfo info = Platform::PrintInfo::sharedPrintInfo();
    info.setHorizontalPagination(Platform::PrintingPaginationMode::Fit);
    info.setVerticalPagination(Platform::PrintingPaginationMode::Fit);
    VKTAdditions::setMarginsToPrinterBorder(info);
    return info;
}

void VKTMemoEditorArea::printDocument(QObject *)
{
    // One print at a time: a second command while the panel shows starts none.
    if (m_printOperation)
        return;
    // The document printed is the one in the text view, not the memo's stored content. It is null
    // if no view was loaded.
    const VKTNativeDocument *shown = m_textView && m_textView->textWebView()
        ? m_textView->textWebView()->nativeDocument()
        : nullptr;
    m_printingView = std::make_unique<MemoPrintingView>(shown);
    // The operation does not own the view it is given, so m_printingView keeps it alive. While
    // m_printOperation is set it also marks a print in progress, until the cleanup releases it.
    m_printOperation = Platform::PrintOperation::printOperationWithView(m_printingView.get(),
                                                                        initialPrintInfo());
    Platform::PrintOperation *operation = m_printOperation.get();
    VKTWindowedProjectController *controller = currentProjectController();
    operation->setJobTitle(
        u"%1 - %2"_s.arg(controller ? controller->displayName() : QString(), m_memo->name()));
    // The project window is preferred for the sheet; without one, the window the text view stands
    // in is used.
    Platform::Window *window = controller ? controller->windowForSheet() : nullptr;
    if (!window && m_textView)
        window = qobject_cast<Platform::Window *>(m_textView->window());
    const QPointer<VKTMemoEditorArea> self(this);
    // The operation's address is passed along only to be compared, so that the cleanup can tell
    // which print has ended.
    operation->runOperationModalForWindow(window, [self, operation](bool printed) {
        if (self)
            self->cleanUpAfterPrintOperationDidRun(operation, printed);
    });
}

void VKTMemoEditorArea::cleanUpAfterPrintOperationDidRun(Platform::PrintOperation *operation, bool)
{
    // A completion for an operation that is not the current one must not take away the objects of
    // a running print.
    if (operation != m_printOperation.get())
        return;
    // Called from the operation's own completion: it goes after that returned, or with the
    // queued call when the editor goes first and the call never runs.
    std::shared_ptr<Platform::PrintOperation> done(m_printOperation.release());
    // Both members are empty from here on, so a new print can start before the queued call has
    // run. The shared pointers captured by that call keep the old pair alive until then; whether
    // anything was printed makes no difference.
    std::shared_ptr<Platform::PrintingView> view(m_printingView.release());
    QMetaObject::invokeMethod(
        this, [done, view] {}, Qt::QueuedConnection);
}
