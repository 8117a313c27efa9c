#pragma once

#include "EditingActions/VKTDuplicateEntitiesAction.h"

#include <QHash>

class VKTMemo;

/*!
    \brief Copies memos (VKTDuplicateEntitiesAction): the copy shows the original's stored text
    (same content handle, same plain text) and gets copies of its links to quotations, codes and
    memos; a memo-memo link between two copied memos is copied once, between the copies.
    Progress "Duplicating memo(s)…", undo name "Duplicate Memo(s)".
*/
class VKTDuplicateMemosAction : public VKTDuplicateEntitiesAction
{
public:
    explicit VKTDuplicateMemosAction(const QList<VKTMemo *> &originalMemos);
    ~VKTDuplicateMemosAction() override;

    QList<VKTMemo *> memos() const;
    QString className() const override;

protected:
    VKTEntity *copyOriginal(VKTEntity &original, VKTProject &project, const QDateTime &date,
                            VKTUser *user) override;
    void finishCopying(const QDateTime &date, VKTUser *user) override;

private:
    // Of the run in hand, in the order met.
    QList<VKTMemo *> m_originals;
    QHash<VKTMemo *, VKTMemo *> m_copyOf;
};
