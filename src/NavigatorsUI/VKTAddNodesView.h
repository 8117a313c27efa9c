#pragma once

#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Interface/VKTRestorable.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/View.h"

#include <QList>
#include <QPointer>

class QComboBox;
class QLabel;
class VKTAddNodesView;
class VKTAreaHost;
class VKTEntity;
class VKTEntityPreviewArea;
class VKTNetwork;
class VKTProjectController;
class VKTTabArea;
class WZValidatedButton;

// The network editor: it makes the nodes for the entities the user chose.
class VKTAddNodesViewDelegate
{
public:
    virtual ~VKTAddNodesViewDelegate();
    // \a entities is never empty.
    virtual void addNodesViewDidChooseNodesForEntities(VKTAddNodesView *view,
                                                       const QList<VKTEntity *> &entities)
        = 0;
};

/*!
    \brief The network editor's side pane that lists what may still become a node of its
    network: a pop-up chooses the kind (documents, quotations, codes, memos, networks, and groups
    of documents, codes, memos and networks), a compact list of that kind shows only entities
    without a node in this network, narrowed by the enabled global filters, with the filter editor
    above and a preview below (collapsed at first for networks and groups).

    Add, or a double click in the list, hands the list's whole selection to the delegate; Add is
    enabled only while the chosen kind's list has a selection. The view changes nothing itself but
    the project's global filters, when a filter is removed in one of its editors. Saved state:
    the area host's, under "AreaHost".

    \note Main thread only.
*/
class VKTAddNodesView : public Platform::View,
                        public VKTRestorable,
                        public VKTConcreteEntityFilterEditorAreaDelegate,
                        public VKTEntitiesAreaDelegate
{
    Q_OBJECT

public:
    // Hard assertions: \a network and \a projectController are set.
    VKTAddNodesView(const QRect &frame, VKTNetwork *network,
                    VKTProjectController *projectController, QWidget *parent = nullptr);
    ~VKTAddNodesView() override;

    VKTNetwork *network() const { return m_network; }
    VKTAddNodesViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTAddNodesViewDelegate *delegate) { m_delegate = delegate; }

    // The nine kinds in the pop-up's order, and the parts of kind \a index.
    const QList<VKTResultType> &resultTypes() const { return m_resultTypes; }
    VKTEntitiesArea *entitiesArea(qsizetype index) const;
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea(qsizetype index) const;
    VKTEntityPreviewArea *previewArea(qsizetype index) const;
    QComboBox *entityTypeButton() const { return m_entityTypeButton; }
    WZValidatedButton *addNodesButton() const { return m_addNodesButton; }
    QLabel *titleLabel() const { return m_titleLabel; }

    // The pop-up's choice shows its kind's list.
    void selectEntityType();
    // The chosen kind's selection to the delegate; a beep without one.
    void addNodes();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateQueries();
    void updatePreviewAreas();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();

    // Delegates.
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) override;

private:
    struct Kind
    {
        QPointer<VKTConcreteEntityFilterEditorArea> filterEditor;
        QList<VKTConcreteEntityFilterPointer> filters;
        QPointer<VKTEntitiesArea> list;
        QPointer<VKTEntityPreviewArea> preview;
        QPointer<VKTArea> split;
    };
    qsizetype chosenKind() const;
    // Any list's selection changed: the previews and the Add button follow.
    void selectionDidChange();

    VKTNetwork *m_network = nullptr;
    VKTProjectController *m_projectController = nullptr;
    VKTAddNodesViewDelegate *m_delegate = nullptr;
    QList<VKTResultType> m_resultTypes;
    QList<Kind> m_kinds;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_entityTypeLabel = nullptr;
    QComboBox *m_entityTypeButton = nullptr;
    VKTAreaHost *m_areaHost = nullptr;
    QPointer<VKTArea> m_rootArea;
    VKTTabArea *m_tabArea = nullptr;
    WZValidatedButton *m_addNodesButton = nullptr;
    quint64 m_globalFiltersToken = 0;
};
