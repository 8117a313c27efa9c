#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTNetwork;

/*!
    \brief Renames one network (several in one action are Unchanged): network names are unique; an
   ad hoc network whose name changes becomes dirty. Progress text "Changing network(s)…", undo name
   "Change Network Name".
*/
class VKTChangeNetworkNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeNetworkNameAction(const QList<VKTNetwork *> &networks, const QString &name);
    ~VKTChangeNetworkNameAction() override;

    QString className() const override;

    QList<VKTNetwork *> networks() const;
    QString name() const { return text(); }

protected:
    void didChange(VKTEntity &entity) override;
    const char *progressText() const override;
    const char *undoName() const override;
};
