#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;
class QWidget;
class VKTArea;
class VKTAreaHost;
class VKTEntitiesArea;
class VKTManagedObjectContext;

namespace Platform {
class Responder;
class UserInterfaceItem;
class Window;
} // namespace Platform

/*!
    What the entity manager and the group manager windows share: their saved frame, pin and
    layout, the grouping button, the "Sort by" submenu and the query read back from a saved
    state. Saved state is outside input: values of the wrong kind count as absent.
*/
namespace VKTManagerWindowSupport {

// "Frame", "Pinned", "AreaHost" and "Grouping" of a manager window.
QVariantMap windowState(Platform::Window *window, VKTAreaHost *host, VKTEntitiesArea *list);
// Applies them: a frame without area is ignored, one off every screen moves onto the first;
// a pin of the wrong type unpins; a grouping the list does not offer is grouping 0.
void restoreWindowState(const QVariantMap &data, Platform::Window *window, VKTAreaHost *host,
                        VKTEntitiesArea *list, const VKTResultType &resultType);
// The query of "Filter", when it validates for \a resultType; otherwise none, after the
// warning "Illegal query term: %@" when there was one.
VKTEphemeralQueryTermPointer restoredQuery(const QVariantMap &data,
                                           const std::shared_ptr<VKTManagedObjectContext> &context,
                                           const VKTResultType &resultType);

// The saved form of an active query. A combination of a single term (the query a first
// committed suggestion makes) is saved as that term: restoring accepts combinations of two or
// more only, and the one term filters alike.
QVariantMap savedQuery(const VKTEphemeralQueryTerm &query);

// The grouping pop-up of \a resultType's groupings (disabled with fewer than two); choosing
// one calls \a chosen.
void fillGroupingButton(QToolButton *button, const VKTResultType &resultType, QObject *receiver,
                        std::function<void(quint64 grouping)> chosen);
// Its face: the list's grouping as the title, checked in the menu, the width of the title.
void updateGroupingButton(QToolButton *button, quint64 grouping);

// Validation of "sortBy:" (its submenu rebuilt from the list's columns but the icon's) and of
// "sortEntitiesBy:" (on for the list's column). False for any other action.
bool validateSortItem(Platform::UserInterfaceItem &item, VKTEntitiesArea *list);
// The column named by a "sortEntitiesBy:" sender; empty for another sender.
QString sortColumnOfSender(QObject *sender);

// The area's collapse in its parent split: shown uncollapses and makes it not collapsible,
// hidden makes it collapsible and collapses it.
void showCollapsibleArea(VKTArea *area, bool shown);
bool isAreaCollapsed(VKTArea *area);
void toggleAreaCollapse(VKTArea *area);

// Holds \a window's minimum size at the area tree's minimum (plus what lies above the host)
// and grows the window to it.
void updateMinimumSize(Platform::Window *window, VKTAreaHost *host);

// The toolbar's query toggle: a checkable button sending "toggleQuery:" to \a target, validated
// (and its on state set) by the target. validateQueryButton() revalidates it at once.
QToolButton *makeQueryButton(QWidget *parent, Platform::Responder *target);
void validateQueryButton(QToolButton *button);

// The toolbar's actions pop-up: one menu item per (title, selector) pair, in order, each sent to
// \a target and validated by it whenever the menu opens.
QToolButton *makeActionsButton(QWidget *parent, Platform::Responder *target,
                               const QList<std::pair<QString, QString>> &items);

} // namespace VKTManagerWindowSupport
