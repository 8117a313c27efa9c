#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class VKTActionContext;

/*!
    \brief The choice menu a drop pops up at the drop point: choice items (merge, replace), a
    header without action, one item per relation.

    Each item has its plain title and the title it shows; dimRanges are the runs of the shown title
    drawn dim (the labels), the rest plain; a header is drawn bold.
*/
struct VKTDropMenuItem
{
    enum class Kind { Choice, Separator, Header, Relation };
    Kind kind = Kind::Choice;
    QString title;
    QString displayedTitle;
    // (start, length) in displayedTitle.
    QList<std::pair<qsizetype, qsizetype>> dimRanges;
};

struct VKTDropMenu
{
    QList<VKTDropMenuItem> items;
    // Screen coordinates: the first item is placed there.
    QPointF globalPoint;
};

/*!
    Showing a drop's menu from an action. The core shows nothing: the widget layer installs the
    handler (tests install scripts). The handler runs on the main thread while the action's thread
    waits, and answers the index of the chosen item, or nothing when the menu was dismissed.
*/
namespace VKTDropMenus {

using Handler = std::function<std::optional<qsizetype>(const VKTDropMenu &menu)>;
// Any thread; null removes the handler.
void setMenuHandler(Handler handler);

// The chosen item of \a menu, shown through \a context; nothing when dismissed, when the item
// chosen is no choice or relation item, or when no handler is installed.
std::optional<qsizetype> popUp(VKTActionContext &context, const VKTDropMenu &menu);

} // namespace VKTDropMenus
