/*
 * Shows one coefficient as a line of text and keeps it current. The constructor subscribes to the
 * session and reads the coefficient at once. Each later change of the results runs
 * updateCoefficient(), which stores the new value and, if the label exists, rewrites it.
 */
#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "Platform/AppKit/View.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

VKTAgreementCoefficientViewController::VKTAgreementCoefficientViewController(
    VKTAgreementSession *session, VKTSemanticDomainPointer domain,
    const QString &documentIdentifier, QObject *parent)
    : VKTAgreementViewController(session, parent)
    , m_domain(std::move(domain))
    , m_documentIdentifier(documentIdentifier)
{
    if (!session)
        return;
    m_observer = session->addObserver([this](const QString &keyPath) {
        if (keyPath == VKTAgreementSessionCoefficientsResultKeyPath)
            updateCoefficient();
    });
    // The results there are already.
    updateCoefficient();
}

// The session's observer holds a bare this pointer, so it has to go before the object does; zero
// means that none was added.
VKTAgreementCoefficientViewController::~VKTAgreementCoefficientViewController()
{
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

void VKTAgreementCoefficientViewController::loadView()
{
    auto *root = new Platform::View;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(6, 2, 6, 2);
    m_label = new QLabel(root);
    m_label->setObjectName(u"coefficientLabel"_s);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The coefficient may have been read before there was a label to write it to.
    m_label->setText(text());
    layout->addWidget(m_label, 1);
    setView(root);
}

QString VKTAgreementCoefficientViewController::text() const
{
    return VKTAgreementCoefficientToStringTransformer::transformedValue(m_coefficient.get());
}

void VKTAgreementCoefficientViewController::updateCoefficient()
{
    VKTAgreementSession *current = session();
    const VKTAgreementSessionCoefficientsResultPointer result
        = current ? current->coefficientsResult() : nullptr;
    const VKTSemanticDomainPointer domain
        = m_domain ? m_domain : (current ? current->aggregatedSemanticDomain() : nullptr);
    // Without results or a domain the old coefficient is dropped, so the label doesn't go on
    // showing a stale value.
    m_coefficient = result && domain ? result->coefficients.value(*domain, m_documentIdentifier)
                                     : VKTAgreementCoefficientPointer();
    if (m_label)
        m_label->setText(text());
}
