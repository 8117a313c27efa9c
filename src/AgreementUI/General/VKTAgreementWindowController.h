#pragma once

#include "AgreementUI/General/VKTAgreementArea.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EditorsUI/VKTCommentEditorArea.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <memory>

class VKTAgreementItemViewController;
class VKTAgreementSession;

namespace Platform {
class Toolbar;
class UserInterfaceItem;
} // namespace Platform

/*!
    \brief The project's intercoder agreement window: the agreement area (the coders and documents
    columns) at the left under the toolbar; at the right, stacked, the list of the
    quotations the current selection concerns and the comment editor of the quotation chosen in
    it. A grey cover with the run's title and progress lies over the content while the session
    computes and takes every click and key.

    The quotation list follows the selection of the columns: nothing (or the item over all
    documents) lists the quotations of the current documents, a document item those of its
    document, a domain item those of its document (or of all current documents) carrying one of
    the domain's codes, a code item those carrying the code, a coder item every quotation. Only
    quotations of text, PDF text and time positions are listed. A quotation chosen on a coder's
    strip becomes the list's selection; the list's selection is the comment editor's entity. A
    change of the current documents lists the current documents' quotations again.

    Commands: the four coefficients ("calculatePercentAgreement:", "calculateHolstiIndex:",
    "calculateKrippendorff_c_alpha_binary:", "calculateKrippendorff_Cu_alpha_cu_alpha:"),
    "coefficientGroupDummyAction:" (always disabled), "toggleDocumentDetails:" (two or more
    documents; its button reads "Hide Document Details" while every document item is expanded),
    "exportAgreementResults:", "toggleQuotations:" and "toggleLeftArea:". The coefficients and
    the export are enabled while the session can calculate and no continua run is pending.

    Saved state: "Frame" (always; the zero rectangle without a window), "Session" and, when the
    host has one, "AreaHost"; the project saves it as "AgreementWindowController". Closing
    cancels the session's run and lets the session and the areas go.

    \note Main thread only.
*/
class VKTAgreementWindowController : public VKTWindowController,
                                     public VKTAreaHostDelegate,
                                     public VKTPreviewableEntitiesAreaDelegate,
                                     public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTAgreementWindowController(std::unique_ptr<VKTAgreementSession> session,
                                          QObject *parent = nullptr);
    ~VKTAgreementWindowController() override;

    // Registers the kind "VKTAgreementWindowController": a window with a new session of the
    // project on the project's background worker.
    static void install();
    static void uninstall();

    // Null once the window has closed.
    VKTAgreementSession *session() const { return m_session.get(); }
    // Null once the quotation was deleted.
    VKTQuotation *selectedQuotation() const;
    // After the window loaded; null once it closed.
    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *rightArea() const { return m_rightArea; }
    VKTAgreementArea *agreementArea() const { return m_agreementArea; }
    VKTPreviewableEntitiesArea *quotationsArea() const { return m_quotationsArea; }
    VKTCommentEditorArea *commentEditorArea() const { return m_commentEditorArea; }
    VKTPlaceholderView *placeholderView() const { return m_placeholderView; }
    Platform::Toolbar *toolbar() const { return m_toolbar.get(); }

    // The quotation list's fetch predicates.
    Platform::Predicate quotationsAreaFetchPredicateForCurrentDocuments() const;
    // Null: the list is not restricted (a coder's item).
    Platform::Predicate
    quotationsAreaFetchPredicateForSelectedItemViewController(VKTAgreementItemViewController *item,
                                                              bool hasSelectedObject) const;
    // Whether \a quotation is one the list shows (a text, PDF text or time position).
    static bool isQuotationSuitableForAgreement(const VKTQuotation *quotation);

    void updateMinimumSize();

    // --- Commands ---
    void calculateCoefficients(quint64 type);
    void toggleDocumentDetails();
    void toggleQuotations();
    void exportAgreementResults(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Delegates ---
    void didChangeSelectedEntities(VKTPreviewableEntitiesArea *area,
                                   const QList<VKTEntity *> &entities) override;
    void didChooseEntities(VKTPreviewableEntitiesArea *area,
                           const QList<VKTEntity *> &entities) override;
    void didCollapseArea(VKTAreaHost *host, VKTArea *area) override { }
    void didUncollapseArea(VKTAreaHost *host, VKTArea *area) override { }
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void windowWillClose(Platform::Window *window) override;

    void markRestorableStateInvalid();
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    void loadAgreementArea();
    void loadQuotationsArea();
    void loadCommentArea();
    void installPlaceholderView();
    void observe();
    void selectedItemDidChange(const Platform::Notification &notification);
    void selectedQuotationDidChange(const Platform::Notification &notification);
    void sessionDidChange(const QString &keyPath);
    void showSelectedQuotation(VKTQuotation *quotation);
    VKTAgreementItemViewController *itemOfArea(const void *object) const;
    void tearDown();

    std::unique_ptr<VKTAgreementSession> m_session;
    Platform::WeakRef<VKTQuotation> m_selectedQuotation;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_rootArea;
    QPointer<VKTSplitArea> m_rightArea;
    QPointer<VKTAgreementArea> m_agreementArea;
    QPointer<VKTPreviewableEntitiesArea> m_quotationsArea;
    QPointer<VKTCommentEditorArea> m_commentEditorArea;
    QPointer<QWidget> m_contentView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    std::unique_ptr<Platform::Toolbar> m_toolbar;
    Platform::NotificationCenter::ObserverToken m_itemObserver = 0;
    Platform::NotificationCenter::ObserverToken m_quotationObserver = 0;
    quint64 m_sessionObserver = 0;
};
