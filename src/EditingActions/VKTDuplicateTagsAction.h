#pragma once

#include "EditingActions/VKTDuplicateEntitiesAction.h"

#include <QSet>

class VKTTag;

/*!
    \brief Copies codes (VKTDuplicateEntitiesAction): name, colour and owner of the original, its
    code groups (each stamped), a copy of its query tree when smart, and copies of all its links
    (memo-code, code-code either way, codings) with their names, colours and comments. Links are
    copied per code: copying A and B linked A → B links A' → B and A → B', not the copies. A
    project in intercoder mode (duplicate codings allowed) copies nothing: Unchanged. Progress
    "Changing original code(s)…", undo name "Copy Code(s)".
*/
class VKTDuplicateTagsAction : public VKTDuplicateEntitiesAction
{
public:
    explicit VKTDuplicateTagsAction(const QList<VKTTag *> &originalTags);
    ~VKTDuplicateTagsAction() override;

    QList<VKTTag *> tags() const;
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

protected:
    bool refusesProject(const VKTProject &project) const override;
    VKTEntity *copyOriginal(VKTEntity &original, VKTProject &project, const QDateTime &date,
                            VKTUser *user) override;

private:
    // The copies of the run in hand: links made to them are not copied again.
    QSet<VKTEntity *> m_runCopies;
};
