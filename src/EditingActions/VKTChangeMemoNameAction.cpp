/*
 * Renames a memo through the shared rename action under the single-entity rule, adding a typed
 * view of the held entities and the texts.
 */
#include "EditingActions/VKTChangeMemoNameAction.h"

#include "ModelKit/Model/VKTMemo.h"

using namespace Qt::StringLiterals;

VKTChangeMemoNameAction::VKTChangeMemoNameAction(const QList<VKTMemo *> &memos, const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(memos), name, Rule::SingleEntity)
{ }

VKTChangeMemoNameAction::~VKTChangeMemoNameAction() = default;

QString VKTChangeMemoNameAction::className() const
{
    return u"VKTChangeMemoNameAction"_s;
}

QList<VKTMemo *> VKTChangeMemoNameAction::memos() const
{
    QList<VKTMemo *> list;
    // The base holds plain entities, so each is cast back to a memo and left out when the cast
    // fails.
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTMemo *>(entity))
            list.append(object);
    return list;
}

const char *VKTChangeMemoNameAction::progressText() const
{
    return "Changing memo(s)…";
}

const char *VKTChangeMemoNameAction::undoName() const
{
    return "Change Memo Name";
}
