#pragma once

#include "Areas/VKTArea.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "Platform/AppKit/Menu.h"

#include <QPointer>

#include <memory>

class VKTEntityFilterArea;
class WZActionBar;
class WZActionBarItem;

// What the filter side area tells its host; every method has an empty default.
class VKTEntityFilterAreaDelegate
{
public:
    virtual ~VKTEntityFilterAreaDelegate();
    virtual void didChooseEntities(VKTEntityFilterArea *, const QList<VKTEntity *> &) { }
    virtual void didChangeSelectedEntities(VKTEntityFilterArea *, const QList<VKTEntity *> &) { }
};

/*!
    \brief The side area of an entity manager: the entities its list can be narrowed by (the
    groups of the manager's kind, the codes beside quotations, the relations beside links),
    where they are also created, named in place, deleted and, when smart, opened in their query
    editor.

    An action bar (add item with its menu, search field, sort item) over the editor of the global
    filters and a compact list. The list's filter term is the search's name term after the
    enabled filters. The area filters nothing of its host: it reports its selection and double
    clicks. Saved state: "SearchString" (when not empty) and "AreaHost".

    \note Main thread. The result type is set before the view is loaded; codes, relations and
    document, memo, code and network groups are supported.
*/
class VKTEntityFilterArea : public VKTArea,
                            public VKTEntitiesAreaDelegate,
                            public VKTConcreteEntityFilterEditorAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityFilterArea, VKTArea)

public:
    explicit VKTEntityFilterArea(QObject *parent = nullptr);
    ~VKTEntityFilterArea() override;

    const VKTResultType &resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &type) { m_resultType = type; }
    VKTProjectController *projectController() const { return m_projectController; }
    void setProjectController(VKTProjectController *controller);
    VKTEntityFilterAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntityFilterAreaDelegate *delegate) { m_delegate = delegate; }
    void setPlaceholderString(const QString &string) { m_placeholderString = string; }

    QList<VKTEntity *> entities() const;
    QList<VKTEntity *> selectedEntities() const;
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    QList<VKTEntity *> highlightedEntities() const;
    void setHighlightedEntities(const QList<VKTEntity *> &entities);
    QList<VKTEntity *> selectedEntitiesForContextMenu() const;
    void reset();

    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTSplitArea *splitArea() const { return m_splitArea; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    WZActionBar *actionBar() const;
    // The bar's add and sort items (null before the view is loaded).
    std::shared_ptr<WZActionBarItem> addItem() const { return m_addItem; }
    std::shared_ptr<WZActionBarItem> sortItem() const { return m_sortItem; }

    // The add menu's entries ("Add Group", "Add Smart Group", ...) for the result type.
    QStringList addEntryTitles() const;
    void addEntity(QObject *sender = nullptr);
    void addSmartEntity(QObject *sender = nullptr);
    // The new relation or group, selected and named in place once the list shows it; null when
    // the action did not complete or the type has none.
    VKTEntity *createAndSelectNewEntity();
    void deleteSelectedEntities();
    void editQuery();
    void sort(qint64 tag);
    void updateQueries();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateSortButton();
    void updateSizes();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) override;
    void didChangeSelectedEntities(VKTEntitiesArea *area,
                                   const QList<VKTEntity *> &selectedEntities) override;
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
    void fillAddMenu(QMenu *menu);
    void rebuildContextMenu();

    VKTResultType m_resultType;
    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTEntityFilterAreaDelegate *m_delegate = nullptr;
    QString m_placeholderString;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    quint64 m_globalFiltersToken = 0;

    QPointer<VKTEntitiesArea> m_entitiesArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTSplitArea> m_splitArea;
    QPointer<VKTAreaHost> m_entitiesAreaHost;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    // The search item's view: the bar hands it back instead of deleting it.
    QPointer<QWidget> m_searchFieldHolder;
    QPointer<QWidget> m_actionBar;
    std::shared_ptr<WZActionBarItem> m_addItem;
    std::shared_ptr<WZActionBarItem> m_sortItem;
    // The sort item's menu (the bar's pull-down shows a copy of its entries).
    QPointer<QMenu> m_sortMenu;
    QPointer<Platform::Menu> m_contextMenu;
};
