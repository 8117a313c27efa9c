/*
 * Renames documents by handing the list, the new name and the document rule to the shared rename
 * action; the overrides supply its texts.
 */
#include "EditingActions/VKTChangeDocumentNameAction.h"

#include "ModelKit/Model/VKTDocument.h"

using namespace Qt::StringLiterals;

VKTChangeDocumentNameAction::VKTChangeDocumentNameAction(const QList<VKTDocument *> &documents,
                                                         const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(documents), name, Rule::Documents)
{ }

VKTChangeDocumentNameAction::~VKTChangeDocumentNameAction() = default;

QString VKTChangeDocumentNameAction::className() const
{
    return u"VKTChangeDocumentNameAction"_s;
}

QList<VKTDocument *> VKTChangeDocumentNameAction::documents() const
{
    QList<VKTDocument *> list;
    // Narrows the base's entities back to documents. One that fails the cast is skipped, so the
    // result can be shorter than the list held.
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTDocument *>(entity))
            list.append(object);
    return list;
}

const char *VKTChangeDocumentNameAction::progressText() const
{
    return "changing document(s)…";
}

const char *VKTChangeDocumentNameAction::undoName() const
{
    return "Change Document Name";
}
