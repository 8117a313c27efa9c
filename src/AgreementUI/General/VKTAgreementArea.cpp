/*
 * Builds the scrolling column of coders and documents and keeps one selection across both.
 * loadView() first puts the scroll view and its stack together, then adds the two column
 * controllers, then starts to listen for the selection notice. A click on an item posts that
 * notice with the item as its object, and deselectItemsOtherThan() clears the rest. The code here
 * reaches the session through session(), which gives null once the session's lifetime token has
 * expired.
 */
#include "AgreementUI/General/VKTAgreementArea.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/Documents/VKTAgreementDocumentsViewController.h"
#include "AgreementUI/General/VKTCoveringProgressViewController.h"
#include "AgreementUI/General/VKTPassthroughFilter.h"
#include "AgreementUI/Users/VKTAgreementUsersViewController.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"

#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// 310 points for the bar and 32 on each side make 374, so a width of 390 leaves 16 for the scroll
// bar. The lifetime token is taken along with the raw pointer, because the pointer alone can't
// tell whether the session still exists.
VKTAgreementArea::VKTAgreementArea(VKTAgreementSession *session, QObject *parent)
    : VKTArea(QString(), parent)
    , m_session(session)
    , m_sessionLifetime(session ? session->lifetime() : std::weak_ptr<void>())
{
    // Wide enough for a document item's add-domain bar (about 310 points) inside the stack's
    // and the item's insets (about 32 points a side) beside a vertical scroll bar: a narrower
    // area clipped the bar's buttons.
    setMinSize(QSizeF(390, 200));
    setCollapsible(false);
}

VKTAgreementArea::~VKTAgreementArea()
{
    if (m_selectionObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_selectionObserver);
}

// A null session leaves the token empty, which counts as expired, so both cases give null and
// callers have one check to make.
VKTAgreementSession *VKTAgreementArea::session() const
{
    return m_sessionLifetime.expired() ? nullptr : m_session;
}

// Null until loadView() has made the column, as with the other view getters; the QPointer also
// falls back to null when the controller is destroyed.
VKTAgreementUsersViewController *VKTAgreementArea::usersViewController() const
{
    return m_users;
}

VKTAgreementDocumentsViewController *VKTAgreementArea::documentsViewController() const
{
    return m_documents;
}

VKTRespondingStackView *VKTAgreementArea::stackView() const
{
    return m_stack;
}

QScrollArea *VKTAgreementArea::scrollView() const
{
    return m_scroll;
}

QList<VKTAgreementDocumentViewController *> VKTAgreementArea::documentViewControllers() const
{
    return m_documents ? m_documents->documentViewControllers()
                       : QList<VKTAgreementDocumentViewController *>();
}

bool VKTAgreementArea::areResultCommandsAvailable() const
{
    VKTAgreementSession *current = session();
    return current && !current->isContinuaRunPending();
}

void VKTAgreementArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(root);
    m_scroll->setObjectName(u"agreementScrollView"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The stack takes the visible width and at least the visible height; it grows downwards
    // when the columns need more room, and the content starts at the top.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = m_scroll->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::calibratedWhite_0_85_alpha_1_0());
    m_scroll->setPalette(palette);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(palette);
    rootLayout->addWidget(m_scroll);

    m_stack = new VKTRespondingStackView;
    m_stack->setObjectName(u"agreementStackView"_s);
    VKTPassthroughFilter::initialize();
    m_stack->setProperty("backgroundFilter",
                         VKTPassthroughFilter::filterWithName(VKTPassthroughFilter::Name)
                             ? VKTPassthroughFilter::Name
                             : QString());
    auto *stackLayout = new QVBoxLayout(m_stack);
    // With these insets a visible width of 390 leaves 350 for the columns.
    stackLayout->setContentsMargins(20, 20, 20, 20);
    stackLayout->setSpacing(8);
    stackLayout->setAlignment(Qt::AlignTop);
    // The stack has its layout by now, which QScrollArea needs before it takes a widget over. From
    // here on the scroll view owns the stack.
    m_scroll->setWidget(m_stack);
    setView(root);

    // Both calls need the stack's layout, and their order is the order of the columns from top to
    // bottom.
    addUsersView();
    addDocumentsView();
    QPointer<VKTAgreementArea> weak(this);
    m_selectionObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTAgreementWindowSelectedItemDidChangeNotification, nullptr,
        [weak](const Platform::Notification &notice) {
            if (weak)
                weak->deselectItemsOtherThan(notice.object);
        });
}

void VKTAgreementArea::addUsersView()
{
    m_users = new VKTAgreementUsersViewController(session(), this);
    static_cast<QVBoxLayout *>(m_stack->layout())->addWidget(m_users->view());
}

void VKTAgreementArea::addDocumentsView()
{
    // Below the coders, taking the stack's width and reaching down to its bottom inset.
    m_documents = new VKTAgreementDocumentsViewController(session(), this);
    // The stretch of 1 gives this column all the height left over, as the coders are added with
    // none. In a visible height of 600 with a coders column of 100, the insets take 40 and the
    // spacing 8, so 452 remain.
    static_cast<QVBoxLayout *>(m_stack->layout())->addWidget(m_documents->view(), 1);
}

void VKTAgreementArea::deselectItemsOtherThan(const void *item)
{
    // The walk starts at the columns' children, so when a column itself posts the notice no item
    // matches and every selectable item is deselected.
    QList<VKTAgreementItemViewController *> items;
    for (VKTAgreementItemViewController *column :
         { static_cast<VKTAgreementItemViewController *>(m_users.data()),
           static_cast<VKTAgreementItemViewController *>(m_documents.data()) })
        if (column)
            for (VKTAgreementItemViewController *child : column->itemViewControllers())
                items.append(child->recursiveItemViewControllers());
    for (VKTAgreementItemViewController *other : std::as_const(items))
        if (other != item)
            other->setSelected(false);
}

void VKTAgreementArea::viewDidUninstall()
{
    VKTArea::viewDidUninstall();
    if (m_selectionObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_selectionObserver);
    // A zero token tells the destructor that the observer is gone already, so it isn't removed
    // twice.
    m_selectionObserver = 0;
}
