#pragma once

#include "Agreement/VKTSemanticDomain.h"
#include "AgreementUI/General/VKTAgreementItemViewController.h"

#include <QPointer>

#include <map>

class VKTAgreementAddTagsContainerViewController;
class VKTAgreementEntityDraggingDestinationView;
class VKTAgreementTagViewController;

/*!
    \brief A semantic domain of the session inside one document item: titled "Semantic Domain"
    and its codes' names, its code items in the order the codes were added, and the bar that adds
    codes and shows the domain's coefficient for the item's document.

    Every document item shows the same domains: a domain is the session's, so codes added or
    removed through any item reach every item of that domain (each follows the domain's codes).
    Codes in no domain dropped on the item join the domain; codes already in a domain are
    refused. Deleting code items removes their codes from the domain.

    \note Main thread only. The domain lives as long as the item (the item holds it).
*/
class VKTAgreementSemanticDomainViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    VKTAgreementSemanticDomainViewController(VKTAgreementSession *session,
                                             VKTSemanticDomainPointer domain,
                                             const QString &documentIdentifier,
                                             QObject *parent = nullptr);
    ~VKTAgreementSemanticDomainViewController() override;

    const VKTSemanticDomainPointer &domain() const { return m_domain; }
    const QString &documentIdentifier() const { return m_documentIdentifier; }
    QString name() const override;
    QIcon iconImage() const override;
    VKTAgreementAddTagsContainerViewController *addTagsContainerViewController() const;
    VKTAgreementEntityDraggingDestinationView *draggingDestinationView() const;

    void updateTagViewControllers();
    // The codes of \a children (code items) leave the domain.
    void removeModelsForItemViewControllers(
        const QList<VKTAgreementItemViewController *> &children) override;
    // Codes in no domain, each once.
    QList<Platform::ManagedObject *>
    validItemsForDropInItems(const QList<Platform::ManagedObject *> &entities) const override;
    bool
    performDragOperationWithItemsForDrop(const QList<Platform::ManagedObject *> &items) override;

protected:
    void loadView() override;
    Platform::View *makeRootView() override;

private:
    VKTSemanticDomainPointer m_domain;
    QString m_documentIdentifier;
    quint64 m_domainObserver = 0;
    std::map<Platform::ObjectID, VKTAgreementTagViewController *> m_tagItemsByTagID;
    QPointer<VKTAgreementAddTagsContainerViewController> m_addTags;
    QPointer<VKTAgreementEntityDraggingDestinationView> m_dropView;
};
