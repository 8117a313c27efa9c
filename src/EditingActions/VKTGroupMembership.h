#pragma once

#include <QString>

/*!
    What the group actions look up by a group's item type (3 documents, 7 memos, 8 codes, 12
    networks): the member set and the undo names of the add and remove actions.
*/
namespace VKTGroupMembership {

// "includedDocuments", "includedMemos", "includedTags", "includedNetworks"; empty otherwise.
QString memberKeyOfItemType(quint64 itemEntityType);
// "Add Document(s) to Group" and its siblings, in English; null for another item type.
const char *addUndoNameOfItemType(quint64 itemEntityType);
// "Remove Document(s) from Group" and its siblings, in English; null for another item type.
const char *removeUndoNameOfItemType(quint64 itemEntityType);
// Whether groups hold members of \a itemEntityType.
bool isGroupItemEntityType(quint64 itemEntityType);

} // namespace VKTGroupMembership
