/*
 * Shows one document, or all documents together, as an item whose children are the session's
 * semantic domains. An observer on the session rebuilds the children when the domains change, and
 * expanding the item does the same, so updateSemanticDomainViewControllers() is the one place
 * where they are brought up to date. Dropped tags and deleted children are turned into edits of
 * the session. The children then follow from the session's report and are not edited directly.
 */
#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/General/VKTAgreementEntityDraggingDestinationView.h"
#include "AgreementUI/General/VKTSelectableBackgroundView.h"
#include "AgreementUI/SemanticDomains/VKTAgreementSemanticDomainViewController.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTEntityIcons.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPixmap>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The aggregated flag is settled from the argument once. It must not be derived from m_document
// later, because that reference can also be null for an item that was made for a real document.
VKTAgreementDocumentViewController::VKTAgreementDocumentViewController(VKTDocument *document,
                                                                       VKTAgreementSession *session,
                                                                       QObject *parent)
    : VKTAgreementItemViewController(session, parent)
    , m_document(document)
    , m_aggregated(document == nullptr)
    , m_documentIdentifier(document ? VKTDocumentIdentifier(document)
                                    : VKTAggregatedDocumentIdentifier)
{
    if (document)
        setRepresentedObject(QVariant::fromValue<Platform::Object *>(document));
    if (!session)
        return;
    // The guarded pointer keeps the callback from touching a destroyed item. Changes that arrive
    // while the item is collapsed are ignored, as setCollapsed() builds the children from the
    // session's current domains on expanding.
    QPointer<VKTAgreementDocumentViewController> weak(this);
    m_observer = session->addObserver([weak](const QString &keyPath) {
        if (weak && keyPath == VKTAgreementSessionSemanticDomainsKeyPath && !weak->isCollapsed())
            weak->updateSemanticDomainViewControllers();
    });
}

VKTAgreementDocumentViewController::~VKTAgreementDocumentViewController()
{
    // The session may be gone before its items, and m_observer stays 0 when the item was made
    // without a session.
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

QString VKTAgreementDocumentViewController::name() const
{
    if (m_aggregated)
        return QCoreApplication::translate("VKTAgreementDocumentViewController", "All Documents");
    return VKTAgreementItemViewController::name();
}

QIcon VKTAgreementDocumentViewController::iconImage() const
{
    if (m_aggregated) {
        static const QIcon icon(
            QPixmap::fromImage(VKTEntityIcons::namedIcon(u"VKTNewIcon_Document_Generic"_s)
                                   .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return icon;
    }
    // An item can outlive its document for a while, so a missing or deleted document gives an
    // empty icon instead of being read.
    VKTDocument *document = m_document.get();
    return document && !document->isDeleted()
        ? QIcon(QPixmap::fromImage(VKTDocumentView::iconImage(*document)))
        : QIcon();
}

QToolButton *VKTAgreementDocumentViewController::deleteButton() const
{
    return m_deleteButton;
}

VKTAgreementAddSemanticDomainContainerViewController *
VKTAgreementDocumentViewController::addSemanticDomainContainer() const
{
    return m_addDomain;
}

// Names this controller as the dragging delegate, which brings drops to validItemsForDropInItems()
// and performDragOperationWithItemsForDrop().
Platform::View *VKTAgreementDocumentViewController::makeRootView()
{
    // The whole item takes drops of codes.
    auto *root = new VKTAgreementEntityDraggingDestinationView;
    root->setObjectName(u"documentDropView"_s);
    root->setDraggingDelegate(this);
    root->setColor(VKTInterfaceColor::calibratedWhite_0_9_alpha_1_0());
    return root;
}

void VKTAgreementDocumentViewController::loadView()
{
    // The base class goes first, since the button is placed in the background view and its layout
    // right afterwards.
    VKTAgreementItemViewController::loadView();
    backgroundView()->setColor(VKTInterfaceColor::calibratedWhite_0_9_alpha_1_0());
    m_deleteButton = new QToolButton(backgroundView());
    m_deleteButton->setObjectName(u"deleteButton"_s);
    m_deleteButton->setText(u"×"_s);
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setToolTip(
        QCoreApplication::translate("VKTAgreementDocumentViewController", "Remove Document"));
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { deleteItem(); });
    if (auto *line = qobject_cast<QBoxLayout *>(backgroundView()->layout()))
        line->addWidget(m_deleteButton);
    // No domain of its own: the bar asks the session for the domain over all domains each time
    // (every domain edit makes that domain anew).
    m_addDomain = new VKTAgreementAddSemanticDomainContainerViewController(
        session(), m_documentIdentifier, this);
    setAuxiliaryViewController(m_addDomain);
    updateVisibility(m_addDomain->view());
    updateSemanticDomainViewControllers();
}

void VKTAgreementDocumentViewController::setCollapsed(bool collapsed)
{
    VKTAgreementItemViewController::setCollapsed(collapsed);
    // Reads the state back instead of using the argument, so the children follow what the base
    // class made of the request.
    if (isCollapsed()) {
        removeItemViewControllers(itemViewControllers());
        // The map holds raw pointers to the items just removed; left in place, they would be found
        // again at the next update.
        m_domainItemsByDomain.clear();
    } else {
        updateSemanticDomainViewControllers();
    }
}

void VKTAgreementDocumentViewController::updateSemanticDomainViewControllers()
{
    // The session can report before loadView() has made the button, hence the test. Visibility is
    // set ahead of the early return, so a collapsed item gets it too.
    if (m_deleteButton)
        m_deleteButton->setVisible(isDeletable());
    VKTAgreementSession *current = session();
    // A collapsed item holds no domain items.
    if (!current || !isViewLoaded() || isCollapsed())
        return;
    // The key is the domain's address, not its value: a domain edited in place keeps its key,
    // while two equal domains held separately count as two entries.
    updateItemViewControllers(
        m_domainItemsByDomain, current->semanticDomains(),
        [](const VKTSemanticDomainPointer &domain) { return domain.get(); },
        [this, current](const VKTSemanticDomainPointer &domain) {
            return new VKTAgreementSemanticDomainViewController(current, domain,
                                                                m_documentIdentifier);
        });
}

// Changes the session alone; the child items follow through the observer set up in the
// constructor. Children of another type are skipped, and if no domain is left or the session is
// gone, the user hears a beep.
void VKTAgreementDocumentViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &children)
{
    QList<VKTSemanticDomainPointer> domains;
    for (VKTAgreementItemViewController *child : children)
        if (auto *item = qobject_cast<VKTAgreementSemanticDomainViewController *>(child))
            domains.append(item->domain());
    if (session() && !domains.isEmpty())
        session()->removeSemanticDomains(domains);
    else
        Platform::Application::shared().beep();
}

// The list is built anew because a list of VKTTag pointers does not convert to a list of
// base-class pointers by itself.
QList<Platform::ManagedObject *> VKTAgreementDocumentViewController::validItemsForDropInItems(
    const QList<Platform::ManagedObject *> &entities) const
{
    const QList<VKTTag *> tags = remainingTagsForDrop(entities);
    return QList<Platform::ManagedObject *>(tags.begin(), tags.end());
}

bool VKTAgreementDocumentViewController::performDragOperationWithItemsForDrop(
    const QList<Platform::ManagedObject *> &items)
{
    VKTAgreementSession *current = session();
    if (!current)
        return false;
    // Filtered again here, so the result does not rely on the caller having passed the list from
    // validItemsForDropInItems().
    const QList<VKTTag *> tags = remainingTagsForDrop(items);
    if (tags.isEmpty())
        return false;
    VKTSemanticDomainPointer domain = VKTSemanticDomain::make();
    // The domain is filled before the session gets it, so the session receives it complete.
    // Dropping A and B together makes one domain [A, B], not two.
    domain->addTags(tags);
    current->addSemanticDomains({ domain });
    return true;
}
