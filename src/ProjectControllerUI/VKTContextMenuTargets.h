#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEntityFilter.h"

#include <QList>

class VKTEntity;

/*!
    The views that ask the project controller for the context menu of their entities, as far as
    the menu needs to know them. They lie in modules above this one and implement these
    interfaces; the menu looks at the target it is given only through them.
*/

// Which kind of view asks for a context menu; the menu itself tells apart only the margin and
// the managers.
enum VKTContextMenuContext : qint64 {
    VKTContextMenuContextRedundantCodings = 0,
    VKTContextMenuContextMargin = 1,
    VKTContextMenuContextMap = 2,
    VKTContextMenuContextManager = 3,
    VKTContextMenuContextGroupManager = 4,
    VKTContextMenuContextExplorer = 5,
    VKTContextMenuContextNavigator = 6,
    VKTContextMenuContextInspector = 7,
    VKTContextMenuContextNetwork = 8,
};

// An entity manager: what it lists and the local filter of its list (none when unfiltered).
// Managers also select entities (VKTEntitySelecting) once their lists have loaded.
class VKTEntityBrowsing
{
public:
    virtual ~VKTEntityBrowsing() = default;
    virtual VKTResultType resultType() const = 0;
    virtual VKTEntityFilterPointer localFilter() const = 0;
};

// A view whose selection can be set directly: the project navigator and a manager's filter area.
class VKTEntitySelectionSetting
{
public:
    virtual ~VKTEntitySelectionSetting() = default;
    virtual void setSelectedEntities(const QList<VKTEntity *> &entities) = 0;
};

// The filter side area of a manager: its delegate is the manager it filters (or none).
class VKTEntityFilterAreaTarget : public VKTEntitySelectionSetting
{
public:
    virtual VKTEntityBrowsing *filterDelegate() const = 0;
};
