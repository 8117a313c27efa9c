#pragma once

#include "Agreement/VKTAgreementSessionResults.h"
#include "AgreementUI/General/VKTAgreementViewController.h"

#include <QPointer>

class QLabel;

/*!
    \brief The coefficient of one semantic domain in one document (or over all documents) at the
    end of a domain's bar, as the coefficient display writes it ("No coefficient calculated"
    until there is one).

    It follows every change of the session's coefficients and also reads the coefficient there
    is when it is made: a view made after the results arrived (a document expanded later) shows
    them at once. Without a domain it shows the session's aggregated domain of the moment.

    \note Main thread only. The session outlives the view (the window holds both).
*/
class VKTAgreementCoefficientViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    VKTAgreementCoefficientViewController(VKTAgreementSession *session,
                                          VKTSemanticDomainPointer domain,
                                          const QString &documentIdentifier,
                                          QObject *parent = nullptr);
    ~VKTAgreementCoefficientViewController() override;

    // None: the session's aggregated domain.
    const VKTSemanticDomainPointer &domain() const { return m_domain; }
    const QString &documentIdentifier() const { return m_documentIdentifier; }
    const VKTAgreementCoefficientPointer &coefficient() const { return m_coefficient; }
    // The text shown.
    QString text() const;

protected:
    void loadView() override;

private:
    void updateCoefficient();

    VKTSemanticDomainPointer m_domain;
    QString m_documentIdentifier;
    VKTAgreementCoefficientPointer m_coefficient;
    quint64 m_observer = 0;
    QPointer<QLabel> m_label;
};
