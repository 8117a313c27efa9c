/*
 * Shows one semantic domain as an item with a child item for each of its codes, and turns drops
 * and deletions of codes into changes of the domain. Those edits do not touch the child items:
 * they call addTags() or removeTags() on the domain, and the observer set up in the constructor
 * rebuilds the children or refreshes the title when the domain reports a change.
 */
#include "AgreementUI/SemanticDomains/VKTAgreementSemanticDomainViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/General/VKTAgreementEntityDraggingDestinationView.h"
#include "AgreementUI/Tag/VKTAgreementTagViewController.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Presentation/VKTEntityIcons.h"

#include <QPixmap>

using namespace Qt::StringLiterals;

VKTAgreementSemanticDomainViewController::VKTAgreementSemanticDomainViewController(
    VKTAgreementSession *session, VKTSemanticDomainPointer domain,
    const QString &documentIdentifier, QObject *parent)
    : VKTAgreementItemViewController(session, parent)
    , m_domain(std::move(domain))
    , m_documentIdentifier(documentIdentifier)
{
    setRepresentedObject(QVariant::fromValue(m_domain));
    if (!m_domain)
        return;
    // The domain is shared and may outlive this item, so the callback holds the item weakly and
    // does nothing once it is gone.
    QPointer<VKTAgreementSemanticDomainViewController> weak(this);
    m_domainObserver = m_domain->addObserver([weak](const QString &keyPath) {
        if (!weak)
            return;
        // The ordered list decides which child items stand in which order; the plain set of IDs
        // only affects the title, which name() builds from the domain.
        if (keyPath == VKTSemanticDomainOrderedTagIDsKeyPath)
            weak->updateTagViewControllers();
        else if (keyPath == VKTSemanticDomainTagIDsKeyPath)
            weak->updateNameAndIcon();
    });
}

VKTAgreementSemanticDomainViewController::~VKTAgreementSemanticDomainViewController()
{
    // A handle of 0 means that nothing was registered, as with a null domain. m_domain is still
    // valid here because members are destroyed after this body.
    if (m_domain && m_domainObserver)
        m_domain->removeObserver(m_domainObserver);
}

QString VKTAgreementSemanticDomainViewController::name() const
{
    VKTAgreementSession *current = session();
    return m_domain && current ? m_domain->nameWithContext(current->context()) : QString();
}

QIcon VKTAgreementSemanticDomainViewController::iconImage() const
{
    // Built on the first call and then shared by all items of this class.
    static const QIcon icon(QPixmap::fromImage(VKTEntityIcons::namedIcon(u"VKTNewIcon_Code"_s)));
    return icon;
}

VKTAgreementAddTagsContainerViewController *
VKTAgreementSemanticDomainViewController::addTagsContainerViewController() const
{
    return m_addTags;
}

VKTAgreementEntityDraggingDestinationView *
VKTAgreementSemanticDomainViewController::draggingDestinationView() const
{
    return m_dropView;
}

Platform::View *VKTAgreementSemanticDomainViewController::makeRootView()
{
    // The whole item takes drops of codes.
    m_dropView = new VKTAgreementEntityDraggingDestinationView;
    m_dropView->setObjectName(u"semanticDomainDropView"_s);
    m_dropView->setDraggingDelegate(this);
    m_dropView->setColor(VKTInterfaceColor::calibratedWhite_0_95_alpha_1_0());
    return m_dropView;
}

void VKTAgreementSemanticDomainViewController::loadView()
{
    VKTAgreementItemViewController::loadView();
    backgroundView()->setColor(VKTInterfaceColor::calibratedWhite_0_95_alpha_1_0());
    m_addTags = new VKTAgreementAddTagsContainerViewController(session(), m_domain,
                                                               m_documentIdentifier, this);
    setAuxiliaryViewController(m_addTags);
    // The observer reports only later changes, so the codes the domain already has are shown here.
    updateTagViewControllers();
}

void VKTAgreementSemanticDomainViewController::updateTagViewControllers()
{
    VKTAgreementSession *current = session();
    if (!m_domain || !current)
        return;
    // Existing items are filed by their code's object ID, in the order the domain gives its codes;
    // the last function makes the item for a code.
    updateItemViewControllers(
        m_tagItemsByTagID, m_domain->orderedTagsInContext(current->context()),
        [](VKTTag *tag) { return tag->objectID(); },
        [this, current](VKTTag *tag) {
            return new VKTAgreementTagViewController(current, tag, m_domain, m_documentIdentifier);
        });
}

void VKTAgreementSemanticDomainViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &children)
{
    // Children that are no code items, or whose code is gone, are passed over: of three children
    // with one lost code, two codes leave the domain. The beep sounds only when nothing can be
    // removed.
    QList<VKTTag *> tags;
    for (VKTAgreementItemViewController *child : children)
        if (auto *item = qobject_cast<VKTAgreementTagViewController *>(child))
            if (VKTTag *tag = item->tag())
                tags.append(tag);
    if (m_domain && !tags.isEmpty())
        m_domain->removeTags(tags);
    else
        Platform::Application::shared().beep();
}

QList<Platform::ManagedObject *> VKTAgreementSemanticDomainViewController::validItemsForDropInItems(
    const QList<Platform::ManagedObject *> &entities) const
{
    const QList<VKTTag *> tags = remainingTagsForDrop(entities);
    // Copied element by element, since a QList of VKTTag pointers does not convert to a QList of
    // the base class pointers.
    return QList<Platform::ManagedObject *>(tags.begin(), tags.end());
}

bool VKTAgreementSemanticDomainViewController::performDragOperationWithItemsForDrop(
    const QList<Platform::ManagedObject *> &items)
{
    VKTAgreementSession *current = session();
    if (!current || !m_domain)
        return false;
    // Filtered again at the drop itself, so a code that no longer qualifies is not added. With
    // nothing left the drop is reported as failed.
    const QList<VKTTag *> tags = remainingTagsForDrop(items);
    if (tags.isEmpty())
        return false;
    m_domain->addTags(tags);
    return true;
}
