#pragma once

#include "Areas/VKTArea.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QPointer>
#include <QPushButton>

#include <optional>

class VKTEntitySubsetSelectionArea;

// What the subset chooser tells its host; every method has an empty default.
class VKTEntitySubsetSelectionAreaDelegate
{
public:
    virtual ~VKTEntitySubsetSelectionAreaDelegate();
    virtual void entitySubsetSelectionAreaDidFinishLoadingEntities(VKTEntitySubsetSelectionArea *)
    { }
    // The row selection changed (not the checked entities).
    virtual void didChangeSelectedEntities(VKTEntitySubsetSelectionArea *,
                                           const QList<VKTEntity *> &)
    { }
    virtual void didDoubleClickEntity(VKTEntitySubsetSelectionArea *, VKTEntity *) { }
};

/*!
    \brief The chooser of the entities an analysis covers: a search field, the editor of the
    global filters, a list in the checked mode and "All" and "None" below it. The subset is the
    list's checked entities: selectedEntities() is the list's checkedEntities(), observable
    under "selectedEntities".

    The list's filter term is the search's name term (narrowing the host's queryTerm when it has
    one) after the enabled filters; a queryTerm set later counts from the next search, filter
    change or restore. "All" checks exactly the entities the list shows. Saved state:
    "SearchString" (also empty, once searched) and "AreaHost" (the list's own state, its checked
    entities with it).

    \note Main thread.
*/
class VKTEntitySubsetSelectionArea : public VKTArea,
                                     public VKTEntitiesAreaDelegate,
                                     public VKTConcreteEntityFilterEditorAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntitySubsetSelectionArea, VKTArea)

public:
    VKTEntitySubsetSelectionArea(const VKTResultType &resultType,
                                 VKTProjectController *projectController);
    ~VKTEntitySubsetSelectionArea() override;

    // The search placeholder and empty-list text of a result type; empty for others (relations
    // have no empty-list text: the host gives one).
    static std::pair<QString, QString> textsForResultType(const VKTResultType &resultType);

    const VKTResultType &resultType() const { return m_resultType; }
    VKTEntitySubsetSelectionAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntitySubsetSelectionAreaDelegate *delegate) { m_delegate = delegate; }
    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    void setQueryTerm(const VKTEphemeralQueryTermPointer &term) { m_queryTerm = term; }
    std::optional<QString> searchString() const { return m_searchString; }
    void setPlaceholderString(const QString &string);
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }

    QList<VKTEntity *> entities() const;
    QList<VKTEntity *> selectedEntities() const;
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    QList<VKTEntity *> selectedEntitiesForContextMenu() const;
    Platform::Menu *contextMenu() const;
    // Loads the view first, so that the list exists.
    void setContextMenu(Platform::Menu *menu);
    void scrollToEntity(VKTEntity *entity);
    void scrollToEntities(const QList<VKTEntity *> &entities);

    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTAreaHost *entitiesAreaHost() const { return m_entitiesAreaHost; }
    VKTSplitArea *splitArea() const { return m_splitArea; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    QPushButton *allButton() const { return m_allButton; }
    QPushButton *noneButton() const { return m_noneButton; }

    void search();
    void selectAll();
    void deselectAll();
    // Clears the row selection; the checked entities stay.
    void reset();
    void updateQueries();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateSizes();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area) override;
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
    VKTResultType m_resultType;
    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTEntitySubsetSelectionAreaDelegate *m_delegate = nullptr;
    VKTEphemeralQueryTermPointer m_queryTerm;
    std::optional<QString> m_searchString;
    QString m_placeholderString;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    quint64 m_globalFiltersToken = 0;

    QPointer<VKTEntitiesArea> m_entitiesArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTSplitArea> m_splitArea;
    QPointer<VKTAreaHost> m_entitiesAreaHost;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    QPointer<QPushButton> m_allButton;
    QPointer<QPushButton> m_noneButton;
};
