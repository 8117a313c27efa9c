#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTEntityGroup;

/*!
    \brief Renames one group (several in one action are Unchanged): names are unique among the
   groups of its item kind. Progress text "Changing group(s)…", undo name "Change Group Name".
*/
class VKTChangeGroupNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeGroupNameAction(const QList<VKTEntityGroup *> &groups, const QString &name);
    ~VKTChangeGroupNameAction() override;

    QString className() const override;

    QList<VKTEntityGroup *> groups() const;
    QString name() const { return text(); }

protected:
    const char *progressText() const override;
    const char *undoName() const override;
};
