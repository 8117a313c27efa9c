/*
 * Runs the intercoder agreement window: it owns the session, builds the toolbar and the split
 * areas, and ties them together. Clicks on column items arrive as notifications and become fetch
 * predicates for the quotation list; a chosen quotation is posted again and ends up in the comment
 * editor. Session changes refresh the toolbar, the list and the progress cover. Toolbar actions
 * reach handlers registered by name, and validation under the same names decides what is enabled.
 * tearDown() takes this apart in a fixed order, areas before session.
 */
#include "AgreementUI/General/VKTAgreementWindowController.h"

#include "Agreement/VKTAgreementSession.h"
#include "Agreement/VKTAgreementWindowState.h"
#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/Documents/VKTAgreementDocumentsViewController.h"
#include "AgreementUI/General/VKTAgreementArea.h"
#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "AgreementUI/General/VKTAgreementToolbarController.h"
#include "AgreementUI/General/VKTCoveringProgressViewController.h"
#include "AgreementUI/SemanticDomains/VKTAgreementSemanticDomainViewController.h"
#include "AgreementUI/Tag/VKTAgreementTagViewController.h"
#include "AgreementUI/Users/VKTAgreementUsersViewController.h"
#include "AgreementUI/VKTAgreementExcelExport.h"
#include "AgreementUI/VKTAgreementSessionWorkerRunner.h"
#include "Areas/VKTSplitArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditorsUI/VKTCommentEditorArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTExcelExport.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Holds its own address, which makes it a unique tag; tearDown() removes the observations
// registered under it in one call.
const void *const AgreementWindowContext = &AgreementWindowContext;

// The derived key the quotation list's filter reads.
const QString suitableKey = u"isSuitableForAgreement"_s;

QString windowText(const char *english)
{
    return QCoreApplication::translate("VKTAgreementWindowController", english);
}

void beep()
{
    Platform::Application::shared().beep();
}

// Wraps the documents as object variants, the form in which the predicates take them as the right
// side of an IN.
QVariantList objectsList(const QList<VKTDocument *> &documents)
{
    QVariantList list;
    for (VKTDocument *document : documents)
        list.append(Platform::objectVariant(document));
    return list;
}

// The order of a set is unspecified, which does not matter to the IN tests that use this list.
QVariantList objectsList(const QSet<VKTTag *> &tags)
{
    QVariantList list;
    for (VKTTag *tag : tags)
        list.append(Platform::objectVariant(tag));
    return list;
}

// A format that does not parse gives the false predicate, so the list goes empty instead of
// showing quotations nobody asked for.
Platform::Predicate parsed(const QString &format, const QVariantList &arguments)
{
    return Platform::Predicate::parse(format, arguments)
        .value_or(Platform::Predicate::falsePredicate());
}

// Keeps a view over the whole of another as that one resizes (the area host and the cover over
// the content, the event-consuming view in the cover).
class Filling : public QObject
{
public:
    // The helper is a child of the view it resizes and is deleted with it; Qt then drops the event
    // filter by itself. That is why callers create it without keeping the pointer.
    Filling(QWidget *watched, QWidget *filler)
        : QObject(filler)
        , m_filler(filler)
    {
        watched->installEventFilter(this);
        // Sets the first geometry by hand, since the filter reacts just to later resizes.
        filler->setGeometry(watched->rect());
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_filler)
            m_filler->setGeometry(static_cast<QWidget *>(watched)->rect());
        // The event is not consumed, so the watched widget still handles its own resize.
        return false;
    }

private:
    QPointer<QWidget> m_filler;
};

} // namespace

// Commands are registered here and not in windowDidLoad(), so handlers can run before there is a
// window; they test the members they use for null.
VKTAgreementWindowController::VKTAgreementWindowController(
    std::unique_ptr<VKTAgreementSession> session, QObject *parent)
    : VKTWindowController(u"VKTAgreementWindowController"_s, parent)
    , m_session(std::move(session))
{
    registerCommands();
}

// Covers a controller that is destroyed without its window having closed. After a close this is a
// second run, which finds the session released and the observer tokens cleared.
VKTAgreementWindowController::~VKTAgreementWindowController()
{
    tearDown();
}

void VKTAgreementWindowController::install()
{
    // The suitability of a quotation is computed from its locator, so it is offered as a derived
    // key next to the stored ones. windowDidLoad() filters on this key, so install() has to run
    // before a window opens.
    VKTPresentationKeys::registerKey(VKTEntityTypeQuotation, suitableKey,
                                     [](const VKTEntity &entity) {
                                         return QVariant(isQuotationSuitableForAgreement(
                                             dynamic_cast<const VKTQuotation *>(&entity)));
                                     },
                                     { u"locator"_s });
    VKTProjectWindowKind kind;
    // The key is the same default value for every controller of this kind, so it does not tell two
    // agreement windows apart.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        VKTProject *current = project.project();
        const std::shared_ptr<VKTProjectController> controller = project.projectController();
        // Without an open project or its controller there is nothing to compare, and no window is
        // made.
        if (!current || !controller)
            return nullptr;
        // The runner is shared with the session, which hands its background work to it.
        auto runner = std::make_shared<VKTAgreementSessionWorkerRunner>(controller);
        return new VKTAgreementWindowController(
            std::make_unique<VKTAgreementSession>(current, std::move(runner)));
    };
    VKTProjectWindowKinds::registerKind("VKTAgreementWindowController", std::move(kind));
}

void VKTAgreementWindowController::uninstall()
{
    VKTProjectWindowKinds::unregisterKind("VKTAgreementWindowController");
}

// A missing quotation and one without a locator both count as unsuitable, so the filter hides
// them.
bool VKTAgreementWindowController::isQuotationSuitableForAgreement(const VKTQuotation *quotation)
{
    if (!quotation)
        return false;
    const VKTLocatorPtr locator = quotation->locatorObject();
    return locator && locator->isSuitableForAgreement();
}

// The weak reference alone is not enough: a deleted quotation can still exist as an object for a
// while, so it is also tested for deletion and for a context before it is handed out.
VKTQuotation *VKTAgreementWindowController::selectedQuotation() const
{
    VKTQuotation *quotation = m_selectedQuotation.get();
    return quotation && !quotation->isDeleted() && quotation->managedObjectContext() ? quotation
                                                                                     : nullptr;
}

// --- Window ------------------------------------------------------------------------------------

void VKTAgreementWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"VKTAgreementWindowController"_s);
    window->setWindowTitle(windowText("Intercoder Agreement"));
    window->resize(1000, 700);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar goes into the layout first and so sits at the top; updateMinimumSize() later
    // adds its height to what the areas need.
    m_toolbar = VKTAgreementToolbarController::makeToolbar(window);
    layout->addWidget(m_toolbar->widget());
    // The content under the toolbar: the area host, and the covers laid over it.
    auto *content = new Platform::View;
    content->setObjectName(u"contentView"_s);
    m_areaHost = new VKTAreaHost(QRect(), content);
    m_areaHost->setObjectName(u"areaHost"_s);
    m_areaHost->setDelegate(this);
    // The area host is placed by this helper and not by a layout, so that the progress cover can
    // lie over the same rectangle.
    new Filling(content, m_areaHost);
    window->setContentView(content);
    m_contentView = content;
    setWindow(window);
}

// Assembles the window in steps that build on each other: the areas exist before the split areas
// take them, and the list gets its predicates after observe(). A session change that arrives
// before the cover exists is handled, as sessionDidChange() returns early without one.
void VKTAgreementWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    loadAgreementArea();
    loadQuotationsArea();
    loadCommentArea();

    // Quotations and comment editor share this inner split, so toggleQuotations() hides or shows
    // both by collapsing one area.
    m_rightArea = new VKTSplitArea;
    m_rightArea->setForceCollapsible(true);
    m_rightArea->setVertical(false);
    m_rightArea->addArea(m_quotationsArea);
    m_rightArea->addArea(m_commentEditorArea);

    m_rootArea = new VKTSplitArea;
    m_rootArea->setVertical(true);
    m_areaHost->setArea(m_rootArea);
    m_rootArea->addArea(m_agreementArea);
    m_rootArea->addArea(m_rightArea);

    observe();
    // Two predicates work together. The fetch predicate changes with the selected item and the
    // current documents, while the filter on suitability is set once and stays in force for
    // whatever is fetched.
    m_quotationsArea->setFetchPredicate(quotationsAreaFetchPredicateForCurrentDocuments());
    m_quotationsArea->setFilterPredicate(Platform::Predicate::equal(suitableKey, true));
    installPlaceholderView();
}

void VKTAgreementWindowController::loadAgreementArea()
{
    // The area gets a plain pointer to the session this controller owns, hence the order in
    // tearDown().
    m_agreementArea = new VKTAgreementArea(m_session.get());
    m_agreementArea->setPriorityIndex(VKTPriorityWorkArea);
}

void VKTAgreementWindowController::loadQuotationsArea()
{
    m_quotationsArea = new VKTPreviewableEntitiesArea(
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation), true, true, false, true,
        VKTInterfaceColor::white(), projectController().get());
    // As delegate the window hears of selected and chosen entities; tearDown() clears this before
    // the members go.
    m_quotationsArea->setDelegate(this);
    m_quotationsArea->setMinSize(QSizeF(300, 100));
    m_quotationsArea->setPriorityIndex(2);
}

void VKTAgreementWindowController::loadCommentArea()
{
    // Starts without an entity; showSelectedQuotation() supplies it later.
    m_commentEditorArea = new VKTCommentEditorArea;
    m_commentEditorArea->setProjectController(projectController().get());
    m_commentEditorArea->setPriorityIndex(0);
    m_commentEditorArea->setCollapsible(false);
    m_commentEditorArea->setMinSize(QSizeF(200, 100));
}

// The cover is built once, hidden, and then only shown and hidden by sessionDidChange(). It is a
// sibling of the area host in the content view and covers it completely.
void VKTAgreementWindowController::installPlaceholderView()
{
    auto *cover = new VKTPlaceholderView(Platform::Rect(), m_contentView);
    cover->setObjectName(u"agreementProgressCover"_s);
    // A plain child widget would let the areas shine through, so the background is filled with the
    // palette colour set below.
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::calibratedWhite_0_85_alpha_1_0());
    cover->setPalette(palette);
    new Filling(m_contentView, cover);
    // This second view fills the cover and takes the events, so the areas beneath cannot be used
    // while a calculation runs.
    new Filling(cover, new VKTEventConsumingView(cover));
    cover->setShowProgress(true);
    cover->setProgress(0);
    cover->setString(QString());
    cover->hide();
    m_placeholderView = cover;
}

void VKTAgreementWindowController::observe()
{
    // The callbacks hold a weak pointer, so one that arrives after the controller has gone does
    // nothing.
    QPointer<VKTAgreementWindowController> weak(this);
    // The observer is not bound to a sender, so posts from other agreement windows arrive as well;
    // selectedItemDidChange() sorts them out by looking the sender up in its own columns.
    m_itemObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTAgreementWindowSelectedItemDidChangeNotification, nullptr,
        [weak](const Platform::Notification &notification) {
            if (weak)
                weak->selectedItemDidChange(notification);
        });
    // Also hears the posts this window makes itself, which is how its own selection reaches the
    // comment editor.
    m_quotationObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTAgreementWindowSelectedQuotationDidChangeNotification, nullptr,
        [weak](const Platform::Notification &notification) {
            if (weak)
                weak->selectedQuotationDidChange(notification);
        });
    if (m_session)
        m_sessionObserver = m_session->addObserver([weak](const QString &keyPath) {
            if (weak)
                weak->sessionDidChange(keyPath);
        });
    // The size limits change when areas collapse, expand or get other content. Deferred delivery
    // and the equality check keep a burst of layout changes from resizing the window at every
    // step.
    WZObservations::addObservationWithObject(
        this, m_areaHost, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck
                                           | WZKeyValueObservingOptionDeferred),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        AgreementWindowContext);
    // The observation reports changes, so the limit that holds at the start is applied here.
    updateMinimumSize();
}

// The window may not get smaller than the areas need plus the toolbar. An area minimum of 500.2 by
// 220 under a toolbar of 38 gives 501 by 258: fractions round up, since rounding down would cut
// the areas short, and a value below 1 becomes 1.
void VKTAgreementWindowController::updateMinimumSize()
{
    if (!isWindowLoaded() || !m_areaHost || !m_areaHost->area())
        return;
    Platform::Window *window = this->window();
    const QSizeF limit = m_areaHost->area()->minSize();
    const int toolbarHeight = m_toolbar ? m_toolbar->widget()->sizeHint().height() : 0;
    const QSize minimum(qMax(1, int(std::ceil(limit.width()))),
                        qMax(1, int(std::ceil(limit.height())) + toolbarHeight));
    window->setMinimumSize(minimum);
    // Takes the larger value per dimension, so a window of 480 by 600 with that minimum becomes
    // 501 by 600 and keeps its height.
    const QSize grown = window->size().expandedTo(minimum);
    if (grown != window->size())
        window->resize(grown);
}

// --- The quotation list ------------------------------------------------------------------------

Platform::Predicate
VKTAgreementWindowController::quotationsAreaFetchPredicateForCurrentDocuments() const
{
    // Without a session the list is empty, and IN over an empty list matches no quotation.
    const QList<VKTDocument *> documents
        = m_session ? m_session->currentDocuments() : QList<VKTDocument *>();
    return parsed(u"layer.document IN %@"_s, QVariantList { QVariant(objectsList(documents)) });
}

Platform::Predicate
VKTAgreementWindowController::quotationsAreaFetchPredicateForSelectedItemViewController(
    VKTAgreementItemViewController *item, bool hasSelectedObject) const
{
    // A deselected item falls back to the quotations of all current documents.
    if (!item || !hasSelectedObject || !m_session)
        return quotationsAreaFetchPredicateForCurrentDocuments();
    const QVariantList currentDocuments = objectsList(m_session->currentDocuments());
    const auto documentOf = [](VKTAgreementItemViewController *candidate) -> VKTDocument * {
        auto *document = qobject_cast<VKTAgreementDocumentViewController *>(candidate);
        return document ? document->document() : nullptr;
    };
    const auto isDocumentItem = [](VKTAgreementItemViewController *candidate) {
        return qobject_cast<VKTAgreementDocumentViewController *>(candidate) != nullptr;
    };
    // A document item that holds no document stands for the current documents together, so its
    // predicate is the general one.
    if (auto *document = qobject_cast<VKTAgreementDocumentViewController *>(item))
        return document->document()
            ? parsed(u"layer.document == %@"_s, { Platform::objectVariant(document->document()) })
            : quotationsAreaFetchPredicateForCurrentDocuments();
    // A semantic domain counts here only directly under a document item. Its predicate then asks
    // for quotations linked from at least one of the domain's codes, in that document or, under an
    // item without a document, in the current ones.
    if (auto *domain = qobject_cast<VKTAgreementSemanticDomainViewController *>(item)) {
        VKTAgreementItemViewController *parent = domain->parentItemViewController();
        if (!isDocumentItem(parent) || !domain->domain())
            return Platform::Predicate();
        // The domain is resolved to its codes now, so codes added to it later do not enter a
        // predicate already set.
        const QVariantList tags
            = objectsList(domain->domain()->tagsInContext(m_session->context()));
        if (VKTDocument *document = documentOf(parent))
            return parsed(u"layer.document == %@ AND ANY linksFromTags.source IN %@"_s,
                          { Platform::objectVariant(document), tags });
        return parsed(u"layer.document IN %@ AND ANY linksFromTags.source IN %@"_s,
                      { currentDocuments, tags });
    }
    // Same pattern one level deeper: code, domain, document. For code C in a domain under document
    // D the result is document D and a link from C; when the outer item has no document, D is
    // replaced by the list of current documents.
    if (auto *code = qobject_cast<VKTAgreementTagViewController *>(item)) {
        VKTAgreementItemViewController *parent = code->parentItemViewController();
        VKTAgreementItemViewController *grandparent
            = parent ? parent->parentItemViewController() : nullptr;
        // Both casts accept null, so a code without a parent or grandparent also ends here.
        if (!isDocumentItem(grandparent) || !code->tag())
            return Platform::Predicate();
        if (VKTDocument *document = documentOf(grandparent))
            return parsed(
                u"layer.document == %@ AND ANY linksFromTags.source == %@"_s,
                { Platform::objectVariant(document), Platform::objectVariant(code->tag()) });
        return parsed(u"layer.document IN %@ AND ANY linksFromTags.source == %@"_s,
                      { currentDocuments, Platform::objectVariant(code->tag()) });
    }
    return Platform::Predicate();
}

// The sender of a notification is an untyped pointer. It is compared by address with the items of
// the two columns and never dereferenced, and the typed pointer comes from the walk itself.
VKTAgreementItemViewController *VKTAgreementWindowController::itemOfArea(const void *object) const
{
    if (!object || !m_agreementArea)
        return nullptr;
    for (VKTAgreementItemViewController *column :
         { static_cast<VKTAgreementItemViewController *>(m_agreementArea->usersViewController()),
           static_cast<VKTAgreementItemViewController *>(
               m_agreementArea->documentsViewController()) })
        if (column)
            for (VKTAgreementItemViewController *item : column->recursiveItemViewControllers())
                if (item == object)
                    return item;
    return nullptr;
}

void VKTAgreementWindowController::selectedItemDidChange(const Platform::Notification &notification)
{
    // Only the items of this window's columns choose what its list shows.
    VKTAgreementItemViewController *item = itemOfArea(notification.object);
    if (!item || !m_quotationsArea)
        return;
    // A missing key and a null value both mean that the item was deselected.
    const QVariant selected = notification.userInfo.value(VKTAgreementWindowSelectedItemKey);
    m_quotationsArea->setFetchPredicate(quotationsAreaFetchPredicateForSelectedItemViewController(
        item, selected.isValid() && !selected.isNull()));
}

// Handles two cases. A post by this window updates the comment editor and stops there, which ends
// the cycle. A post by another sender moves the list's selection first and is then posted again in
// this window's name, so that it comes back through the first case.
void VKTAgreementWindowController::selectedQuotationDidChange(
    const Platform::Notification &notification)
{
    // A missing entry or an object that is no quotation gives null, which is treated as an empty
    // selection.
    auto *quotation = dynamic_cast<VKTQuotation *>(
        notification.userInfo.value(VKTAgreementWindowSelectedQuotationKey)
            .value<Platform::Object *>());
    if (notification.object == this) {
        showSelectedQuotation(quotation);
        return;
    }
    // A strip of another project's window says nothing about this list.
    if (!m_quotationsArea || !m_session
        || (quotation && quotation->managedObjectContext() != m_session->context()))
        return;
    m_quotationsArea->setSelectedEntities(quotation ? QList<VKTEntity *> { quotation }
                                                    : QList<VKTEntity *>());
    if (quotation)
        m_quotationsArea->scrollToEntity(quotation);
    // The list tells its delegate only of the user's changes: the new selection is posted here.
    didChangeSelectedEntities(m_quotationsArea, m_quotationsArea->selectedEntities());
}

void VKTAgreementWindowController::showSelectedQuotation(VKTQuotation *quotation)
{
    // Held weakly, so the window does not keep a quotation alive.
    m_selectedQuotation = Platform::WeakRef<VKTQuotation>(quotation);
    if (m_commentEditorArea)
        m_commentEditorArea->setEntity(quotation);
}

void VKTAgreementWindowController::didChangeSelectedEntities(VKTPreviewableEntitiesArea *area,
                                                             const QList<VKTEntity *> &entities)
{
    if (area != m_quotationsArea)
        return;
    // With several entities selected the first one decides; an empty list or a first entity that
    // is no quotation counts as no selection.
    VKTQuotation *first
        = entities.isEmpty() ? nullptr : dynamic_cast<VKTQuotation *>(entities.first());
    // A selection that is already current is not posted again, but only if the comment editor
    // shows it too. Otherwise the post goes out and brings the editor into line.
    if (first == m_selectedQuotation.get() && (first || !m_selectedQuotation.get()))
        if (m_commentEditorArea && m_commentEditorArea->entity() == first)
            return;
    // No selection is expressed by leaving the key out, not by storing a null under it.
    QVariantMap userInfo;
    if (first)
        userInfo.insert(VKTAgreementWindowSelectedQuotationKey,
                        QVariant::fromValue<Platform::Object *>(first));
    Platform::NotificationCenter::defaultCenter().post(
        VKTAgreementWindowSelectedQuotationDidChangeNotification, this, userInfo);
}

// Opening goes through the project's windowed controller; without one, or without a quotation, the
// user hears a beep.
void VKTAgreementWindowController::didChooseEntities(VKTPreviewableEntitiesArea *,
                                                     const QList<VKTEntity *> &entities)
{
    auto *quotation = entities.isEmpty() ? nullptr : dynamic_cast<VKTQuotation *>(entities.first());
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    if (!quotation || !windowed)
        return beep();
    windowed->openQuotation(quotation, true);
}

// Called with the key path of the session property that changed. One change can do two things: the
// worker's active flag, for example, refreshes the toolbar and also shows or hides the cover.
void VKTAgreementWindowController::sessionDidChange(const QString &keyPath)
{
    // What the toolbar may do follows the session at once, not only the next input event.
    if (m_toolbar && window()->isVisible()
        && (keyPath == VKTAgreementSessionContinuaResultKeyPath
            || keyPath == VKTAgreementSessionCoefficientsResultKeyPath
            || keyPath == VKTAgreementSessionBackgroundWorkerActiveKeyPath
            || keyPath == VKTAgreementSessionCurrentDocumentsKeyPath))
        m_toolbar->validateVisibleItems();
    if (keyPath == VKTAgreementSessionCurrentDocumentsKeyPath) {
        // New documents drop the narrowing by a selected item: the list goes back to all current
        // documents until the next item click.
        if (m_quotationsArea)
            m_quotationsArea->setFetchPredicate(quotationsAreaFetchPredicateForCurrentDocuments());
        return;
    }
    if (!m_placeholderView || !m_session)
        return;
    if (keyPath != VKTAgreementSessionBackgroundWorkerActiveKeyPath
        && keyPath != VKTAgreementSessionBackgroundProgressKeyPath
        && keyPath != VKTAgreementSessionBackgroundTitleKeyPath)
        return;
    // The title and the progress are set before the cover shows, so it never shows stale ones.
    m_placeholderView->setString(m_session->backgroundTitle());
    // The session counts progress as a fraction and the cover as a percentage, so 0.25 is shown as
    // 25.
    m_placeholderView->setProgress(m_session->backgroundProgress() * 100);
    const bool active = m_session->isBackgroundWorkerActive();
    // Acts just when the state flips, so the many progress changes during a run do not raise the
    // cover over and over.
    if (active != m_placeholderView->isVisible()) {
        m_placeholderView->setVisible(active);
        if (active)
            m_placeholderView->raise();
    }
}

// --- Commands ----------------------------------------------------------------------------------

void VKTAgreementWindowController::registerCommands()
{
    // These selectors have to match the toolbar's action names and the table in
    // validateUserInterfaceItem(). A name missing here would leave its menu item without a
    // handler.
    const std::pair<const char *, quint64> coefficients[] = {
        { "calculatePercentAgreement:", 1 },
        { "calculateHolstiIndex:", 2 },
        { "calculateKrippendorff_c_alpha_binary:", 3 },
        { "calculateKrippendorff_Cu_alpha_cu_alpha:", 4 },
    };
    for (const auto &[selector, type] : coefficients) {
        // The handler runs long after this table has gone, so it captures the type by value.
        const quint64 chosen = type;
        addActionHandler(QString::fromLatin1(selector),
                         [this, chosen](QObject *) { calculateCoefficients(chosen); });
    }
    // The headings' action does nothing; validation answers false for it.
    addActionHandler(u"coefficientGroupDummyAction:"_s, [](QObject *) {});
    addActionHandler(u"toggleDocumentDetails:"_s, [this](QObject *) { toggleDocumentDetails(); });
    addActionHandler(u"toggleQuotations:"_s, [this](QObject *) { toggleQuotations(); });
    // A second name for the same command; validation treats the two alike as well.
    addActionHandler(u"toggleLeftArea:"_s, [this](QObject *) { toggleQuotations(); });
    addActionHandler(u"exportAgreementResults:"_s,
                     [this](QObject *sender) { exportAgreementResults(sender); });
}

void VKTAgreementWindowController::calculateCoefficients(quint64 type)
{
    if (!m_session)
        return;
    // The type is set first because the calculation takes no argument and relies on the session's
    // setting.
    m_session->setCoefficientType(type);
    m_session->calculateCoefficientsResult();
}

void VKTAgreementWindowController::toggleDocumentDetails()
{
    if (!m_agreementArea)
        return;
    const QList<VKTAgreementDocumentViewController *> items
        = m_agreementArea->documentViewControllers();
    // A mixed state is resolved towards showing: with one of three documents collapsed, all three
    // expand, and the next call collapses all three. Validation uses the same test for the title,
    // so the title says what the command will do.
    const bool anyCollapsed = std::any_of(items.cbegin(), items.cend(),
                                          [](const auto *item) { return item->isCollapsed(); });
    for (VKTAgreementDocumentViewController *item : items)
        item->setCollapsed(!anyCollapsed);
}

void VKTAgreementWindowController::toggleQuotations()
{
    if (!m_rootArea || !m_rightArea)
        return;
    if (m_rootArea->isAreaCollapsed(m_rightArea))
        m_rootArea->uncollapseArea(m_rightArea, true);
    else
        m_rootArea->collapseArea(m_rightArea, true);
}

// Exports what the columns show. The name, identifier and collapsed state of the document items
// are collected in view order, so the workbook can follow the window.
void VKTAgreementWindowController::exportAgreementResults(QObject *sender)
{
    if (!m_session || !m_agreementArea)
        return beep();
    QList<VKTAgreementExportDocumentItem> items;
    for (VKTAgreementDocumentViewController *item : m_agreementArea->documentViewControllers())
        items.append({ item->name(), item->documentIdentifier(), item->isCollapsed() });
    const std::shared_ptr<VKTExcelExport> workbook
        = VKTAgreementExcelExport::createExcelExportWithDocumentItems(*m_session, items);
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    // Also reached when no workbook could be made from the session's results.
    if (!workbook || !windowed)
        return beep();
    windowed->exportExcel(workbook, sender, window()->windowTitle(), window());
}

// Answers whether an action is enabled and, on the way, updates the item's check mark or title.
// The side effects matter even when the answer is false, so callers should not skip items whose
// answer they do not need.
bool VKTAgreementWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    // Shared by the coefficient commands and the export, so these turn grey together.
    const bool calculable = m_session && m_session->isCoefficientCalculationPossible()
        && m_agreementArea && m_agreementArea->areResultCommandsAvailable();
    // The last entry covers three types, so its item stays checked while the session's type is 4,
    // 5 or 6, although choosing it sets 4.
    const std::pair<const char *, QList<quint64>> coefficients[] = {
        { "calculatePercentAgreement:", { 1 } },
        { "calculateHolstiIndex:", { 2 } },
        { "calculateKrippendorff_c_alpha_binary:", { 3 } },
        { "calculateKrippendorff_Cu_alpha_cu_alpha:", { 4, 5, 6 } },
    };
    for (const auto &[selector, types] : coefficients) {
        if (action != QLatin1StringView(selector))
            continue;
        const bool checked = m_session && types.contains(m_session->coefficientType());
        item.setState(checked ? Platform::ControlState::On : Platform::ControlState::Off);
        return calculable;
    }
    if (action == u"coefficientGroupDummyAction:"_s)
        return false;
    if (action == u"exportAgreementResults:"_s)
        return calculable;
    if (action == u"toggleDocumentDetails:"_s) {
        bool anyCollapsed = false;
        if (m_agreementArea)
            for (const VKTAgreementDocumentViewController *document :
                 m_agreementArea->documentViewControllers())
                anyCollapsed = anyCollapsed || document->isCollapsed();
        item.setTitle(anyCollapsed ? windowText("Show Document Details")
                                   : windowText("Hide Document Details"));
        // Agreement details need at least two current documents; with one the command is disabled,
        // though its title is still kept up to date.
        return m_session && m_session->currentDocuments().size() >= 2;
    }
    if (action == u"toggleQuotations:"_s || action == u"toggleLeftArea:"_s) {
        // The mark means that the right area is visible. Before the areas exist it counts as
        // hidden.
        const bool shown = m_rootArea && m_rightArea && !m_rootArea->isAreaCollapsed(m_rightArea);
        item.setState(shown ? Platform::ControlState::On : Platform::ControlState::Off);
        return true;
    }
    // Actions unknown here are left to the base class.
    return VKTWindowController::validateUserInterfaceItem(item);
}

// --- State and closing -------------------------------------------------------------------------

void VKTAgreementWindowController::markRestorableStateInvalid()
{
    // Moving and resizing both end here, since the frame is part of the saved state.
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTAgreementWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTAgreementWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

std::optional<QVariantMap> VKTAgreementWindowController::stateDataForRestoration() const
{
    // window() is not const, hence the cast; the state is read and not changed.
    auto *self = const_cast<VKTAgreementWindowController *>(this);
    QVariantMap state;
    // An unloaded window writes an empty rectangle, which restoreStateWithData() ignores because
    // its width and height are not positive.
    state.insert(
        u"Frame"_s,
        VKTStringFromRect(isWindowLoaded() ? QRectF(self->window()->geometry()) : QRectF()));
    state.insert(u"Session"_s,
                 m_session ? m_session->stateDataForRestoration().value_or(QVariantMap())
                           : QVariantMap());
    // The entry is left out when the host has no state, so restoring then keeps the current
    // layout.
    if (m_areaHost)
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    return state;
}

void VKTAgreementWindowController::restoreStateWithData(const QVariantMap &data)
{
    const VKTAgreementWindowState state = VKTAgreementWindowState::fromStateData(data);
    Platform::Window *window = this->window();
    if (state.frame) {
        const QRectF frame = VKTRectFromString(*state.frame);
        if (window && frame.width() > 0 && frame.height() > 0)
            window->setGeometry(frame.toRect());
    }
    // The raw data is tested as well, so saved data without a session entry leaves the present
    // session as it is instead of resetting it to defaults.
    if (m_session && data.value(u"Session"_s).typeId() == QMetaType::QVariantMap)
        m_session->restoreStateWithData(state.session.stateData());
    if (state.areaHost && m_areaHost)
        m_areaHost->restoreStateWithData(*state.areaHost);
    // Comes last because the restored areas may need more room than the saved frame offers; the
    // window then grows to fit.
    updateMinimumSize();
}

void VKTAgreementWindowController::windowWillClose(Platform::Window *window)
{
    // The base class acts first, while session and areas still exist.
    VKTWindowController::windowWillClose(window);
    tearDown();
}

// Runs when the window closes and again from the destructor. Tokens are set to 0 and the session
// is released, so the second run has nothing to unregister twice.
void VKTAgreementWindowController::tearDown()
{
    // The background work is stopped first, while the session and its observers are still whole.
    if (m_session)
        m_session->cancelBackgroundWorker();
    WZObservations::removeAllObservationsForContext(this, AgreementWindowContext);
    for (Platform::NotificationCenter::ObserverToken *token :
         { &m_itemObserver, &m_quotationObserver })
        if (*token) {
            Platform::NotificationCenter::defaultCenter().removeObserver(*token);
            *token = 0;
        }
    // Has to happen while the session exists, as the token means nothing without it.
    if (m_session && m_sessionObserver)
        m_session->removeObserver(m_sessionObserver);
    m_sessionObserver = 0;
    // Taking the areas down can change the list's selection; without a delegate that no longer
    // calls into this controller.
    if (m_quotationsArea)
        m_quotationsArea->setDelegate(nullptr);
    // The area tree goes before the session its views read, and before the window that holds
    // the views (each item's view would otherwise be torn out of a window already going).
    if (m_areaHost) {
        m_areaHost->setDelegate(nullptr);
        // The root is read before the host lets go of it, as area() would give null afterwards,
        // and is then deleted here. On a second run it is already null, and deleting null does
        // nothing.
        VKTArea *root = m_areaHost->area();
        m_areaHost->setArea(nullptr);
        delete root;
    }
    m_session.reset();
}
