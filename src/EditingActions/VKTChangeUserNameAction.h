#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTUser;

/*!
    \brief Renames one user (several in one action are Unchanged): only the name is set, with no
   project lookup, no acting user and no stamps. Progress text "Changing user(s)…", undo name
   "Change User Name".
*/
class VKTChangeUserNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeUserNameAction(const QList<VKTUser *> &users, const QString &name);
    ~VKTChangeUserNameAction() override;

    QString className() const override;

    QList<VKTUser *> users() const;
    QString name() const { return text(); }

protected:
    bool stampsChanges() const override { return false; }
    const char *progressText() const override;
    const char *undoName() const override;
};
