#include "AgreementUI/General/VKTAgreementViewController.h"

VKTAgreementViewController::VKTAgreementViewController(VKTAgreementSession *session,
                                                       QObject *parent)
    : VKTViewController(QString(), parent)
    , m_session(session)
{ }

VKTAgreementViewController::~VKTAgreementViewController() = default;

QList<Platform::ManagedObject *>
VKTAgreementViewController::validItemsForDropInItems(const QList<Platform::ManagedObject *> &) const
{
    return {};
}

bool VKTAgreementViewController::performDragOperationWithItemsForDrop(
    const QList<Platform::ManagedObject *> &)
{
    return false;
}
