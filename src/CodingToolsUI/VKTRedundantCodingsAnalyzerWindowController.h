#pragma once

#include "CodingToolsUI/VKTRedundantCodingsTableAreaDelegate.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class VKTAreaHost;
class VKTBoxArea;
class VKTComputationCustomQueryTerm;
class VKTEntityPreviewArea;
class VKTRedundantCodingsActionArea;
class VKTRedundantCodingsTableArea;
class VKTSplitArea;
class VKTTag;

namespace Platform {
class Alert;
class Menu;
} // namespace Platform

/*!
    \brief The project's redundant-codings window: the codes with redundant codings (one code
    applied to two overlapping quotations of one document), the pairs of the chosen code, the
    two quotations of the chosen pair side by side, and three repairs: unlink the code from the
    left or the right quotation, or merge the two.

    Both lists follow the project's global filters (each with its own filter editor; two enabled
    quotation filters keep the pairs whose both quotations pass both). The pairs come from the
    context's redundant-codings map, which reads the stored state: every repair checks the pair
    again in the context as it is (both quotations there, still overlapping, still coded with the
    code) and beeps, changing nothing, when it is gone. Merge goes into the left quotation when
    the right one is simple (at most one coding, no other links), into the right when the left
    one is, and asks "Complex Quotations" otherwise.

    Commands "removeLeftCoding:", "removeRightCoding:", "mergeQuotations:" (enabled while a pair
    is selected). Saved state: "Frame", "Pinned", "AreaHost"; the project saves it as
    "RedundantCodingsAnalyzerWindowController".

    \note Main thread only.
*/
class VKTRedundantCodingsAnalyzerWindowController
    : public VKTWindowController,
      public VKTPinnableWindowDelegate,
      public VKTConcreteEntityFilterEditorAreaDelegate,
      public VKTEntitiesAreaDelegate,
      public VKTRedundantCodingsTableAreaDelegate,
      public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTRedundantCodingsAnalyzerWindowController(QObject *parent = nullptr);
    ~VKTRedundantCodingsAnalyzerWindowController() override;

    // Registers the kind "VKTRedundantCodingsAnalyzerWindowController". Once.
    static void install();

    // After the window loaded.
    VKTEntitiesArea *tagsArea() const;
    VKTRedundantCodingsTableArea *redundantCodingsArea() const;
    VKTRedundantCodingsActionArea *actionArea() const;
    VKTEntityPreviewArea *leftQuotationPreviewArea() const;
    VKTEntityPreviewArea *rightQuotationPreviewArea() const;
    VKTConcreteEntityFilterEditorArea *tagGlobalFilterEditorArea() const;
    VKTConcreteEntityFilterEditorArea *quotationGlobalFilterEditorArea() const;
    VKTAreaHost *areaHost() const;

    VKTTag *selectedTag() const { return m_selectedTag; }
    // Chooses the code whose pairs are listed (as a selection in the code list does).
    void setSelectedTag(VKTTag *tag);
    const std::optional<VKTRedundantCoding> &selectedRedundantCoding() const
    {
        return m_selectedRedundantCoding;
    }
    const QList<VKTConcreteEntityFilterPointer> &tagConcreteEntityFilters() const
    {
        return m_tagFilters;
    }
    const QList<VKTConcreteEntityFilterPointer> &quotationConcreteEntityFilters() const
    {
        return m_quotationFilters;
    }
    // The alert of a merge of two complex quotations while it is up; null otherwise.
    Platform::Alert *complexQuotationsAlert() const { return m_alert.get(); }

    // Commands.
    void removeLeftCoding(QObject *sender);
    void removeRightCoding(QObject *sender);
    void mergeQuotations(QObject *sender);

    void updateRedundantCodings();
    // The code list's filter: the codes that have pairs.
    void updateTagsFilter();
    void updateConcreteEntityFilters();
    void updateQueries();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;

    // VKTRedundantCodingsTableAreaDelegate
    void
    redundantCodingsTableAreaDidSelectRedundantCoding(VKTRedundantCodingsTableArea *area,
                                                      const VKTRedundantCoding *coding) override;
    void redundantCodingsTableAreaDidDoubleClickRedundantCoding(
        VKTRedundantCodingsTableArea *area, const VKTRedundantCoding &coding) override;
    void redundantCodingsTableAreaShouldOpenQuotation(VKTRedundantCodingsTableArea *area,
                                                      VKTQuotation *quotation) override;
    // VKTEntitiesAreaDelegate
    void didChangeSelectedEntities(VKTEntitiesArea *area,
                                   const QList<VKTEntity *> &selectedEntities) override;
    // VKTConcreteEntityFilterEditorAreaDelegate
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    void buildAreas();
    void observe();
    void removeCoding(bool left, QObject *sender);
    // The selected pair when it still is one of the selected code now; else a beep and none.
    std::optional<VKTRedundantCoding> currentPair();
    void mergeQuotation(VKTQuotation *absorbed, VKTQuotation *kept, QObject *sender);
    void openQuotation(VKTQuotation *quotation);
    void updateMinimumSize();
    void fillContextMenu(Platform::Menu &menu);

    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTSplitArea> m_previewArea;
    QPointer<VKTBoxArea> m_tagsBoxArea;
    QPointer<VKTBoxArea> m_quotationsBoxArea;
    QPointer<VKTSplitArea> m_tagsSplit;
    QPointer<VKTSplitArea> m_quotationsSplit;
    QPointer<VKTConcreteEntityFilterEditorArea> m_tagFilterEditor;
    QPointer<VKTConcreteEntityFilterEditorArea> m_quotationFilterEditor;
    QPointer<VKTEntitiesArea> m_tagsArea;
    QPointer<VKTRedundantCodingsTableArea> m_redundantCodingsArea;
    QPointer<VKTRedundantCodingsActionArea> m_actionArea;
    QPointer<VKTEntityPreviewArea> m_leftPreview;
    QPointer<VKTEntityPreviewArea> m_rightPreview;
    Platform::Menu *m_tagsMenu = nullptr;
    QList<VKTConcreteEntityFilterPointer> m_tagFilters;
    QList<VKTConcreteEntityFilterPointer> m_quotationFilters;
    VKTTag *m_selectedTag = nullptr;
    std::optional<VKTRedundantCoding> m_selectedRedundantCoding;
    std::shared_ptr<VKTEphemeralQueryTerm> m_quotationQueryTerm;
    // The codes with pairs, computed by the query pass from the map it builds anyway.
    std::shared_ptr<VKTComputationCustomQueryTerm> m_tagsWithPairsTerm;
    std::unique_ptr<Platform::Alert> m_alert;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
};
