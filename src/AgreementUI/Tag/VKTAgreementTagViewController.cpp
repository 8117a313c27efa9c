/*
 * Shows one code with a row for each coder, and keeps the rows in step with the session's continua
 * result. A new result reaches updateObserverResultsViewControllers() through the session
 * observer; it looks up the continuum of this domain and document, walks the current users and
 * reuses the rows it can. m_rowsByObserverData carries the rows from one update to the next, and
 * its raw pointer keys stay valid because each row holds the data it is filed under.
 */
#include "AgreementUI/Tag/VKTAgreementTagViewController.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/General/VKTSelectableBackgroundView.h"
#include "AgreementUI/Tag/VKTAgreementObserverResultsViewController.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Presentation/VKTTag+VKTView.h"

#include <QPixmap>

#include <algorithm>

VKTAgreementTagViewController::VKTAgreementTagViewController(VKTAgreementSession *session,
                                                             VKTTag *tag,
                                                             VKTSemanticDomainPointer domain,
                                                             const QString &documentIdentifier,
                                                             QObject *parent)
    : VKTAgreementItemViewController(session, parent)
    , m_tag(tag)
    , m_domain(std::move(domain))
    , m_documentIdentifier(documentIdentifier)
{
    setRepresentedObject(QVariant::fromValue<Platform::Object *>(tag));
    if (!session)
        return;
    QPointer<VKTAgreementTagViewController> weak(this);
    m_observer = session->addObserver([weak](const QString &keyPath) {
        if (weak && keyPath == VKTAgreementSessionContinuaResultKeyPath)
            weak->updateObserverResultsViewControllers();
    });
}

VKTAgreementTagViewController::~VKTAgreementTagViewController()
{
    // session() is asked again because it may be null by now, and then there is nothing to
    // deregister from.
    if (session() && m_observer)
        session()->removeObserver(m_observer);
}

QIcon VKTAgreementTagViewController::iconImage() const
{
    // The code is held weakly and may be gone or marked deleted; both cases give an empty icon.
    VKTTag *tag = m_tag.get();
    return tag && !tag->isDeleted() ? QIcon(QPixmap::fromImage(VKTTagView::iconImage(*tag)))
                                    : QIcon();
}

Platform::View *VKTAgreementTagViewController::makeRootView()
{
    // The code and its rows on one white ground inside the domain's grey.
    auto *root = new VKTSelectableBackgroundView;
    root->setColor(VKTInterfaceColor::calibratedWhite_1_0_alpha_1_0());
    return root;
}

void VKTAgreementTagViewController::loadView()
{
    VKTAgreementItemViewController::loadView();
    backgroundView()->setColor(VKTInterfaceColor::calibratedWhite_1_0_alpha_1_0());
    // A result may have arrived before the view was loaded, and the observer announces only later
    // ones.
    updateObserverResultsViewControllers();
}

void VKTAgreementTagViewController::updateObserverResultsViewControllers()
{
    VKTAgreementSession *current = session();
    VKTTag *tag = m_tag.get();
    const VKTAgreementSessionContinuaResultPointer result
        = current ? current->continuaResult() : nullptr;
    // A missing session, result or domain all end in a null continuum. The row list then stays
    // empty and the clean-up at the end removes the old rows.
    const VKTUnitizedContinuumPointer continuum
        = result && m_domain ? result->value(*m_domain, m_documentIdentifier) : nullptr;
    QList<VKTAgreementItemViewController *> rows;
    std::map<const VKTUnitizedContinuumObserverData *, VKTAgreementObserverResultsViewController *>
        kept;
    if (continuum && tag) {
        // The order of the session's current users becomes the order of the rows.
        for (VKTUser *user : current->currentUsers()) {
            VKTUnitizedContinuumObserverDataPointer data
                = continuum->observerDataForUserID(user->objectID());
            if (!data)
                continue;
            VKTAgreementObserverResultsViewController *row = nullptr;
            // The same data object as before: its row already shows the right thing and is taken
            // unchanged.
            if (auto found = m_rowsByObserverData.find(data.get());
                found != m_rowsByObserverData.end())
                row = found->second;
            // The coder's row of an older continuum shows the new one: its views stay, and no
            // row is shown anew (each shown row lays out the window above it).
            if (!row) {
                // Matches by user ID and passes over rows already taken in this round. Say a
                // coder's row is filed under data P and the new result brings Q: the row is found
                // under P, given Q and filed under Q in kept.
                const auto older = std::find_if(m_rowsByObserverData.begin(),
                                                m_rowsByObserverData.end(), [&](const auto &entry) {
                                                    return entry.second->observerData()->userID()
                                                        == data->userID()
                                                        && !kept.count(entry.first);
                                                });
                if (older != m_rowsByObserverData.end()) {
                    row = older->second;
                    // Taken out before the row changes its data. Left in the map, the old key
                    // would be missing from kept and the clean-up below would delete a row still
                    // in use.
                    m_rowsByObserverData.erase(older);
                    row->setObserverData(data);
                }
            }
            if (!row)
                row = VKTAgreementObserverResultsViewController::make(current, data, tag);
            if (!row)
                continue;
            rows.append(row);
            kept.emplace(data.get(), row);
        }
    }
    // A result that kept this code's continuum keeps its rows: nothing to lay out again.
    if (rows != itemViewControllers())
        setItemViewControllers(rows);
    // Rows of data no longer shown go with their strips.
    for (const auto &[data, row] : m_rowsByObserverData)
        if (!kept.count(data)) {
            // Only a view that was loaded has to go. deleteLater() leaves the deletion to the
            // event loop, so events still being handled do not meet a destroyed object.
            if (row->isViewLoaded())
                row->view()->deleteLater();
            row->deleteLater();
        }
    // Replaced last, because the clean-up compares the old map with kept.
    m_rowsByObserverData = std::move(kept);
}

void VKTAgreementTagViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &)
{
    // The rows stand for no model: a Delete among them removes nothing.
    Platform::Application::shared().beep();
}
