/*
 * Shows the session's current documents as a column of items, headed by an item for all documents
 * once there is more than one. Session reports drive it: a change of documents rebuilds the items,
 * and the start or end of the length calculation shows or removes a progress cover over the
 * window's content. Dropped documents go to the session after the users who coded them have been
 * added. Deleted items likewise become a removal in the session, and the column follows from its
 * report.
 */
#include "AgreementUI/Documents/VKTAgreementDocumentsViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/AgreementUILogging.h"
#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"
#include "AgreementUI/General/VKTAgreementEntityDraggingDestinationView.h"
#include "AgreementUI/General/VKTCoveringProgressViewController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"

#include <QBoxLayout>
#include <QEvent>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

VKTAgreementDocumentsViewController::VKTAgreementDocumentsViewController(
    VKTAgreementSession *session, QObject *parent)
    : VKTAgreementItemViewController(session, parent)
{
    if (!session)
        return;
    QPointer<VKTAgreementDocumentsViewController> weak(this);
    // A length report that comes before the view is loaded is dropped here;
    // updateDocumentViewControllers() makes up for it by asking the session whether a calculation
    // is running.
    m_observer = session->addObserver([weak](const QString &keyPath) {
        if (!weak)
            return;
        if (keyPath == VKTAgreementSessionCurrentDocumentsKeyPath)
            weak->updateDocumentViewControllers();
        else if (keyPath == VKTAgreementSessionCalculatingDocumentLengthsKeyPath && weak->session()
                 && weak->isViewLoaded()) {
            if (weak->session()->isCalculatingDocumentLengths())
                weak->showProgressIfNeeded();
            else
                weak->hideProgressIfNeeded();
        }
    });
}

VKTAgreementDocumentsViewController::~VKTAgreementDocumentsViewController()
{
    if (session() && m_observer)
        session()->removeObserver(m_observer);
    // The cover's view is a child of the covered widget, usually the window's content, so it would
    // stay on screen after this controller is gone.
    hideProgressIfNeeded();
}

QList<VKTAgreementDocumentViewController *>
VKTAgreementDocumentsViewController::documentViewControllers() const
{
    QList<VKTAgreementDocumentViewController *> items;
    for (VKTAgreementItemViewController *child : itemViewControllers())
        if (auto *item = qobject_cast<VKTAgreementDocumentViewController *>(child))
            items.append(item);
    return items;
}

VKTCoveringProgressViewController *
VKTAgreementDocumentsViewController::coveringProgressViewController() const
{
    return m_cover;
}

VKTAgreementEntityDraggingDestinationView *
VKTAgreementDocumentsViewController::draggingDestinationView() const
{
    return m_dropView;
}

Platform::View *VKTAgreementDocumentsViewController::makeRootView()
{
    m_dropView = new VKTAgreementEntityDraggingDestinationView;
    m_dropView->setObjectName(u"documentsDropView"_s);
    m_dropView->setDraggingDelegate(this);
    m_dropView->setColor(Qt::transparent);
    return m_dropView;
}

// The stretch has to come after the base class has placed the items: it takes up the spare height
// at the end, so that a short column stays at the top and its items are not pulled apart.
void VKTAgreementDocumentsViewController::layOutStack()
{
    VKTAgreementItemViewController::layOutStack();
    if (auto *stack = stackView() ? qobject_cast<QBoxLayout *>(stackView()->layout()) : nullptr)
        stack->addStretch(1);
}

void VKTAgreementDocumentsViewController::loadView()
{
    VKTAgreementItemViewController::loadView();
    // The column has no line of its own.
    backgroundView()->hide();
    stackView()->layout()->setContentsMargins(0, 0, 0, 0);
    stackView()->layout()->setSpacing(8);
    // An auxiliary controller that was set before loading is kept.
    if (!auxiliaryViewController())
        setAuxiliaryViewController(new VKTAgreementAddDocumentsViewController(session(), this));
    updateDocumentViewControllers();
}

// Reads m_showsAggregated, so updateDocumentViewControllers() must set that flag before it lets
// items be made. A document that joins an aggregated column starts collapsed; the item for all
// documents, made with null, does not.
VKTAgreementDocumentViewController *
VKTAgreementDocumentsViewController::makeDocumentViewController(VKTDocument *document)
{
    auto *item = new VKTAgreementDocumentViewController(document, session());
    if (document && m_showsAggregated)
        item->setCollapsed(true);
    return item;
}

// Does nothing until the view is loaded; loadView() calls it at its end to catch up.
void VKTAgreementDocumentsViewController::updateDocumentViewControllers()
{
    VKTAgreementSession *current = session();
    if (!current || !isViewLoaded())
        return;
    if (current->isCalculatingDocumentLengths())
        showProgressIfNeeded();
    // With one document the list is [D1]; with two it is [null, D1, D2], the null coming first so
    // that the item for all documents heads the column.
    m_showsAggregated = current->currentDocuments().size() > 1;
    // Null stands for "All Documents". Items of documents that left go with their children.
    QList<VKTDocument *> documents;
    if (m_showsAggregated)
        documents.append(nullptr);
    documents.append(current->currentDocuments());
    // Keys are identifiers and not pointers, which gives the null entry a key of its own beside
    // the real documents.
    updateItemViewControllers(
        m_itemsByDocument, documents,
        [](VKTDocument *document) {
            return document ? VKTDocumentIdentifier(document) : VKTAggregatedDocumentIdentifier;
        },
        [this](VKTDocument *document) { return makeDocumentViewController(document); });
    const QList<VKTAgreementItemViewController *> items = itemViewControllers();
    for (VKTAgreementItemViewController *item : std::as_const(items)) {
        // Acts only when the aggregated item appears or goes. From one document to two, the items
        // are collapsed; from two to three, neither branch runs, so items the user has expanded
        // stay open; back at one, the remaining item is expanded.
        if (!m_previousShowsAggregated && m_showsAggregated)
            item->setCollapsed(true);
        else if (m_previousShowsAggregated && !m_showsAggregated)
            item->setCollapsed(false);
    }
    // Stored last, because the loop above compares the old value with the new one.
    m_previousShowsAggregated = m_showsAggregated;
}

// An existing cover is kept, so a second call during the same calculation does not stack another.
// Both callers make sure that the view is loaded, which the fallback to view() relies on.
void VKTAgreementDocumentsViewController::showProgressIfNeeded()
{
    if (m_cover)
        return;
    Platform::Window *window = isViewLoaded() ? view()->platformWindow() : nullptr;
    // The cover goes over the whole window content where there is a window, and otherwise over the
    // column alone.
    QWidget *content = window ? static_cast<QWidget *>(window->contentView()) : view();
    m_cover = new VKTCoveringProgressViewController;
    QWidget *cover = m_cover->view();
    cover->setParent(content);
    cover->setGeometry(content->rect());
    cover->show();
    cover->raise();
    // The window may be resized while the lengths are measured.
    m_coveredView = content;
    // The cover is placed by hand and not by a layout, so eventFilter() has to pass each resize of
    // the content on to it.
    content->installEventFilter(this);
}

bool VKTAgreementDocumentsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_coveredView && event->type() == QEvent::Resize && m_cover
        && m_cover->isViewLoaded())
        m_cover->view()->setGeometry(m_coveredView->rect());
    // The event is handed on and not consumed, so the content still handles its own resize.
    return VKTAgreementItemViewController::eventFilter(watched, event);
}

// Can be called at any time, also from the destructor, since it returns when there is no cover.
// The filter is removed while m_coveredView still names the widget; after that the pointer is
// cleared.
void VKTAgreementDocumentsViewController::hideProgressIfNeeded()
{
    if (!m_cover)
        return;
    if (m_coveredView)
        m_coveredView->removeEventFilter(this);
    m_coveredView = nullptr;
    // Hidden at once: the deletion waits for the event loop.
    if (m_cover->isViewLoaded()) {
        // The view belongs to the covered widget by parentage, so it is scheduled for deletion
        // separately from its controller.
        m_cover->view()->hide();
        m_cover->view()->deleteLater();
    }
    m_cover->deleteLater();
    // Cleared at once, so that a calculation starting before the deferred deletion gets a new
    // cover instead of the dying one.
    m_cover = nullptr;
}

// The item for all documents has no document and adds nothing to the list, so deleting just that
// item ends in the beep.
void VKTAgreementDocumentsViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &children)
{
    QList<VKTDocument *> documents;
    for (VKTAgreementItemViewController *child : children)
        if (auto *item = qobject_cast<VKTAgreementDocumentViewController *>(child))
            if (VKTDocument *document = item->document())
                documents.append(document);
    if (session() && !documents.isEmpty())
        session()->removeDocuments(documents);
    else
        Platform::Application::shared().beep();
}

QList<Platform::ManagedObject *> VKTAgreementDocumentsViewController::validItemsForDropInItems(
    const QList<Platform::ManagedObject *> &entities) const
{
    VKTAgreementSession *current = session();
    if (!current)
        return {};
    QList<VKTDocument *> documents;
    for (Platform::ManagedObject *entity : entities)
        if (auto *document = dynamic_cast<VKTDocument *>(entity))
            documents.append(document);
    // The analysis takes documents of one kind: its own, or the first that it could take.
    QString rendererType = current->currentRendererType();
    // Drop order decides. With A of type X that the session could not take, then B of type Y that
    // it could, then C of type X, the type becomes Y and only B is valid. If the session could
    // take none of them, the type stays empty and the drop has no valid items.
    if (rendererType.isEmpty())
        for (VKTDocument *document : std::as_const(documents))
            if (current->remainingDocumentsIgnoringUsers().contains(document)) {
                rendererType = document->rendererType();
                break;
            }
    QList<Platform::ManagedObject *> valid;
    if (rendererType.isEmpty())
        return valid;
    for (VKTDocument *document : std::as_const(documents))
        if (document->rendererType() == rendererType)
            valid.append(document);
    return valid;
}

// Returns true once the drop held a document and a session was there; that does not promise that
// every document was added.
bool VKTAgreementDocumentsViewController::performDragOperationWithItemsForDrop(
    const QList<Platform::ManagedObject *> &items)
{
    VKTAgreementSession *current = session();
    if (!current)
        return false;
    QList<VKTDocument *> documents;
    for (Platform::ManagedObject *item : items)
        if (auto *document = dynamic_cast<VKTDocument *>(item))
            documents.append(document);
    if (documents.isEmpty())
        return false;
    // The users who coded these documents become coders first: the session only takes documents
    // that a current coder has coded.
    QList<VKTUser *> candidates(current->remainingUsers().begin(), current->remainingUsers().end());
    // Sorting makes the coders join in name order, whatever order remainingUsers() yields.
    std::sort(candidates.begin(), candidates.end(),
              [](VKTUser *a, VKTUser *b) { return a->name().localeAwareCompare(b->name()) < 0; });
    QList<VKTUser *> users;
    // A user is added on the first document they coded, and the break keeps them from being listed
    // twice. With D1 and D2 dropped, a user who coded only D2 is logged once for D1 and then
    // added; one who coded neither is logged twice and left out.
    for (VKTUser *user : std::as_const(candidates))
        for (VKTDocument *document : std::as_const(documents)) {
            if (VKTDocumentContainsAgreementCodingsCreatedByUser(document, user)) {
                users.append(user);
                break;
            }
            TAVREL_LOG(lcAgreementUI, Info) << "no links, continuing with next document";
        }
    current->addUsers(users);
    VKTAgreementAddDocumentsViewController::addDocumentsReportingUnplayable(*current, documents);
    return true;
}
