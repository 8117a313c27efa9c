#pragma once

#include "AgreementUI/General/VKTAgreementItemViewController.h"

#include <QPointer>

#include <map>

class VKTAgreementDocumentViewController;
class VKTAgreementEntityDraggingDestinationView;
class VKTCoveringProgressViewController;
class VKTDocument;

/*!
    \brief The documents column of the agreement area: with two or more documents "All
    Documents" first, then one item per document of the session in its order, and the add
    button last.

    One document shows expanded. When a second one arrives every document item collapses and
    only "All Documents" stays open; back to one document, the remaining item opens again; a
    document arriving while "All Documents" shows arrives collapsed. While the session measures
    documents being added, a progress cover lies over the window's content, following its size.

    Documents dropped on the column join the analysis with the users who coded them and are no
    coders yet (those first, since the session only takes documents a coder has coded); only
    documents of the analysis' kind, or with none yet of the kind of the first the session could
    take, are accepted. Deleting document items takes their documents out of the analysis.

    \note Main thread only.
*/
class VKTAgreementDocumentsViewController : public VKTAgreementItemViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementDocumentsViewController(VKTAgreementSession *session,
                                                 QObject *parent = nullptr);
    ~VKTAgreementDocumentsViewController() override;

    bool isSelectable() const override { return false; }
    bool showsAggregatedDocument() const { return m_showsAggregated; }
    // The document items in list order ("All Documents" first when shown).
    QList<VKTAgreementDocumentViewController *> documentViewControllers() const;
    VKTCoveringProgressViewController *coveringProgressViewController() const;
    VKTAgreementEntityDraggingDestinationView *draggingDestinationView() const;

    void updateDocumentViewControllers();
    void showProgressIfNeeded();
    void hideProgressIfNeeded();

    void removeModelsForItemViewControllers(
        const QList<VKTAgreementItemViewController *> &children) override;
    QList<Platform::ManagedObject *>
    validItemsForDropInItems(const QList<Platform::ManagedObject *> &entities) const override;
    bool
    performDragOperationWithItemsForDrop(const QList<Platform::ManagedObject *> &items) override;

protected:
    void loadView() override;
    Platform::View *makeRootView() override;
    // The items and the add button at the top; the column's free room below them takes drops.
    void layOutStack() override;
    // Keeps the progress cover over the whole content when the window is resized.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A new item for \a document (null: "All Documents"), collapsed while "All Documents" shows.
    VKTAgreementDocumentViewController *makeDocumentViewController(VKTDocument *document);

    quint64 m_observer = 0;
    std::map<QString, VKTAgreementDocumentViewController *> m_itemsByDocument;
    QPointer<VKTCoveringProgressViewController> m_cover;
    QPointer<QWidget> m_coveredView;
    bool m_showsAggregated = false;
    bool m_previousShowsAggregated = false;
    QPointer<VKTAgreementEntityDraggingDestinationView> m_dropView;
};
