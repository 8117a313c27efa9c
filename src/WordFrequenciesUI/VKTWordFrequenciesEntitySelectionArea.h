#pragma once

#include "Areas/VKTArea.h"
#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <QList>
#include <QPointer>

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTTabArea.h"
#include "Platform/AppKit/PopUpButton.h"

#include "Externals/WZFoundation/Views/WZSeparator.h"

#include <QLabel>

class VKTAreaHost;
class VKTEntity;
class VKTProjectController;
class VKTWordFrequenciesEntitySelectionArea;
namespace Platform {
class Menu;
} // namespace Platform

class VKTWordFrequenciesEntitySelectionAreaDelegate
{
public:
    virtual ~VKTWordFrequenciesEntitySelectionAreaDelegate();
    virtual void didChooseEntities(VKTWordFrequenciesEntitySelectionArea *area,
                                   const QList<VKTEntity *> &entities)
        = 0;
};

/*!
    \brief The left pane of the word frequencies window: a "Type:" pop-up over one checked list
    per kind (documents, quotations, codes, document groups, code groups), one shown at a time.
    The pane's selected entities are the checked entities of the shown kind; each kind keeps its
    own checks.

    Key-value observable: "resultType", "currentEntitiesArea" and "selectedEntities" (which
    follows the shown list's checks). Saved state: "EntityType" (the chosen kind's index) and
    "AreaHost" (every list's state, its checks with it); a saved kind outside the five is
    ignored.

    \note Main thread only.
*/
class VKTWordFrequenciesEntitySelectionArea : public VKTArea,
                                              public VKTEntitySubsetSelectionAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTWordFrequenciesEntitySelectionArea, VKTArea)

public:
    explicit VKTWordFrequenciesEntitySelectionArea(VKTProjectController *projectController);
    ~VKTWordFrequenciesEntitySelectionArea() override;

    // The five kinds in pop-up order.
    static QList<VKTResultType> kinds();

    VKTWordFrequenciesEntitySelectionAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTWordFrequenciesEntitySelectionAreaDelegate *delegate)
    {
        m_delegate = delegate;
    }

    VKTResultType resultType() const { return m_resultType; }
    QList<VKTEntitySubsetSelectionArea *> entitiesAreas() const;
    VKTEntitySubsetSelectionArea *currentEntitiesArea() const { return m_currentEntitiesArea; }
    VKTTabArea *tabArea() const { return m_tabArea; }
    QLabel *entityTypeLabel() const { return m_entityTypeLabel; }
    Platform::PopUpButton *entityTypeButton() const { return m_entityTypeButton; }
    VKTAreaHost *entitiesAreaHost() const { return m_entitiesAreaHost; }

    QList<VKTEntity *> selectedEntities() const;
    QList<VKTEntity *> selectedEntitiesForContextMenu() const;
    Platform::Menu *contextMenu() const;
    // Builds the view first; every list gets the same menu.
    void setContextMenu(Platform::Menu *menu);

    // Shows the kind at the pop-up's \a index; beeps for none.
    void selectEntityType(int index);
    // Checks each of \a entities in its kind's list (clearing the other lists) and shows the
    // last kind in pop-up order that got some; other kinds are ignored.
    void selectEntities(const QList<VKTEntity *> &entities);
    // Hands the checked entities of the chosen kind to the delegate; beeps for none.
    void addNodes();

    void updateSizes();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

protected:
    void loadView() override;

private:
    void setCurrentIndex(int index);

    VKTProjectController *m_projectController = nullptr;
    VKTWordFrequenciesEntitySelectionAreaDelegate *m_delegate = nullptr;
    VKTResultType m_resultType;
    QList<QPointer<VKTEntitySubsetSelectionArea>> m_entitiesAreas;
    QPointer<VKTEntitySubsetSelectionArea> m_currentEntitiesArea;
    QPointer<VKTTabArea> m_tabArea;
    QPointer<QLabel> m_entityTypeLabel;
    QPointer<Platform::PopUpButton> m_entityTypeButton;
    QPointer<WZSeparator> m_separator;
    QPointer<VKTAreaHost> m_entitiesAreaHost;
};
