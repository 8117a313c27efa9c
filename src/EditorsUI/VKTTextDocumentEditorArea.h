#pragma once

#include "EditorsUI/VKTDocumentEditorArea.h"
#include "TextViewUI/VKTTextView.h"

#include <QUrl>

#include <functional>

class VKTHTMLLookupTable;

namespace Platform {
class Error;
}

/*!
    \brief The editor of a text document (QHTML2): the text view beside the coding margin.

    make() refuses a document whose main content is not QHTML2 (VKTErrorDomain 141 "Unable to
    open document.") and one without a usable lookup table (VKTTextLookupTableLoader: a stored
    table that does not fit the text is rebuilt only when
    "VKTRecreateMissingTextLookupTablesUserDefaultsKey" is on; the rebuilt table is stored without
    an undo step and autosaved). The first load uses that table; later loads fetch it again.

    A load in progress is isLoadingText(); a failed web load leaves it set, so the blocks given to
    performAfterLoading() wait for a later completed load. A document made by the new-text-document
    command opens in edit mode once, after its first load in an installed editor.

    Restorable state adds "ShowOnlySelectedQuotations" (YES after creation).

    \note Main thread.
*/
class VKTTextDocumentEditorArea : public VKTDocumentEditorArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTextDocumentEditorArea, VKTDocumentEditorArea)

public:
    // Null with the reason in \a error when the document cannot be opened.
    static VKTTextDocumentEditorArea *make(VKTDocument *document,
                                           VKTWindowedProjectController *projectController,
                                           Platform::Error *error);
    ~VKTTextDocumentEditorArea() override;

    VKTTextView *textView() const { return m_textView; }
    std::shared_ptr<VKTHTMLLookupTable> lookupTable() const;

    bool showOnlySelectedQuotations() const { return m_showOnlySelectedQuotations; }
    void setShowOnlySelectedQuotations(bool value);

    bool hasLoadedText() const { return m_loadedText; }
    bool isLoadingText() const { return m_loadingText; }
    // Runs \a block now when no load is in progress, else after the load completes (in order).
    void performAfterLoading(std::function<void()> block);

    void reloadText();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

Q_SIGNALS:
    void textDidLoad();

protected:
    void loadView() override;
    void viewDidInstall() override;
    Platform::View *loadDocumentViewForScreenWithFrame(const Platform::Rect &frame) override;

private:
    VKTTextDocumentEditorArea(VKTDocument *document,
                              VKTWindowedProjectController *projectController);
    void postProcessLoad();
    void performDeferredBlocksAfterLoading();
    void switchToEditModeIfNew();

    QPointer<VKTTextView> m_textView;
    std::shared_ptr<VKTHTMLLookupTable> m_initialTextLookupTable;
    QUrl m_currentRequest;
    bool m_showOnlySelectedQuotations = true;
    bool m_loadedText = false;
    bool m_loadingText = false;
    QList<std::function<void()>> m_blocksAfterLoading;
};
