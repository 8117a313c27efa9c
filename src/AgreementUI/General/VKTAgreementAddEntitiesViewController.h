#pragma once

#include "Agreement/VKTSemanticDomain.h"
#include "AgreementUI/General/VKTAgreementViewController.h"
#include "InterfaceUI/VKTViewController.h"

#include <QList>
#include <QPointer>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class VKTDocument;
class VKTEntity;

namespace Platform {
class Popover;
} // namespace Platform

/*!
    \brief The list an add button opens: the entities that can still be added, by name (or by
    number, with a number column), a search field that narrows it, and a confirm button
    ("Add Entities" unless told otherwise) that hands the selected entities to onChoose.

    Keys: the list takes the focus once it shows, with its first row selected; Down in the search
    field goes to the list the same way; both Find commands go to the search field.

    \note Main thread only. The entities must live while the list shows.
*/
class VKTAgreementEntitySelectionViewController : public VKTViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementEntitySelectionViewController(const QList<VKTEntity *> &entities,
                                                       QObject *parent = nullptr);
    ~VKTAgreementEntitySelectionViewController() override;

    QString buttonTitle;
    bool usesNumberColumn = false;
    // By number instead of by name.
    bool sortsByNumber = false;
    std::function<void(const QList<VKTEntity *> &chosen)> onChoose;

    // The entities shown, in the list's order (the search field narrows them).
    QList<VKTEntity *> shownEntities() const;
    void selectEntities(const QList<VKTEntity *> &entities);
    // The confirm button's action.
    void addEntities();
    // The list takes the focus and selects its first row alone, when it has rows.
    void focusTable();

    QLineEdit *searchField() const;
    QTableWidget *tableView() const;
    QPushButton *confirmButton() const;
    // The size that shows the list's rows whole (up to a dozen, then it scrolls) and its longest
    // name, never narrower than the field and the button need; the popover opens at it.
    QSize fittingSize();

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTable();

    QList<VKTEntity *> m_entities;
    QPointer<QLineEdit> m_search;
    QPointer<QTableWidget> m_table;
    QPointer<QPushButton> m_confirm;
};

/*!
    \brief An add button of the agreement window: enabled while something can still be added,
    it opens the list of those entities in a popover under itself (closed by a click elsewhere,
    adding nothing); confirming adds the chosen ones and closes it. The variants name what is
    listed and how it is added: coders ("Add Users"), documents ("Add Documents", by number)
    and the codes of a domain ("Add Codes").

    \note Main thread only. The session outlives the view.
*/
class VKTAgreementAddEntitiesViewController : public VKTAgreementViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementAddEntitiesViewController(VKTAgreementSession *session,
                                                   QObject *parent = nullptr);
    ~VKTAgreementAddEntitiesViewController() override;

    // What can still be added, read from the session.
    virtual QList<VKTEntity *> collection() const = 0;
    QPushButton *button() const;
    Platform::Popover *popover() const;
    VKTAgreementEntitySelectionViewController *selectionViewController() const;
    void showEntitySelectionView();

protected:
    // The session's key path whose changes change collection().
    virtual QString collectionKeyPathToObserve() const = 0;
    virtual void addEntities(const QList<VKTEntity *> &entities) = 0;
    virtual QString buttonTitle() const { return {}; }
    virtual bool usesNumberColumn() const { return false; }
    void loadView() override;
    // Starts following the session; the variants call it once they can answer.
    void observeSession();

private:
    void updateButton();

    quint64 m_observer = 0;
    QPointer<QPushButton> m_button;
    QPointer<Platform::Popover> m_popover;
    QPointer<VKTAgreementEntitySelectionViewController> m_selection;
};

class VKTAgreementAddUsersViewController : public VKTAgreementAddEntitiesViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementAddUsersViewController(VKTAgreementSession *session,
                                                QObject *parent = nullptr);
    QList<VKTEntity *> collection() const override;

protected:
    QString collectionKeyPathToObserve() const override;
    void addEntities(const QList<VKTEntity *> &entities) override;
    QString buttonTitle() const override;
};

class VKTAgreementAddDocumentsViewController : public VKTAgreementAddEntitiesViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementAddDocumentsViewController(VKTAgreementSession *session,
                                                    QObject *parent = nullptr);
    QList<VKTEntity *> collection() const override;

    // Adds \a documents to \a session; once their lengths are known, the ones that could not be
    // measured (length 0, left out by the session) are named in a modal alert, "Some documents
    // are unplayable and could not be added."
    static void addDocumentsReportingUnplayable(VKTAgreementSession &session,
                                                const QList<VKTDocument *> &documents);

protected:
    QString collectionKeyPathToObserve() const override;
    void addEntities(const QList<VKTEntity *> &entities) override;
    QString buttonTitle() const override;
    bool usesNumberColumn() const override { return true; }
};

// Adds the chosen codes to its own domain (the session's codes in no domain are listed).
class VKTAgreementAddTagsViewController : public VKTAgreementAddEntitiesViewController
{
    Q_OBJECT

public:
    VKTAgreementAddTagsViewController(VKTAgreementSession *session, VKTSemanticDomainPointer domain,
                                      QObject *parent = nullptr);
    const VKTSemanticDomainPointer &domain() const { return m_domain; }
    QList<VKTEntity *> collection() const override;

protected:
    QString collectionKeyPathToObserve() const override;
    void addEntities(const QList<VKTEntity *> &entities) override;
    QString buttonTitle() const override;

private:
    VKTSemanticDomainPointer m_domain;
};
