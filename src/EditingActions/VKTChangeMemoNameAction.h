#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTMemo;

/*!
    \brief Renames one memo (several in one action are Unchanged): memo names are unique. Progress
   text "Changing memo(s)…", undo name "Change Memo Name".
*/
class VKTChangeMemoNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeMemoNameAction(const QList<VKTMemo *> &memos, const QString &name);
    ~VKTChangeMemoNameAction() override;

    QString className() const override;

    QList<VKTMemo *> memos() const;
    QString name() const { return text(); }

protected:
    const char *progressText() const override;
    const char *undoName() const override;
};
