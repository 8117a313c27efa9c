/*
 * Keeps a flow of coder chips in step with the session's list of coders. Changes run in a circle:
 * drops and deletions only call the session, and the chips follow when the session reports
 * VKTAgreementSessionCurrentUsersKeyPath to the observers registered in the constructors. On that
 * report the column updates its set of chips, while each chip refreshes its own name and icon.
 * Without a session both controllers can still be built, but they register no observer and the
 * column makes no chips.
 */
#include "AgreementUI/Users/VKTAgreementUsersViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"
#include "AgreementUI/General/VKTAgreementEntityDraggingDestinationView.h"
#include "AgreementUI/General/VKTSelectableBackgroundView.h"
#include "AgreementUI/Users/VKTAgreementUsersView.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Application.h"
#include "Presentation/VKTUser+VKTView.h"

#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

VKTAgreementUserViewController::VKTAgreementUserViewController(VKTUser *user,
                                                               VKTAgreementSession *session,
                                                               QObject *parent)
    : VKTAgreementItemViewController(session, parent)
    , m_user(user)
{
    // The variant holds the pointer as Platform::Object *, so a reader has to ask for that type
    // and not for VKTUser *. It is set before the session check, so a chip without a session has
    // it too.
    setRepresentedObject(QVariant::fromValue<Platform::Object *>(user));
    if (!session)
        return;
    // Colours follow the coders' positions: a change of the coders may recolour this one.
    QPointer<VKTAgreementUserViewController> weak(this);
    // The lambda holds a QPointer, so a report that comes after the chip is destroyed does
    // nothing. The token is kept for the destructor; it stays 0 when there was no session, and
    // then nothing is removed.
    m_observer = session->addObserver([weak](const QString &keyPath) {
        if (weak && keyPath == VKTAgreementSessionCurrentUsersKeyPath)
            weak->updateNameAndIcon();
    });
}

VKTAgreementUserViewController::~VKTAgreementUserViewController()
{
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

// Builds the icon anew at each call and asks the session for the colour each time, so calling it
// again is enough to pick up a new colour. A user that has gone or is deleted gives a null icon;
// without a session the silhouette is black.
QIcon VKTAgreementUserViewController::iconImage() const
{
    VKTUser *user = m_user.get();
    if (!user || user->isDeleted())
        return {};
    // The tint below depends on the alpha channel, so the image is brought to a format that has
    // one before the painter opens it.
    QImage image = VKTUserView::iconImage(*user)
                       .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QColor color
        = session() ? session()->colorForUserID(user->objectID()) : QColor(Qt::black);
    QPainter painter(&image);
    // The silhouette takes the colour; its transparent parts stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // SourceAtop keeps the alpha of the image: an edge pixel with alpha 128 takes the new colour
    // but stays at 128, so smoothed edges survive.
    painter.fillRect(image.rect(), color);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

void VKTAgreementUserViewController::loadView()
{
    VKTAgreementItemViewController::loadView();
    backgroundView()->setColor(VKTInterfaceColor::calibratedWhite_0_9_alpha_1_0());
    // A chip is its line alone.
    stackView()->hide();
}

VKTAgreementUsersViewController::VKTAgreementUsersViewController(VKTAgreementSession *session,
                                                                 QObject *parent)
    : VKTAgreementItemViewController(session, parent)
{
    if (!session)
        return;
    // Reports may come before the view is loaded; updateUserViewControllers() then returns early,
    // and loadView() catches up.
    QPointer<VKTAgreementUsersViewController> weak(this);
    m_observer = session->addObserver([weak](const QString &keyPath) {
        if (weak && keyPath == VKTAgreementSessionCurrentUsersKeyPath)
            weak->updateUserViewControllers();
    });
}

VKTAgreementUsersViewController::~VKTAgreementUsersViewController()
{
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

VKTAgreementUsersView *VKTAgreementUsersViewController::usersView() const
{
    return m_usersView;
}

VKTAgreementEntityDraggingDestinationView *
VKTAgreementUsersViewController::draggingDestinationView() const
{
    return m_dropView;
}

Platform::View *VKTAgreementUsersViewController::makeRootView()
{
    m_dropView = new VKTAgreementEntityDraggingDestinationView;
    m_dropView->setObjectName(u"usersDropView"_s);
    m_dropView->setDraggingDelegate(this);
    m_dropView->setColor(Qt::transparent);
    return m_dropView;
}

void VKTAgreementUsersViewController::loadView()
{
    VKTAgreementItemViewController::loadView();
    // The column has no line of its own; its chips flow in the users view inside the stack.
    backgroundView()->hide();
    stackView()->layout()->setContentsMargins(0, 0, 0, 0);
    // Created before the add button and the chips are set up, because layOutStack() does nothing
    // while m_usersView is null. The cast on the next line is unchecked and relies on the stack's
    // layout being a QBoxLayout.
    m_usersView = new VKTAgreementUsersView(stackView());
    static_cast<QBoxLayout *>(stackView()->layout())->addWidget(m_usersView);
    setAuxiliaryViewController(new VKTAgreementAddUsersViewController(session(), this));
    updateUserViewControllers();
}

// Hands over the whole order at each call, chips first and the add button last, and setViews()
// hides whatever is no longer in it.
void VKTAgreementUsersViewController::layOutStack()
{
    if (!m_usersView)
        return;
    QList<QWidget *> views;
    for (VKTAgreementItemViewController *child : itemViewControllers())
        views.append(child->view());
    if (auxiliaryViewController())
        views.append(auxiliaryViewController()->view());
    // A chip is shown once it is in the flow: a new chip has no parent yet, and showing it first
    // made it a window of its own, which kept its place in the flow but was not drawn there.
    m_usersView->setViews(views);
    // Has to follow setViews(), which shows every view it adds and would undo a visibility chosen
    // earlier.
    for (VKTAgreementItemViewController *child : itemViewControllers())
        updateVisibility(child->view());
}

void VKTAgreementUsersViewController::updateUserViewControllers()
{
    VKTAgreementSession *current = session();
    if (!current || !isViewLoaded())
        return;
    // Chips are kept by the user's object ID, not by pointer. The two functions tell the shared
    // update how to get that key from a coder and how to make a chip for one.
    updateItemViewControllers(
        m_chipsByUserID, current->currentUsers(), [](VKTUser *user) { return user->objectID(); },
        [current](VKTUser *user) { return new VKTAgreementUserViewController(user, current); });
}

// Does not touch the chips: they follow from the session's report. Children that are not chips,
// and chips whose user has gone, are passed over, so three children with one user gone remove two
// coders. If no user is left, or there is no session, it beeps.
void VKTAgreementUsersViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &children)
{
    QList<VKTUser *> users;
    for (VKTAgreementItemViewController *child : children)
        if (auto *chip = qobject_cast<VKTAgreementUserViewController *>(child))
            if (VKTUser *user = chip->user())
                users.append(user);
    if (session() && !users.isEmpty())
        session()->removeUsers(users);
    else
        Platform::Application::shared().beep();
}

QList<Platform::ManagedObject *> VKTAgreementUsersViewController::validItemsForDropInItems(
    const QList<Platform::ManagedObject *> &entities) const
{
    VKTAgreementSession *current = session();
    if (!current)
        return {};
    // Offers only users from remainingUsers(), which is what keeps present coders out of a drop.
    const QList<VKTUser *> users = entitiesForDrop(entities, current->remainingUsers());
    // A QList of VKTUser * does not convert to a QList of its base pointers, so the list is copied
    // element by element.
    return QList<Platform::ManagedObject *>(users.begin(), users.end());
}

bool VKTAgreementUsersViewController::performDragOperationWithItemsForDrop(
    const QList<Platform::ManagedObject *> &items)
{
    VKTAgreementSession *current = session();
    if (!current)
        return false;
    // Only the type is checked here; the comparison with the remaining users is made in
    // validItemsForDropInItems(). The order of the items is kept.
    QList<VKTUser *> users;
    for (Platform::ManagedObject *item : items)
        if (auto *user = dynamic_cast<VKTUser *>(item))
            users.append(user);
    // Returning false reports the drop as not performed, and the session is not called with an
    // empty list.
    if (users.isEmpty())
        return false;
    current->addUsers(users);
    return true;
}
