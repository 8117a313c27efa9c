#pragma once

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class VKTInspector;
class VKTProjectController;
class WZDelayedInvocation;

/*!
    \brief The inspector column of a window: an area holding an ordered list of panes, of which
    it shows those whose category all inspected objects share, stacked from the top in a
    scrolling column; "No Selection" without objects, "%lu Selected Objects" beyond 30.

    By default the area follows the active selection of its window's first responder
    (VKTSelection); with useActiveSelection() off it shows selection(). While the first responder
    is one of the area's own fields or lists, which present no selection of their own, the area
    keeps following the responder outside it that it followed last (the window when there was
    none), so that editing what it shows does not make it show something else. Nodes stand for
    their represented entity (none without one), duplicates count once, objects keep their source
    order. Updates are coalesced to one per pass of the run loop: pane list changes and changes
    of the project's main context rebuild the category table, selection notices of the window
    recompute the objects, and a pane's VKTInspectorDidResize restacks at once. Nothing is
    observed while the view is out of a window.

    Panes get new objects only when their lists differ, so reselecting the same objects changes
    no frame. A selection that holds deleted or gone objects shows the others; past the 31st
    live object the rest are only counted, their state unread.

    \note Main thread only.
*/
class VKTInspectorArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTInspectorArea, VKTArea)

public:
    // Most objects inspected at once.
    static constexpr qsizetype MaximumInspectedObjects = 30;

    // Hard assertion on a null controller.
    explicit VKTInspectorArea(VKTProjectController *projectController, QObject *parent = nullptr);
    ~VKTInspectorArea() override;

    std::shared_ptr<VKTProjectController> projectController() const;

    QList<VKTInspector *> inspectors() const;
    // The panes in display order; the area owns them.
    void setInspectors(const QList<VKTInspector *> &inspectors);
    const VKTSelectionList &selection() const { return m_selection; }
    void setSelection(const VKTSelectionList &selection);
    bool useActiveSelection() const { return m_useActiveSelection; }
    void setUseActiveSelection(bool use);

    void updateInspectors();
    void updateInspectedObjects();
    void layoutInspectorViews();

    const QHash<QString, QList<VKTInspector *>> &categorizedInspectors() const
    {
        return m_categorizedInspectors;
    }
    // Null while more than 30 objects are selected.
    const std::optional<QSet<QString>> &commonCategories() const { return m_commonCategories; }
    const VKTSelectionList &inspectedObjects() const { return m_inspectedObjects; }

    QScrollArea *scrollView() const { return m_scrollView; }
    WZView *containerView() const { return m_containerView; }
    VKTPlaceholderView *placeholderView() const { return m_placeholderView; }
    // The panes shown, top to bottom.
    QList<VKTInspector *> visibleInspectors() const;

    QString vkt_nameForMetrics() const { return className(); }

    // How often each update ran (tests count coalescing).
    int inspectorUpdateCount() const { return m_inspectorUpdates; }
    int inspectedObjectsUpdateCount() const { return m_inspectedObjectsUpdates; }

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    void scheduleUpdateInspectors();
    void scheduleUpdateInspectedObjects();
    void removeObservations();
    void fitToView();
    VKTSelectionList sourceObjects();
    friend class VKTInspectorAreaView;

    std::weak_ptr<VKTProjectController> m_projectController;
    QList<QPointer<VKTInspector>> m_inspectors;
    VKTSelectionList m_selection;
    bool m_useActiveSelection = true;
    // The first responder outside the area whose selection was shown last; held weakly.
    Platform::Responder *m_followedResponder = nullptr;
    QPointer<QObject> m_followedResponderObject;
    // Whether the window's first responder was inside the area when it last changed.
    bool m_focusInside = false;
    QPointer<QScrollArea> m_scrollView;
    QPointer<WZView> m_containerView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    QHash<QString, QList<VKTInspector *>> m_categorizedInspectors;
    std::optional<QSet<QString>> m_commonCategories;
    VKTSelectionList m_inspectedObjects;
    std::shared_ptr<WZDelayedInvocation> m_updateInspectorsInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updateInspectedObjectsInvocation;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
    bool m_installed = false;
    bool m_updatingInspectors = false;
    bool m_updatingInspectedObjects = false;
    int m_inspectorUpdates = 0;
    int m_inspectedObjectsUpdates = 0;
};
