/*
 * Maps a group's item type to its member relationship and to the undo names for adding and
 * removing members. The three switches cover the same four types, and callers must expect an empty
 * string or a null pointer for others.
 */
#include "EditingActions/VKTGroupMembership.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"

namespace VKTGroupMembership {

QString memberKeyOfItemType(quint64 itemEntityType)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return VKTEntityGroupRelationships::includedDocuments();
    case VKTEntityTypeMemo:
        return VKTEntityGroupRelationships::includedMemos();
    case VKTEntityTypeTag:
        return VKTEntityGroupRelationships::includedTags();
    case VKTEntityTypeNetwork:
        return VKTEntityGroupRelationships::includedNetworks();
    default:
        return {};
    }
}

const char *addUndoNameOfItemType(quint64 itemEntityType)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return "Add Document(s) to Group";
    case VKTEntityTypeMemo:
        return "Add Memo(s) to Group";
    case VKTEntityTypeTag:
        return "Add Code(s) to Group";
    case VKTEntityTypeNetwork:
        return "Add Network(s) to Group";
    default:
        return nullptr;
    }
}

const char *removeUndoNameOfItemType(quint64 itemEntityType)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return "Remove Document(s) from Group";
    case VKTEntityTypeMemo:
        return "Remove Memo(s) from Group";
    case VKTEntityTypeTag:
        return "Remove Code(s) from Group";
    case VKTEntityTypeNetwork:
        return "Remove Network(s) from Group";
    default:
        return nullptr;
    }
}

// Rests on memberKeyOfItemType returning an empty string for types it does not know. A new kind of
// group is therefore recognised here as soon as it has a member key, while its two undo names have
// to be added separately.
bool isGroupItemEntityType(quint64 itemEntityType)
{
    return !memberKeyOfItemType(itemEntityType).isEmpty();
}

} // namespace VKTGroupMembership
