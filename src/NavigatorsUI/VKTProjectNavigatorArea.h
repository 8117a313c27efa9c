#pragma once

#include "Areas/VKTArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "Platform/Foundation/EdgeInsets.h"

#include <QPointer>

#include <memory>
#include <optional>

class VKTAreaHost;
class VKTProjectController;
class VKTProjectNavigatorArea;
class VKTSplitArea;
namespace Platform {
class Menu;
class UserInterfaceItem;
} // namespace Platform

// What the navigator's host (the project window) hears; everything is optional.
class VKTProjectNavigatorAreaDelegate
{
public:
    virtual ~VKTProjectNavigatorAreaDelegate();
    // The outline's selection changed.
    virtual void projectNavigatorAreaDidSelectEntities(VKTProjectNavigatorArea *navigator,
                                                       const QList<VKTEntity *> &entities)
    { }
    // The user chose these entities: a double click on one, or Return on the selection.
    virtual void projectNavigatorAreaDidChooseEntities(VKTProjectNavigatorArea *navigator,
                                                       const QList<VKTEntity *> &entities)
    { }
};

/*!
    \brief The first tab of the project window's left column ("Explore"): the whole project as
    the explorer outline (view mode 0), a search field above it that narrows the outline to
    entities whose name contains the typed text, the global-filter line above the outline while
    the project has global filters, and under it the comment editor of the one selected entity
    that takes comments.

    The outline's selection is the navigator's: it is published as the active selection of the
    navigator (the inspector of the window follows it) and told to the delegate. Return chooses
    the selection, a double click the clicked entity; Delete deletes the selection.

    \note Main thread only.
*/
class VKTProjectNavigatorArea : public VKTArea,
                                public VKTEntitiesExplorerAreaDelegate,
                                public VKTConcreteEntityFilterEditorAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTProjectNavigatorArea, VKTArea)

public:
    // \a projectController is required ("Invalid parameter not satisfying: projectController").
    explicit VKTProjectNavigatorArea(VKTProjectController *projectController);
    ~VKTProjectNavigatorArea() override;

    VKTProjectController *projectController() const { return m_projectController; }
    VKTProjectNavigatorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTProjectNavigatorAreaDelegate *delegate) { m_delegate = delegate; }

    // The parts, once the view is built.
    VKTEntitiesExplorerArea *entitiesExplorerArea() const { return m_explorer; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    // The comment editor under the outline: the comment of the one selected entity that takes
    // comments, else none.
    VKTArea *commentEditorArea() const { return m_commentEditor; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }

    const QString &searchString() const { return m_searchString; }
    // Sets the text searched for (and the field's text) and updates the outline.
    void setSearchString(const QString &text);
    // The field's text becomes the search string; the outline follows.
    void search();

    // Every concrete filter of every global filter, global filter by global filter.
    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters() const { return m_filters; }

    QList<VKTEntity *> selectedEntities() const;
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    QList<Platform::Object *> selectedEntitiesForContextMenu() const;
    void reset() { setSelectedEntities({}); }

    // The empty outline's texts: a null string selects "Empty Project".
    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString &string);
    Platform::EdgeInsets placeholderEdgeInsets() const { return m_placeholderEdgeInsets; }
    // The outline's placeholder gets these insets with the top reduced by the search row's 44.
    void setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets);

    // The selection without the project; a beep when nothing is left, else one delete action.
    void deleteSelectedEntities(QObject *sender);
    // Return: the delegate hears the selection as chosen.
    void insertNewline();

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    QString vkt_nameForMetrics() const;
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // --- Outline and filter-line delegate ---
    void entitiesExplorerAreaDidDoubleClickEntity(VKTEntitiesExplorerArea *area,
                                                  VKTEntity *entity) override;
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    void selectedEntitiesDidChange();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateEntitiesExplorerArea();
    void updateSizes();
    void updateContextMenu(Platform::Menu *menu);
    void updatePlaceholder();

    // Not owned: the controller outlives the windows and areas of its project.
    VKTProjectController *m_projectController = nullptr;
    VKTProjectNavigatorAreaDelegate *m_delegate = nullptr;
    QString m_searchString;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    QString m_placeholderString;
    Platform::EdgeInsets m_placeholderEdgeInsets;
    QPointer<VKTEntitiesExplorerArea> m_explorer;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTArea> m_commentEditor;
    QPointer<VKTSplitArea> m_splitArea;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    std::optional<QVariantMap> m_pendingAreaHostState;
    quint64 m_globalFiltersToken = 0;
};
