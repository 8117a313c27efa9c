#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTConcreteEntityFilter.h"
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
class VKTEntity;
class VKTManagedObjectContext;
class VKTQueryEditorArea;
class VKTWindowController;

namespace Platform {
class Responder;
class UserInterfaceItem;
class Window;
} // namespace Platform

/*!
    What the entity manager and the group manager windows share: their saved frame, pin and
    layout, the grouping button, the "Sort by" submenu, the query read back from a saved
    state, and the spreadsheet export and report sheet of their lists. Saved state is outside
    input: values of the wrong kind count as absent.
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

// A manager's saved state: windowState() with "Filter", the saved form of \a activeQuery (the
// query while it is active), when there is one.
QVariantMap managerState(Platform::Window *window, VKTAreaHost *host, VKTEntitiesArea *list,
                         const VKTEphemeralQueryTermPointer &activeQuery);
// Applies \a data with restoreWindowState(), then answers its query, given to \a editor, or none
// (restoredQuery()).
VKTEphemeralQueryTermPointer
restoreManagerState(const QVariantMap &data, Platform::Window *window, VKTAreaHost *host,
                    VKTEntitiesArea *list, const VKTResultType &resultType,
                    const std::shared_ptr<VKTManagedObjectContext> &context,
                    VKTQueryEditorArea *editor);

// The query after the suggestion \a committed joins \a query (VKTEntityManagerTerms), shown by
// \a editor: reloaded when the query took it in place, else set.
VKTEphemeralQueryTermPointer commitSuggestion(const VKTResultType &resultType,
                                              const VKTEphemeralQueryTermPointer &query,
                                              const VKTEphemeralQueryTermPointer &committed,
                                              VKTQueryEditorArea *editor);

// The list's context menu: the project's entity commands for the entities it acts on, sent to
// \a owner, for the host numbered \a context (3 the entity manager, 4 the group manager).
void installContextMenu(VKTWindowController *owner, VKTEntitiesArea *list, qint64 context);

// Work waiting for a list to finish loading, run in the order it came.
class BlocksAfterLoading
{
public:
    // Runs \a block now when \a list exists, is not loading and nothing waits before it; else
    // keeps it. Hard assertion: \a block is set ("block").
    void perform(VKTEntitiesArea *list, std::function<void()> block);
    // The list has loaded: what waited runs (what it queues in turn waits for the next load).
    void run();

private:
    QList<std::function<void()>> m_blocks;
};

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

// The bottom area's child that shows \a preview's view, filling it. It owns the preview, which
// is in no area tree of its own and would otherwise outlive the window.
VKTArea *makePreviewHostArea(VKTArea *preview);
// Documents, quotations, codes and memos have a preview.
bool isPreviewableEntity(const VKTEntity *entity);

// Holds \a window's minimum size at the area tree's minimum (plus what lies above the host, and
// at least as wide as the window's layout, its toolbar, needs) and grows the window to it.
void updateMinimumSize(Platform::Window *window, VKTAreaHost *host);

// The right margin of a manager's toolbar: room for the window's pin button, which stands in
// the window's top right corner, beside the search field rather than over it.
int toolbarRightMargin();

// The toolbar's query toggle: a checkable button sending "toggleQuery:" to \a target, validated
// (and its on state set) by the target. validateQueryButton() revalidates it at once.
QToolButton *makeQueryButton(QWidget *parent, Platform::Responder *target);
void validateQueryButton(QToolButton *button);

// The toolbar's actions pop-up: one menu item per (title, selector) pair, in order, each sent to
// \a target and validated by it whenever the menu opens.
QToolButton *makeActionsButton(QWidget *parent, Platform::Responder *target,
                               const QList<std::pair<QString, QString>> &items);

// What a manager's export and report take from it besides its list's kind, grouping, sorting
// and selection.
struct ListExport
{
    VKTWindowController *owner = nullptr;
    VKTEntitiesArea *list = nullptr;
    VKTResultType resultType;
    // The info sheet's title; none for kinds without one.
    QString infoSheetTitle;
    // The query while it is active, else none: a switched-off query filters nothing.
    VKTEphemeralQueryTermPointer activeQuery;
    // The export's filters, recorded on its info sheet: the enabled local ones (its scope) and
    // the enabled global ones, exported in that order.
    QList<VKTConcreteEntityFilterPointer> scopeFilters;
    QList<VKTConcreteEntityFilterPointer> globalFilters;
    // The report sheet's filters.
    QList<VKTConcreteEntityFilterPointer> reportFilters;
    // Whether the report of an empty list is offered (the export of one never is).
    bool reportsEmptyList = false;
};

// Performs the export action of the installed exports on \a source's list and hands its
// workbook to the project to be saved, named after the window. Beeps without exports, project,
// loaded window or entities.
void exportList(const ListExport &source, QObject *sender);
// Shows the report sheet of \a source's list on its window. Beeps without exports or loaded
// window, and for an empty list unless \a source reports one.
void reportList(const ListExport &source);
// Validation of "export:" and "report:" (off, with a tool tip saying why, without installed
// exports; "export:" needs entities, "report:" too unless \a reportsEmptyList). None for any
// other action.
std::optional<bool> validateListExportItem(Platform::UserInterfaceItem &item, VKTEntitiesArea *list,
                                           bool reportsEmptyList);

} // namespace VKTManagerWindowSupport
