/*
 * Builds the controls that add semantic domains to a session and codes to a domain, each next to a
 * coefficient. The button for a new domain acts at once, without a list to choose from, and is
 * enabled only while the session has remaining codes, which it follows through an observer. The
 * two containers hold no logic of their own: on loading they create an add control on the left and
 * a coefficient on the right, and pass on the session, domain and document identifier.
 */
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"
#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/View.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

VKTAgreementAddSemanticDomainViewController::VKTAgreementAddSemanticDomainViewController(
    VKTAgreementSession *session, QObject *parent)
    : VKTAgreementViewController(session, parent)
{
    // Without a session no observer is registered and the button stays disabled.
    if (session)
        m_observer = session->addObserver([this](const QString &keyPath) {
            // The callback can come before loadView() has made the button; updateButton() checks
            // for that.
            if (keyPath == VKTAgreementSessionRemainingTagsKeyPath)
                updateButton();
        });
}

// The callback captures this, so it must not stay registered beyond this object's life.
VKTAgreementAddSemanticDomainViewController::~VKTAgreementAddSemanticDomainViewController()
{
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

QPushButton *VKTAgreementAddSemanticDomainViewController::button() const
{
    return m_button;
}

void VKTAgreementAddSemanticDomainViewController::loadView()
{
    auto *root = new Platform::View;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(
        VKTLocalization::VKTLocalizedString("Add Semantic Domain", u"Add Semantic Domain"_s), root);
    m_button->setObjectName(u"addSemanticDomainButton"_s);
    connect(m_button, &QPushButton::clicked, this, [this] { addSemanticDomain(); });
    layout->addWidget(m_button);
    layout->addStretch(1);
    setView(root);
    // The observer reports changes only, so the state at loading time has to be read here.
    updateButton();
}

void VKTAgreementAddSemanticDomainViewController::updateButton()
{
    if (m_button)
        m_button->setEnabled(session() && !session()->remainingTags().isEmpty());
}

// Adds a newly made domain with no codes handed to it; codes are put in afterwards, through the
// add button of that domain's own container.
void VKTAgreementAddSemanticDomainViewController::addSemanticDomain()
{
    if (session())
        session()->addSemanticDomains({ VKTSemanticDomain::make() });
}

VKTAgreementAddSemanticDomainContainerViewController::
    VKTAgreementAddSemanticDomainContainerViewController(VKTAgreementSession *session,
                                                         const QString &documentIdentifier,
                                                         QObject *parent)
    : VKTAgreementViewController(session, parent)
    , m_documentIdentifier(documentIdentifier)
{ }

// Nothing to unregister: the container adds no observer itself, and the button's controller
// removes its own.
VKTAgreementAddSemanticDomainContainerViewController::
    ~VKTAgreementAddSemanticDomainContainerViewController()
    = default;

VKTAgreementAddSemanticDomainViewController *
VKTAgreementAddSemanticDomainContainerViewController::addDomainViewController() const
{
    return m_addDomain;
}

VKTAgreementCoefficientViewController *
VKTAgreementAddSemanticDomainContainerViewController::coefficientViewController() const
{
    return m_coefficient;
}

// The child controllers are made here rather than in the constructor, so both accessors have
// something to return only after the view has loaded. With this as their parent, they are deleted
// along with the container.
void VKTAgreementAddSemanticDomainContainerViewController::loadView()
{
    auto *root = new Platform::View;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_addDomain = new VKTAgreementAddSemanticDomainViewController(session(), this);
    layout->addWidget(m_addDomain->view());
    // The stretch takes up the free width between the two, keeping the button at the left edge and
    // the coefficient at the right.
    layout->addStretch(1);
    // No domain: the session's aggregated domain of each moment.
    m_coefficient
        = new VKTAgreementCoefficientViewController(session(), nullptr, m_documentIdentifier, this);
    layout->addWidget(m_coefficient->view());
    setView(root);
}

// The domain and the identifier are only kept here until loadView() hands them on; the identifier
// goes to the coefficient alone.
VKTAgreementAddTagsContainerViewController::VKTAgreementAddTagsContainerViewController(
    VKTAgreementSession *session, VKTSemanticDomainPointer domain,
    const QString &documentIdentifier, QObject *parent)
    : VKTAgreementViewController(session, parent)
    , m_domain(std::move(domain))
    , m_documentIdentifier(documentIdentifier)
{ }

VKTAgreementAddTagsContainerViewController::~VKTAgreementAddTagsContainerViewController() = default;

VKTAgreementAddTagsViewController *
VKTAgreementAddTagsContainerViewController::addTagsViewController() const
{
    return m_addTags;
}

VKTAgreementCoefficientViewController *
VKTAgreementAddTagsContainerViewController::coefficientViewController() const
{
    return m_coefficient;
}

void VKTAgreementAddTagsContainerViewController::loadView()
{
    auto *root = new Platform::View;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    // The add button and the coefficient below get the same domain, so the value shown belongs to
    // the domain that the chosen codes join.
    m_addTags = new VKTAgreementAddTagsViewController(session(), m_domain, this);
    layout->addWidget(m_addTags->view());
    layout->addStretch(1);
    m_coefficient = new VKTAgreementCoefficientViewController(session(), m_domain,
                                                              m_documentIdentifier, this);
    layout->addWidget(m_coefficient->view());
    setView(root);
}
