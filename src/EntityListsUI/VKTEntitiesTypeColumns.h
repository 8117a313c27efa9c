#pragma once

#include "EntityListsUI/VKTEntitiesColumnController.h"

#include <memory>

class VKTEntitiesArea;
class VKTFetchedResultsController;

/*!
    \brief The columns of one kind of entity: documents (type, quotation count bar, origin),
    quotations (location, start, end, codes, number of codes, text content, document), layers
    (document), synchro-list entries (the two times, text content), memos (length, groundedness
    and density bars), codes (colour, groundedness and density bars), relations (colour, short
    name, symbol, formal type), networks (node count) and links (source, relation, target).

    None of them needs a widget per row: values are painted by the column's data cell (the bar
    cell for the counts against the list's largest one). Short name and symbol edit in place
    through the table's field editor, as the Name column does: a typed value becomes the
    relation's action, performed quietly on the list; a refused one keeps the editor open with
    the action's error.
*/
namespace VKTEntitiesTypeColumns {

// Whether \a identifier names one of these columns.
bool isTypeColumn(const QString &identifier);
// Its controller for \a area's entity type; null when the column does not apply (or, for the
// Relation column, when the relations of the list's type cannot be fetched: "Could not fetch
// relations: %@").
std::unique_ptr<VKTEntitiesColumnController> make(VKTEntitiesArea *area, const QString &identifier);
// The Colour column's click on the dot of the table's clicked row: the colour popover, whose
// choice becomes the colour action of that row's entity.
void chooseColorInClickedRow(VKTEntitiesColumnController *column);
// The Relation or Formal Type pop-up of the table's clicked row: a menu of the choices, whose
// choice becomes the relation action of that row's link or relation.
void popUpChoicesInClickedRow(VKTEntitiesColumnController *column);
// The relations the Relation column \a column offers (sorted by name, kept current); null for
// another column.
VKTFetchedResultsController *relationsControllerOf(VKTEntitiesColumnController *column);

} // namespace VKTEntitiesTypeColumns
