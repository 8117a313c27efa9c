#pragma once

#include "AgreementUI/General/VKTAgreementViewController.h"

#include <QPointer>

#include "Agreement/VKTSemanticDomain.h"

class QPushButton;
class QVBoxLayout;
class VKTAgreementAddTagsViewController;
class VKTAgreementCoefficientViewController;

/*!
    \brief The button that adds an empty semantic domain to the session; enabled while the
    session has codes in no domain.

    \note Main thread only. The session outlives the view.
*/
class VKTAgreementAddSemanticDomainViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementAddSemanticDomainViewController(VKTAgreementSession *session,
                                                         QObject *parent = nullptr);
    ~VKTAgreementAddSemanticDomainViewController() override;

    QPushButton *button() const;
    void addSemanticDomain();

protected:
    void loadView() override;

private:
    void updateButton();

    quint64 m_observer = 0;
    QPointer<QPushButton> m_button;
};

/*!
    \brief The bar at the end of a document item: the add-domain button first, the coefficient
    of the aggregated domain for the item's document key last.

    The bar holds no domain of its own: its coefficient view asks the session for its aggregated
    domain at every change, so the coefficient stays after the domains have changed (the
    aggregated domain is rebuilt with every domain edit).

    \note Main thread only.
*/
class VKTAgreementAddSemanticDomainContainerViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    VKTAgreementAddSemanticDomainContainerViewController(VKTAgreementSession *session,
                                                         const QString &documentIdentifier,
                                                         QObject *parent = nullptr);
    ~VKTAgreementAddSemanticDomainContainerViewController() override;

    const QString &documentIdentifier() const { return m_documentIdentifier; }
    VKTAgreementAddSemanticDomainViewController *addDomainViewController() const;
    VKTAgreementCoefficientViewController *coefficientViewController() const;

protected:
    void loadView() override;

private:
    QString m_documentIdentifier;
    QPointer<VKTAgreementAddSemanticDomainViewController> m_addDomain;
    QPointer<VKTAgreementCoefficientViewController> m_coefficient;
};

/*!
    \brief The bar at the end of a semantic domain item: the add-codes button first (adding to the
    domain), the domain's coefficient for the item's document key last.

    \note Main thread only.
*/
class VKTAgreementAddTagsContainerViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    VKTAgreementAddTagsContainerViewController(VKTAgreementSession *session,
                                               VKTSemanticDomainPointer domain,
                                               const QString &documentIdentifier,
                                               QObject *parent = nullptr);
    ~VKTAgreementAddTagsContainerViewController() override;

    const VKTSemanticDomainPointer &domain() const { return m_domain; }
    const QString &documentIdentifier() const { return m_documentIdentifier; }
    VKTAgreementAddTagsViewController *addTagsViewController() const;
    VKTAgreementCoefficientViewController *coefficientViewController() const;

protected:
    void loadView() override;

private:
    VKTSemanticDomainPointer m_domain;
    QString m_documentIdentifier;
    QPointer<VKTAgreementAddTagsViewController> m_addTags;
    QPointer<VKTAgreementCoefficientViewController> m_coefficient;
};
