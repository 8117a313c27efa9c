#pragma once

#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QPointer>

#include <map>

class VKTAgreementEntityDraggingDestinationView;
class VKTAgreementUsersView;
class VKTUser;

/*!
    \brief A coder's chip: the user icon in the coder's colour and the name. The icon follows the
    session's coders, whose colours follow their positions.

    \note Main thread only.
*/
class VKTAgreementUserViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    VKTAgreementUserViewController(VKTUser *user, VKTAgreementSession *session,
                                   QObject *parent = nullptr);
    ~VKTAgreementUserViewController() override;

    VKTUser *user() const { return m_user.get(); }
    // The user silhouette, 16 × 16, tinted in the coder's colour where it is drawn.
    QIcon iconImage() const override;

protected:
    void loadView() override;

private:
    Platform::WeakRef<VKTUser> m_user;
    quint64 m_observer = 0;
};

/*!
    \brief The coders column at the top of the agreement area: a chip per coder of the session in
    its order, then the add button, flowing in rows (VKTAgreementUsersView).

    Users dropped on the column that are no coders yet become coders, each once, in the drop's
    order; deleting chips takes their coders out of the analysis. The column only calls the
    session.

    \note Main thread only.
*/
class VKTAgreementUsersViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementUsersViewController(VKTAgreementSession *session,
                                             QObject *parent = nullptr);
    ~VKTAgreementUsersViewController() override;

    bool isSelectable() const override { return false; }
    VKTAgreementUsersView *usersView() const;
    VKTAgreementEntityDraggingDestinationView *draggingDestinationView() const;

    void updateUserViewControllers();
    void removeModelsForItemViewControllers(
        const QList<VKTAgreementItemViewController *> &children) override;
    QList<Platform::ManagedObject *>
    validItemsForDropInItems(const QList<Platform::ManagedObject *> &entities) const override;
    bool
    performDragOperationWithItemsForDrop(const QList<Platform::ManagedObject *> &items) override;

protected:
    void loadView() override;
    Platform::View *makeRootView() override;
    // The chips, then the add button, flow in the users view.
    void layOutStack() override;

private:
    quint64 m_observer = 0;
    std::map<Platform::ObjectID, VKTAgreementUserViewController *> m_chipsByUserID;
    QPointer<VKTAgreementUsersView> m_usersView;
    QPointer<VKTAgreementEntityDraggingDestinationView> m_dropView;
};
