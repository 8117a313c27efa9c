#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QList>

class VKTAgreementSession;

namespace Platform {
class ManagedObject;
} // namespace Platform

/*!
    \brief The base of every view controller of the agreement window: the window's session and
    the hooks a drop on the controller's view asks.

    The session belongs to the window, which outlives its views; the controller does not own it.

    \note Main thread only.
*/
class VKTAgreementViewController : public VKTViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementViewController(VKTAgreementSession *session, QObject *parent = nullptr);
    ~VKTAgreementViewController() override;

    VKTAgreementSession *session() const { return m_session; }

    // What of \a entities (read from a drag) the controller takes: none in the base.
    virtual QList<Platform::ManagedObject *>
    validItemsForDropInItems(const QList<Platform::ManagedObject *> &entities) const;
    // Takes \a items (those validItemsForDropInItems() accepted); false in the base.
    virtual bool
    performDragOperationWithItemsForDrop(const QList<Platform::ManagedObject *> &items);

private:
    VKTAgreementSession *m_session;
};
