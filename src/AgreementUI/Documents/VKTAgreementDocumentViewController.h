#pragma once

#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <map>

class QToolButton;
class VKTAgreementAddSemanticDomainContainerViewController;
class VKTAgreementEntityDraggingDestinationView;
class VKTAgreementSemanticDomainViewController;
class VKTDocument;
class VKTSemanticDomain;

/*!
    \brief A document of the analysis in the documents column, or with no document the item
    "All Documents" over all of them: the session's semantic domains for that document key, then
    the bar that adds a domain and shows the coefficient of all domains together.

    Codes in no domain dropped on the item form one new domain. Deleting the item takes its
    document out of the analysis; deleting a domain item takes the domain out of the session. A
    collapsed item holds no domain items; expanding builds them again. "All Documents" cannot be
    collapsed or deleted.

    \note Main thread only.
*/
class VKTAgreementDocumentViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    // \a document null: the item over all documents.
    VKTAgreementDocumentViewController(VKTDocument *document, VKTAgreementSession *session,
                                       QObject *parent = nullptr);
    ~VKTAgreementDocumentViewController() override;

    VKTDocument *document() const { return m_document.get(); }
    bool isAggregatedDocument() const { return m_aggregated; }
    // VKTAggregatedDocumentIdentifier for the item over all documents.
    const QString &documentIdentifier() const { return m_documentIdentifier; }
    QString name() const override;
    QIcon iconImage() const override;
    bool isDeletable() const override { return !m_aggregated; }
    bool isCollapsible() const override { return !m_aggregated; }
    void setCollapsed(bool collapsed) override;
    QToolButton *deleteButton() const;
    VKTAgreementAddSemanticDomainContainerViewController *addSemanticDomainContainer() const;

    void updateSemanticDomainViewControllers();
    // The domains of \a children (domain items) leave the session.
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
    Platform::WeakRef<VKTDocument> m_document;
    bool m_aggregated;
    QString m_documentIdentifier;
    quint64 m_observer = 0;
    std::map<const VKTSemanticDomain *, VKTAgreementSemanticDomainViewController *>
        m_domainItemsByDomain;
    QPointer<QToolButton> m_deleteButton;
    QPointer<VKTAgreementAddSemanticDomainContainerViewController> m_addDomain;
};
