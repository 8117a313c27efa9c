#pragma once

#include "Areas/VKTArea.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

class VKTEntityNavigatorArea;
class VKTManagedObjectContext;
class VKTProjectController;
namespace Platform {
class Menu;
class UserInterfaceItem;
} // namespace Platform

// What an entity navigator's host (the project window) hears; everything is optional.
class VKTEntityNavigatorAreaDelegate
{
public:
    virtual ~VKTEntityNavigatorAreaDelegate();
    // Declared for hosts that wait for the first list; never sent.
    virtual void entityNavigatorAreaDidFinishLoadingEntities(VKTEntityNavigatorArea *navigator) { }
    // The list's selection changed.
    virtual void entityNavigatorAreaDidSelectEntities(VKTEntityNavigatorArea *navigator,
                                                      const QList<VKTEntity *> &entities)
    { }
    // The user chose these entities: a double click on one, or Return on the selection.
    virtual void entityNavigatorAreaDidChooseEntities(VKTEntityNavigatorArea *navigator,
                                                      const QList<VKTEntity *> &entities)
    { }
};

/*!
    \brief A tab of the project window's left column that lists the entities of one kind
    (documents 3, quotations 6, memos 7, codes 8 or networks 12) of the open project: a search
    row (search field and sort pop-up), the global-filter line while the project has global
    filters, and the compact entity list.

    Typing narrows the list to the entities whose name contains the text, ignoring case but not
    diacritics; the enabled global filters narrow it further (filter terms first, the name term
    last). Return chooses the selection, a double click the clicked entity; the selection is
    published as the navigator's active selection (the window's inspector follows it) and told
    to the delegate. Delete deletes the selection, add: makes an entity of the kind where it can.

    Saved state: "ResultType", "SearchString" (when set), "SortByColumn", "SortAscending" and
    "AreaHost"; a state of another kind changes nothing. The sort order and the host's state
    given before the view exists are kept and applied when it is built.

    Key-value observable: "entities", "selectedEntities", "sortByColumn", "sortAscending" (through
    "entitiesArea.…").

    \note Main thread only.
*/
class VKTEntityNavigatorArea : public VKTArea,
                               public VKTEntitiesAreaDelegate,
                               public VKTConcreteEntityFilterEditorAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityNavigatorArea, VKTArea)

public:
    // \a projectController is required ("Invalid parameter not satisfying: projectController");
    // a result type other than the plain entity types 3, 6, 7, 8 and 12 fails the assertion
    // "Unsupported result type: %@".
    VKTEntityNavigatorArea(const VKTResultType &resultType,
                           VKTProjectController *projectController);
    ~VKTEntityNavigatorArea() override;

    // The texts and names of one kind; empty for a kind no navigator lists.
    struct KindTexts
    {
        QString title;
        QString imageName;
        QString identifier;
        QString searchToolTip;
        QString searchPlaceholder;
        QString emptyText;
        QString metricsName;
    };
    static KindTexts textsForResultType(const VKTResultType &resultType);
    // Wires a navigator's search field to its search: every edit, the clear button and Return
    // run `search`. Return and Enter stop at the field: the window would otherwise take them as
    // insertNewline: and choose the list's selection while the user types.
    static void connectSearchField(VKTNonAnimatedSearchField *field, QObject *owner,
                                   std::function<void()> search);

    VKTProjectController *projectController() const { return m_projectController; }
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    const VKTResultType &resultType() const { return m_resultType; }
    VKTEntityNavigatorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntityNavigatorAreaDelegate *delegate) { m_delegate = delegate; }

    // The parts, once the view is built.
    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTSplitArea *splitArea() const { return m_splitArea; }
    VKTAreaHost *entitiesAreaHost() const { return m_areaHost; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    QToolButton *sortButton() const { return m_sortButton; }

    // Null when never set; null or empty means no name test.
    const QString &searchString() const { return m_searchString; }
    // Sets the text searched for (and the field's text) and updates the list.
    void setSearchString(const QString &text);
    // The global filters made concrete for the navigator's kind; empty when there are none.
    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters() const { return m_filters; }
    // A base term the list always applies (none by default).
    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    void setQueryTerm(const VKTEphemeralQueryTermPointer &term);

    // The code list through the project controller's save flow: of the codes the list shows in
    // the codes' navigator, of all the project's codes in any other; a beep without a windowed
    // project controller.
    void exportCodeList(QObject *sender);
    QList<VKTEntity *> entities() const;
    QList<VKTEntity *> selectedEntities() const;
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    QList<VKTEntity *> selectedEntitiesForContextMenu() const;
    void reset() { setSelectedEntities({}); }
    // The list's order; before the list exists the order it will get.
    QString sortByColumn() const;
    void setSortByColumn(const QString &identifier);
    bool sortAscending() const;
    void setSortAscending(bool ascending);

    // The empty list's parts: a null string selects the kind's "No …".
    void setPlaceholderImage(const QPixmap &image);
    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString &string);
    void setPlaceholderSecondaryString(const QString &string);
    Platform::EdgeInsets placeholderEdgeInsets() const { return m_placeholderEdgeInsets; }
    // The list's placeholder gets these insets with the top reduced by the search row's 44.
    void setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets);

    // --- Commands (also reached through the responder chain) ---
    // The field's text becomes the search string; the list follows.
    void search();
    // By the tag of the chosen item: 1 number, 2 name, 8888 ascending, 9999 descending.
    void sort(qint64 tag);
    // Documents: "importDocuments:", codes: "newCode:" along the chain; networks: a new network;
    // quotations and memos: a beep.
    void add(QObject *sender);
    // One delete action for the selection; a beep without one.
    void deleteSelection(QObject *sender);
    // Return: the delegate hears the selection as chosen.
    void insertNewline();
    void selectAll();

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    QString vkt_nameForMetrics() const;
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // --- List and filter-line delegate ---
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
    QWidget *makeSearchRow(QWidget *parent);
    void updateQueries();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateSortButton();
    void updateSizes();
    void updatePlaceholder();
    void updateContextMenu(Platform::Menu *menu);
    // The selection becomes the navigator's active selection.
    void publishSelection();

    VKTResultType m_resultType;
    // Not owned: the controller outlives the windows and areas of its project.
    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTEntityNavigatorAreaDelegate *m_delegate = nullptr;
    QString m_searchString;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    VKTEphemeralQueryTermPointer m_queryTerm;
    QPixmap m_placeholderImage;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;
    Platform::EdgeInsets m_placeholderEdgeInsets;
    // The order until the list exists (and the one it starts with).
    QString m_sortByColumn;
    bool m_sortAscending = true;
    std::optional<QVariantMap> m_pendingAreaHostState;

    QPointer<VKTEntitiesArea> m_entitiesArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTSplitArea> m_splitArea;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    QPointer<QToolButton> m_sortButton;
    quint64 m_globalFiltersToken = 0;
};
