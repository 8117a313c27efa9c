#pragma once

#include "Areas/VKTArea.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>

#include <memory>

class QScrollArea;
class VKTAgreementDocumentViewController;
class VKTAgreementDocumentsViewController;
class VKTAgreementSession;
class VKTAgreementUsersViewController;
class VKTRespondingStackView;

/*!
    \brief The left side of the agreement window: one vertically scrolling column (no horizontal
    scrolling) holding the coders column on top of the documents column, on grey 0.85 with 20
    points around them; the stack is never smaller than the visible area.

    One selection over both columns: a click on any item deselects every other item of both
    columns (the columns themselves are no items of it).

    \note Main thread only. The session outlives the area (the window holds both).
*/
class VKTAgreementArea : public VKTArea
{
    Q_OBJECT

public:
    explicit VKTAgreementArea(VKTAgreementSession *session, QObject *parent = nullptr);
    ~VKTAgreementArea() override;

    VKTAgreementSession *session() const;
    VKTAgreementUsersViewController *usersViewController() const;
    VKTAgreementDocumentsViewController *documentsViewController() const;
    VKTRespondingStackView *stackView() const;
    QScrollArea *scrollView() const;
    // The document items in the documents column's order ("All Documents" first when shown).
    QList<VKTAgreementDocumentViewController *> documentViewControllers() const;

    // Whether the coefficient choice and the export of results may act now: not while a continua
    // run is pending, since the coefficients shown then would belong to continua that are about
    // to be replaced (a choice made meanwhile waits in the session).
    bool areResultCommandsAvailable() const;

protected:
    void loadView() override;
    void viewDidUninstall() override;

private:
    void addUsersView();
    void addDocumentsView();
    void deselectItemsOtherThan(const void *item);

    VKTAgreementSession *m_session;
    std::weak_ptr<void> m_sessionLifetime;
    QPointer<VKTAgreementUsersViewController> m_users;
    QPointer<VKTAgreementDocumentsViewController> m_documents;
    QPointer<VKTRespondingStackView> m_stack;
    QPointer<QScrollArea> m_scroll;
    Platform::NotificationCenter::ObserverToken m_selectionObserver = 0;
};
