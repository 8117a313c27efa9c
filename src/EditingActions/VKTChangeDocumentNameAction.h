#pragma once

#include "EditingActions/VKTRenameEntitiesAction.h"

class VKTDocument;

/*!
    \brief Renames documents, several at once: the name rule of documents cleans the name (names
   need not be unique), so two documents may take one name. Progress text "changing document(s)…",
   undo name "Change Document Name".
*/
class VKTChangeDocumentNameAction : public VKTRenameEntitiesAction
{
public:
    VKTChangeDocumentNameAction(const QList<VKTDocument *> &documents, const QString &name);
    ~VKTChangeDocumentNameAction() override;

    QString className() const override;

    QList<VKTDocument *> documents() const;
    QString name() const { return text(); }

protected:
    const char *progressText() const override;
    const char *undoName() const override;
};
