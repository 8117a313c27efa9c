#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

#include <QSet>

class VKTDocument;
class VKTMedium;

/*!
    \brief Deletes documents with their transcripts and the media nothing uses any more, each with
    a tombstone (VKTDeleteEntitiesOfKindAction).

    For each document: its transcripts first (type 14), then the document (type 3). After all
    documents the media they used are swept back along their predecessors: a medium goes (type 2)
    when no remaining document uses it and all its successors go; a medium looked at while a
    successor still stays comes back when that successor goes. Each medium is decided once, so a
    predecessor chain that loops in a damaged store ends. The library's content files are not
    touched. Progress "Deleting document(s)…", undo name "Delete Document(s)"; the task has one
    unit per document plus one for the sweep.
*/
class VKTDeleteDocumentsAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteDocumentsAction(const QList<VKTDocument *> &documents);
    ~VKTDeleteDocumentsAction() override;

    QString className() const override;

    // The media that go when \a deletedDocuments go, starting from \a candidates; in the order
    // they are decided.
    static QList<VKTMedium *> unusedMedia(const QList<VKTMedium *> &candidates,
                                          const QSet<VKTDocument *> &deletedDocuments);

protected:
    void deleteInput(VKTEntity &entity, const QDateTime &date, VKTUser *user) override;
    void finishDeleting(const QDateTime &date, VKTUser *user) override;
    quint64 extraUnits() const override;

private:
    // Of the run in hand; cleared when it ends.
    QList<VKTMedium *> m_candidateMedia;
    QSet<VKTDocument *> m_deletedDocuments;
};
