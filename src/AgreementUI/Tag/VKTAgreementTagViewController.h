#pragma once

#include "Agreement/VKTSemanticDomain.h"
#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "Platform/Foundation/WeakRef.h"

#include <map>

class VKTAgreementObserverResultsViewController;
class VKTUnitizedContinuumObserverData;

/*!
    \brief A code of a semantic domain inside one document item: the code's icon and name, and
    under it one row per coder of the session with that coder's strip and statistics for the
    code in the item's document (or over all documents).

    The rows follow the session's continua: each new result rebuilds them, keeping the row of
    an observer data that is still shown. A coder without data in the result gets no row, and
    before the first continua there are none. Deleting the item (its parent, the domain item,
    removes the code from the domain) is the only removal: the rows stand for no model, so a
    Delete among them beeps.

    \note Main thread only.
*/
class VKTAgreementTagViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    VKTAgreementTagViewController(VKTAgreementSession *session, VKTTag *tag,
                                  VKTSemanticDomainPointer domain,
                                  const QString &documentIdentifier, QObject *parent = nullptr);
    ~VKTAgreementTagViewController() override;

    VKTTag *tag() const { return m_tag.get(); }
    const VKTSemanticDomainPointer &semanticDomain() const { return m_domain; }
    const QString &documentIdentifier() const { return m_documentIdentifier; }
    QIcon iconImage() const override;

    void updateObserverResultsViewControllers();
    void removeModelsForItemViewControllers(
        const QList<VKTAgreementItemViewController *> &children) override;

protected:
    void loadView() override;
    Platform::View *makeRootView() override;

private:
    Platform::WeakRef<VKTTag> m_tag;
    VKTSemanticDomainPointer m_domain;
    QString m_documentIdentifier;
    quint64 m_observer = 0;
    // The rows by the observer data they show (the rows hold their data).
    std::map<const VKTUnitizedContinuumObserverData *, VKTAgreementObserverResultsViewController *>
        m_rowsByObserverData;
};
